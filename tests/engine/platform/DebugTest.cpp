/*
 * Exercises the process-wide logger by sending messages through it and comparing what arrives at
 * stderr, in a log file and at a sink. A LogCapture takes the sink's place and turns quiet mode on
 * while it lives, so tests that look at stderr itself must do without one. Sink, quiet switch and
 * log file are shared static state, which means each test has to put back what it changed or the
 * next one inherits it.
 */
#include <gtest/gtest.h>

#include "TestFiles.hpp"
#include "engine/platform/Debug.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Debug;
using engine::LogCapture;
using engine::LogLevel;
using platform_test::ReadFile;
using platform_test::TempDir;

class DebugTest : public testing::Test {
protected:
    // The open log file outlives a test unless it is reset. TearDown runs before the fixture's
    // members are destroyed, so the file is let go while its folder still exists.
    void TearDown() override { Debug::SetLogFile({}); }
    TempDir dir;
};

TEST_F(DebugTest, EachLevelReachesTheSinkWithItsMessage) {
    LogCapture log;
    Debug::Log("Day 1 Retention");
    Debug::LogWarning("two managers");
    Debug::LogError("broken");

    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    EXPECT_EQ(entries[0].message, "Day 1 Retention");
    EXPECT_EQ(entries[1].level, LogLevel::Warning);
    EXPECT_EQ(entries[2].level, LogLevel::Error);
    EXPECT_EQ(log.Messages(LogLevel::Info), std::vector<std::string>{"Day 1 Retention"});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "managers"));
    EXPECT_FALSE(log.Contains(LogLevel::Error, "managers"));
}

TEST_F(DebugTest, StderrAndTheLogFileGetOneLineEachTaggedWithItsLevel) {
    const fs::path file = dir / "logs" / "bridgewood.log";
    ASSERT_TRUE(Debug::SetLogFile(file));
    EXPECT_EQ(Debug::LogFile(), file);

    // No LogCapture here: it would switch quiet on and the captured stderr would be empty.
    testing::internal::CaptureStderr();
    Debug::Log("hello");
    Debug::LogWarning("careful");
    Debug::LogError("oops");
    const std::string err = testing::internal::GetCapturedStderr();

    const std::string expected = "[info] hello\n[warning] careful\n[error] oops\n";
    EXPECT_EQ(err, expected);
    EXPECT_EQ(ReadFile(file), expected);
}

// A damaged file's bytes or an odd file name end up in messages; the log stays UTF-8 text.
TEST_F(DebugTest, BytesThatAreNotUtf8AreEscapedInEveryLine) {
    const fs::path file = dir / "run.log";
    LogCapture log;
    ASSERT_TRUE(Debug::SetLogFile(file));
    struct Case {
        std::string message;
        std::string logged;
    };
    // The escaped form is plain text: byte 0xff becomes the four characters \xff. The NUL case
    // passes its length, 10, because building the string from a bare literal would stop at the NUL
    // after 4 characters. NUL is valid UTF-8, so it is expected to pass through unchanged.
    const Case cases[] = {
        {"plain é 日本 😀", "plain é 日本 😀"},
        {"bad \xff\xfe end", "bad \\xff\\xfe end"},
        {"cut \xe6\x97", "cut \\xe6\\x97"},            // a sequence cut short
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},  // '/' spelt in two bytes
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {std::string("nul \0 byte", 10), std::string("nul \0 byte", 10)},
    };
    std::string expectedFile;
    for (const Case& c : cases) {
        Debug::LogWarning(c.message);
        expectedFile += "[warning] " + c.logged + "\n";
    }
    const auto warnings = log.Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(warnings[i], cases[i].logged);
    }
    EXPECT_EQ(ReadFile(file), expectedFile);
}

TEST_F(DebugTest, SettingTheLogFileAgainAppendsInsteadOfTruncating) {
    const fs::path file = dir / "run.log";
    LogCapture quiet;
    ASSERT_TRUE(Debug::SetLogFile(file));
    Debug::Log("first run");
    ASSERT_TRUE(Debug::SetLogFile(file));
    Debug::Log("second run");
    // An empty path detaches the file, so the message after it must not show up there.
    Debug::SetLogFile({});
    Debug::Log("not in the file");

    EXPECT_EQ(ReadFile(file), "[info] first run\n[info] second run\n");
    EXPECT_TRUE(Debug::LogFile().empty());
}

TEST_F(DebugTest, ALogFileThatCannotBeOpenedIsReportedAndLoggingGoesOn) {
    platform_test::WriteFile(dir / "blocker", "");
    LogCapture log;
    // The parent of this path is a regular file, so neither the folder nor the log can be created.
    const fs::path file = dir / "blocker" / "bridgewood.log";
    EXPECT_FALSE(Debug::SetLogFile(file));
    EXPECT_TRUE(log.Contains(LogLevel::Error, file.string()));
    Debug::Log("still logging");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "still logging"));
}

TEST_F(DebugTest, QuietKeepsStderrCleanButNotTheFileOrSink) {
    const fs::path file = dir / "quiet.log";
    ASSERT_TRUE(Debug::SetLogFile(file));
    std::vector<std::string> seen;
    // The sink refers to a local vector, so the previous sink has to be back in place before this
    // test returns.
    auto previous = Debug::SetSink([&](LogLevel, const std::string& m) { seen.push_back(m); });
    Debug::SetQuiet(true);

    testing::internal::CaptureStderr();
    Debug::LogWarning("headless");
    const std::string err = testing::internal::GetCapturedStderr();
    Debug::SetQuiet(false);
    Debug::SetSink(previous);

    EXPECT_EQ(err, "");
    EXPECT_EQ(ReadFile(file), "[warning] headless\n");
    EXPECT_EQ(seen, std::vector<std::string>{"headless"});
}

TEST_F(DebugTest, ACaptureRestoresTheSinkAndQuietSwitchItReplaced) {
    std::vector<std::string> outer;
    auto previous = Debug::SetSink([&](LogLevel, const std::string& m) { outer.push_back(m); });
    Debug::SetQuiet(false);
    {
        LogCapture inner;
        EXPECT_TRUE(Debug::IsQuiet());
        Debug::Log("inner");
        EXPECT_EQ(inner.Messages(LogLevel::Info), std::vector<std::string>{"inner"});
    }
    EXPECT_FALSE(Debug::IsQuiet());
    // Quiet is off again at this point, so the message would land in the test run's own output.
    // The captured text is thrown away; only the outer sink matters.
    testing::internal::CaptureStderr();
    Debug::Log("outer");
    testing::internal::GetCapturedStderr();
    Debug::SetSink(previous);

    EXPECT_EQ(outer, std::vector<std::string>{"outer"});
}

TEST_F(DebugTest, ASinkMayLogInTurn) {
    LogCapture quiet;
    std::vector<std::string> seen;
    // Logging again only for errors is what ends the recursion: "boom" is an Error and logs "saw:
    // boom", which is Info and goes no further. A logger holding a non-recursive lock while
    // calling the sink would hang here.
    auto previous = Debug::SetSink([&](LogLevel level, const std::string& m) {
        seen.push_back(m);
        if (level == LogLevel::Error) {
            Debug::Log("saw: " + m);
        }
    });
    Debug::LogError("boom");
    Debug::SetSink(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"boom", "saw: boom"}));
}

}  // namespace
