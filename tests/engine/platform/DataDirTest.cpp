/*
 * Checks how data folders are created, chosen and reported on when they cannot be made. The tests
 * work in temporary folders and redirect the environment variables that decide the default
 * location, so the real data of the user running them is left alone.
 */
#include <gtest/gtest.h>

#include "TestFiles.hpp"
#include "engine/platform/DataDir.hpp"
#include "engine/platform/Debug.hpp"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using platform_test::ScopedEnv;
using platform_test::TempDir;

TEST(EnsureDirectory, CreatesEveryMissingLevel) {
    TempDir dir;
    const fs::path nested = dir / "a" / "b" / "c";
    EXPECT_TRUE(engine::EnsureDirectory(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(engine::EnsureDirectory(nested));  // already there is fine
}

TEST(EnsureDirectory, FailsWithAnErrorNamingTheFolderWhenAFileIsInTheWay) {
    TempDir dir;
    platform_test::WriteFile(dir / "file", "x");
    LogCapture log;
    // The first target is itself a plain file and the second would lie beneath it; neither can
    // become a folder.
    for (const fs::path& target : {dir / "file", dir / "file" / "sub"}) {
        EXPECT_FALSE(engine::EnsureDirectory(target)) << target;
        EXPECT_TRUE(log.Contains(LogLevel::Error, target.string())) << target;
    }
}

TEST(DefaultDataDir, IsTheUsersDataFolderAndIsCreated) {
    TempDir dir;
    const fs::path xdg = dir / "share";  // does not exist yet
    ScopedEnv env("XDG_DATA_HOME", xdg.string());
    LogCapture log;

    const fs::path data = engine::DefaultDataDir();

    EXPECT_EQ(data, xdg / "Quorvel" / "Bridgewood");
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(log.Entries().empty());
}

TEST(DefaultDataDir, FallsBackToTheHomeFolderWhenSdlHasNone) {
    TempDir dir;
    platform_test::WriteFile(dir / "file", "x");
    // The preferred location lies beneath a plain file, so it cannot be created. That forces the
    // fallback to .local/share under HOME, which is expected to work but to leave exactly one
    // warning.
    ScopedEnv xdg("XDG_DATA_HOME", (dir / "file" / "share").string());
    ScopedEnv home("HOME", (dir / "home").string());
    LogCapture log;

    const fs::path data = engine::DefaultDataDir();

    EXPECT_EQ(data, dir / "home" / ".local" / "share" / "Quorvel" / "Bridgewood");
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
}

TEST(DataDir, TheFolderSetByTheHostIsCreatedAndUsed) {
    TempDir dir;
    const fs::path chosen = dir / "run" / "data";
    engine::SetDataDir(chosen);
    EXPECT_EQ(engine::DataDir(), chosen);
    // The chosen folder had two missing levels, and both exist by the time DataDir has returned.
    // The two file names below are simply joined to it.
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(engine::PreferencesFile(engine::DataDir()), chosen / "prefs.json");
    EXPECT_EQ(engine::AnalyticsFile(engine::DataDir()), chosen / "analytics.jsonl");
}

}  // namespace
