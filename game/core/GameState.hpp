/*
 * Fixes an integer value for each game state and pairs each with its name for the engine's
 * reflection, so a state added to the enum needs its own row in the table as well.
 */
#pragma once

#include <utility>

#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

enum class GameState {
    Waiting = 0,
    Started = 1,
    Failed = 2,
    Bonus = 3,
    BonusStarted = 4,
    Completed = 5
};

const char* GameStateName(GameState state);

}  // namespace Quorvel

template <>
struct engine::EnumNames<Quorvel::GameState> {
    static constexpr std::pair<Quorvel::GameState, const char*> values[] = {
        {Quorvel::GameState::Waiting, "Waiting"},
        {Quorvel::GameState::Started, "Started"},
        {Quorvel::GameState::Failed, "Failed"},
        {Quorvel::GameState::Bonus, "Bonus"},
        {Quorvel::GameState::BonusStarted, "BonusStarted"},
        {Quorvel::GameState::Completed, "Completed"},
    };
};
