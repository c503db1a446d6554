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

namespace fs = std::filesystem;

namespace {

// Long enough for the longest level and its bonus run.
constexpr int kFrames = 9000;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ShippedLevelsTest : public ::testing::Test {
protected:
    ShippedLevelsTest() {
        std::string pattern = (fs::temp_directory_path() / "bridgewood-shipped-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temp folder");
        dir_ = pattern;
        if (const char* content = std::getenv("BRIDGEWOOD_CONTENT"))
            content_ = content;
    }
    ~ShippedLevelsTest() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    int LevelCount() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(content_ / "levels"))
            n += entry.path().extension() == ".json";
        return n;
    }

    // How the first play of level `level` ended: "completed", "failed" or "" when it did not end.
    std::string FirstEnd(int level, const std::string& input, const fs::path& content = {}) {
        const fs::path data = dir_ / ("data" + std::to_string(runs_++));
        const fs::path out = dir_ / "out.txt";
        const std::string command =
            "'" + std::string(BRIDGEWOOD_EXE) + "' --headless --frames " + std::to_string(kFrames) +
            " --input " + input + " --level " + std::to_string(level) + " --content '" +
            (content.empty() ? content_ : content).string() + "' --data-dir '" + data.string() +
            "' >'" + out.string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir_ / "err.txt");
        std::smatch m;
        const std::string text = ReadAll(out);
        const std::regex re("level " + std::to_string(level) + " (completed|failed)");
        return std::regex_search(text, m, re) ? m[1].str() : "";
    }

    // A script that touches to start, slides the finger to `x` in small moves and holds it there.
    fs::path StraightLine(const std::string& name, float x) {
        const fs::path path = dir_ / (name + ".txt");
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

    fs::path dir_;
    fs::path content_;
    int runs_ = 0;
};

// No level is won by not playing: holding the finger still on the left, in the middle or on the
// right loses each of them at least one way.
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
            lost += FirstEnd(level, "script '" + script.string() + "'") == "failed";
        EXPECT_GE(lost, 1);
    }
}

// The first levels teach: the autoplayer, steering for axes, trees and water as a player would,
// wins them.
TEST_F(ShippedLevelsTest, TheAutoplayerWinsTheFirstLevels) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    for (int level : {0, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(FirstEnd(level, "autoplay"), "completed");
    }
}

// Out of wood over water too wide for the hop, the character falls against the far bank while it
// is still driven forward; it must slide down and sink, so the level is lost, not left hanging.
TEST_F(ShippedLevelsTest, AFallIntoAWideHoleSinksInsteadOfHangingOnTheFarBank) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    const fs::path copy = dir_ / "content";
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
    {"name": "FinishLine", "transform": {"position": [0, 0.01, 30]},
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [6, 4, 0.5], "center": [0, 2, 0]},
       {"type": "FinishLineController", "_levelEnvironment": ":LevelEnvironment",
        "_collider": "FinishLine:BoxCollider"}]},
    {"name": "BonusStretch", "transform": {"position": [0, 0, 32]},
     "components": [{"type": "BonusLevelChunkController",
                     "_multipliers": ["BonusStretch/Gates/Gate1:MultiplierController"]}],
     "children": [
       {"name": "Water", "layer": "Water",
        "components": [
          {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 20], "size": [8, 18, 40]},
          {"type": "WaterHoleController"}]},
       {"name": "Gates", "transform": {"position": [0, 1.8, 0]}, "children": [
         {"instance": "MultiplierGate", "name": "Gate1", "transform": {"position": [0, 6, 5]}}]}]}]})";
    EXPECT_EQ(FirstEnd(0, "script '" + StraightLine("middle", 0.5f).string() + "'", copy),
              "failed");
}

}  // namespace
