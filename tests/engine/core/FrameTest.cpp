/*
 * Runs the engine frame by frame with chosen time steps and checks which callbacks are called, how
 * often and in what order. Small systems and behaviours push a word into one shared log as each
 * hook runs; a test does its set-up frames, clears the log where needed, runs the frame of
 * interest and compares the log with an expected list. Other tests read counters or the delta
 * times a behaviour last saw. The later tests have systems join or leave in the middle of a phase,
 * then check that phase timings are filled only on request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "EngineFixture.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Time.hpp"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {
Strings g_log;

struct PhaseSystem : EngineSystem {
    void OnInput() override { g_log.push_back("input"); }
    void OnUI() override { g_log.push_back("ui"); }
    void OnFixedStep(float) override { g_log.push_back("physics"); }
    void OnTweens(float, float) override { g_log.push_back("tweens"); }
    void OnAnimation(float) override { g_log.push_back("animation"); }
    void OnRender() override { g_log.push_back("render"); }
};

struct PhaseBehaviour : MonoBehaviour {
    // Both come from Time::deltaTime(), read in different phases, and hold the latest reading.
    // fixedCount is never reset, so tests that want the steps of one frame take a difference.
    float fixedDt = 0, updateDt = 0;
    int fixedCount = 0;
    void Start() override {
        g_log.push_back("start");
        StartCoroutine(Frames());
        StartCoroutine(Ends());
    }
    void FixedUpdate() override {
        g_log.push_back("fixed");
        fixedDt = Time::deltaTime();
        ++fixedCount;
    }
    void Update() override {
        g_log.push_back("update");
        updateDt = Time::deltaTime();
    }
    void LateUpdate() override { g_log.push_back("late"); }
    void OnDestroy() override { g_log.push_back("destroy"); }
    Routine Frames() {
        for (;;) {
            co_await WaitForNextFrame{};
            g_log.push_back("routine");
        }
    }
    Routine Ends() {
        for (;;) {
            co_await WaitForEndOfFrame{};
            g_log.push_back("endOfFrame");
        }
    }
};

class FrameTest : public engine::testing::EngineFixture {
protected:
    // The log outlives a test, and a fresh fixture is built for each one, so this drops what the
    // last test wrote.
    FrameTest() { g_log.clear(); }
};
}  // namespace

TEST_F(FrameTest, PhasesRunInTheFrameOrder) {
    engine().AddSystem<PhaseSystem>();
    auto* b = Make("B")->AddComponent<PhaseBehaviour>();
    Step(1, 0.02f);  // frame 1: Start, one fixed step; the routines begin waiting
    g_log.clear();
    // Asked for before the frame, yet the object goes through the whole of it: "destroy" comes
    // last, after "endOfFrame". 0.02 s is one fixed step, so "fixed" and "physics" appear once.
    engine().Destroy(b->gameObject());
    Step(1, 0.02f);
    const Strings expected = {"input",  "ui",        "fixed", "physics", "update",     "routine",
                              "tweens", "animation", "late",  "render",  "endOfFrame", "destroy"};
    EXPECT_EQ(g_log, expected);
}

TEST_F(FrameTest, StartRunsBeforeTheFirstFixedUpdateAndUpdate) {
    engine().AddSystem<PhaseSystem>();
    Make("B")->AddComponent<PhaseBehaviour>();
    Step(1, 0.02f);
    const Strings head(g_log.begin(), g_log.begin() + 5);
    EXPECT_EQ(head, (Strings{"input", "ui", "start", "fixed", "physics"}));
}

TEST_F(FrameTest, FixedStepsPerFrameFollowTheAccumulator) {
    // Time short of a 0.02 s step is carried to the next frame. Three frames of 1 s are each cut
    // to 1/3 s: 16 steps with 0.0133 s left, then 0.3467 s gives 17 with 0.0067 s left, then 0.34
    // s gives 17, in total 50.
    struct Case {
        float dt;
        int frames;
        int expectedSteps;
    } cases[] = {
        {0.016f, 5, 4},                   // 0.08 s
        {0.016f, 50, 40},                 // 0.8 s
        {0.05f, 2, 5},                    // 0.1 s: 2 then 3
        {0.05f, 10, 25},  {1.0f, 1, 16},  // clamped to 1/3 s: 16 steps, 0.0133 s carried
        {1.0f, 3, 50},                    // 3 x 1/3 s = 1 s
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, so time carried over from one cannot add a step to the
        // next.
        Engine e;
        auto* b = e.CreateGameObject("B")->AddComponent<PhaseBehaviour>();
        for (int i = 0; i < c.frames; ++i)
            e.Frame(c.dt);
        EXPECT_EQ(b->fixedCount, c.expectedSteps) << "dt " << c.dt << " x " << c.frames;
        EXPECT_FLOAT_EQ(b->fixedDt, 0.02f) << "deltaTime reads fixedDeltaTime in the fixed steps";
    }
}

TEST_F(FrameTest, FixedStepCountsPerFrame) {
    auto* b = Make("B")->AddComponent<PhaseBehaviour>();
    std::vector<int> perFrame;
    for (int i = 0; i < 4; ++i) {
        const int before = b->fixedCount;
        // The first 0.05 s gives 2 steps and leaves 0.01 s; the next frame has 0.06 s, gives 3 and
        // leaves nothing, so the pattern repeats.
        Step(1, 0.05f);
        perFrame.push_back(b->fixedCount - before);
    }
    EXPECT_EQ(perFrame, (std::vector<int>{2, 3, 2, 3}));
}

TEST_F(FrameTest, DeltaTimeClampsAndTimeScaleApplies) {
    auto* b = Make("B")->AddComponent<PhaseBehaviour>();
    Step(1, 1.0f);
    EXPECT_NEAR(b->updateDt, 1.0f / 3.0f, 1e-6f);
    // The clamp touches only the scaled delta; the unscaled one still reports the full second.
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f);
    engine().time().timeScale = 0.5f;
    Step(1, 0.1f);
    EXPECT_FLOAT_EQ(b->updateDt, 0.05f);
    engine().time().timeScale = 0.0f;
    const int steps = b->fixedCount;
    // Update must still run at scale 0: updateDt was 0.05 before these frames and can only become
    // 0 by being set again.
    Step(10, 0.1f);
    EXPECT_EQ(b->fixedCount, steps) << "no fixed steps while time is stopped";
    EXPECT_FLOAT_EQ(b->updateDt, 0.0f);
}

TEST_F(FrameTest, FrameCountIsOneDuringTheFirstFrame) {
    struct Counter : MonoBehaviour {
        std::vector<int> seen;
        void Update() override { seen.push_back(Time::frameCount()); }
    };
    EXPECT_EQ(engine().time().frameCount, 0);
    auto* c = Make()->AddComponent<Counter>();
    Step(3);
    EXPECT_EQ(c->seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(FrameTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Adder : MonoBehaviour {
        PhaseBehaviour* added = nullptr;
        void Update() override {
            if (!added)
                added = gameObject()->AddComponent<PhaseBehaviour>();
        }
    };
    auto* a = Make()->AddComponent<Adder>();
    Step();
    ASSERT_NE(a->added, nullptr);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "update"), 0);
    g_log.clear();
    Step();
    // No system logs in this test, so the new behaviour's "start" can be the first word of its
    // frame.
    EXPECT_EQ(g_log.front(), "start");
}

TEST_F(FrameTest, PointerStateFromTheSource) {
    struct Watcher : MonoBehaviour {
        std::vector<std::string> seen;
        void Update() override {
            std::string s;
            if (Input::GetMouseButtonDown(0))
                s += "down ";
            if (Input::GetMouseButton(0))
                s += "held ";
            if (Input::GetMouseButtonUp(0))
                s += "up ";
            seen.push_back(s);
        }
    };
    auto* w = Make()->AddComponent<Watcher>();
    PointerDown(0.5f, 0.5f);
    Step();
    Step();
    PointerMove(0.6f, 0.5f);
    Step();
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 0.6f * engine().screenWidth());
    PointerUp(0.6f, 0.5f);
    Step();
    // Press and release both arrive before the next frame, which must report them together and
    // count the button as held for that frame, or a quick tap would be lost.
    PointerDown(0.1f, 0.1f);
    PointerUp(0.1f, 0.1f);  // a tap inside one frame
    Step();
    EXPECT_EQ(w->seen, (Strings{"down held ", "held ", "held ", "up ", "down held up "}));
}

TEST_F(FrameTest, FrameCallsReachMonoBehavioursNotTheEnginesOwnComponents) {
    // An engine component (a plain Behaviour) is driven by its system, never by the frame loops.
    struct EngineSide : Behaviour {
        // Start adds 1 and a frame call adds 100, so the total tells them apart: 1 is right, 101
        // would mean one stray call.
        int calls = 0;
        void Start() override { ++calls; }
        void Update() override { calls += 100; }
        void FixedUpdate() override { calls += 100; }
        void LateUpdate() override { calls += 100; }
    };
    GameObject* go = Make();
    auto* side = go->AddComponent<EngineSide>();
    auto* game = go->AddComponent<PhaseBehaviour>();
    Step(2, 0.02f);
    EXPECT_EQ(side->calls, 1) << "Start still runs once";
    EXPECT_EQ(game->fixedCount, 2);
}

namespace {
const Strings kSystemPhases = {"input", "ui", "physics", "tweens", "animation", "render"};

// Writes "<name> <phase>" for each hook; optionally adds a system of its own (as a trigger
// callback making the first tween does) or removes itself, in one chosen phase.
struct HookLog : EngineSystem {
    Engine* engine = nullptr;
    std::string name;
    std::string addIn, removeIn;
    int order_ = 0;
    std::function<void()> onAdd;
    void Hook(const std::string& phase) {
        g_log.push_back(name + " " + phase);
        // Emptying onAdd before calling it makes the callback run once, even if its phase comes
        // round again.
        if (phase == addIn && onAdd)
            std::exchange(onAdd, {})();
        if (phase == removeIn)
            engine->RemoveSystem(this);  // the last thing this call does with `this`
    }
    void OnInput() override { Hook("input"); }
    void OnUI() override { Hook("ui"); }
    void OnFixedStep(float) override { Hook("physics"); }
    void OnTweens(float, float) override { Hook("tweens"); }
    void OnAnimation(float) override { Hook("animation"); }
    void OnRender() override { Hook("render"); }
    int order() const override { return order_; }
};
// Sorts before the others, so it lands under a walk in progress.
struct Joiner : HookLog {
    Joiner() { order_ = -1; }
};
// A separate type, so that a test can hold two systems and still look up HookLog alone.
struct Other : HookLog {};
template <int>
struct Filler : EngineSystem {};
}  // namespace

TEST_F(FrameTest, ASystemAddedDuringAPhaseTakesPartFromTheNextPhase) {
    for (size_t k = 0; k < kSystemPhases.size(); ++k) {
        const std::string& phase = kSystemPhases[k];
        g_log.clear();
        Engine e;
        // Room in the list, so a re-sort under the walk shows as a repeated or a skipped hook.
        EngineSystem* fillers[] = {&e.AddSystem<Filler<1>>(), &e.AddSystem<Filler<2>>(),
                                   &e.AddSystem<Filler<3>>()};
        for (EngineSystem* f : fillers)
            e.RemoveSystem(f);
        auto& spawner = e.AddSystem<HookLog>();
        spawner.name = "spawner";
        spawner.addIn = phase;
        spawner.onAdd = [&e] {
            auto& j = e.AddSystem<Joiner>();
            j.name = "joiner";
            EXPECT_EQ(e.GetSystem<Joiner>(), &j) << "found at once";
        };
        auto& tail = e.AddSystem<Other>();
        tail.name = "tail";
        tail.order_ = 1;
        e.Frame(0.02f);  // one physics step
        Strings expected;
        // With k at 2, "physics", the joiner is absent from input, ui and physics and comes first
        // from tweens on. With k at the last phase, render, it does not appear at all.
        for (size_t i = 0; i < kSystemPhases.size(); ++i) {
            if (i > k)
                expected.push_back("joiner " + kSystemPhases[i]);
            expected.push_back("spawner " + kSystemPhases[i]);
            expected.push_back("tail " + kSystemPhases[i]);
        }
        EXPECT_EQ(g_log, expected) << "added during " << phase;
    }
}

TEST_F(FrameTest, ASystemRemovedDuringAPhaseIsNotCalledAgainAndTheOthersAllAre) {
    auto& first = engine().AddSystem<HookLog>();
    first.engine = &engine();
    first.name = "first";
    // `first` leaves while the tweens phase is being walked. `second` must still get its tweens
    // call in that walk: moving it up into the freed place would make the walk pass it over.
    first.removeIn = "tweens";
    auto& second = engine().AddSystem<Other>();
    second.name = "second";
    Step(1, 0.02f);
    const Strings expected = {"first input",      "second input",   "first ui",     "second ui",
                              "first physics",    "second physics", "first tweens", "second tweens",
                              "second animation", "second render"};
    EXPECT_EQ(g_log, expected);
    // Other derives from HookLog and is still there, so the null also shows that lookup goes by
    // exact type.
    EXPECT_EQ(engine().GetSystem<HookLog>(), nullptr);
}

namespace {
// Spends a known time in the render phase: a timed frame must show at least that much there.
struct SlowRender : EngineSystem {
    // sleep_for waits at least the time given, which makes 2000 microseconds a firm lower bound
    // for the timed frame.
    void OnRender() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};
}  // namespace

TEST_F(FrameTest, PhaseTimingsAreTakenOnlyWhileAsked) {
    engine().AddSystem<SlowRender>();
    // A reference into the engine, so each check below reads the figures as they stand after the
    // latest frame.
    const FrameTimings& t = engine().frameTimings();
    auto allZero = [&t] {
        for (double us : t.microseconds)
            if (us != 0.0)
                return false;
        return t.total == 0.0;
    };
    Step(1, 0.02f);
    EXPECT_TRUE(allZero()) << "not asked for, the frame reads no clock";

    engine().SetFrameTimingsEnabled(true);
    Step(1, 0.02f);
    EXPECT_GE(t.microseconds[FrameTimings::Render], 2000.0);
    EXPECT_GE(t.total, t.microseconds[FrameTimings::Render]);

    // Turned off again, the last timed frame's figures do not linger as if they were current.
    engine().SetFrameTimingsEnabled(false);
    Step(1, 0.02f);
    EXPECT_TRUE(allZero());
}
