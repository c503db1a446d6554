// One level-sized world stepped twice in one run: through engine/physics (components,
// transforms, callbacks) and with Bullet directly (the same bodies, shapes and moves). The
// last line gives the engine's time over bare Bullet's.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/physics/Physics.hpp"

namespace {

constexpr float kDt = 0.02f;
constexpr int kColumns = 40;
constexpr int kPieces = 6;
constexpr int kGates = 20;
constexpr float kPiece = 0.5f;
constexpr float kRunSpeed = 5.0f;
constexpr float kLevelLength = 200.0f;
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

float ColumnX(int i) {
    return (i % 2 == 0) ? -1.2f : 1.2f;
}
float ColumnZ(int i) {
    return 4.0f + 5.0f * static_cast<float>(i);
}
float GateZ(int i) {
    return 2.0f + 10.0f * static_cast<float>(i);
}
// Gates slide from side to side, a little further every step.
float GateX(int i, int step) {
    return 2.0f * std::sin(0.05f * static_cast<float>(step) + i);
}

// --- through the engine ---------------------------------------------------------------

class Runner : public engine::MonoBehaviour {
public:
    engine::Rigidbody* body = nullptr;
    std::vector<engine::Transform*> gates;
    int steps = 0;
    int triggers = 0;

    void FixedUpdate() override {
        const engine::Vector3 v = body->velocity();
        body->AddForce(engine::Vector3(0, 0, kRunSpeed - v.z) / kDt,
                       engine::ForceMode::Acceleration);
        body->AddForce({0, -20, 0});
        ++steps;
        for (size_t i = 0; i < gates.size(); ++i)
            gates[i]->SetPosition(
                {GateX(static_cast<int>(i), steps), 0.5f, GateZ(static_cast<int>(i))});
        if (body->position().z > kLevelLength)
            body->SetPosition({0, 0.5f, 0});
    }
    void OnTriggerStay(engine::Collider*) override { ++triggers; }
};

struct EngineWorld {
    std::unique_ptr<engine::Engine> e;
    Runner* runner = nullptr;

    EngineWorld() {
        using namespace engine;
        RegisterCoreTypes();
        RegisterPhysicsTypes();
        e = std::make_unique<Engine>();
        GameObject* ground = e->CreateGameObject("Ground");
        ground->transform()->SetPosition({0, -0.5f, kLevelLength / 2});
        ground->AddComponent<BoxCollider>()->SetSize({20, 1, kLevelLength + 20});
        for (int c = 0; c < kColumns; ++c) {
            GameObject* tree = e->CreateGameObject("Tree");
            tree->transform()->SetPosition({ColumnX(c), 0, ColumnZ(c)});
            for (int p = 0; p < kPieces; ++p) {
                GameObject* piece = e->CreateGameObject("Piece", tree->transform());
                piece->transform()->SetLocalPosition({0, kPiece * (p + 0.5f), 0});
                piece->AddComponent<BoxCollider>()->SetSize({1, kPiece, 1});
                auto* rb = piece->AddComponent<Rigidbody>();
                rb->SetConstraints(RigidbodyConstraints::FreezePositionX |
                                   RigidbodyConstraints::FreezePositionZ |
                                   RigidbodyConstraints::FreezeRotation);
            }
        }
        GameObject* player = e->CreateGameObject("Player");
        player->transform()->SetPosition({0, 0.5f, 0});
        auto* capsule = player->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.0f);
        auto* rb = player->AddComponent<Rigidbody>();
        rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
        GameObject* chopper = e->CreateGameObject("Chopper", player->transform());
        chopper->transform()->SetLocalPosition({0, 0, 0.8f});
        auto* box = chopper->AddComponent<BoxCollider>();
        box->SetSize({3.0f, 1, 0.6f});
        box->SetIsTrigger(true);
        runner = player->AddComponent<Runner>();
        runner->body = rb;
        for (int g = 0; g < kGates; ++g) {
            GameObject* gate = e->CreateGameObject("Gate");
            gate->transform()->SetPosition({GateX(g, 0), 0.5f, GateZ(g)});
            auto* t = gate->AddComponent<BoxCollider>();
            t->SetSize({1.5f, 1, 0.5f});
            t->SetIsTrigger(true);
            runner->gates.push_back(gate->transform());
        }
        world = e->GetSystem<PhysicsWorld>();
        e->Frame(kDt);  // Awake and Start of everything
    }
    // The physics phase of a frame: the character's FixedUpdate, then the physics step with its
    // callbacks. The rest of the frame loop is the core's cost, not the physics module's.
    void Step() {
        runner->FixedUpdate();
        world->OnFixedStep(kDt);
    }
    engine::PhysicsWorld* world = nullptr;
};

// --- bare Bullet ------------------------------------------------------------------------

struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btRigidBody* player = nullptr;
    btCollisionObject* chopper = nullptr;
    std::vector<btCollisionObject*> gates;
    int steps = 0;
    int touching = 0;

    template <class S, class... A>
    S* Shape(A... a) {
        shapes.push_back(std::make_unique<S>(a...));
        return static_cast<S*>(shapes.back().get());
    }
    btRigidBody* AddBody(btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        auto body = std::make_unique<btRigidBody>(info);
        body->setSleepingThresholds(kSleepLinear, kSleepAngular);
        btRigidBody* raw = body.get();
        world.addRigidBody(raw);
        objects.push_back(std::move(body));
        return raw;
    }
    btCollisionObject* AddTrigger(btCollisionShape* shape, const btVector3& at, int flags) {
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(shape);
        obj->setCollisionFlags(flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        obj->getWorldTransform().setOrigin(at);
        obj->forceActivationState(DISABLE_DEACTIVATION);
        btCollisionObject* raw = obj.get();
        world.addCollisionObject(raw, btBroadphaseProxy::SensorTrigger,
                                 btBroadphaseProxy::AllFilter);
        objects.push_back(std::move(obj));
        return raw;
    }

    BareWorld() {
        world.setForceUpdateAllAabbs(false);
        AddBody(Shape<btBoxShape>(btVector3(10, 0.5f, kLevelLength / 2 + 10)), 0,
                btVector3(0, -0.5f, kLevelLength / 2));
        auto* pieceShape = Shape<btBoxShape>(btVector3(0.5f, kPiece / 2, 0.5f));
        for (int c = 0; c < kColumns; ++c)
            for (int p = 0; p < kPieces; ++p) {
                btRigidBody* b = AddBody(pieceShape, 1.0f,
                                         btVector3(ColumnX(c), kPiece * (p + 0.5f), ColumnZ(c)));
                b->setLinearFactor(btVector3(0, 1, 0));
                b->setAngularFactor(btVector3(0, 0, 0));
                b->setDamping(0.0f, 0.05f);
            }
        player = AddBody(Shape<btCapsuleShape>(0.4f, 0.2f), 1.0f, btVector3(0, 0.5f, 0));
        player->setAngularFactor(btVector3(0, 0, 0));
        player->setDamping(0.0f, 0.05f);
        chopper = AddTrigger(Shape<btBoxShape>(btVector3(1.5f, 0.5f, 0.3f)),
                             btVector3(0, 0.5f, 0.8f), btCollisionObject::CF_KINEMATIC_OBJECT);
        auto* gateShape = Shape<btBoxShape>(btVector3(0.75f, 0.5f, 0.25f));
        for (int g = 0; g < kGates; ++g)
            gates.push_back(AddTrigger(gateShape, btVector3(GateX(g, 0), 0.5f, GateZ(g)),
                                       btCollisionObject::CF_STATIC_OBJECT));
    }
    ~BareWorld() {
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }

    void Step() {
        const btVector3 v = player->getLinearVelocity();
        player->applyCentralForce(btVector3(0, 0, kRunSpeed - v.z()) / kDt);
        player->applyCentralForce(btVector3(0, -20, 0));
        player->activate();
        ++steps;
        for (size_t i = 0; i < gates.size(); ++i) {
            gates[i]->getWorldTransform().setOrigin(
                btVector3(GateX(static_cast<int>(i), steps), 0.5f, GateZ(static_cast<int>(i))));
            world.updateSingleAabb(gates[i]);
        }
        if (player->getWorldTransform().getOrigin().z() > kLevelLength) {
            player->getWorldTransform().setOrigin(btVector3(0, 0.5f, 0));
            player->activate();
        }
        chopper->getWorldTransform().setOrigin(player->getWorldTransform().getOrigin() +
                                               btVector3(0, 0, 0.8f));
        world.stepSimulation(kDt, 0, kDt);
        // What a game needs at least: which pairs touch after the step.
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (!m->getBody0()->isActive() && !m->getBody1()->isActive())
                continue;
            for (int k = 0; k < m->getNumContacts(); ++k)
                if (m->getContactPoint(k).getDistance() <= 0.01f) {
                    ++touching;
                    break;
                }
        }
    }
};

// Both worlds are built once and settle for a while, then each iteration is one step.
constexpr int kSettleSteps = 250;

void BM_EnginePhysics(benchmark::State& state) {
    EngineWorld w;
    for (int i = 0; i < kSettleSteps; ++i)
        w.Step();
    for (auto _ : state)
        w.Step();
    state.counters["triggerStays/step"] = static_cast<double>(w.runner->triggers) / w.runner->steps;
}
BENCHMARK(BM_EnginePhysics)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_BareBullet(benchmark::State& state) {
    BareWorld w;
    for (int i = 0; i < kSettleSteps; ++i)
        w.Step();
    for (auto _ : state)
        w.Step();
    state.counters["touching/step"] = static_cast<double>(w.touching) / w.steps;
}
BENCHMARK(BM_BareBullet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Keeps each run's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // No colours: the last line is read by scripts.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                perIteration[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.perIteration["BM_EnginePhysics"];
    const double bare = reporter.perIteration["BM_BareBullet"];
    if (ours <= 0 || bare <= 0) {
        std::printf("physics overhead ratio: unavailable (both benchmarks must run)\n");
        return 1;
    }
    std::printf("physics overhead ratio: %.3f\n", ours / bare);
    return 0;
}
