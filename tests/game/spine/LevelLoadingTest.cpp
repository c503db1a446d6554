/*
 * Loads levels into the container and checks what is there during the frame and after it. A load
 * makes the new copy and moves the camera within the call, but the old level leaves only at the
 * end of the frame, so the container can hold both for a while. The tests therefore use
 * LoadedLevel for the current level and count children only after a step. The rest covers the
 * progress a level reports and what happens when an entry has no template.
 */
#include <gtest/gtest.h>

#include "SpineFixture.hpp"
#include "engine/platform/Debug.hpp"

namespace Quorvel::testing {
namespace {

using LevelLoadingTest = SpineTest;

TEST_F(LevelLoadingTest, ALoadReplacesTheLevelAtTheEndOfTheFrameAndResetsTheCamera) {
    SpineScene& s = Build();
    Step();
    engine::GameObject* old = LoadedLevel()->gameObject();
    // Moved away first, so that the reset cannot pass because the camera was already in place.
    s.camera->transform()->SetPosition({9.0f, 9.0f, 9.0f});
    s.levels->LoadLevel(1, false);
    // Until the frame ends the old level is still the container's first child.
    ASSERT_EQ(s.levelContainer->childCount(), 2);
    EXPECT_EQ(s.levelContainer->GetChild(0)->gameObject(), old);
    EXPECT_EQ(LoadedLevel()->gameObject()->name(), "Level1");
    // Checked before any step, so the camera is put back within the call and not by a later
    // update.
    EXPECT_TRUE(
        engine::Vector3::Approximately(s.camera->transform()->position(), {0.0f, 5.0f, -8.0f}));
    Step();
    ASSERT_EQ(s.levelContainer->childCount(), 1);
    EXPECT_EQ(s.levelContainer->GetChild(0)->gameObject(), LoadedLevel()->gameObject());
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 0) << "LoadLevel leaves the index alone";
}

TEST_F(LevelLoadingTest, TwoLoadsInOneFrameLeaveOnlyTheLastLevel) {
    SpineScene& s = Build();
    Step();
    s.levels->LoadLevel(1, false);
    s.levels->LoadLevel(2, false);
    // Both the launch level and the first of the two copies have to go here, although that copy
    // was never on screen for a frame.
    Step();
    ASSERT_EQ(s.levelContainer->childCount(), 1);
    EXPECT_EQ(s.levelContainer->GetChild(0)->gameObject()->name(), "Level2");
}

TEST_F(LevelLoadingTest, TheCopyTakesTheContainersPlaceWhateverTheTemplatesPosition) {
    SpineScene& s = Build();
    // The template and the container both get odd positions, so a copy that kept its template's
    // offset would show up as a local position other than zero.
    s.levelTemplates[1]->transform()->SetLocalPosition({4.0f, 2.0f, 7.0f});
    s.levelContainer->SetPosition({0.0f, -1.0f, 0.0f});
    Step();
    s.levels->LoadLevel(1, false);
    EXPECT_TRUE(engine::Vector3::Approximately(LoadedLevel()->transform()->localPosition(),
                                               engine::Vector3::zero()));
    EXPECT_EQ(LoadedLevel()->transform()->parent(), s.levelContainer);
    // Still 10, so neither the template's z of 7 nor the container's shift gets into the distance
    // to the finish line.
    EXPECT_FLOAT_EQ(LoadedLevel()->InitialOffsetZ(), 10.0f);
    EXPECT_EQ(s.levels->CurrentLevelTransform(), LoadedLevel()->transform());
}

TEST_F(LevelLoadingTest, LoadNextLevelAdvancesTheIndexAndRaisesItsEventAfterLoading) {
    SpineScene& s = Build();
    Step();
    std::string loadedWhenRaised;
    // The name is taken inside the handler, which shows that the new level can already be used
    // when the event is raised.
    auto sub = s.levels->LoadNextLevelEvent.Subscribe(
        [&] { loadedWhenRaised = LoadedLevel()->gameObject()->name(); });
    s.levels->LoadNextLevel();
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 1);
    EXPECT_EQ(loadedWhenRaised, "Level1");
}

// The bar follows the share of the way covered while the state is Started, and only then.
TEST_F(LevelLoadingTest, ProgressFollowsThePlayerAndStaysWithinZeroAndOne) {
    SpineScene& s = Build();
    StartPlay();
    struct Case {
        float playerZ;
        float progress;
    };
    // The way is 10 units long, so z 5 gives 0.5. Beyond the line, 14 is held at 1, and behind the
    // start, -3 is held at 0.
    const Case cases[] = {{0.0f, 0.0f}, {5.0f, 0.5f}, {10.0f, 1.0f}, {14.0f, 1.0f}, {-3.0f, 0.0f}};
    for (const Case& c : cases) {
        s.player->transform()->SetPosition({0.0f, 0.0f, c.playerZ});
        EXPECT_FLOAT_EQ(LoadedLevel()->Progress(), c.progress) << "z " << c.playerZ;
    }
    s.player->transform()->SetPosition({0.0f, 0.0f, 5.0f});
    // Far longer than one half-second slide, so the bar has settled at the goal.
    StepSeconds(2.0f);
    EXPECT_NEAR(s.slider->value(), 0.5f, 0.01f);

    // The state changes before the player moves, so no frame in Started ever sees the player at z
    // 10.
    s.game->SetCurrentGameState(GameState::Bonus);
    s.player->transform()->SetPosition({0.0f, 0.0f, 10.0f});
    StepSeconds(1.0f);
    EXPECT_NEAR(s.slider->value(), 0.5f, 0.01f) << "outside play the bar stays where it was";
}

TEST_F(LevelLoadingTest, AFinishLineAtTheStartReadsAsFullRatherThanDividingByZero) {
    SceneOptions o;
    o.finishLineZ = 0.0f;
    engine::LogCapture log;
    SpineScene& s = Build(o);
    StartPlay();
    // With no way to cover, the share would be 0 / 0, so a full bar stands in for it.
    EXPECT_FLOAT_EQ(LoadedLevel()->Progress(), 1.0f);
    StepSeconds(2.0f);
    EXPECT_NEAR(s.slider->value(), 1.0f, 0.01f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not ahead of the player's start"));
}

TEST_F(LevelLoadingTest, ALevelDropsItsSubscriptionWhenItIsRemoved) {
    SpineScene& s = Build();
    Step();
    EXPECT_EQ(s.player->AttachToLastMultiplierEvent.subscriberCount(), 1u);
    s.levels->LoadLevel(1, false);
    // The old level drops its subscription when it is removed at the end of the frame, so the
    // count is right only after a step.
    Step();
    EXPECT_EQ(s.player->AttachToLastMultiplierEvent.subscriberCount(), 1u);
    // Raised once more so that a handler left behind by the removed level would run here.
    s.player->AttachToLastMultiplier();
}

// An entry without a template is a content error: the old level goes, nothing half-loads, and the
// game carries on to the next load.
TEST_F(LevelLoadingTest, AnEntryWithoutATemplateLoadsNothingAndSaysWhichLevel) {
    SpineScene& s = Build();
    // Only entry 1 is emptied, so the launch with entry 0 is not affected.
    s.provider->_levelData[1].levelEnvironment.reset();
    Step();
    engine::LogCapture log;
    s.levels->LoadLevel(1, false);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "level index 1"));
    // The old level stops being the current one at once, though its object stays in the container
    // until the step below.
    EXPECT_EQ(LoadedLevel(), nullptr);
    EXPECT_EQ(s.levels->CurrentLevelTransform(), nullptr);
    Step();
    EXPECT_EQ(s.levelContainer->childCount(), 0);
    // Play has to start with no level at all, so code that runs on the start or reads the progress
    // must accept null.
    StartPlay();
    EXPECT_EQ(State(), GameState::Started);
    s.levels->LoadLevel(2, false);
    ASSERT_NE(LoadedLevel(), nullptr);
    EXPECT_EQ(LoadedLevel()->gameObject()->name(), "Level2");
}

}  // namespace
}  // namespace Quorvel::testing
