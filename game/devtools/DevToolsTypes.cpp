#include "engine/core/Registry.hpp"
#include "game/GameTypeGroups.hpp"

namespace Quorvel {

// The authoring tools.
void RegisterDevToolsTypes() {}

}  // namespace Quorvel
