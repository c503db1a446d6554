#pragma once

// The physics world's insides, for engine/physics alone (its components, the world's own files,
// and tests and benchmarks that look inside): the records kept for each body and collider, the
// Bullet world they live in, the touching pairs and the events the last step found.
//
// One struct holds the state; its jobs are written in files of their own:
//   PhysicsWorld.cpp     the step, in order, and the public calls
//   BodyStore.cpp        body records: mass, damping, constraints, shape, going in and out
//   ColliderStore.cpp    collider records: shapes, their own objects, which body they move with
//   TransformSync.cpp    transforms and layers into Bullet before the step, poses back after it
//   ContactTracking.cpp  the touching pairs after a step, resting pairs, the events to send
//   CallbackDispatch.cpp the events to the components that hear them
//   Raycast.cpp          queries

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Transform.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/bullet/Bullet.hpp"
#include "engine/physics/bullet/CollisionConfig.hpp"
#include "engine/physics/bullet/Dispatcher.hpp"
#include "engine/physics/bullet/DynamicsWorld.hpp"
#include "engine/physics/bullet/PairCache.hpp"
#include "engine/physics/bullet/Solver.hpp"
#include "engine/physics/detail/ListenerCache.hpp"
#include "engine/physics/detail/PairIndex.hpp"

namespace engine {
class Component;
class Engine;
class GameObject;
class Transform;
}  // namespace engine

namespace engine::physics_detail {

// Shapes closer than this count as touching, as contact offsets usually do.
constexpr float kContactOffset = 0.01f;
// Below these speeds for this long, a body goes to sleep: a resting body settles in a fraction
// of a second, and a scene of hundreds of resting bodies is not all awake for two seconds after
// it is built, as it would be with Bullet's own time.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
constexpr float kSleepTime = 0.4f;

// What a btCollisionObject's user pointer points at, told apart by its user index.
enum UserKind : int { kBodyObject = 1, kColliderObject = 2 };

struct BodyRecord;
struct TransformWatch;
struct WorldImpl;

// The fields telling a pair's callbacks reads come first, together.
struct ColliderRecord {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  // the collider's
    // Its body's object when that is another one (callbacks go there too), else null.
    GameObject* bodyObject = nullptr;
    // Of its body, kept here too so that telling a pair reads its two colliders alone.
    Rigidbody* rigidbody = nullptr;
    Transform* poseTransform = nullptr;  // its body's transform, else its own
    Vector3 velocityBefore;              // its body's at the start of the last step
    // The collider's instance id and whether it is a trigger, kept here so that gathering the
    // contacts after a step reads the records alone.
    int id = 0;
    bool trigger = false;
    bool alive = true;
    ListenerCache listeners;      // of its object
    ListenerCache bodyListeners;  // of its body's object

    WorldImpl* world = nullptr;
    Transform* transform = nullptr;   // the collider's
    BodyRecord* body = nullptr;       // the body it moves with; null when static
    TransformWatch* watch = nullptr;  // on its transform
    size_t index = 0;                 // in WorldImpl::colliders
    std::unique_ptr<btCollisionShape> shape;
    Vector3 shapeScale;          // the transform's scale the shape was built for
    bool compoundChild = false;  // its shape is a child of its body's compound
    // Its own object in the world: static colliders and every trigger. Solid colliders of a
    // body are its shape, or children of its compound shape, instead.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    int pending = -1;  // in WorldImpl::pendingColliderObjects while its object waits to go in
    int layer = 0;     // its object's layer when last seen
    Vector3 pushedPosition;
    Quaternion pushedRotation;
    std::vector<uint64_t> pairKeys;  // the pairs it is part of
};

struct BodyRecord {
    WorldImpl* world = nullptr;
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;    // the body's
    GameObject* gameObject = nullptr;  // the body's
    TransformWatch* watch = nullptr;
    size_t index = 0;  // in WorldImpl::bodies
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;  // only for several colliders or an offset one
    std::vector<ColliderRecord*> solids;        // in the compound's child order
    std::vector<ColliderRecord*> triggers;
    bool shapeDirty = true;
    bool inWorld = false;
    int pending = -1;  // in WorldImpl::pendingBodies while it waits to go in
    // The transform's pose as last written or read, to notice when the game moves it.
    Vector3 localPosition;
    Quaternion localRotation;
    Transform* parent = nullptr;
    uint32_t seenChanges = 0;  // the transform's change count then
    // The pose last written back and the transform's change count just after: a body that has
    // not moved since, on a transform nobody has changed, is not written again.
    btVector3 writtenOrigin;
    btMatrix3x3 writtenBasis;
    uint32_t writtenChanges = 0;
    bool written = false;
    Vector3 velocityBefore;     // at the start of the last step
    Vector3 kinematicPosition;  // world pose last given to a kinematic body
    Quaternion kinematicRotation;
    bool moveQueued = false;       // in WorldImpl::moveQueue
    bool hasRestingPairs = false;  // some of its pairs are put aside as resting
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;
    bool alive = true;
};

// Hears a transform that carries a body or colliders, so that a step looks only at what moved.
struct TransformWatch final : TransformObserver {
    WorldImpl* world = nullptr;
    Transform* transform = nullptr;
    BodyRecord* body = nullptr;
    std::vector<ColliderRecord*> colliders;
    int queued = -1;  // in WorldImpl::changedWatches
    void OnTransformChanged(Transform& t) override;
};

// The callbacks anything on one side of a pair writes, as Component bits.
inline uint8_t CallbacksOfSide(ColliderRecord& c) {
    return CallbacksWritten(c.gameObject, c.listeners) |
           CallbacksWritten(c.bodyObject, c.bodyListeners);
}

// The world's step hooks (DynamicsWorld's beforeStep and afterStep): a body's velocity as the
// step begins, kept for the collisions it reports; its pose written back as Bullet moves it.
void RecordVelocityBeforeStep(btRigidBody& body);
void WriteBackAfterStep(btRigidBody& body);

// Compound children: whether two colliders' layers meet.
bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b);

// Broadphase filter: layer matrix through the groups and masks, never two static colliders,
// never a body against its own triggers.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct WorldImpl {
    explicit WorldImpl(PhysicsWorld& owner);
    ~WorldImpl();

    PhysicsWorld& owner;
    Engine* engine = nullptr;

    // --- The Bullet world (PhysicsWorld.cpp) ---
    CollisionConfig config;
    Dispatcher dispatcher{&config};
    PairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    Solver solver;
    DynamicsWorld dynamicsWorld{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    btSphereShape placeholderShape{0.5f};  // a body's shape while it has no solid collider

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    float stepDt = 0.02f;
    std::array<uint32_t, 32> collisionMatrix{};
    bool collisionMatrixKnown = false;

    void Bind(Engine& e);
    void SyncCollisionMatrix();
    int GroupOf(int layer) const { return static_cast<int>(1u << layer); }
    int MaskOf(int layer) const {
        return static_cast<int>(collisionMatrix[static_cast<size_t>(layer)]);
    }
    bool LayersCollide(int a, int b) const {
        return (collisionMatrix[static_cast<size_t>(a)] & (1u << b)) != 0 &&
               (collisionMatrix[static_cast<size_t>(b)] & (1u << a)) != 0;
    }
    static int LayerOf(const Collider* c);

    // --- Records (BodyStore.cpp, ColliderStore.cpp) ---
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    // Waiting to go into Bullet at the next step or query, so that a body and its colliders
    // made at load go in once, whole.
    std::vector<BodyRecord*> pendingBodies;
    std::vector<ColliderRecord*> pendingColliderObjects;
    // Records removed while callbacks run are kept until the callbacks are over.
    std::vector<std::unique_ptr<BodyRecord>> removedBodies;
    std::vector<std::unique_ptr<ColliderRecord>> removedColliders;
    // Emptied records kept for the next collider, with the room their lists have grown: a
    // trigger switched off and on again often costs no allocation.
    std::vector<std::unique_ptr<ColliderRecord>> spareColliders;

    BodyRecord* AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    // Its colliders changed: taken out, rebuilt and put in again at the next InsertPending.
    void RebuildShapeLater(BodyRecord& b);
    void EnsureShape(BodyRecord& b);
    void InsertPending();
    void QueueInsertion(BodyRecord& b);
    void CancelInsertion(BodyRecord& b);
    void QueueInsertion(ColliderRecord& c);
    void CancelInsertion(ColliderRecord& c);
    void ApplyMass(BodyRecord& b);
    void ApplyConstraints(BodyRecord& b);
    void ApplyDamping(BodyRecord& b);
    // Out of Bullet and in again, for a new group and mask or kind.
    void ReinsertBody(BodyRecord& b);
    // Into Bullet with its colliders' layers joined as group and mask.
    void InsertBody(BodyRecord& b);
    BodyRecord* FindOwningBody(const Collider* c, const Rigidbody* exclude) const;

    ColliderRecord* AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void KeepForReuse(std::unique_ptr<ColliderRecord> rec);
    // Into its body's shape, or into the world with an object of its own.
    void Attach(ColliderRecord& c);
    void Detach(ColliderRecord& c);
    void RebuildShape(ColliderRecord& c);  // for its size and scale
    void MoveToBody(ColliderRecord& c, BodyRecord* owner);
    void MakeOwnObject(ColliderRecord& c);

    // --- Transforms and layers (TransformSync.cpp) ---
    std::unordered_map<const Transform*, TransformWatch> watches;
    std::vector<TransformWatch*> changedWatches;  // transforms changed since the last step
    std::vector<TransformWatch*> watchesBeingSynced;
    std::vector<decltype(watches)::node_type> spareWatches;  // emptied, as spareColliders
    std::vector<BodyRecord*> moveQueue;  // bodies given MovePosition or MoveRotation
    uint64_t seenParentChanges = 0;
    uint64_t seenLayerChanges = 0;

    TransformWatch* WatchTransform(Transform* t);
    void ReleaseWatch(TransformWatch* w);
    void QueueMove(BodyRecord& b) {
        if (!b.moveQueued) {
            b.moveQueued = true;
            moveQueue.push_back(&b);
        }
    }
    void Teleport(BodyRecord& b, const Vector3& p, const Quaternion& q);
    void CacheLocalPose(BodyRecord& b);
    void ColliderPose(const ColliderRecord& c, Vector3& p, Quaternion& q) const;
    void FollowReparenting(TransformWatch& w);
    void SyncLayers();
    void SyncChangedTransforms();
    void SyncTransform(TransformWatch& w);
    void PushPoses();
    void WriteBack(BodyRecord& b);

    // --- Touching pairs (ContactTracking.cpp) ---
    // The pairs lie in three runs: [0, activeEnd) are looked at after every step; the rest
    // rest (both sides asleep, or asleep and static) and are looked at again when a side wakes:
    // [activeEnd, restingStayEnd) get Stay on every step, [restingStayEnd, end) are heard by
    // nobody.
    struct Pair {
        ColliderRecord* a = nullptr;  // the collider with the lower instance id
        ColliderRecord* b = nullptr;
        uint64_t key = 0;
        uint32_t stamp = 0;  // of the last gathering that found it touching
        bool began = false;
        bool trigger = false;
        // Its contacts, normals towards a: the first ones in the pair itself, read in order
        // with it, the rest (several child shapes) aside.
        static constexpr uint32_t kNear = 4;
        uint32_t contactCount = 0;
        std::array<ContactPoint, kNear> nearContacts{};
        std::vector<ContactPoint> moreContacts;
        void ClearContacts() {
            contactCount = 0;
            moreContacts.clear();
        }
        // The place of one more contact, to be filled in.
        ContactPoint& NextContact() {
            return contactCount++ < kNear ? nearContacts[contactCount - 1]
                                          : moreContacts.emplace_back();
        }
    };
    std::vector<Pair> pairs;
    size_t activeEnd = 0;
    size_t restingStayEnd = 0;
    // Components attached anywhere, when the resting pairs nobody heard were last checked.
    uint64_t restingAttachesSeen = 0;
    PairIndex pairIndex;
    // Contact lists of ended pairs, kept for new ones so that their storage is reused.
    std::vector<std::vector<ContactPoint>> spareContacts;
    uint32_t gatherStamp = 0;
    uint64_t pairErasures = 0;  // grows whenever a pair is erased

    enum class EventKind : uint8_t { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        bool trigger;
        uint64_t key;
        ColliderRecord* a;
        ColliderRecord* b;
        uint32_t index;  // in pairs when sent, unless a callback has moved it since
    };
    std::vector<Event> events;

    // Wakes the dynamic bodies a collider (or a body's solid colliders) touches.
    void WakeTouching(const ColliderRecord& c);
    void WakeTouching(const BodyRecord& b);
    void RemovePairsOf(const ColliderRecord* c);
    void ErasePairAt(size_t i);
    void SwapPairs(size_t i, size_t j);
    size_t MakeActive(size_t i);  // its new place
    void PutToRest(size_t i, bool getsStay);
    // A body that wakes brings its resting pairs back to be looked at after each step.
    void ReviveRestingPairs(BodyRecord& b) {
        if (b.hasRestingPairs)
            ReviveRestingPairsOf(b);
    }
    void ReviveRestingPairsOf(BodyRecord& b);
    ColliderRecord* ColliderOf(const btCollisionObject* o, int childIndex) const;
    void GatherContacts();
    void QueueEvents();
    void QueueEvent(EventKind kind, const Pair& p, size_t index);

    // --- Callbacks (CallbackDispatch.cpp) ---
    // The collision both sides of a solid pair's event are told, filled once and turned round.
    Collision collision;
    const Event* collisionFor = nullptr;  // the event it was filled for
    bool collisionToA = true;             // told as to the event's first collider
    bool sendingCallbacks = false;

    void SendEvents();
    void SendToSide(const Event& e, bool toA);
};

}  // namespace engine::physics_detail
