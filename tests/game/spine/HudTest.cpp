/*
 * Checks that the haptics toggle, the progress slider, the counters and the popups show what the
 * game code last told them. Values go in through the scene's UI and score objects and are read
 * back from the widgets. Label, popup and toggle changes show at once, while the slider needs
 * stepped frames, because progress slides to its goal over half a second.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "SpineFixture.hpp"

namespace Quorvel::testing {
namespace {

using engine::HapticPreset;
using HudTest = SpineTest;

TEST_F(HudTest, TheStoredHapticsSettingSetsTheToggleAndIsRewrittenAsOneOrZero) {
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    // Only a missing key or exactly 1 means on. Other numbers such as 2 and -1 read as off and are
    // written back as 0.
    const Case cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        Relaunch();
        // The cases share one store and one haptics record, so both are emptied or an earlier case
        // would leak into the next.
        prefs_->DeleteAll();
        haptics_->Clear();
        if (c.stored)
            prefs_->SetInt("IsVibrationOn", *c.stored);
        SpineScene& s = Build();
        const std::string label = c.stored ? std::to_string(*c.stored) : "absent";
        EXPECT_EQ(s.hapticToggle->isOn(), c.on) << label;
        EXPECT_EQ(s.hapticOn->activeSelf(), c.on) << label;
        EXPECT_EQ(s.hapticOff->activeSelf(), !c.on) << label;
        // With 99 as the fallback, a key that was never written back matches neither 1 nor 0.
        EXPECT_EQ(prefs_->GetInt("IsVibrationOn", 99), c.on ? 1 : 0) << label;
        EXPECT_EQ(haptics_->IsActive(), c.on) << label;
        EXPECT_EQ(haptics_->Played(), c.on ? std::vector<HapticPreset>{HapticPreset::SoftImpact}
                                           : std::vector<HapticPreset>{})
            << label;
    }
}

TEST_F(HudTest, FlippingTheToggleStoresItAndOnlySwitchingOnIsFelt) {
    SpineScene& s = Build();
    // Building with no stored setting turns haptics on and gives a confirmation pulse, which must
    // not count below.
    haptics_->Clear();
    s.hapticToggle->SetIsOn(false);
    EXPECT_EQ(prefs_->GetInt("IsVibrationOn"), 0);
    EXPECT_TRUE(s.hapticOff->activeSelf());
    EXPECT_TRUE(haptics_->Played().empty());
    s.hapticToggle->SetIsOn(true);
    EXPECT_EQ(prefs_->GetInt("IsVibrationOn"), 1);
    EXPECT_TRUE(s.hapticOn->activeSelf());
    EXPECT_EQ(haptics_->Played(), std::vector<HapticPreset>{HapticPreset::SoftImpact});
}

TEST_F(HudTest, SetLevelDropsTheSlideAndEmptiesTheSlider) {
    SpineScene& s = Build();
    Step();
    s.ui->SetLevelProgress(1.0f);
    StepSeconds(0.25f);
    // Makes sure a slide is really under way, since otherwise dropping it would prove nothing.
    ASSERT_GT(s.slider->value(), 0.3f);
    // SetLevel takes the number as shown, not the index, so the caller adds the one.
    s.ui->SetLevel(3);
    EXPECT_FLOAT_EQ(s.slider->value(), 0.0f);
    EXPECT_EQ(s.levelText->text(), "Lv. 3");
    // As long as a whole slide, so one that had merely been hidden would have moved the slider by
    // now.
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(s.slider->value(), 0.0f) << "the dropped slide does not come back";
}

TEST_F(HudTest, EachProgressUpdateRestartsTheSlideFromWhereTheSliderStands) {
    SpineScene& s = Build();
    Step();
    s.ui->SetLevelProgress(0.4f);
    StepSeconds(0.1f);
    const float reached = s.slider->value();
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 0.4f);
    s.ui->SetLevelProgress(0.5f);
    Step();
    // A slide that began again from zero would fall below the point already reached.
    EXPECT_GE(s.slider->value(), reached);
    // A fresh half second from the new call: not there yet at 0.4 s, there at 0.5 s.
    StepSeconds(0.4f);
    // If the new call had kept the old slide's clock, the 0.1 s spent before it would have brought
    // the slider to its goal by now.
    EXPECT_LT(s.slider->value(), 0.5f);
    StepSeconds(0.15f);
    EXPECT_NEAR(s.slider->value(), 0.5f, 1e-4f);
    // A finished slide is re-targeted as well.
    s.ui->SetLevelProgress(0.2f);
    StepSeconds(0.6f);
    EXPECT_NEAR(s.slider->value(), 0.2f, 1e-4f);
}

// Frames of 1/8 s, exact in binary. The slide runs the library's default OutQuad,
// 1 - (1 - t)^2, over half a second from wherever the slider stands.
TEST_F(HudTest, TheSlideEasesFromTheSliderToTheGoalAndARetargetStartsOver) {
    SpineScene& s = Build();
    Step();
    constexpr float dt = 0.125f;
    auto outQuad = [](float t) { return 1.0f - (1.0f - t) * (1.0f - t); };
    s.ui->SetLevelProgress(1.0f);
    Step(1, dt);
    // One frame is a quarter of the half second: 1 - 0.75 * 0.75 = 0.4375. After two frames it is
    // 1 - 0.5 * 0.5 = 0.75, where the next slide begins.
    EXPECT_NEAR(s.slider->value(), outQuad(0.25f), 1e-4f);
    Step(1, dt);
    EXPECT_NEAR(s.slider->value(), outQuad(0.5f), 1e-4f);
    // Back down from 0.75 towards 0.5 over a fresh half second.
    s.ui->SetLevelProgress(0.5f);
    Step(1, dt);
    // 0.75 - 0.25 * 0.4375 = 0.640625. The easing covers the way that is left, whichever direction
    // it goes.
    EXPECT_NEAR(s.slider->value(), 0.75f - 0.25f * outQuad(0.25f), 1e-4f);
    Step(3, dt);
    EXPECT_NEAR(s.slider->value(), 0.5f, 1e-4f);
}

TEST_F(HudTest, CountersShowDecimalDigits) {
    SpineScene& s = Build();
    Step();
    EXPECT_EQ(s.woodText->text(), "0");
    // The axe count starts at one, so adding two gives 3 and using one leaves 2.
    EXPECT_EQ(s.axeText->text(), "1");
    s.score->AddWood(12);
    s.score->AddAxe(2);
    EXPECT_EQ(s.woodText->text(), "12");
    EXPECT_EQ(s.axeText->text(), "3");
    s.score->ConsumeWood(5);
    s.score->ConsumeAxe(1);
    EXPECT_EQ(s.score->WoodCount(), 7);
    EXPECT_EQ(s.woodText->text(), "7");
    EXPECT_EQ(s.axeText->text(), "2");
    // Written behind the score's back, so that a rewrite of the label can be seen even though the
    // count stays at 7.
    s.woodText->SetText("stale");
    s.score->AddWood(0);
    EXPECT_EQ(s.woodText->text(), "7") << "a change of nothing still refreshes the label";
    s.score->ResetAxeCount();
    s.score->ResetWoodCount();
    EXPECT_EQ(s.axeText->text(), "1") << "the axe in the hand";
    EXPECT_EQ(s.woodText->text(), "0");
}

TEST_F(HudTest, PopupsOpenAndCloseAsTheFlowAsks) {
    SpineScene& s = Build();
    Step();
    s.ui->ShowLevelUp();
    s.ui->ShowGameOver();
    EXPECT_TRUE(s.levelUp->activeSelf());
    EXPECT_TRUE(s.gameOver->activeSelf()) << "game over leaves the level-up popup alone";
    // The two popups are not symmetrical: showing level-up closes game over, but not the other way
    // round.
    s.ui->ShowLevelUp();
    EXPECT_FALSE(s.gameOver->activeSelf());
    EXPECT_TRUE(s.levelUp->activeSelf());
    s.ui->HideTutorial();
    s.ui->OnNextLevelBtnClick();
    EXPECT_FALSE(s.levelUp->activeSelf());
}

TEST_F(HudTest, AButtonPressWithNoSubscriberStillClosesThePopups) {
    SpineScene& s = Build();
    // Cuts the press off from the level loading, so what still happens is the UI's own work.
    s.ui->ReplaBtnClickedEvent.Clear();
    s.ui->ShowGameOver();
    s.ui->ShowLevelUp();
    // Level-up has just closed game over, so it is shown again to have both open when the button
    // is pressed.
    s.ui->ShowGameOver();
    s.ui->OnReplayBtnClick();
    EXPECT_FALSE(s.gameOver->activeSelf());
    EXPECT_FALSE(s.levelUp->activeSelf());
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 0);
}

}  // namespace
}  // namespace Quorvel::testing
