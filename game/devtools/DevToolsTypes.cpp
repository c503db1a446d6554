#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypeGroups.hpp"

namespace Quorvel {

// The authoring tools.
void RegisterDevToolsTypes() {}

}  // namespace Quorvel
