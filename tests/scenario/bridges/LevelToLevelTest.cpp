/*
 * Runs the real game executable headless with random input and checks from its printed log that
 * play moves correctly between levels. The fixture copies the content folder and overwrites each
 * level file with a short generated one, then runs the game through the shell and parses its
 * output into frame, level and event records. The test walks those records in pairs, each level
 * end against the line after it, and compares the saved preferences with the last win. The content
 * copy must exist before the first run, and the runs share that copy but not their save folders.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../host/HostRun.hpp"

namespace fs = std::filesystem;

namespace {

using host_testing::ReadAll;

// A short level made of the shipped templates: a water hole narrow enough for the hop to clear, the
// finish line, and bonus water with five gates, so a random player wins some levels and loses
// others within seconds.
std::string ShortLevel(const std::string& name) {
    // Both strings grow in step, because each reference must name a gate that exists. The comma
    // goes before each entry except the first, since JSON allows no trailing comma.
    std::string gates, refs;
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        gates += std::string(k > 1 ? "," : "") + R"({"instance": "MultiplierGate", "name": "Gate)" +
                 n + R"(", "transform": {"position": [0, 6, )" + std::to_string(4 * k) + "]}}";
        refs += std::string(k > 1 ? "," : "") + "\"BonusStretch/Gates/Gate" + n +
                ":MultiplierController\"";
    }
    // Along z the first ground spans -6 to 8 and the second 12 to 22, both with their top at y 0.
    // The hole's trigger covers 8.45 to 11.55, inside that gap of 4. The bonus stretch starts at
    // 22, where the second ground ends, so its gates stand at 26, 30, 34, 38 and 42.
    return R"({"name": ")" + name + R"(",
  "components": [{"type": "LevelEnvironment", "_bonusLevelChunkController": "BonusStretch",
                  "_finishLine": "FinishLine"}],
  "children": [
    {"name": "Ground1", "tag": "Ground", "layer": "Ground",
     "transform": {"position": [0, -3, 1], "scale": [6, 6, 14]},
     "components": [{"type": "BoxCollider"}]},
    {"name": "WaterHole", "transform": {"position": [0, 0, 8]},
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 2], "size": [8, 18, 3.1]},
       {"type": "WaterHoleController"}]},
    {"name": "Ground2", "tag": "Ground", "layer": "Ground",
     "transform": {"position": [0, -3, 17], "scale": [6, 6, 10]},
     "components": [{"type": "BoxCollider"}]},
    {"name": "FinishLine", "transform": {"position": [0, 0.01, 20]},
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [6, 4, 0.5], "center": [0, 2, 0]},
       {"type": "FinishLineController", "_levelEnvironment": ":LevelEnvironment",
        "_collider": "FinishLine:BoxCollider"}]},
    {"name": "BonusStretch", "transform": {"position": [0, 0, 22]},
     "components": [{"type": "BonusLevelChunkController", "_multipliers": [)" +
           refs + R"(]}],
     "children": [
       {"name": "Water",
        "components": [
          {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 20], "size": [8, 18, 40]},
          {"type": "WaterHoleController"}]},
       {"name": "Gates", "transform": {"position": [0, 1.8, 0]}, "children": [)" +
           gates + R"(]}]}]})";
}

struct Line {
    int frame;
    int level;
    std::string what;  // "loaded", "completed" or "failed"
};

class LevelToLevelTest : public ::testing::Test {
protected:
    // The shipped content with its levels swapped for short ones of the same names.
    fs::path ShortContent() {
        const char* shipped = std::getenv("BRIDGEWOOD_CONTENT");
        // A throw, because gtest's ASSERT macros need a function returning void; gtest reports the
        // exception as a failed test.
        if (!shipped)
            throw std::runtime_error("BRIDGEWOOD_CONTENT names the shipped content folder");
        const fs::path copy = dir_ / "content";
        fs::copy(shipped, copy, fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(copy / "levels")) {
            const std::string name = entry.path().stem().string();
            // The temporary stream closes at the end of the statement, so the level is written out
            // before the game reads it. The file keeps its name, and its stem becomes the level's
            // name.
            std::ofstream(entry.path(), std::ios::trunc) << ShortLevel(name);
        }
        return copy;
    }

    std::vector<Line> Play(const fs::path& content, int seed, const fs::path& data) {
        // Each run overwrites this file, so it is parsed before Play returns.
        const fs::path out = dir_ / "out.txt";
        const std::string command = "'" + std::string(BRIDGEWOOD_EXE) +
                                    "' --headless --frames 15000 --input random --seed " +
                                    std::to_string(seed) + " --content '" + content.string() +
                                    "' --data-dir '" + data.string() + "' >'" + out.string() +
                                    "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        // The exit code means something only if the process exited normally, so that is checked
        // first. A failure here does not stop the parsing.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir_ / "err.txt");
        std::vector<Line> lines;
        // The whole line must match; other output is skipped. "frame 120 level 0 completed"
        // becomes {120, 0, "completed"}, and text after the event word is allowed.
        const std::regex re(R"(frame (\d+) level (\d+) (loaded|completed|failed)\b.*)");
        std::istringstream in(ReadAll(out));
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_match(l, m, re))
                lines.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3]});
        }
        return lines;
    }

    // Must stay declared before dir_, which is initialised from it.
    host_testing::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
};

TEST_F(LevelToLevelTest, RandomPlayWinsAndLosesAndThePopupsCarryItFromLevelToLevel) {
    const fs::path content = ShortContent();
    int completed = 0, failed = 0;
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A folder per seed keeps one run's saved level out of the next, which is why each run
        // must start at level 0.
        const fs::path data = dir_ / ("data" + std::to_string(seed));
        const std::vector<Line> lines = Play(content, seed, data);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.front().what, "loaded");
        EXPECT_EQ(lines.front().level, 0);
        int expectedSaved = 0;
        // Each end of a level is followed by the popup's button: the next level after a win,
        // the same one again after a loss.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const Line& l = lines[i];
            if (l.what == "loaded")
                continue;
            const Line& next = lines[i + 1];
            EXPECT_EQ(next.what, "loaded") << "frame " << l.frame;
            if (l.what == "completed") {
                ++completed;
                EXPECT_EQ(next.level, l.level + 1) << "frame " << l.frame;
                // A later win replaces this and a loss leaves it: winning level 0, then losing
                // level 1, still expects 1.
                expectedSaved = l.level + 1;
            } else {
                ++failed;
                EXPECT_EQ(next.level, l.level) << "frame " << l.frame;
            }
        }
        // The index saved is the one after the last level won; a loss saves nothing.
        const std::string prefs = ReadAll(data / "prefs.json");
        if (expectedSaved > 0)
            EXPECT_NE(prefs.find("\"CurrentLevel\": " + std::to_string(expectedSaved)),
                      std::string::npos)
                << prefs;
        else
            EXPECT_EQ(prefs.find("CurrentLevel"), std::string::npos) << prefs;
    }
    // Summed over the three seeds, so a single run may hold only wins or only losses.
    EXPECT_GT(completed, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
