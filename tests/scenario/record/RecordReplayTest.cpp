/*
 * Runs the game executable as a child process to check that a recorded run can be replayed
 * headless with the same printed output. A generated drag script drives a first run, which writes
 * its recording; that recording is then the input script of a second run with the same number of
 * frames, and the two standard outputs are compared whole. The runs of one test share a temporary
 * folder holding the scripts, the captured output and a separate data folder per run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "XDisplay.hpp"

#include "../host/HostRun.hpp"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using host_testing::ReadAll;
using host_testing::Result;

// Blank lines and lines starting with '#' are skipped, so a recording may carry other comments
// than its source and still match. DragScript() counts as 22: one down, twenty moves and one up.
int CountEvents(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            ++n;
    return n;
}

// A finger put down after the start-up frames and dragged from side to side for two seconds.
std::string DragScript() {
    std::ostringstream s;
    s << "# a drag\n1.0 down 0.5 0.3\n";
    // Times go from 1.1 to 3.0, so the last move comes before the finger lifts at 3.2. The sine is
    // scaled by 0.3 around 0.5, which keeps x between 0.2 and 0.8.
    for (int i = 1; i <= 20; ++i)
        s << 1.0 + 0.1 * i << " move " << 0.5 + 0.3 * std::sin(i / 3.0) << " 0.3\n";
    s << "3.2 up 0.5 0.3\n";
    return s.str();
}

class RecordReplayTest : public ::testing::Test {
protected:
    RecordReplayTest() { std::ofstream(dir_ / "drag.txt") << DragScript(); }

    // `name` must differ between the runs of one test: it names the data folder as well as the
    // captured output, and a repeated name would start the second run on what the first had saved.
    Result Run(const std::string& args, const std::string& name) {
        const fs::path out = dir_ / (name + ".out"), err = dir_ / (name + ".err");
        const std::string command = "'" + std::string(BRIDGEWOOD_EXE) + "' " + args +
                                    " --data-dir '" + (dir_ / name).string() + "' >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        Result r;
        // std::system returns a wait status, not an exit code. Anything but a normal exit becomes
        // -1, which no test here expects.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }
    std::string Path(const char* file) const { return "'" + (dir_ / file).string() + "'"; }

    host_testing::TempDir tmp_;
    // Declared after tmp_ because it is initialised from it; the constructor already writes the
    // drag script there.
    const fs::path dir_ = tmp_.path();
};

TEST_F(RecordReplayTest, ARecordedRunReplaysHeadlessToTheSameEvents) {
    const Result recorded = Run("--headless --frames 400 --input script " + Path("drag.txt") +
                                    " --record " + Path("run.txt"),
                                "recorded");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    ASSERT_THAT(recorded.out, HasSubstr("state Started"));
    const std::string script = ReadAll(dir_ / "run.txt");
    EXPECT_EQ(CountEvents(script), CountEvents(DragScript()));

    const Result replayed =
        Run("--headless --frames 400 --input script " + Path("run.txt"), "replayed");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
}

TEST_F(RecordReplayTest, AWindowedRecordingReplaysHeadlessToTheSameEvents) {
    REQUIRE_DISPLAY();
    const Result window =
        Run("--frames 240 --input script " + Path("drag.txt") + " --record " + Path("window.txt"),
            "window");
    ASSERT_EQ(window.code, 0) << window.err;
    ASSERT_THAT(window.out, HasSubstr("state Started"));
    EXPECT_EQ(CountEvents(ReadAll(dir_ / "window.txt")), CountEvents(DragScript()));

    const Result replayed =
        Run("--headless --frames 240 --input script " + Path("window.txt"), "replayed");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, window.out);
}

TEST_F(RecordReplayTest, AnUnwritableRecordingStopsTheRun) {
    const Result r =
        Run("--headless --frames 10 --record " + Path("no/such/folder/run.txt"), "unwritable");
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot write the recording"));
    EXPECT_THAT(r.out, ::testing::Not(HasSubstr("summary")));
}

}  // namespace
