#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Camera.hpp"
#include "engine/core/Time.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UISystem.hpp"
#include "game/GameTypes.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/LevelDataProvider.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelLookController.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/PlayerController.hpp"
#include "game/presentation/LevelProgressController.hpp"
#include "game/presentation/UIController.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel::testing {
namespace {

// The shipped content, played through the real flow: touches, the popups' buttons, level loads.
class SpineScenarioTest : public engine::testing::EngineFixture {
protected:
    SpineScenarioTest() {
        RegisterGameTypes();
        engine::RegisterAnimTypes();
        engine::PlayerPrefs::SetStore(prefs_);
        engine::Haptics::SetBackend(haptics_);
        engine::Analytics::SetBackend(analytics_);
        VibrationManager::ClearFrameFlag();
    }
    ~SpineScenarioTest() override {
        // The engine goes first so that scene objects torn down with it still find their backends.
        // Left to the base class, it would be destroyed only after the backends had been set to
        // null.
        engine_.reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Haptics::SetBackend(nullptr);
        engine::Analytics::SetBackend(nullptr);
    }

    void SetUp() override {
        // Loading happens here and not in the constructor because fatal assertions need a function
        // that returns void. When one fails in SetUp, the test body is skipped.
        const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
        ASSERT_NE(dir, nullptr) << "BRIDGEWOOD_CONTENT names the content folder";
        loader_ = std::make_unique<engine::ContentLoader>(engine());
        ASSERT_TRUE(loader_->Load(dir)) << loader_->ErrorReport();
        ASSERT_TRUE(loader_->hasScene());
        loader_->LoadScene();
        // Borrowed pointers, read after LoadScene because the objects behind them come with the
        // scene. The fixture never deletes them.
        game_ = GameManager::Instance();
        levels_ = LevelManager::Instance();
        ui_ = UIController::Instance();
        ASSERT_NE(game_, nullptr);
        ASSERT_NE(levels_, nullptr);
        ASSERT_NE(ui_, nullptr);
    }

    // A tap in the middle of the lower half of the screen, away from the HUD.
    void Tap() {
        // Pressing and releasing in separate frames lets the game see a finger that is down for
        // one whole frame, since pointer events are picked up by the next frame stepped.
        PointerDown(0.5f, 0.4f);
        Step();
        PointerUp(0.5f, 0.4f);
        Step();
    }
    // Presses a popup's button where a player would: at its centre on the screen.
    void Click(engine::GameObject* popup) {
        // Takes the first button found under the popup. A failed assertion here leaves only Click,
        // not the test that called it.
        auto* button = popup->GetComponentInChildren<engine::ui::Button>();
        ASSERT_NE(button, nullptr);
        // ScreenRect is already in pixels, so the centre goes straight to the pointer and not
        // through PointerDown, which would scale it by the screen size again.
        const engine::ui::Vector2 centre = button->rectTransform()->ScreenRect().center();
        pointer_->Down(centre.x, centre.y);
        Step();
        pointer_->Up(centre.x, centre.y);
        Step();
    }
    std::string LevelLabel() const { return ui_->_levelProgressController->_levelText->text(); }

    // Made anew for each test, so a level or setting stored by one test cannot change how the next
    // one starts.
    std::shared_ptr<engine::MemoryPreferences> prefs_ =
        std::make_shared<engine::MemoryPreferences>();
    std::shared_ptr<engine::RecordingHaptics> haptics_ =
        std::make_shared<engine::RecordingHaptics>();
    std::shared_ptr<engine::RecordingAnalytics> analytics_ =
        std::make_shared<engine::RecordingAnalytics>();
    std::unique_ptr<engine::ContentLoader> loader_;
    GameManager* game_ = nullptr;
    LevelManager* levels_ = nullptr;
    UIController* ui_ = nullptr;
};

TEST_F(SpineScenarioTest, TheSceneWaitsWithTheFirstLevelTheTutorialAndTheHud) {
    Step();
    ASSERT_NE(levels_->CurrentLevelEnvironment(), nullptr);
    EXPECT_EQ(levels_->CurrentLevelEnvironment()->gameObject()->name(), "Level01");
    EXPECT_GT(levels_->CurrentLevelEnvironment()->InitialOffsetZ(), 0.0f);
    EXPECT_EQ(LevelLabel(), "Lv. 1");
    EXPECT_EQ(ui_->_woodCount->text(), "0");
    EXPECT_EQ(ui_->_axeCount->text(), "1");
    EXPECT_TRUE(ui_->_tutorialPanel->activeInHierarchy());
    EXPECT_FALSE(ui_->_gameOverPanel->activeInHierarchy());
    EXPECT_FALSE(ui_->_levelUpPanel->activeInHierarchy());
    EXPECT_TRUE(ui_->_hapticOn->activeInHierarchy());
    // The test writes neither key, so both values must come from the game's own start-up.
    EXPECT_EQ(prefs_->GetInt("IsVibrationOn"), 1);
    EXPECT_FALSE(prefs_->GetString("FirstRunDate").empty());
    EXPECT_EQ(game_->CurrentGameState(), GameState::Waiting);
}

TEST_F(SpineScenarioTest, ATouchAfterLaunchStartsPlayAndThePopupsButtonsDriveTheLevels) {
    // Touches start play only from frame 31 on, as the held-finger test below shows, so a
    // two-frame tap needs this wait first.
    Step(40);
    Tap();
    EXPECT_EQ(game_->CurrentGameState(), GameState::Started);
    EXPECT_FALSE(ui_->_tutorialPanel->activeInHierarchy());

    // Sinking shows its popup within one frame, whereas completing a level is given 1.1 s further
    // down.
    PlayerController::Instance()->OnGetSink();
    Step();
    ASSERT_TRUE(ui_->_gameOverPanel->activeInHierarchy());
    Click(ui_->_gameOverPanel.get());
    EXPECT_FALSE(ui_->_gameOverPanel->activeInHierarchy());
    EXPECT_TRUE(ui_->_tutorialPanel->activeInHierarchy());
    // Closing the popup reloads the level but leaves the state at Failed. The next tap moves it
    // straight to Started, without passing through Waiting again.
    EXPECT_EQ(game_->CurrentGameState(), GameState::Failed);
    EXPECT_EQ(LevelLabel(), "Lv. 1");
    Tap();
    EXPECT_EQ(game_->CurrentGameState(), GameState::Started);

    PlayerController::Instance()->OnLevelUp();
    // 1.1 s is 66 frames at the default step of 1/60 s.
    StepSeconds(1.1f);
    ASSERT_TRUE(ui_->_levelUpPanel->activeInHierarchy());
    // The stored index has moved on before the button is pressed; the button only loads the level.
    // The index counts from zero, so 1 goes with the label "Lv. 2" and the environment "Level02".
    EXPECT_EQ(prefs_->GetInt("CurrentLevel"), 1);
    Click(ui_->_levelUpPanel.get());
    EXPECT_EQ(game_->CurrentGameState(), GameState::Completed);
    EXPECT_EQ(LevelLabel(), "Lv. 2");
    EXPECT_EQ(levels_->CurrentLevelEnvironment()->gameObject()->name(), "Level02");
    Tap();
    EXPECT_EQ(game_->CurrentGameState(), GameState::Started);

    using Kind = engine::AnalyticsRecord::Kind;
    // One record per start and finish, in order: lost, retried, won, next level started. The win
    // is filed under Level_1 although that play began as Level_0, because the index has already
    // advanced by the time it is recorded.
    const std::vector<engine::AnalyticsRecord> expected = {
        {Kind::GameStarted, "Level_0", false, 0},
        {Kind::GameFinished, "Level_0", false, 0},
        {Kind::GameStarted, "Level_0", false, 0},
        {Kind::GameFinished, "Level_1", true, 0},
        {Kind::GameStarted, "Level_1", false, 0}};
    EXPECT_EQ(analytics_->Records(), expected);
}

// The popups say how the level ended: the cause of each loss, freshly for every loss, and the
// gate the bonus run came to rest on.
TEST_F(SpineScenarioTest, ThePopupsSayHowTheLevelEnded) {
    ASSERT_NE(ui_->_gameOverMessage, nullptr);
    ASSERT_NE(ui_->_gameOverIcon, nullptr);
    ASSERT_NE(ui_->_levelUpMessage, nullptr);
    PlayerController* player = PlayerController::Instance();
    Step(40);
    struct Loss {
        // A pointer to the player method that ends the level, so one loop can run each kind of
        // loss.
        void (PlayerController::*lose)();
        std::string message;
        std::string icon;
    };
    // Water comes again after the broken hand to show that the second loss leaves no text or icon
    // behind for the third.
    const Loss losses[] = {
        {&PlayerController::OnGetSink, "You fell in the water", "water"},
        {&PlayerController::OnBrokeHand, "Your hand broke: no axes left", "broken_axe"},
        {&PlayerController::OnGetSink, "You fell in the water", "water"},
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.message);
        Tap();
        ASSERT_EQ(game_->CurrentGameState(), GameState::Started);
        (player->*loss.lose)();
        // Long enough for the slower loss too: a broken hand is reported only after about a
        // second.
        StepSeconds(1.1f);
        ASSERT_TRUE(ui_->_gameOverPanel->activeInHierarchy());
        EXPECT_EQ(ui_->_gameOverMessage->text(), loss.message);
        EXPECT_EQ(ui_->_gameOverIcon->sprite(), loss.icon);
        // Closing the popup returns to the tutorial, which the tap at the top of the next pass
        // needs.
        Click(ui_->_gameOverPanel.get());
    }

    Tap();
    std::vector<MultiplierController*> gates =
        engine().FindObjectsOfType<MultiplierController>(true);
    ASSERT_GE(gates.size(), 3u) << "the first level has a bonus row of gates";
    // Setting the amount on the same gate that is handed to the placer fixes the number in the
    // message, whatever order the gates were found in.
    gates[2]->SetMultiplierAmount(3);
    WoodPlacer* placer = engine().FindObjectOfType<WoodPlacer>();
    ASSERT_NE(placer, nullptr);
    // Stands in for the bonus run and must precede OnLevelUp, so that the gate is known when the
    // popup is filled.
    placer->SetMultiplier(gates[2]->transform());
    player->OnLevelUp();
    StepSeconds(1.1f);
    ASSERT_TRUE(ui_->_levelUpPanel->activeInHierarchy());
    EXPECT_EQ(ui_->_levelUpMessage->text(), "You made it to \u00d73!");
}

// Each range of levels has its own sky, ground, track and water colours and scenery along the
// track, laid into the level so that it goes with it; the open last range covers the levels
// repeated past the end of the list.
TEST_F(SpineScenarioTest, EachRangeOfLevelsLoadsWithItsOwnLook) {
    Step();
    auto* looks = engine().FindObjectOfType<LevelLookController>();
    ASSERT_NE(looks, nullptr);
    struct Case {
        int index;
        std::string look;
    };
    // Indices must not decrease, because the loop below can only move the level count forward. 2
    // and 3 sit on either side of the change from Meadow to Autumn.
    const Case cases[] = {{0, "Meadow"}, {2, "Meadow"}, {3, "Autumn"},
                          {6, "Snow"},   {9, "Dusk"},   {40, "Dusk"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look + " at index " + std::to_string(c.index));
        // Skips ahead without loading the levels between; only the index reached is loaded.
        while (levels_->CurrentLevelIndex() < c.index)
            levels_->IncrementLevelCount();
        levels_->LoadCurrentLevel(false);
        Step();
        // LookFor takes the level number, which counts from one: index 3 asks for level 4, the
        // first Autumn level.
        const LevelLook* look = looks->LookFor(c.index + 1);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->name(), c.look);
        EXPECT_EQ(engine::Camera::main()->backgroundColor, look->skyColor);
        for (const MaterialColor& mc : look->materialColors)
            EXPECT_EQ(mc.material->color(), mc.color) << mc.material->name();
        ASSERT_NE(look->scenery, nullptr);
        // Other looks' scenery is recognised only by a name starting with "Scenery", so scenery
        // objects have to keep that prefix for this check to notice them.
        int scenery = 0, others = 0;
        for (engine::Transform* child : levels_->CurrentLevelTransform()->children()) {
            if (child->gameObject()->name() == look->scenery->name())
                ++scenery;
            else if (child->gameObject()->name().starts_with("Scenery"))
                ++others;
        }
        EXPECT_GE(scenery, 3) << "from behind the start to the finish line";
        EXPECT_LE(scenery, LevelLookController::MaxSceneryCopies);
        EXPECT_EQ(others, 0) << "no scenery of another look is left in the level";
    }
}

TEST_F(SpineScenarioTest, AFingerHeldFromLaunchStartsPlayOnFrame31) {
    // Zero means not started yet, so only the first start is kept. Declared before the
    // subscription, whose handler refers to it.
    int startedFrame = 0;
    auto watch = game_->GameStateChangedEvent.Subscribe([&](GameState g) {
        if (g == GameState::Started && startedFrame == 0)
            startedFrame = engine::Time::frameCount();
    });
    // The finger is never lifted: frames 1 to 30 must ignore it, and frame 31 must accept the same
    // touch.
    PointerDown(0.5f, 0.4f);
    Step(30);
    EXPECT_EQ(game_->CurrentGameState(), GameState::Waiting);
    Step();
    EXPECT_EQ(startedFrame, 31);
    EXPECT_FALSE(ui_->_tutorialPanel->activeInHierarchy());
}

// The shipped list: every entry a level template, no fixed level, and at least two entries for
// the random choice once the list has been played through.
TEST_F(SpineScenarioTest, TheShippedLevelListCanRepeatWithoutPlayingAnEntryTwiceInARow) {
    auto* provider = engine().FindObjectOfType<LevelDataProvider>();
    ASSERT_NE(provider, nullptr);
    const int count = static_cast<int>(provider->_levelData.size());
    ASSERT_GE(count, 3);
    for (const LevelData& entry : provider->_levelData) {
        ASSERT_TRUE(entry.levelEnvironment);
        ASSERT_TRUE(entry.levelEnvironment->_finishLine);
        EXPECT_GT(entry.levelEnvironment->_finishLine->position().z, 0.0f) << "ahead of the start";
    }
    EXPECT_EQ(provider->_fixedLevelIndex, -1);
    EXPECT_GE(provider->_repeateStartingLevelIndex, 0);
    // With a single entry left to choose from, each repeat would be the level just played. For
    // instance, 3 entries repeating from index 1 leave 2.
    EXPECT_GE(count - provider->_repeateStartingLevelIndex, 2);

    // In list order, then past its end a fresh entry from the repeat start on each time.
    Step();
    // The 12 extra rounds go past the end of the list, where the entries are chosen at random.
    for (int i = 0; i < count + 12; ++i) {
        PlayerController::Instance()->OnLevelUp();
        StepSeconds(1.1f);
        // Copied as a string because the click replaces the environment it is read from.
        const std::string before = levels_->CurrentLevelEnvironment()->gameObject()->name();
        Click(ui_->_levelUpPanel.get());
        const std::string now = levels_->CurrentLevelEnvironment()->gameObject()->name();
        EXPECT_NE(now, before) << "level index " << levels_->CurrentLevelIndex();
        Tap();
    }
}

TEST_F(SpineScenarioTest, TheHapticsToggleOnScreenSwitchesAndStoresTheChoice) {
    Step();
    // Pressed by hand because Click looks for a Button inside a popup, while this is the toggle
    // itself.
    auto* toggle = ui_->_hapticBtn.get();
    const engine::ui::Vector2 centre = toggle->rectTransform()->ScreenRect().center();
    pointer_->Down(centre.x, centre.y);
    Step();
    pointer_->Up(centre.x, centre.y);
    Step();
    // Haptics start switched on, so a single press must turn them off in the control, the store
    // and the icons alike.
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(prefs_->GetInt("IsVibrationOn"), 0);
    EXPECT_TRUE(ui_->_hapticOff->activeInHierarchy());
    EXPECT_FALSE(ui_->_hapticOn->activeInHierarchy());
}

}  // namespace
}  // namespace Quorvel::testing
