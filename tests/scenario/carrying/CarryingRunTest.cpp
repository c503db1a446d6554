#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "../host/HostRun.hpp"

namespace fs = std::filesystem;

namespace {

using host_testing::ReadAll;

// The shipped content with level 1 replaced by a short fixture: two axe pickups, a tree of three
// pieces worth 1 each, then two more pickups, on a long track whose finish line is never reached.
class CarryingRunTest : public ::testing::Test {
protected:
    fs::path FixtureContent() {
        const char* shipped = std::getenv("BRIDGEWOOD_CONTENT");
        if (!shipped)
            return {};
        const fs::path content = dir_ / "content";
        fs::copy(shipped, content, fs::copy_options::recursive);
        fs::copy(fs::path(CARRYING_FIXTURE), content,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return content;
    }

    // A finger held from 0.6 s on at the middle: the character runs straight down the track.
    std::string RunHeld(const fs::path& content, int frames) {
        const fs::path script = dir_ / "hold.txt";
        std::ofstream(script) << "0.6 down 0.5 0.3\n";
        const fs::path out = dir_ / "stdout.txt";
        const std::string command = "'" + std::string(BRIDGEWOOD_EXE) + "' --headless --frames " +
                                    std::to_string(frames) + " --input script '" + script.string() +
                                    "' --content '" + content.string() + "' --data-dir '" +
                                    (dir_ / "data").string() + "' >'" + out.string() + "' 2>'" +
                                    (dir_ / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir_ / "stderr.txt");
        return ReadAll(out);
    }

    host_testing::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
};

// Three chops spend the hand axe and both picked-up axes and bring in the tree's three pieces;
// the next pickup becomes the hand axe and the last one goes onto the back.
TEST_F(CarryingRunTest, TheSummaryCountsTheWoodCollectedAndTheAxesLeft) {
    const fs::path content = FixtureContent();
    ASSERT_FALSE(content.empty()) << "BRIDGEWOOD_CONTENT is not set";
    const std::string out = RunHeld(content, 600);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(out, m, std::regex(R"(summary frames=600 .* wood=(\d+) axes=(\d+)\n$)")))
        << out;
    EXPECT_EQ(m[1].str(), "3") << out;
    EXPECT_EQ(m[2].str(), "2") << out;
    EXPECT_EQ(out.find("failed\n"), std::string::npos) << out;
}

}  // namespace
