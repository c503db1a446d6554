#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"

namespace Quorvel {

// Trees, their pieces and the chopper.
void RegisterTreeTypes() {}

}  // namespace Quorvel
