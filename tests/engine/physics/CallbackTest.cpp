#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <utility>

#include "PhysicsFixture.hpp"
#include "engine/core/Log.hpp"
#include "engine/physics/bullet/CollisionConfig.hpp"

namespace engine::testing {
namespace {

class CallbackTest : public PhysicsFixture {
protected:
    // A kinematic sensor body placed by its transform, and a static trigger box at the origin.
    GameObject* gate = nullptr;
    GameObject* mover = nullptr;
    Recorder* gateLog = nullptr;
    Recorder* moverLog = nullptr;

    void BuildGateAndMover() {
        gate = Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
        gateLog = Listen(gate);
        mover = Box("Mover", {0, 0, -5}, Vector3::one());
        Body(mover)->SetIsKinematic(true);
        moverLog = Listen(mover);
    }
};

TEST_F(CallbackTest, TriggerEnterStayExitFollowThePhysicsSteps) {
    BuildGateAndMover();
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), Log{});

    mover->transform()->SetPosition({0, 0, 0});
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), (Log{"TriggerEnter Mover", "TriggerStay Mover"}));
    EXPECT_EQ(moverLog->Take(), (Log{"TriggerEnter Gate", "TriggerStay Gate"}));

    StepPhysics(2);
    EXPECT_EQ(gateLog->Take(), (Log{"TriggerStay Mover", "TriggerStay Mover"}));
    moverLog->Take();

    mover->transform()->SetPosition({0, 0, 5});
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), Log{"TriggerExit Mover"});
    EXPECT_EQ(moverLog->Take(), Log{"TriggerExit Gate"});
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), Log{});

    // Two steps in one frame: each gets its callbacks.
    mover->transform()->SetPosition({0, 0, 0});
    Step(1, 2 * kDt);
    EXPECT_EQ(gateLog->Take(),
              (Log{"TriggerEnter Mover", "TriggerStay Mover", "TriggerStay Mover"}));
}

TEST_F(CallbackTest, CallbacksReachBothObjectsAndTheBodysObjectEvenWhenDisabled) {
    GameObject* gateObj = Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
    Recorder* gateRec = Listen(gateObj);
    gateRec->SetEnabled(false);  // disabled behaviours still hear
    GameObject* player = Make("Player");
    player->transform()->SetPosition({0, 0, -5});
    Body(player)->SetIsKinematic(true);
    Recorder* playerRec = Listen(player);
    GameObject* sensor = Box("Sensor", {0, 0, -5}, Vector3::one(), true, player->transform());
    Recorder* sensorRec = Listen(sensor);

    player->transform()->SetPosition({0, 0, 0});
    StepPhysics();
    const Log expected{"TriggerEnter Gate", "TriggerStay Gate"};
    EXPECT_EQ(sensorRec->Take(), expected);
    EXPECT_EQ(playerRec->Take(), expected);
    EXPECT_EQ(gateRec->Take(), (Log{"TriggerEnter Sensor", "TriggerStay Sensor"}));
}

TEST_F(CallbackTest, TwoStaticCollidersNeverMakeAPair) {
    GameObject* water = Box("Water", {0, 0, 0}, {4, 1, 4}, true);
    Recorder* waterLog = Listen(water);
    GameObject* ground = Box("Ground", {0, 0, 0}, {10, 1, 10});
    Recorder* groundLog = Listen(ground);
    StepPhysics(3);
    water->transform()->SetPosition({1, 0, 0});  // moving one changes nothing
    StepPhysics(3);
    EXPECT_EQ(waterLog->Take(), Log{});
    EXPECT_EQ(groundLog->Take(), Log{});
    EXPECT_EQ(engine().GetSystem<PhysicsWorld>()->pairCount(), 0u);
}

TEST_F(CallbackTest, ADisabledColliderEndsItsPairsSilentlyAndReenablingStartsANewOne) {
    BuildGateAndMover();
    mover->transform()->SetPosition({0, 0, 0});
    StepPhysics();
    gateLog->Take();
    moverLog->Take();

    gate->GetComponent<Collider>()->SetEnabled(false);
    StepPhysics(2);
    EXPECT_EQ(gateLog->Take(), Log{});
    EXPECT_EQ(moverLog->Take(), Log{});

    gate->GetComponent<Collider>()->SetEnabled(true);
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), (Log{"TriggerEnter Mover", "TriggerStay Mover"}));
    EXPECT_EQ(moverLog->Take(), (Log{"TriggerEnter Gate", "TriggerStay Gate"}));

    // Destroyed or deactivated: the same silence.
    mover->SetActive(false);
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), Log{});
    EXPECT_EQ(moverLog->Take(), Log{});
    mover->SetActive(true);
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), (Log{"TriggerEnter Mover", "TriggerStay Mover"}));
    engine().Destroy(mover);
    StepPhysics(2);
    EXPECT_EQ(gateLog->Take(), (Log{"TriggerStay Mover"}));  // destroyed at the end of frame 1
}

// Disables the other collider from inside the callback: nothing more of that pair may arrive.
class Disabler : public Behaviour {
public:
    int calls = 0;
    void OnTriggerEnter(Collider* other) override {
        ++calls;
        other->SetEnabled(false);
    }
    void OnTriggerStay(Collider*) override { ++calls; }
};

TEST_F(CallbackTest, APairEndedInsideACallbackSendsNothingMore) {
    BuildGateAndMover();
    auto* d = gate->AddComponent<Disabler>();
    mover->transform()->SetPosition({0, 0, 0});
    StepPhysics();
    EXPECT_EQ(d->calls, 1);
    EXPECT_EQ(moverLog->Take(), Log{});  // the mover's side of that step is dropped too
    EXPECT_FALSE(mover->GetComponent<Collider>()->enabled());
}

// Disables the other collider from inside its first callback only.
class OnceDisabler : public Behaviour {
public:
    bool armed = true;
    void OnTriggerEnter(Collider* other) override {
        if (std::exchange(armed, false))
            other->SetEnabled(false);
    }
};

// A collider switched off leaves its place to the next one made or switched on, inside a
// callback or out of it; none of them inherits the pairs of another.
TEST_F(CallbackTest, CollidersSwitchedOffAndOnOrMadeAfterwardsStartTheirOwnPairs) {
    BuildGateAndMover();
    auto* d = gate->AddComponent<OnceDisabler>();
    mover->transform()->SetPosition({0, 0, 0});
    StepPhysics();
    ASSERT_FALSE(d->armed);
    ASSERT_FALSE(mover->GetComponent<Collider>()->enabled());
    gateLog->Take();
    moverLog->Take();

    GameObject* late = Box("Late", {0, 0, 0}, Vector3::one());
    Body(late)->SetIsKinematic(true);
    Recorder* lateLog = Listen(late);
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), (Log{"TriggerEnter Late", "TriggerStay Late"}));
    EXPECT_EQ(lateLog->Take(), (Log{"TriggerEnter Gate", "TriggerStay Gate"}));
    EXPECT_EQ(moverLog->Take(), Log{});

    // Swings: the mover's collider off and on again, the late one staying in.
    auto* moverBox = mover->GetComponent<Collider>();
    for (int swing = 0; swing < 3; ++swing) {
        moverBox->SetEnabled(true);
        StepPhysics();
        EXPECT_EQ(gateLog->Take(),
                  (Log{"TriggerStay Late", "TriggerEnter Mover", "TriggerStay Mover"}))
            << swing;
        EXPECT_EQ(moverLog->Take(), (Log{"CollisionEnter Late", "CollisionStay Late",
                                         "TriggerEnter Gate", "TriggerStay Gate"}))
            << swing;
        moverBox->SetEnabled(false);
        StepPhysics();
        EXPECT_EQ(gateLog->Take(), Log{"TriggerStay Late"}) << swing;
        EXPECT_EQ(moverLog->Take(), Log{}) << swing;
    }
    // The late one stayed in the gate all along.
    const Log lateHeard = lateLog->Take();
    EXPECT_EQ(std::count(lateHeard.begin(), lateHeard.end(), "TriggerStay Gate"), 6);
    EXPECT_EQ(std::count(lateHeard.begin(), lateHeard.end(), "TriggerEnter Gate"), 0);
    EXPECT_EQ(std::count(lateHeard.begin(), lateHeard.end(), "TriggerExit Gate"), 0);
}

// Destroys its own object at once from inside the callback.
class Vanisher : public Behaviour {
public:
    void OnTriggerEnter(Collider*) override {
        gameObject()->engine().DestroyImmediate(gameObject());
    }
};

TEST_F(CallbackTest, AnObjectDestroyedAtOnceInsideACallbackHearsNothingMore) {
    // Two bodies, each with a static trigger of its own in the gate; the first body's gate
    // vanishes on contact.
    GameObject* gone = Box("Gone", {0, 0, 0}, {2, 2, 2}, true);
    gone->AddComponent<Vanisher>();
    Listen(gone);  // after the vanisher: would be called on freed memory
    BuildGateAndMover();
    mover->transform()->SetPosition({0, 0, 0});
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), (Log{"TriggerEnter Mover", "TriggerStay Mover"}));
    Log heard = moverLog->Take();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TriggerEnter Gone"), 0);
    StepPhysics();
    EXPECT_EQ(gateLog->Take(), Log{"TriggerStay Mover"});
    EXPECT_EQ(moverLog->Take(), Log{"TriggerStay Gate"});
}

TEST_F(CallbackTest, SolidContactsReportTheOtherSideAndNormalsPointAway) {
    GameObject* ground = Ground();
    ground->SetTag("Ground");
    Recorder* groundLog = Listen(ground);
    GameObject* bush = Box("Bush", {0, 0.7f, 0}, Vector3::one());
    Rigidbody* rb = Body(bush);
    Recorder* bushLog = Listen(bush);
    StepPhysics(15);
    Log log = bushLog->Take();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "CollisionEnter Ground");
    EXPECT_EQ(log[1], "CollisionStay Ground");
    EXPECT_EQ(groundLog->Take()[0], "CollisionEnter Bush");

    const Collision& onBush = bushLog->collisions.front();
    EXPECT_EQ(onBush.gameObject, ground);
    EXPECT_TRUE(onBush.gameObject->CompareTag("Ground"));
    EXPECT_EQ(onBush.rigidbody, nullptr);
    ASSERT_GT(onBush.contactCount(), 0);
    EXPECT_NEAR(onBush.GetContact(0).normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(onBush.GetContact(0).point.y, 0.0f, 0.02f);
    EXPECT_GT(onBush.relativeVelocity.y, 0.0f);  // the ground comes up at the falling bush
    const Collision& onGround = groundLog->collisions.front();
    EXPECT_EQ(onGround.rigidbody, rb);
    EXPECT_NEAR(onGround.GetContact(0).normal.y, -1.0f, 1e-3f);

    rb->SetIsKinematic(true);
    rb->MovePosition({0, 5, 0});
    StepPhysics();
    EXPECT_EQ(bushLog->Take(), Log{"CollisionExit Ground"});
    EXPECT_TRUE(bushLog->collisions.back().contacts.empty());
}

// A body of several colliders touches the ground with each: every collider's object hears its
// own contacts, with itself as this collider and the points under it.
TEST_F(CallbackTest, EachColliderOfABodyHearsItsOwnContacts) {
    GameObject* ground = Ground();
    GameObject* raft = Make("Raft");
    raft->transform()->SetPosition({0, 0.45f, 0});
    struct Side {
        const char* name;
        float x;
        GameObject* go = nullptr;
        Recorder* log = nullptr;
    };
    Side sides[] = {{"Left", -1.5f}, {"Middle", 0.0f}, {"Right", 1.5f}};
    for (Side& side : sides) {
        side.go = Box(side.name, {side.x, 0.45f, 0}, {1, 1, 1}, false, raft->transform());
        side.log = Listen(side.go);
    }
    Body(raft);
    StepPhysics(10);
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        ASSERT_FALSE(side.log->collisions.empty());
        const Collision& last = side.log->collisions.back();
        EXPECT_EQ(last.gameObject, ground);
        ASSERT_EQ(last.contactCount(), 4);
        Collider* own = side.go->GetComponent<BoxCollider>();
        for (const ContactPoint& cp : last.contacts) {
            EXPECT_EQ(cp.thisCollider, own);
            EXPECT_EQ(cp.otherCollider, ground->GetComponent<BoxCollider>());
            EXPECT_NEAR(cp.point.x, side.x, 0.51f);
            EXPECT_NEAR(cp.normal.y, 1.0f, 1e-3f);
        }
    }
}

// A listener that first changes what rests (its body's mass brings its resting pairs back to be
// looked at; other colliders taken away end theirs: pairs move in the world's table) and only
// then looks at its own contacts sees its own pair, as its side sees it.
struct ClearsTheFloorThenLooks : Behaviour {
    std::vector<Collider*> others;
    std::vector<ContactPoint> seen;
    Collider* ground = nullptr;
    void OnCollisionStay(const Collision& c) override {
        if (!seen.empty())
            return;
        GetComponent<Rigidbody>()->SetMass(2.0f);
        for (Collider* o : others)
            o->SetEnabled(false);
        seen.assign(c.contacts.begin(), c.contacts.end());
        ground = c.collider;
    }
};

TEST_F(CallbackTest, ContactsReadAfterTheCallbackMovedThePairsAreStillItsOwn) {
    GameObject* ground = Ground();
    std::vector<GameObject*> crates;
    for (int i = 0; i < 6; ++i) {
        crates.push_back(Box("Crate" + std::to_string(i), {3.0f * i, 0.5f, 0}, Vector3::one()));
        Body(crates.back());
        // Heard too, but not the last, or its recorder's copy would take the points first.
        if (i < 5)
            Listen(crates.back());
    }
    Listen(ground);
    StepPhysicsSeconds(1.0f);
    // The last crate made hears last; it takes the others' colliders away first.
    auto* looker = crates.back()->AddComponent<ClearsTheFloorThenLooks>();
    for (size_t i = 0; i + 1 < crates.size(); ++i)
        looker->others.push_back(crates[i]->GetComponent<BoxCollider>());
    StepPhysics();
    ASSERT_EQ(looker->ground, ground->GetComponent<BoxCollider>());
    ASSERT_EQ(looker->seen.size(), 4u);
    Collider* own = crates.back()->GetComponent<BoxCollider>();
    for (const ContactPoint& cp : looker->seen) {
        EXPECT_NEAR(cp.normal.y, 1.0f, 1e-3f);
        EXPECT_NEAR(cp.point.y, 0.0f, 0.02f);
        EXPECT_NEAR(cp.point.x, 15.0f, 0.51f);
        EXPECT_EQ(cp.thisCollider, own);
        EXPECT_EQ(cp.otherCollider, looker->ground);
    }
}

TEST_F(CallbackTest, TheLayerMatrixGovernsContactsAndTriggers) {
    const int wood = Layer("Wood", 9);
    const int chopped = Layer("ChoppedWood", 10);
    engine().settings().SetLayersCollide(wood, chopped, false);
    GameObject* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor->SetLayer(wood);
    GameObject* sensor = Box("Sensor", {3, 0.5f, 0}, {2, 2, 2}, true);
    sensor->SetLayer(wood);
    Recorder* sensorLog = Listen(sensor);

    GameObject* falling = Box("Falling", {0, 1, 0}, Vector3::one());
    falling->SetLayer(chopped);
    Body(falling);
    GameObject* inSensor = Box("InSensor", {3, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    inSensor->SetLayer(chopped);
    Body(inSensor, 1.0f, false);
    StepPhysics(30);
    EXPECT_LT(falling->transform()->position().y, -0.5f);  // fell through the floor
    EXPECT_EQ(sensorLog->Take(), Log{});

    GameObject* resting = Box("Resting", {0, 1, 0}, Vector3::one());
    Body(resting);  // Default layer meets Wood
    StepPhysics(30);
    EXPECT_NEAR(resting->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(CallbackTest, TagAndLayerChangesAreSeenAtTheNextStep) {
    const int wood = Layer("Wood", 9);
    const int choppingWood = Layer("ChoppingWood", 11);
    const int collector = Layer("Collector", 12);
    engine().settings().SetLayersCollide(choppingWood, collector, false);
    GameObject* bag = Box("Bag", {0, 0, 0}, {2, 2, 2}, true);
    bag->SetLayer(collector);

    struct TagReader : Behaviour {
        std::vector<std::string> seen;
        void OnTriggerStay(Collider* other) override { seen.push_back(other->tag()); }
    };
    auto* reader = bag->AddComponent<TagReader>();
    Recorder* bagLog = Listen(bag);

    GameObject* piece = Box("Piece", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    piece->SetTag("Wood");
    piece->SetLayer(wood);
    Body(piece, 1.0f, false);
    StepPhysics();
    EXPECT_EQ(bagLog->Take(), (Log{"TriggerEnter Piece", "TriggerStay Piece"}));

    piece->SetTag("Untagged");
    piece->SetLayer(choppingWood);
    StepPhysics();
    EXPECT_EQ(bagLog->Take(), Log{"TriggerExit Piece"});

    piece->SetTag("ChoppedWood");
    piece->SetLayer(collector);
    StepPhysics();
    EXPECT_EQ(bagLog->Take(), (Log{"TriggerEnter Piece", "TriggerStay Piece"}));
    EXPECT_EQ(reader->seen, (std::vector<std::string>{"Wood", "ChoppedWood"}));
}

TEST_F(CallbackTest, AMovedStaticTriggerIsFoundAtItsNewPlaceOnTheNextStep) {
    Ground();
    GameObject* piece = Box("Piece", {0, 0.5f, 0}, Vector3::one());
    Rigidbody* rb = Body(piece);
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());

    GameObject* gateObj = Box("Gate", {0, 0.5f, 20}, {2, 2, 0.5f}, true);
    Recorder* log = Listen(gateObj);
    StepPhysics();
    EXPECT_EQ(log->Take(), Log{});
    gateObj->transform()->SetPosition({0, 0.5f, 0});  // slid in during the frame
    StepPhysics();
    EXPECT_EQ(log->Take(), (Log{"TriggerEnter Piece", "TriggerStay Piece"}));
    gateObj->transform()->SetPosition({0, 0.5f, 20});
    StepPhysics();
    EXPECT_EQ(log->Take(), Log{"TriggerExit Piece"});
}

TEST_F(CallbackTest, AChildTriggerTravelsWithItsBody) {
    Ground();
    GameObject* player = Box("Player", {0, 0.5f, 0}, Vector3::one());
    Rigidbody* rb = Body(player);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject* chopper =
        Box("Chopper", {0, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f}, true, player->transform());
    Recorder* chopperLog = Listen(chopper);
    Recorder* playerLog = Listen(player);
    GameObject* piece = Box("Wood", {0, 0.5f, 3.0f}, {0.4f, 0.4f, 0.4f}, true);
    piece->SetTag("Wood");
    StepPhysics(5);
    chopperLog->Take();

    // Run forward at 5 units per second: the chopper's front (z + 1.25) reaches the piece's
    // back (2.8) after the body has gone 1.55 units, near step 16.
    int enteredAt = -1;
    for (int i = 1; i <= 40 && enteredAt < 0; ++i) {
        rb->AddForce(Vector3(0, 0, 5) - Vector3(0, 0, rb->velocity().z), ForceMode::VelocityChange);
        StepPhysics();
        for (const auto& line : chopperLog->Take())
            if (line == "TriggerEnter Wood")
                enteredAt = i;
    }
    EXPECT_GE(enteredAt, 15);
    EXPECT_LE(enteredAt, 18);
    EXPECT_NEAR(chopper->transform()->position().z - player->transform()->position().z, 1.0f,
                1e-4f);
    bool playerHeard = false;
    for (const auto& line : playerLog->Take())
        playerHeard |= line == "TriggerStay Wood";
    EXPECT_TRUE(playerHeard);
}

// A trigger on the body's own object follows the body's pose as physics writes it back, one
// step behind as a child's does; a solid box of the same body meets the gate later.
TEST_F(CallbackTest, ATriggerOnTheBodysOwnObjectTravelsWithIt) {
    GameObject* runner = Box("Runner", {0, 5, 0}, {0.5f, 0.5f, 0.5f});
    auto* reach = runner->AddComponent<SphereCollider>();
    reach->SetRadius(1.0f);
    reach->SetIsTrigger(true);
    Rigidbody* rb = Body(runner, 1.0f, false);
    Recorder* log = Listen(runner);
    Box("Gate", {6, 5, 0}, Vector3::one());
    rb->SetVelocity({10, 0, 0});  // 0.2 a step: the reach (centre 4.5 away) meets it near step 23
    int enteredAt = -1;
    int touchedAt = -1;
    for (int i = 1; i <= 40; ++i) {
        StepPhysics();
        for (const auto& line : log->Take()) {
            if (line == "TriggerEnter Gate" && enteredAt < 0)
                enteredAt = i;
            if (line == "CollisionEnter Gate" && touchedAt < 0)
                touchedAt = i;
        }
    }
    EXPECT_GE(enteredAt, 22);
    EXPECT_LE(enteredAt, 24);
    EXPECT_GT(touchedAt, enteredAt);
}

TEST_F(CallbackTest, ARestingPairHearsStayOnEveryStepWhileTheBodySleeps) {
    GameObject* ground = Ground();
    Recorder* groundLog = Listen(ground);
    GameObject* bush = Box("Bush", {0, 0.5f, 0}, Vector3::one());
    Rigidbody* rb = Body(bush);
    Recorder* bushLog = Listen(bush);
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());
    bushLog->Take();
    groundLog->Take();
    bushLog->collisions.clear();

    StepPhysics(3);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(bushLog->Take(), Log(3, "CollisionStay Ground"));
    EXPECT_EQ(groundLog->Take(), Log(3, "CollisionStay Bush"));
    ASSERT_EQ(bushLog->collisions.size(), 3u);
    ASSERT_GT(bushLog->collisions.back().contactCount(), 0);
    EXPECT_NEAR(bushLog->collisions.back().GetContact(0).normal.y, 1.0f, 1e-3f);

    // Two sleeping bodies stacked: their own pair keeps reporting too.
    GameObject* top = Box("Top", {3, 1.5f, 0}, Vector3::one());
    Rigidbody* topBody = Body(top);
    GameObject* bottom = Box("Bottom", {3, 0.5f, 0}, Vector3::one());
    Body(bottom);
    Recorder* topLog = Listen(top);
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(topBody->IsSleeping());
    topLog->Take();
    StepPhysics(2);
    EXPECT_EQ(topLog->Take(), Log(2, "CollisionStay Bottom"));
}

// A body made of two children on different layers: each child meets the world by its own layer.
TEST_F(CallbackTest, EachColliderOfABodyFollowsItsOwnLayer) {
    const int ghost = Layer("Ghost", 9);
    const int floorLayer = Layer("Floor", 8);
    engine().settings().SetLayersCollide(ghost, floorLayer, false);
    for (bool ghostFirst : {true, false}) {
        SCOPED_TRACE(ghostFirst ? "ghost child first" : "solid child first");
        GameObject* floor = Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
        floor->SetLayer(floorLayer);
        // Triggers on the floor's layer, each around one child's place only.
        GameObject* leftGate = Box("LeftGate", {-2, 1.5f, 0}, {1.5f, 1, 1.5f}, true);
        leftGate->SetLayer(floorLayer);
        Recorder* leftLog = Listen(leftGate);
        GameObject* rightGate = Box("RightGate", {2, 1.5f, 0}, {1.5f, 1, 1.5f}, true);
        rightGate->SetLayer(floorLayer);
        Recorder* rightLog = Listen(rightGate);

        GameObject* body = Make("Body");
        body->transform()->SetPosition({0, 1.5f, 0});
        GameObject* first =
            Box(ghostFirst ? "Ghost" : "Solid", {ghostFirst ? -2.0f : 2.0f, 1.5f, 0},
                Vector3::one(), false, body->transform());
        GameObject* second =
            Box(ghostFirst ? "Solid" : "Ghost", {ghostFirst ? 2.0f : -2.0f, 1.5f, 0},
                Vector3::one(), false, body->transform());
        (ghostFirst ? first : second)->SetLayer(ghost);
        Rigidbody* rb = Body(body, 1.0f, false);
        rb->SetConstraints(RigidbodyConstraints::FreezeRotation);

        StepPhysics();
        // The ghost child (left) passes unseen; the solid one (right) is seen.
        EXPECT_EQ(leftLog->Take(), Log{});
        EXPECT_EQ(rightLog->Take(), (Log{"TriggerEnter Solid", "TriggerStay Solid"}));

        RaycastHit hit;
        EXPECT_FALSE(Physics::Raycast({-2, 5, 0}, Vector3::down(), hit, 10.0f,
                                      LayerMask::GetMask({"Default"})));
        ASSERT_TRUE(Physics::Raycast({-2, 5, 0}, Vector3::down(), hit, 10.0f,
                                     LayerMask::GetMask({"Ghost"})));
        EXPECT_EQ(hit.collider->gameObject()->name(), "Ghost");

        // Falling, the body lands on its solid child; the ghost one would let it through.
        rb->SetUseGravity(true);
        StepPhysicsSeconds(2.0f);
        EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.02f);

        for (GameObject* go : {body, floor, leftGate, rightGate})
            engine().DestroyImmediate(go);
        StepPhysics();
    }
}

// Room for touching pairs is made up front for a level's worth; a pile with more than that
// still has every pair found, told, ended and found again (Bullet takes the rest as they come).
TEST_F(CallbackTest, PairsPastTheRoomMadeUpFrontAreToldLikeTheFirst) {
    GameObject* ground = Ground();
    constexpr int kSide = 34;
    static_assert(kSide * kSide > physics_detail::CollisionConfig::kPooledPairs);
    std::vector<Recorder*> logs;
    for (int x = 0; x < kSide; ++x)
        for (int z = 0; z < kSide; ++z) {
            GameObject* box = Box("Box", {1.1f * x - 18.0f, 0.5f, 1.1f * z - 18.0f}, {1, 1, 1});
            Body(box);
            logs.push_back(Listen(box));
        }
    auto heardOnce = [&](const std::string& line) {
        int told = 0;
        for (Recorder* log : logs) {
            const Log heard = log->Take();
            told += std::count(heard.begin(), heard.end(), line) == 1 ? 1 : 0;
        }
        return told;
    };
    StepPhysics(3);
    EXPECT_EQ(heardOnce("CollisionEnter Ground"), kSide * kSide);
    ground->transform()->SetPosition({0, -20, 0});
    StepPhysics(3);
    EXPECT_EQ(heardOnce("CollisionExit Ground"), kSide * kSide);
    ground->transform()->SetPosition({0, -0.5f, 0});
    StepPhysics(3);
    EXPECT_EQ(heardOnce("CollisionEnter Ground"), kSide * kSide);
}

// Bodies piled into one place touch pairwise: past the world's limit no more pairs are made, one
// warning says so, and the world steps on instead of taking
// memory for every pair. Pairs that end make room again.
TEST_F(CallbackTest, PairsPastTheLimitAreNotMadeAndOneWarningSaysSo) {
    std::vector<std::string> warnings;
    SetCoreLogSink([&](LogLevel level, const std::string& m) {
        if (level == LogLevel::Warning)
            warnings.push_back(m);
    });
    auto& world = engine().GetOrAddSystem<PhysicsWorld>();
    EXPECT_EQ(world.maxPairs(), 65536u);
    world.SetMaxPairs(100);
    std::vector<GameObject*> pile;
    for (int i = 0; i < 40; ++i) {  // 780 pairs if all were made
        GameObject* box = Box("Box", {0.01f * i, 0.5f, 0}, {1, 1, 1}, true);
        Body(box, 1.0f, false);
        pile.push_back(box);
    }
    StepPhysics(5);
    EXPECT_LE(world.pairCount(), 100u);
    EXPECT_GT(world.pairCount(), 0u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("100 pairs"), std::string::npos) << warnings[0];

    // Room made again: the five left pair once they are looked at again, as they move.
    for (size_t i = 0; i + 5 < pile.size(); ++i)
        engine().Destroy(pile[i]);
    StepPhysics();
    for (size_t i = pile.size() - 5; i < pile.size(); ++i)
        pile[i]->transform()->SetPosition({0.01f * static_cast<float>(i), 0.5f, 3});
    StepPhysics(2);
    EXPECT_EQ(world.pairCount(), 10u) << "the five left all touch";
    SetCoreLogSink(nullptr);
    EXPECT_EQ(warnings.size(), 1u);
}

// Bullet numbers each proxy it ever makes afresh: what the world keeps per proxy must go with the
// proxy, or a long run that makes and removes objects level after level grows without end.
TEST_F(CallbackTest, ObjectsMadeAndRemovedForEverLeaveNothingBehind) {
    Ground();
    auto round = [this] {
        std::vector<GameObject*> made;
        for (int i = 0; i < 150; ++i) {
            GameObject* box = Box("Piece", {0.3f * (i % 20), 0.5f, 0.3f * (i / 20)}, {1, 1, 1});
            Body(box);
            made.push_back(box);
        }
        StepPhysics();
        for (GameObject* o : made)
            engine().Destroy(o);
        StepPhysics();
    };
    for (int i = 0; i < 10; ++i)
        round();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 120; ++i)
        round();
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 32 * 1024) << "the heap grew by " << (after - before) << " bytes";
}

}  // namespace
}  // namespace engine::testing
