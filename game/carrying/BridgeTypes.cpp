#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"

namespace Quorvel {

// Bridges over water and the bonus stage.
void RegisterBridgeTypes() {}

}  // namespace Quorvel
