/*
 * Runs single tweens through the fixture's frames and checks the value, the callbacks and the
 * state of the handle along the way. A tween is made with a getter and a setter or by a shortcut
 * on an object, and it reads its start when it first advances, not when it is created. Step moves
 * ordinary tweens, while ManualUpdate moves those set to Manual. A handle may outlive its tween,
 * so many tests go on using it after a kill or a completion to see that nothing more happens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/tween/Tween.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine::tween {
namespace {

using engine::testing::EngineFixture;

class TweenTest : public EngineFixture {
protected:
    float value = 0.0f;
    int completed = 0;

    // The tween starts from whatever value holds when it first advances, so a test sets value
    // before stepping. completed counts across all tweens made here until a test resets it.
    Tween FloatTween(float end, float duration) {
        return To([this] { return value; }, [this](float v) { value = v; }, end, duration)
            .OnComplete([this] { ++completed; });
    }
};

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    FloatTween(1.0f, 1.0f);
    Step(1, 0.25f);
    EXPECT_NEAR(value, Evaluate(Ease::OutQuad, 0.25f), 1e-6f);
    // OutQuad is 1 - (1 - t)^2, so 0.25 gives 1 - 0.5625 = 0.4375.
    EXPECT_NEAR(value, 0.4375f, 1e-6f);
}

TEST_F(TweenTest, EndsExactlyAtItsDurationWithOneCompletion) {
    // Steps such as 0.1 and 1/60 are not exact in binary, so their sum can miss 0.5 by a rounding
    // error. The tween must still end on frame 5, 30, 15 and 4 respectively, neither one early nor
    // one late.
    const float dts[] = {0.1f, 1.0f / 60.0f, 1.0f / 30.0f, 0.125f};
    for (float dt : dts) {
        value = 3.0f;
        completed = 0;
        Tween t = FloatTween(10.0f, 0.5f).SetEase(Ease::Linear);
        // Rounded, because a quotient just under a whole number would lose a frame if it were cut
        // off.
        const int frames = static_cast<int>(std::lround(0.5f / dt));
        Step(frames - 1, dt);
        EXPECT_LT(value, 10.0f) << dt;
        EXPECT_EQ(completed, 0) << dt;
        EXPECT_TRUE(t.IsActive());
        Step(1, dt);
        EXPECT_EQ(value, 10.0f) << dt;
        EXPECT_EQ(completed, 1) << dt;
        EXPECT_FALSE(t.IsActive()) << "auto-kill is on by default";
        // Further frames must neither complete the tween again nor write past its end.
        Step(5, dt);
        EXPECT_EQ(completed, 1) << dt;
        EXPECT_EQ(value, 10.0f) << dt;
    }
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenFirstAdvances) {
    value = 0.0f;
    FloatTween(10.0f, 1.0f).SetEase(Ease::Linear);
    value = 6.0f;  // changed after creation, before the first tween phase
    Step(2, 0.25f);
    // Half way from 6 to 10 is 8; a start read at creation would give 5.
    EXPECT_FLOAT_EQ(value, 8.0f);
}

TEST_F(TweenTest, DelayHoldsTheStartUntilItElapses) {
    value = 0.0f;
    int started = 0;
    FloatTween(4.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++started; });
    Step(1, 0.25f);
    value = 2.0f;  // the start is read only after the delay
    Step(1, 0.25f);
    // The second frame ends exactly when the delay does. The tween starts there with no time of
    // its own yet, so value stays at the 2 it has just read.
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(value, 2.0f);
    Step(2, 0.25f);
    // Half a second past the delay the tween is half way from 2 to 4.
    EXPECT_FLOAT_EQ(value, 3.0f);
}

TEST_F(TweenTest, YoyoWithTwoLoopsIsBackAtTheStartAfterTwiceTheDuration) {
    Transform* view = Make("view")->transform();
    view->SetLocalScale(Vector3(1, 1, 1));
    // Each loop takes 0.1 s, so the scale peaks after two frames and is back after four.
    Tween t = DOScale(view, Vector3(1.2f, 1.0f, 1.2f), 0.1f).SetLoops(2, LoopType::Yoyo);
    t.OnComplete([this] { ++completed; });
    Step(1, 0.05f);
    // OutQuad at 0.5 is 0.75, so x is 1.15 here and again half way back.
    EXPECT_NEAR(view->localScale().x, 1.0f + 0.2f * Evaluate(Ease::OutQuad, 0.5f), 1e-5f);
    Step(1, 0.05f);
    EXPECT_NEAR(view->localScale().x, 1.2f, 1e-5f);
    Step(1, 0.05f);
    // On the way back the ease runs in reverse: the value mirrors the way out.
    EXPECT_NEAR(view->localScale().x, 1.0f + 0.2f * Evaluate(Ease::OutQuad, 0.5f), 1e-5f);
    EXPECT_EQ(completed, 0);
    Step(1, 0.05f);
    // Exact comparison: the way back must land on the start itself, not close to it.
    EXPECT_EQ(view->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, EndlessYoyoKeepsPulsingAfterManyCycles) {
    value = 0.5f;
    Tween t = FloatTween(1.0f, 0.3f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutCubic);
    Step(6000, 0.05f);  // 500 full cycles
    // Both begin outside the range of 0.5 to 1, so the first sample replaces them.
    float lo = 2.0f;
    float hi = -1.0f;
    // Twelve frames of 0.05 s are one full cycle of 0.6 s, so both ends of the range must turn up,
    // without drift after 500 cycles.
    for (int i = 0; i < 12; ++i) {
        Step(1, 0.05f);
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    }
    EXPECT_NEAR(lo, 0.5f, 1e-4f);
    EXPECT_NEAR(hi, 1.0f, 1e-4f);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(std::isinf(t.Duration()));
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        float atOneAndAHalf;  // after 1.5 durations
        float atEnd;          // after 2 durations
    };
    // The tween runs from 1 to 2. In the second loop Restart runs from 1 to 2 again, Yoyo from 2
    // back to 1, and Incremental goes on from 2 to 3, hence 2.5 half way and 3 at the end.
    const Case cases[] = {
        {LoopType::Restart, 1.5f, 2.0f},
        {LoopType::Yoyo, 1.5f, 1.0f},
        {LoopType::Incremental, 2.5f, 3.0f},
    };
    for (const Case& c : cases) {
        value = 1.0f;
        Tween t = FloatTween(2.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, c.type);
        Step(6, 0.25f);
        EXPECT_FLOAT_EQ(value, c.atOneAndAHalf) << static_cast<int>(c.type);
        Step(2, 0.25f);
        EXPECT_FLOAT_EQ(value, c.atEnd) << static_cast<int>(c.type);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, KillStopsWithoutCompletingAndWithoutCallbacks) {
    int updates = 0;
    Tween t = FloatTween(1.0f, 1.0f).OnUpdate([&] { ++updates; });
    Step(2, 0.25f);
    const float reached = value;
    const int updatesBefore = updates;
    t.Kill();
    // Two more seconds pass the original end, so a tween that was still alive would change value
    // or call back.
    Step(8, 0.25f);
    EXPECT_EQ(value, reached);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(updates, updatesBefore);
    EXPECT_FALSE(t.IsActive());
    // A handle tests false once its tween is dead, just like one that never had a tween.
    EXPECT_FALSE(t);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCompletesOnce) {
    Tween t = FloatTween(5.0f, 1.0f);
    Step(1, 0.25f);
    t.Kill(true);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
    // The tween is already gone, so a second completing kill must not count another completion.
    t.Kill(true);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, ADeadHandleIsHarmlessEvenWhenItsRecordIsReused) {
    Tween old = FloatTween(1.0f, 1.0f);
    old.Kill();
    // The next tween may reuse the killed one's record; the old handle must not reach it.
    float other = 0.0f;
    Tween fresh = To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f);
    old.Kill();
    old.Pause();
    old.Complete();
    // Each setter has to return a usable handle even when the tween is dead, or a chain like this
    // would break.
    old.SetEase(Ease::InQuad).SetLoops(3).SetDelay(1.0f).OnComplete([this] { ++completed; });
    old.ChangeValues(0.0f, 9.0f, 1.0f);
    old.Restart();
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old.IsPlaying());
    // A dead handle reports a duration of 0.
    EXPECT_EQ(old.Duration(), 0.0f);
    EXPECT_TRUE(fresh.IsPlaying());
    Step(2, 0.25f);
    // Fresh is half way with the default ease, at 0.75. InQuad would give 0.25, and the delay of 1
    // s would leave it at 0, so none of the settings above reached it.
    EXPECT_NEAR(other, Evaluate(Ease::OutQuad, 0.5f), 1e-6f);
    EXPECT_EQ(completed, 0);
    // A default handle and a handle outliving its engine are harmless too.
    Tween none;
    none.Kill();
    EXPECT_FALSE(none);
    engine_.reset();
    fresh.Kill();
    EXPECT_FALSE(fresh.IsActive());
}

TEST_F(TweenTest, CompleteRunsToTheEndButNotForEndlessTweens) {
    Tween finite = FloatTween(2.0f, 1.0f);
    finite.Complete();
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(completed, 1);

    float pulse = 0.0f;
    Tween endless = To([&] { return pulse; }, [&](float v) { pulse = v; }, 1.0f, 1.0f)
                        .SetLoops(-1, LoopType::Yoyo);
    // Without a last loop there is no end to jump to, so the call leaves the tween playing.
    endless.Complete();
    EXPECT_TRUE(endless.IsPlaying());
}

// Creates a tween from inside its Update on the first frame only.
class TweenOnFirstUpdate : public MonoBehaviour {
public:
    float value = 0.0f;
    // Counts writes, because a value still at 0 could also come from a tween that had advanced by
    // no time.
    int setterCalls = 0;
    void Update() override {
        // Without this check each frame would start another tween on the same value.
        if (Time::frameCount() != 1)
            return;
        To([this] { return value; },
           [this](float v) {
               value = v;
               ++setterCalls;
           },
           1.0f, 1.0f)
            .SetEase(Ease::Linear);
    }
};

TEST_F(TweenTest, ATweenMadeDuringAFrameFirstAdvancesInTheNextFramesTweenPhase) {
    auto* maker = Make("maker")->AddComponent<TweenOnFirstUpdate>();
    Step(1, 0.25f);
    // Update made the tween in this frame, yet the frame's own time must not be credited to it.
    EXPECT_EQ(maker->setterCalls, 0);
    EXPECT_EQ(maker->value, 0.0f);
    Step(1, 0.25f);
    EXPECT_EQ(maker->setterCalls, 1);
    // One frame of 0.25 s counts, not the two that have passed.
    EXPECT_FLOAT_EQ(maker->value, 0.25f);
}

TEST_F(TweenTest, ATweenMadeByACompletionCallbackWaitsForTheNextFrame) {
    float second = 0.0f;
    Tween next;
    // The callback runs while tweens are being advanced, so the new one joins in the middle of
    // that pass and must still be left out of it.
    FloatTween(1.0f, 0.25f).OnComplete([&] {
        next = To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 1.0f)
                   .SetEase(Ease::Linear);
    });
    Step(1, 0.25f);
    EXPECT_TRUE(next.IsActive());
    EXPECT_EQ(second, 0.0f);
    Step(1, 0.25f);
    EXPECT_FLOAT_EQ(second, 0.25f);
}

TEST_F(TweenTest, TweenOfADestroyedTargetIsKilledSilently) {
    GameObject* piece = Make("piece");
    Tween move =
        DOMove(piece->transform(), Vector3(0, 5, 0), 1.0f).OnComplete([this] { ++completed; });

    GameObject* owner = Make("owner");
    // A tween built from a getter and a setter names no object, so SetTarget ties its life to
    // owner.
    Tween custom = FloatTween(1.0f, 1.0f).SetTarget(owner);

    Step(1, 0.25f);
    Destroy(piece);
    Destroy(owner);
    Step(1, 0.25f);  // destruction happens at the end of this frame
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(custom.IsActive());
    Step(10, 0.25f);
    EXPECT_EQ(completed, 0);
    // A completing kill would run the callback of a live tween; on this dead one it must do
    // nothing.
    move.Kill(true);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, RetargetingAFinishedTweenThatIsNotAutoKilledRestartsIt) {
    // With auto-kill off the handle stays valid after the end: active and complete, but no longer
    // playing.
    Tween slide = FloatTween(1.0f, 0.5f).SetAutoKill(false);
    Step(2, 0.25f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(slide.IsActive());
    EXPECT_TRUE(slide.IsComplete());
    EXPECT_FALSE(slide.IsPlaying());

    slide.Play();
    slide.ChangeValues(0.2f, 0.8f, 0.5f);
    EXPECT_TRUE(slide.IsPlaying());
    Step(1, 0.25f);
    // Half way with OutQuad this is 0.2 + 0.6 * 0.75 = 0.65.
    EXPECT_NEAR(value, 0.2f + 0.6f * Evaluate(Ease::OutQuad, 0.5f), 1e-6f);
    Step(1, 0.25f);
    EXPECT_FLOAT_EQ(value, 0.8f);
    EXPECT_EQ(completed, 2);

    // Re-targeting a running tween starts it over with a fresh duration.
    slide.ChangeValues(0.8f, 0.0f, 1.0f);
    Step(1, 0.25f);
    // After a quarter of its second the tween has come from 0.8 down to 0.8 * (1 - 0.4375) = 0.45.
    // The new run goes from there to 0.5 and is half way after two frames, at 0.4875, which shows
    // that the 0.25 s already spent are not carried over.
    slide.ChangeValues(value, 0.5f, 1.0f);
    const float from = value;
    Step(2, 0.25f);
    EXPECT_NEAR(value, from + (0.5f - from) * Evaluate(Ease::OutQuad, 0.5f), 1e-6f);
}

TEST_F(TweenTest, AnAutoKilledTweenCannotBeRetargetedOnceFinished) {
    Tween t = FloatTween(1.0f, 0.25f);
    Step(1, 0.25f);
    t.Play();
    // A tween that was still alive would reach 5 in the frames below.
    t.ChangeValues(0.0f, 5.0f, 0.25f);
    Step(2, 0.25f);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenTest, TimeScaleZeroFreezesNormalTweensButNotThoseThatIgnoreIt) {
    Time::SetTimeScale(0.0f);
    float scaled = 0.0f;
    float unscaled = 0.0f;
    To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f);
    To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetUpdate(true);
    int realTimeCalls = 0;
    int gameTimeCalls = 0;
    // By default a delayed call ignores the time scale; passing false, as in the next call, makes
    // it follow game time.
    DelayedCall(1.0f, [&] { ++realTimeCalls; });
    DelayedCall(
        1.0f, [&] { ++gameTimeCalls; }, false);
    Step(2, 0.25f);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
    Step(2, 0.25f);
    EXPECT_EQ(realTimeCalls, 1);
    EXPECT_EQ(gameTimeCalls, 0);
    // The frozen second counted for nothing, so the game time call needs four full frames from
    // here.
    Time::SetTimeScale(1.0f);
    Step(4, 0.25f);
    EXPECT_EQ(gameTimeCalls, 1);
    EXPECT_EQ(realTimeCalls, 1);
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsDelayAndCanBeKilled) {
    int calls = 0;
    DelayedCall(0.5f, [&] { ++calls; });
    // Adds 100 instead of 1, so a call that should have been cancelled can't pass for an ordinary
    // one.
    Tween cancelled = DelayedCall(0.5f, [&] { calls += 100; });
    Step(1, 0.25f);
    cancelled.Kill();
    EXPECT_EQ(calls, 0);
    Step(1, 0.25f);
    EXPECT_EQ(calls, 1);
    Step(4, 0.25f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, ManualTweensMoveOnlyOnManualUpdate) {
    double number = 0.0;
    Tween manual = To([&] { return number; }, [&](double v) { number = v; }, 1000.0, 1.0f)
                       .SetUpdate(UpdateType::Manual)
                       .SetEase(Ease::Linear);
    float real = 0.0f;
    To([&] { return real; }, [&](float v) { real = v; }, 1.0f, 1.0f)
        .SetUpdate(UpdateType::Manual, true)
        .SetEase(Ease::Linear);
    // These 2.5 s would finish both tweens if ordinary frames moved them.
    Step(10, 0.25f);
    EXPECT_EQ(number, 0.0);
    EXPECT_TRUE(manual.IsPlaying());

    // The first argument is the scaled time and the second the unscaled time, so the two tweens
    // advance by different amounts.
    ManualUpdate(0.25f, 0.5f);
    EXPECT_DOUBLE_EQ(number, 250.0);
    EXPECT_FLOAT_EQ(real, 0.5f);  // ignores the time scale: the unscaled time
    // An update with no time must leave the value where it is.
    ManualUpdate(0.0f, 0.0f);
    EXPECT_DOUBLE_EQ(number, 250.0);
    ManualUpdate(0.75f, 0.75f);
    EXPECT_DOUBLE_EQ(number, 1000.0);
    EXPECT_FALSE(manual.IsActive());
}

TEST_F(TweenTest, PauseAndPlay) {
    Tween t = FloatTween(1.0f, 1.0f).SetEase(Ease::Linear);
    Step(1, 0.25f);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    // The second spent paused is not made up later: the next frame goes on from 0.25 to 0.5.
    Step(4, 0.25f);
    EXPECT_FLOAT_EQ(value, 0.25f);
    t.Play();
    Step(1, 0.25f);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(TweenTest, RestartGoesBackToTheStartValue) {
    value = 1.0f;
    Tween t = FloatTween(3.0f, 1.0f).SetEase(Ease::Linear).SetAutoKill(false);
    Step(2, 0.25f);
    t.Restart();
    // Restart writes the start value back at once, before any further frame.
    EXPECT_FLOAT_EQ(value, 1.0f);
    Step(2, 0.25f);
    EXPECT_FLOAT_EQ(value, 2.0f);
}

TEST_F(TweenTest, KillTweensOfATargetLeavesTheOthers) {
    Transform* gate = Make("gate")->transform();
    Transform* other = Make("other")->transform();
    Tween drop = DOLocalMoveY(gate, -1.1f, 0.2f);
    Sequence seq = NewSequence();
    seq.Append(DOLocalMoveX(gate, 1.0f, 0.2f)).AppendCallback([this] { ++completed; });
    Tween keep = DOLocalMoveY(other, 3.0f, 0.2f);
    // Counts drop and the sequence. The move nested in the sequence is not counted apart, and the
    // sequence dies as a whole although its callback has no target.
    EXPECT_EQ(KillTweensOf(gate), 2);
    EXPECT_FALSE(drop.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(keep.IsActive());
    Step(20, 0.05f);
    EXPECT_EQ(completed, 0);
    // The tweens were killed before their first frame, so the gate never moved.
    EXPECT_EQ(gate->localPosition(), Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(other->localPosition().y, 3.0f);
    EXPECT_EQ(KillTweensOf(gate), 0);
}

TEST_F(TweenTest, PositionShortcuts) {
    Transform* parent = Make("parent")->transform();
    parent->SetPosition(Vector3(10, 0, 0));
    Transform* child = Make("child", parent)->transform();

    DOMove(child, Vector3(20, 2, 0), 1.0f).SetEase(Ease::Linear);
    Step(2, 0.25f);
    // The child starts at world x 10, where its parent stands. Half way to 20 is 15 in the world,
    // which is 5 relative to the parent.
    EXPECT_NEAR(child->position().x, 15.0f, 1e-4f);
    EXPECT_NEAR(child->localPosition().x, 5.0f, 1e-4f);
    Step(2, 0.25f);
    EXPECT_NEAR(child->position().x, 20.0f, 1e-4f);
    EXPECT_NEAR(child->position().y, 2.0f, 1e-4f);

    // A single-axis move drives only its axis: the others follow whatever else moves them.
    Transform* flier = Make("flier")->transform();
    DOMoveY(flier, 0.2f, 1.0f).SetEase(Ease::Linear);
    Step(2, 0.25f);
    // Changes x and z during the move and hands y back as the tween left it.
    flier->SetPosition(Vector3(3, flier->position().y, 4));
    Step(2, 0.25f);
    EXPECT_NEAR(flier->position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(flier->position().y, 0.2f, 1e-5f);
    EXPECT_NEAR(flier->position().z, 4.0f, 1e-5f);

    DOLocalMove(child, Vector3(1, 1, 1), 0.5f);
    DOLocalMoveZ(flier, -2.0f, 0.5f);
    Step(2, 0.25f);
    EXPECT_EQ(child->localPosition(), Vector3(1, 1, 1));
    EXPECT_EQ(flier->localPosition().z, -2.0f);
}

TEST_F(TweenTest, RotationsTurnTheShortestWayToTheirEulerAngles) {
    Transform* t = Make("t")->transform();
    t->SetLocalEulerAngles(Vector3(0, 350, 0));
    // From 350 to 10 degrees the short way is 20 degrees through 0, so half way is no rotation at
    // all; the long way round would pass 180.
    DOLocalRotate(t, Vector3(0, 10, 0), 1.0f).SetEase(Ease::Linear);
    Step(2, 0.25f);
    EXPECT_TRUE(Quaternion::Approximately(t->localRotation(), Quaternion::identity()))
        << t->localEulerAngles();
    Step(2, 0.25f);
    EXPECT_TRUE(Quaternion::Approximately(t->localRotation(), Quaternion::Euler(0, 10, 0)));

    Transform* parent = Make("parent")->transform();
    parent->SetLocalEulerAngles(Vector3(0, 90, 0));
    Transform* child = Make("child", parent)->transform();
    DORotate(child, Vector3(0, 180, 0), 0.5f);
    Step(2, 0.25f);
    EXPECT_TRUE(Quaternion::Approximately(child->rotation(), Quaternion::Euler(0, 180, 0)));
    // The target is a world rotation: 180 minus the parent's 90 leaves 90 for the child.
    EXPECT_TRUE(Quaternion::Approximately(child->localRotation(), Quaternion::Euler(0, 90, 0)));
}

// Stand-ins for a text label and a rigid body: the shortcuts need only these members.
struct FakeLabel {
    Color c{1, 1, 1, 0};
    Color color() const { return c; }
    void SetColor(const Color& v) { c = v; }
};

struct FakeBody {
    Vector3 p{1, 4, 2};
    // Keeps each position asked for, so the test can count the moves per frame and see that x and
    // z are passed on unchanged.
    std::vector<Vector3> moves;
    Vector3 position() const { return p; }
    void MovePosition(const Vector3& v) {
        moves.push_back(v);
        p = v;
    }
};

TEST_F(TweenTest, LabelFadeAndBodyHeightShortcuts) {
    FakeLabel label;
    label.c = Color(0.2f, 0.4f, 0.6f, 0.0f);
    DOFade(&label, 1.0f, 0.3f).SetEase(Ease::Linear);
    FakeBody body;
    DOMoveY(&body, 3.0f, 0.2f).SetEase(Ease::OutQuad);
    Step(1, 0.1f);
    // A third of the 0.3 s has passed. Only alpha may change, so red and blue are compared
    // exactly.
    EXPECT_NEAR(label.c.a, 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(label.c.r, 0.2f);
    EXPECT_EQ(label.c.b, 0.6f);
    ASSERT_EQ(body.moves.size(), 1u);
    // The body goes from 4 down to 3, so half way with OutQuad it is at 3.25.
    EXPECT_NEAR(body.moves[0].y, 4.0f - Evaluate(Ease::OutQuad, 0.5f), 1e-5f);
    EXPECT_EQ(body.moves[0].x, 1.0f);
    EXPECT_EQ(body.moves[0].z, 2.0f);
    Step(2, 0.1f);
    EXPECT_EQ(label.c.a, 1.0f);
    EXPECT_EQ(body.p, Vector3(1, 3, 2));
}

TEST_F(TweenTest, VectorAndColorTweensFromGetterAndSetter) {
    Vector3 v(0, 0, 0);
    Color c = Color::black();
    To([&] { return v; }, [&](const Vector3& x) { v = x; }, Vector3(2, 4, 6), 1.0f)
        .SetEase(Ease::Linear);
    To([&] { return c; }, [&](Color x) { c = x; }, Color::white(), 1.0f).SetEase(Ease::Linear);
    Step(2, 0.25f);
    EXPECT_EQ(v, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    // Black and white both have alpha 1, so alpha must stay there while the other channels rise.
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST_F(TweenTest, ActiveCountFollowsKillsAndCompletions) {
    FloatTween(1.0f, 0.25f);
    Tween b = FloatTween(1.0f, 1.0f);
    EXPECT_EQ(ActiveTweenCount(), 2);
    // Ends the first tween, while b with its duration of 1 s runs on.
    Step(1, 0.25f);
    EXPECT_EQ(ActiveTweenCount(), 1);
    b.Kill();
    EXPECT_EQ(ActiveTweenCount(), 0);
    FloatTween(1.0f, 1.0f);
    FloatTween(1.0f, 1.0f);
    // KillAll returns how many tweens it ended.
    EXPECT_EQ(KillAll(), 2);
    EXPECT_EQ(ActiveTweenCount(), 0);
}

}  // namespace
}  // namespace engine::tween
