/*
 * Registers the core component type Camera under the name "Camera".
 */
#include "engine/core/CoreTypes.hpp"

#include "engine/core/Camera.hpp"
#include "engine/core/Registry.hpp"

namespace engine {

void RegisterCoreTypes() {
    Registry::Instance().Register<Camera>("Camera");
}

}  // namespace engine
