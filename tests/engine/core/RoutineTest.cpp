/*
 * Tests coroutines run by the engine's frame loop: when a waiting routine resumes, what ends it,
 * and what its handle reports afterwards. Small behaviours log frame numbers, times or counts from
 * inside their routines; a test starts them, advances frames and compares the log with a
 * hand-worked schedule. A routine runs up to its first wait within the call that starts it, and
 * later parts run during frames, so the frames stepped before and after the start decide the
 * expected numbers. Tests with a table of cases build a new engine for each case, which starts the
 * frame count and the running routines afresh.
 */
#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Time.hpp"

using namespace engine;

namespace {
class RoutineTest : public engine::testing::EngineFixture {};

struct Waiter : MonoBehaviour {
    std::vector<int> resumedAt;  // frame numbers
    std::vector<float> resumedTime;
    float wait = 0.25f;
    int repeats = 1;
    // Logs the start and then each resumption, so resumedAt ends up with repeats + 1 entries and
    // resumedTime with repeats. Index 0 of resumedAt is the start, index 1 the first wait that
    // ended.
    Routine Run() {
        resumedAt.push_back(Time::frameCount());  // the first step runs inside StartCoroutine
        WaitForSeconds w(wait);                   // made once, awaited many times
        for (int i = 0; i < repeats; ++i) {
            co_await w;
            resumedAt.push_back(Time::frameCount());
            resumedTime.push_back(Time::time());
        }
    }
};
}  // namespace

TEST_F(RoutineTest, FirstStepRunsInsideStartCoroutine) {
    auto* w = Make()->AddComponent<Waiter>();
    Step();
    w->StartCoroutine(w->Run());
    // One frame has run before the start and none since, so the sole entry is frame 1.
    EXPECT_EQ(w->resumedAt, (std::vector<int>{1}));
}

TEST_F(RoutineTest, WaitResumesOnTheFirstFrameWithAtLeastThatMuchElapsed) {
    // The expected frame is 1 plus the number of steps needed to cover the wait: 0.5 at 1/60 takes
    // 30 steps and gives frame 31, 1.0 at 0.25 takes 4 and gives frame 5. A wait of 0 still gives
    // up the current frame and resumes in frame 2.
    struct Case {
        float wait, dt;
        int expectedFrame;  // started during frame 1
    } cases[] = {
        {0.25f, 0.1f, 4},  // 0.3 >= 0.25 at frame 4 (elapsed counted from frame 1's time)
        {0.3f, 0.1f, 4},   // exactly 0.3: float steps must not push it a frame later
        {0.5f, 1.0f / 60.0f, 31}, {1.0f, 0.25f, 5}, {0.0f, 0.1f, 2},
    };
    for (const Case& c : cases) {
        Engine e;
        auto* w = e.CreateGameObject()->AddComponent<Waiter>();
        w->wait = c.wait;
        e.Frame(c.dt);
        // Start it as if from an Update of frame 1.
        w->StartCoroutine(w->Run());
        // The cap of 100 frames, well above the longest case at 31, turns a wait that does not end
        // into a failed check instead of a hang.
        for (int i = 0; i < 100 && w->resumedAt.size() < 2; ++i)
            e.Frame(c.dt);
        ASSERT_EQ(w->resumedAt.size(), 2u) << "wait " << c.wait;
        EXPECT_EQ(w->resumedAt[1], c.expectedFrame) << "wait " << c.wait << " dt " << c.dt;
    }
}

TEST_F(RoutineTest, OneWaitObjectAwaitedRepeatedly) {
    auto* w = Make()->AddComponent<Waiter>();
    w->wait = 0.2f;
    w->repeats = 3;
    // The routine starts at time 0.1, and each wait of 0.2 counts from its own co_await: 0.3, 0.5,
    // 0.7. If the shared wait object kept its first start time, the second and third waits would
    // end too early.
    Step(1, 0.1f);
    w->StartCoroutine(w->Run());
    Step(10, 0.1f);
    ASSERT_EQ(w->resumedTime.size(), 3u);
    EXPECT_NEAR(w->resumedTime[0], 0.3f, 1e-4f);
    EXPECT_NEAR(w->resumedTime[1], 0.5f, 1e-4f);
    EXPECT_NEAR(w->resumedTime[2], 0.7f, 1e-4f);
}

TEST_F(RoutineTest, RoutinesEndOnDeactivationAndDestructionNotOnDisabling) {
    // Starting it only reaches the wait, so the count equals the number of frames in which the
    // routine was resumed.
    auto ticking = [](MonoBehaviour* mb, int* count) -> Routine {
        (void)mb;
        for (;;) {
            co_await WaitForNextFrame{};
            ++*count;
        }
    };
    int disabledCount = 0, deactivatedCount = 0, destroyedCount = 0;
    auto* a = Make("A")->AddComponent<Waiter>();
    auto* b = Make("B")->AddComponent<Waiter>();
    auto* c = Make("C")->AddComponent<Waiter>();
    a->StartCoroutine(ticking(a, &disabledCount));
    b->StartCoroutine(ticking(b, &deactivatedCount));
    c->StartCoroutine(ticking(c, &destroyedCount));
    // All three counters stand at 2 after these frames. The three changes that follow are made
    // between frames, so the next three frames show their effects: 5 for the disabled one, still 2
    // for the deactivated one, 3 for the destroyed one.
    Step(2);
    a->SetEnabled(false);
    b->gameObject()->SetActive(false);
    engine().Destroy(c->gameObject());
    Step(3);
    EXPECT_EQ(disabledCount, 5) << "a disabled behaviour's routines go on";
    EXPECT_EQ(deactivatedCount, 2);
    EXPECT_EQ(destroyedCount, 3) << "destroyed at the end of frame 3, after its routine ran";
    b->gameObject()->SetActive(true);
    Step(2);
    EXPECT_EQ(deactivatedCount, 2) << "reactivating does not revive a stopped routine";
}

TEST_F(RoutineTest, StopCoroutineAndStopAll) {
    auto* w = Make()->AddComponent<Waiter>();
    // With 100 repeats and no wait time the routine resumes frame after frame and outlasts the
    // test, so a halt can come from the stop calls alone.
    w->repeats = 100;
    w->wait = 0.0f;
    Coroutine c = w->StartCoroutine(w->Run());
    EXPECT_TRUE(c.IsRunning());
    Step(2);
    w->StopCoroutine(c);
    EXPECT_FALSE(c.IsRunning());
    const size_t n = w->resumedAt.size();
    Step(3);
    EXPECT_EQ(w->resumedAt.size(), n);
    w->StartCoroutine(w->Run());
    w->StartCoroutine(w->Run());
    // Two and not three: the routine stopped earlier no longer counts.
    EXPECT_EQ(engine().runningRoutineCount(), 2u);
    w->StopAllCoroutines();
    // The count is read after one more frame, so this test does not settle whether it drops at
    // once.
    Step();
    EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineMayStopItselfAndNestedRoutinesResumeTheParent) {
    struct Nest : MonoBehaviour {
        std::vector<std::string> log;
        Routine Child() {
            log.push_back("child.begin");
            co_await WaitForNextFrame{};
            log.push_back("child.end");
        }
        Routine Parent() {
            log.push_back("parent.begin");
            // Awaiting a routine runs the child at once up to its own first wait, which is why
            // both begin entries are logged before any frame. The parent goes on once the child
            // has run to its end.
            co_await Child();
            log.push_back("parent.after");
            // Stopping from within must leave the running coroutine's frame alive, as the code
            // after this call still executes and uses it. The routine ends at the next co_await,
            // so the last entry is not logged.
            StopAllCoroutines();
            log.push_back("parent.stopped");  // runs on to its next wait
            co_await WaitForNextFrame{};
            log.push_back("never");
        }
    };
    auto* n = Make()->AddComponent<Nest>();
    n->StartCoroutine(n->Parent());
    EXPECT_EQ(n->log, (std::vector<std::string>{"parent.begin", "child.begin"}));
    Step(3);
    EXPECT_EQ(n->log, (std::vector<std::string>{"parent.begin", "child.begin", "child.end",
                                                "parent.after", "parent.stopped"}));
    EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNothing) {
    auto* w = Make()->AddComponent<Waiter>();
    w->gameObject()->SetActive(false);
    // Calling Run() creates the routine without executing its body. As the object is inactive,
    // even the first step is skipped and the log stays empty.
    Coroutine c = w->StartCoroutine(w->Run());
    EXPECT_FALSE(c.IsRunning());
    EXPECT_TRUE(w->resumedAt.empty());
}

TEST_F(RoutineTest, WaitUntilAndEndOfFrame) {
    struct U : MonoBehaviour {
        bool flag = false;
        int resumedFrame = 0;
        int endFrames = 0;
        Routine Run() {
            // The condition is looked at again as frames pass. The flag is set between frames 2
            // and 3, so the routine resumes in frame 3.
            co_await WaitUntil([this] { return flag; });
            resumedFrame = Time::frameCount();
        }
        Routine Ends() {
            for (int i = 0; i < 3; ++i) {
                co_await WaitForEndOfFrame{};
                ++endFrames;
            }
        }
    };
    auto* u = Make()->AddComponent<U>();
    u->StartCoroutine(u->Run());
    u->StartCoroutine(u->Ends());
    Step(2);
    // A wait begun before a frame is met at the end of that same frame, giving one count per
    // frame. The loop has three rounds, so the later frames leave the count at 3.
    EXPECT_EQ(u->endFrames, 2);
    u->flag = true;
    Step();
    EXPECT_EQ(u->resumedFrame, 3);
    Step(3);
    EXPECT_EQ(u->endFrames, 3);
}

TEST_F(RoutineTest, ExceptionsInRoutinesReachTheCaller) {
    struct Thrower : MonoBehaviour {
        Routine Run() {
            co_await WaitForNextFrame{};
            throw std::runtime_error("boom");
        }
    };
    auto* t = Make()->AddComponent<Thrower>();
    t->StartCoroutine(t->Run());
    // The routine gets past its wait in this frame and throws; the exception leaves through Step.
    // The routine is dropped, as the count of 0 below confirms.
    EXPECT_THROW(Step(), std::runtime_error);
    Step();  // the engine goes on
    EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutinesStartedWhileAnObjectGoesEndWithIt) {
    // Starts a routine on itself while it is going away, from OnDisable or OnDestroy as
    // fromDisable selects, and one on the survivor from OnDestroy in either case.
    struct Leaver : MonoBehaviour {
        int* ticks = nullptr;
        int* survivorTicks = nullptr;
        MonoBehaviour* survivor = nullptr;
        bool fromDisable = false;
        // Static, and given the counter by pointer, so the coroutine holds no reference to the
        // Leaver. That matters for the survivor's routine, which keeps running after the Leaver is
        // destroyed.
        static Routine Tick(int* ticks) {
            for (;;) {
                co_await WaitForNextFrame{};
                ++*ticks;
            }
        }
        void OnDisable() override {
            if (fromDisable)
                StartCoroutine(Tick(ticks));
        }
        void OnDestroy() override {
            if (!fromDisable)
                StartCoroutine(Tick(ticks));
            // Started on an object that stays: that one goes on.
            survivor->StartCoroutine(Tick(survivorTicks));
        }
    };
    enum class How { Component, Object, Parent, Immediate };
    const struct Case {
        const char* name;
        bool fromDisable;
        How how;
    } cases[] = {
        {"OnDestroy, the component destroyed", false, How::Component},
        {"OnDestroy, its object destroyed", false, How::Object},
        {"OnDestroy, its parent destroyed", false, How::Parent},
        {"OnDestroy, its object destroyed at once", false, How::Immediate},
        {"OnDisable, the component destroyed", true, How::Component},
        {"OnDisable, its parent destroyed", true, How::Parent},
    };
    for (const Case& c : cases) {
        Engine e;
        int ticks = 0, survivorTicks = 0;
        GameObject* parent = e.CreateGameObject("Parent");
        GameObject* child = e.CreateGameObject("Child", parent->transform());
        auto* leaver = child->AddComponent<Leaver>();
        leaver->ticks = &ticks;
        leaver->survivorTicks = &survivorTicks;
        leaver->survivor = e.CreateGameObject("Survivor")->AddComponent<Waiter>();
        leaver->fromDisable = c.fromDisable;
        e.Frame(0.02f);
        switch (c.how) {
            case How::Component:
                e.Destroy(leaver);
                break;
            case How::Object:
                e.Destroy(child);
                break;
            case How::Parent:
                e.Destroy(parent);
                break;
            case How::Immediate:
                e.DestroyImmediate(child);
                break;
        }
        // An immediate destroy has already called OnDestroy before this loop, so the survivor's
        // routine ticks in all three frames. A deferred one calls it at the end of the first,
        // which leaves two.
        for (int i = 0; i < 3; ++i)
            e.Frame(0.02f);
        EXPECT_EQ(ticks, 0) << c.name;
        // A deferred destroy happens at the end of the first of those frames.
        EXPECT_EQ(survivorTicks, c.how == How::Immediate ? 3 : 2) << c.name;
        // The one routine left is the survivor's; the one started on the leaving object must not
        // linger in the count either.
        EXPECT_EQ(e.runningRoutineCount(), 1u) << c.name;
    }
}

namespace {
// Routines whose frames differ in size, each checking across its waits that its locals are
// still its own.
struct FrameChecker : MonoBehaviour {
    int intact = 0;
    int broken = 0;
    // The array is used on both sides of a co_await, so it has to live in the coroutine's frame,
    // and N thereby sets how large that frame is.
    template <size_t N>
    Routine Hold(unsigned char seed, int frames) {
        unsigned char local[N];
        // The cast wraps at 256: with seed 77, element 199 is 276 - 256 = 20. The check after the
        // waits uses the same cast, so wrapped values still match.
        for (size_t i = 0; i < N; ++i)
            local[i] = static_cast<unsigned char>(seed + i);
        for (int f = 0; f < frames; ++f)
            co_await WaitForNextFrame{};
        bool same = true;
        for (size_t i = 0; i < N; ++i)
            same = same && local[i] == static_cast<unsigned char>(seed + i);
        ++(same ? intact : broken);
    }
};
}  // namespace

TEST_F(RoutineTest, AnEndedRoutinesHandleStaysEndedWhileItsPlaceIsReused) {
    auto* w = Make()->AddComponent<Waiter>();
    w->wait = 0.0f;
    Coroutine ended = w->StartCoroutine(w->Run());
    // With one repeat and no wait time the routine is over within these two frames, leaving a
    // handle to something finished.
    Step(2);
    ASSERT_FALSE(ended.IsRunning());
    // The next routines take over what the ended one left.
    w->repeats = 100;
    Coroutine next = w->StartCoroutine(w->Run());
    Coroutine another = w->StartCoroutine(w->Run());
    Step();
    EXPECT_FALSE(ended.IsRunning());
    EXPECT_TRUE(next.IsRunning());
    // The old handle must not be taken for a newer routine that reuses its place, or this call
    // would stop next or another.
    w->StopCoroutine(ended);  // stops nothing
    Step();
    EXPECT_TRUE(next.IsRunning());
    EXPECT_TRUE(another.IsRunning());
    w->StopCoroutine(next);
    Step();
    EXPECT_FALSE(next.IsRunning());
    EXPECT_TRUE(another.IsRunning());
    EXPECT_EQ(engine().runningRoutineCount(), 1u);
}

TEST_F(RoutineTest, RoutinesOfEverySizeRunWithTheirOwnLocalsWhileFramesAreReused) {
    auto* c = Make()->AddComponent<FrameChecker>();
    int started = 0;
    // Overlapping lifetimes, so a frame is reused while others of its size still wait.
    for (int round = 0; round < 12; ++round) {
        // The seed changes with each round, from 0 to 77 in steps of 7, so bytes left by an
        // earlier round's routine would not pass as this one's.
        const auto seed = static_cast<unsigned char>(round * 7);
        c->StartCoroutine(c->Hold<8>(seed, 1 + round % 3));
        c->StartCoroutine(c->Hold<200>(seed, 2 + round % 2));
        c->StartCoroutine(c->Hold<1000>(seed, 1 + round % 4));
        c->StartCoroutine(c->Hold<5000>(seed, 1));  // larger than any pooled frame
        started += 4;
        Step();
    }
    // The longest wait left is that of Hold<1000> from round 11: 1 + 11 % 4 = 4 frames, one inside
    // the loop and three here. All 48 routines are done by the end of these six frames.
    Step(6);
    EXPECT_EQ(c->intact, started);
    EXPECT_EQ(c->broken, 0);
    EXPECT_EQ(engine().runningRoutineCount(), 0u);
}
