#pragma once

namespace Quorvel {

// The game's name, as its window shows it.
inline constexpr const char* kGameTitle = "Bridgewood";

// Registers every game component, with its authored fields and commands, and the engine types
// the game's content uses; safe to call twice.
void RegisterGameTypes();

}  // namespace Quorvel
