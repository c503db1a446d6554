#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"
#include "game/carrying/AxeCollectibleController.hpp"
#include "game/carrying/AxeCollector.hpp"
#include "game/carrying/CollectibleRotationManager.hpp"
#include "game/carrying/WoodCollector.hpp"

namespace Quorvel {

// The wood and axe counters, the carried stacks and the pickups.
void RegisterCarryingTypes() {
    engine::Registry& r = engine::Registry::Instance();
    r.Register<WoodCollector>("WoodCollector");
    r.Register<AxeCollector>("AxeCollector");
    r.Register<AxeCollectibleController>("AxeCollectibleController");
    r.Register<CollectibleRotationManager>("CollectibleRotationManager");
}

}  // namespace Quorvel
