/*
 * Drives an animator frame by frame and reads back state names, normalized times, bone poses,
 * layer weights and raised events. The fixture parses one JSON controller, builds a root with
 * three nested bones by hand and puts an animator on it. A test then sets parameters, steps time
 * and checks what changed; event names gather in a shared list once Listen has subscribed to them.
 * Two tests instantiate templates instead, to check that copies are independent and that layers
 * can be looked up early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/core/Log.hpp"
#include "tests/engine/fx/TestReadContext.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine {
namespace {

// A small rig (Hips/Spine/Arm) and a controller shaped like the character's: a base layer with
// idle and run, a death any-state, an exit-time upgrade, and an upper "Swing" layer that raises
// the arm.
constexpr const char* kController = R"({
  "type": "AnimatorController", "name": "Test",
  "parameters": [
    {"name": "Run", "type": "Trigger"}, {"name": "Idle", "type": "Trigger"},
    {"name": "Death", "type": "Trigger"}, {"name": "Upgrade", "type": "Trigger"},
    {"name": "Swing", "type": "Bool"}, {"name": "Ready", "type": "Bool", "default": true}
  ],
  "clips": [
    {"name": "Idle", "length": 1, "interpolation": "Linear",
     "bones": {"Hips/Spine/Arm": {"rotation": [[0, [0, 0, 0]], [1, [0, 0, 0]]]}}},
    {"name": "Run", "length": 1, "interpolation": "Linear",
     "bones": {"Hips": {"position": [[0, [0, 1, 0]], [0.5, [0, 1.1, 0]], [1, [0, 1, 0]]]},
               "Hips/Spine/Arm": {"rotation": [[0, [20, 0, 0]], [1, [20, 0, 0]]]}},
     "events": [{"time": 0.5, "function": "Step"}, {"time": 0, "function": "Step"},
                {"time": 1, "function": "Lap"}]},
    {"name": "Death", "length": 0.5,
     "bones": {"Hips": {"rotation": [[0, [0, 0, 0]], [0.5, [-90, 0, 0]]]}}},
    {"name": "Upgrade", "length": 0.4, "bones": {"Hips": {"position": [[0, [0, 1.5, 0]]]}}},
    {"name": "Swing", "length": 1, "interpolation": "Linear",
     "bones": {"Hips/Spine/Arm": {"rotation": [[0, [90, 0, 0]], [1, [90, 0, 0]]]}},
     "events": [{"time": 0.1, "function": "A"}, {"time": 0.2, "function": "B"},
                {"time": 0.5, "function": "C"}, {"time": 1, "function": "End"}]}
  ],
  "layers": [
    {"name": "Base", "defaultState": "Idle",
     "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Run", "clip": "Run"},
                {"name": "Death", "clip": "Death", "loop": false},
                {"name": "Upgrade", "clip": "Upgrade", "loop": false}],
     "transitions": [
       {"from": "Any", "to": "Death", "conditions": [{"parameter": "Death"}]},
       {"from": "Any", "to": "Upgrade", "conditions": [{"parameter": "Upgrade"}]},
       {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Run"}, {"parameter": "Ready"}]},
       {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Idle"}], "duration": 0.2},
       {"from": "Upgrade", "to": "Idle", "exitTime": 1}]},
    {"name": "Swing", "weight": 0, "defaultState": "Empty",
     "states": [{"name": "Empty"}, {"name": "Swing", "clip": "Swing", "loop": false}],
     "transitions": [
       {"from": "Empty", "to": "Swing", "conditions": [{"parameter": "Swing"}]},
       {"from": "Swing", "to": "Empty", "exitTime": 1}]}
  ]})";

// Maps angles above 180 to negative ones, so a pitch read back as 270 becomes -90. It works for
// other bones too: the death check passes the hips.
float ArmPitch(const Transform* arm) {
    float x = arm->localEulerAngles().x;
    return x > 180.0f ? x - 360.0f : x;
}

class AnimatorTest : public testing::EngineFixture {
protected:
    AnimatorTest() {
        RegisterAnimTypes();
        auto c = std::make_unique<AnimatorController>();
        c->SetName("Test");
        testing::TestReadContext ctx;
        c->ReadJson(Json::parse(kController), ctx);
        // The message after << is evaluated only when the check fails, so errors[0] is not read
        // while the list is empty.
        EXPECT_TRUE(ctx.errors.empty()) << ctx.errors[0];
        // Ownership moves to the engine. The raw pointer is kept so that tests can give the same
        // controller to further animators.
        controller = static_cast<AnimatorController*>(engine().AddAsset(std::move(c)));

        root = Make("Character");
        hips = Make("Hips", root->transform())->transform();
        // The run clip starts and ends its bounce at this same height of 1 and peaks at 1.1, so
        // hips above 1 show that the base layer is driving them.
        hips->SetLocalPosition({0, 1, 0});
        spine = Make("Spine", hips)->transform();
        arm = Make("Arm", spine)->transform();
        arm->SetLocalPosition({0.3f, 0.5f, 0});
        animator = root->AddComponent<Animator>();
        animator->SetController(controller);
    }

    // Records the events raised, in order.
    void Listen(std::initializer_list<const char*> names) {
        // Each handler keeps only the name's pointer, which stays valid because the tests pass
        // string literals. The animator itself is the owner, so RemoveEventHandlers(animator)
        // drops everything added here.
        for (const char* n : names)
            animator->AddEventHandler(n, animator, [this, n] { events.emplace_back(n); });
    }

    AnimatorController* controller = nullptr;
    GameObject* root = nullptr;
    Transform* hips = nullptr;
    Transform* spine = nullptr;
    Transform* arm = nullptr;
    Animator* animator = nullptr;
    // Filled by the handlers Listen adds; tests that run several rounds clear it between them.
    std::vector<std::string> events;
};

TEST_F(AnimatorTest, ATriggerStaysSetUntilATransitionConsumesIt) {
    animator->SetBool("Ready", false);
    animator->SetTrigger("Run");
    Step(30);
    // Nothing could take it (Idle to Run also needs Ready): it waits.
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
    EXPECT_TRUE(animator->IsTriggerSet(Animator::StringToHash("Run")));

    animator->SetBool("Ready", true);
    // One frame is enough because this transition has no duration: the state switches at once
    // instead of fading.
    Step();
    EXPECT_EQ(animator->GetCurrentStateName(0), "Run");
    EXPECT_FALSE(animator->IsTriggerSet(Animator::StringToHash("Run"))) << "taking it consumes it";

    // ResetTrigger clears a pending one.
    animator->SetTrigger("Idle");
    animator->ResetTrigger("Idle");
    Step(10);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Run");
    EXPECT_FALSE(animator->IsInTransition(0));

    // A trigger no transition of the current state uses stays set for later.
    animator->SetTrigger("Run");
    Step(10);
    EXPECT_TRUE(animator->IsTriggerSet(Animator::StringToHash("Run")));
}

// The first frame's trigger takes Idle to Run. The later ones find no transition out of Run that
// wants them, so they stay pending and the time only grows.
TEST_F(AnimatorTest, SettingRunEveryFrameDoesNotRestartTheRun) {
    Listen({"Step"});
    const int runId = Animator::StringToHash("Run"), idleId = Animator::StringToHash("Idle");
    float last = -1.0f;
    int steps = 0;
    for (int frame = 0; frame < 180; ++frame) {  // 3 s at 60 frames a second
        animator->ResetTrigger(idleId);
        animator->SetTrigger(runId);
        Step();
        ASSERT_EQ(animator->GetCurrentStateName(0), "Run") << "frame " << frame;
        const float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
        EXPECT_GT(t, last) << "the run restarted at frame " << frame;
        last = t;
        steps = static_cast<int>(events.size());
    }
    // Normalized time keeps counting past 1 instead of wrapping: 180 frames of 1/60 s on a 1 s
    // clip give 3. The tolerance of 0.02 covers about one frame, 0.0167.
    EXPECT_NEAR(last, 3.0f, 0.02f);
    // Two footsteps a cycle, the first on entering the state: 3 cycles, 6 steps.
    EXPECT_EQ(steps, 6);
}

TEST_F(AnimatorTest, IdleLeavesRunThroughACrossFade) {
    animator->SetTrigger("Run");
    Step();
    animator->SetTrigger("Idle");
    Step(1, 0.1f);  // half of the 0.2 s fade
    // During a fade the source state is still the current one and the target is the next one. When
    // the fade completes, the target becomes current and there is no transition left.
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_NEAR(ArmPitch(arm), 10.0f, 0.5f) << "halfway between run (20) and idle (0)";
    Step(1, 0.1f);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_NEAR(ArmPitch(arm), 0.0f, 0.01f);
}

TEST_F(AnimatorTest, AnyStateAndExitTimeTransitions) {
    animator->SetTrigger("Death");
    Step();
    EXPECT_EQ(animator->GetCurrentStateName(0), "Death");
    // Death again while dead: an any-state transition does not go to its own state by default,
    // so it neither restarts nor takes the trigger.
    Step(10);
    // About 11 frames into a 0.5 s clip the normalized time is near 0.37, so a restart would show
    // as a value below this one.
    const float before = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    animator->SetTrigger("Death");
    Step();
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
    // A full second is twice the clip's length, and the state does not loop, so its time is well
    // past the end.
    Step(60);
    EXPECT_NEAR(ArmPitch(hips), -90.0f, 0.1f) << "a finished one-shot holds its last pose";

    // The second Death is still pending: it would take the character straight back.
    animator->ResetTrigger("Death");
    // Death has no transition of its own to leave by; Upgrade gets out of it because it too starts
    // from any state.
    animator->SetTrigger("Upgrade");
    Step();
    EXPECT_EQ(animator->GetCurrentStateName(0), "Upgrade");
    Step(20);  // 0.35 s of a 0.4 s clip
    EXPECT_EQ(animator->GetCurrentStateName(0), "Upgrade");
    // 26 frames make about 0.43 s, past the exit time of 1, which is the end of the 0.4 s clip. No
    // trigger is needed for this transition.
    Step(5);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle") << "back to idle at its exit time";
}

TEST_F(AnimatorTest, LayerWeightsBlendTheUpperLayerOverTheBase) {
    const int swing = animator->GetLayerIndex("Swing");
    ASSERT_EQ(swing, 1);
    EXPECT_EQ(animator->GetLayerIndex("Nope"), -1);
    EXPECT_EQ(animator->GetLayerWeight(swing), 0.0f) << "the authored weight";
    animator->SetTrigger("Run");
    // The upper layer's states run even at weight 0, so the swing is already under way before it
    // has any visible effect on the arm.
    animator->SetBool("Swing", true);
    Step();
    ASSERT_EQ(animator->GetCurrentStateName(swing), "Swing");

    // The expected pitch is a straight blend of the two layers: at weight 0.5 it is 20 + 0.5 * (90
    // - 20) = 55.
    struct Case {
        float weight;
        float pitch;  // base run 20, swing 90
    };
    for (const Case c : {Case{0.0f, 20.0f}, Case{0.5f, 55.0f}, Case{1.0f, 90.0f}}) {
        animator->SetLayerWeight(swing, c.weight);
        Step();
        EXPECT_EQ(animator->GetLayerWeight(swing), c.weight);
        EXPECT_NEAR(ArmPitch(arm), c.pitch, 0.5f) << "weight " << c.weight;
        // The swing leaves the hips to the base layer's run.
        EXPECT_GT(hips->localPosition().y, 1.0f);
    }
    // Weights are clamped, so 3 is stored as 1. A layer index out of range reads back as 0 instead
    // of failing.
    animator->SetLayerWeight(swing, 3.0f);
    EXPECT_EQ(animator->GetLayerWeight(swing), 1.0f);
    animator->SetLayerWeight(7, 0.5f);  // no such layer: ignored
    EXPECT_EQ(animator->GetLayerWeight(7), 0.0f);
}

// The frame length decides how events bunch up: at 1/3 s the first frame passes both A and B,
// while at 1/60 s they fall in separate frames. Neither the order nor the count may depend on
// that.
TEST_F(AnimatorTest, EventsFireOncePerPassInClipOrderWhateverTheFrameLength) {
    // The swing clip raises A at 0.1, B at 0.2, C at 0.5 and End at its very end (1 s).
    for (float dt : {1.0f / 60.0f, 0.15f, 0.25f, 1.0f / 3.0f}) {
        SCOPED_TRACE(dt);
        // Each round has to start from the default states with an empty record, or the swing of
        // the previous frame length would carry over.
        animator->Rebind();
        events.clear();
        // Without this, Listen would add a second set of handlers each round and every event would
        // be recorded several times.
        animator->RemoveEventHandlers(animator);
        Listen({"A", "B", "C", "End"});
        animator->SetBool("Swing", true);
        Step(1, 0.0f);  // enter the swing state at its start
        // Runs for a little over 1.2 s so that the 1 s clip surely reaches its end: with 0.25 s
        // frames, 1.2 / 0.25 = 4.8 is cut to 4, plus 1 makes 5 frames, or 1.25 s.
        for (int i = 0; i < static_cast<int>(1.2f / dt) + 1; ++i) {
            // Keep the layer from starting a second swing once this one ends.
            animator->SetBool("Swing", false);
            Step(1, dt);
        }
        EXPECT_EQ(events, (std::vector<std::string>{"A", "B", "C", "End"}));
    }
}

TEST_F(AnimatorTest, LoopingEventsFireEveryCycleAlsoAcrossTheLoopEnd) {
    // Steps at 0 and 0.5 of each 1 s cycle, a lap at its very end; 2.7 s of running.
    struct Case {
        // Both cases cover the same 2.7 s, as 9 * 0.3 and as 162 / 60, so they must produce the
        // same list.
        int frames;
        float dt;
    };
    // 0.3 s frames often span the loop's end and the step at 0 just after it.
    for (const Case c : {Case{9, 0.3f}, Case{162, 1.0f / 60.0f}}) {
        SCOPED_TRACE(c.dt);
        animator->Rebind();
        animator->RemoveEventHandlers(animator);
        events.clear();
        Listen({"Step", "Lap"});
        animator->SetTrigger("Run");
        Step(c.frames, c.dt);
        // In time order: steps at 0 and 0.5, lap at 1, steps at 1 and 1.5, lap at 2, steps at 2
        // and 2.5. Where a lap and a step share a moment, the lap comes first because it ends the
        // old cycle. The third lap, at 3 s, is not reached.
        EXPECT_EQ(events, (std::vector<std::string>{"Step", "Step", "Lap", "Step", "Step", "Lap",
                                                    "Step", "Step"}));
    }
}

TEST_F(AnimatorTest, HandlersOfADestroyedOwnerAreNotCalledAndMissingOnesAreLogged) {
    std::vector<std::string> log;
    SetCoreLogSink([&](LogLevel, const std::string& m) { log.push_back(m); });
    struct Listener : MonoBehaviour {};
    GameObject* other = Make("Listener");
    auto* listener = other->AddComponent<Listener>();
    int calls = 0;
    // The listener component is the owner here, so destroying its object has to retire the handler
    // without a call to RemoveEventHandlers.
    animator->AddEventHandler("Step", listener, [&] { ++calls; });
    animator->SetTrigger("Run");
    Step();
    EXPECT_EQ(calls, 1);
    engine().Destroy(other);
    Step();
    Step(40);  // through the step at 0.5 s
    EXPECT_EQ(calls, 1);
    int noticed = 0;
    // Matches a fragment of the message, and each match adds 1, so unrelated log lines do not
    // affect the count.
    for (const auto& m : log)
        noticed += m.find("\"Step\" has no handler") != std::string::npos;
    EXPECT_EQ(noticed, 1) << "logged once, not every frame";
    // The sink writes into the local list, so it has to be detached before the test returns and
    // that list is gone.
    SetCoreLogSink(nullptr);
}

TEST_F(AnimatorTest, AHandlerRemovingHandlersWhileRaisedSkipsNoOtherOwner) {
    // The first step of the run (at 0) reaches three owners in registration order; the first
    // owner's handler drops its own handlers, the second drops the third's.
    std::vector<std::string> calls;
    // The three bones serve only as distinct owner keys; their poses play no part.
    animator->AddEventHandler("Step", hips, [&] {
        calls.emplace_back("hips");
        animator->RemoveEventHandlers(hips);
    });
    animator->AddEventHandler("Step", spine, [&] {
        calls.emplace_back("spine");
        animator->RemoveEventHandlers(arm);
    });
    animator->AddEventHandler("Step", arm, [&] { calls.emplace_back("arm"); });
    animator->SetTrigger("Run");
    Step();
    // The spine is still called although the hips entry before it vanished during the same raise.
    // The arm is not, although it was registered when the raise began: a removal counts at once.
    EXPECT_EQ(calls, (std::vector<std::string>{"hips", "spine"}));
    calls.clear();
    Step(40);  // through the step at 0.5 s
    EXPECT_EQ(calls, (std::vector<std::string>{"spine"})) << "the removed ones stay removed";
}

TEST_F(AnimatorTest, RebindRestoresEveryDefault) {
    // Taken before the first step, while no clip has moved the bone yet.
    const Quaternion restHips = hips->localRotation();
    animator->SetBool("Ready", false);
    animator->SetBool("Swing", true);
    animator->SetTrigger("Upgrade");
    Step();
    animator->SetTrigger("Death");
    animator->SetLayerWeight(1, 0.7f);
    Step(5);
    // The pose must really have changed, or the comparison after Rebind would prove nothing.
    ASSERT_FALSE(Quaternion::Approximately(hips->localRotation(), restHips));

    animator->Rebind();
    EXPECT_EQ(hips->localRotation(), restHips) << "bones back to their rest pose";
    // Ready is authored with a default of true, so a rebind has to bring back each parameter's own
    // default and not just clear everything to false.
    EXPECT_TRUE(animator->GetBool("Ready"));
    EXPECT_FALSE(animator->GetBool("Swing"));
    EXPECT_FALSE(animator->IsTriggerSet(Animator::StringToHash("Death")));
    EXPECT_EQ(animator->GetLayerWeight(1), 0.0f);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
    EXPECT_EQ(animator->GetCurrentStateName(1), "Empty");
    // These checks come before the next step: Rebind resets the states and times itself and does
    // not wait for a frame.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    Step();
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle") << "no trigger survived to fire later";
}

TEST_F(AnimatorTest, UnknownParametersAreIgnoredAndHashesMatchNames) {
    // The hash is computed from the text alone, so a literal and a std::string with the same
    // content must agree, or lookups by stored hash would miss.
    EXPECT_EQ(Animator::StringToHash("Run"), Animator::StringToHash(std::string("Run")));
    EXPECT_NE(Animator::StringToHash("Run"), Animator::StringToHash("Idle"));
    // No parameter has this name. Both calls leave the animator as it was, and reading the name
    // back gives false.
    animator->SetBool("Flying", true);
    animator->SetTrigger("Flying");
    animator->SetTrigger("Swing");  // a bool, not a trigger
    EXPECT_FALSE(animator->GetBool("Flying"));
    EXPECT_FALSE(animator->GetBool("Swing"));
    // Setting by hash reaches the same parameter that the next line reads by name.
    animator->SetBool(Animator::StringToHash("Swing"), true);
    EXPECT_TRUE(animator->GetBool("Swing"));
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsItsPoseAndTime) {
    animator->SetTrigger("Run");
    Step(10);
    const float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    animator->SetEnabled(false);
    Step(10);
    // Exact equality is meant: ten frames while disabled must not move the time at all.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
    animator->SetEnabled(true);
    Step();
    // A larger time than before the pause shows that the animator resumes; starting the state
    // again would give a smaller one.
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
}

// Both copies share one controller asset but keep their own parameters and bones, so a trigger set
// on the first must leave the second idle.
TEST_F(AnimatorTest, CopiesPlayTheirOwnBones) {
    GameObject* t = engine().CreateTemplate("Rig");
    Make("Hips", t->transform());
    t->AddComponent<Animator>()->SetController(controller);
    GameObject* a = engine().Instantiate(t);
    GameObject* b = engine().Instantiate(t);
    a->GetComponent<Animator>()->SetTrigger("Death");
    Step(60);
    // The raw Euler angle is read here, without ArmPitch, so the death pose of -90 appears as 270.
    EXPECT_NEAR(a->transform()->Find("Hips")->localEulerAngles().x, 270.0f, 0.1f);
    EXPECT_NEAR(b->transform()->Find("Hips")->localEulerAngles().x, 0.0f, 0.1f);
}

// Asks the animator below it for a layer while being created, before that animator has bound.
class LayerLookup : public Behaviour {
public:
    Ref<Animator> animator;
    // Neither a valid index nor the -1 of a failed lookup, so an Awake that did not run can be
    // told from one that found nothing.
    int swing = -2;
    std::string swingName;
    void Awake() override {
        swing = animator->GetLayerIndex("Swing");
        swingName = animator->GetLayerName(1);
    }
    static void Reflect(TypeBuilder<LayerLookup>& t) {
        t.Field("animator", &LayerLookup::animator);
    }
};

TEST_F(AnimatorTest, LayersAreKnownFromTheControllerBeforeTheAnimatorIsCreated) {
    // The class exists only in this test program, so it is registered here, before a template uses
    // it.
    Registry::Instance().Register<LayerLookup>("AnimatorTestLayerLookup");
    GameObject* t = engine().CreateTemplate("Rig");
    GameObject* body = Make("Body", t->transform());
    Make("Hips", body->transform());
    body->AddComponent<Animator>()->SetController(controller);
    t->AddComponent<LayerLookup>()->animator = body->GetComponent<Animator>();

    GameObject* copy = engine().Instantiate(t);
    const auto* lookup = copy->GetComponent<LayerLookup>();
    // The reference was set on the template, so instantiating has to redirect it to the copy's own
    // animator; otherwise the lookup would have asked the template's.
    ASSERT_NE(lookup->animator.get(), body->GetComponent<Animator>()) << "points at the copy's";
    EXPECT_EQ(lookup->swing, 1);
    EXPECT_EQ(lookup->swingName, "Swing");
    EXPECT_EQ(lookup->animator->GetLayerIndex("Nope"), -1);

    // The index it got works once the animator runs.
    lookup->animator->SetLayerWeight(lookup->swing, 0.5f);
    EXPECT_EQ(lookup->animator->GetLayerWeight(1), 0.5f);
}

}  // namespace
}  // namespace engine
