#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../host/HostRun.hpp"

namespace {

using host_testing::HostTest;
namespace fs = std::filesystem;

// The end of a small fixture level: its finish line at `finishZ` and, 4 units on, a bonus stretch
// of water with one gate; closes the level's children and the level.
std::string FinishAndBonus(int finishZ) {
    const std::string z = std::to_string(finishZ);
    const std::string bonusZ = std::to_string(finishZ + 4);
    return R"(    {"name": "FinishLine", "transform": {"position": [0, 0.01, )" + z + R"(]},
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [6, 4, 0.5], "center": [0, 2, 0]},
       {"type": "FinishLineController", "_levelEnvironment": ":LevelEnvironment",
        "_collider": "FinishLine:BoxCollider"}]},
    {"name": "BonusStretch", "transform": {"position": [0, 0, )" +
           bonusZ + R"(]},
     "components": [{"type": "BonusLevelChunkController",
                     "_multipliers": ["BonusStretch/Gates/Gate1:MultiplierController"]}],
     "children": [
       {"name": "Water", "layer": "Water",
        "components": [
          {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 20], "size": [8, 18, 40]},
          {"type": "WaterHoleController"}]},
       {"name": "Gates", "transform": {"position": [0, 1.8, 0]}, "children": [
         {"instance": "MultiplierGate", "name": "Gate1", "transform": {"position": [0, 6, 5]}}]}]}]})";
}

// Long enough for the longest level and its bonus run.
constexpr int kFrames = 9000;
// The index of the first level that every straight line loses.
constexpr int kEveryLineLosesFrom = 1;

class ShippedLevelsTest : public HostTest {
protected:
    int LevelCount() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(content_ / "levels"))
            n += entry.path().extension() == ".json";
        return n;
    }

    // How the first play of level `level` ended: "completed", "failed" or "" when it did not end.
    std::string FirstEnd(int level, const std::string& input, const fs::path& content = {}) {
        const fs::path data = tmp_.path() / ("data" + std::to_string(runs_++));
        const host_testing::Result r =
            Run("--headless --frames " + std::to_string(kFrames) + " --input " + input +
                " --level " + std::to_string(level) + " --content " +
                Quote(content.empty() ? content_ : content) + " --data-dir " + Quote(data));
        EXPECT_EQ(r.code, 0) << r.err;
        std::smatch m;
        const std::regex re("level " + std::to_string(level) + " (completed|failed)");
        return std::regex_search(r.out, m, re) ? m[1].str() : "";
    }

    // A script that touches to start, slides the finger to `x` in small moves and holds it there.
    fs::path StraightLine(const std::string& name, float x) {
        const fs::path path = tmp_.path() / (name + ".txt");
        std::ofstream s(path);
        s << "1.0 down 0.5 0.7\n";
        float at = 0.5f, t = 1.0f;
        while (std::abs(at - x) > 1e-4f) {
            at += std::max(-0.05f, std::min(0.05f, x - at));
            t += 0.05f;
            s << t << " move " << at << " 0.7\n";
        }
        return path;
    }

    int runs_ = 0;
};

// No level is won by not playing: holding the finger still on the left, in the middle or on the
// right loses each of them at least one way, and from level 2 on, where a lane alone never holds
// the axes and the wood its trees and water ask for, every way.
TEST_F(ShippedLevelsTest, EveryLevelIsLostByAtLeastOneStraightLine) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    const struct {
        const char* name;
        float x;
    } lines[] = {{"left", 0.05f}, {"middle", 0.5f}, {"right", 0.95f}};
    std::vector<fs::path> scripts;
    for (const auto& line : lines)
        scripts.push_back(StraightLine(line.name, line.x));
    const int levels = LevelCount();
    ASSERT_GE(levels, 12);
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        int lost = 0;
        for (const fs::path& script : scripts)
            lost += FirstEnd(level, "script " + Quote(script)) == "failed";
        EXPECT_GE(lost, level >= kEveryLineLosesFrom ? 3 : 1);
    }
}

// Every level can be won: the autoplayer, steering for axes, trees, water and the bonus gates as
// a player would, wins each of them at the first try.
TEST_F(ShippedLevelsTest, TheAutoplayerWinsEveryLevel) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    const int levels = LevelCount();
    ASSERT_GE(levels, 12);
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(FirstEnd(level, "autoplay"), "completed");
    }
}

// A long run goes from level to level through the whole list and on into the levels drawn at
// random past it, pressing the popups' buttons on the way, and loses none of them.
TEST_F(ShippedLevelsTest, ALongAutoplayRunGoesPastTheLastLevelWithoutALoss) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    const host_testing::Result r =
        Run("--headless --frames 200000 --input autoplay --content " + Quote(content_) +
            " --data-dir " + Quote(tmp_.path() / "long"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(std::regex_search(r.out, std::regex(R"(level \d+ failed)"))) << r.out;
    EXPECT_NE(r.out.find(" failed=0 "), std::string::npos) << r.out;
    int highest = -1;
    const std::regex loaded(R"(level (\d+) loaded)");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), loaded);
         it != std::sregex_iterator(); ++it)
        highest = std::max(highest, std::stoi((*it)[1].str()));
    EXPECT_GT(highest, LevelCount());
}

// A chop throws its pieces to both sides of the tree; the shipped wood piece must not fly so far
// that the character's wood collector misses the ones thrown from a tree it runs into, at its
// middle or near its edge. Three pieces a chop from three pieces: nine wood.
TEST_F(ShippedLevelsTest, EveryPieceAChopThrowsFromATreeInTheWayReachesTheBag) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    const fs::path copy = tmp_.path() / "content";
    fs::copy(content_, copy, fs::copy_options::recursive);
    std::ofstream(copy / "data" / "trees" / "FixedOak.json") << R"({"assets": [
  {"type": "TreeData", "name": "TreeFixedOak", "woodCountRange": {"min": 3, "max": 3.5},
   "bushData": {"Material": "asset:BushGreen"}, "value": 7}]})";
    const fs::path script = tmp_.path() / "hold.txt";
    std::ofstream(script) << "1.0 down 0.5 0.7\n";
    for (float treeX : {0.0f, -0.6f, 0.6f}) {
        SCOPED_TRACE("tree at x " + std::to_string(treeX));
        std::ofstream(copy / "levels" / "Level01.json", std::ios::trunc) << R"({"name": "Level01",
  "components": [{"type": "LevelEnvironment", "_bonusLevelChunkController": "BonusStretch",
                  "_finishLine": "FinishLine"}],
  "children": [
    {"name": "Ground", "tag": "Ground", "layer": "Ground",
     "transform": {"position": [0, -3, 30], "scale": [6, 6, 80]},
     "components": [{"type": "BoxCollider"}]},
    {"instance": "AxePickup", "name": "Axe1", "transform": {"position": [0, 0, 6]}},
    {"instance": "AxePickup", "name": "Axe2", "transform": {"position": [0, 0, 8]}},
    {"instance": "AxePickup", "name": "Axe3", "transform": {"position": [0, 0, 10]}},
    {"instance": "Tree", "name": "Oak", "transform": {"position": [)" << treeX
                                                                         << R"(, 0, 20]},
     "overrides": {":TreeController": {"_treeData": "asset:TreeFixedOak"}}},
)" << FinishAndBonus(66);
        const host_testing::Result r = Run(
            "--headless --frames 600 --input script " + Quote(script) + " --content " +
            Quote(copy) + " --data-dir " + Quote(tmp_.path() / ("bag" + std::to_string(runs_++))));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(" wood=9 axes=1"), std::string::npos) << r.out;
    }
}

// Out of wood over water too wide for the hop, the character falls against the far bank while it
// is still driven forward; it must slide down and sink, so the level is lost, not left hanging.
TEST_F(ShippedLevelsTest, AFallIntoAWideHoleSinksInsteadOfHangingOnTheFarBank) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    const fs::path copy = tmp_.path() / "content";
    fs::copy(content_, copy, fs::copy_options::recursive);
    std::ofstream(copy / "levels" / "Level01.json", std::ios::trunc) << R"({"name": "Level01",
  "components": [{"type": "LevelEnvironment", "_bonusLevelChunkController": "BonusStretch",
                  "_finishLine": "FinishLine"}],
  "children": [
    {"name": "Ground1", "tag": "Ground", "layer": "Ground",
     "transform": {"position": [0, -3, 1], "scale": [6, 6, 14]},
     "components": [{"type": "BoxCollider"}]},
    {"instance": "WaterHole12", "name": "WaterHole", "transform": {"position": [0, 0, 8]}},
    {"name": "Ground2", "tag": "Ground", "layer": "Ground",
     "transform": {"position": [0, -3, 26], "scale": [6, 6, 12]},
     "components": [{"type": "BoxCollider"}]},
)" << FinishAndBonus(30);
    EXPECT_EQ(FirstEnd(0, "script " + Quote(StraightLine("middle", 0.5f)), copy), "failed");
}

}  // namespace
