/*
 * Tests that start the host program from a shell and judge it by its exit code, its two output
 * streams and the files it leaves behind. They go through the fixture's `Run`, except the last
 * one, which needs a pipe and shell limits and builds its own command. The exit codes asked for
 * are 0 for success, 2 for a usage error and 1 for other failures. Each test has a temp folder of
 * its own, and content is copied there before it is changed, so the shipped folder stays as it is.
 * Nearly all expectations are exact texts, so rewording a message in the program means changing it
 * here too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "HostRun.hpp"

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

using namespace host_testing;

TEST_F(HostTest, ShippedContentValidates) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT is not set";
    const Result r = Run("--validate --content " + Quote(content_));
    EXPECT_EQ(r.code, 0) << r.err;
    // Exit code 0 alone would let a warning through, so the error stream has to be empty as well.
    EXPECT_EQ(r.err, "");
}

// One file carries four separate mistakes and a single run has to report them all, so a validator
// that stops at the first one fails here.
TEST_F(HostTest, BrokenContentFailsValidationNamingFileAndPath) {
    ASSERT_FALSE(content_.empty());
    const fs::path copy = tmp_.path() / "content";
    fs::copy(content_, copy, fs::copy_options::recursive);
    fs::create_directories(copy / "templates");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the host starts.
    std::ofstream(copy / "templates" / "Broken.json") << R"({"name": "BrokenForTest",
        "components": [{"type": "NoSuchComponent"},
                       {"type": "Camera", "zoomLevel": 2, "fieldOfView": "wide"}],
        "children": [{"instance": "NoSuchTemplate"}]})";
    const Result r = Run("--validate --content " + Quote(copy));
    EXPECT_NE(r.code, 0);
    // The part after the file name is a path into the JSON with positions counted from 0:
    // /components/1/zoomLevel is in the second component, the Camera.
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /components/0/type: unknown component"));
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /components/1/zoomLevel: unknown field"));
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /components/1/fieldOfView: expected a "
                                 "number, got string"));
    EXPECT_THAT(r.err, HasSubstr("templates/Broken.json: /children/0/instance: unknown template"));

    // A normal run refuses the same content instead of playing half of it.
    const Result run = Run("--headless --frames 2 --content " + Quote(copy) + " --data-dir " +
                           Quote(tmp_.path() / "data"));
    EXPECT_NE(run.code, 0);
    EXPECT_THAT(run.err, HasSubstr("templates/Broken.json"));
    EXPECT_THAT(run.out, Not(HasSubstr("summary")));
}

TEST_F(HostTest, ASceneMissingAReferenceTheGameNeedsIsRefusedNotPlayed) {
    ASSERT_FALSE(content_.empty());
    const fs::path copy = tmp_.path() / "content";
    fs::copy(content_, copy, fs::copy_options::recursive);
    // The camera follower without its target: the scene names the field, so drop that line.
    std::string scene = ReadAll(copy / "scene.json");
    // Searched as plain text, so the spacing must be as in the shipped file. The trailing comma
    // belongs to it: left behind, it would make the scene malformed JSON, and the run would fail
    // for another reason than the missing reference.
    const std::string line = "\"_target\": \"Player\",";
    const size_t at = scene.find(line);
    // This has to stop the test, since `erase` throws when given `npos` as its position.
    ASSERT_NE(at, std::string::npos) << "the shipped scene sets the camera's target";
    scene.erase(at, line.size());
    std::ofstream(copy / "scene.json", std::ios::trunc) << scene;

    const Result r = Run("--validate --content " + Quote(copy));
    EXPECT_NE(r.code, 0);
    // File name and field are looked for separately because the path between them depends on where
    // the object stands in the scene.
    EXPECT_THAT(r.err, HasSubstr("scene.json: "));
    EXPECT_THAT(r.err, HasSubstr("/_target: a reference is required here"));
    const Result run = Run("--headless --frames 2 --content " + Quote(copy) + " --data-dir " +
                           Quote(tmp_.path() / "data"));
    EXPECT_NE(run.code, 0);
    EXPECT_THAT(run.out, Not(HasSubstr("summary")));
}

TEST_F(HostTest, HeadlessRunPrintsTheSummaryAndUsesTheDataDir) {
    const fs::path data = tmp_.path() / "data";
    const Result r = Run("--headless --frames 5 --seed 3 --data-dir " + Quote(data));
    ASSERT_EQ(r.code, 0) << r.err;
    // `MatchesRegex` has to match the whole text, so cutting from the last "summary" also proves
    // that nothing follows the summary line.
    const std::string last = r.out.substr(r.out.rfind("summary"));
    EXPECT_THAT(last, MatchesRegex("summary frames=5 started=[0-9]+ completed=[0-9]+ "
                                   "failed=[0-9]+ wood=[0-9]+ axes=[0-9]+\n"));
    EXPECT_TRUE(fs::exists(data / "bridgewood.log"));
}

// Every mistake on the command line is one line naming the flag, the value and what the flag
// takes, with exit code 2, and nothing runs.
TEST_F(HostTest, EveryUsageErrorExitsTwoWithOneLineNamingTheFlagAndTheValue) {
    const fs::path file = tmp_.path() / "a-file.txt";
    std::ofstream(file) << "1 down 0.5 0.5\n";
    const fs::path missing = tmp_.path() / "not-there";
    const std::string dir = tmp_.path().string();
    // `args` goes to the shell as it stands, so paths in it need `Quote`. The quotes around values
    // in `line` are part of the message itself.
    struct Case {
        std::string args;
        std::string line;
    };
    // Range checks sit right next to the limits: 0 is just below the smallest frame count,
    // 4294967296 is one above the largest seed and 1000001 one above the largest level.
    // 99999999999 does not fit in 32 bits, so a parser that wraps around would wrongly take it.
    const Case cases[] = {
        {"--frames abc", "--frames: expected a whole number of at least 1, got 'abc'"},
        {"--frames 0", "--frames: expected a whole number of at least 1, got '0'"},
        {"--frames -5", "--frames: expected a whole number of at least 1, got '-5'"},
        {"--frames 1.5", "--frames: expected a whole number of at least 1, got '1.5'"},
        {"--frames 99999999999",
         "--frames: expected a whole number of at least 1, got '99999999999'"},
        {"--frames=12x", "--frames: expected a whole number of at least 1, got '12x'"},
        {"--headless --frames", "--frames: expected a whole number of at least 1, got nothing"},
        {"--frames 3 --frames 4", "--frames: given more than once"},
        {"--seed -1", "--seed: expected a whole number from 0 to 4294967295, got '-1'"},
        {"--seed 4294967296",
         "--seed: expected a whole number from 0 to 4294967295, got '4294967296'"},
        {"--level 1000001",
         "--level: expected a level index, a whole number from 0 to 1000000, got '1000001'"},
        {"--level first",
         "--level: expected a level index, a whole number from 0 to 1000000, got 'first'"},
        {"--input sideways",
         "--input: expected 'random', 'autoplay' or 'script FILE', got 'sideways'"},
        {"--input", "--input: expected 'random', 'autoplay' or 'script FILE', got nothing"},
        {"--input script " + Quote(dir),
         "--input script: expected a file, got '" + dir + "', which is a folder"},
        {"--input script " + Quote(missing),
         "--input script: expected a file, got '" + missing.string() + "', which does not exist"},
        {"--content " + Quote(file),
         "--content: expected a folder, got '" + file.string() + "', which is not a folder"},
        {"--content " + Quote(missing),
         "--content: expected a folder, got '" + missing.string() + "', which does not exist"},
        {"--data-dir ''", "--data-dir: expected a folder, got an empty name"},
        {"--data-dir " + Quote(file),
         "--data-dir: expected a folder, got '" + file.string() + "', which is not a folder"},
        {"--at-frame 0 --screenshot shot.png",
         "--at-frame: expected a whole number of at least 1, got '0'"},
        {"--at-frame 5", "--at-frame: only goes with --screenshot FILE"},
        {"--screenshot shot.png --at-frame 90 --frames 30",
         "--at-frame: expected a frame the run reaches (--frames 30), got '90'"},
        {"--headless --screenshot shot.png", "--screenshot: needs the window, got --headless"},
        {"--headless=yes", "--headless: takes no value, got 'yes'"},
        {"--bogus", "--bogus: not a flag of bridgewood (see --help)"},
        {"-x", "-x: not a flag of bridgewood"},
        {"extra", "unexpected argument 'extra'"},
    };
    const fs::path data = tmp_.path() / "data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A case about --data-dir brings its own, so that value alone is judged. For the others
        // the flag goes in front: after "--headless --frames" or "--input" it would stand where
        // the missing value belongs, and "got nothing" would no longer be tested.
        const bool ownDataDir = c.args.find("--data-dir") != std::string::npos;
        const Result r = Run((ownDataDir ? "" : "--data-dir " + Quote(data) + " ") + c.args);
        EXPECT_EQ(r.code, 2);
        // Only the start of the message is compared, so an entry may leave out its tail. Together
        // with the count of one newline below, this makes it a single line.
        EXPECT_THAT(r.err, ::testing::StartsWith("bridgewood: " + c.line));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(data)) << "nothing runs after a usage error";
    }
}

// The highest level the game takes is accepted and played, not saved and then warned about.
TEST_F(HostTest, TheHighestLevelIndexIsTakenAsItIs) {
    // The partner of the 1000001 case among the usage errors: the two pin the limit from both
    // sides.
    const Result r =
        Run("--headless --frames 2 --level 1000000 --data-dir " + Quote(tmp_.path() / "data"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("not a level index")));
    EXPECT_THAT(r.out, HasSubstr(" level 1000000 loaded "));
}

// --level tries a level: the run starts there from the saved preferences, and whatever it
// changes stays in memory, so the saved progress and settings are as they were, or still absent.
TEST_F(HostTest, ALevelGivenOnTheCommandLineIsKeptForTheRunAlone) {
    ASSERT_FALSE(content_.empty());
    const fs::path saved = tmp_.path() / "saved";
    fs::create_directories(saved);
    const std::string before = R"({"CurrentLevel": 2, "IsVibrationOn": 0})";
    std::ofstream(saved / "prefs.json") << before;
    const fs::path fresh = tmp_.path() / "fresh";
    // `saved` already holds preferences while `fresh` does not exist yet, so one pass checks that
    // a file is left alone and the other that none is created.
    for (const fs::path& data : {saved, fresh}) {
        SCOPED_TRACE(data);
        const Result r = Run("--headless --frames 40 --level 5 --data-dir " + Quote(data));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_THAT(r.out, HasSubstr(" level 5 loaded "));
    }
    // Compared byte for byte, so even rewriting the same values in another layout counts as a
    // change.
    EXPECT_EQ(ReadAll(saved / "prefs.json"), before);
    EXPECT_FALSE(fs::exists(fresh / "prefs.json"));

    // Without --level the level must come from the file. Level 2 here shows both that the file is
    // read and that the 5 left no trace.
    const Result later = Run("--headless --frames 2 --data-dir " + Quote(saved));
    EXPECT_THAT(later.out, HasSubstr(" level 2 loaded ")) << "the next run plays the saved level";
}

// A failure that is not a mistake on the command line still says what went wrong, exit 1.
TEST_F(HostTest, FailuresSayWhatWentWrongAndExitOne) {
    ASSERT_FALSE(content_.empty());
    const fs::path data = tmp_.path() / "data";
    const fs::path malformed = tmp_.path() / "malformed.txt";
    std::ofstream(malformed) << "0 down 0.5 0.5\n0.5 jump 0.5 0.5\n";
    const fs::path inf = tmp_.path() / "inf.txt";
    std::ofstream(inf) << "0 down 0.5 0.5\ninf up 0.5 0.5\n";
    // 1e400 is written like an ordinary number but lies beyond the largest double, about 1.8e308.
    const fs::path huge = tmp_.path() / "huge.txt";
    std::ofstream(huge) << "1e400 down 0.5 0.5\n";

    const fs::path pipe = tmp_.path() / "pipe.txt";
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a host that simply opened it would hang, and this test with it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path pipedScene = tmp_.path() / "piped-scene";
    fs::copy(content_, pipedScene, fs::copy_options::recursive);
    // `mkfifo` fails on a path that exists, so the copied scene has to go first.
    fs::remove(pipedScene / "scene.json");
    ASSERT_EQ(mkfifo((pipedScene / "scene.json").c_str(), 0600), 0);

    // The same content without the random player.
    const fs::path noRandom = tmp_.path() / "no-random";
    fs::copy(content_, noRandom, fs::copy_options::recursive);
    nlohmann::json scene = nlohmann::json::parse(ReadAll(noRandom / "scene.json"));
    auto& objects = scene.at("objects");
    const size_t before = objects.size();
    // `remove_if` moves the kept objects to the front and `erase` drops the rest. An object
    // without a name yields "" and is kept.
    objects.erase(std::remove_if(
                      objects.begin(), objects.end(),
                      [](const nlohmann::json& o) { return o.value("name", "") == "RandomInput"; }),
                  objects.end());
    // Exactly one object must go. With none removed, the case below would run a scene that still
    // has its random player.
    ASSERT_EQ(objects.size(), before - 1) << "the shipped scene has a RandomInput object";
    std::ofstream(noRandom / "scene.json", std::ios::trunc) << scene.dump(2);

    struct Case {
        std::string args;
        std::string why;
    };
    const Case cases[] = {
        {"--headless --frames 2 --input script " + Quote(malformed),
         "line 2: unknown event 'jump'"},
        {"--headless --frames 2 --input script " + Quote(inf),
         "line 2: the time 'inf' is not a finite number"},
        {"--headless --frames 2 --input script " + Quote(huge),
         "line 1: the time '1e400' is not a finite number"},
        {"--screenshot ''", "--screenshot: cannot write the picture: the file name is empty"},
        {"--headless --frames 2 --input random --content " + Quote(noRandom),
         "the content's scene has no RandomInputController (the random player)"},
        // Never read for ever, never waited on.
        {"--headless --frames 2 --input script /dev/zero",
         "cannot read the input script /dev/zero: it is a device, not a file"},
        {"--headless --frames 2 --input script " + Quote(pipe),
         "cannot read the input script " + pipe.string() + ": it is a pipe"},
        {"--headless --frames 2 --content " + Quote(pipedScene), "scene.json: is a pipe"},
    };
    // These command lines are well formed, so 1 and not 2 is expected: the fault shows only when
    // the file, the content or the picture path is used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args + " --data-dir " + Quote(data));
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, HasSubstr(c.why));
        EXPECT_THAT(r.out, Not(HasSubstr("summary")));
    }
}

// The README's table of flags and --help list the same flags.
TEST_F(HostTest, HelpAndTheReadmeListTheSameFlags) {
    ASSERT_FALSE(content_.empty());
    const Result help = Run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // Collects the first capture group of each match. A set drops order and repeats, so the two
    // lists may be sorted differently.
    const auto flags = [](const std::string& text, const std::regex& pattern) {
        std::set<std::string> found;
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            found.insert((*it)[1]);
        return found;
    };
    // The leading newline and two spaces accept a flag only at the start of an entry, not one
    // mentioned in a description. The name ends at the first character that is not a lowercase
    // letter or a dash.
    const std::set<std::string> inHelp = flags(help.out, std::regex(R"(\n  (--[a-z-]+))"));
    const std::set<std::string> inReadme =
        flags(ReadAll(SourceRoot() / "README.md"), std::regex(R"(\n\| `(--[a-z-]+))"));
    // `ReadAll` gives an empty string for a file it cannot open, and two empty sets are equal.
    // This floor keeps the comparison from passing on nothing.
    EXPECT_GE(inHelp.size(), 10u);
    EXPECT_EQ(inHelp, inReadme);
}

// Scripts read a headless run line by line: every line is one event of a known shape, frames never
// go back, and the summary's counts agree with the lines printed before it.
TEST_F(HostTest, HeadlessOutputIsOneKnownLinePerEvent) {
    const fs::path data = tmp_.path() / "data";
    // The frame count 1500 is repeated in the summary pattern and in the upper bound below, so the
    // three have to change together.
    const Result r =
        Run("--headless --frames 1500 --input random --seed 4 --level 1 --data-dir " + Quote(data));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::regex event(
        R"(frame ([0-9]+) (state [A-Za-z]+|level [0-9]+ (completed|failed|loaded \S.*)))");
    const std::regex summary(
        R"(summary frames=1500 started=([0-9]+) completed=([0-9]+) failed=([0-9]+) wood=[0-9]+ axes=[0-9]+)");
    std::istringstream lines(r.out);
    std::string line;
    long lastFrame = 0;
    int started = 0, completed = 0, failed = 0, loaded = 0;
    bool sawSummary = false;
    std::smatch m;
    while (std::getline(lines, line)) {
        // Checked before the line is matched, so any line after the summary fails, a second
        // summary included.
        ASSERT_FALSE(sawSummary) << "a line after the summary: " << line;
        if (std::regex_match(line, m, summary)) {
            sawSummary = true;
            EXPECT_EQ(std::stoi(m[1]), started);
            EXPECT_EQ(std::stoi(m[2]), completed);
            EXPECT_EQ(std::stoi(m[3]), failed);
            continue;
        }
        // Must stop the test, because `m[1]` is read next. `m` points into `line`, so its groups
        // have to be used before the next `getline`.
        ASSERT_TRUE(std::regex_match(line, m, event)) << "unexpected line: " << line;
        const long frame = std::stol(m[1]);
        // Equal frame numbers are fine, as several events can fall in one frame.
        EXPECT_GE(frame, lastFrame) << line;
        EXPECT_LE(frame, 1500) << line;
        lastFrame = frame;
        // Each test adds 0 or 1. The leading space makes the ending a whole word.
        started += line.ends_with(" state Started");
        completed += line.ends_with(" completed");
        failed += line.ends_with(" failed");
        loaded += line.find(" loaded ") != std::string::npos;
    }
    EXPECT_TRUE(sawSummary);
    EXPECT_GE(started, 1) << "the random source touches the screen to start";
    EXPECT_GE(loaded, 1);
    EXPECT_THAT(r.out, HasSubstr(" level 1 loaded ")) << "--level starts from that level";
}

// Limits of the machine end in a report, not in a signal: past `ulimit -f` every save fails and
// is logged while the run goes on; out of memory is one line and exit 1. Run through pipes, for
// files written by the shell would meet the same size limit.
TEST_F(HostTest, AFileSizeLimitOrRunningOutOfMemoryEndsInAReportNotASignal) {
    // The limit is set in the inner subshell, so it binds the host but not `cat`. The status is
    // echoed there too, because the pipeline's own status would be that of `cat`. A host killed by
    // a signal would show as a number above 128.
    auto limited = [&](const std::string& limit, const std::string& args) {
        const std::string command = "( (" + limit + "; '" + std::string(BRIDGEWOOD_EXE) + "' " +
                                    args + "; echo \"exit $?\") 2>&1 ) | cat";
        std::string all;
        // If the shell cannot be started, the result stays empty and the expectations on it fail.
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
                all.append(buffer, n);
            pclose(p);
        }
        return all;
    };
    // With a limit of 0 no file can grow. The system answers such a write with a signal that ends
    // a process by default, so "exit 0" shows that the host outlived it.
    const std::string saved =
        limited("ulimit -f 0", "--headless --frames 5 --data-dir " + Quote(tmp_.path() / "full"));
    EXPECT_THAT(saved, HasSubstr("summary frames=5"));
    EXPECT_THAT(saved, HasSubstr("Cannot save the preferences file"));
    EXPECT_THAT(saved, HasSubstr("exit 0"));

#if defined(__SANITIZE_ADDRESS__)
    // Skipping leaves the test at this point, so the file size half above has still been checked.
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
#endif
    // A content file within the size limit whose parse takes far more than the memory allowed.
    const fs::path copy = tmp_.path() / "content";
    fs::copy(content_, copy, fs::copy_options::recursive);
    {
        // The stream lives in a block of its own so that the file is flushed and closed before the
        // host reads it. It does not create folders, so the content must already have `data`.
        std::ofstream big(copy / "data" / "Big.json", std::ios::binary);
        big << '[';
        // Two bytes a turn make a file of about 14 MB holding 7,000,001 numbers. At 16 bytes a
        // number, for example, the parsed array alone would take 112 MB, before any copying while
        // it grows.
        for (int i = 0; i < 7'000'000; ++i)
            big << "0,";
        big << "0]";
    }
    // The shell counts this in units of 1024 bytes, so it is about 195 MiB of address space.
    const std::string limit = "ulimit -v 200000";
    // The control run: the shipped content validates under the same limit, so the failure below
    // comes from the big file and not from a limit too tight to start in.
    EXPECT_THAT(limited(limit, "--validate --content " + Quote(content_)),
                HasSubstr("content is valid"));
    const std::string starved = limited(limit, "--validate --content " + Quote(copy));
    // The message and the status are matched as one text, so nothing may be printed between them.
    EXPECT_THAT(starved, HasSubstr("bridgewood: out of memory\nexit 1"));
    // The C++ runtime prints "terminate called" when an exception is never caught; its absence
    // shows that running out of memory was handled.
    EXPECT_THAT(starved, Not(HasSubstr("terminate")));
}

}  // namespace
