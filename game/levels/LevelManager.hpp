#pragma once

#include <string>

#include "engine/core/Event.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

class LevelLoader;
class LevelDataProvider;
class LevelEnvironment;
class PlayerController;
class CameraFollower;
class GameManager;

// Chooses, loads and replaces levels, keeps the index of the level to play next across launches
// and reports the start, failure and completion of a level.
class LevelManager : public SingletonMB<LevelManager> {
public:
    static void Reflect(engine::TypeBuilder<LevelManager>& t);

    static constexpr const char* CurrentLevelKey = "CurrentLevel";
    // The largest saved level index taken as it is.
    static constexpr int MaxSavedLevelIndex = 1'000'000;

    // The level index being played.
    engine::Event<int> LevelStartedEvent;
    // The index of the next level, one more than the one completed.
    engine::Event<int> LevelUpEvent;
    // The level index being played.
    engine::Event<int> LevelFailedEvent;
    engine::Event<> LoadNextLevelEvent;

    // Replaces the loaded level; the current index is left as it is.
    void LoadLevel(int levelIndex, bool hasFailed);
    void LoadNextLevel();
    void LoadCurrentLevel(bool hasFailed);
    void StartLevel();

    // The root of the loaded level, or none before the first load.
    engine::Transform* CurrentLevelTransform() const;
    LevelEnvironment* CurrentLevelEnvironment() const { return _levelEnvironment.get(); }
    int CurrentLevelIndex() const { return _currentLevelIndex; }
    int GetCurrentLevelValue() const { return _currentLevelIndex + 1; }
    void IncrementLevelCount() { ++_currentLevelIndex; }
    void DeleteOldLevelAssets();

    void Awake() override;

    engine::Ref<LevelLoader> _levelLoader;
    engine::Ref<LevelDataProvider> _levelDataProvider;

private:
    static int ReadSavedLevelIndex();
    void OnLevelFailed();
    void OnLevelCompleted();

    engine::Ref<LevelEnvironment> _levelEnvironment;
    engine::Ref<PlayerController> _playerController;
    engine::Ref<CameraFollower> _cameraFollower;
    engine::Ref<GameManager> _gameManager;
    int _currentLevelIndex = 0;

    engine::Subscription _gameOverSubscription;
    engine::Subscription _levelFinishedSubscription;
};

}  // namespace Quorvel
