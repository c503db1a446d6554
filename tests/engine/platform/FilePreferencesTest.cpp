#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <set>

#include "TestFiles.hpp"
#include "engine/platform/AtomicFile.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/FilePreferences.hpp"

namespace {

namespace fs = std::filesystem;
using engine::FilePreferences;
using engine::LogCapture;
using engine::LogLevel;
using nlohmann::json;
using platform_test::ReadFile;
using platform_test::TempDir;
using platform_test::WriteFile;

std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class FilePreferencesTest : public testing::Test {
protected:
    TempDir dir;
    fs::path file = dir / "prefs.json";
    LogCapture log;
};

TEST_F(FilePreferencesTest, ASecondInstanceOnTheSameFileReadsEverything) {
    {
        FilePreferences first(file);
        first.SetInt("CurrentLevel", 3);
        first.SetInt("IsVibrationOn", 0);
        first.SetString("FirstRunDate", "2026-12-23 10:46:00");
        first.SetString("Gone", "x");
        first.DeleteKey("Gone");
    }
    FilePreferences second(file);
    EXPECT_EQ(second.GetInt("CurrentLevel"), 3);
    EXPECT_EQ(second.GetInt("IsVibrationOn", 1), 0);
    EXPECT_EQ(second.GetString("FirstRunDate"), "2026-12-23 10:46:00");
    EXPECT_FALSE(second.HasKey("Gone"));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FilePreferencesTest, EachChangeIsOnDiskAsATypedJsonObjectWhenTheCallReturns) {
    FilePreferences prefs(file);
    prefs.SetInt("CurrentLevel", 3);
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CurrentLevel", 3}}));

    prefs.SetString("FirstRunDate", "12/23/26 10:46:00");
    EXPECT_EQ(json::parse(ReadFile(file)),
              json({{"CurrentLevel", 3}, {"FirstRunDate", "12/23/26 10:46:00"}}));

    prefs.DeleteKey("CurrentLevel");
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"FirstRunDate", "12/23/26 10:46:00"}}));

    prefs.DeleteAll();
    EXPECT_EQ(json::parse(ReadFile(file)), json::object());

    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"prefs.json"});
    EXPECT_TRUE(prefs.IsSaved());
}

TEST_F(FilePreferencesTest, AMissingFileIsAFreshStoreAndIsOnlyCreatedByAChange) {
    FilePreferences prefs(file);
    EXPECT_FALSE(prefs.HasKey("CurrentLevel"));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(fs::exists(file));

    prefs.SetInt("CurrentLevel", 1);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(FilePreferencesTest, AMissingFolderIsCreatedOnTheFirstChange) {
    const fs::path nested = dir / "not" / "yet" / "prefs.json";
    FilePreferences prefs(nested);
    prefs.SetInt("CurrentLevel", 2);
    EXPECT_EQ(FilePreferences(nested).GetInt("CurrentLevel"), 2);
}

// A writer killed at random moments while a reader keeps opening the file: every version the
// reader sees, and the one left at the end, is a complete file from one single change.
TEST_F(FilePreferencesTest, AWriterKilledMidWayNeverLeavesABrokenFile) {
    const std::string padding(20000, 'p');
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        engine::Debug::SetQuiet(true);
        FilePreferences prefs(file);
        for (int i = 0;; ++i) {
            // Both keys change together in every file version, so a torn or mixed file would show.
            prefs.SetString("Text", std::to_string(i) + padding);
            prefs.SetInt("Counter", i);
            if (i == 0) {
                if (::write(ready[1], "r", 1) != 1) {
                    ::_exit(1);
                }
                ::close(ready[1]);
            }
        }
    }

    // Also ends the writer when an assertion returns early.
    struct Writer {
        pid_t pid;
        ~Writer() { Kill(); }
        void Kill() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                pid = 0;
            }
        }
    } writer{child};
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);

    auto checkConsistent = [&](const std::string& text) {
        const json document = json::parse(text);  // throws on a broken file
        ASSERT_TRUE(document.is_object());
        const std::string stored = document.value("Text", std::string());
        ASSERT_TRUE(stored.ends_with(padding));
        const int textCounter = std::stoi(stored.substr(0, stored.size() - padding.size()));
        // The counter is written after the text, so it is the text's number or one behind it.
        if (document.contains("Counter")) {
            const int counter = document["Counter"].get<int>();
            ASSERT_TRUE(counter == textCounter || counter == textCounter - 1)
                << counter << " vs " << textCounter;
        }
    };

    int distinctVersions = 0;
    std::string last;
    for (int attempt = 0; attempt < 20000 && distinctVersions < 100; ++attempt) {
        const std::string text = ReadFile(file);
        ASSERT_NO_THROW(checkConsistent(text)) << text.substr(0, 80);
        if (text != last) {
            ++distinctVersions;
            last = text;
        }
    }
    writer.Kill();
    EXPECT_GT(distinctVersions, 1) << "the writer made no progress while being read";

    ASSERT_NO_THROW(checkConsistent(ReadFile(file)));
    FilePreferences reopened(file);
    EXPECT_TRUE(reopened.HasKey("Text"));
    EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
    // Whatever temporary file the killed writer left is cleared away on load.
    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"prefs.json"});
}

TEST_F(FilePreferencesTest, ATemporaryFileLeftByACrashIsIgnoredAndRemoved) {
    WriteFile(file, R"({"CurrentLevel": 4})");
    WriteFile(engine::AtomicTempPath(file), R"({"CurrentLevel": 9, "Half)");

    FilePreferences prefs(file);
    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 4);
    EXPECT_FALSE(fs::exists(engine::AtomicTempPath(file)));
    EXPECT_TRUE(log.Entries().empty());
}

struct CorruptCase {
    const char* name;
    std::string contents;
    std::string reason;  // a fragment of the logged reason
};

class CorruptPreferencesTest : public FilePreferencesTest,
                               public testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPreferencesTest, IsKeptAsideWithAWarningAndTheStoreStartsEmpty) {
    const CorruptCase& param = GetParam();
    WriteFile(file, param.contents);

    FilePreferences prefs(file);

    EXPECT_FALSE(prefs.HasKey("CurrentLevel"));
    const fs::path aside = dir / "prefs.json.corrupt";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadFile(aside), param.contents);
    EXPECT_FALSE(fs::exists(file));

    const auto warnings = log.Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(param.reason), std::string::npos) << warnings[0];

    prefs.SetInt("CurrentLevel", 1);
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CurrentLevel", 1}}));
    EXPECT_EQ(ReadFile(aside), param.contents);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptPreferencesTest,
    testing::Values(CorruptCase{"Empty", "", "not valid JSON"},
                    CorruptCase{"Truncated", R"({"CurrentLevel": 3, "FirstRunD)", "not valid JSON"},
                    CorruptCase{"Binary", std::string("\x00\xff\x13{", 4), "not valid JSON"},
                    CorruptCase{"TopLevelArray", R"([{"CurrentLevel": 3}])", "array"},
                    CorruptCase{"TopLevelNumber", "3", "number"},
                    CorruptCase{"FloatValue", R"({"CurrentLevel": 3, "Volume": 0.5})", "'Volume'"},
                    CorruptCase{"BoolValue", R"({"IsVibrationOn": true})", "boolean"},
                    CorruptCase{"NullValue", R"({"FirstRunDate": null})", "null"},
                    CorruptCase{"NestedObject", R"({"CurrentLevel": {"v": 3}})", "object"},
                    CorruptCase{"IntOutOfRange", R"({"CurrentLevel": 3000000000})", "out of range"},
                    CorruptCase{"NegativeOutOfRange", R"({"CurrentLevel": -3000000000})",
                                "out of range"}),
    [](const testing::TestParamInfo<CorruptCase>& corrupt) {
        return std::string(corrupt.param.name);
    });

TEST_F(FilePreferencesTest, AnEarlierCorruptCopyIsNeverOverwritten) {
    WriteFile(file, "first broken");
    { FilePreferences prefs(file); }
    WriteFile(file, "second broken");
    { FilePreferences prefs(file); }
    WriteFile(file, "[3]");
    { FilePreferences prefs(file); }

    EXPECT_EQ(ReadFile(dir / "prefs.json.corrupt"), "first broken");
    EXPECT_EQ(ReadFile(dir / "prefs.json.2.corrupt"), "second broken");
    EXPECT_EQ(ReadFile(dir / "prefs.json.3.corrupt"), "[3]");
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 3u);
}

TEST_F(FilePreferencesTest, AFailedWriteIsLoggedKeptInMemoryAndRetriedByTheNextChange) {
    // A regular file where the folder should be makes every write fail.
    const fs::path blocker = dir / "blocker";
    WriteFile(blocker, "");
    const fs::path blocked = blocker / "prefs.json";
    FilePreferences prefs(blocked);

    prefs.SetInt("CurrentLevel", 5);
    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 5);
    EXPECT_FALSE(prefs.IsSaved());
    const auto errors = log.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(blocked.string()), std::string::npos) << errors[0];

    fs::remove(blocker);
    fs::create_directory(blocker);
    prefs.SetInt("CurrentLevel", 5);  // same value, but the disk is behind: written now
    EXPECT_TRUE(prefs.IsSaved());
    EXPECT_EQ(FilePreferences(blocked).GetInt("CurrentLevel"), 5);
}

TEST_F(FilePreferencesTest, APathThatIsAFolderIsLeftAloneAndTheStoreWorksInMemory) {
    fs::create_directory(file);
    WriteFile(file / "keep.txt", "keep");

    FilePreferences prefs(file);
    prefs.SetInt("CurrentLevel", 2);

    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 2);
    EXPECT_FALSE(prefs.IsSaved());
    EXPECT_EQ(ReadFile(file / "keep.txt"), "keep");
    EXPECT_TRUE(log.Contains(LogLevel::Error, file.string()));
}

TEST_F(FilePreferencesTest, TextThatIsNotUtf8IsRepairedWithAWarningAndTheFileStaysValid) {
    FilePreferences prefs(file);
    prefs.SetString("Name", "ok\xff\xfe");

    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Name'"));
    FilePreferences reopened(file);
    EXPECT_EQ(reopened.GetString("Name"), prefs.GetString("Name"));
    EXPECT_TRUE(reopened.GetString("Name").starts_with("ok"));
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
}

TEST(PreferencesText, SerialisedEntriesParseBackToTheSameEntries) {
    const engine::PreferenceMap entries{{"CurrentLevel", 12},
                                        {"FirstRunDate", std::string("23.12.2026 10:46:00")},
                                        {"Negative", -4},
                                        {"Quote\"Key", std::string("line\nbreak")}};
    const auto parsed = engine::ParsePreferences(engine::SerializePreferences(entries));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.entries, entries);
}

}  // namespace
