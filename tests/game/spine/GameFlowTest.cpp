/*
 * Drives launch, start, win, loss and the finish-line exchange through a built scene, checking the
 * game state, the saved level index, the labels and the popups on the way. Stored values go in
 * before Build, because launch reads them. Frames and seconds are then stepped by hand, with Hold
 * and Release standing for the touch. Many tests record values inside event handlers, since the
 * order in which the state, the index and the events change is part of what they pin down.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "SpineFixture.hpp"
#include "engine/core/Time.hpp"
#include "engine/platform/Debug.hpp"

namespace Quorvel::testing {
namespace {

// Reports that come late need stepped time and reports raised within the call do not, so the
// helpers here hide that difference from the tests.
class GameFlowTest : public SpineTest {
protected:
    // The frame on which the state first became Started, or 0.
    int StartedFrame() const { return startedFrame_; }
    // The frame is read inside the state event, so it is exact even when a test steps many frames
    // in one call. It needs the scene, so it comes after Build, and before the touch that should
    // be seen. The zero check keeps the first start when play starts again later.
    void WatchStart() {
        watch_ = scene_.game->GameStateChangedEvent.Subscribe([this](GameState s) {
            if (s == GameState::Started && startedFrame_ == 0)
                startedFrame_ = engine::Time::frameCount();
        });
    }
    // The win is reported one second after OnLevelUp, so 1.1 s passes that delay with a margin. On
    // return the state is Completed and the next index is saved, but the current index has not
    // moved.
    void CompleteLevel() {
        scene_.player->OnLevelUp();
        StepSeconds(1.1f);
    }
    // Sinking is reported within the call, so no delay has to be waited out and a single frame is
    // enough.
    void FailLevel() {
        scene_.player->OnGetSink();
        Step();
    }

    int startedFrame_ = 0;
    // Kept in the fixture so that the subscription lasts beyond the WatchStart call that makes it.
    engine::Subscription watch_;
};

TEST_F(GameFlowTest, LaunchLoadsTheSavedLevelAndShowsItsNumber) {
    // Indices count from zero and the label from one, so saved index 2 must read "Lv. 3".
    prefs_->SetInt("CurrentLevel", 2);
    SpineScene& s = Build();
    Step();
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 2);
    ASSERT_EQ(s.levelContainer->childCount(), 1);
    EXPECT_EQ(LoadedLevel()->gameObject(), s.levelContainer->GetChild(0)->gameObject());
    EXPECT_EQ(s.levelText->text(), "Lv. 3");
    EXPECT_EQ(State(), GameState::Waiting);
    EXPECT_FLOAT_EQ(LoadedLevel()->InitialOffsetZ(), 10.0f);
}

TEST_F(GameFlowTest, FirstLaunchPlaysTheFirstLevel) {
    SpineScene& s = Build();
    Step();
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 0);
    EXPECT_EQ(s.levelText->text(), "Lv. 1");
    EXPECT_EQ(s.levelContainer->GetChild(0)->GetComponent<LevelEnvironment>(), LoadedLevel());
}

TEST_F(GameFlowTest, ASavedIndexNoPlayCouldReachStartsFromTheFirstLevelWithAWarning) {
    // The largest one would overflow the level number shown at launch.
    for (const int saved : {-4, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(saved);
        // Each saved value needs a launch of its own, because the index is read while the game
        // starts.
        Relaunch();
        prefs_->SetInt("CurrentLevel", saved);
        // Must exist before Build, or a warning logged during launch would go uncaught.
        engine::LogCapture log;
        SpineScene& s = Build();
        Step();
        EXPECT_EQ(s.levels->CurrentLevelIndex(), 0);
        EXPECT_EQ(s.levelText->text(), "Lv. 1");
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "CurrentLevel"));
    }
}

TEST_F(GameFlowTest, ATouchHeldFromLaunchStartsPlayOnFrame31) {
    SpineScene& s = Build();
    WatchStart();
    Hold();
    // The touch is down the whole time, yet 30 full frames pass in Waiting. The very next frame
    // starts play, which fixes the boundary from both sides.
    Step(30);
    EXPECT_EQ(State(), GameState::Waiting);
    Step();
    EXPECT_EQ(StartedFrame(), 31);
    EXPECT_FALSE(s.tutorial->activeSelf());
    // Once play has started the game component switches itself off. A replay has to enable it
    // again before another touch can start play.
    EXPECT_FALSE(s.game->enabled());
}

TEST_F(GameFlowTest, AQuickTapBeforeFrame30DoesNotStartPlayButTheNextTouchDoes) {
    Build();
    WatchStart();
    Step(10);
    Hold();
    Step();
    Release();
    // Ten frames, one with the touch and 40 more make 51, so the second touch falls on frame 52.
    // The early tap is not remembered once the wait is over, and after the wait a touch counts on
    // its first frame.
    Step(40);
    EXPECT_EQ(State(), GameState::Waiting);
    EXPECT_EQ(StartedFrame(), 0);
    Hold();
    Step();
    EXPECT_EQ(StartedFrame(), 52);
}

TEST_F(GameFlowTest, StartingPlayRaisesLevelStartedWithTheIndexAfterSettingTheState) {
    prefs_->SetInt("CurrentLevel", 4);
    SpineScene& s = Build();
    std::vector<int> started;
    GameState stateSeen = GameState::Waiting;
    auto sub = s.levels->LevelStartedEvent.Subscribe([&](int i) {
        started.push_back(i);
        // Read inside the handler, because a check after StartPlay would pass whichever of the two
        // came first.
        stateSeen = State();
    });
    StartPlay();
    EXPECT_EQ(started, std::vector<int>{4});
    EXPECT_EQ(stateSeen, GameState::Started);
}

TEST_F(GameFlowTest, LevelEventsCarryTheIndexOrTheNextIndex) {
    prefs_->SetInt("CurrentLevel", 4);
    SpineScene& s = Build();
    std::vector<int> up, failed;
    auto a = s.levels->LevelUpEvent.Subscribe([&](int i) { up.push_back(i); });
    auto b = s.levels->LevelFailedEvent.Subscribe([&](int i) { failed.push_back(i); });
    StartPlay();
    // Failing leaves the index at 4, so the win that follows in the same run still counts from it:
    // the failure carries 4 and the win 4 + 1 = 5.
    FailLevel();
    CompleteLevel();
    EXPECT_EQ(failed, std::vector<int>{4});
    EXPECT_EQ(up, std::vector<int>{5});
}

TEST_F(GameFlowTest, FailureShowsGameOverAndReplayWaitsInFailedForTheNextTouch) {
    SpineScene& s = Build();
    StartPlay();
    // Kept to show that a replay makes a new copy even though the index is the same.
    LevelEnvironment* first = LoadedLevel();
    FailLevel();
    EXPECT_EQ(State(), GameState::Failed);
    EXPECT_TRUE(s.gameOver->activeSelf());

    s.ui->OnReplayBtnClick();
    EXPECT_FALSE(s.gameOver->activeSelf());
    EXPECT_TRUE(s.tutorial->activeSelf());
    EXPECT_TRUE(s.game->enabled());
    // Compared before the frame ends, while the old level still exists, so the new copy cannot
    // have taken over its address.
    EXPECT_NE(LoadedLevel(), first);
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 0);
    EXPECT_EQ(s.levelText->text(), "Lv. 1");
    // A replay does not go back to Waiting. Twenty frames with no new touch leave the state at
    // Failed, so code that asks whether play is about to start must accept Failed and Completed
    // too.
    Step(20);
    EXPECT_EQ(State(), GameState::Failed);
    EXPECT_FLOAT_EQ(s.slider->value(), 0.0f);
    EXPECT_EQ(s.levelContainer->childCount(), 1);

    Hold();
    Step();
    EXPECT_EQ(State(), GameState::Started);
}

TEST_F(GameFlowTest, CompletionShowsLevelUpAndNextLevelWaitsInCompletedForTheNextTouch) {
    SpineScene& s = Build();
    StartPlay();
    CompleteLevel();
    EXPECT_EQ(State(), GameState::Completed);
    EXPECT_TRUE(s.levelUp->activeSelf());
    EXPECT_FALSE(s.gameOver->activeSelf());

    s.ui->OnNextLevelBtnClick();
    EXPECT_FALSE(s.levelUp->activeSelf());
    EXPECT_TRUE(s.tutorial->activeSelf());
    // The press moves the index on, not the win itself, so until then the index still names the
    // level just finished.
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 1);
    EXPECT_EQ(s.levelText->text(), "Lv. 2");
    EXPECT_EQ(LoadedLevel()->gameObject()->name(), "Level1");
    Step(20);
    EXPECT_EQ(State(), GameState::Completed);

    Hold();
    Step();
    EXPECT_EQ(State(), GameState::Started);
}

TEST_F(GameFlowTest, CompletionSavesTheNextIndexAtOnceAndFailureSavesNothing) {
    prefs_->SetInt("CurrentLevel", 1);
    SpineScene& s = Build();
    StartPlay();
    FailLevel();
    EXPECT_EQ(prefs_->GetInt("CurrentLevel"), 1);
    s.ui->OnReplayBtnClick();
    Hold();
    Step();
    // Called directly instead of through CompleteLevel, so that the moment between the win and its
    // delayed report can be checked.
    s.player->OnLevelUp();
    EXPECT_EQ(prefs_->GetInt("CurrentLevel"), 1) << "saved only when the level is reported";
    StepSeconds(1.1f);
    EXPECT_EQ(prefs_->GetInt("CurrentLevel"), 2);
    EXPECT_EQ(s.levels->CurrentLevelIndex(), 1) << "the index moves on at the next-level press";
}

TEST_F(GameFlowTest, TheBrokenHandReportsGameOverOneSecondLater) {
    SpineScene& s = Build();
    StartPlay();
    int failed = 0;
    auto sub = s.player->GameOverEvent.Subscribe([&] { ++failed; });
    s.player->OnBrokeHand();
    // The two steps stand on either side of the one-second delay: 0.9 s is too early and 1.1 s in
    // total is past it.
    StepSeconds(0.9f);
    EXPECT_EQ(failed, 0);
    StepSeconds(0.2f);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(State(), GameState::Failed);
}

TEST_F(GameFlowTest, TheFinishLineExchangeGoesThroughBonusToBonusStarted) {
    SpineScene& s = Build();
    StartPlay();
    int callbacks = 0;
    s.player->OnReachedFinishLine([&] { ++callbacks; });
    EXPECT_EQ(State(), GameState::Bonus) << "the first step runs at once";
    // The exchange has two pauses of a second each. The checks fall at 0.95 s, 1.05 s and 2.05 s:
    // before the callback, after it but still in Bonus, and after the second pause.
    StepSeconds(0.95f);
    EXPECT_EQ(callbacks, 0);
    StepSeconds(0.1f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(State(), GameState::Bonus);
    StepSeconds(1.0f);
    EXPECT_EQ(State(), GameState::BonusStarted);
    // A null callback is allowed. The 2.1 s cover both pauses, so the sequence has to get past the
    // point where it would call back.
    s.player->OnReachedFinishLine(nullptr);
    StepSeconds(2.1f);
    EXPECT_EQ(State(), GameState::BonusStarted) << "no callback is skipped";
}

TEST_F(GameFlowTest, AssigningTheSameStateStillRaisesTheChangeEvent) {
    SpineScene& s = Build();
    std::vector<GameState> seen;
    auto sub = s.game->GameStateChangedEvent.Subscribe([&](GameState g) { seen.push_back(g); });
    // The state is already Waiting here, so neither call changes it and both still raise the
    // event. Subscribers must therefore cope with being told the same state twice.
    s.game->SetCurrentGameState(GameState::Waiting);
    s.game->SetCurrentGameState(GameState::Waiting);
    EXPECT_EQ(seen, (std::vector<GameState>{GameState::Waiting, GameState::Waiting}));
}

TEST_F(GameFlowTest, CameraToPlayerIsTheSquaredSpanToTwoUnitsAboveThePlayer) {
    SpineScene& s = Build();
    Step();
    // Switched off so that the component's own updates cannot move the transform placed below.
    s.camera->SetEnabled(false);
    s.camera->transform()->SetPosition({0.0f, 5.0f, -10.0f});
    s.player->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    // The target is (0, 2, 0), so the span from (0, 5, -10) is (0, -3, 10) and its square 9 + 100
    // = 109. No root is taken, so anything compared with this value must be squared as well.
    EXPECT_FLOAT_EQ(s.game->CameraToPlayerDistance(), 109.0f);
    const engine::Ray ray = s.game->CameraToPlayerRay();
    EXPECT_TRUE(engine::Vector3::Approximately(ray.origin, {0.0f, 5.0f, -10.0f}));
    EXPECT_TRUE(engine::Vector3::Approximately(ray.direction,
                                               engine::Vector3(0.0f, -3.0f, 10.0f).normalized()));
}

TEST_F(GameFlowTest, TheStartUpFlierIsMadeOutOfSightWithNoParent) {
    Build();
    Step();
    auto labels = engine().FindObjectsOfType<engine::TextMesh>();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text(), "+0");
    // With no parent, its position is a world position. At z -50 it lies well behind the camera,
    // which a level load puts at z -8.
    EXPECT_EQ(labels[0]->transform()->parent(), nullptr);
    EXPECT_FLOAT_EQ(labels[0]->transform()->position().z, -50.0f);
}

}  // namespace
}  // namespace Quorvel::testing
