/*
 * Plays sequences frame by frame and checks where their tweens and callbacks fall on the timeline.
 * A test builds the whole timeline first, because it can't be extended once it has started, then
 * calls Step with a number of frames and the seconds for each. Callbacks made by Note add to log,
 * which shows their order and any stray call, while transforms and captured floats show the values
 * reached. Killing, destroyed targets, looping and manual updates are checked the same way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/tween/Tween.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine::tween {
namespace {

using engine::testing::EngineFixture;

class SequenceTest : public EngineFixture {
protected:
    std::vector<std::string> log;
    // The text is captured by value because the callback runs after the argument is gone; log is
    // reached through the fixture, which has to outlive the sequence.
    TweenCallback Note(std::string what) {
        return [this, what] { log.push_back(what); };
    }
};

TEST_F(SequenceTest, AppendRunsAfterEverythingSoFarAndJoinWithTheLastAppended) {
    Transform* t = Make("piece")->transform();
    Sequence seq = NewSequence();
    // The x move runs from 0 to 0.2 s and the joined y move from 0 to 0.4 s. The z move starts at
    // the later of the two ends and runs to 0.6 s.
    seq.Append(DOLocalMoveX(t, 1.0f, 0.2f).SetEase(Ease::Linear))
        .Join(DOLocalMoveY(t, 1.0f, 0.4f).SetEase(Ease::Linear))
        .Append(DOLocalMoveZ(t, 1.0f, 0.2f).SetEase(Ease::Linear));
    EXPECT_FLOAT_EQ(seq.Duration(), 0.6f);

    Step(1, 0.1f);
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-5f);
    EXPECT_NEAR(t->localPosition().y, 0.25f, 1e-5f);
    EXPECT_EQ(t->localPosition().z, 0.0f);
    Step(2, 0.1f);
    EXPECT_NEAR(t->localPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(t->localPosition().y, 0.75f, 1e-5f);
    EXPECT_EQ(t->localPosition().z, 0.0f) << "the second append waits for the longer join";
    // At 0.4 s the y move ends just as the z move begins, so z is compared with a tolerance.
    Step(1, 0.1f);
    EXPECT_NEAR(t->localPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(t->localPosition().z, 0.0f, 1e-5f);
    Step(1, 0.1f);
    EXPECT_NEAR(t->localPosition().z, 0.5f, 1e-5f);
    Step(1, 0.1f);
    EXPECT_EQ(t->localPosition(), Vector3(1, 1, 1));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, ASequenceMadeWhereOthersEndedHasOnlyItsOwnChildren) {
    // Many sequences killed, completed and made again, so later ones take over the places of
    // earlier ones (with the room their children had): none plays another's children or
    // callbacks, and a dead handle reaches nothing.
    Transform* t = Make("piece")->transform();
    std::vector<Sequence> old;
    for (int i = 0; i < 40; ++i) {
        Sequence s = NewSequence();
        s.Append(DOLocalMoveX(t, 100.0f, 0.1f))
            .Join(DOLocalMoveY(t, 100.0f, 0.1f))
            .AppendCallback(Note("old " + std::to_string(i)));
        // Even ones are killed before they ever advance and odd ones are left to complete, so
        // places are given up in both ways.
        if (i % 2 == 0)
            s.Kill();
        old.push_back(s);
    }
    Step(1, 0.2f);  // the odd ones complete
    // Clears what the odd sequences noted, so that an "old" entry from here on is a stray call.
    // Resetting the position does the same for stray writes to x and y, which fresh never moves.
    log.clear();
    t->SetLocalPosition(Vector3::zero());
    Sequence fresh = NewSequence();
    fresh.Append(DOLocalMoveZ(t, 1.0f, 0.2f).SetEase(Ease::Linear)).AppendCallback(Note("fresh"));
    // These sequences have all ended, so even a completing kill must not run their children or
    // callbacks again.
    for (Sequence& s : old)
        s.Kill(true);
    Step(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"fresh"}));
    EXPECT_EQ(t->localPosition(), Vector3(0, 0, 1));
}

TEST_F(SequenceTest, CallbacksRunInTimelineOrderEvenWithinOneLongFrame) {
    Transform* t = Make("piece")->transform();
    Sequence seq = NewSequence();
    seq.AppendCallback(Note("first"))
        .Append(DOLocalMoveX(t, 1.0f, 0.2f).OnComplete(Note("move x done")))
        .AppendCallback(Note("after x"))
        .Append(DOLocalMoveY(t, 1.0f, 0.2f).OnStart(Note("move y starts")))
        .AppendCallback(Note("last"))
        .OnComplete(Note("sequence done"))
        .SetUpdate(true);  // unscaled time, so the long frame is not cut to the maximum step
    // One frame passes the whole 0.4 s timeline. The end of the x move, "after x" and the start of
    // the y move all fall at 0.2 s, so entries at the same time must keep the order they were
    // added in.
    Step(1, 1.0f);
    const std::vector<std::string> expected = {"first",         "move x done", "after x",
                                               "move y starts", "last",        "sequence done"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(t->localPosition(), Vector3(1, 1, 0));
}

TEST_F(SequenceTest, CallbacksRunOnceWhenReachedFrameByFrame) {
    Sequence seq = NewSequence();
    seq.AppendInterval(0.2f).AppendCallback(Note("a")).AppendInterval(0.2f).AppendCallback(
        Note("b"));
    Step(1, 0.1f);
    EXPECT_TRUE(log.empty());
    Step(1, 0.1f);
    // The second frame ends right at 0.2 s, and a callback counts as reached at its own time. The
    // next frame must not run it again.
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    Step(1, 0.1f);
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    Step(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SequenceTest, NestedTweensReadTheirStartWhenTheyStart) {
    Transform* bag = Make("bag")->transform();
    bag->SetPosition(Vector3(0, 10, 0));
    Transform* axe = Make("axe")->transform();
    Sequence seq = NewSequence();
    // The later moves are created now, while axe is still at the origin, but must read their start
    // at 0.2 s, after the callback. Half way they are then at 5.5 (5 to 6) and -9.5 (-10 to -9);
    // starts read at creation would give 3 and -4.5.
    seq.Append(DOLocalMoveX(axe, 1.0f, 0.2f).SetEase(Ease::Linear))
        .AppendCallback([&] {
            axe->SetLocalPosition(Vector3(5, 0, 0));
            axe->SetParent(bag, true);  // keeps the world pose: local y becomes -10
        })
        .Append(DOLocalMoveX(axe, 6.0f, 0.2f).SetEase(Ease::Linear))
        .Join(DOLocalMoveY(axe, -9.0f, 0.2f).SetEase(Ease::Linear));
    Step(3, 0.1f);
    EXPECT_NEAR(axe->localPosition().x, 5.5f, 1e-4f);
    EXPECT_NEAR(axe->localPosition().y, -9.5f, 1e-4f);
    Step(1, 0.1f);
    EXPECT_NEAR(axe->localPosition().x, 6.0f, 1e-4f);
    // The bag's height of 10 plus the local -9 makes 1.
    EXPECT_NEAR(axe->position().y, 1.0f, 1e-4f);
}

TEST_F(SequenceTest, TheTimelineIsLinearWhileEachTweenKeepsItsOwnEase) {
    // A label fading in over 0.3 s while its object rises over 0.5 s, neither with an ease.
    float alpha = 0.0f;
    Transform* flier = Make("flier")->transform();
    int moveDone = 0;
    Sequence seq = NewSequence();
    seq.Append(To([&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 0.3f));
    seq.Join(DOMoveY(flier, 0.2f, 0.5f).OnComplete([&] { ++moveDone; }));
    Step(1, 0.15f);
    // At 0.15 s the fade is half through its 0.3 s and the rise 0.3 through its 0.5 s, giving 0.75
    // and 0.2 * 0.51 = 0.102. An ease applied to the timeline as well would shift both.
    EXPECT_NEAR(alpha, Evaluate(Ease::OutQuad, 0.5f), 1e-5f);
    EXPECT_NEAR(flier->position().y, 0.2f * Evaluate(Ease::OutQuad, 0.3f), 1e-5f);
    Step(1, 0.15f);
    EXPECT_EQ(alpha, 1.0f);
    // At 0.4 s the fade is over, but the longer join keeps the sequence going until 0.5 s.
    Step(1, 0.1f);
    EXPECT_EQ(moveDone, 0);
    Step(1, 0.1f);
    EXPECT_EQ(moveDone, 1);
    EXPECT_NEAR(flier->position().y, 0.2f, 1e-6f);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, InsertAndIntervals) {
    float a = 0.0f;
    float b = 0.0f;
    Sequence seq = NewSequence();
    seq.Append(To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.2f).SetEase(Ease::Linear))
        .Insert(0.1f,
                To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 0.2f).SetEase(Ease::Linear))
        .PrependInterval(0.1f)
        .AppendInterval(0.2f)
        .OnComplete(Note("done"));
    // Before the intervals a covers 0 to 0.2 s and b 0.1 to 0.3 s. The prepended 0.1 s shifts
    // both, to 0.1 to 0.3 and 0.2 to 0.4, and the appended 0.2 s makes the total 0.6.
    EXPECT_NEAR(seq.Duration(), 0.6f, 1e-6f);
    Step(1, 0.1f);
    EXPECT_EQ(a, 0.0f);
    Step(1, 0.1f);
    EXPECT_NEAR(a, 0.5f, 1e-5f);
    EXPECT_EQ(b, 0.0f);
    Step(1, 0.1f);
    EXPECT_NEAR(b, 0.5f, 1e-5f);
    Step(1, 0.1f);
    EXPECT_NEAR(b, 1.0f, 1e-5f);
    // Both tweens are done at 0.4 s, yet completion waits for the interval at the end.
    EXPECT_TRUE(log.empty());
    Step(2, 0.1f);
    EXPECT_EQ(log, std::vector<std::string>{"done"});
}

TEST_F(SequenceTest, KillStopsTheWholeTimelineWithoutItsCallbacks) {
    Transform* t = Make("piece")->transform();
    Tween move = DOLocalMoveX(t, 1.0f, 0.2f).OnComplete(Note("move done"));
    Sequence seq = NewSequence();
    seq.Append(move).AppendCallback(Note("callback")).OnComplete(Note("done"));
    Step(1, 0.1f);
    const float reached = t->localPosition().x;
    seq.Kill();
    EXPECT_FALSE(move.IsActive()) << "a nested tween dies with its sequence";
    // Runs well past the original end, so a part that survived the kill would show in log or in x.
    Step(5, 0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(t->localPosition().x, reached);
}

TEST_F(SequenceTest, KillWithCompleteRunsTheRestInOrder) {
    Transform* t = Make("piece")->transform();
    Sequence seq = NewSequence();
    seq.Append(DOLocalMoveX(t, 1.0f, 0.2f))
        .AppendCallback(Note("callback"))
        .OnComplete(Note("done"));
    // The sequence has never advanced, so the kill must run it from the very start: move to the
    // end, callback, then completion.
    seq.Kill(true);
    EXPECT_EQ(log, (std::vector<std::string>{"callback", "done"}));
    EXPECT_EQ(t->localPosition().x, 1.0f);
}

TEST_F(SequenceTest, ADestroyedTargetInsideKillsTheSequenceSilently) {
    GameObject* piece = Make("piece");
    Sequence seq = NewSequence();
    seq.Append(DOLocalMove(piece->transform(), Vector3(1, 1, 1), 0.5f))
        .AppendCallback(Note("would touch the piece"))
        .OnComplete(Note("done"));
    Step(1, 0.1f);
    Destroy(piece);
    // The piece goes away at the end of this frame, with most of the timeline still unplayed. The
    // ten frames further down pass its 0.5 s end, so a callback that was still pending would be
    // logged.
    Step(1, 0.1f);
    EXPECT_FALSE(seq.IsActive());
    Step(10, 0.1f);
    EXPECT_TRUE(log.empty());
}

TEST_F(SequenceTest, ATweenBelongsToOneSequenceAndATimelineIsFixedOncePlaying) {
    Transform* t = Make("piece")->transform();
    Tween move = DOLocalMoveX(t, 1.0f, 0.2f).SetEase(Ease::Linear);
    Sequence first = NewSequence();
    first.Append(move);
    Sequence second = NewSequence();
    // The move already belongs to first, so this Append adds nothing: second has length 0 and its
    // callback sits at time 0.
    second.Append(move).AppendCallback(Note("second"));
    EXPECT_FLOAT_EQ(second.Duration(), 0.0f);
    Step(1, 0.1f);
    // The step above has started first, so this callback is dropped and never reaches log.
    first.AppendCallback(Note("too late"));
    Step(4, 0.1f);
    EXPECT_EQ(log, std::vector<std::string>{"second"});
    EXPECT_FLOAT_EQ(t->localPosition().x, 1.0f);
    // A nested tween is driven by its sequence alone: killing it directly does nothing.
    Sequence third = NewSequence();
    Tween inner = DOLocalMoveY(t, 1.0f, 0.2f);
    third.Append(inner);
    inner.Kill();
    EXPECT_TRUE(inner.IsActive());
}

TEST_F(SequenceTest, LoopingSequences) {
    float v = 0.0f;
    // Makes a new tween for each sequence, since a nested tween can belong to only one.
    auto tween = [&] {
        return To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f).SetEase(Ease::Linear);
    };
    Sequence restart = NewSequence();
    restart.Append(tween()).AppendCallback(Note("tick")).SetLoops(3, LoopType::Restart);
    // The callback sits at the end of each 0.2 s loop, so it has run once by 0.3 s and three times
    // by 0.6 s.
    Step(3, 0.1f);  // 0.3 s: the second loop is half way
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    EXPECT_EQ(log.size(), 1u);
    Step(3, 0.1f);
    EXPECT_NEAR(v, 1.0f, 1e-5f);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(restart.IsActive());

    v = 0.0f;
    Sequence yoyo = NewSequence();
    yoyo.Append(tween()).SetLoops(-1, LoopType::Yoyo);
    Step(1, 0.1f);
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    Step(2, 0.1f);
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    Step(1, 0.1f);
    EXPECT_NEAR(v, 0.0f, 1e-5f);
    // One way out and back takes four frames. 401 frames are 100 such cycles plus one frame, which
    // leaves v half way out again.
    Step(401, 0.1f);
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    EXPECT_TRUE(yoyo.IsPlaying());
}

TEST_F(SequenceTest, ManualSequenceMovesOnlyOnManualUpdate) {
    float v = 0.0f;
    Sequence seq = NewSequence();
    seq.Append(To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear))
        .SetUpdate(UpdateType::Manual);
    // One second of ordinary frames would finish this tween if it listened to them.
    Step(4, 0.25f);
    EXPECT_EQ(v, 0.0f);
    ManualUpdate(0.5f, 0.5f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace engine::tween
