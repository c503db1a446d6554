#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Animator.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/core/Time.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/tween/TweenSystem.hpp"
#include "engine/ui/UISystem.hpp"
#include "tests/engine/fx/TestReadContext.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine {
namespace {

// One clip with an event a tenth of a second in.
constexpr const char* kController = R"({
  "type": "AnimatorController", "name": "Wave",
  "clips": [{"name": "Wave", "length": 1, "events": [{"time": 0.1, "function": "Cue"}],
             "bones": {"Arm": {"rotation": [[0, [0, 0, 0]], [1, [90, 0, 0]]]}}}],
  "layers": [{"name": "Base", "defaultState": "Wave",
              "states": [{"name": "Wave", "clip": "Wave"}]}]})";

// Runs `what` on the first trigger contact, as a gate or a pickup does.
struct OnTouch : MonoBehaviour {
    std::function<void()> what;
    void OnTriggerEnter(Collider*) override {
        if (what)
            std::exchange(what, {})();
    }
};

class SystemJoinTest : public testing::EngineFixture {
protected:
    static constexpr float kDt = 0.02f;  // one physics step a frame

    SystemJoinTest() {
        RegisterPhysicsTypes();
        RegisterAnimTypes();
        RegisterUiTypes();
        target = Make("Target")->transform();
        // Something drawn, as in every scene: its system runs after the others in each phase,
        // so the list walked when a new system joins has one left to visit.
        Make("Scenery")->AddComponent<MeshRenderer>();
    }

    // A static trigger at the origin and a kinematic body that enters it on the first step.
    OnTouch* Gate() {
        GameObject* gate = Make("Gate");
        auto* box = gate->AddComponent<BoxCollider>();
        box->SetSize({2, 2, 2});
        box->SetIsTrigger(true);
        GameObject* runner = Make("Runner");
        runner->AddComponent<BoxCollider>();
        runner->AddComponent<Rigidbody>()->SetIsKinematic(true);
        return gate->AddComponent<OnTouch>();
    }

    AnimatorController* Controller() {
        auto c = std::make_unique<AnimatorController>();
        c->SetName("Wave");
        testing::TestReadContext ctx;
        c->ReadJson(Json::parse(kController), ctx);
        EXPECT_TRUE(ctx.errors.empty());
        return static_cast<AnimatorController*>(engine().AddAsset(std::move(c)));
    }

    // A character whose arm the clip raises; `handler` hears its event.
    Animator* Character(Animator::EventHandler handler = {}) {
        GameObject* body = Make("Body");
        arm = Make("Arm", body->transform())->transform();
        auto* animator = body->AddComponent<Animator>();
        animator->SetController(controller ? controller : (controller = Controller()));
        animator->AddEventHandler(
            "Cue", animator, handler ? std::move(handler) : [] {});
        return animator;
    }

    // Moves the target to x = 1 over a second.
    void FirstTween() {
        ASSERT_EQ(engine().GetSystem<tween::TweenSystem>(), nullptr) << "must be the first";
        tween::DOMoveX(target, 1.0f, 1.0f).SetEase(tween::Ease::Linear);
        EXPECT_NE(engine().GetSystem<tween::TweenSystem>(), nullptr);
    }

    // Made inside a callback: the target has not moved by the end of that frame and moves in
    // the next frame's tween phase.
    void ExpectTheTweenAdvancesFromTheNextFrame() {
        EXPECT_EQ(target->position().x, 0.0f);
        Step(1, kDt);
        EXPECT_NEAR(target->position().x, kDt, 1e-5f);
    }

    Transform* target = nullptr;
    Transform* arm = nullptr;
    AnimatorController* controller = nullptr;
};

TEST_F(SystemJoinTest, ATriggerCallbackMakesTheFirstTween) {
    Gate()->what = [this] { FirstTween(); };
    Step(1, kDt);
    ASSERT_NE(engine().GetSystem<tween::TweenSystem>(), nullptr) << "the trigger fired";
    ExpectTheTweenAdvancesFromTheNextFrame();
}

TEST_F(SystemJoinTest, ATriggerCallbackMakesTheFirstAnimator) {
    Animator* animator = nullptr;
    Gate()->what = [&] { animator = Character(); };
    Step(1, kDt);
    ASSERT_NE(animator, nullptr);
    EXPECT_NE(engine().GetSystem<AnimatorSystem>(), nullptr);
    Step(10, kDt);
    EXPECT_GT(arm->localEulerAngles().x, 1.0f) << "the new animator plays";
}

TEST_F(SystemJoinTest, ADelayedCallMakesTheFirstColliderAndAnimator) {
    bool touched = false;
    Animator* animator = nullptr;
    tween::DelayedCall(0.01f, [&] {
        ASSERT_EQ(engine().GetSystem<PhysicsWorld>(), nullptr);
        Gate()->what = [&] { touched = true; };
        animator = Character();
    });
    Step(1, kDt);
    ASSERT_NE(animator, nullptr) << "the call ran";
    EXPECT_FALSE(touched);
    Step(1, kDt);
    EXPECT_TRUE(touched) << "the new colliders take part in the next physics step";
    Step(10, kDt);
    EXPECT_GT(arm->localEulerAngles().x, 1.0f);
}

TEST_F(SystemJoinTest, AnAnimationEventMakesTheFirstTweenAndCollider) {
    bool touched = false;
    Character([&] {
        if (engine().GetSystem<tween::TweenSystem>())
            return;  // the clip loops; once is enough
        FirstTween();
        Gate()->what = [&] { touched = true; };
    });
    while (!engine().GetSystem<tween::TweenSystem>() && Time::frameCount() < 60)
        Step(1, kDt);
    ASSERT_NE(engine().GetSystem<tween::TweenSystem>(), nullptr) << "the event fired";
    ExpectTheTweenAdvancesFromTheNextFrame();
    EXPECT_TRUE(touched);
}

TEST_F(SystemJoinTest, AButtonClickMakesTheFirstTweenAndCollider) {
    GameObject* canvas = Make("Canvas");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    GameObject* go = Make("Button", canvas->transform());
    auto* rect = go->AddComponent<ui::RectTransform>();
    rect->SetSizeDelta({10000, 10000});
    go->AddComponent<ui::Image>();
    bool touched = false;
    auto sub = go->AddComponent<ui::Button>()->onClick.Subscribe([&] {
        FirstTween();
        Gate()->what = [&] { touched = true; };
    });
    PointerDown(0.5f, 0.5f);
    Step(1, kDt);
    PointerUp(0.5f, 0.5f);
    Step(1, kDt);
    ASSERT_NE(engine().GetSystem<tween::TweenSystem>(), nullptr) << "the button was clicked";
    EXPECT_TRUE(touched) << "the new colliders take part in the physics step of the same frame";
    ExpectTheTweenAdvancesFromTheNextFrame();
}

}  // namespace
}  // namespace engine
