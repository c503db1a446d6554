#pragma once

// Internal to engine/physics: the Bullet side of bodies and colliders.

#include "engine/physics/bullet/Bullet.hpp"
#include "engine/physics/bullet/CollisionConfig.hpp"
#include "engine/physics/bullet/Dispatcher.hpp"
#include "engine/physics/bullet/DynamicsWorld.hpp"
#include "engine/physics/bullet/PairCache.hpp"
#include "engine/physics/bullet/Solver.hpp"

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

namespace engine {
class Component;
class Engine;
class GameObject;
class Transform;
}  // namespace engine

namespace engine::physics_detail {

// What a btCollisionObject's user pointer points at, told apart by its user index.
enum UserKind : int { kBodyObject = 1, kColliderObject = 2 };

struct BodyRecord;
struct Watch;

// Whether an object has a component that may hear physics callbacks, kept until its component
// list changes, and whether it is active.
struct ListenerCache {
    static constexpr size_t kKept = 3;
    // The count of list and activity changes anywhere when it was last checked: while that
    // stays, the cache and `active` are read without looking at the object.
    uint64_t checked = ~uint64_t{0};
    uint32_t attaches = 0;
    uint32_t size = ~uint32_t{0};
    bool active = false;  // the object's activity in the hierarchy
    bool listens = false;
    uint8_t hears = 0;  // the callbacks its listening components write, as Component bits
    // Where its listening components are in the list, when there are no more than kKept.
    uint8_t count = 0;
    bool many = false;
    std::array<uint16_t, kKept> at{};
    // Those components: the same as long as the list is (no attach, no removal).
    std::array<Component*, kKept> component{};
};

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

    PhysicsWorld::Impl* world = nullptr;
    Transform* transform = nullptr;  // the collider's
    BodyRecord* body = nullptr;      // the body it moves with; null when static
    Watch* watch = nullptr;          // on its transform
    size_t index = 0;                // in Impl::colliders
    std::unique_ptr<btCollisionShape> shape;
    Vector3 shapeScale;          // the transform's scale the shape was built for
    bool compoundChild = false;  // its shape is a child of its body's compound
    // Its own object in the world: static colliders and every trigger. Solid colliders of a
    // body are its shape, or children of its compound shape, instead.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    int pending = -1;  // in Impl::pendingObjects while its object waits to go in
    int layer = 0;     // its object's layer when last seen
    Vector3 pushedPosition;
    Quaternion pushedRotation;
    std::vector<uint64_t> pairKeys;  // the pairs it is part of
};

struct BodyRecord {
    PhysicsWorld::Impl* world = nullptr;
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;    // the body's
    GameObject* gameObject = nullptr;  // the body's
    Watch* watch = nullptr;
    size_t index = 0;  // in Impl::bodies
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;  // only for several colliders or an offset one
    std::vector<ColliderRecord*> solids;        // in the compound's child order
    std::vector<ColliderRecord*> triggers;
    bool shapeDirty = true;
    bool inWorld = false;
    int pending = -1;  // in Impl::pendingBodies while it waits to go in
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
    bool moving = false;  // in Impl::movers
    bool parked = false;  // some of its pairs are put aside as resting
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;
    bool alive = true;
};

// Hears a transform that carries a body or colliders, so that a step looks only at what moved.
struct Watch final : TransformObserver {
    PhysicsWorld::Impl* world = nullptr;
    Transform* transform = nullptr;
    BodyRecord* body = nullptr;
    std::vector<ColliderRecord*> colliders;
    int queued = -1;  // in Impl::moved
    void OnTransformChanged(Transform& t) override;
};

// Pair key to its place in the pair list, in one flat table: a pair that starts or ends costs
// no heap allocation once the table has grown to the largest number of pairs seen.
class PairIndex {
public:
    uint32_t* Find(uint64_t key) {
        if (slots_.empty())
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used)
                return nullptr;
            if (s.key == key)
                return &s.value;
        }
    }
    // The value for `key`, inserted as `value` when new; second is whether it was.
    std::pair<uint32_t*, bool> Insert(uint64_t key, uint32_t value) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = {key, value, true};
                ++count_;
                return {&s.value, true};
            }
            if (s.key == key)
                return {&s.value, false};
        }
    }
    void Erase(uint64_t key) {
        if (slots_.empty())
            return;
        size_t i = Home(key);
        while (slots_[i].used && slots_[i].key != key)
            i = (i + 1) & mask_;
        if (!slots_[i].used)
            return;
        // Backward shift: later entries of the run move up, so no tombstones are left.
        size_t hole = i;
        for (size_t j = (i + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
            const size_t home = Home(slots_[j].key);
            const bool between =
                hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!between) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole].used = false;
        --count_;
    }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t value = 0;
        bool used = false;
    };
    size_t Home(uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<size_t>(key) & mask_;
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const Slot& s : old)
            if (s.used)
                Insert(s.key, s.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Compound children: whether two colliders' layers meet.
bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b);

// Broadphase filter: layer matrix through the groups and masks, never two static colliders,
// never a body against its own triggers.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
    using BodyRecord = physics_detail::BodyRecord;
    using ColliderRecord = physics_detail::ColliderRecord;

    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;
    Engine* engine = nullptr;

    physics_detail::CollisionConfig config;
    physics_detail::Dispatcher dispatcher{&config};
    physics_detail::PairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    physics_detail::Solver solver;
    physics_detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    physics_detail::PairFilter filter;
    btSphereShape placeholder{0.5f};

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    float stepDt = 0.02f;
    std::array<uint32_t, 32> matrix{};
    bool matrixKnown = false;

    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    // Waiting to go into Bullet at the next step or query, so that a body and its colliders
    // made at load go in once, whole.
    std::vector<BodyRecord*> pendingBodies;
    std::vector<ColliderRecord*> pendingObjects;
    std::unordered_map<const Transform*, physics_detail::Watch> watches;
    std::vector<physics_detail::Watch*> moved;  // transforms changed since the last step
    std::vector<physics_detail::Watch*> movedNow;
    std::vector<BodyRecord*> movers;  // bodies given MovePosition or MoveRotation
    uint64_t seenParentChanges = 0;
    uint64_t seenLayerChanges = 0;
    // Records removed while callbacks run are kept until the callbacks are over.
    std::vector<std::unique_ptr<BodyRecord>> deadBodies;
    std::vector<std::unique_ptr<ColliderRecord>> deadColliders;
    // Emptied records and watches kept for the next collider, with the room their lists have
    // grown: the chopper switches its trigger off and on at every swing.
    std::vector<std::unique_ptr<ColliderRecord>> spareColliders;
    std::vector<decltype(watches)::node_type> spareWatches;
    void Recycle(std::unique_ptr<ColliderRecord> rec);
    bool dispatching = false;

    // The pairs lie in three runs: [0, liveEnd) are looked at after every step; the rest rest
    // (both sides asleep, or asleep and static) and are looked at again when a side wakes:
    // [liveEnd, heardEnd) hear Stay on every step, [heardEnd, end) are heard by nobody.
    struct Pair {
        ColliderRecord* a = nullptr;  // the collider with the lower instance id
        ColliderRecord* b = nullptr;
        uint64_t key = 0;
        uint32_t stamp = 0;
        uint64_t pairGeneration = 0;  // grows whenever a pair is erased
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
    size_t liveEnd = 0;
    size_t heardEnd = 0;
    uint64_t seenAttaches = 0;  // components attached anywhere, when the quiet run was checked
    physics_detail::PairIndex pairIndex;
    // Contact lists of ended pairs, kept for new ones so that their storage is reused.
    std::vector<std::vector<ContactPoint>> spareContacts;
    uint32_t stamp = 0;
    uint64_t pairGeneration = 0;  // grows whenever a pair is erased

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
    Collision scratch;
    const Event* scratchFor = nullptr;  // the event it was filled for
    bool scratchToA = true;             // told as to the event's first collider

    void Bind(Engine& e);
    int GroupOf(int layer) const { return static_cast<int>(1u << layer); }
    int MaskOf(int layer) const { return static_cast<int>(matrix[static_cast<size_t>(layer)]); }
    bool LayersCollide(int a, int b) const {
        return (matrix[static_cast<size_t>(a)] & (1u << b)) != 0 &&
               (matrix[static_cast<size_t>(b)] & (1u << a)) != 0;
    }
    static int LayerOf(const Collider* c);

    // Bodies.
    BodyRecord* AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void Refresh(BodyRecord& b);  // its colliders changed: rebuilt and put in at the next flush
    void EnsureShape(BodyRecord& b);
    void Flush();
    void Queue(BodyRecord& b);
    void Unqueue(BodyRecord& b);
    void Queue(ColliderRecord& c);
    void Unqueue(ColliderRecord& c);
    void ApplyMass(BodyRecord& b);
    void ApplyConstraints(BodyRecord& b);
    void ApplyDamping(BodyRecord& b);
    void Readd(BodyRecord& b);
    void Move(BodyRecord& b) {
        if (!b.moving) {
            b.moving = true;
            movers.push_back(&b);
        }
    }
    void Teleport(BodyRecord& b, const Vector3& p, const Quaternion& q);
    // Into Bullet with its colliders' layers joined as group and mask.
    void AddToWorld(BodyRecord& b);
    void CacheLocalPose(BodyRecord& b);

    // Colliders.
    ColliderRecord* AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void Attach(ColliderRecord& c);
    void Detach(ColliderRecord& c);
    void Reshape(ColliderRecord& c);  // built again for its size and scale
    void Rehome(ColliderRecord& c, BodyRecord* owner);
    void FollowReparenting(physics_detail::Watch& w);
    physics_detail::Watch* WatchOf(Transform* t);
    void Unwatch(physics_detail::Watch* w);
    void ProcessMoved();
    void Moved(physics_detail::Watch& w);
    void RefreshLayers();
    BodyRecord* FindOwner(const Collider* c, const Rigidbody* exclude) const;
    void AddObject(ColliderRecord& c);
    void ColliderPose(const ColliderRecord& c, Vector3& p, Quaternion& q) const;

    void WakeTouching(const ColliderRecord& c);
    void WakeTouching(const BodyRecord& b);
    void RemovePairsOf(const ColliderRecord* c);
    void ErasePairAt(size_t i);
    void SwapPairs(size_t i, size_t j);
    size_t MakeLive(size_t i);  // its new place
    void Rest(size_t i, bool heard);
    void Unpark(BodyRecord& b);

    // The step.
    void SyncSettings();
    void PushPoses();
    void WriteBack(BodyRecord& b);
    void GatherPairs();
    void Emit(EventKind kind, const Pair& p, size_t index);
    void Dispatch();
    void Send(const Event& e, bool toA);
    ColliderRecord* Resolve(const btCollisionObject* o, int childIndex) const;
};

}  // namespace engine
