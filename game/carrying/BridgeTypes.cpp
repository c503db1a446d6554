/*
 * Enters the four component classes behind bridge building and the bonus run in the engine's
 * shared registry, each under a string equal to its class name, when RegisterBridgeTypes is
 * called.
 */
#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"
#include "game/carrying/BonusLevelChunkController.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/WaterHoleController.hpp"
#include "game/carrying/WoodPlacer.hpp"

namespace Quorvel {

// Bridges over water and the bonus stage.
void RegisterBridgeTypes() {
    engine::Registry& r = engine::Registry::Instance();
    r.Register<WoodPlacer>("WoodPlacer");
    r.Register<WaterHoleController>("WaterHoleController");
    r.Register<MultiplierController>("MultiplierController");
    r.Register<BonusLevelChunkController>("BonusLevelChunkController");
}

}  // namespace Quorvel
