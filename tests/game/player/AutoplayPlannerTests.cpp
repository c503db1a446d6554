#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/player/AutoplayPlanner.hpp"

namespace Quorvel {
namespace {

using Kind = AutoplayObstacle::Kind;

// As wide as the shipped tree's pieces.
AutoplayObstacle Tree(float x, float z, int pieces, int wood) {
    return {Kind::Tree, x - 0.68f, x + 0.68f, z, z + 0.9f, pieces, wood};
}

AutoplayObstacle Axe(float x, float z) {
    return {Kind::Axe, x - 0.3f, x + 0.3f, z - 0.3f, z + 0.3f, 0, 0};
}

// Water across the whole track, too long for a hop to clear any of it.
AutoplayObstacle Water(float z, float length) {
    return {Kind::Water, -3.0f, 3.0f, z, z + length, 0, 0, z + length};
}

// Runs the character along the track the way the game moves it: forward at a constant speed,
// sideways along the plan's line a little ahead at a limited speed, replanning every tenth of a
// second. Trees, pickups and water act on the load as the character reaches them.
struct Drive {
    bool failed = false;
    AutoplayState end;
};

Drive DriveThrough(AutoplayPlanner& planner, AutoplayState state,
                   std::vector<AutoplayObstacle> track, float untilZ) {
    const float dt = 1.0f / 60.0f, forward = 5.0f, sideways = 5.0f;
    const float half = planner.Settings().halfWidth - 0.1f;
    std::vector<bool> used(track.size(), false);
    AutoplayPlanner::Plan plan;
    for (int frame = 0; state.z < untilZ; ++frame) {
        if (frame % 6 == 0)
            plan = planner.Choose(state, track);
        const float dx = plan.XAt(state.z + 0.3f) - state.x;
        state.x += std::clamp(dx, -sideways * dt, sideways * dt);
        const float z0 = state.z;
        state.z += forward * dt;
        for (size_t i = 0; i < track.size(); ++i) {
            const AutoplayObstacle& o = track[i];
            if (!(state.x - half < o.xMax && o.xMin < state.x + half))
                continue;
            if (o.kind == Kind::Water) {
                // A plank for every quarter unit over the water; out of wood, the hop clears the
                // rest if the bridge got as far as it needs.
                if (used[i])
                    continue;
                const int before =
                    static_cast<int>(std::floor(std::max(0.0f, z0 - o.zMin) / 0.25f));
                const int after = static_cast<int>(
                    std::floor(std::max(0.0f, std::min(state.z, o.zMax) - o.zMin) / 0.25f));
                const int planks = std::max(0, after - before);
                if (state.wood < planks) {
                    const float reached = o.zMin + 0.25f * static_cast<float>(before + state.wood);
                    if (reached < o.bridgeEnd)
                        return {true, state};
                    used[i] = true;
                    state.wood = 0;
                    continue;
                }
                state.wood -= planks;
                continue;
            }
            if (used[i] || state.z < o.zMin)
                continue;
            used[i] = true;
            if (o.kind == Kind::Axe) {
                ++state.axes;
            } else {
                if (state.axes < o.pieces)
                    return {true, state};
                state.axes -= o.pieces;
                state.wood += o.wood;
            }
            track[i].xMin = track[i].xMax = 100.0f;  // gone from the track
        }
    }
    return {false, state};
}

TEST(AutoplayPlanner, AnEmptyTrackKeepsTheLaneItIsIn) {
    AutoplayPlanner planner;
    const AutoplayPlanner::Plan plan = planner.Choose({0.75f, 0.0f, 0, 0}, {});
    EXPECT_TRUE(plan.safe);
    EXPECT_FLOAT_EQ(plan.targetX, 0.75f);
}

TEST(AutoplayPlanner, ChopsATreeOnlyWithAnAxeForEveryPiece) {
    AutoplayPlanner planner;
    const std::vector<AutoplayObstacle> track{Tree(0.0f, 6.0f, 3, 15)};
    struct Case {
        int axes;
        int woodAfter;
        int axesAfter;
    };
    // Three axes for three pieces: the 15 wood beat keeping the axes (8 at the finish). Two
    // axes would break the hand on the third blow, so the tree is passed by.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 0, 2}, Case{3, 15, 0}, Case{5, 15, 2}}) {
        const Drive drive = DriveThrough(planner, {0.0f, 0.0f, c.axes, 0}, track, 12.0f);
        EXPECT_FALSE(drive.failed) << c.axes << " axes";
        EXPECT_EQ(drive.end.wood, c.woodAfter) << c.axes << " axes";
        EXPECT_EQ(drive.end.axes, c.axesAfter) << c.axes << " axes";
    }
}

TEST(AutoplayPlanner, FetchesAnAxeForTheWoodTheWaterAheadNeeds) {
    AutoplayPlanner planner;
    // Two units of water cost eight planks; the only wood is a tree on the right, and the only
    // axe to chop it with lies on the left before it.
    const std::vector<AutoplayObstacle> track{Axe(-1.5f, 5.0f), Tree(1.5f, 14.0f, 1, 10),
                                              Water(24.0f, 2.0f)};
    const AutoplayPlanner::Plan plan = planner.Choose({0.0f, 0.0f, 0, 0}, track);
    EXPECT_TRUE(plan.safe);
    const Drive drive = DriveThrough(planner, {0.0f, 0.0f, 0, 0}, track, 30.0f);
    EXPECT_FALSE(drive.failed);
    EXPECT_EQ(drive.end.wood, 2);
}

TEST(AutoplayPlanner, ChopsATreeForWaterFarBeyondIt) {
    AutoplayPlanner planner;
    // Kept, the four axes would be worth more than the tree's nine wood; but the water 80 units
    // on takes eight, and there is no other wood. The water lies far past the first plans' reach
    // of a look-ahead that sees only the next stretch.
    const std::vector<AutoplayObstacle> track{Tree(0.0f, 10.0f, 3, 9), Water(90.0f, 2.0f)};
    for (float lookAhead : {400.0f, 60.0f}) {
        AutoplaySettings settings = planner.Settings();
        settings.lookAhead = lookAhead;
        planner.SetSettings(settings);
        const Drive drive = DriveThrough(planner, {0.0f, 0.0f, 4, 0}, track, 95.0f);
        EXPECT_EQ(drive.failed, lookAhead < 80.0f) << "look-ahead " << lookAhead;
        if (!drive.failed) {
            EXPECT_EQ(drive.end.wood, 1) << "look-ahead " << lookAhead;
        }
    }
}

// The same track played three ways. A tree on the left pays 30 wood for its three axes, one on
// the right 10 for two, with room to pass between them; the water takes eight planks. The best
// line chops the rich tree; the line that hoards axes chops only what the water needs, and the
// small tree costs fewer axes; the line that chops nothing keeps clear of both and goes under.
TEST(AutoplayPlanner, TheNoChopAndHoardLinesChopNothingOrOnlyWhatTheWaterNeeds) {
    const std::vector<AutoplayObstacle> track{Tree(-1.5f, 8.0f, 3, 30), Tree(1.5f, 8.0f, 2, 10),
                                              Water(20.0f, 2.0f)};
    struct Case {
        const char* line;
        bool chopTrees;
        bool hoardAxes;
        bool failed;
        int woodAfter;
        int axesAfter;
    };
    for (const Case& c :
         {Case{"best", true, false, false, 22, 2}, Case{"hoard", true, true, false, 2, 3},
          Case{"no chop", false, false, true, 0, 5}}) {
        SCOPED_TRACE(c.line);
        AutoplaySettings settings;
        settings.chopTrees = c.chopTrees;
        settings.hoardAxes = c.hoardAxes;
        AutoplayPlanner planner(settings);
        const Drive drive = DriveThrough(planner, {0.0f, 0.0f, 5, 0}, track, 26.0f);
        EXPECT_EQ(drive.failed, c.failed);
        if (!c.failed) {
            EXPECT_EQ(drive.end.wood, c.woodAfter);
            EXPECT_EQ(drive.end.axes, c.axesAfter);
        } else {
            EXPECT_EQ(drive.end.axes, c.axesAfter);  // it never chopped
        }
    }
}

TEST(AutoplayPlanner, SaysSoWhenNoLineGetsAcrossTheWater) {
    AutoplayPlanner planner;
    const AutoplayPlanner::Plan plan = planner.Choose({0.0f, 0.0f, 0, 3}, {Water(5.0f, 3.0f)});
    EXPECT_FALSE(plan.safe);
}

TEST(AutoplayPlanner, WaterTakesAllTheWoodItCanButOnlyNeedsTheStretchTheHopCannotClear) {
    AutoplayPlanner planner;
    // Four units of water whose last three a hop clears: four planks are needed, sixteen taken.
    AutoplayObstacle water = Water(5.0f, 4.0f);
    water.bridgeEnd = 6.0f;
    struct Case {
        int wood;
        bool safe;
        int woodAfter;
    };
    for (const Case& c :
         {Case{3, false, 0}, Case{4, true, 0}, Case{10, true, 0}, Case{20, true, 4}}) {
        const AutoplayPlanner::Plan plan = planner.Choose({0.0f, 0.0f, 0, c.wood}, {water});
        EXPECT_EQ(plan.safe, c.safe) << c.wood << " wood";
        if (c.safe) {
            EXPECT_EQ(plan.wood, c.woodAfter) << c.wood << " wood";
        }
    }
}

TEST(AutoplayPlanner, AtTheFinishALineMustCarryWhatTheBonusBridgeNeeds) {
    AutoplayPlanner planner;
    planner.SetEndZ(20.0f);
    planner.SetFinishNeed(20);
    // An oak worth 12 on the left, a sapling worth 2 on the right; two axes in hand.
    const std::vector<AutoplayObstacle> track{Tree(-1.5f, 8.0f, 2, 12), Tree(1.5f, 8.0f, 2, 2)};
    // Keeping the axes is worth 4 (the one in the hand is put away, not exchanged); the oak
    // gives 12; neither reaches 20.
    EXPECT_FALSE(planner.Choose({0.0f, 0.0f, 2, 0}, track).safe);
    // Five axes become 16 wood, six make 20.
    EXPECT_FALSE(planner.Choose({0.0f, 0.0f, 5, 0}, {}).safe);
    EXPECT_TRUE(planner.Choose({0.0f, 0.0f, 6, 0}, {}).safe);
    // With 10 wood already, the oak makes 22 and is the only line that is enough.
    const AutoplayPlanner::Plan plan = planner.Choose({0.0f, 0.0f, 2, 10}, track);
    EXPECT_TRUE(plan.safe);
    EXPECT_EQ(plan.wood, 22);
    const Drive drive = DriveThrough(planner, {0.0f, 0.0f, 2, 10}, track, 20.0f);
    EXPECT_FALSE(drive.failed);
    EXPECT_EQ(drive.end.wood, 22);
}

TEST(AutoplayPlanner, IgnoresWhatLiesPastTheFinishLine) {
    AutoplayPlanner planner;
    planner.SetEndZ(10.0f);
    const AutoplayPlanner::Plan plan = planner.Choose({0.0f, 0.0f, 0, 0}, {Water(12.0f, 5.0f)});
    EXPECT_TRUE(plan.safe);
}

TEST(AutoplayPlanner, AWallWithOneGapIsPassedThroughTheGap) {
    AutoplayPlanner planner;
    std::vector<AutoplayObstacle> wall;
    for (float x : {-1.8f, -0.4f})
        wall.push_back(Tree(x, 8.0f, 2, 10));
    const Drive drive = DriveThrough(planner, {-1.5f, 0.0f, 0, 0}, wall, 12.0f);
    EXPECT_FALSE(drive.failed);
    EXPECT_GT(drive.end.x, 0.7f);
}

TEST(AutoplayPlanner, WeavesThroughAxesOnAlternateSides) {
    AutoplayPlanner planner;
    // Pickups on the left and the right three units apart, the way a row of them is laid out,
    // and a six-piece tree at the end that only the axes of both sides pay for.
    std::vector<AutoplayObstacle> track;
    for (int i = 0; i < 6; ++i)
        track.push_back(Axe(i % 2 == 0 ? -1.2f : 1.2f, 5.0f + 3.0f * static_cast<float>(i)));
    track.push_back(Tree(0.0f, 30.0f, 6, 30));
    const Drive drive = DriveThrough(planner, {0.0f, 0.0f, 0, 0}, track, 34.0f);
    EXPECT_FALSE(drive.failed);
    EXPECT_EQ(drive.end.wood, 30);
}

TEST(AutoplayPlanner, ThePlansLineRunsThroughItsStepsFromWhereTheCharacterIs) {
    AutoplayPlanner::Plan plan;
    plan.startZ = 10.0f;
    plan.startX = 0.2f;
    plan.stepLength = 0.5f;
    plan.pathSteps = 2;
    plan.pathX[0] = 0.6f;
    plan.pathX[1] = 1.0f;
    const struct {
        float z;
        float x;
    } cases[] = {{9.0f, 0.2f},   {10.0f, 0.2f}, {10.25f, 0.4f}, {10.5f, 0.6f},
                 {10.75f, 0.8f}, {11.0f, 1.0f}, {20.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(plan.XAt(c.z), c.x, 1e-5f) << "at z " << c.z;
    plan.pathSteps = 0;
    EXPECT_FLOAT_EQ(plan.XAt(12.0f), 0.2f);
}

TEST(AutoplayPlanner, ChopsBothTreesOfAWallItRunsInBetween) {
    AutoplayPlanner planner;
    // A wall of one-piece trees as wide as the shipped ones, 1.5 apart. Run into the middle of
    // one, the body gets one wood for its axe; wedged between two, it chops both. Only two
    // wood get a hop over the water behind, and there are just the two axes.
    std::vector<AutoplayObstacle> track;
    for (float x : {-2.25f, -0.75f, 0.75f, 2.25f})
        track.push_back(Tree(x, 10.0f, 1, 1));
    AutoplayObstacle water = Water(20.0f, 4.0f);
    water.bridgeEnd = 20.5f;
    track.push_back(water);
    for (float startX : {-1.5f, 0.0f, 1.5f}) {
        EXPECT_TRUE(planner.Choose({startX, 0.0f, 2, 0}, track).safe) << "from x " << startX;
        const Drive drive = DriveThrough(planner, {startX, 0.0f, 2, 0}, track, 26.0f);
        EXPECT_FALSE(drive.failed) << "from x " << startX;
        EXPECT_EQ(drive.end.axes, 0) << "from x " << startX;
    }
}

TEST(AutoplayPlanner, DoesNotTurnIntoTheSideOfATreeItIsPassing) {
    AutoplayPlanner planner;
    // Halfway past a tree on the right with no axe, and an axe beyond it on the right: turning
    // in before the tree's back would run into its side, so the line waits and is too late for
    // the axe; it never turns into the tree for it.
    const std::vector<AutoplayObstacle> track{{Kind::Tree, 0.32f, 1.68f, 9.0f, 11.0f, 2, 6},
                                              Axe(1.5f, 12.5f)};
    const AutoplayPlanner::Plan plan = planner.Choose({-0.375f, 10.0f, 0, 0}, track);
    EXPECT_TRUE(plan.safe);
    EXPECT_EQ(plan.axes, 0);
    for (int i = 0; i < plan.pathSteps && 10.0f + 0.5f * static_cast<float>(i) < 11.0f; ++i)
        EXPECT_LT(plan.pathX[static_cast<size_t>(i)] + 0.57f, 0.32f) << "step " << i;
}

TEST(AutoplayPlanner, PredictsWhereASlidingGateIs) {
    const struct {
        float x, speed, t, expected;
    } cases[] = {
        {0.0f, 2.0f, 0.5f, 1.0f},     // straight on
        {1.5f, 2.0f, 0.5f, 1.5f},     // out to the end and back as far
        {1.0f, -2.0f, 1.0f, -1.0f},   // the other way
        {-1.0f, -2.0f, 1.0f, -1.0f},  // back from the left end
        {0.0f, 2.0f, 4.0f, 0.0f},     // a whole round trip
        {3.0f, 0.0f, 1.0f, 2.0f},     // held at the end it overshot
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AutoplayPlanner::SlideAt(c.x, c.speed, 2.0f, c.t), c.expected, 1e-4f)
            << "from " << c.x << " at " << c.speed << " for " << c.t << " s";
}

}  // namespace
}  // namespace Quorvel
