#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "../host/HostRun.hpp"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using host_testing::ReadAll;

class BareHandScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* content = std::getenv("BRIDGEWOOD_CONTENT");
        ASSERT_NE(content, nullptr);
        content_ = content;
    }
    // A copy of the shipped content whose first level holds no axe pickups and has one more
    // tree, left of the centre line a little way ahead of the start, well before any water.
    void MakeAxelessFirstLevel() {
        const fs::path copy = dir_ / "content";
        fs::copy(content_, copy, fs::copy_options::recursive);
        const fs::path level = copy / "levels" / "Level01.json";
        nlohmann::json j = nlohmann::json::parse(ReadAll(level));
        auto& children = j["children"];
        for (auto it = children.begin(); it != children.end();)
            it = it->value("instance", "") == "AxePickup" ? children.erase(it) : it + 1;
        children.push_back({{"instance", "Tree"},
                            {"name", "FirstTree"},
                            {"transform", {{"position", {-1.1, 0, 7}}}}});
        std::ofstream(level) << j.dump(2);
        content_ = copy;
    }

    // Runs the host headless with a pointer script.
    std::string RunWithScript(const std::string& script, int frames) {
        const fs::path scriptFile = dir_ / "steer.txt";
        std::ofstream(scriptFile) << script;
        const fs::path out = dir_ / "stdout.txt";
        const std::string command = "'" + std::string(BRIDGEWOOD_EXE) + "' --headless --frames " +
                                    std::to_string(frames) + " --input script '" +
                                    scriptFile.string() + "' --content '" + content_.string() +
                                    "' --data-dir '" + (dir_ / "data").string() + "' >'" +
                                    out.string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir_ / "err.txt");
        return ReadAll(out);
    }

    host_testing::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
    fs::path content_;
};

// A finger that starts play and drags left runs the character into the tree with only the axe
// in the hand: one chop, then three bare-hand blows, the third of which breaks the hand.
TEST_F(BareHandScenarioTest, SteeringIntoATreeWithoutAxesLosesTheLevelAfterTheThirdBareHandBlow) {
    std::string script = "0.8 down 0.5 0.3\n";
    for (int i = 1; i <= 10; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%.4f move %.3f 0.3\n", 0.8 + i / 60.0, 0.5 - 0.03 * i);
        script += line;
    }
    MakeAxelessFirstLevel();
    const std::string out = RunWithScript(script, 900);

    std::smatch started, failed;
    ASSERT_TRUE(std::regex_search(out, started, std::regex("frame ([0-9]+) state Started"))) << out;
    ASSERT_TRUE(std::regex_search(out, failed, std::regex("frame ([0-9]+) level 0 failed"))) << out;
    // Run to the tree (about 1 s), the chop and three bare-hand swings of 0.57 s, the 1 s before
    // the loss is reported; sinking in the first water would come well after 5 s.
    const int framesToLoss = std::stoi(failed[1]) - std::stoi(started[1]);
    EXPECT_GT(framesToLoss, 60 * (0.8 + 3 * 0.57 + 0.3 + 1.0)) << out;
    EXPECT_LT(framesToLoss, 60 * 5.2) << out;
    EXPECT_THAT(out, HasSubstr(" failed=1 "));
    EXPECT_THAT(out, HasSubstr(" completed=0 "));
    EXPECT_THAT(out, Not(HasSubstr("state Bonus")));
}

}  // namespace
