#pragma once

namespace app {

// Registers the component and asset types of every engine module built into this host.
void RegisterEngineTypes();

}  // namespace app
