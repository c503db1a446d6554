#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/physics/bullet/Dispatcher.hpp"
#include "engine/physics/bullet/DynamicsWorld.hpp"
#include "engine/physics/bullet/PairCache.hpp"

namespace engine::testing {
namespace {

// The world's islands and pair pass skip what sleeps but must do exactly what Bullet's own do: the
// same scene is played in both, with stacks falling asleep, a kinematic body sweeping through one,
// bodies taken out (the floor last, with a pair under every stack) and put in, and one made
// static where it lies; every pose and sleep state
// must match bit for bit.
template <class World, class Pairs, class Table>
struct Scene {
    btDefaultCollisionConfiguration config;
    Pairs dispatcher{&config};
    Table table;
    btDbvtBroadphase broadphase{&table};
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape floor{btVector3(20, 0.5f, 20)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* sweeper = nullptr;
    bool nudges = false;  // a game wakes sleeping bodies now and then, as a chop does

    btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    Scene(bool deterministic, int batch) {
        world.getDispatchInfo().m_deterministicOverlappingPairs = deterministic;
        world.getSolverInfo().m_minimumSolverBatchSize = batch;
        Add(&floor, 0, btVector3(0, -0.5f, 0));
        for (int s = 0; s < 3; ++s)
            for (int k = 0; k < 4; ++k)
                Add(&box, 1, btVector3(3.0f * s + 0.01f * k, 0.5f + 1.02f * k, 0.0f));
        sweeper = Add(&box, 0, btVector3(3, 1, -6));
        sweeper->setCollisionFlags(sweeper->getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
        sweeper->forceActivationState(DISABLE_DEACTIVATION);
    }
    ~Scene() {
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }

    void Step(int step) {
        if (step >= 200 && step < 260) {
            // Through the middle stack, from front to back.
            btTransform t = sweeper->getWorldTransform();
            t.setOrigin(t.getOrigin() + btVector3(0, 0, 0.2f));
            sweeper->setWorldTransform(t);
        }
        if (nudges && (step == 180 || step == 280 || step == 460)) {
            // The last stack's bottom box, asleep, is pushed: its island wakes with it.
            bodies[9]->activate(true);
            bodies[9]->applyCentralImpulse(btVector3(0.4f, 0, 0.2f));
        }
        if (nudges && step == 470)
            bodies[6]->activate(true);  // woken and left alone: it falls asleep again
        if (step == 300)
            world.removeRigidBody(bodies[2].get());  // out of the first stack
        if (step == 350)
            Add(&box, 1, btVector3(6.2f, 6, 0.1f));  // dropped on the last stack
        if (step == 500)
            world.removeRigidBody(bodies[0].get());  // the floor, under everything
        if (step == 420) {
            // The first stack's top made static where it lies, without leaving the world.
            bodies[4]->setMassProps(0, btVector3(0, 0, 0));
        }
        world.stepSimulation(1.0f / 50, 0, 1.0f / 50);
    }
};

void CompareWithBullet(bool nudges) {
    struct Case {
        bool deterministic;
        int batch;
    };
    for (const Case c : {Case{false, 128}, Case{true, 128}, Case{false, 1}, Case{true, 1}}) {
        SCOPED_TRACE(::testing::Message()
                     << "deterministic " << c.deterministic << ", batch " << c.batch);
        Scene<physics_detail::DynamicsWorld, physics_detail::Dispatcher, physics_detail::PairCache>
            ours(c.deterministic, c.batch);
        ours.nudges = nudges;
        Scene<btDiscreteDynamicsWorld, btCollisionDispatcher, btHashedOverlappingPairCache> bullet(
            c.deterministic, c.batch);
        bullet.nudges = nudges;
        int slept = 0;
        for (int step = 0; step < 600; ++step) {
            ours.Step(step);
            bullet.Step(step);
            ASSERT_EQ(ours.bodies.size(), bullet.bodies.size());
            for (size_t i = 0; i < ours.bodies.size(); ++i) {
                const btRigidBody& a = *ours.bodies[i];
                const btRigidBody& b = *bullet.bodies[i];
                ASSERT_EQ(a.getActivationState(), b.getActivationState())
                    << "body " << i << " at step " << step;
                const btVector3 pa = a.getWorldTransform().getOrigin();
                const btVector3 pb = b.getWorldTransform().getOrigin();
                ASSERT_TRUE(pa == pb) << "body " << i << " at step " << step;
                const btQuaternion qa = a.getWorldTransform().getRotation();
                const btQuaternion qb = b.getWorldTransform().getRotation();
                ASSERT_TRUE(qa == qb) << "body " << i << " at step " << step;
                slept += a.getActivationState() == ISLAND_SLEEPING ? 1 : 0;
            }
        }
        EXPECT_GT(slept, 0);  // the scene did sleep, so the skipping was tried
    }
}

TEST(IslandTest, TheIslandsSolveExactlyWhatBulletsOwnDo) {
    CompareWithBullet(false);
}

// The step's walks pass over the bodies awake as it begins and those the solver wakes: bodies a
// game wakes between steps, and the sleeping ones their islands wake, move exactly as in Bullet.
TEST(IslandTest, BodiesWokenBetweenStepsAndTheirIslandsMoveAsInBullet) {
    CompareWithBullet(true);
}

}  // namespace
}  // namespace engine::testing
