/*
 * Enters the tree gameplay types into the shared type registry, each under a text name that
 * matches its class name. It only registers, creating no objects. The tree registry alone gets an
 * extra flag that makes it required in a scene.
 */
#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"
#include "game/trees/AxeViewController.hpp"
#include "game/trees/BushController.hpp"
#include "game/trees/BushModelController.hpp"
#include "game/trees/Chopper.hpp"
#include "game/trees/PlayerUpgradeController.hpp"
#include "game/trees/ShakeableTransform.hpp"
#include "game/trees/TreeController.hpp"
#include "game/trees/TreeData.hpp"
#include "game/trees/TreeSpawner.hpp"
#include "game/trees/TreeWallTransparencyController.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel {

// Trees, their pieces and the chopper.
void RegisterTreeTypes() {
    // The names below are plain strings, separate from the C++ identifiers: renaming a class
    // leaves its registered name as it was, and editing the string changes the name without
    // touching the class.
    engine::Registry& r = engine::Registry::Instance();
    r.Register<TreeData>("TreeData");
    // Every tree joins the registry when it is created.
    r.Register<TreeSpawner>("TreeSpawner").requiredInScene = true;
    r.Register<TreeController>("TreeController");
    r.Register<BushController>("BushController");
    r.Register<BushModelController>("BushModelController");
    r.Register<WoodController>("WoodController");
    r.Register<Chopper>("Chopper");
    r.Register<AxeViewController>("AxeViewController");
    r.Register<PlayerUpgradeController>("PlayerUpgradeController");
    r.Register<ShakeableTransform>("ShakeableTransform");
    r.Register<TreeWallTransparencyController>("TreeWallTransparencyController");
}

}  // namespace Quorvel
