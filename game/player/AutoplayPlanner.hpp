#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Quorvel {

// What the autoplayer sees of the track ahead: each thing it can run into, as a box on the ground.
struct AutoplayObstacle {
    enum class Kind {
        // An axe pickup: one more axe.
        Axe,
        // A tree: each piece left costs an axe; without one the hand takes the blow.
        Tree,
        // Water: a plank every quarter unit, one wood each.
        Water,
    };

    Kind kind = Kind::Axe;
    float xMin = 0.0f;
    float xMax = 0.0f;
    // A tree's box starts where the chopper first reaches it, since a swing at it starts there.
    float zMin = 0.0f;
    float zMax = 0.0f;
    // Pieces still on a tree.
    int pieces = 0;
    // Wood a tree gives when it is chopped through.
    int wood = 0;
    // Water: the bridge takes every wood it can up to the far end; it must reach this far, past
    // which the hop of a character out of wood carries it over.
    float bridgeEnd = 0.0f;
};

// Where the character is and what it carries.
struct AutoplayState {
    float x = 0.0f;
    float z = 0.0f;
    int axes = 0;
    int wood = 0;
};

struct AutoplaySettings {
    // How far ahead the plan reaches, in track units: to the finish of a whole level, since an
    // axe kept now may be what a tree far ahead needs for the water behind it.
    float lookAhead = 400.0f;
    // Length of one step of the plan along the track.
    float stepLength = 0.5f;
    // The lanes the plan chooses between, from -maxX to maxX.
    int laneCount = 9;
    float maxX = 1.5f;
    // How many lanes the character can cross in one step.
    int laneChangePerStep = 1;
    // The plan's `targetX` is its lane this many steps ahead.
    int aimSteps = 2;
    // Half the width the character sweeps as it runs (body and chopping reach).
    float halfWidth = 0.45f;
    // A pickup counts as taken only when its box lies within this much of the middle of the
    // character in the lane it runs in, both as the step starts and as it ends.
    float pickupReach = 0.2f;
    // How far the steering may be off the planned lane.
    float margin = 0.12f;
    // A tree counts as chopped only when the lane runs this far inside its edges.
    float treeCoreInset = 0.3f;
    // Track length paid with one wood over water.
    float plankSpacing = 0.25f;
    // Wood an axe is worth at the finish line (the one in the hand is not exchanged).
    int woodPerAxe = 4;
    // Nothing past this point is planned for (the finish line).
    float endZ = 1e9f;
    // What a line must carry over the finish line, in wood with the axes counted as wood, for
    // the bonus bridge to reach its first gate.
    int finishNeed = 0;
    // Off: a line that runs into a tree is lost, so the plan keeps clear of every tree it can.
    bool chopTrees = true;
    // On: of the lines that get through, the one with the most axes at the finish wins, however
    // much wood it leaves on the trees.
    bool hoardAxes = false;
};

// Chooses a line along the track, to steer along, so that the axes carried cover every tree the
// line runs into, the wood covers the water, and as much as possible is carried to the
// finish. It plans over steps of the track ahead, each step in one lane, keeping for every lane
// only the loads that no other load beats on both axes and wood.
class AutoplayPlanner {
public:
    // How many steps of the chosen line a plan hands back to be steered along.
    static constexpr int kPathSteps = 8;

    struct Plan {
        // The lane position the line is in `aimSteps` steps on.
        float targetX = 0.0f;
        // The line's first steps: where the character is at the start, and the lane it is in at
        // the end of each step after it.
        float startZ = 0.0f;
        float startX = 0.0f;
        float stepLength = 1.0f;
        int pathSteps = 0;
        std::array<float, kPathSteps> pathX{};
        // The line found reaches the look-ahead (or the end) without a broken hand or a sinking.
        bool safe = false;
        // What the line carries at its end.
        int axes = 0;
        int wood = 0;
        // When every line goes under: where the one that gets furthest does.
        float lostAt = 0.0f;

        // Where the line runs across the track at `z`, between the points of its first steps;
        // past them, the last one.
        float XAt(float z) const;
    };

    explicit AutoplayPlanner(AutoplaySettings settings = {}) : _settings(settings) {}

    const AutoplaySettings& Settings() const { return _settings; }
    void SetSettings(const AutoplaySettings& settings) { _settings = settings; }
    void SetEndZ(float endZ) { _settings.endZ = endZ; }
    void SetFinishNeed(int wood) { _settings.finishNeed = wood; }

    // Plans from `state`; the lists it works in are kept between calls, so a plan made every
    // few frames allocates nothing once they have grown.
    Plan Choose(const AutoplayState& state, const std::vector<AutoplayObstacle>& obstacles);

    float LaneX(int lane) const;

    // Where something sliding from side to side between -limit and limit, now at `x` with the
    // signed `speed`, is `t` seconds later, turning at each end.
    static float SlideAt(float x, float speed, float limit, float t);

private:
    // One way of getting to a lane at the current step: what it carries and how it got there.
    struct Load {
        int axes = 0;
        int wood = 0;
        // How often the line changes lane, and the sum of the steps it does so in.
        int turns = 0;
        int turnSteps = 0;
        // The lanes of its first steps.
        std::array<std::int8_t, kPathSteps> lanes{};
    };

    // Whether a body whose middle runs at `x` chops `tree` through, met in the step from z0 to
    // z1 together with the rest of `step`.
    bool ChopsThrough(const AutoplayObstacle& tree, float x,
                      std::span<const AutoplayObstacle* const> step, float z0, float z1,
                      float fromZ) const;
    // Of two equally loaded lines, `a` turns fewer times, or as often but sooner.
    static bool Steadier(const Load& a, const Load& b);

    AutoplaySettings _settings;
    // What acts on a line in each step of the plan: step i's share of the items runs from
    // _stepStarts[i] to _stepStarts[i + 1].
    std::vector<const AutoplayObstacle*> _stepItems;
    std::vector<int> _stepStarts;
    std::vector<int> _stepFill;
    std::vector<std::vector<Load>> _loads;
    std::vector<std::vector<Load>> _next;
    std::vector<Load> _kept;
};

}  // namespace Quorvel
