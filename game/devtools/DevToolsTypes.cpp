/*
 * Enters the development tool components in the engine's shared registry, each under a string that
 * matches its class name. The strings are separate from the C++ names, so renaming a class leaves
 * its registered name as it was.
 */
#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"
#include "game/devtools/BoundryDrower.hpp"
#include "game/devtools/DrawPath.hpp"
#include "game/devtools/MeshCombiner.hpp"
#include "game/devtools/RaySphereIntersection.hpp"
#include "game/devtools/ScreenCapturer.hpp"
#include "game/devtools/SelectionBaseTag.hpp"

namespace Quorvel {

// The authoring tools.
void RegisterDevToolsTypes() {
    engine::Registry& r = engine::Registry::Instance();
    r.Register<ScreenCapturer>("ScreenCapturer");
    r.Register<MeshCombiner>("MeshCombiner");
    r.Register<BoundryDrower>("BoundryDrower");
    r.Register<DrawPath>("DrawPath");
    r.Register<RaySphereIntersection>("RaySphereIntersection");
    r.Register<SelectionBaseTag>("SelectionBaseTag");
}

}  // namespace Quorvel
