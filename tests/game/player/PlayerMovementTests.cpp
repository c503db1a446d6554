#include <gtest/gtest.h>

#include <cmath>

#include "Authoring.hpp"
#include "EngineFixture.hpp"
#include "engine/core/Camera.hpp"
#include "engine/core/math/Mathf.hpp"
#include "engine/physics/Physics.hpp"
#include "game/core/GameManager.hpp"
#include "game/player/GravityController.hpp"
#include "game/player/MouseInputController.hpp"
#include "game/player/PlayerMovement.hpp"

namespace {

using engine::RigidbodyConstraints;
using engine::Vector3;
using Quorvel::GameState;

// One physics step per frame, so a frame's drag shows in that frame's velocity.
constexpr float Dt = 0.02f;

// A character body steered by the real pointer, with a game manager whose state the test sets.
class PlayerMovementTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::RegisterPhysicsTypes();
        engine().settings().layers[8] = "Ground";

        auto* managerObject = Make("Managers");
        gameManager = managerObject->AddComponent<Quorvel::GameManager>();
        gameManager->SetEnabled(
            false);  // its wiring needs the whole scene; only the state is used here

        auto* cam = Make("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<engine::Camera>();
        input = Make("Input")->AddComponent<Quorvel::MouseInputController>();

        auto* character = Make("Character");
        character->SetActive(false);
        character->transform()->SetPosition({0.0f, 0.0f, 2.0f});
        character->transform()->SetEulerAngles({0.0f, 30.0f, 0.0f});
        body = character->AddComponent<engine::Rigidbody>();
        body->SetUseGravity(false);
        body->SetConstraints(RigidbodyConstraints::FreezeRotation);
        movement = character->AddComponent<Quorvel::PlayerMovement>();
        bridgewood_test::Author(*movement, "PlayerMovement",
                                R"({"_rigidbody": "body", "_inputController": "input"})",
                                {{"body", body}, {"input", input}});
        character->SetActive(true);
    }

    void SetState(GameState s) { gameManager->SetCurrentGameState(s); }
    // The screen x whose input position is `worldX` (input positions are world units on the
    // plane 20 units in front of the camera).
    float ScreenX(float worldX) const {
        const float half = 20.0f * std::tan(camera->fieldOfView * 0.5f * engine::Mathf::Deg2Rad) *
                           camera->aspect();
        return 0.5f + worldX / (2.0f * half);
    }
    void Frame() { Step(1, Dt); }
    // Leaves a drag of `d` world units to be applied by the next frame's physics step.
    void Drag(float from, float d) {
        PointerDown(ScreenX(from), 0.5f);
        Frame();
        PointerMove(ScreenX(from + d), 0.5f);
        Frame();
    }
    void PlaceAt(float x) {
        const Vector3 p = body->position();
        body->SetPosition({x, p.y, p.z});
    }

    Quorvel::GameManager* gameManager = nullptr;
    engine::Camera* camera = nullptr;
    Quorvel::MouseInputController* input = nullptr;
    engine::Rigidbody* body = nullptr;
    Quorvel::PlayerMovement* movement = nullptr;
};

TEST_F(PlayerMovementTest, WithoutADragItRunsStraightOnAtItsSpeed) {
    SetState(GameState::Started);
    body->SetVelocity({3.0f, 0.0f, 0.0f});
    Frame();
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().z, 5.0f, 1e-4f);
    const float z = body->position().z;
    Step(50, Dt);
    EXPECT_NEAR(body->position().z - z, 5.0f, 1e-3f);
}

TEST_F(PlayerMovementTest, TheDragIsCutBackOnlyWhereItWouldCrossASideLimit) {
    struct Case {
        float x;
        float drag;
        float expectedVx;
    };
    const Case cases[] = {
        {0.0f, 0.3f, 0.6f},     // well inside: twice the drag
        {1.5f, 0.3f, 0.2f},     // only 0.1 left to the limit
        {-1.5f, -0.3f, -0.2f},  // the same on the left
        {1.5f, -0.3f, -0.6f},   // back toward the centre: not cut
        {1.6f, 0.5f, 0.0f},     // on the limit
        {1.7f, 0.0f, -0.2f},    // pushed past it: steered back in
    };
    SetState(GameState::Started);
    for (const Case& c : cases) {
        Drag(0.0f, c.drag);
        PlaceAt(c.x);
        Frame();
        EXPECT_NEAR(body->velocity().x, c.expectedVx, 1e-3f) << "x " << c.x << " drag " << c.drag;
        EXPECT_NEAR(body->velocity().z, 5.0f, 1e-4f);
        PointerUp(ScreenX(c.drag), 0.5f);
        Frame();
    }
}

TEST_F(PlayerMovementTest, SteeringAtTheLimitNeverCarriesItPast) {
    SetState(GameState::Started);
    // Swipe after swipe to the right, a unit of drag per frame.
    for (int swipe = 0; swipe < 10; ++swipe) {
        PointerDown(ScreenX(-6.0f), 0.5f);
        Frame();
        for (int i = 1; i <= 12; ++i) {
            PointerMove(ScreenX(-6.0f + static_cast<float>(i)), 0.5f);
            Frame();
            ASSERT_LE(body->position().x, 1.6f + 1e-4f);
        }
        PointerUp(ScreenX(6.0f), 0.5f);
        Frame();
    }
    EXPECT_GT(body->position().x, 1.55f);
}

TEST_F(PlayerMovementTest, ATapClearsTheDragSoMovementStartsOnTheSecondFrame) {
    SetState(GameState::Started);
    // The last release was far to the left; the new touch goes down far to the right.
    PointerDown(ScreenX(-2.0f), 0.5f);
    Frame();
    PointerUp(ScreenX(-2.0f), 0.5f);
    Frame();
    PointerDown(ScreenX(2.0f), 0.5f);
    Frame();  // the tap
    Frame();  // first physics step after the tap: no drag yet
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
    PointerMove(ScreenX(2.25f), 0.5f);
    Frame();
    Frame();
    EXPECT_NEAR(body->velocity().x, 0.5f, 1e-3f);
}

TEST_F(PlayerMovementTest, InputOffStopsTheBodyControlAndClearsTheDrag) {
    SetState(GameState::Started);
    PointerDown(ScreenX(0.0f), 0.5f);
    Frame();
    movement->DisableInput();
    EXPECT_FALSE(movement->enabled());
    EXPECT_FALSE(input->IsInputEnabled());
    // While off the body keeps whatever velocity it has and the dragging finger is ignored.
    body->SetVelocity({1.0f, 0.0f, 0.5f});
    PointerMove(ScreenX(1.0f), 0.5f);
    Frame();
    EXPECT_NEAR(body->velocity().x, 1.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().z, 0.5f, 1e-4f);
    // Back on during the same touch: moves are measured from where the finger already is.
    movement->EnableInput();
    EXPECT_TRUE(input->IsInputEnabled());
    Frame();
    Frame();
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().z, 5.0f, 1e-4f);
}

TEST_F(PlayerMovementTest, OnlyTheRunningStatesMoveTheBody) {
    struct Case {
        GameState state;
        bool moves;
    };
    const Case cases[] = {{GameState::Waiting, false},     {GameState::Started, true},
                          {GameState::Failed, false},      {GameState::Bonus, false},
                          {GameState::BonusStarted, true}, {GameState::Completed, false}};
    for (const Case& c : cases) {
        SetState(c.state);
        body->SetVelocity({0.0f, 0.0f, 1.0f});
        Frame();
        EXPECT_NEAR(body->velocity().z, c.moves ? 5.0f : 1.0f, 1e-4f)
            << Quorvel::GameStateName(c.state);
    }
}

TEST_F(PlayerMovementTest, BonusModeFreezesWidensAndLastsUntilTheNextReset) {
    body->SetConstraints(RigidbodyConstraints::FreezeRotationX);
    movement->SetBonusMode();
    EXPECT_FALSE(movement->enabled());
    EXPECT_FALSE(input->IsInputEnabled());
    EXPECT_EQ(body->constraints(),
              RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezePosition);
    movement->UnlockPlayerPosition();
    EXPECT_EQ(body->constraints(), RigidbodyConstraints::FreezeRotationX);
    movement->EnableInput();
    SetState(GameState::BonusStarted);

    struct Case {
        bool afterReset;
        float x;
        float drag;
        float expectedVx;
    };
    const Case cases[] = {
        {false, 2.9f, 0.3f, 0.2f},  // bonus limit 3
        {false, 1.5f, 0.3f, 0.6f},  // the run's limit no longer applies
        {true, 1.5f, 0.3f, 0.2f},   // reset: back to 1.6
        {true, 2.9f, 0.0f, -2.6f},  // and pulled back inside it
    };
    for (const Case& c : cases) {
        if (c.afterReset) {
            movement->Reset();
            // Reset leaves the input switch alone.
            EXPECT_TRUE(movement->enabled());
        }
        Drag(0.0f, c.drag);
        PlaceAt(c.x);
        Frame();
        EXPECT_NEAR(body->velocity().x, c.expectedVx, 1e-3f)
            << (c.afterReset ? "after reset" : "bonus") << " x " << c.x;
        PointerUp(ScreenX(c.drag), 0.5f);
        Frame();
    }
}

TEST_F(PlayerMovementTest, ResetPutsTheCharacterBackAndLetsForcesActAgain) {
    SetState(GameState::Started);
    Step(20, Dt);
    body->SetIsKinematic(true);
    movement->DisableInput();
    movement->Reset();
    EXPECT_NEAR(body->position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(body->position().z, 2.0f, 1e-5f);
    EXPECT_NEAR(movement->transform()->eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(movement->enabled());
    // It stays put after the next physics step: the body was moved, not just its transform.
    Frame();
    EXPECT_NEAR(body->position().z, 2.0f + body->velocity().z * Dt, 1e-3f);
}

TEST_F(PlayerMovementTest, ItIsGroundedOnlyOverTheGroundLayerWithinHalfAUnit) {
    SetState(GameState::Started);
    auto* ground = Make("Ground");
    auto* box = ground->AddComponent<engine::BoxCollider>();
    box->SetSize({10.0f, 1.0f, 100.0f});
    struct Case {
        int layer;
        float bodyY;  // the ground's top is at y = 0
        bool grounded;
    };
    const Case cases[] = {{8, 0.0f, true}, {8, 0.45f, true}, {8, 0.6f, false}, {0, 0.0f, false}};
    for (const Case& c : cases) {
        ground->SetLayer(c.layer);
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        const Vector3 p = body->position();
        body->SetPosition({p.x, c.bodyY, p.z});
        Frame();
        Frame();
        EXPECT_EQ(movement->IsGrounded(), c.grounded) << "layer " << c.layer << " y " << c.bodyY;
    }
    // Input off stops the probe: the flag keeps its last value.
    body->SetPosition({0.0f, 0.0f, body->position().z});
    ground->SetLayer(8);
    Frame();  // the layer change reaches physics at this step; the probe sees it next time
    Frame();
    ASSERT_TRUE(movement->IsGrounded());
    movement->DisableInput();
    body->SetPosition({0.0f, 5.0f, body->position().z});
    Frame();
    EXPECT_TRUE(movement->IsGrounded());
}

class GravityControllerTest : public engine::testing::EngineFixture {};

TEST_F(GravityControllerTest, PushesDownEveryPhysicsStepInItsForceMode) {
    engine::RegisterPhysicsTypes();
    struct Case {
        const char* fields;
        float expectedVy;  // after one 0.02 s step, mass 2
    };
    const Case cases[] = {
        {R"({})", -9.81f / 2.0f * 0.02f},  // plain force by default
        {R"({"_forceMode": "Acceleration"})", -9.81f * 0.02f},
        {R"({"_forceMode": "Impulse", "_gravityFactor": 1})", -0.5f},
        {R"({"_forceMode": "VelocityChange", "_gravityFactor": 1})", -1.0f},
    };
    for (const Case& c : cases) {
        auto* go = Make("Body");
        go->SetActive(false);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetMass(2.0f);
        auto* gravity = go->AddComponent<Quorvel::GravityController>();
        bridgewood_test::Author(*gravity, "GravityController", c.fields);
        go->SetActive(true);
        Step(1, 0.02f);
        EXPECT_NEAR(rb->velocity().y, c.expectedVy, 1e-5f) << c.fields;
        // Switched off (as on the bridge) it pushes no more.
        gravity->SetEnabled(false);
        const float vy = rb->velocity().y;
        Step(3, 0.02f);
        EXPECT_NEAR(rb->velocity().y, vy, 1e-6f) << c.fields;
        engine().DestroyImmediate(go);
    }
}

}  // namespace
