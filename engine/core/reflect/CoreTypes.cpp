/*
 * Adds Camera to the shared registry; a repeat call finds the existing entry.
 */
#include "engine/core/reflect/CoreTypes.hpp"

#include "engine/core/Camera.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace engine {

void RegisterCoreTypes() {
    Registry::Instance().Register<Camera>("Camera");
}

}  // namespace engine
