#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.hpp"
#include "engine/content/FieldCodec.hpp"

namespace engine::testing {
namespace {

using RC = RigidbodyConstraints;

class BodyTest : public PhysicsFixture {};

TEST_F(BodyTest, EachForceModeChangesVelocityByItsRule) {
    struct Case {
        ForceMode mode;
        Vector3 expected;  // mass 2, start velocity (1, 0, 0), push (4, 0, -6), one 0.02 s step
    };
    const Case cases[] = {
        {ForceMode::Force, {1.0f + 4.0f / 2.0f * kDt, 0, -6.0f / 2.0f * kDt}},
        {ForceMode::Acceleration, {1.0f + 4.0f * kDt, 0, -6.0f * kDt}},
        {ForceMode::Impulse, {1.0f + 4.0f / 2.0f, 0, -6.0f / 2.0f}},
        {ForceMode::VelocityChange, {1.0f + 4.0f, 0, -6.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GameObject* go = Box("Body", {0, 10, 0}, Vector3::one());
        Rigidbody* rb = Body(go, 2.0f, false);
        rb->SetVelocity({1, 0, 0});
        rb->AddForce({4, 0, -6}, c.mode);
        StepPhysics();
        EXPECT_TRUE(Vector3::Approximately(rb->velocity(), c.expected, 1e-4f)) << rb->velocity();
        engine().DestroyImmediate(go);
    }
}

TEST_F(BodyTest, ContinuousForcesLastOneStepAndGravityAddsToThem) {
    GameObject* go = Box("Body", {0, 10, 0}, Vector3::one());
    Rigidbody* rb = Body(go, 1.0f, true);
    rb->AddForce({0, -10, 0}, ForceMode::Force);
    StepPhysics();
    EXPECT_NEAR(rb->velocity().y, (-9.81f - 10.0f) * kDt, 1e-4f);
    StepPhysics();  // the push is gone, gravity stays
    EXPECT_NEAR(rb->velocity().y, (-9.81f - 10.0f) * kDt - 9.81f * kDt, 1e-4f);
    EXPECT_LT(go->transform()->position().y, 10.0f);
}

TEST_F(BodyTest, FrozenAxesHoldUnderForcesAndTorques) {
    GameObject* go = Box("Body", {1, 5, 2}, Vector3::one());
    Rigidbody* rb = Body(go);
    rb->SetConstraints(RC::FreezePositionX | RC::FreezePositionZ | RC::FreezeRotation);
    for (int i = 0; i < 25; ++i) {
        rb->AddForce({30, 0, -30});
        rb->AddForce({5, 0, 5}, ForceMode::Impulse);
        rb->AddTorque({10, 20, 30}, ForceMode::Impulse);
        StepPhysics();
    }
    const Vector3 p = go->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 2.0f);
    EXPECT_LT(p.y, 4.0f);  // y is free and falls
    EXPECT_TRUE(Quaternion::Approximately(go->transform()->rotation(), Quaternion::identity()));
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero());

    // A velocity set on a frozen axis is dropped; lifting the freeze lets it move again while
    // the rotation flags stay.
    rb->SetVelocity({3, 0, 3});
    EXPECT_EQ(rb->velocity().x, 0.0f);
    rb->SetConstraints(rb->constraints() & ~RC::FreezePosition);
    EXPECT_EQ(rb->constraints(), RC::FreezeRotation);
    rb->SetVelocity({3, 0, 3});
    StepPhysics();
    EXPECT_GT(go->transform()->position().x, 1.05f);
    EXPECT_TRUE(Quaternion::Approximately(go->transform()->rotation(), Quaternion::identity()));
}

TEST_F(BodyTest, FreezingYAndTeleportingHoldsTheBodyAtTheNewHeight) {
    Ground();
    GameObject* go = Box("Runner", {0, 3, 0}, Vector3::one());
    Rigidbody* rb = Body(go);
    StepPhysics(10);
    rb->SetConstraints(RC::FreezePositionY | RC::FreezeRotation);
    rb->SetPosition({0, 0, rb->position().z});
    for (int i = 0; i < 20; ++i) {
        rb->AddForce({0, -50, 0});
        rb->AddForce(Vector3(0, 0, 5) - rb->velocity(), ForceMode::VelocityChange);
        StepPhysics();
    }
    EXPECT_FLOAT_EQ(go->transform()->position().y, 0.0f);
    EXPECT_NEAR(go->transform()->position().z, 20 * 5 * kDt, 1e-3f);
    // The hop: a velocity change of 11 straight up once y is free again.
    rb->SetConstraints(RC::FreezeRotation);
    rb->AddForce({0, 11, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().y, 11.0f, 1e-4f);
    StepPhysics();
    EXPECT_GT(go->transform()->position().y, 0.2f);
}

TEST_F(BodyTest, RelativeTorqueSpinsAboutTheBodysOwnAxes) {
    GameObject* go = Box("Piece", {0, 5, 0}, Vector3::one());
    go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // own x is world -z
    Rigidbody* rb = Body(go, 1.0f, false);
    rb->AddRelativeTorque({2, 0, 0}, ForceMode::VelocityChange);
    EXPECT_TRUE(Vector3::Approximately(rb->angularVelocity(), {0, 0, -2}, 1e-4f))
        << rb->angularVelocity();
    rb->SetAngularVelocity(Vector3::zero());
    // An impulse torque divides by the inertia: a unit cube of mass 1 has 1/6 on each axis.
    rb->AddRelativeTorque({0, 1, 0}, ForceMode::Impulse);
    EXPECT_TRUE(Vector3::Approximately(rb->angularVelocity(), {0, 6, 0}, 1e-3f))
        << rb->angularVelocity();
}

// Pieces 1 x 0.5 x 1 stacked on the ground, free only to move up and down.
class ColumnTest : public PhysicsFixture {
protected:
    static constexpr float kPiece = 0.5f;
    std::vector<GameObject*> pieces;

    void BuildColumn(int count) {
        Ground();
        GameObject* tree = Make("Tree");
        for (int i = 0; i < count; ++i) {
            GameObject* p = Box("Piece" + std::to_string(i), {0, kPiece * (i + 0.5f), 0},
                                {1, kPiece, 1}, false, tree->transform());
            Rigidbody* rb = Body(p);
            rb->SetConstraints(RC::FreezePositionX | RC::FreezePositionZ | RC::FreezeRotation);
            pieces.push_back(p);
        }
    }
};

TEST_F(ColumnTest, StandsStillThenSettlesOneSlotLowerWhenTheLowestGoes) {
    BuildColumn(8);
    StepPhysicsSeconds(10.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(pieces[i]->transform()->position().y, kPiece * (i + 0.5f), 0.01f) << i;
    EXPECT_TRUE(pieces[7]->GetComponent<Rigidbody>()->IsSleeping());

    engine().Destroy(pieces[0]);
    StepPhysicsSeconds(1.0f);
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(pieces[i]->transform()->position().y, kPiece * (i - 0.5f), 0.015f) << i;
}

// A resting body sleeps within half a second of coming to rest, so that a level just built is
// not all awake for long; one that still moves, however slowly, stays awake.
TEST_F(ColumnTest, RestingPiecesFallAsleepWithinHalfASecondAndMovingOnesDoNot) {
    BuildColumn(4);
    GameObject* slider = Box("Slider", {0, 5, 10}, Vector3::one());
    Rigidbody* moving = Body(slider, 1.0f, false);
    moving->SetVelocity({0, 0, 0.2f});
    StepPhysicsSeconds(0.6f);
    for (GameObject* p : pieces)
        EXPECT_TRUE(p->GetComponent<Rigidbody>()->IsSleeping()) << p->name();
    StepPhysicsSeconds(2.0f);
    EXPECT_FALSE(moving->IsSleeping());
    EXPECT_NEAR(slider->transform()->position().z, 10 + 0.2f * 2.6f, 0.01f);
}

TEST_F(ColumnTest, ACutPieceThrownOutOfTheColumnLetsTheOthersDrop) {
    BuildColumn(4);
    StepPhysicsSeconds(3.0f);
    Rigidbody* cut = pieces[0]->GetComponent<Rigidbody>();
    cut->SetConstraints(RC::None);
    cut->AddForce({0, 2, 8}, ForceMode::Impulse);
    cut->AddRelativeTorque({1, 2, 0}, ForceMode::Impulse);
    StepPhysicsSeconds(1.0f);
    EXPECT_GT(pieces[0]->transform()->position().z, 3.0f);
    EXPECT_GT(Quaternion::Angle(pieces[0]->transform()->rotation(), Quaternion::identity()), 5.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(pieces[i]->transform()->position().y, kPiece * (i - 0.5f), 0.015f) << i;
}

// Shapes a hair apart touch, also when the shape is one of a body's several colliders: a bush's
// ball resting on the top piece of its column lifts by a hair now and then, and if it lost its
// contact each time it would fall a step, be caught again and never fall asleep.
TEST_F(BodyTest, AColliderAHairAboveItsSupportTouchesItHoweverManyItsBodyHas) {
    struct Case {
        const char* name;
        float below;  // the ball's centre under the body's
        bool wide;    // a second collider, a wide box at the body's centre
    };
    const Case cases[] = {{"a ball at the body's centre", 0, false},
                          {"a ball below the body's centre", 0.76f, false},
                          {"a ball below and a wide box", 0.76f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* support = Box("Support", {0, -0.5f, 0}, {1.5f, 1, 1.5f});
        GameObject* bush = Make("Bush");
        // The ball's bottom 5 mm above the support's top, held still.
        bush->transform()->SetPosition({0, 0.005f + 0.5f + c.below, 0});
        auto* ball = bush->AddComponent<SphereCollider>();
        ball->SetRadius(0.5f);
        ball->SetCenter({0, -c.below, 0});
        if (c.wide)
            bush->AddComponent<BoxCollider>()->SetSize({1.5f, 0.8f, 0.8f});
        Rigidbody* rb = Body(bush, 1.0f, false);
        rb->SetConstraints(RC::FreezeAll);
        Recorder* heard = Listen(bush);
        StepPhysics();
        EXPECT_EQ(heard->Take(), (Log{"CollisionEnter Support", "CollisionStay Support"}));
        StepPhysics(10);
        EXPECT_EQ(heard->Take(), Log(10, "CollisionStay Support"));
        engine().DestroyImmediate(bush);
        engine().DestroyImmediate(support);
    }
}

TEST_F(BodyTest, ASleepingBodyWakesAndFallsOnceItsSupportMovesOrGoes) {
    // However the support leaves, the bush must wake or it floats in the air. Moved away, the
    // pair ends with an exit; disabled or destroyed, it ends silently.
    struct Case {
        const char* name;
        void (*remove)(Engine&, GameObject*);
        bool exits;
        bool destroys;
    };
    const Case cases[] = {
        {"moved by its transform",
         [](Engine&, GameObject* s) {
             s->transform()->SetPosition({0, -20, 0});
         },
         true, false},
        {"collider disabled",
         [](Engine&, GameObject* s) { s->GetComponent<Collider>()->SetEnabled(false); }, false,
         false},
        {"object deactivated", [](Engine&, GameObject* s) { s->SetActive(false); }, false, false},
        {"object destroyed", [](Engine& e, GameObject* s) { e.DestroyImmediate(s); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* support = Box("Support", {0, 0, 0}, {2, 1, 2});
        GameObject* bush = Box("Bush", {0, 1.0f, 0}, Vector3::one());
        Rigidbody* rb = Body(bush);
        Recorder* heard = Listen(bush);
        StepPhysicsSeconds(4.0f);
        ASSERT_TRUE(rb->IsSleeping());
        const float restY = bush->transform()->position().y;
        heard->Take();

        c.remove(engine(), support);
        StepPhysics();
        EXPECT_FALSE(rb->IsSleeping());
        EXPECT_EQ(heard->Take(), c.exits ? Log{"CollisionExit Support"} : Log{});
        StepPhysicsSeconds(0.5f);
        EXPECT_LT(bush->transform()->position().y, restY - 0.5f);
        EXPECT_EQ(heard->Take(), Log{});
        engine().DestroyImmediate(bush);
        if (!c.destroys)
            engine().DestroyImmediate(support);
    }
}

// Asleep, a body is still: no speed is left over from settling, to be read by the game or to
// carry it off when it wakes.
TEST_F(BodyTest, ABodyThatFallsAsleepIsStill) {
    Box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* crate = Box("Crate", {0, 1.5f, 0}, Vector3::one());
    crate->transform()->SetRotation(Quaternion::Euler(0, 0, 10));
    Rigidbody* rb = Body(crate);
    StepPhysicsSeconds(5.0f);
    ASSERT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
}

TEST_F(BodyTest, KinematicBodyFollowsMovePositionAndPushesDynamicOnes) {
    Ground();
    GameObject* pusher = Box("Pusher", {0, 0.5f, -2}, Vector3::one());
    Rigidbody* kin = Body(pusher);
    kin->SetIsKinematic(true);
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, Vector3::one());
    Body(crate);
    StepPhysics(5);
    for (int i = 1; i <= 50; ++i) {
        kin->MovePosition({0, 0.5f, -2.0f + 0.05f * static_cast<float>(i)});
        StepPhysics();
        EXPECT_NEAR(pusher->transform()->position().z, -2.0f + 0.05f * static_cast<float>(i),
                    1e-5f);
    }
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 1e-5f);  // no gravity on it
    EXPECT_GT(crate->transform()->position().z, 0.9f);            // pushed along
    EXPECT_FALSE(kin->IsSleeping());
    EXPECT_EQ(kin->velocity().y, 0.0f);

    // Made kinematic mid-flight, a body stops and stays where it is.
    Rigidbody* crateBody = crate->GetComponent<Rigidbody>();
    crateBody->SetVelocity({0, 5, 0});
    crateBody->SetIsKinematic(true);
    const Vector3 held = crate->transform()->position();
    StepPhysics(10);
    EXPECT_EQ(crate->transform()->position(), held);
    crateBody->SetIsKinematic(false);
    StepPhysics(10);
    EXPECT_LT(crate->transform()->position().y, held.y + 1e-3f);
}

TEST_F(BodyTest, MovingTheTransformTeleportsTheBody) {
    GameObject* go = Box("Body", {0, 5, 0}, Vector3::one());
    Rigidbody* rb = Body(go, 1.0f, false);
    rb->SetVelocity({1, 0, 0});
    StepPhysics();
    go->transform()->SetPosition({10, 5, 0});
    StepPhysics();
    EXPECT_NEAR(go->transform()->position().x, 10.0f + kDt, 1e-4f);
    EXPECT_NEAR(rb->position().x, 10.0f + kDt, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
}

// A body at rest is not written back while nothing moves it, but its transform must still end
// each step where the body is: a parent that moves does not carry a dynamic body, and what the
// game does to the transform is either a teleport or undone by the next step.
TEST_F(BodyTest, ABodyAtRestEndsEachStepWhereItIsWhateverMovedItsTransform) {
    struct Case {
        const char* name;
        void (*touch)(Transform* holder, Transform* body);
        Vector3 after;  // where the body then is
    };
    const Case cases[] = {
        {"its parent moved",
         [](Transform* h, Transform*) {
             h->SetPosition({5, 0, 0});
         },
         {0, 2, 0}},
        {"its parent turned",
         [](Transform* h, Transform*) { h->SetRotation(Quaternion::Euler(0, 0, 90)); },
         {0, 2, 0}},
        {"its own transform moved",
         [](Transform*, Transform* b) {
             b->SetPosition({1, 2, 0});
         },
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* holder = Make("Holder")->transform();
        GameObject* go = Box("Body", {0, 2, 0}, Vector3::one(), false, holder);
        Rigidbody* rb = Body(go, 1.0f, false);
        StepPhysics(3);
        ASSERT_FALSE(rb->IsSleeping());
        c.touch(holder, go->transform());
        StepPhysics();
        EXPECT_EQ(go->transform()->position(), rb->position());
        EXPECT_NEAR((rb->position() - c.after).magnitude(), 0.0f, 1e-5f) << rb->position();
        EXPECT_NEAR(Quaternion::Angle(go->transform()->rotation(), Quaternion::identity()), 0.0f,
                    1e-3f);
        engine().Destroy(holder->gameObject());
        StepPhysics();
    }
}

TEST_F(BodyTest, DestroyedBodyLeavesItsCollidersStatic) {
    Ground();
    GameObject* piece = Box("Piece", {0, 3, 0}, Vector3::one());
    Rigidbody* rb = Body(piece);
    StepPhysics(5);
    auto* box = piece->GetComponent<BoxCollider>();
    EXPECT_EQ(box->attachedRigidbody(), rb);
    box->SetEnabled(false);
    engine().Destroy(rb);
    StepPhysics();  // destroyed at the end of this frame
    EXPECT_EQ(piece->GetComponent<Rigidbody>(), nullptr);
    const Vector3 at = piece->transform()->position();
    StepPhysics(20);
    EXPECT_EQ(piece->transform()->position(), at);
    box->SetEnabled(true);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_EQ(engine().GetSystem<PhysicsWorld>()->bodyCount(), 0u);
}

TEST_F(BodyTest, CollidersOfChildrenJoinTheNearestBodyAbove) {
    GameObject* root = Make("Root");
    root->transform()->SetPosition({0, 10, 0});
    GameObject* child = Box("Child", {0, 10, 1}, Vector3::one(), false, root->transform());
    GameObject* inner = Box("Inner", {0, 10, 2}, Vector3::one(), false, child->transform());
    Rigidbody* innerBody = Body(inner);
    Rigidbody* rootBody = Body(root);  // added after the colliders: it takes them over
    EXPECT_EQ(child->GetComponent<Collider>()->attachedRigidbody(), rootBody);
    EXPECT_EQ(inner->GetComponent<Collider>()->attachedRigidbody(), innerBody);
    StepPhysics(10);
    EXPECT_LT(root->transform()->position().y, 10.0f);
    // The child rides along with its body.
    EXPECT_NEAR(child->transform()->position().y, root->transform()->position().y, 1e-4f);
}

TEST_F(BodyTest, AColliderPutUnderABodyMovesWithItAndNoLongerPushesIt) {
    GameObject* carrier = Box("Carrier", {0, 5, 0}, {2, 1, 2});
    Rigidbody* rb = Body(carrier, 1.0f, false);
    Recorder* heard = Listen(carrier);
    // A loose piece lying inside the carrier's box, then laid into it.
    GameObject* piece = Box("Piece", {0.5f, 5, 0}, {1, 1, 1});
    StepPhysics();
    auto* box = piece->GetComponent<BoxCollider>();
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    piece->transform()->SetParent(carrier->transform(), true);
    heard->Take();
    rb->SetVelocity({1, 0, 0});
    rb->SetAngularVelocity(Vector3());
    const Vector3 start = carrier->transform()->position();
    const Vector3 offset = piece->transform()->localPosition();
    StepPhysics(50);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // The contact of the first step ends; no new one starts and the carrier is not pushed.
    // (The carrier hears it for its own box and, now, as the piece's body.)
    EXPECT_EQ(heard->Take(), (Log{"CollisionExit Piece", "CollisionExit Carrier"}));
    EXPECT_NEAR(carrier->transform()->position().x, start.x + 1.0f, 0.02f);
    EXPECT_NEAR(carrier->transform()->position().y, start.y, 1e-3f);
    EXPECT_NEAR(carrier->transform()->position().z, start.z, 1e-3f);
    EXPECT_NEAR(piece->transform()->localPosition().x, offset.x, 1e-3f);

    // Taken out again, the piece stays where it was left and the carrier goes on without it.
    piece->transform()->SetParent(nullptr, true);
    StepPhysics();
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    const Vector3 left = piece->transform()->position();
    piece->transform()->SetPosition(left + Vector3(0, 10, 0));  // out of the carrier's way
    StepPhysics(10);
    EXPECT_EQ(piece->transform()->position(), left + Vector3(0, 10, 0));
}

TEST_F(BodyTest, InstantiateCopiesTheAuthoredSettings) {
    GameObject* tmpl = engine().CreateTemplate("WoodPiece");
    auto* rb = tmpl->AddComponent<Rigidbody>();
    rb->SetMass(3.0f);
    rb->SetDrag(0.5f);
    rb->SetUseGravity(false);
    rb->SetIsKinematic(true);
    rb->SetConstraints(RC::FreezePositionX | RC::FreezeRotation);
    auto* box = tmpl->AddComponent<BoxCollider>();
    box->SetSize({1, 0.5f, 2});
    box->SetCenter({0, 0.25f, 0});
    box->SetIsTrigger(true);
    auto* cap = tmpl->AddComponent<CapsuleCollider>();
    cap->SetDirection(2);
    cap->SetHeight(3.0f);

    GameObject* copy = engine().Instantiate(tmpl);
    auto* crb = copy->GetComponent<Rigidbody>();
    EXPECT_EQ(crb->mass(), 3.0f);
    EXPECT_EQ(crb->drag(), 0.5f);
    EXPECT_FALSE(crb->useGravity());
    EXPECT_TRUE(crb->isKinematic());
    EXPECT_EQ(crb->constraints(), RC::FreezePositionX | RC::FreezeRotation);
    auto* cbox = copy->GetComponent<BoxCollider>();
    EXPECT_EQ(cbox->size(), Vector3(1, 0.5f, 2));
    EXPECT_EQ(cbox->center(), Vector3(0, 0.25f, 0));
    EXPECT_TRUE(cbox->isTrigger());
    EXPECT_EQ(cbox->attachedRigidbody(), crb);
    EXPECT_EQ(copy->GetComponent<CapsuleCollider>()->direction(), 2);
    EXPECT_EQ(copy->GetComponent<CapsuleCollider>()->height(), 3.0f);
}

struct FakeReadContext : ReadContext {
    std::vector<std::string> errors;
    void Error(const std::string& m) override { errors.push_back(m); }
    void PushPath(const std::string&) override {}
    void PopPath() override {}
    void DeferReference(const std::string&, const char*, std::function<bool(Object*)>) override {}
};

struct FakeWriteContext : WriteContext {
    std::string ReferenceName(const Object*) override { return {}; }
};

TEST(ConstraintsCodec, ReadsNamesListsAndNumbersAndRefusesTheRest) {
    struct Case {
        const char* json;
        bool ok;
        RigidbodyConstraints value;
    };
    const Case cases[] = {
        {R"("FreezeRotation")", true, RC::FreezeRotation},
        {R"(["FreezePositionX", "FreezePositionZ", "FreezeRotation"])", true,
         RC::FreezePositionX | RC::FreezePositionZ | RC::FreezeRotation},
        {R"([])", true, RC::None},
        {"126", true, RC::FreezeAll},
        {R"("FreezeEverything")", false, RC::FreezeAll},
        {R"(["FreezePositionX", 3])", false, RC::FreezeAll},
        {"1", false, RC::FreezeAll},
        {"true", false, RC::FreezeAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        FakeReadContext ctx;
        RigidbodyConstraints v = RC::FreezeAll;
        EXPECT_EQ(FieldCodec<RC>::Read(Json::parse(c.json), v, ctx), c.ok);
        EXPECT_EQ(ctx.errors.empty(), c.ok);
        EXPECT_EQ(v, c.value);
    }
    FakeWriteContext w;
    const RC mixed = RC::FreezePositionX | RC::FreezePositionZ | RC::FreezeRotation;
    FakeReadContext ctx;
    RC back = RC::None;
    ASSERT_TRUE(FieldCodec<RC>::Read(FieldCodec<RC>::Write(mixed, w), back, ctx));
    EXPECT_EQ(back, mixed);
}

// A body driven sideways into a wall every step, the way the runner drives its character: with
// its grip the push holds it on the wall against gravity; without any it slides down and falls.
TEST_F(BodyTest, ABodyWithoutFrictionSlidesDownAWallItIsPushedInto) {
    struct Case {
        float friction;
        bool falls;
    };
    for (const Case& c : {Case{0.5f, false}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.friction);
        GameObject* wall = Box("Wall", {0, 0, 2}, {10, 20, 1});
        GameObject* go = Box("Body", {0, 5, 0}, Vector3::one());
        Rigidbody* rb = Body(go, 1.0f, true);
        rb->SetConstraints(RC::FreezeRotation);
        rb->SetFriction(c.friction);
        for (int i = 0; i < 90; ++i) {
            const Vector3 v = rb->velocity();
            rb->AddForce(Vector3(0, 0, 5.0f - v.z) / kDt, ForceMode::Acceleration);
            StepPhysics();
        }
        if (c.falls)
            EXPECT_LT(go->transform()->position().y, 0.0f);
        else
            EXPECT_GT(go->transform()->position().y, 4.0f);
        engine().DestroyImmediate(go);
        engine().DestroyImmediate(wall);
    }
}

}  // namespace
}  // namespace engine::testing
