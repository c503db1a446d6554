#pragma once

namespace Quorvel {

// Each subsystem registers its own components beside its code, so adding a class touches only
// its own folder. RegisterGameTypes calls them all.
void RegisterTreeTypes();
void RegisterCarryingTypes();
void RegisterBridgeTypes();
void RegisterDevToolsTypes();

}  // namespace Quorvel
