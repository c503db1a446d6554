/*
 * Builds a small character rig with an animator, a hand mesh, an axe and particles, calls the
 * animation component on it and checks what it leaves behind: layer weights, animator parameters,
 * hand swelling and colour, object visibility and haptic pulses. Control also runs the other way,
 * as events in the animation clips call the component, which passes them on to its own subscribers
 * or to the haptics. The rig stays inactive until its references are authored. Effects meant to be
 * immediate are checked with no step in between, while fades and pulses are sampled after stepping
 * the clock. A derived fixture adds the movement component, which chooses between run and idle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Authoring.hpp"
#include "EngineFixture.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/tween/Tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/player/MouseInputController.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace {

using engine::Color;

// A controller with the names the character's animation relies on: a chop swing on its own
// layer whose clip calls the impact and the end of the swing, a run clip with a footstep, and a
// hit layer. Nothing consumes the run and idle triggers, so the test can read them.
const char* const ControllerJson = R"({
  "parameters": [
    {"name": "Run", "type": "Trigger"}, {"name": "Idle", "type": "Trigger"},
    {"name": "Death", "type": "Trigger"}, {"name": "Win", "type": "Trigger"},
    {"name": "Upgrade", "type": "Trigger"},
    {"name": "Chop", "type": "Bool"}, {"name": "GetHit", "type": "Bool"},
    {"name": "Walk", "type": "Bool"}
  ],
  "clips": [
    {"name": "Still", "length": 1, "bones": {"Arm": {"rotation": [[0, [0, 0, 0]]]}}},
    {"name": "Step", "length": 0.5, "bones": {"Arm": {"rotation": [[0, [0, 0, 0]]]}},
     "events": [{"time": 0.25, "function": "OnStep"}]},
    {"name": "Chop", "length": 0.5, "bones": {"Arm": {"rotation": [[0, [0, 0, 0]], [0.5, [90, 0, 0]]]}},
     "events": [{"time": 0.2, "function": "HitTree"}, {"time": 0.45, "function": "FinishChoppingTree"}]}
  ],
  "layers": [
    {"name": "Base", "defaultState": "Idle",
     "states": [{"name": "Idle", "clip": "Still"}, {"name": "Walk", "clip": "Step"}],
     "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk"}]}]},
    {"name": "Chop", "weight": 0, "defaultState": "Rest",
     "states": [{"name": "Rest", "clip": "Still"}, {"name": "Swing", "clip": "Chop"}],
     "transitions": [
       {"from": "Rest", "to": "Swing", "conditions": [{"parameter": "Chop"}]},
       {"from": "Swing", "to": "Rest", "conditions": [{"parameter": "Chop", "value": false}]}]},
    {"name": "Hit", "weight": 0, "defaultState": "Rest",
     "states": [{"name": "Rest", "clip": "Still"}]}
  ]
})";

// These two colours repeat _handInitialColor and _handRed2Color as authored in SetUp, so a change
// there has to be made here too.
const Color Normal{0.9f, 0.8f, 0.7f, 1.0f};
const Color Red2{0.8f, 0.0f, 0.0f, 1.0f};

class PlayerAnimTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::RegisterAnimTypes();
        engine::RegisterFxTypes();
        // The fixture and the haptics system share this recorder, so a test can read the requested
        // pulses after the component has sent them.
        haptics = std::make_shared<engine::RecordingHaptics>();
        engine::Haptics::SetBackend(haptics);
        // The flag belongs to the class and not to an object of this fixture, so it could carry
        // over from an earlier test in the same process.
        Quorvel::VibrationManager::ClearFrameFlag();

        auto controller = std::make_unique<engine::AnimatorController>();
        bridgewood_test::AuthoringContext ctx({});
        controller->ReadJson(engine::Json::parse(ControllerJson), ctx);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // controller that failed to load.
        ASSERT_FALSE(controller->empty());
        controllerAsset =
            static_cast<engine::AnimatorController*>(engine().AddAsset(std::move(controller)));

        auto mesh = std::make_unique<engine::Mesh>();
        // One vertex is enough because nothing looks at the shape of the hand. What matters is the
        // blend shape at index 0, whose weight HandWeight reads.
        mesh->positions = {{0, 0, 0}};
        mesh->normals = {{0, 1, 0}};
        mesh->blendShapes.push_back({"Swell", {{0, 1, 0}}, {}});
        auto* meshAsset = static_cast<engine::Mesh*>(engine().AddAsset(std::move(mesh)));
        material = static_cast<engine::Material*>(engine().AddAsset(
            std::make_unique<engine::Material>(Color::white(), engine::RenderMode::Solid)));

        rig = Make("Rig");
        // The rig stays off until the end of SetUp so that the component's creation step, which
        // already colours the hand, finds its references filled in.
        rig->SetActive(false);
        Make("Arm", rig->transform());
        animator = rig->AddComponent<engine::Animator>();
        animator->SetController(controllerAsset);
        auto* handObject = Make("Hand", rig->transform());
        hand = handObject->AddComponent<engine::SkinnedMeshRenderer>();
        hand->SetSharedMesh(meshAsset);
        axe = Make("Axe", handObject->transform());
        // The particle object is a child of the axe, but activeSelf reads an object's own switch
        // and not its parent's, so the tests can check the two separately.
        axeParticle = Make("AxeParticle", axe->transform());
        upgrade = Make("Upgrade", rig->transform())->AddComponent<engine::ParticleSystem>();

        anim = rig->AddComponent<Quorvel::PlayerAnimController>();
        bridgewood_test::Author(*anim, "PlayerAnimController", R"({
            "_animator": "animator", "_axe": "axe", "_axeParticle": "particle", "_hand": "hand",
            "_handMaterial": "material", "_upgradeParticle": "upgrade",
            "_handInitialColor": [0.9, 0.8, 0.7, 1], "_handRedColor": [1, 0.4, 0.4, 1],
            "_handRed2Color": [0.8, 0, 0, 1]})",
                                {{"animator", animator},
                                 {"axe", axe},
                                 {"particle", axeParticle},
                                 {"hand", hand},
                                 {"material", material},
                                 {"upgrade", upgrade}});
        rig->SetActive(true);
        chopLayer = animator->GetLayerIndex("Chop");
        hitLayer = animator->GetLayerIndex("Hit");
    }
    // The backend is global, so it is removed here to keep later tests from sending pulses to this
    // fixture's recorder.
    void TearDown() override { engine::Haptics::SetBackend(nullptr); }

    float HandWeight() const { return hand->GetBlendShapeWeight(0); }
    // Alpha is not compared. The tolerance allows for rounding in colours that were reached
    // through a fade.
    static void ExpectColor(const Color& actual, const Color& expected, const char* what) {
        EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
        EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
        EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
    }
    // No transition in the test controller uses a trigger as its condition, so a trigger stays
    // readable after it is set, until something resets it.
    bool Trigger(const char* name) const {
        return animator->IsTriggerSet(engine::Animator::StringToHash(name));
    }

    std::shared_ptr<engine::RecordingHaptics> haptics;
    engine::AnimatorController* controllerAsset = nullptr;
    engine::GameObject* rig = nullptr;
    engine::Animator* animator = nullptr;
    engine::SkinnedMeshRenderer* hand = nullptr;
    engine::Material* material = nullptr;
    engine::GameObject* axe = nullptr;
    engine::GameObject* axeParticle = nullptr;
    engine::ParticleSystem* upgrade = nullptr;
    Quorvel::PlayerAnimController* anim = nullptr;
    int chopLayer = -1;
    int hitLayer = -1;
};

TEST_F(PlayerAnimTest, CreationShowsTheNormalHand) {
    ExpectColor(material->color(), Normal, "hand colour");
    EXPECT_EQ(HandWeight(), 0.0f);
}

TEST_F(PlayerAnimTest, AChopSwingRelaysItsImpactAndItsEndFromTheAnimation) {
    int impacts = 0;
    int ends = 0;
    // Despite its name, this event marks the axe's impact in the middle of the swing, not the
    // start of the swing.
    auto s1 = anim->StartChoppingEvent.Subscribe([&] { ++impacts; });
    auto s2 = anim->FinishChoppingEvent.Subscribe([&] {
        ++ends;
        // The swing is over by the time the chopper hears of it.
        EXPECT_EQ(anim->GetChoppingLayerWeight(), 0.0f);
        EXPECT_FALSE(animator->GetBool("Chop"));
    });
    // Switched on beforehand, so that finding it off after the call shows that PlayChoppingTree
    // hid it.
    axeParticle->SetActive(true);
    anim->PlayChoppingTree();
    EXPECT_TRUE(animator->GetBool("Chop"));
    EXPECT_EQ(anim->GetChoppingLayerWeight(), 1.0f);
    EXPECT_TRUE(axe->activeSelf());
    EXPECT_FALSE(axeParticle->activeSelf());
    // The clip calls HitTree at 0.2 s and FinishChoppingTree at 0.45 s. After 0.3 s only the
    // impact has happened; after 0.6 s both have, and each must have been reported once.
    StepSeconds(0.3f);
    EXPECT_EQ(impacts, 1);
    EXPECT_EQ(ends, 0);
    StepSeconds(0.3f);
    EXPECT_EQ(impacts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(axe->activeSelf());
}

// On the character the animation component sits on the root and the animator on the rig below
// it, so the component is created before the animator has bound its controller.
TEST_F(PlayerAnimTest, TheLayersAreFoundWhenTheAnimatorSitsBelowTheComponent) {
    auto* root = Make("Character");
    root->SetActive(false);
    auto* below = Make("Rig", root->transform());
    Make("Arm", below->transform());
    // Authored as content does, so the controller is bound only in the animator's creation step.
    auto* rigAnimator = below->AddComponent<engine::Animator>();
    bridgewood_test::Author(*rigAnimator, "Animator", R"({"controller": "controller"})",
                            {{"controller", controllerAsset}});
    auto* rootAnim = root->AddComponent<Quorvel::PlayerAnimController>();
    // Only the animator is authored. The axe, hand and particle fields stay unset, and the calls
    // below have to work without them.
    bridgewood_test::Author(*rootAnim, "PlayerAnimController", R"({"_animator": "animator"})",
                            {{"animator", rigAnimator}});
    root->SetActive(true);
    const int chop = rigAnimator->GetLayerIndex("Chop");
    const int hit = rigAnimator->GetLayerIndex("Hit");
    // GetLayerIndex has to find both layers first, as the weights below are read through these
    // indices.
    ASSERT_GE(chop, 0);
    ASSERT_GE(hit, 0);

    rootAnim->PlayChoppingTree();
    EXPECT_EQ(rigAnimator->GetLayerWeight(chop), 1.0f);
    EXPECT_EQ(rootAnim->GetChoppingLayerWeight(), 1.0f);
    // This setter writes the hit layer as well as the chop layer, while GetChoppingLayerWeight
    // reports the chop layer.
    rootAnim->SetChoppingLayerWeight(0.25f);
    EXPECT_FLOAT_EQ(rigAnimator->GetLayerWeight(chop), 0.25f);
    EXPECT_FLOAT_EQ(rigAnimator->GetLayerWeight(hit), 0.25f);
    rootAnim->PlayGetHit();
    StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(rigAnimator->GetLayerWeight(hit), 1.0f);
}

TEST_F(PlayerAnimTest, FinishingASwingWithNobodyListeningStillClearsIt) {
    anim->PlayChoppingTree();
    // Called directly instead of by the clip, with no subscriber to the finish event. Clearing the
    // swing must not depend on anyone listening.
    anim->FinishChoppingTree();
    EXPECT_EQ(anim->GetChoppingLayerWeight(), 0.0f);
    EXPECT_FALSE(animator->GetBool("Chop"));
}

TEST_F(PlayerAnimTest, TheAxeIsHiddenOnlyForTheBonusUntilTheNextReset) {
    struct Case {
        void (Quorvel::PlayerAnimController::*op)();
        const char* name;
    };
    const Case cases[] = {{&Quorvel::PlayerAnimController::FinishChoppingTree, "finish"},
                          {&Quorvel::PlayerAnimController::OnPlayerKilled, "killed"},
                          {&Quorvel::PlayerAnimController::Reset, "reset"}};
    for (const Case& c : cases) {
        // Both objects are put in the opposite state before each call, so a pass cannot be left
        // over from the previous case.
        axe->SetActive(false);
        axeParticle->SetActive(true);
        // Called through a local: GCC 12's sanitizers mishandle a member-pointer call made
        // straight on a fixture member.
        Quorvel::PlayerAnimController* target = anim;
        (target->*c.op)();
        EXPECT_TRUE(axe->activeSelf()) << c.name;
        EXPECT_FALSE(axeParticle->activeSelf()) << c.name;
    }
    anim->HideAxeOnBonus();
    EXPECT_FALSE(axe->activeSelf());
}

TEST_F(PlayerAnimTest, RunAndIdleSetTheirTriggerAndClearTheOther) {
    anim->PlayRun();
    EXPECT_TRUE(Trigger("Run"));
    EXPECT_FALSE(Trigger("Idle"));
    // The Run trigger is still set from the call above, since no transition uses it up. It reads
    // false afterwards only because PlayIdle clears it.
    anim->PlayIdle();
    EXPECT_FALSE(Trigger("Run"));
    EXPECT_TRUE(Trigger("Idle"));
}

TEST_F(PlayerAnimTest, PosesSetTheirTriggers) {
    // The weight is raised first so that the 0 below shows a real change. No step lies between, so
    // PlayDeath has to cut the layer at once and not fade it.
    animator->SetLayerWeight(hitLayer, 0.7f);
    anim->PlayDeath();
    EXPECT_EQ(animator->GetLayerWeight(hitLayer), 0.0f);
    EXPECT_TRUE(Trigger("Death"));
    anim->PlayWin();
    EXPECT_TRUE(Trigger("Win"));
    anim->PlayUpgrade();
    EXPECT_TRUE(Trigger("Upgrade"));
    EXPECT_TRUE(upgrade->isPlaying());
    anim->SetChoppingLayerWeight(0.4f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(chopLayer), 0.4f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(hitLayer), 0.4f);
}

TEST_F(PlayerAnimTest, ASecondGetHitRestartsTheRiseFromNothing) {
    anim->PlayGetHit();
    EXPECT_TRUE(animator->GetBool("GetHit"));
    StepSeconds(0.12f);
    const float risen = animator->GetLayerWeight(hitLayer);
    ASSERT_GT(risen, 0.5f);
    anim->PlayGetHit();
    Step(1);
    // Had the first rise simply carried on, the weight would now be at or above its earlier value.
    // Falling below half of it within one frame shows that the rise began again from 0.
    EXPECT_LT(animator->GetLayerWeight(hitLayer), risen * 0.5f);
    StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(hitLayer), 1.0f);
    anim->FinishGetHit();
    EXPECT_FALSE(animator->GetBool("GetHit"));
    // FinishGetHit clears the parameter at once, but the layer weight fades out and needs the time
    // stepped here to reach 0.
    StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(hitLayer), 0.0f);
}

TEST_F(PlayerAnimTest, ASingleHitLeavesTheHandFullyHurtUntilStopped) {
    anim->PlayHitHand(false);
    Step(1);
    // It starts halfway between the two hurt looks.
    EXPECT_NEAR(HandWeight(), 50.0f, 1.0f);
    // One second is far longer than the rise from 50 to 100, so this also shows that a single hit
    // holds its end value instead of pulsing back.
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(HandWeight(), 100.0f);
    ExpectColor(material->color(), Red2, "fully hurt");
    EXPECT_TRUE(animator->GetBool("GetHit"));
    // Recovery runs from the hurt colour back to normal.
    anim->StopHitHand(true);
    // After 0.1 s the recovery is still under way, with the weight between its ends. By 0.3 s in
    // total it has finished, and weight and colour are back to normal exactly and within tolerance
    // respectively.
    StepSeconds(0.1f);
    EXPECT_GT(HandWeight(), 0.0f);
    EXPECT_LT(HandWeight(), 100.0f);
    StepSeconds(0.2f);
    EXPECT_EQ(HandWeight(), 0.0f);
    ExpectColor(material->color(), Normal, "recovered");
    // Stopping the hand leaves the hit layer alone.
    EXPECT_TRUE(animator->GetBool("GetHit"));
}

TEST_F(PlayerAnimTest, ALoopingHitPulsesUntilResetWhichRestoresTheHandAtOnce) {
    anim->PlayHitHand(true);
    // The two extremes start at the wrong ends of the range, so the first sample replaces them.
    float low = 100.0f;
    float high = 0.0f;
    Step(2);
    for (int i = 0; i < 120; ++i) {
        Step(1);
        low = std::min(low, HandWeight());
        high = std::max(high, HandWeight());
    }
    // The pulse swings between the half hurt look at 50 and the full one at 100 and never returns
    // to a normal hand while it loops. The 120 sampled frames have to come close to both ends.
    EXPECT_GE(low, 50.0f - 1e-3f);
    EXPECT_LT(low, 55.0f);
    EXPECT_GT(high, 95.0f);
    EXPECT_LE(high, 100.0f);
    anim->Reset();
    EXPECT_EQ(HandWeight(), 0.0f);
    ExpectColor(material->color(), Normal, "reset");
    // A pulse that outlived Reset would write to the hand again during these frames.
    Step(30);
    EXPECT_EQ(HandWeight(), 0.0f);
    ExpectColor(material->color(), Normal, "after reset");
}

// One swing can strike two trees with no axe: the hurt hand is started twice in a frame, once or
// looping. Stopping the hand then must stop every pulse, not only the newest one.
TEST_F(PlayerAnimTest, AHurtHandStartedTwiceStopsAtOnce) {
    struct Case {
        bool firstLoops;
        bool secondLoops;
        bool reset;  // stop by a level load rather than at the end of the swing
    };
    // The hand is shared by all the cases, and each one ends with it normal, which gives the next
    // a clean start.
    const Case cases[] = {{true, true, true},  {true, false, true},  {false, true, true},
                          {true, true, false}, {true, false, false}, {false, false, false}};
    for (const Case& c : cases) {
        anim->PlayHitHand(c.firstLoops);
        anim->PlayHitHand(c.secondLoops);
        StepSeconds(0.25f);
        if (c.reset) {
            anim->Reset();
        } else {
            anim->StopHitHand(true);
        }
        // Long enough for the recovery to finish and for a leftover pulse to show itself, as that
        // would lift the weight above 0 again.
        StepSeconds(1.0f);
        EXPECT_EQ(HandWeight(), 0.0f) << c.firstLoops << c.secondLoops << c.reset;
        ExpectColor(material->color(), Normal, "stopped");
    }
}

TEST_F(PlayerAnimTest, StoppingANormalHandWithTheAnimationKeepsItNormal) {
    // The recovery normally starts from the hurt colour. On a hand that was never hurt that would
    // flash red, so each of the next 20 frames is checked, not just the last.
    anim->StopHitHand(true);
    for (int i = 0; i < 20; ++i) {
        Step(1);
        EXPECT_EQ(HandWeight(), 0.0f);
        ExpectColor(material->color(), Normal, "normal");
    }
}

TEST_F(PlayerAnimTest, ResetRebindsTheControllerAndCutsTheHitFade) {
    anim->PlayChoppingTree();
    anim->PlayGetHit();
    // Three frames leave the hit fade partly done. If Reset did not stop it, the 20 frames after
    // would carry the layer weight upwards.
    Step(3);
    anim->Reset();
    EXPECT_FALSE(animator->GetBool("Chop"));
    EXPECT_FALSE(animator->GetBool("GetHit"));
    Step(20);
    EXPECT_EQ(animator->GetLayerWeight(hitLayer), 0.0f);
    EXPECT_EQ(animator->GetLayerWeight(chopLayer), 0.0f);
}

TEST_F(PlayerAnimTest, FootstepsOfTheAnimationAreLightPulses) {
    // Setting Walk moves the base layer to the state whose clip calls OnStep at 0.25 s, and 0.45 s
    // leaves room for the change of state before it.
    animator->SetBool("Walk", true);
    StepSeconds(0.45f);
    ASSERT_FALSE(haptics->Requested().empty());
    EXPECT_EQ(haptics->Requested().front(), engine::HapticPreset::LightImpact);
}

// The movement picks run or idle every frame of play by the body's forward speed.
class RunOrIdleTest : public PlayerAnimTest {};

TEST_F(RunOrIdleTest, BelowThreeTenthsOfAUnitPerSecondTheCharacterStands) {
    engine::RegisterPhysicsTypes();
    auto* managers = Make("Managers");
    auto* game = managers->AddComponent<Quorvel::GameManager>();
    // The manager is only needed to hold the Started state; disabled, it gets no frame updates of
    // its own.
    game->SetEnabled(false);
    game->SetCurrentGameState(Quorvel::GameState::Started);
    auto* input = Make("Input")->AddComponent<Quorvel::MouseInputController>();

    struct Case {
        float forwardSpeed;
        bool runs;
    };
    // The limit itself counts as running, as 0.29 stands and 0.3 runs. The size of the speed
    // decides and not its sign, so -0.5 runs too.
    const Case cases[] = {{0.0f, false}, {0.29f, false}, {0.3f, true}, {5.0f, true}, {-0.5f, true}};
    for (const Case& c : cases) {
        auto* body = Make("Body");
        body->SetActive(false);
        auto* rb = body->AddComponent<engine::Rigidbody>();
        rb->SetUseGravity(false);
        auto* movement = body->AddComponent<Quorvel::PlayerMovement>();
        bridgewood_test::Author(
            *movement, "PlayerMovement",
            R"({"_rigidbody": "rb", "_animationController": "anim", "_inputController": "input"})",
            {{"rb", rb}, {"anim", anim}, {"input", input}});
        // Content may only author a speed above 0; the development view can set any.
        engine::Registry::Instance()
            .Find("PlayerMovement")
            ->FindField("_forwardSpeed")
            ->setNumber(movement, c.forwardSpeed);
        body->SetActive(true);
        // The animator is shared between the cases and keeps its triggers, so both are cleared to
        // make sure that what is read below was set in this case's single frame.
        animator->ResetTrigger("Run");
        animator->ResetTrigger("Idle");
        Step(1, 0.02f);
        ASSERT_FLOAT_EQ(rb->velocity().z, c.forwardSpeed);
        EXPECT_EQ(Trigger("Run"), c.runs) << c.forwardSpeed;
        EXPECT_EQ(Trigger("Idle"), !c.runs) << c.forwardSpeed;
        // Removed at once, because a body left over from this case would go on setting triggers on
        // the same animator during the next one.
        engine().DestroyImmediate(body);
    }
}

}  // namespace
