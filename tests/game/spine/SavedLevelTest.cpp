/*
 * Checks that progress is kept across restarts by running two launches of the game against one
 * preferences file. Launch throws the old engine away, installs a file-backed store in place of
 * the fixture's in-memory one, builds the scene and steps one frame. Both tests move from index 0
 * to index 1 before they launch again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "SpineFixture.hpp"
#include "engine/platform/FilePreferences.hpp"

namespace Quorvel::testing {
namespace {

// The level index survives a restart through a real preferences file: each launch is a fresh
// engine with a fresh store reading the same file.
class SavedLevelTest : public SpineTest {
protected:
    SavedLevelTest() {
        dir_ = std::filesystem::temp_directory_path() /
               ("bridgewood-saved-level-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
    }
    ~SavedLevelTest() override {
        // The error_code overload reports a filesystem failure through ec, since an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    SpineScene& Launch() {
        Relaunch();
        // The store goes in before Build, which awakens the managers that read it.
        engine::PlayerPrefs::SetStore(
            std::make_shared<engine::FilePreferences>(dir_ / "prefs.json"));
        SpineScene& s = Build();
        Step();
        return s;
    }

    std::filesystem::path dir_;
};

TEST_F(SavedLevelTest, ACompletedLevelOpensTheNextOneAtTheNextLaunchEvenWithoutThePress) {
    SpineScene& first = Launch();
    EXPECT_EQ(first.levelText->text(), "Lv. 1");
    StartPlay();
    first.player->OnLevelUp();
    StepSeconds(1.1f);

    // Both launches return the fixture's scene_, so first now refers to the new scene as well.
    SpineScene& second = Launch();
    EXPECT_EQ(second.levels->CurrentLevelIndex(), 1);
    EXPECT_EQ(second.levelText->text(), "Lv. 2");
    EXPECT_EQ(LoadedLevel()->gameObject()->name(), "Level1");
}

TEST_F(SavedLevelTest, AFailedLevelIsPlayedAgainAtTheNextLaunch) {
    Launch();
    StartPlay();
    scene_.player->OnLevelUp();
    StepSeconds(1.1f);
    scene_.ui->OnNextLevelBtnClick();
    Hold();
    Step();
    scene_.player->OnGetSink();
    Step();

    SpineScene& again = Launch();
    EXPECT_EQ(again.levels->CurrentLevelIndex(), 1);
    EXPECT_EQ(again.levelText->text(), "Lv. 2");
}

}  // namespace
}  // namespace Quorvel::testing
