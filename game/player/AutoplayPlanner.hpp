#pragma once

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
    float stepLength = 1.0f;
    // The lanes the plan chooses between, from -maxX to maxX.
    int laneCount = 9;
    float maxX = 1.5f;
    // How many lanes the character can cross in one step.
    int laneChangePerStep = 1;
    // The plan's lane this many steps ahead is the one steered for.
    int aimSteps = 2;
    // Half the width the character sweeps as it runs (body and chopping reach).
    float halfWidth = 0.45f;
    // How far the steering may be off the planned lane.
    float margin = 0.12f;
    // A tree counts as chopped only when the lane runs this far inside its edges.
    float treeCoreInset = 0.3f;
    // Track length paid with one wood over water.
    float plankSpacing = 0.25f;
    // Wood an axe is worth at the finish line.
    int woodPerAxe = 4;
    // Nothing past this point is planned for (the finish line).
    float endZ = 1e9f;
    // What a line must carry over the finish line, in wood with the axes counted as wood, for
    // the bonus bridge to reach its first gate.
    int finishNeed = 0;
};

// Chooses a line along the track: the lane to head for now so that the axes carried cover every
// tree the line runs into, the wood covers the water, and as much as possible is carried to the
// finish. It plans over steps of the track ahead, each step in one lane, keeping for every lane
// only the loads that no other load beats on both axes and wood.
class AutoplayPlanner {
public:
    struct Plan {
        // The lane position to steer for.
        float targetX = 0.0f;
        // The line found reaches the look-ahead (or the end) without a broken hand or a sinking.
        bool safe = false;
        // What the line carries at its end.
        int axes = 0;
        int wood = 0;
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

private:
    // One way of getting to a lane at the current step: what it carries and the lane it aims for
    // now.
    struct Load {
        int axes = 0;
        int wood = 0;
        int aimLane = 0;
    };

    AutoplaySettings _settings;
    // What acts on a line in each step of the plan.
    std::vector<std::vector<const AutoplayObstacle*>> _buckets;
    std::vector<std::vector<Load>> _loads;
    std::vector<std::vector<Load>> _next;
    std::vector<Load> _kept;
};

}  // namespace Quorvel
