/*
 * Tests how a tree of transforms turns local values into world poses and back, and how parents,
 * sibling order and active state affect it. Most tests build a small hierarchy through the
 * fixture, change one part and compare the result with values worked out by hand; rotations of 90
 * or 180 degrees keep those exact enough to do on paper. The last two tests deal with world poses
 * that are kept between reads: they read a pose first, then change something above it, and use the
 * change counter to see that the news arrived.
 */
#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "engine/core/Engine.hpp"

using namespace engine;

namespace {
// Compares each component on its own rather than the distance between the points. A failure is
// reported at these lines and not at the caller's, so both vectors are printed.
void ExpectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

class TransformTest : public engine::testing::EngineFixture {};
}  // namespace

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    Transform* parent = Make("Parent")->transform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    Transform* child = Make("Child", parent)->transform();
    // Scale applies first, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), a quarter
    // turn about y makes it (2, 0, 0), and the parent's position makes it (12, 0, 0).
    child->SetLocalPosition({0, 0, 1});

    // The parent's forward is world right, scaled by 2.
    ExpectVec(child->position(), {12, 0, 0});
    ExpectVec(child->forward(), Vector3::right());
    ExpectVec(child->right(), Vector3::back());
    ExpectVec(child->up(), Vector3::up());
    ExpectVec(child->lossyScale(), {2, 2, 2});

    // The same steps undone in reverse: (10, 4, 0) minus the parent's position is (0, 4, 0),
    // turning back leaves it as it is, and halving gives (0, 2, 0).
    child->SetPosition({10, 4, 0});
    ExpectVec(child->localPosition(), {0, 2, 0});
    // To cancel the parent's 90 degrees the local turn must be -90, which reads back as 270. The
    // angle is in degrees, hence the looser tolerance.
    child->SetRotation(Quaternion::identity());
    ExpectVec(child->localEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST_F(TransformTest, PointAndDirectionTransformsRoundTrip) {
    Transform* t = Make()->transform();
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalRotation(Quaternion::Euler(20, 40, 60));
    // Different scales per axis together with a tilted rotation make the order of the steps
    // matter, so an inverse that undid them in the wrong order would not return p.
    t->SetLocalScale({2, 3, 4});
    const Vector3 p{0.5f, -1, 2};
    ExpectVec(t->InverseTransformPoint(t->TransformPoint(p)), p);
    ExpectVec(t->InverseTransformDirection(t->TransformDirection(p)), p);
    ExpectVec(t->InverseTransformVector(t->TransformVector(p)), p);
    // Directions ignore scale and position.
    EXPECT_NEAR(t->TransformDirection(Vector3::forward()).magnitude(), 1.0f, 1e-5f);
    // The local origin is moved by position alone, so it lands exactly on the transform's own
    // position.
    ExpectVec(t->TransformPoint(Vector3::zero()), {1, 2, 3});
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalValues) {
    Transform* a = Make("A")->transform();
    a->SetPosition({5, 0, 0});
    a->SetRotation(Quaternion::Euler(0, 90, 0));
    a->SetLocalScale({2, 1, 1});
    Transform* b = Make("B")->transform();
    b->SetPosition({1, 2, 3});
    b->SetRotation(Quaternion::Euler(0, 45, 0));

    b->SetParent(a);  // keeps the world pose
    ExpectVec(b->position(), {1, 2, 3});
    EXPECT_TRUE(Quaternion::Approximately(b->rotation(), Quaternion::Euler(0, 45, 0)));

    Transform* c = Make("C")->transform();
    c->SetLocalPosition({1, 0, 0});
    c->SetParent(a, false);  // keeps the local values
    ExpectVec(c->localPosition(), {1, 0, 0});
    // The local (1, 0, 0) is stretched to (2, 0, 0) by a's x scale, turned to (0, 0, -2) and moved
    // by (5, 0, 0).
    ExpectVec(c->position(), {5, 0, -2});

    b->SetParent(nullptr);
    ExpectVec(b->position(), {1, 2, 3});
    EXPECT_EQ(b->parent(), nullptr);
    // c is already a child of a, so this would close a loop, and a walk up the parents would not
    // end.
    EXPECT_THROW(a->SetParent(c), std::logic_error);  // no cycles
}

TEST_F(TransformTest, ChildOrderAndFind) {
    Transform* root = Make("Root")->transform();
    Transform* c1 = Make("One", root)->transform();
    Transform* c2 = Make("Two", root)->transform();
    Transform* c3 = Make("Three", root)->transform();
    Transform* deep = Make("Deep", c2)->transform();
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->GetChild(0), c1);
    EXPECT_EQ(c3->GetSiblingIndex(), 2);
    // Moving one child shifts the others without changing their relative order. The children go
    // from One, Two, Three to Three, One, Two, then back to One, Two, Three, and the last move
    // gives Two, One, Three.
    c3->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), c3);
    EXPECT_EQ(root->GetChild(1), c1);
    c3->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(2), c3);
    c1->SetSiblingIndex(1);
    EXPECT_EQ(root->GetChild(0), c2);
    // Names separated by slashes lead down one level each; a name that is not there gives null
    // rather than an error.
    EXPECT_EQ(root->Find("Two/Deep"), deep);
    EXPECT_EQ(root->Find("Two/Nope"), nullptr);
    EXPECT_TRUE(deep->IsChildOf(root));
    EXPECT_EQ(deep->root(), root);
}

TEST_F(TransformTest, RotateTranslateAndLookAt) {
    Transform* t = Make()->transform();
    t->Rotate({0, 90, 0});
    t->Translate({0, 0, 2});  // along its own forward, now world right
    ExpectVec(t->position(), {2, 0, 0});
    t->Translate({0, 0, 1}, Space::World);
    ExpectVec(t->position(), {2, 0, 1});
    // The target lies straight ahead along world z from (2, 0, 1), so the quarter turn made
    // earlier must be gone from the forward direction.
    t->LookAt({2, 0, 10});
    ExpectVec(t->forward(), Vector3::forward());
    t->SetPosition(Vector3::zero());
    // Half a turn about a vertical axis through (1, 0, 0) carries the origin to the opposite side,
    // at (2, 0, 0).
    t->RotateAround(Vector3{1, 0, 0}, Vector3::up(), 180);
    ExpectVec(t->position(), {2, 0, 0});
}

TEST_F(TransformTest, ActiveInHierarchyFollowsParents) {
    GameObject* parent = Make("P");
    GameObject* child = Make("C", parent->transform());
    EXPECT_TRUE(child->activeInHierarchy());
    parent->SetActive(false);
    // The child's own flag is untouched by its parent; the state in the hierarchy needs the
    // parents to be active as well. That is why moving the child under an active object brings it
    // back without a SetActive call.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    GameObject* other = Make("O");
    child->transform()->SetParent(other->transform());
    EXPECT_TRUE(child->activeInHierarchy());
}

TEST_F(TransformTest, AKeptWorldPoseFollowsEveryChangeAboveIt) {
    // Each change is made after the whole chain has been read, so a kept pose that missed it
    // would read stale.
    Transform* root = Make("Root")->transform();
    Transform* middle = Make("Middle", root)->transform();
    Transform* leaf = Make("Leaf", middle)->transform();
    middle->SetLocalPosition({0, 1, 0});
    leaf->SetLocalPosition({0, 0, 1});
    Transform* other = Make("Other")->transform();
    other->SetLocalPosition({5, 0, 0});

    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer; the transforms
        // reach them as arguments.
        void (*change)(Transform* root, Transform* middle, Transform* other);
        Vector3 leafPosition;
        Vector3 leafScale;
    };
    const Case cases[] = {
        {"root moved",
         [](Transform* r, Transform*, Transform*) {
             r->SetLocalPosition({3, 0, 0});
         },
         {3, 1, 1},
         {1, 1, 1}},
        {"root turned",
         [](Transform* r, Transform*, Transform*) {
             r->SetLocalRotation(Quaternion::Euler(0, 90, 0));
         },
         {1, 1, 0},
         {1, 1, 1}},
        {"middle scaled",
         [](Transform*, Transform* m, Transform*) {
             m->SetLocalScale({2, 2, 2});
         },
         {0, 1, 2},
         {2, 2, 2}},
        {"middle put under another parent, keeping its local values",
         [](Transform*, Transform* m, Transform* o) { m->SetParent(o, false); },
         {5, 1, 1},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes whatever the previous case did, so each case starts from the same chain. The
        // false in SetParent keeps middle's local (0, 1, 0) while it returns from the other
        // parent.
        root->SetLocalPosition(Vector3::zero());
        root->SetLocalRotation(Quaternion::identity());
        middle->SetParent(root, false);
        middle->SetLocalScale(Vector3::one());
        // This read is part of the setup, not just a check: it brings the leaf's kept pose up to
        // date, so the change that follows has something to make stale.
        ExpectVec(leaf->position(), {0, 1, 1});
        const uint32_t before = leaf->worldChangeCount();
        c.change(root, middle, other);
        // Asks for a different count, not for a particular one, so a change may raise it by more
        // than one.
        EXPECT_NE(leaf->worldChangeCount(), before);
        ExpectVec(leaf->position(), c.leafPosition);
        ExpectVec(leaf->lossyScale(), c.leafScale);
    }

    // Setting what is already there is no change.
    const uint32_t settled = leaf->worldChangeCount();
    // Writing an equal value must not mark the poses below as changed, or whoever watches the
    // counter would react to nothing.
    middle->SetLocalPosition(middle->localPosition());
    EXPECT_EQ(leaf->worldChangeCount(), settled);
}

TEST_F(TransformTest, PositionAndRotationSetTogetherAreOneChangeAndReadBackAsGiven) {
    Transform* root = Make("Root")->transform();
    root->SetLocalPosition({1, 2, 3});
    root->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    root->SetLocalScale({2, 2, 2});
    Transform* middle = Make("Middle", root)->transform();
    middle->SetLocalPosition({0, 1, 0});
    middle->SetLocalRotation(Quaternion::Euler(30, 0, 0));
    Transform* t = Make("T", middle)->transform();
    Transform* child = Make("Child", t)->transform();
    child->SetLocalPosition({0, 0, 1});

    // The same local values as setting the two one after the other.
    Transform* twin = Make("Twin", middle)->transform();
    const Vector3 p{4, -1, 2};
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    twin->SetPosition(p);
    twin->SetRotation(q);
    (void)child->position();
    // Taken after the child's pose was read, so the poses are settled and the count moves for the
    // next call alone.
    const uint32_t before = t->worldChangeCount();
    t->SetPositionAndRotation(p, q);
    EXPECT_EQ(t->worldChangeCount(), before + 1);
    // Compared without a tolerance: the combined call has to arrive at the same bits as the two
    // separate ones.
    EXPECT_EQ(t->localPosition(), twin->localPosition());
    EXPECT_EQ(t->localRotation(), twin->localRotation());
    // Exact equality holds if the given pose is kept as it is. Worked out again from the local
    // values through two rotated parents, it could differ by rounding.
    EXPECT_EQ(t->position(), p);
    EXPECT_EQ(t->rotation(), q.normalized());
    ExpectVec(t->lossyScale(), {2, 2, 2});
    // The root's scale of 2 reaches down to the child, so its local (0, 0, 1) lies 2 units away
    // along the direction given by q.
    ExpectVec(child->position(), p + q * Vector3(0, 0, 2));

    // Set while a parent was stale, the kept pose still follows the next change above it.
    middle->SetLocalPosition({0, 3, 0});
    t->SetPositionAndRotation(p, q);
    // The root's y goes from 2 to 12 with its rotation and scale unchanged, so everything below it
    // shifts by exactly (0, 10, 0).
    root->SetLocalPosition({1, 12, 3});
    ExpectVec(t->position(), p + Vector3(0, 10, 0));
    ExpectVec(child->position(), p + Vector3(0, 10, 0) + q * Vector3(0, 0, 2));
}
