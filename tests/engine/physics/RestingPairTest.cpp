#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "PhysicsFixture.hpp"

namespace engine::testing {
namespace {

// Pairs whose sides all sleep are put aside after each step; these pin that nothing a game
// hears changes for it: Stay goes on, waking ends or goes on, a new listener hears it.
class RestingPairTest : public PhysicsFixture {
protected:
    int Count(const Log& log, const std::string& line) {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
};

TEST_F(RestingPairTest, AListenerAddedToASleepingBodyHearsItsRestingPairAndItsEnd) {
    GameObject* ground = Ground();
    GameObject* bush = Box("Bush", {0, 0.5f, 0}, Vector3::one());
    Rigidbody* rb = Body(bush);
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());

    // Nobody heard the pair while it came to rest; a component added now hears it at once.
    Recorder* bushLog = Listen(bush);
    Recorder* groundLog = Listen(ground);
    StepPhysics(2);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(bushLog->Take(), Log(2, "CollisionStay Ground"));
    EXPECT_EQ(groundLog->Take(), Log(2, "CollisionStay Bush"));

    // The support goes away under the sleeping bush: it wakes, falls and the pair ends.
    ground->transform()->SetPosition({0, -10, 0});
    StepPhysics(3);
    EXPECT_FALSE(rb->IsSleeping());
    const Log heard = bushLog->Take();
    EXPECT_EQ(Count(heard, "CollisionExit Ground"), 1);
    EXPECT_LT(bush->transform()->position().y, 0.5f);
    EXPECT_EQ(Count(groundLog->Take(), "CollisionExit Bush"), 1);
}

TEST_F(RestingPairTest, ARestingBodyMadeKinematicAndLiftedEndsItsPair) {
    Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, Vector3::one());
    Rigidbody* rb = Body(crate);
    Recorder* log = Listen(crate);
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());
    log->Take();

    // A kinematic body never sleeps, so its pairs are looked at again from the next step.
    rb->SetIsKinematic(true);
    crate->transform()->SetPosition({0, 3, 0});
    StepPhysics();
    EXPECT_EQ(log->Take(), Log{"CollisionExit Ground"});
}

// Three sleeping stacks of three: the pairs of the untouched stacks go on resting while the
// middle one is taken apart and comes to rest again, each pair told to its own two sides.
TEST_F(RestingPairTest, StacksRestAndWakeApartFromEachOther) {
    Ground();
    GameObject* boxes[3][3];
    Recorder* logs[3][3];
    Rigidbody* bodies[3][3];
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 3; ++k) {
            const std::string name = "S" + std::to_string(s) + "B" + std::to_string(k);
            boxes[s][k] = Box(name, {4.0f * s, 0.5f + k, 0}, Vector3::one());
            bodies[s][k] = Body(boxes[s][k]);
            bodies[s][k]->SetConstraints(RigidbodyConstraints::FreezePositionX |
                                         RigidbodyConstraints::FreezePositionZ |
                                         RigidbodyConstraints::FreezeRotation);
            logs[s][k] = Listen(boxes[s][k]);
        }
    StepPhysicsSeconds(4.0f);
    for (auto& stack : bodies)
        for (Rigidbody* rb : stack)
            ASSERT_TRUE(rb->IsSleeping());
    auto below = [&](int s, int k) {
        return k == 0 ? std::string("Ground") : boxes[s][k - 1]->name();
    };
    auto expectResting = [&](int s, int steps) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(boxes[s][k]->name());
            const Log heard = logs[s][k]->Take();
            EXPECT_EQ(Count(heard, "CollisionStay " + below(s, k)), steps);
            if (k < 2) {
                EXPECT_EQ(Count(heard, "CollisionStay " + boxes[s][k + 1]->name()), steps);
            }
            EXPECT_EQ(heard.size(), static_cast<size_t>(k < 2 ? 2 * steps : steps));
        }
    };
    for (auto& stack : logs)
        for (Recorder* r : stack)
            r->Take();
    StepPhysics(2);
    for (int s = 0; s < 3; ++s)
        expectResting(s, 2);

    // The middle stack loses its middle box: that pair ends silently, the top one falls.
    boxes[1][1]->GetComponent<BoxCollider>()->SetEnabled(false);
    StepPhysics();
    EXPECT_EQ(Count(logs[1][0]->Take(), "CollisionExit S1B1"), 0);
    EXPECT_FALSE(bodies[1][2]->IsSleeping());
    StepPhysicsSeconds(1.0f);
    const Log landed = logs[1][2]->Take();
    EXPECT_EQ(Count(landed, "CollisionEnter S1B0"), 1);
    EXPECT_EQ(Count(landed, "CollisionExit S1B1"), 0);
    EXPECT_NEAR(boxes[1][2]->transform()->position().y, 1.5f, 0.05f);
    for (int s : {0, 2})
        expectResting(s, 51);
}

// A component whose class writes no callback is not told; one that writes a single callback,
// itself, through a base or out of view, is told as before, on a resting pair too.
struct Mute : Behaviour {};
struct StayHeard : Behaviour {
    int stays = 0;
    void OnCollisionStay(const Collision&) override { ++stays; }
};
struct StayHeardThroughBase : StayHeard {};
class StayHidden : public Behaviour {
public:
    int stays = 0;

private:
    void OnCollisionStay(const Collision&) override { ++stays; }
};
static_assert(!ComponentSteps::HearsPhysics<Mute>());
static_assert(ComponentSteps::HearsPhysics<StayHeard>());
static_assert(ComponentSteps::HearsPhysics<StayHeardThroughBase>());
static_assert(ComponentSteps::HearsPhysics<StayHidden>());
static_assert(ComponentSteps::HearsPhysics<Recorder>());

static_assert(ComponentSteps::PhysicsCallbacks<StayHeard>() == Component::kCollisionStay);
static_assert(ComponentSteps::PhysicsCallbacks<StayHidden>() == Component::kCollisionStay);
static_assert(ComponentSteps::PhysicsCallbacks<Recorder>() == Component::kEveryPhysicsCallback);

// Only an Enter and an Exit are written: a resting pile sends nothing at all between the two.
struct EnterExitHeard : Behaviour {
    Log log;
    void OnCollisionEnter(const Collision& c) override {
        log.push_back("Enter " + c.gameObject->name());
    }
    void OnCollisionExit(const Collision& c) override {
        log.push_back("Exit " + c.gameObject->name());
    }
};
struct TriggerStayHeard : Behaviour {
    int stays = 0;
    void OnTriggerStay(Collider*) override { ++stays; }
};
static_assert(ComponentSteps::PhysicsCallbacks<EnterExitHeard>() ==
              (Component::kCollisionEnter | Component::kCollisionExit));

TEST_F(RestingPairTest, AnEventIsSentOnlyWhereACallbackForItIsWritten) {
    GameObject* ground = Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, Vector3::one());
    Rigidbody* rb = Body(crate);
    auto* heard = crate->AddComponent<EnterExitHeard>();
    // A trigger's Stay is no collision's Stay: the ground's listener is never told of the crate.
    auto* triggerStays = ground->AddComponent<TriggerStayHeard>();
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());
    EXPECT_EQ(heard->log, Log{"Enter Ground"});
    StepPhysics(2);
    EXPECT_EQ(engine().GetSystem<PhysicsWorld>()->eventCount(), 0u);

    // What it writes still comes: the ground goes, the crate wakes, falls and the pair ends.
    ground->transform()->SetPosition({0, -10, 0});
    StepPhysics(3);
    EXPECT_EQ(heard->log, (Log{"Enter Ground", "Exit Ground"}));
    EXPECT_EQ(triggerStays->stays, 0);

    // A component that writes Stay, added while the crate rests again, is told at once.
    ground->transform()->SetPosition({0, 0, 0});
    crate->transform()->SetPosition({0, 0.5f, 0});
    rb->SetVelocity(Vector3::zero());
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());
    auto* stays = crate->AddComponent<StayHeard>();
    StepPhysics(2);
    EXPECT_EQ(stays->stays, 2);
}

TEST_F(RestingPairTest, AComponentThatWritesOneCallbackHearsItBesideOnesThatWriteNone) {
    Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, Vector3::one());
    Rigidbody* rb = Body(crate);
    crate->AddComponent<Mute>();
    auto* direct = crate->AddComponent<StayHeard>();
    crate->AddComponent<Mute>();
    auto* viaBase = crate->AddComponent<StayHeardThroughBase>();
    auto* hidden = crate->AddComponent<StayHidden>();
    StepPhysicsSeconds(4.0f);
    ASSERT_TRUE(rb->IsSleeping());
    const int before = direct->stays;
    EXPECT_GT(before, 0);
    EXPECT_EQ(viaBase->stays, before);
    EXPECT_EQ(hidden->stays, before);

    StepPhysics(3);
    EXPECT_EQ(direct->stays, before + 3);
    EXPECT_EQ(viaBase->stays, before + 3);
    EXPECT_EQ(hidden->stays, before + 3);
}

// What a callback does to the other side of a resting pair is seen before that side is told,
// in the same step: a listener destroyed at once is not called, one added is, an object made
// inactive hears nothing.
struct Meddler : Behaviour {
    std::function<void()> onTopStay;
    void OnCollisionStay(const Collision& c) override {
        if (c.gameObject->name() == "Top" && onTopStay)
            std::exchange(onTopStay, nullptr)();
    }
};

TEST_F(RestingPairTest, WhatACallbackChangesOnTheOtherSideIsSeenBeforeItIsTold) {
    struct Case {
        const char* name;
        // Returns the listener it added, if any.
        std::function<StayHeard*(Engine&, GameObject* top, Recorder* log)> change;
        int staysOfTheKeptListener;  // on the step of the change
        int staysOfTheAddedOne;
    };
    const Case cases[] = {
        {"a listener destroyed at once",
         [](Engine& e, GameObject*, Recorder* log) -> StayHeard* {
             e.DestroyImmediate(log);
             return nullptr;
         },
         1, 0},
        {"a listener added",
         [](Engine&, GameObject* top, Recorder*) { return top->AddComponent<StayHeard>(); }, 1, 1},
        {"the object made inactive",
         [](Engine&, GameObject* top, Recorder*) -> StayHeard* {
             top->SetActive(false);
             return nullptr;
         },
         0, 0},
        {"its parent made inactive",
         [](Engine&, GameObject* top, Recorder*) -> StayHeard* {
             top->transform()->parent()->gameObject()->SetActive(false);
             return nullptr;
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        Ground();
        // Made first, the bottom box is the first side of its pair with the top one: told first.
        GameObject* bottom = Box("Bottom", {0, 0.5f, 0}, Vector3::one());
        Body(bottom)->SetConstraints(RigidbodyConstraints::FreezeRotation);
        GameObject* holder = Make("Holder");
        GameObject* top = Box("Top", {0, 1.5f, 0}, Vector3::one(), false, holder->transform());
        Rigidbody* rb = Body(top);
        rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
        auto* meddler = bottom->AddComponent<Meddler>();
        Recorder* log = Listen(top);
        auto* kept = top->AddComponent<StayHeard>();
        StepPhysicsSeconds(4.0f);
        ASSERT_TRUE(rb->IsSleeping());
        const int before = kept->stays;

        StayHeard* added = nullptr;
        meddler->onTopStay = [&] { added = c.change(engine(), top, log); };
        StepPhysics();
        EXPECT_EQ(meddler->onTopStay, nullptr) << "the bottom box heard no Stay of the top one";
        EXPECT_EQ(kept->stays - before, c.staysOfTheKeptListener);
        EXPECT_EQ(added ? added->stays : 0, c.staysOfTheAddedOne);
    }
}

}  // namespace
}  // namespace engine::testing
