/*
 * Checks how game start and finish events are recorded in memory, forwarded through a global
 * holder and written to a file as one JSON object per line. The file tests share a fixture that
 * gives each of them its own temporary folder, a clock that moves only when told, and a log
 * capture for reported errors. They write through the analytics object, read the file back, split
 * it into lines and parse those as JSON. Much of the checking concerns files that already hold
 * text or cannot be opened.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "TestFiles.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/JsonLinesAnalytics.hpp"

namespace {

namespace fs = std::filesystem;
using engine::AnalyticsRecord;
using nlohmann::json;
using platform_test::ReadFile;
using platform_test::TempDir;

// The line breaks are dropped, and one at the very end adds no empty entry: "a\nb\n" gives two
// lines. The size of the result can therefore be compared directly with the number of records.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(RecordingAnalytics, RecordsEachCallInOrder) {
    engine::RecordingAnalytics analytics;
    analytics.GameStarted("Level_0");
    analytics.GameFinished(true, 0, "Level_1");
    analytics.GameFinished(false, 12, "Level_2");

    // A start record leaves the finish fields at false and 0. The record lists the level before
    // the result, while GameFinished takes the level last.
    EXPECT_EQ(analytics.Records(),
              (std::vector<AnalyticsRecord>{
                  {AnalyticsRecord::Kind::GameStarted, "Level_0", false, 0},
                  {AnalyticsRecord::Kind::GameFinished, "Level_1", true, 0},
                  {AnalyticsRecord::Kind::GameFinished, "Level_2", false, 12}}));
    analytics.Clear();
    EXPECT_TRUE(analytics.Records().empty());
}

TEST(AnalyticsHolder, ForwardsToTheBackendThatWasSetAndToNothingAfterAReset) {
    auto recording = std::make_shared<engine::RecordingAnalytics>();
    engine::Analytics::SetBackend(recording);
    engine::Analytics::GameStarted("Level_3");
    engine::Analytics::GameFinished(false, 0, "Level_3");
    EXPECT_EQ(recording->Records().size(), 2u);

    // A null backend is allowed and drops later events, so the count stays at 2. It also keeps
    // this test's recorder from hearing events of later tests.
    engine::Analytics::SetBackend(nullptr);
    engine::Analytics::GameStarted("Level_4");
    EXPECT_EQ(recording->Records().size(), 2u);
}

class JsonLinesAnalyticsTest : public testing::Test {
protected:
    TempDir dir;
    fs::path file = dir / "analytics.jsonl";
    // The clock is shared with the analytics object, so advancing it here changes the next
    // timestamp written there.
    std::shared_ptr<engine::FixedClock> clock =
        std::make_shared<engine::FixedClock>(engine::LocalDateTime{2026, 3, 5, 22, 0, 0});
    engine::LogCapture log;
};

TEST_F(JsonLinesAnalyticsTest, WritesOneObjectPerCallWithItsFields) {
    engine::JsonLinesAnalytics analytics(file, clock);
    analytics.GameStarted("Level_0");
    clock->AdvanceSeconds(75);
    analytics.GameFinished(true, 0, "Level_1");

    const auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 2u);
    // Parsed objects are compared instead of text, so the order of the keys in the file does not
    // matter. The 75 seconds show up below as 22:01:15.
    EXPECT_EQ(json::parse(lines[0]), json({{"event", "game_started"},
                                           {"level", "Level_0"},
                                           {"timestamp", "2026-03-05 22:00:00"}}));
    EXPECT_EQ(json::parse(lines[1]), json({{"event", "game_finished"},
                                           {"level", "Level_1"},
                                           {"completed", true},
                                           {"score", 0},
                                           {"timestamp", "2026-03-05 22:01:15"}}));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(JsonLinesAnalyticsTest, AppendsAfterEarlierRunsWithoutTouchingTheirLines) {
    { engine::JsonLinesAnalytics(file, clock).GameStarted("Level_0"); }
    const std::string firstRun = ReadFile(file);
    {
        engine::JsonLinesAnalytics second(file, clock);
        second.GameFinished(false, 0, "Level_0");
        second.GameStarted("Level_0");
    }
    const std::string both = ReadFile(file);
    // The earlier text must survive byte for byte at the front, which rules out truncating or
    // rewriting the file on opening.
    ASSERT_TRUE(both.starts_with(firstRun));
    const auto lines = Lines(both);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(json::parse(lines[1])["completed"], false);
    EXPECT_EQ(json::parse(lines[2])["event"], "game_started");
}

TEST_F(JsonLinesAnalyticsTest, ALineCutShortByACrashDoesNotSwallowTheNextRecord) {
    // This text has no line break at its end. The writer has to start a new line first, or the new
    // record would be glued to the fragment and neither could be parsed.
    const std::string broken = "{\"event\":\"game_started\",\"lev";
    platform_test::WriteFile(file, broken);
    engine::JsonLinesAnalytics(file, clock).GameStarted("Level_2");

    const auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], broken);
    EXPECT_EQ(json::parse(lines[1])["level"], "Level_2");
}

TEST_F(JsonLinesAnalyticsTest, LevelNamesThatNeedEscapingStayOnOneLine) {
    // The name holds quotes, a real line break and a final backslash. Written unescaped, the line
    // break alone would split the record in two.
    const std::string name = "Level \"7\"\nsecond line\\";
    engine::JsonLinesAnalytics(file, clock).GameStarted(name);
    const auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["level"], name);
}

TEST_F(JsonLinesAnalyticsTest, CreatesAMissingFolderAndReportsAnUnwritableFile) {
    const fs::path nested = dir / "data" / "analytics.jsonl";
    engine::JsonLinesAnalytics(nested, clock).GameStarted("Level_0");
    EXPECT_EQ(Lines(ReadFile(nested)).size(), 1u);

    // A plain file stands where the folder would have to be, so the folder cannot be created. The
    // failure is reported as an error naming the path, and no exception may escape the call.
    platform_test::WriteFile(dir / "blocker", "");
    const fs::path blocked = dir / "blocker" / "analytics.jsonl";
    engine::JsonLinesAnalytics(blocked, clock).GameFinished(true, 0, "Level_1");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, blocked.string()));
}

TEST_F(JsonLinesAnalyticsTest, WithoutAClockTimestampsComeFromLocalTime) {
    // This clock is global, so it is set back to null once the record has been written.
    engine::LocalTime::SetClock(clock);
    engine::JsonLinesAnalytics(file).GameStarted("Level_0");
    engine::LocalTime::SetClock(nullptr);
    EXPECT_EQ(json::parse(Lines(ReadFile(file)).at(0))["timestamp"], "2026-03-05 22:00:00");
}

}  // namespace
