#pragma once

#include <string>

#include "engine/core/Engine.hpp"
#include "engine/core/Event.hpp"

namespace app {

// What the balance report reads of a level once it is loaded.
struct LevelFacts {
    std::string name;
    int trees = 0;
    int axes = 0;
    // Water holes before the finish line; the bonus stretch is not one.
    int holes = 0;
};

// How one play of a level went, as the game's own objects tell it.
struct PlayFacts {
    bool ended = false;
    bool completed = false;
    // A failure with the character below the water line sank; any other broke the hand. A sink
    // after the finish line was in the bonus water.
    bool sank = false;
    bool sankInBonus = false;
    // The gate the bonus run ended on (1 for ×1), or 0.
    int gate = 0;
    // Frame play started on, and of the finish-line crossing with the wood carried then; -1
    // before each.
    int startFrame = -1;
    int finishFrame = -1;
    int woodAtFinish = -1;
    // Frame the level was first seen loaded, and of the result (the level reported won or lost).
    int loadFrame = -1;
    int resultFrame = -1;
};

// Watches one engine's game for the balance report: the level it loaded and how its first play
// ends. Without the game in the build it sees nothing.
class BalanceProbe {
public:
    explicit BalanceProbe(engine::Engine& engine);
    ~BalanceProbe();

    // Levels in the game's level list.
    int LevelCount() const;
    LevelFacts Level() const;
    // After every frame: notes the start and the finish-line crossing.
    void Watch();
    const PlayFacts& Facts() const { return facts_; }

private:
    void OnEnded(bool completed);

    engine::Engine& engine_;
    PlayFacts facts_;
    engine::Subscription completed_;
    engine::Subscription failed_;
};

}  // namespace app
