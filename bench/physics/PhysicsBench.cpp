// Physics against Bullet, and what idle objects cost a frame.
//
// One level-sized world is stepped three ways: through engine/physics (components, transforms,
// callbacks); with stock Bullet as a user sets it up (its default collision configuration,
// dispatcher, broadphase and pair cache, and btDiscreteDynamicsWorld); and with the engine's own
// Bullet classes driven directly, which leaves the component layer as the difference. The same
// bodies, shapes, gravity, sleeping thresholds and moves on all three, the same pair filtering
// (never two static colliders, never a body against its own trigger), and after each step what
// the engine's callbacks are: every pair that touches (asleep or not) is kept in a flat table to
// tell its first step from the others and the step it ends, and each side with a listener is
// called through a virtual function with the pair's contact points. Once settled (the tree pieces
// asleep) and once with every body kept awake.
//
// Then a scene of 4,000 static props and 4,000 sleeping bodies (in 500 trees) is framed whole
// against an empty scene; the difference over every object the scene adds is what one idle
// object costs a frame.
//
// Each benchmark runs five times, the runs of all of them shuffled together, and the figures
// are the medians of CPU time: on a shared machine one slow second then moves neither side of a
// ratio.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/bullet/CollisionConfig.hpp"
#include "engine/physics/bullet/Dispatcher.hpp"
#include "engine/physics/bullet/DynamicsWorld.hpp"
#include "engine/physics/bullet/PairCache.hpp"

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
constexpr float kSleepTime = 0.4f;  // of rest before a body sleeps, as the engine has it
constexpr double kSeconds = 1.0;    // of each run of a benchmark
constexpr int kRepetitions = 5;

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
    int contacts = 0;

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

// Hears the contacts of a tree piece, as a game's piece would.
class PieceListener : public engine::MonoBehaviour {
public:
    int* contacts = nullptr;
    void OnCollisionStay(const engine::Collision&) override { ++*contacts; }
};

struct EngineWorld {
    std::unique_ptr<engine::Engine> e;
    Runner* runner = nullptr;
    std::vector<engine::Rigidbody*> pieces;
    bool keepAwake;
    engine::PhysicsWorld* world = nullptr;

    explicit EngineWorld(bool awake) : keepAwake(awake) {
        using namespace engine;
        RegisterCoreTypes();
        RegisterPhysicsTypes();
        e = std::make_unique<Engine>();
        GameObject* ground = e->CreateGameObject("Ground");
        ground->transform()->SetPosition({0, -0.5f, kLevelLength / 2});
        ground->AddComponent<BoxCollider>()->SetSize({20, 1, kLevelLength + 20});
        GameObject* player = e->CreateGameObject("Player");
        runner = player->AddComponent<Runner>();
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
                piece->AddComponent<PieceListener>()->contacts = &runner->contacts;
                pieces.push_back(rb);
            }
        }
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
        // Bullet's own gravity, which the bare world keeps: under the engine's 9.81 the piles
        // press otherwise and the solver works a fifth more friction rows than the bare world's.
        world->SetGravity({0, -10, 0});
        e->Frame(kDt);  // Awake and Start of everything
    }
    // The physics phase of a frame: the character's FixedUpdate, then the physics step with its
    // callbacks. The rest of the frame loop is the core's cost, not the physics module's.
    void Step() {
        runner->FixedUpdate();
        if (keepAwake)
            for (engine::Rigidbody* rb : pieces)
                rb->WakeUp();
        world->OnFixedStep(kDt);
    }
    int Sleeping() const {
        int n = 0;
        for (const engine::Rigidbody* rb : pieces)
            n += rb->IsSleeping() ? 1 : 0;
        return n;
    }
};

// --- bare Bullet ------------------------------------------------------------------------

// The engine's filter: never two static objects, never the character against its own chopper.
struct BareFilter : btOverlapFilterCallback {
    const btCollisionObject* player = nullptr;
    const btCollisionObject* chopper = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (a->isStaticObject() && b->isStaticObject())
            return false;
        return !((a == player && b == chopper) || (a == chopper && b == player));
    }
};

// What a side of a touching pair is handed: its contact points, normals towards it.
struct BareContact {
    btVector3 point;
    btVector3 normal;
    btScalar separation;
};

// What a game's object hears of a pair that touches, as the engine's components hear it: one
// call through a virtual function for each side that has a listener.
struct BareListener {
    virtual ~BareListener() = default;
    virtual void OnContact(const btCollisionObject* other, const BareContact* contacts, int count,
                           btScalar sign) = 0;
};

struct CountingListener final : BareListener {
    long long heard = 0;
    void OnContact(const btCollisionObject* other, const BareContact* contacts, int count,
                   btScalar sign) override {
        heard += count + (other != nullptr ? 1 : 0);
        for (int i = 0; i < count; ++i)
            heard += contacts[i].normal.y() * sign > 0 ? 1 : 0;
    }
};

// The touching pairs, to tell a pair's first step from the others and the step it ends: a flat
// table of records, found through an open-addressed index, and the pairs that did not touch this
// step found by walking the records (only the pairs that touch), never a node per pair.
class FlatPairTable {
public:
    struct Key {
        uintptr_t a, b;  // a < b
        bool operator==(const Key&) const = default;
    };
    struct Record {
        Key key;
        uint32_t stamp;
    };
    // The record of the pair, made on its first step; `began` says whether it was.
    Record& Touch(Key key, uint32_t stamp, bool& began) {
        if ((records_.size() + 1) * 2 > slots_.size())
            Grow();
        size_t i = Hash(key) & mask_;
        while (slots_[i] != kEmpty) {
            if (records_[slots_[i]].key == key) {
                began = false;
                Record& r = records_[slots_[i]];
                r.stamp = stamp;
                return r;
            }
            i = (i + 1) & mask_;
        }
        slots_[i] = static_cast<uint32_t>(records_.size());
        records_.push_back({key, stamp});
        began = true;
        return records_.back();
    }
    // Drops the pairs not touched at `stamp`; returns how many.
    int EndUntouched(uint32_t stamp) {
        int ended = 0;
        for (size_t r = 0; r < records_.size();) {
            if (records_[r].stamp == stamp) {
                ++r;
                continue;
            }
            Erase(r);
            ++ended;
        }
        return ended;
    }

private:
    static constexpr uint32_t kEmpty = ~0u;
    static size_t Hash(Key key) {
        uint64_t k = static_cast<uint64_t>(key.a) * 0x9e3779b97f4a7c15ull ^ key.b;
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return static_cast<size_t>(k);
    }
    size_t SlotOf(Key key) const {
        size_t i = Hash(key) & mask_;
        while (records_[slots_[i]].key != key)
            i = (i + 1) & mask_;
        return i;
    }
    void Grow() {
        const size_t size = std::max<size_t>(64, slots_.size() * 2);
        slots_.assign(size, kEmpty);
        mask_ = size - 1;
        for (uint32_t r = 0; r < records_.size(); ++r) {
            size_t i = Hash(records_[r].key) & mask_;
            while (slots_[i] != kEmpty)
                i = (i + 1) & mask_;
            slots_[i] = r;
        }
    }
    // Removes record r (the last one moves into its place) and closes the gap in the index.
    void Erase(size_t r) {
        size_t hole = SlotOf(records_[r].key);
        const size_t last = records_.size() - 1;
        if (r != last) {
            slots_[SlotOf(records_[last].key)] = static_cast<uint32_t>(r);
            records_[r] = records_[last];
        }
        records_.pop_back();
        slots_[hole] = kEmpty;
        for (size_t i = (hole + 1) & mask_; slots_[i] != kEmpty; i = (i + 1) & mask_) {
            const size_t home = Hash(records_[slots_[i]].key) & mask_;
            // The entry may stay where it is if its home lies cyclically in (hole, i].
            const bool stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (stays)
                continue;
            slots_[hole] = slots_[i];
            slots_[i] = kEmpty;
            hole = i;
        }
    }
    std::vector<Record> records_;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
};

// Bullet as a user sets it up: its default collision configuration, dispatcher, broadphase
// (with the pair cache it makes itself), solver and discrete dynamics world.
struct StockBullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

// The engine's own Bullet classes driven directly, without its components: what the component
// layer adds is the difference.
struct EngineBullet {
    engine::physics_detail::CollisionConfig config;
    engine::physics_detail::Dispatcher dispatcher{&config};
    engine::physics_detail::PairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    btSequentialImpulseConstraintSolver solver;
    engine::physics_detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    EngineBullet() { world.sleepTime = kSleepTime; }
};

template <class Setup>
struct BareWorld {
    Setup bullet;
    btDiscreteDynamicsWorld& world = bullet.world;
    btCollisionDispatcher& dispatcher = bullet.dispatcher;
    BareFilter filter;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> pieces;
    btRigidBody* player = nullptr;
    btCollisionObject* chopper = nullptr;
    std::vector<btCollisionObject*> gates;
    CountingListener pieceListener;
    CountingListener runnerListener;
    bool keepAwake;
    int steps = 0;
    int touching = 0;
    FlatPairTable pairs;
    std::vector<BareContact> contacts;
    uint32_t stamp = 0;
    long long entered = 0;
    long long exited = 0;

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

    explicit BareWorld(bool awake) : keepAwake(awake) {
        // Bullet's own time to fall asleep, set to the engine's (a global Bullet reads in every
        // step); its own boxes left to the objects that move, as the engine leaves them.
        gDeactivationTime = kSleepTime;
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static ground that sleeps, as the engine's static colliders do.
        btRigidBody* ground = AddBody(Shape<btBoxShape>(btVector3(10, 0.5f, kLevelLength / 2 + 10)),
                                      0, btVector3(0, -0.5f, kLevelLength / 2));
        ground->forceActivationState(ISLAND_SLEEPING);
        auto* pieceShape = Shape<btBoxShape>(btVector3(0.5f, kPiece / 2, 0.5f));
        for (int c = 0; c < kColumns; ++c)
            for (int p = 0; p < kPieces; ++p) {
                btRigidBody* b = AddBody(pieceShape, 1.0f,
                                         btVector3(ColumnX(c), kPiece * (p + 0.5f), ColumnZ(c)));
                b->setLinearFactor(btVector3(0, 1, 0));
                b->setAngularFactor(btVector3(0, 0, 0));
                b->setDamping(0.0f, 0.05f);
                b->setUserPointer(static_cast<BareListener*>(&pieceListener));
                pieces.push_back(b);
            }
        player = AddBody(Shape<btCapsuleShape>(0.4f, 0.2f), 1.0f, btVector3(0, 0.5f, 0));
        player->setAngularFactor(btVector3(0, 0, 0));
        player->setDamping(0.0f, 0.05f);
        player->setUserPointer(static_cast<BareListener*>(&runnerListener));
        filter.player = player;
        chopper = AddTrigger(Shape<btBoxShape>(btVector3(1.5f, 0.5f, 0.3f)),
                             btVector3(0, 0.5f, 0.8f), btCollisionObject::CF_KINEMATIC_OBJECT);
        // The chopper's contacts go to the character it belongs to.
        chopper->setUserPointer(static_cast<BareListener*>(&runnerListener));
        filter.chopper = chopper;
        auto* gateShape = Shape<btBoxShape>(btVector3(0.75f, 0.5f, 0.25f));
        for (int g = 0; g < kGates; ++g)
            gates.push_back(AddTrigger(gateShape, btVector3(GateX(g, 0), 0.5f, GateZ(g)),
                                       btCollisionObject::CF_STATIC_OBJECT));
    }
    ~BareWorld() {
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
        gDeactivationTime = 2.0f;
    }

    static void Tell(const btCollisionObject* self, const btCollisionObject* other,
                     const BareContact* c, int n, btScalar sign) {
        if (auto* listener = static_cast<BareListener*>(self->getUserPointer()))
            listener->OnContact(other, c, n, sign);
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
        if (keepAwake)
            for (btRigidBody* b : pieces)
                b->activate();
        chopper->getWorldTransform().setOrigin(player->getWorldTransform().getOrigin() +
                                               btVector3(0, 0, 0.8f));
        world.updateSingleAabb(chopper);
        world.stepSimulation(kDt, 0, kDt);
        // Every pair that touches after the step, asleep or not (a resting pair hears Stay on
        // every step), told to both sides with its contacts; then the pairs that ended.
        ++stamp;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            contacts.clear();
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() <= 0.01f)
                    contacts.push_back(
                        {(pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f,
                         pt.m_normalWorldOnB, pt.getDistance()});
            }
            if (contacts.empty())
                continue;
            ++touching;
            const auto a = reinterpret_cast<uintptr_t>(m->getBody0());
            const auto b = reinterpret_cast<uintptr_t>(m->getBody1());
            bool began = false;
            pairs.Touch(a < b ? FlatPairTable::Key{a, b} : FlatPairTable::Key{b, a}, stamp, began);
            entered += began ? 1 : 0;
            const int n = static_cast<int>(contacts.size());
            Tell(m->getBody0(), m->getBody1(), contacts.data(), n, 1);
            Tell(m->getBody1(), m->getBody0(), contacts.data(), n, -1);
        }
        exited += pairs.EndUntouched(stamp);
    }
};

// Both worlds are built once and settle for a while, then each iteration is one step.
constexpr int kSettleSteps = 250;

template <bool kAwake>
void BM_EnginePhysics(benchmark::State& state) {
    EngineWorld w(kAwake);
    for (int i = 0; i < kSettleSteps; ++i)
        w.Step();
    const int asleep = w.Sleeping();
    for (auto _ : state)
        w.Step();
    state.counters["triggerStays/step"] = static_cast<double>(w.runner->triggers) / w.runner->steps;
    state.counters["piecesAsleep"] = asleep;
}

template <class Setup, bool kAwake>
void BM_BareBullet(benchmark::State& state) {
    BareWorld<Setup> w(kAwake);
    for (int i = 0; i < kSettleSteps; ++i)
        w.Step();
    int asleep = 0;
    for (const btRigidBody* b : w.pieces)
        asleep += b->isActive() ? 0 : 1;
    for (auto _ : state)
        w.Step();
    state.counters["touching/step"] = static_cast<double>(w.touching) / w.steps;
    state.counters["piecesAsleep"] = asleep;
}

#define PHYSICS_BENCHMARK(name, ...)    \
    BENCHMARK_TEMPLATE(__VA_ARGS__)     \
        ->Name(name)                    \
        ->Unit(benchmark::kMicrosecond) \
        ->MinTime(kSeconds)             \
        ->Repetitions(kRepetitions)     \
        ->ReportAggregatesOnly(true)

PHYSICS_BENCHMARK("BM_EnginePhysics", BM_EnginePhysics, false);
PHYSICS_BENCHMARK("BM_EngineBullet", BM_BareBullet, EngineBullet, false);
PHYSICS_BENCHMARK("BM_StockBullet", BM_BareBullet, StockBullet, false);
PHYSICS_BENCHMARK("BM_EnginePhysicsAwake", BM_EnginePhysics, true);
PHYSICS_BENCHMARK("BM_EngineBulletAwake", BM_BareBullet, EngineBullet, true);
PHYSICS_BENCHMARK("BM_StockBulletAwake", BM_BareBullet, StockBullet, true);

// --- idle objects -----------------------------------------------------------------------

constexpr int kIdleColumns = 500;  // of 8 pieces: 4,000 sleeping bodies
constexpr int kIdleStack = 8;
constexpr int kIdleProps = 4000;  // static: a base under each column, the rest scattered
constexpr int kIdleObjects = kIdleColumns * kIdleStack + kIdleProps;
constexpr float kFrame = 1.0f / 60.0f;

struct IdleScene {
    std::unique_ptr<engine::Engine> e;
    std::vector<engine::Rigidbody*> bodies;

    explicit IdleScene(bool filled) {
        using namespace engine;
        RegisterCoreTypes();
        RegisterPhysicsTypes();
        e = std::make_unique<Engine>();
        e->GetOrAddSystem<PhysicsWorld>();
        if (filled) {
            for (int i = 0; i < kIdleProps; ++i) {
                const float x = static_cast<float>(i % 40) * 3.0f;
                const float z = static_cast<float>(i / 40) * 3.0f;
                GameObject* prop = e->CreateGameObject(i < kIdleColumns ? "Base" : "Rock");
                prop->transform()->SetPosition({x, 0.5f, z});
                prop->AddComponent<BoxCollider>()->SetSize({1.5f, 1, 1.5f});
                if (i >= kIdleColumns)
                    continue;
                GameObject* tree = e->CreateGameObject("Tree");
                tree->transform()->SetPosition({x, 1.0f, z});
                for (int p = 0; p < kIdleStack; ++p) {
                    GameObject* piece = e->CreateGameObject("Piece", tree->transform());
                    piece->transform()->SetLocalPosition({0, kPiece * (p + 0.5f), 0});
                    piece->AddComponent<BoxCollider>()->SetSize({1, kPiece, 1});
                    auto* rb = piece->AddComponent<Rigidbody>();
                    rb->SetConstraints(RigidbodyConstraints::FreezePositionX |
                                       RigidbodyConstraints::FreezePositionZ |
                                       RigidbodyConstraints::FreezeRotation);
                    bodies.push_back(rb);
                }
            }
        }
        // Until every piece sleeps.
        for (int i = 0; i < 600; ++i)
            e->Frame(kFrame);
    }
    int Sleeping() const {
        int n = 0;
        for (const engine::Rigidbody* rb : bodies)
            n += rb->IsSleeping() ? 1 : 0;
        return n;
    }
};

// How many objects the filled scene holds beyond the empty one, trees and all.
double idleObjects = kIdleObjects;

void BM_IdleObjects(benchmark::State& state) {
    IdleScene scene(true);
    idleObjects = static_cast<double>(scene.e->objectCount() - IdleScene(false).e->objectCount());
    const int asleep = scene.Sleeping();
    for (auto _ : state)
        scene.e->Frame(kFrame);
    state.counters["bodiesAsleep"] = asleep;
}
BENCHMARK(BM_IdleObjects)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kSeconds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_EmptyScene(benchmark::State& state) {
    IdleScene scene(false);
    for (auto _ : state)
        scene.e->Frame(kFrame);
}
BENCHMARK(BM_EmptyScene)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kSeconds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // No colours: the last lines are read by scripts.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> perIteration;  // nanoseconds
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of the repetitions; a single run's own time when it was run once.
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (r.iterations > 0 && (median || single))
                perIteration[r.run_name.function_name] =
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Get(const char* name) { return perIteration.count(name) ? perIteration[name] : 0.0; }
};

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of all the benchmarks shuffled together, unless the command line says.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given =
            given || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    if (!given)
        args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    auto ratio = [&](const char* label, const char* ours, const char* bare) {
        const double a = reporter.Get(ours);
        const double b = reporter.Get(bare);
        if (a <= 0 || b <= 0) {
            std::printf("%s unavailable (both benchmarks must run)\n", label);
            status = 1;
            return;
        }
        std::printf("%s %.3f\n", label, a / b);
    };
    ratio("physics vs stock Bullet (settled):", "BM_EnginePhysics", "BM_StockBullet");
    ratio("physics vs stock Bullet (awake):", "BM_EnginePhysicsAwake", "BM_StockBulletAwake");
    ratio("physics component layer (settled):", "BM_EnginePhysics", "BM_EngineBullet");
    ratio("physics component layer (awake):", "BM_EnginePhysicsAwake", "BM_EngineBulletAwake");
    const double idle = reporter.Get("BM_IdleObjects");
    const double empty = reporter.Get("BM_EmptyScene");
    if (idle > 0 && empty > 0)
        std::printf("idle objects cost per frame: %.2f ns\n", (idle - empty) / idleObjects);
    else {
        std::printf("idle objects cost per frame: unavailable (both benchmarks must run)\n");
        status = 1;
    }
    return status;
}
