/*
 * Runs the preferences store against real files in a temporary folder and checks three views of
 * the result: the bytes on disk, what a newly opened instance reads, and the captured log. A
 * typical test prepares or damages the file, opens a store on it, makes changes and then compares
 * those views. Two tests fork real processes, because a kill in mid-save and competing writers
 * can't be reproduced within one thread. The damaged-file cases share one parameterised body, and
 * the last test checks the text conversion without touching a file.
 */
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

// Returns a set so that the unspecified order of directory iteration doesn't matter. Callers
// compare it with the exact expected names, so a forgotten temporary or set-aside file fails the
// test as surely as a missing one.
std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// GoogleTest builds a new fixture for each test, so no test sees another's files or log entries.
// The members are initialised in declaration order: `file` is derived from `dir` and must stay
// below it.
class FilePreferencesTest : public testing::Test {
protected:
    TempDir dir;
    fs::path file = dir / "prefs.json";
    LogCapture log;
};

TEST_F(FilePreferencesTest, ASecondInstanceOnTheSameFileReadsEverything) {
    {
        // The inner scope destroys this instance before the second one opens, so the second can
        // know the values only from the disk.
        FilePreferences first(file);
        first.SetInt("CurrentLevel", 3);
        first.SetInt("IsVibrationOn", 0);
        first.SetString("FirstRunDate", "2026-12-23 10:46:00");
        first.SetString("Gone", "x");
        first.DeleteKey("Gone");
    }
    FilePreferences second(file);
    EXPECT_EQ(second.GetInt("CurrentLevel"), 3);
    // The fallback of 1 differs from the stored 0, so a key that was lost would show up here
    // instead of passing as a default.
    EXPECT_EQ(second.GetInt("IsVibrationOn", 1), 0);
    EXPECT_EQ(second.GetString("FirstRunDate"), "2026-12-23 10:46:00");
    EXPECT_FALSE(second.HasKey("Gone"));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FilePreferencesTest, EachChangeIsOnDiskAsATypedJsonObjectWhenTheCallReturns) {
    FilePreferences prefs(file);
    prefs.SetInt("CurrentLevel", 3);
    // Comparing parsed documents ignores key order and white space but still tells the number 3
    // from the string "3".
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CurrentLevel", 3}}));

    prefs.SetString("FirstRunDate", "12/23/26 10:46:00");
    EXPECT_EQ(json::parse(ReadFile(file)),
              json({{"CurrentLevel", 3}, {"FirstRunDate", "12/23/26 10:46:00"}}));

    prefs.DeleteKey("CurrentLevel");
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"FirstRunDate", "12/23/26 10:46:00"}}));

    prefs.DeleteAll();
    // Clearing the store must leave `{}` and not a file of zero bytes, which the next load would
    // set aside as corrupt.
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
    // A temporary second instance does the reading, so the value comes from the nested file and
    // not from the memory of `prefs`.
    EXPECT_EQ(FilePreferences(nested).GetInt("CurrentLevel"), 2);
}

// A writer killed at random moments while a reader keeps opening the file: every version the
// reader sees, and the one left at the end, is a complete file from one single change.
TEST_F(FilePreferencesTest, AWriterKilledMidWayNeverLeavesABrokenFile) {
    // Makes every version more than 20000 bytes long, so that a save takes longer and a partial
    // one is easier to catch.
    const std::string padding(20000, 'p');
    // The child sends one byte through this pipe after its first round, which keeps the parent
    // from reading before the file exists.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        engine::Debug::SetQuiet(true);
        FilePreferences prefs(file);
        // There is no exit condition: the child writes until the parent kills it, so it never
        // returns into the test runner.
        for (int i = 0;; ++i) {
            // Both keys change together in every file version, so a torn or mixed file would show.
            prefs.SetString("Text", std::to_string(i) + padding);
            // This is a second save, with its own version of the file. In round 5 the file first
            // holds text 5 with counter 4, then text 5 with counter 5.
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
        // Waiting after the signal guarantees that the writer is gone before the final checks read
        // the file.
        void Kill() {
            // `kill` with a pid of 0 would signal the whole process group, this test included, so
            // 0 can serve as the mark for "already ended".
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                // Makes the destructor's later call do nothing. Without it a pid that was already
                // reaped, and perhaps reused by the system, would be signalled again.
                pid = 0;
            }
        }
    } writer{child};
    ::close(ready[1]);
    char signal = 0;
    // Blocks until the child's first round is saved. The parent has closed its own write end by
    // now, so if the child dies early the read returns 0 and the assertion fails instead of
    // hanging.
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);

    // A failed ASSERT in here leaves only the lambda, not the test, but the failure is still
    // recorded. Exceptions from parsing or `stoi` are caught by the ASSERT_NO_THROW around each
    // call.
    auto checkConsistent = [&](const std::string& text) {
        const json document = json::parse(text);  // throws on a broken file
        ASSERT_TRUE(document.is_object());
        const std::string stored = document.value("Text", std::string());
        ASSERT_TRUE(stored.ends_with(padding));
        // Cutting off the padding leaves the round number: "12" followed by 20000 times 'p' gives
        // 12.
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
    // Stops after 100 different versions or 20000 reads, whichever comes first, so a stalled
    // writer can't keep the test running for ever.
    for (int attempt = 0; attempt < 20000 && distinctVersions < 100; ++attempt) {
        const std::string text = ReadFile(file);
        // Only the first 80 characters are printed on failure, since the whole text is mostly
        // padding.
        ASSERT_NO_THROW(checkConsistent(text)) << text.substr(0, 80);
        if (text != last) {
            ++distinctVersions;
            last = text;
        }
    }
    writer.Kill();
    // Without this check the loop would also pass if it had read the same unchanged file each
    // time.
    EXPECT_GT(distinctVersions, 1) << "the writer made no progress while being read";

    // The kill may have landed at any point of a save, so this is the version that the interrupted
    // writer left behind.
    ASSERT_NO_THROW(checkConsistent(ReadFile(file)));
    FilePreferences reopened(file);
    EXPECT_TRUE(reopened.HasKey("Text"));
    EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
    // Whatever temporary file the killed writer left is cleared away on load.
    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"prefs.json"});
}

TEST_F(FilePreferencesTest, TemporaryFilesLeftByACrashAreIgnoredAndRemoved) {
    // The three files hold different levels, so reading 4 below proves that the value came from
    // the real file and not from a leftover with 9 or 8.
    WriteFile(file, R"({"CurrentLevel": 4})");
    // The name older releases used, and the one a write of process 4242 uses.
    WriteFile(dir / "prefs.json.tmp", R"({"CurrentLevel": 9, "Half)");
    WriteFile(dir / "prefs.json.4242-1.tmp", R"({"CurrentLevel": 8, "Half)");
    // Shares the prefix and the ending of a temporary file but has "keep" where the store's own
    // names have numbers such as "4242-1". Cleaning up by prefix and ending alone would delete it.
    WriteFile(dir / "prefs.json.keep.tmp", "not ours");

    FilePreferences prefs(file);
    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 4);
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"prefs.json", "prefs.json.keep.tmp"}));
    EXPECT_TRUE(log.Entries().empty());
}

// Another game holding the folder's lock may be in the middle of writing its temporary file.
TEST_F(FilePreferencesTest, ATemporaryFileIsLeftAloneWhileAnotherWriterHoldsTheLock) {
    WriteFile(file, R"({"CurrentLevel": 4})");
    WriteFile(dir / "prefs.json.4242-1.tmp", R"({"CurrentLevel": 8, "Ha)");
    {
        // The lock is held by another object in this same process, so the test relies on the lock
        // shutting out a second holder here too, not just in another process.
        engine::FolderLock other(dir.Path(), 0);
        ASSERT_TRUE(other.held()) << other.error();
        FilePreferences prefs(file);
        EXPECT_EQ(prefs.GetInt("CurrentLevel"), 4);
        EXPECT_TRUE(fs::exists(dir / "prefs.json.4242-1.tmp"));
    }
    // Opens the store again once the lock is released. The same file now disappears, which shows
    // that the lock, and not its name, had protected it.
    FilePreferences later(file);
    EXPECT_FALSE(fs::exists(dir / "prefs.json.4242-1.tmp"));
}

// A game that cannot take the lock in time still saves, and says so once.
TEST_F(FilePreferencesTest, AWriteWithoutTheLockIsLoggedAndStillSaved) {
    FilePreferences prefs(file);
    // Taking the lock succeeds while `prefs` is alive, so a store must not hold it between its own
    // operations.
    engine::FolderLock other(dir.Path(), 0);
    ASSERT_TRUE(other.held());
    prefs.SetInt("CurrentLevel", 2);
    prefs.SetInt("CurrentLevel", 3);
    EXPECT_TRUE(prefs.IsSaved());
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CurrentLevel", 3}}));
    const auto warnings = log.Messages(LogLevel::Warning);
    // Two saves went ahead without the lock, but the warning is given once, not per save.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("lock"), std::string::npos) << warnings[0];
}

// Two games on one data folder, each loading and saving over and over: the file is always one
// complete version written by one of them, never empty, never set aside.
TEST_F(FilePreferencesTest, TwoProcessesWritingOneFileLeaveOneOfTheWrittenValues) {
    const std::string padding(4000, 'p');
    constexpr int kRounds = 150;
    // Runs only in a forked child and leaves through `_exit`, so the child neither runs the
    // destructors of its copied fixture nor continues with the remaining tests. The exit codes
    // tell the causes apart: 2 for a file set aside as corrupt, 3 for a failed save.
    auto writer = [&](const std::string& who) {
        engine::Debug::SetQuiet(true);
        for (int i = 0; i < kRounds; ++i) {
            // A new instance in each round makes loading and its cleanup overlap with the other
            // process's saves, which one long-lived instance wouldn't do.
            FilePreferences prefs(file);  // loading also clears stale temporary files
            if (fs::exists(dir / "prefs.json.corrupt")) {
                ::_exit(2);
            }
            prefs.SetString("Writer", who + "-" + std::to_string(i) + padding);
            if (!prefs.IsSaved()) {
                ::_exit(3);
            }
        }
        ::_exit(0);
    };
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            writer(k == 0 ? "A" : "B");
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal fails here as well. The printed status is the raw value from
        // `waitpid`, in which an exit code of 2 appears as 512.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const json document = json::parse(ReadFile(file));
    const std::string stored = document.value("Writer", std::string());
    ASSERT_TRUE(stored.ends_with(padding)) << stored.substr(0, 40);
    const std::string label = stored.substr(0, stored.size() - padding.size());
    EXPECT_TRUE(label.starts_with("A-") || label.starts_with("B-")) << label;
    // Both processes write the same key, so the survivor belongs to whichever saved last. That
    // save was its final round, so the label is "A-149" or "B-149".
    EXPECT_TRUE(label.ends_with("-" + std::to_string(kRounds - 1))) << label;
    FilePreferences reopened(file);
    EXPECT_EQ(reopened.GetString("Writer"), stored);
    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"prefs.json"});
}

// One damaged file and the warning it must cause. `contents` is a `std::string` because some cases
// contain NUL bytes, and `name` becomes part of the test's name, so it must be unique and free of
// spaces and punctuation.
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

    // Several cases begin with a readable level of 3. Nothing is salvaged from them: the store
    // starts empty.
    EXPECT_FALSE(prefs.HasKey("CurrentLevel"));
    const fs::path aside = dir / "prefs.json.corrupt";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadFile(aside), param.contents);
    // The damaged file is moved, not copied, and no new one appears until the first change.
    EXPECT_FALSE(fs::exists(file));

    const auto warnings = log.Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(param.reason), std::string::npos) << warnings[0];

    prefs.SetInt("CurrentLevel", 1);
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CurrentLevel", 1}}));
    // The first save after the damage creates a new file and must not touch the copy that was set
    // aside.
    EXPECT_EQ(ReadFile(aside), param.contents);
}

// Contents with a NUL inside need an explicit length, or the string would end at that byte. For
// "NulAndGarbage" it is 19 characters of JSON, the NUL and 7 more, 27 in all; a wrong count would
// cut the case short or read past the literal.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptPreferencesTest,
    testing::Values(
        CorruptCase{"Empty", "", "not valid JSON"},
        CorruptCase{"Truncated", R"({"CurrentLevel": 3, "FirstRunD)", "not valid JSON"},
        CorruptCase{"Binary", std::string("\x00\xff\x13{", 4), "not valid JSON"},
        CorruptCase{"TopLevelArray", R"([{"CurrentLevel": 3}])", "array"},
        CorruptCase{"TopLevelNumber", "3", "number"},
        // Too large for a double: the parser's range error must not end the game at every launch.
        CorruptCase{"NumberTooLarge", R"({"CurrentLevel": 3, "HighScore": 1e400})", "1e400"},
        CorruptCase{"NulAndGarbage", std::string("{\"CurrentLevel\": 3}\0garbage", 27), "NUL"},
        CorruptCase{"TrailingText", R"({"CurrentLevel": 3} {"CurrentLevel": 4})", "not valid JSON"},
        CorruptCase{"DuplicateKey", R"({"CurrentLevel": 3, "CurrentLevel": 4})",
                    "\"CurrentLevel\" is given twice"}),
    [](const testing::TestParamInfo<CorruptCase>& corrupt) {
        return std::string(corrupt.param.name);
    });

// One key of a type the store does not hold costs that key only, not the saved level beside it.
TEST_F(FilePreferencesTest, AKeyOfAnotherTypeIsDroppedAloneWithAWarning) {
    // Nine keys, of which five are kept. 2.0 is readable as the integer 2, while 3000000000 is
    // above the 32-bit maximum of 2147483647 and is read as a floating-point number.
    WriteFile(file, R"({"CurrentLevel": 2.0, "FirstRunDate": "d", "IsVibrationOn": 0,
        "Flag": true, "Nothing": null, "List": [1], "Nested": {"v": 3},
        "Volume": 0.5, "Big": 3000000000})");

    FilePreferences prefs(file);

    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 2);
    EXPECT_EQ(prefs.GetString("FirstRunDate"), "d");
    EXPECT_EQ(prefs.GetInt("IsVibrationOn", 1), 0);
    EXPECT_DOUBLE_EQ(prefs.GetFloat("Volume"), 0.5);
    EXPECT_DOUBLE_EQ(prefs.GetFloat("Big"), 3e9);
    const auto warnings = log.Messages(LogLevel::Warning);
    // One warning for each dropped key; the kept numbers, 2.0 and 3000000000 included, cause none.
    EXPECT_EQ(warnings.size(), 4u);
    for (const char* key : {"Flag", "Nothing", "List", "Nested"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(prefs.HasKey(key));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "'" + std::string(key) + "'"));
    }
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());

    // The next save writes what was kept.
    prefs.SetInt("CurrentLevel", 3);
    // The dropped keys are now gone from the disk too. Numbers of different JSON types compare by
    // value, so this doesn't pin down whether 3e9 is written as an integer or as a float.
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CurrentLevel", 3},
                                                 {"FirstRunDate", "d"},
                                                 {"IsVibrationOn", 0},
                                                 {"Volume", 0.5},
                                                 {"Big", 3e9}}));
}

TEST_F(FilePreferencesTest, AFileOverTheSizeLimitIsSetAsideUnread) {
    // Valid JSON whose padding alone already reaches the limit, so size is the only possible
    // reason for setting it aside.
    const std::string big = R"({"CurrentLevel": 3, "Padding": ")" +
                            std::string(engine::kMaxPreferencesFileBytes, 'x') + "\"}";
    WriteFile(file, big);

    FilePreferences prefs(file);

    EXPECT_FALSE(prefs.HasKey("CurrentLevel"));
    EXPECT_EQ(fs::file_size(dir / "prefs.json.corrupt"), big.size());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, std::to_string(big.size()) + " bytes"));
    // The parser refuses the same text when it is handed over directly, so the limit doesn't
    // depend on the check of the file.
    EXPECT_FALSE(engine::ParsePreferences(big).ok);
}

// Saving what the reader sets aside would lose every key at the next start: the writer refuses
// it, new key or changed one, keeps the file and goes on saving what fits.
TEST_F(FilePreferencesTest, AChangeTooLargeForTheReaderIsRefusedAndTheFileKept) {
    const std::string huge(2 * engine::kMaxPreferencesFileBytes, 'x');
    FilePreferences prefs(file);
    prefs.SetInt("CurrentLevel", 7);
    prefs.SetString("Name", "short");
    const std::string before = ReadFile(file);

    // Replaces an existing key, while the next call adds a new one. Both must be undone in memory
    // as well, or the oversized value would make every later save fail.
    prefs.SetString("Name", huge);
    prefs.SetString("Padding", huge);

    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(prefs.GetString("Name"), "short");
    EXPECT_FALSE(prefs.HasKey("Padding"));
    const auto errors = log.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("'Name'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'Padding'"), std::string::npos) << errors[1];

    // A later small change still reaches the disk, and the reopened store finds the old name
    // beside it.
    prefs.SetInt("CurrentLevel", 8);
    FilePreferences reopened(file);
    EXPECT_EQ(reopened.GetInt("CurrentLevel"), 8);
    EXPECT_EQ(reopened.GetString("Name"), "short");
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
}

// A preferences file kept elsewhere behind a link stays there: saves go through the link.
TEST_F(FilePreferencesTest, APathThatIsALinkToAFileIsWrittenThroughTheLink) {
    fs::create_directory(dir / "elsewhere");
    const fs::path real = dir / "elsewhere" / "prefs.json";
    WriteFile(real, R"({"CurrentLevel": 2})");
    fs::create_symlink(real, file);

    FilePreferences prefs(file);
    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 2);
    prefs.SetInt("CurrentLevel", 4);

    EXPECT_TRUE(prefs.IsSaved());
    // Moving a finished temporary file onto the link's own path would replace the link with a
    // regular file, so the target has to be resolved before saving.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(json::parse(ReadFile(real)), json({{"CurrentLevel", 4}}));
    // Saving through the link must leave no temporary file in the target's folder either.
    EXPECT_EQ(FileNames(dir / "elsewhere"), std::set<std::string>{"prefs.json"});
}

TEST_F(FilePreferencesTest, AnEarlierCorruptCopyIsNeverOverwritten) {
    // Loading moves the broken file away, which frees the name for the next one. The copies are
    // numbered from the second on: `.corrupt`, `.2.corrupt`, `.3.corrupt`.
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
    // Exactly one error, from the failed save: opening the store on the unreachable path logged
    // none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(blocked.string()), std::string::npos) << errors[0];

    // Puts a real folder where the regular file was, so the same path becomes writable while
    // `prefs` lives on.
    fs::remove(blocker);
    fs::create_directory(blocker);
    prefs.SetInt("CurrentLevel", 5);  // same value, but the disk is behind: written now
    EXPECT_TRUE(prefs.IsSaved());
    EXPECT_EQ(FilePreferences(blocked).GetInt("CurrentLevel"), 5);
}

TEST_F(FilePreferencesTest, APathThatIsAFolderIsLeftAloneAndTheStoreWorksInMemory) {
    // A folder takes the file's name, so there is nothing to load and no save can succeed. The
    // file inside shows that the store neither empties nor replaces the folder.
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
    // The bytes 0xFF and 0xFE never occur in UTF-8, so this text can't be stored in JSON
    // unchanged.
    prefs.SetString("Name", "ok\xff\xfe");

    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Name'"));
    FilePreferences reopened(file);
    // The repaired text is also what the first instance holds in memory, so the value doesn't
    // change at the next start. Which replacement is used is left open; only the "ok" prefix is
    // fixed.
    EXPECT_EQ(reopened.GetString("Name"), prefs.GetString("Name"));
    EXPECT_TRUE(reopened.GetString("Name").starts_with("ok"));
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
}

TEST(PreferencesText, SerialisedEntriesParseBackToTheSameEntries) {
    // Chosen for what a text format easily loses: 0.1 has no exact binary form and needs enough
    // digits to come back equal, 2.0 is a float without a fraction, and the quote and the line
    // break must be escaped.
    const engine::PreferenceMap entries{
        {"CurrentLevel", 12}, {"Volume", 0.1},
        {"Whole", 2.0},       {"FirstRunDate", std::string("23.12.2026 10:46:00")},
        {"Negative", -4},     {"Quote\"Key", std::string("line\nbreak")}};
    const auto parsed = engine::ParsePreferences(engine::SerializePreferences(entries));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.entries, entries);
}

}  // namespace
