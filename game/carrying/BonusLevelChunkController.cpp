#include "game/carrying/BonusLevelChunkController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/WaterHoleController.hpp"

namespace Quorvel {

void BonusLevelChunkController::Reflect(engine::TypeBuilder<BonusLevelChunkController>& t) {
    // Without a gate no bonus run can be won, and without its water it never ends.
    t.Field("_multipliers", &BonusLevelChunkController::_multipliers).NonEmpty();
    t.TreeHolds<WaterHoleController>("the bonus water (a WaterHoleController)");
    t.Command("Init", &BonusLevelChunkController::Init);
    t.Command("StopMovement", &BonusLevelChunkController::StopMovement);
}

void BonusLevelChunkController::Init() {
    if (_initCoroutine.IsRunning())
        StopCoroutine(_initCoroutine);
    _initCoroutine = StartCoroutine(InitCoroutine());
}

engine::Routine BonusLevelChunkController::InitCoroutine() {
    for (size_t i = 0; i < _multipliers.size(); ++i) {
        // A gate removed with part of the level is skipped, the numbering stays with the list.
        if (MultiplierController* gate = _multipliers[i].get())
            gate->Init(static_cast<int>(i) + 1);
        co_await _smallDelay;
    }
}

void BonusLevelChunkController::StopMovement() {
    for (const auto& gate : _multipliers)
        if (gate)
            gate->StopMovement();
}

}  // namespace Quorvel
