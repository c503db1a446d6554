#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"

namespace engine::testing {
namespace {

class QueryTest : public PhysicsFixture {};

TEST_F(QueryTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
    const int ground = Layer("Ground", 8);
    // Centred at y = -0.5 and 1 high, the floor has its top at y = 0. The crate spans 0.5 to 1.5,
    // so it hides the floor from a ray cast down at x = 0.
    GameObject* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor->SetLayer(ground);
    GameObject* crate = Box("Crate", {0, 1, 0}, Vector3::one());  // Default layer, above it
    StepPhysics();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, crate->GetComponent<Collider>());
    // From y = 5 to the crate's top at 1.5 is 3.5.
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    EXPECT_TRUE(Vector3::Approximately(hit.point, {0, 1.5f, 0}, 1e-3f));
    EXPECT_TRUE(Vector3::Approximately(hit.normal, Vector3::up(), 1e-3f));

    // With only Ground in the mask the ray passes through the crate, which would otherwise be hit
    // first, and travels the full 5 down to the floor.
    const uint32_t groundMask = LayerMask::GetMask({"Ground"});
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit, 100.0f, groundMask));
    EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());
    EXPECT_EQ(hit.transform, floor->transform());
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);

    struct Case {
        Vector3 origin;
        Vector3 direction;
        float maxDistance;
        bool hits;
    };
    // These cases share the Ground mask, so the crate does not matter even for origins at its
    // underside. The origin at x = 20 lies beyond the floor's edge at x = 5, and a zero direction
    // counts as a miss.
    const Case cases[] = {
        {{0, 0.49f, 0}, Vector3::down(), 0.5f, true},   // ground within 0.5 below
        {{0, 0.51f, 0}, Vector3::down(), 0.5f, false},  // just too far
        {{0, 0.5f, 0}, Vector3::up(), 100.0f, false},   // nothing on Ground above
        {{20, 0.5f, 0}, Vector3::down(), 100.0f, false},
        {{0, 0.5f, 0}, Vector3::zero(), 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.origin << " " << c.direction);
        EXPECT_EQ(Physics::Raycast(c.origin, c.direction, c.maxDistance, groundMask), c.hits);
    }
}

TEST_F(QueryTest, RaycastNamesTheChildColliderAndItsBody) {
    GameObject* body = Make("Body");
    body->transform()->SetPosition({0, 10, 0});
    Rigidbody* rb = Body(body, 1.0f, false);
    GameObject* left = Box("Left", {-2, 10, 0}, Vector3::one(), false, body->transform());
    GameObject* right = Box("Right", {2, 10, 0}, Vector3::one(), false, body->transform());
    StepPhysics();
    RaycastHit hit;
    // The ray at x = 2 can only meet the right box, which spans 1.5 to 2.5.
    ASSERT_TRUE(Physics::Raycast({2, 20, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, right->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, rb);
    // For a collider below a body, hit.transform is the body's while hit.collider stays the
    // child's. Without a body, as in the test above, it is the collider's own object.
    EXPECT_EQ(hit.transform, body->transform());
    ASSERT_TRUE(Physics::Raycast({-2, 20, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, left->GetComponent<Collider>());

    // A layer change on the child is honoured at once.
    const int hidden = Layer("Hidden", 13);
    left->SetLayer(hidden);
    // No step runs between the layer change and this cast. The mask has every layer bit set but
    // that of Hidden, so the left box must be skipped.
    EXPECT_FALSE(Physics::Raycast({-2, 20, 0}, Vector3::down(), 100.0f, ~(1u << hidden)));
}

TEST_F(QueryTest, TriggersAreHitUnlessTheQueryIgnoresThem) {
    Box("Water", {0, 0, 0}, {2, 2, 2}, true);
    StepPhysics();
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down()));
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down(), 100.0f, Physics::AllLayers,
                                  QueryTriggerInteraction::Ignore));
    // The calls that name no trigger interaction follow this global setting: the same cast that
    // hit the water above now misses it.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down()));
}

TEST_F(QueryTest, BoundsFollowTheTransform) {
    GameObject* go = Box("Box", {1, 2, 3}, {2, 4, 6});
    go->transform()->SetLocalScale({2, 1, 1});
    go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    // Scaling x by 2 makes the box 4 x 4 x 6, and a quarter turn about y swaps x and z, giving 6 x
    // 4 x 4. The bounds are read without a step after the changes.
    const Bounds b = go->GetComponent<Collider>()->bounds();
    EXPECT_TRUE(Vector3::Approximately(b.center, {1, 2, 3}));
    EXPECT_TRUE(Vector3::Approximately(b.size(), {6, 4, 4}, 1e-3f)) << b.size();
}

TEST_F(QueryTest, GravityIsTheWorldsAndCanBeChanged) {
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
    GameObject* go = Box("Body", {0, 10, 0}, Vector3::one());
    Rigidbody* rb = Body(go);
    Physics::SetGravity({0, -20, 0});
    StepPhysics();
    // A body at rest gains gravity times the step length in one step. With gravity off, the second
    // step must neither add to that speed nor take it away.
    EXPECT_NEAR(rb->velocity().y, -20.0f * kDt, 1e-4f);
    rb->SetUseGravity(false);
    StepPhysics();
    EXPECT_NEAR(rb->velocity().y, -20.0f * kDt, 1e-4f);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// A short downward probe near the surface of a very long ground box: a track of a long level.
TEST_F(QueryTest, ShortProbesHitALongGroundAnywhereAlongIt) {
    const int ground = Layer("Ground", 8);
    // Half of 1000 on either side of z = 500 makes the track run from z = 0 to 1000, with x from
    // -3 to 3 and its top at y = 0. The probes below include its very start and points 0.1 from
    // its side.
    Box("Track", {0, -0.5f, 500}, {6, 1, 1000})->SetLayer(ground);
    StepPhysics();
    const uint32_t mask = LayerMask::GetMask({"Ground"});
    for (float z : {0.0f, 1.0f, 137.5f, 499.0f, 800.0f, 999.0f}) {
        for (float x : {-2.9f, 0.0f, 1.7f}) {
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast({x, 0.1f, z}, Vector3::down(), hit, 0.3f, mask))
                << x << ", " << z;
            EXPECT_NEAR(hit.distance, 0.1f, 1e-3f);
        }
        // Starting 0.31 up, a ray of length 0.3 ends 0.01 short of the surface.
        EXPECT_FALSE(Physics::Raycast({0, 0.31f, z}, Vector3::down(), 0.3f, mask)) << z;
    }
}

// A collider is as big as its transform's scale says, also when the scale changes after it was
// made: its own, a parent's, on a static collider, a trigger, a body's own (alone or off its
// middle, as part of a compound) or a body's child.
TEST_F(QueryTest, AColliderFollowsALaterScaleOfItsTransformOrAParent) {
    struct Case {
        const char* name;
        bool body;         // the box is a body's own collider
        bool childOfBody;  // the body is the holder, the box its child
        bool scaleHolder;  // the holder is scaled instead of the box
        bool trigger = false;
        bool offCentre = false;  // the box's centre is off its transform's origin
    };
    const Case cases[] = {
        {"static, own scale", false, false, false},
        {"static, holder scaled", false, false, true},
        {"static trigger, own scale", false, false, false, true},
        {"body, own scale", true, false, false},
        {"body, off-centre, own scale", true, false, false, false, true},
        {"body's trigger, own scale", true, false, false, true},
        {"body's child, own scale", false, true, false},
        {"body's child, body scaled", false, true, true},
        {"body's trigger child, body scaled", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = Make("Holder");
        GameObject* box = Box("Box", {0, 0, 0}, Vector3::one(), c.trigger, holder->transform());
        if (c.offCentre)
            box->GetComponent<BoxCollider>()->SetCenter({0, 0, 0.25f});
        if (c.body)
            Body(box, 1.0f, false);
        if (c.childOfBody)
            Body(holder, 1.0f, false);
        StepPhysics();
        RaycastHit hit;
        EXPECT_FALSE(Physics::Raycast({1.5f, 5, 0}, Vector3::down(), hit));

        (c.scaleHolder ? holder : box)->transform()->SetLocalScale({4, 1, 1});
        StepPhysics();
        ASSERT_TRUE(Physics::Raycast({1.5f, 5, 0}, Vector3::down(), hit));
        EXPECT_EQ(hit.collider, box->GetComponent<Collider>());
        EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
        EXPECT_FALSE(Physics::Raycast({2.5f, 5, 0}, Vector3::down(), hit));

        // Back to its first size.
        (c.scaleHolder ? holder : box)->transform()->SetLocalScale(Vector3::one());
        StepPhysics();
        EXPECT_FALSE(Physics::Raycast({1.5f, 5, 0}, Vector3::down(), hit));
        engine().DestroyImmediate(holder);
        StepPhysics();
    }
}

}  // namespace
}  // namespace engine::testing
