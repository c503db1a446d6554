/*
 * Finds a state's name by searching its EnumNames table in order.
 */
#include "game/core/GameState.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace Quorvel {

const char* GameStateName(GameState state) {
    for (const auto& [value, name] : engine::EnumNames<GameState>::values)
        if (value == state)
            return name;
    // Reached only for a value without a table row.
    return "Unknown";
}

}  // namespace Quorvel
