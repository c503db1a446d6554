#include "engine/core/Registry.hpp"
#include "game/GameTypeGroups.hpp"

namespace Quorvel {

// Trees, their pieces and the chopper.
void RegisterTreeTypes() {}

}  // namespace Quorvel
