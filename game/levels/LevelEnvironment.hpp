#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

class PlayerController;
class GameManager;
class UIController;
class BonusLevelChunkController;

// The root of a loaded level: measures the way to the finish line for the progress bar and hands
// the finish line and the end of the bonus run on to the level's bonus stage.
class LevelEnvironment : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<LevelEnvironment>& t);

    // Called by the level manager right after the copy is made, with the player at its start.
    void Init();
    // The exchange of axes for wood at the finish line is over: the bonus stage begins.
    void OnFinishedLevel();
    // The character rests on its last gate: the bonus stage's moving parts stop.
    void OnFinishedBonusLevel();

    // The share of the way from the start to the finish line, always within [0, 1].
    float Progress() const;
    float InitialOffsetZ() const { return _initialOffsetZ; }

    void Update() override;
    void OnDestroy() override;

    // The level's bonus stage: its gates over the bonus water.
    engine::Ref<BonusLevelChunkController> _bonusLevelChunkController;
    engine::Ref<engine::Transform> _finishLine;

private:
    engine::Ref<PlayerController> _playerController;
    engine::Ref<GameManager> _gameManager;
    engine::Ref<UIController> _uiController;
    float _initialOffsetZ = 0.0f;
    engine::Subscription _attachToLastMultiplierSubscription;
};

}  // namespace Quorvel
