/*
 * Gives the axe view its default axe on waking; when the reference to that view is empty, nothing
 * is called and waking still succeeds.
 */
#include "game/trees/PlayerUpgradeController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/trees/AxeViewController.hpp"

namespace Quorvel {

void PlayerUpgradeController::Reflect(engine::TypeBuilder<PlayerUpgradeController>& t) {
    t.Field("_axeViewController", &PlayerUpgradeController::_axeViewController).Required();
}

void PlayerUpgradeController::Awake() {
    if (_axeViewController)
        _axeViewController->SetDefaultAxe();
}

}  // namespace Quorvel
