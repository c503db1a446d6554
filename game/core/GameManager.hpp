#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/GameState.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

class LevelManager;
class TextFlierManager;
class PlayerController;
class CameraFollower;
class UIController;

// Holds the game's state, wires the managers together before the first frame, starts play on
// the first touch and turns the level manager's reports and the popups' buttons into level loads.
class GameManager : public SingletonMB<GameManager> {
public:
    static void Reflect(engine::TypeBuilder<GameManager>& t);

    engine::Event<GameState> GameStateChangedEvent;

    GameState CurrentGameState() const { return _currentGameState; }
    // Raises the change event on every assignment, also when the value is unchanged.
    void SetCurrentGameState(GameState state);

    // From the camera toward a point 2 units above the player.
    engine::Ray CameraToPlayerRay() const;
    // The squared distance of that same span: its one user compares it with a squared distance.
    float CameraToPlayerDistance() const;

    void Awake() override;
    void Start() override;
    void Update() override;

    GameState _currentGameState = GameState::Waiting;

private:
    engine::Vector3 CameraToPlayerVector() const;
    void OnGameOver(int levelIndex);
    void OnLevelUp(int levelIndex);
    void OnEnteredPlayMode();
    void OnReplayButtonClicked();
    void OnNextLevelButtonCLicked();

    engine::Ref<LevelManager> _levelManager;
    engine::Ref<TextFlierManager> _textFlierManager;
    engine::Ref<PlayerController> _playerController;
    engine::Ref<engine::Transform> _playerTransform;
    engine::Ref<CameraFollower> _cameraFollower;
    engine::Ref<engine::Transform> _cameraTransform;
    engine::Ref<UIController> _uiController;

    engine::Subscription _levelUpSubscription;
    engine::Subscription _levelFailedSubscription;
    engine::Subscription _replaySubscription;
    engine::Subscription _nextLevelSubscription;
};

}  // namespace Quorvel
