#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "HostRun.hpp"
#include "XDisplay.hpp"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace host_testing;

// The command under the README's screenshot, with its program left out: the arguments as
// written there, a relative path taken from the source tree.
std::vector<std::string> ReadmeScreenshotArguments(const fs::path& root) {
    const std::string readme = ReadAll(root / "README.md");
    std::smatch m;
    if (!std::regex_search(readme, m, std::regex(R"(\(Made with `[^`]*scripts/play ([^`]+)`)")))
        return {};
    std::istringstream words(m[1].str());
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    return args;
}

class HostWindowTest : public HostTest {
protected:
    // A windowed run of the README's screenshot command, writing its picture to `png` and its
    // data to `data` instead of where the README puts them.
    Result RunReadmeScreenshot(const fs::path& png, const fs::path& data) {
        std::vector<std::string> args = ReadmeScreenshotArguments(SourceRoot());
        std::string line;
        for (size_t i = 0; i < args.size(); ++i) {
            std::string word = args[i];
            if (i > 0 && args[i - 1] == "--screenshot")
                word = png.string();
            else if (i > 0 && args[i - 1] == "--data-dir")
                word = data.string();
            else if (!word.starts_with("--") && fs::exists(SourceRoot() / word))
                word = (SourceRoot() / word).string();
            line += " " + Quote(word);
        }
        return Run(line, "timeout 300");
    }
};

// The README's screenshot ends by itself once the picture is written, and the fixed game step
// draws the same picture however busy the machine is.
TEST_F(HostWindowTest, TheReadmeScreenshotEndsByItselfAndDrawsTheSamePictureTwice) {
    REQUIRE_DISPLAY();
    ASSERT_FALSE(content_.empty());
    const std::vector<std::string> args = ReadmeScreenshotArguments(SourceRoot());
    ASSERT_THAT(args, ::testing::Contains("--screenshot")) << "the README shows its command";
    ASSERT_THAT(args, Not(::testing::Contains("--frames"))) << "it ends by itself";

    std::string pictures[2];
    for (int run = 0; run < 2; ++run) {
        const fs::path png = tmp_.path() / ("shot" + std::to_string(run) + ".png");
        const Result r = RunReadmeScreenshot(png, tmp_.path() / ("data" + std::to_string(run)));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_THAT(r.out, HasSubstr("summary frames=")) << "the run ended after the picture";
        pictures[run] = ReadAll(png);
        ASSERT_GT(pictures[run].size(), 1000u);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the two runs drew different pictures";
}

// A picture that cannot be written fails the run, saying why. A path the system refuses is
// found before the first frame (a picture at frame 100000 would otherwise cost half an hour);
// a full disk shows only once the picture's bytes are written.
TEST_F(HostWindowTest, AScreenshotThatCannotBeWrittenExitsOneSayingWhy) {
    REQUIRE_DISPLAY();
    struct Case {
        std::string file;
        std::string why;
        bool beforeTheFirstFrame;
    };
    const Case cases[] = {
        {"/dev/full", "cannot write /dev/full: No space left on device", false},
        {(tmp_.path() / (std::string(300, 'a') + ".png")).string(), "File name too long", true},
        {(tmp_.path() / "a-file" / "shot.png").string(), "cannot create the folder", true},
        {"/proc/shot.png", "cannot write /proc/shot.png: the folder /proc does not take new files",
         true},
        {tmp_.path().string(), "it is a folder", true},
    };
    std::ofstream(tmp_.path() / "a-file") << "not a folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string atFrame = c.beforeTheFirstFrame ? "100000" : "2";
        const Result r = Run("--screenshot " + Quote(c.file) + " --at-frame " + atFrame +
                                 " --data-dir " + Quote(tmp_.path() / "data"),
                             "timeout 120");
        EXPECT_EQ(r.code, 1) << "124 means it ran its frames first";
        EXPECT_THAT(r.err, HasSubstr("bridgewood: --screenshot: "));
        EXPECT_THAT(r.err, HasSubstr(c.why));
        if (c.beforeTheFirstFrame) {
            EXPECT_EQ(r.out, "") << "no frame ran";
        }
    }
}

// A path that can be written is only tried before the run: no empty file is left behind when the
// run stops before its picture, and a picture already there is kept until the new one replaces it.
TEST_F(HostWindowTest, TryingTheScreenshotPathLeavesNothingBehind) {
    REQUIRE_DISPLAY();
    const fs::path fresh = tmp_.path() / "new" / "shot.png";
    const fs::path kept = tmp_.path() / "kept.png";
    std::ofstream(kept) << "an older picture";
    // The content folder is empty, so the run stops after the path was tried.
    fs::create_directories(tmp_.path() / "no-content");
    for (const fs::path& png : {fresh, kept}) {
        const Result r =
            Run("--screenshot " + Quote(png) + " --content " + Quote(tmp_.path() / "no-content") +
                " --data-dir " + Quote(tmp_.path() / "data"));
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, Not(HasSubstr("--screenshot")));
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(ReadAll(kept), "an older picture");
}

// Without a display SDL may fall back to a driver that shows nothing; the run stops and points at
// --headless instead of playing unseen. Asked for by name, the off-screen driver draws.
TEST_F(HostWindowTest, WithoutADisplayTheWindowStopsAndPointsAtHeadless) {
    const std::string noDisplay =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 120";
    const std::string noX11 = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 120";
    for (const std::string& env : {noDisplay, noX11}) {
        SCOPED_TRACE(env);
        const Result r = Run("--data-dir " + Quote(tmp_.path() / "data"), env);
        EXPECT_EQ(r.code, 1) << "124 means it ran on unseen";
        EXPECT_THAT(r.err, HasSubstr("run it with --headless"));
        EXPECT_THAT(r.out, Not(HasSubstr("summary")));
    }

    const fs::path png = tmp_.path() / "offscreen.png";
    const Result asked = Run(
        "--screenshot " + Quote(png) + " --at-frame 2 --data-dir " + Quote(tmp_.path() / "data"),
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen timeout 120");
    EXPECT_EQ(asked.code, 0) << asked.err;
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
