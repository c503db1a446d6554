#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Engine.hpp"

namespace app {

class RunReport;

// The only part of the host that knows the game. Everything else in app/ is engine-only.

// Registers the game's component and asset types, before any content is read.
void RegisterGame();

// After the scene is loaded and awake: subscribes to the game's own events (the game state's
// change event, the level manager's completed and failed events) and reports each one through
// `report` (State, LevelCompleted, LevelFailed), until DetachReporter; each level loaded is a line
// on the report's stream too.
void AttachReporter(engine::Engine& engine, RunReport& report);

// Drops the subscriptions, before the report goes: the engine's teardown may still raise events.
void DetachReporter();

// Before the summary line: the run's totals the game keeps (wood collected, axes).
void CollectTotals(engine::Engine& engine, RunReport& report);

// Plays as a player would (touch to start, steer at random, press the popup's button), seeded by
// `seed`. Returns "" when it does, else what the content is missing for it.
std::string SetRandomInput(engine::Engine& engine, uint32_t seed);
// How the autoplayer plays: the line it looks for, and a person's limits in following it (a
// reaction delay in seconds, a top sideways speed in units per second, 0 for none, and a chance of
// first dragging the wrong way for `misjudgeTime` seconds when the line moves to one side, drawn
// from `seed`). The default is the autoplayer itself, following the best line exactly.
struct AutoplayStyle {
    enum class Line { Best, NoChop, Hoard };
    Line line = Line::Best;
    float reactionDelay = 0.0f;
    float maxSideSpeed = 0.0f;
    float misjudgeChance = 0.0f;
    float misjudgeTime = 0.0f;
    uint32_t seed = 1;
};

// The same with the game's autoplayer steering, which looks ahead at the level for a good line.
std::string SetAutoplayInput(engine::Engine& engine, const AutoplayStyle& style = {});

// The window's caption: the game's name.
std::string WindowTitle();

// The highest level index the game can start from (what --level accepts).
int MaxStartLevel();

// Before the scene loads: makes the game start at level `index` as if it had been saved.
void StartAtLevel(int index);

}  // namespace app
