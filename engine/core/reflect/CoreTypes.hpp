#pragma once

namespace engine {

// Registers the core's component types (Camera...) with the registry; safe to call twice.
void RegisterCoreTypes();

}  // namespace engine
