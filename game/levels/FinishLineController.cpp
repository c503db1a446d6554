#include "game/levels/FinishLineController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/levels/LevelEnvironment.hpp"
#include "game/player/PlayerController.hpp"

namespace Quorvel {

void FinishLineController::Reflect(engine::TypeBuilder<FinishLineController>& t) {
    t.Field("_levelEnvironment", &FinishLineController::_levelEnvironment);
    t.Field("_collider", &FinishLineController::_collider).Required();
}

void FinishLineController::Start() {
    _playerController = PlayerController::Instance();
}

void FinishLineController::OnTriggerEnter(engine::Collider* other) {
    // Disabled on the first contact; until the engine drops the pair, a second "Player" collider
    // entering in the same step must not start a second exchange.
    if (!other->CompareTag(PlayerTag) || !_collider->enabled())
        return;
    _collider->SetEnabled(false);
    engine::Ref<LevelEnvironment> level = _levelEnvironment;
    _playerController->OnReachedFinishLine([level] {
        if (level)
            level->OnFinishedLevel();
    });
}

}  // namespace Quorvel
