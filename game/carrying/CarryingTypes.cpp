#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"

namespace Quorvel {

// The wood and axe counters, the carried stacks and the pickups.
void RegisterCarryingTypes() {}

}  // namespace Quorvel
