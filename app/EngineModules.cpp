/*
 * Registers the core types first and then those of each optional module that its build flag
 * switches on. A module whose flag is 0 or undefined is neither included nor called here, so the
 * host builds without its headers.
 */
#include "app/EngineModules.hpp"

#include "engine/core/reflect/CoreTypes.hpp"
#if BRIDGEWOOD_HAS_PHYSICS
#include "engine/physics/Physics.hpp"
#endif
#if BRIDGEWOOD_HAS_FX
#include "engine/fx/FxSystem.hpp"
#endif
#if BRIDGEWOOD_HAS_ANIM
#include "engine/anim/AnimatorSystem.hpp"
#endif
#if BRIDGEWOOD_HAS_UI
#include "engine/ui/UISystem.hpp"
#endif
#if BRIDGEWOOD_HAS_RENDER
#include "engine/render/Capture.hpp"
#endif

namespace app {

void RegisterEngineTypes() {
    engine::RegisterCoreTypes();
#if BRIDGEWOOD_HAS_PHYSICS
    engine::RegisterPhysicsTypes();
#endif
#if BRIDGEWOOD_HAS_FX
    engine::RegisterFxTypes();
#endif
#if BRIDGEWOOD_HAS_ANIM
    engine::RegisterAnimTypes();
#endif
#if BRIDGEWOOD_HAS_UI
    engine::RegisterUiTypes();
#endif
#if BRIDGEWOOD_HAS_RENDER
    engine::RegisterRenderTypes();
#endif
}

}  // namespace app
