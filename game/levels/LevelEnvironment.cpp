#include "game/levels/LevelEnvironment.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/math/Mathf.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/platform/Debug.hpp"
#include "game/carrying/BonusLevelChunkController.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/FinishLineController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/presentation/UIController.hpp"

namespace Quorvel {

void LevelEnvironment::Reflect(engine::TypeBuilder<LevelEnvironment>& t) {
    // Past the finish line the run goes on over the bonus water until it ends on a gate.
    t.Field("_bonusLevelChunkController", &LevelEnvironment::_bonusLevelChunkController).Required();
    // Without it the level never knows it is won.
    t.Field("_finishLine", &LevelEnvironment::_finishLine).Required();
    // A level the character cannot finish, or falls through at once, is not a level.
    t.TreeHolds<FinishLineController>("a FinishLineController (the finish line)");
    t.TreeHolds<engine::Collider>("ground (a collider)", "Ground");
}

void LevelEnvironment::Init() {
    _uiController = UIController::Instance();
    _playerController = PlayerController::Instance();
    _gameManager = GameManager::Instance();
    _attachToLastMultiplierSubscription = _playerController->AttachToLastMultiplierEvent.Subscribe(
        [this] { OnFinishedBonusLevel(); });
    if (!_finishLine) {
        engine::Debug::LogError("Level '" + gameObject()->name() + "' has no finish line set");
        return;
    }
    _initialOffsetZ = _finishLine->position().z - _playerController->transform()->position().z;
    if (_initialOffsetZ <= 0.0f)
        engine::Debug::LogWarning("Level '" + gameObject()->name() +
                                  "': the finish line is not ahead of the player's start");
}

float LevelEnvironment::Progress() const {
    // A finish line at or behind the start leaves no way to go: the bar reads full.
    if (!_finishLine || _initialOffsetZ <= 0.0f)
        return 1.0f;
    const float left = _finishLine->position().z - _playerController->transform()->position().z;
    return 1.0f - engine::Mathf::Clamp01(left / _initialOffsetZ);
}

void LevelEnvironment::Update() {
    if (_gameManager && _gameManager->CurrentGameState() == GameState::Started)
        _uiController->SetLevelProgress(Progress());
}

void LevelEnvironment::OnFinishedLevel() {
    if (_bonusLevelChunkController)
        _bonusLevelChunkController->Init();
}

void LevelEnvironment::OnFinishedBonusLevel() {
    if (_bonusLevelChunkController)
        _bonusLevelChunkController->StopMovement();
}

void LevelEnvironment::OnDestroy() {
    _attachToLastMultiplierSubscription.reset();
}

}  // namespace Quorvel
