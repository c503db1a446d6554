#include "app/GameHooks.hpp"

#include "app/RunReport.hpp"

// BRIDGEWOOD_HAS_GAME is set when the game library is linked in. Until the game fills these in,
// a run is the engine alone: nothing is registered or reported and the totals stay zero.

namespace app {

void RegisterGame() {}

void AttachReporter(engine::Engine&, RunReport&) {}

void CollectTotals(engine::Engine&, RunReport&) {}

bool SetRandomInput(engine::Engine&, uint32_t) {
    return false;
}

bool StartAtLevel(int) {
    return false;
}

}  // namespace app
