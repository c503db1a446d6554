#pragma once

namespace app {

// Registers the component and asset types of every engine module.
void RegisterEngineTypes();

}  // namespace app
