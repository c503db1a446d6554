/*
 * Gathers the registration calls of the core, physics, fx, anim, UI and render modules into one,
 * so the host has a single call to make.
 */
#include "app/EngineModules.hpp"

#include "engine/anim/AnimatorSystem.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Capture.hpp"
#include "engine/ui/UISystem.hpp"

namespace app {

void RegisterEngineTypes() {
    engine::RegisterCoreTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterFxTypes();
    engine::RegisterAnimTypes();
    engine::RegisterUiTypes();
    engine::RegisterRenderTypes();
}

}  // namespace app
