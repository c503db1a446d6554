#pragma once

namespace Quorvel {

// Registers every game component, with its authored fields and commands, and the engine types
// the game's content uses; safe to call twice.
void RegisterGameTypes();

}  // namespace Quorvel
