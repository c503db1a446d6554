#include "engine/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/bullet/BulletMemory.hpp"
#include "engine/physics/bullet/ColliderShape.hpp"
#include "engine/physics/detail/World.hpp"

namespace engine {

using physics_detail::BodyRecord;
using physics_detail::ColliderRecord;
using physics_detail::ColliderShape;
using physics_detail::FromBt;
using physics_detail::kBodyObject;
using physics_detail::kColliderObject;
using physics_detail::MakeTransform;
using physics_detail::ToBt;

namespace {

// Shapes closer than this count as touching, as contact offsets usually do.
constexpr float kContactOffset = 0.01f;
// Below these speeds for this long, a body goes to sleep: a resting body settles in a fraction
// of a second, and a level of hundreds of resting bodies is not all awake for two seconds after
// it is built, as it would be with Bullet's own time.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
constexpr float kSleepTime = 0.4f;

bool IsStaticRecord(const btCollisionObject* o) {
    if (o->getUserIndex() == kColliderObject)
        return static_cast<const ColliderRecord*>(o->getUserPointer())->body == nullptr;
    return false;
}

const BodyRecord* OwningBody(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyObject)
        return static_cast<const BodyRecord*>(o->getUserPointer());
    if (o->getUserIndex() == kColliderObject)
        return static_cast<const ColliderRecord*>(o->getUserPointer())->body;
    return nullptr;
}

uint64_t PairKey(int a, int b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// A collider's own shape at its transform's scale; `growsAsChild` as ColliderShape takes it.
std::unique_ptr<btCollisionShape> BuildShape(const Collider& c, const bool* growsAsChild) {
    const Vector3 s = c.transform()->lossyScale();
    const Vector3 scale{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    switch (c.shapeKind()) {
        case Collider::ShapeKind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            const Vector3 half = Vector3::Scale(box.size(), scale) * 0.5f;
            return std::make_unique<ColliderShape<btBoxShape>>(
                growsAsChild, btVector3(std::max(half.x, 1e-4f), std::max(half.y, 1e-4f),
                                        std::max(half.z, 1e-4f)));
        }
        case Collider::ShapeKind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            const float m = std::max(scale.x, std::max(scale.y, scale.z));
            return std::make_unique<ColliderShape<btSphereShape>>(
                growsAsChild, std::max(sphere.radius() * m, 1e-4f));
        }
        case Collider::ShapeKind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const int axis = std::clamp(cap.direction(), 0, 2);
            float across = 0.0f;
            for (int i = 0; i < 3; ++i)
                if (i != axis)
                    across = std::max(across, scale[i]);
            const float radius = std::max(cap.radius() * across, 1e-4f);
            const float height = cap.height() * scale[axis];
            const float cylinder = std::max(height - 2.0f * radius, 0.0f);
            if (axis == 0)
                return std::make_unique<ColliderShape<btCapsuleShapeX>>(growsAsChild, radius,
                                                                        cylinder);
            if (axis == 2)
                return std::make_unique<ColliderShape<btCapsuleShapeZ>>(growsAsChild, radius,
                                                                        cylinder);
            return std::make_unique<ColliderShape<btCapsuleShape>>(growsAsChild, radius, cylinder);
        }
    }
    return nullptr;
}

}  // namespace

namespace physics_detail {

bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
    if (a->getUserIndex() != kColliderObject || b->getUserIndex() != kColliderObject)
        return true;
    const auto* ca = static_cast<const ColliderRecord*>(a->getUserPointer());
    const auto* cb = static_cast<const ColliderRecord*>(b->getUserPointer());
    return ca->world->LayersCollide(ca->layer, cb->layer);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
        return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (IsStaticRecord(a) && IsStaticRecord(b))
        return false;
    const BodyRecord* ba = OwningBody(a);
    return ba == nullptr || ba != OwningBody(b);
}

}  // namespace physics_detail

// --- Impl: setup --------------------------------------------------------------------------

namespace physics_detail {

void Watch::OnTransformChanged(Transform&) {
    if (queued >= 0)
        return;
    queued = static_cast<int>(world->moved.size());
    world->moved.push_back(this);
}

}  // namespace physics_detail

namespace {

void BeforeStep(btRigidBody& body) {
    auto* b = static_cast<BodyRecord*>(body.getUserPointer());
    b->velocityBefore = FromBt(body.getLinearVelocity());
    for (ColliderRecord* c : b->solids)
        c->velocityBefore = b->velocityBefore;
    for (ColliderRecord* c : b->triggers)
        c->velocityBefore = b->velocityBefore;
}

void AfterStep(btRigidBody& body) {
    auto* b = static_cast<BodyRecord*>(body.getUserPointer());
    b->world->WriteBack(*b);
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    // A body's group and mask join its colliders' layers; these sort out its children.
    gCompoundChildShapePairCallback = &physics_detail::ChildShapesCollide;
    gCompoundCompoundChildShapePairCallback = &physics_detail::ChildShapesCollide;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBt(gravity));
    // Moved static colliders get their boxes updated when they move; the rest is Bullet's.
    world.setForceUpdateAllAabbs(false);
    world.sleepTime = kSleepTime;
    world.beforeStep = &BeforeStep;
    world.afterStep = &AfterStep;
    matrix.fill(0xFFFFFFFFu);
    spareColliders.reserve(64);
    spareWatches.reserve(64);
    deadColliders.reserve(64);
    deadBodies.reserve(16);
    movers.reserve(64);
    spareContacts.reserve(64);
    // Room for the points of a collision that a listener reads, or that a callback moving its
    // pair has copied out, taken once rather than the first time it happens in play.
    scratch.contacts.Reserve(32);
    world.ReserveBatches(128, 256);
    seenParentChanges = Transform::parentChangeCount();
    seenLayerChanges = GameObject::layerChangeCount();
}

PhysicsWorld::Impl::~Impl() {
    // The pairs go first, each by its own key, so that taking the objects out after them does
    // not search the pair list once per object.
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    btBroadphasePairArray& pairArray = cache->getOverlappingPairArray();
    while (pairArray.size() > 0) {
        btBroadphasePair& p = pairArray[pairArray.size() - 1];
        cache->removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, &dispatcher);
    }
    // Bullet finds a body in its list by searching from the front.
    btAlignedObjectArray<btRigidBody*>& nonStatic = world.getNonStaticRigidBodies();
    while (nonStatic.size() > 0)
        world.removeRigidBody(nonStatic[0]);
    while (world.getNumCollisionObjects() > 0)
        world.removeCollisionObject(
            world.getCollisionObjectArray()[world.getNumCollisionObjects() - 1]);
    for (auto& c : colliders)
        if (c->collider)
            c->collider->record_ = nullptr;
    for (auto& b : bodies)
        if (b->rb)
            b->rb->record_ = nullptr;
    for (auto& [t, w] : watches)
        w.transform->SetObserver(nullptr);
    colliders.clear();
    bodies.clear();
    for (auto& spare : spareColliders)
        physics_detail::UnpoisonKept(spare.get(), sizeof(ColliderRecord));
}

void PhysicsWorld::Impl::Bind(Engine& e) {
    if (engine)
        return;
    engine = &e;
    stepDt = static_cast<float>(e.time().fixedDeltaTime);
    SyncSettings();
}

void PhysicsWorld::Impl::SyncSettings() {
    if (!engine)
        return;
    const auto& m = engine->settings().collisionMatrix;
    if (matrixKnown && std::equal(m.begin(), m.end(), matrix.begin()))
        return;
    std::copy(m.begin(), m.end(), matrix.begin());
    matrixKnown = true;
    for (auto& b : bodies)
        if (b->inWorld)
            Readd(*b);
    for (auto& c : colliders)
        if (c->objectInWorld) {
            WakeTouching(*c);
            world.removeCollisionObject(c->object.get());
            world.addCollisionObject(c->object.get(), GroupOf(c->layer), MaskOf(c->layer));
        }
}

// --- Impl: what goes in at the next step --------------------------------------------------

void PhysicsWorld::Impl::Queue(BodyRecord& b) {
    if (b.pending >= 0 || b.inWorld || !b.alive)
        return;
    b.pending = static_cast<int>(pendingBodies.size());
    pendingBodies.push_back(&b);
}

void PhysicsWorld::Impl::Unqueue(BodyRecord& b) {
    if (b.pending < 0)
        return;
    const auto i = static_cast<size_t>(b.pending);
    pendingBodies[i] = pendingBodies.back();
    pendingBodies[i]->pending = b.pending;
    pendingBodies.pop_back();
    b.pending = -1;
}

void PhysicsWorld::Impl::Queue(ColliderRecord& c) {
    if (c.pending >= 0 || c.objectInWorld)
        return;
    c.pending = static_cast<int>(pendingObjects.size());
    pendingObjects.push_back(&c);
}

void PhysicsWorld::Impl::Unqueue(ColliderRecord& c) {
    if (c.pending < 0)
        return;
    const auto i = static_cast<size_t>(c.pending);
    pendingObjects[i] = pendingObjects.back();
    pendingObjects[i]->pending = c.pending;
    pendingObjects.pop_back();
    c.pending = -1;
}

void PhysicsWorld::Impl::Flush() {
    for (ColliderRecord* c : pendingObjects) {
        c->pending = -1;
        world.addCollisionObject(c->object.get(), GroupOf(c->layer), MaskOf(c->layer));
        c->objectInWorld = true;
    }
    pendingObjects.clear();
    for (BodyRecord* b : pendingBodies) {
        b->pending = -1;
        EnsureShape(*b);
        AddToWorld(*b);
        if (!b->rb->isKinematic_)
            b->body->activate(true);
    }
    pendingBodies.clear();
}

// --- Impl: watched transforms -------------------------------------------------------------

physics_detail::Watch* PhysicsWorld::Impl::WatchOf(Transform* t) {
    auto it = watches.find(t);
    const bool fresh = it == watches.end();
    if (fresh && !spareWatches.empty()) {
        auto node = std::move(spareWatches.back());
        spareWatches.pop_back();
        node.key() = t;
        physics_detail::Watch& spare = node.mapped();
        spare.body = nullptr;
        spare.colliders.clear();
        spare.queued = -1;
        it = watches.insert(std::move(node)).position;
    } else if (fresh) {
        it = watches.try_emplace(t).first;
    }
    physics_detail::Watch& w = it->second;
    if (fresh) {
        w.world = this;
        w.transform = t;
        t->SetObserver(&w);
        (void)t->worldChangeCount();  // so that the next change is told
    }
    return &w;
}

void PhysicsWorld::Impl::Unwatch(physics_detail::Watch* w) {
    if (!w || w->body || !w->colliders.empty())
        return;
    if (w->queued >= 0) {
        const auto i = static_cast<size_t>(w->queued);
        moved[i] = moved.back();
        moved[i]->queued = w->queued;
        moved.pop_back();
    }
    // A watch being walked by this step's pass is only emptied; the pass skips it.
    for (physics_detail::Watch*& m : movedNow)
        if (m == w)
            m = nullptr;
    if (w->transform->observer() == w)
        w->transform->SetObserver(nullptr);
    spareWatches.push_back(watches.extract(w->transform));
}

// --- Impl: bodies -------------------------------------------------------------------------

int PhysicsWorld::Impl::LayerOf(const Collider* c) {
    return std::clamp(c->gameObject()->layer(), 0, 31);
}

void PhysicsWorld::Impl::AddToWorld(BodyRecord& b) {
    int group = 0;
    int mask = 0;
    for (const ColliderRecord* c : b.solids) {
        group |= GroupOf(c->layer);
        mask |= MaskOf(c->layer);
    }
    world.addRigidBody(b.body.get(), group, mask);
    b.inWorld = true;
}

void PhysicsWorld::Impl::CacheLocalPose(BodyRecord& b) {
    const Transform* t = b.transform;
    b.localPosition = t->localPosition();
    b.localRotation = t->localRotation();
    b.parent = t->parent();
    b.seenChanges = t->worldChangeCount();
}

BodyRecord* PhysicsWorld::Impl::AddBody(Rigidbody* rb) {
    Bind(rb->gameObject()->engine());
    auto rec = std::make_unique<BodyRecord>();
    BodyRecord& b = *rec;
    b.world = this;
    b.rb = rb;
    btRigidBody::btRigidBodyConstructionInfo info(rb->isKinematic_ ? 0.0f : rb->mass_, nullptr,
                                                  &placeholder);
    info.m_friction = rb->friction_;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    Transform* t = rb->transform();
    b.transform = t;
    b.gameObject = rb->gameObject();
    b.body->setWorldTransform(MakeTransform(t->position(), t->rotation()));
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.watch = WatchOf(t);
    b.watch->body = &b;
    CacheLocalPose(b);
    b.kinematicPosition = t->position();
    b.kinematicRotation = t->rotation();
    rb->record_ = &b;
    b.index = bodies.size();
    bodies.push_back(std::move(rec));
    ApplyConstraints(b);
    ApplyDamping(b);
    if (!rb->isKinematic_) {
        b.body->setLinearVelocity(ToBt(rb->velocity_));
        b.body->setAngularVelocity(ToBt(rb->angularVelocity_));
    }

    // Colliders already in the world below this body now move with it, down to the next body.
    std::vector<GameObject*> stack{rb->gameObject()};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (go != rb->gameObject()) {
            const Rigidbody* other = go->GetComponent<Rigidbody>();
            if (other && other->record_)
                continue;
        }
        for (const auto& comp : go->components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->record_)
                if (c->record_->body != &b)
                    Rehome(*c->record_, &b);
        for (Transform* child : go->transform()->children())
            stack.push_back(child->gameObject());
    }
    Refresh(b);
    // Mass and inertia at once: forces may follow right away.
    ApplyMass(b);
    return &b;
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody* rb) {
    BodyRecord* b = rb->record_;
    if (!b)
        return;
    rb->velocity_ = FromBt(b->body->getLinearVelocity());
    rb->angularVelocity_ = FromBt(b->body->getAngularVelocity());
    Unqueue(*b);
    if (b->inWorld) {
        WakeTouching(*b);
        world.removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // Its colliders go to the next body above, or stay behind as static ones.
    b->alive = false;
    std::vector<ColliderRecord*> own = b->solids;
    own.insert(own.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderRecord* c : own)
        Rehome(*c, FindOwner(c->collider, rb));
    if (b->moving)
        std::erase(movers, b);
    b->watch->body = nullptr;
    Unwatch(b->watch);
    b->watch = nullptr;
    b->rb = nullptr;
    rb->record_ = nullptr;
    const size_t i = b->index;
    std::unique_ptr<BodyRecord> dead = std::move(bodies[i]);
    if (i + 1 != bodies.size()) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    if (dispatching)
        deadBodies.push_back(std::move(dead));
}

void PhysicsWorld::Impl::ApplyMass(BodyRecord& b) {
    // A body made kinematic never sleeps again: its resting pairs are looked at from now on.
    Unpark(b);
    EnsureShape(b);
    btRigidBody& body = *b.body;
    const Rigidbody& rb = *b.rb;
    if (rb.isKinematic_) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                               ~btCollisionObject::CF_STATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(rb.mass_, inertia);
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(rb.mass_, inertia);
        if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    body.setGravity(rb.useGravity_ && !rb.isKinematic_ ? ToBt(gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::ApplyConstraints(BodyRecord& b) {
    const RigidbodyConstraints c = b.rb->constraints_;
    using RC = RigidbodyConstraints;
    const btVector3 lin(HasAny(c, RC::FreezePositionX) ? 0.0f : 1.0f,
                        HasAny(c, RC::FreezePositionY) ? 0.0f : 1.0f,
                        HasAny(c, RC::FreezePositionZ) ? 0.0f : 1.0f);
    const btVector3 ang(HasAny(c, RC::FreezeRotationX) ? 0.0f : 1.0f,
                        HasAny(c, RC::FreezeRotationY) ? 0.0f : 1.0f,
                        HasAny(c, RC::FreezeRotationZ) ? 0.0f : 1.0f);
    b.body->setLinearFactor(lin);
    b.body->setAngularFactor(ang);
    // A newly frozen axis stops at once.
    b.body->setLinearVelocity(b.body->getLinearVelocity() * lin);
    b.body->setAngularVelocity(b.body->getAngularVelocity() * ang);
}

void PhysicsWorld::Impl::ApplyDamping(BodyRecord& b) {
    // Drag slows a body by 1 / (1 + drag * dt) per step; Bullet scales by (1 - d)^dt.
    auto toBullet = [this](float drag) {
        if (drag <= 0.0f || stepDt <= 0.0f)
            return 0.0f;
        const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * stepDt);
        return static_cast<float>(1.0 - std::pow(perStep, 1.0 / stepDt));
    };
    b.body->setDamping(toBullet(b.rb->drag_), toBullet(b.rb->angularDrag_));
}

void PhysicsWorld::Impl::Readd(BodyRecord& b) {
    if (!b.inWorld)
        return;
    WakeTouching(b);
    world.removeRigidBody(b.body.get());
    AddToWorld(b);
    if (!b.rb->isKinematic_)
        b.body->activate(true);
}

void PhysicsWorld::Impl::Refresh(BodyRecord& b) {
    if (!b.alive)
        return;
    if (b.inWorld) {
        // Out until the next flush: Bullet's pairs hold on to the shape they were made with.
        WakeTouching(b);
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    b.shapeDirty = true;
    Queue(b);
}

void PhysicsWorld::Impl::EnsureShape(BodyRecord& b) {
    if (!b.shapeDirty || !b.alive)
        return;
    b.shapeDirty = false;
    const Transform* bt = b.transform;
    const Vector3 bodyPos = bt->position();
    const Quaternion invRot = Quaternion::Inverse(bt->rotation());
    btCollisionShape* shape = &placeholder;
    std::unique_ptr<btCompoundShape> compound;
    if (b.solids.size() == 1) {
        Vector3 p;
        Quaternion q;
        ColliderPose(*b.solids[0], p, q);
        const Vector3 offset = invRot * (p - bodyPos);
        const Quaternion turn = invRot * q;
        // One collider where the body is: its own shape, which Bullet tests faster.
        if (offset.sqrMagnitude() < 1e-12f &&
            Quaternion::Angle(turn, Quaternion::identity()) < 1e-3f)
            shape = b.solids[0]->shape.get();
    }
    for (ColliderRecord* c : b.solids)
        c->compoundChild = false;
    if (shape == &placeholder && !b.solids.empty()) {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        for (ColliderRecord* c : b.solids) {
            Vector3 p;
            Quaternion q;
            ColliderPose(*c, p, q);
            c->compoundChild = true;
            compound->addChildShape(MakeTransform(invRot * (p - bodyPos), invRot * q),
                                    c->shape.get());
        }
        shape = compound.get();
    }
    b.body->setCollisionShape(shape);
    b.compound = std::move(compound);
    ApplyMass(b);
}

void PhysicsWorld::Impl::Teleport(BodyRecord& b, const Vector3& p, const Quaternion& q) {
    const btTransform t = MakeTransform(p, q.normalized());
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.kinematicPosition = p;
    b.kinematicRotation = q;
    if (b.inWorld)
        world.updateSingleAabb(b.body.get());
    if (!b.rb->isKinematic_)
        b.body->activate(true);
}

// --- Impl: colliders ----------------------------------------------------------------------

BodyRecord* PhysicsWorld::Impl::FindOwner(const Collider* c, const Rigidbody* exclude) const {
    for (const Transform* t = c->transform(); t; t = t->parent())
        if (const Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (rb != exclude && rb->record_)
                return rb->record_;
    return nullptr;
}

void PhysicsWorld::Impl::ColliderPose(const ColliderRecord& c, Vector3& p, Quaternion& q) const {
    const Transform* t = c.transform;
    p = c.collider->center() == Vector3::zero() ? t->position()
                                                : t->TransformPoint(c.collider->center());
    q = t->rotation();
}

ColliderRecord* PhysicsWorld::Impl::AddCollider(Collider* c) {
    Bind(c->gameObject()->engine());
    std::unique_ptr<ColliderRecord> rec;
    if (!spareColliders.empty()) {
        rec = std::move(spareColliders.back());
        spareColliders.pop_back();
        physics_detail::UnpoisonKept(rec.get(), sizeof(ColliderRecord));
    } else {
        rec = std::make_unique<ColliderRecord>();
        // Room for the pairs a collider usually has, taken with it rather than in play.
        rec->pairKeys.reserve(16);
    }
    rec->world = this;
    rec->collider = c;
    rec->transform = c->transform();
    rec->gameObject = c->gameObject();
    c->record_ = rec.get();
    ColliderRecord* raw = rec.get();
    raw->index = colliders.size();
    colliders.push_back(std::move(rec));
    raw->watch = WatchOf(c->transform());
    raw->watch->colliders.push_back(raw);
    raw->body = FindOwner(c, nullptr);
    Attach(*raw);
    return raw;
}

void PhysicsWorld::Impl::RemoveCollider(Collider* c) {
    ColliderRecord* rec = c->record_;
    if (!rec)
        return;
    Detach(*rec);
    RemovePairsOf(rec);
    rec->alive = false;
    rec->collider = nullptr;
    c->record_ = nullptr;
    std::erase(rec->watch->colliders, rec);
    Unwatch(rec->watch);
    rec->watch = nullptr;
    const size_t i = rec->index;
    std::unique_ptr<ColliderRecord> dead = std::move(colliders[i]);
    if (i + 1 != colliders.size()) {
        colliders[i] = std::move(colliders.back());
        colliders[i]->index = i;
    }
    colliders.pop_back();
    if (dispatching)
        deadColliders.push_back(std::move(dead));
    else
        Recycle(std::move(dead));
}

void PhysicsWorld::Impl::Recycle(std::unique_ptr<ColliderRecord> rec) {
    rec->object.reset();
    rec->shape.reset();
    std::vector<uint64_t> keys = std::move(rec->pairKeys);
    keys.clear();
    *rec = ColliderRecord{};
    rec->pairKeys = std::move(keys);
    physics_detail::PoisonKept(rec.get(), sizeof(ColliderRecord));
    spareColliders.push_back(std::move(rec));
}

void PhysicsWorld::Impl::AddObject(ColliderRecord& c) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.get());
    obj->setUserPointer(&c);
    obj->setUserIndex(kColliderObject);
    int flags =
        c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.collider->isTrigger())
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    Vector3 p;
    Quaternion q;
    ColliderPose(c, p, q);
    obj->setWorldTransform(MakeTransform(p, q));
    obj->setInterpolationWorldTransform(obj->getWorldTransform());
    c.pushedPosition = p;
    c.pushedRotation = q;
    // Triggers keep looking for sleeping bodies; static solids sleep like static bodies do.
    if (c.collider->isTrigger() || c.body)
        obj->forceActivationState(DISABLE_DEACTIVATION);
    else
        obj->forceActivationState(ISLAND_SLEEPING);
    c.object = std::move(obj);
    Queue(c);
}

void PhysicsWorld::Impl::Attach(ColliderRecord& c) {
    c.id = c.collider->GetInstanceID();
    c.trigger = c.collider->isTrigger();
    c.layer = LayerOf(c.collider);
    c.bodyObject = c.body && c.body->gameObject != c.gameObject ? c.body->gameObject : nullptr;
    c.bodyListeners = {};
    c.rigidbody = c.body ? c.body->rb : nullptr;
    c.poseTransform = c.body ? c.body->transform : c.transform;
    c.velocityBefore = c.body ? c.body->velocityBefore : Vector3();
    if (!c.shape) {
        c.shapeScale = c.transform->lossyScale();
        c.shape = BuildShape(*c.collider, &c.compoundChild);
        c.shape->setUserPointer(&c);
        c.shape->setUserIndex(kColliderObject);
    }
    if (c.body && !c.collider->isTrigger()) {
        c.body->solids.push_back(&c);
        Refresh(*c.body);
        // Mass and inertia come from the shape, and forces may follow right away.
        ApplyMass(*c.body);
        return;
    }
    if (c.body)
        c.body->triggers.push_back(&c);
    AddObject(c);
}

void PhysicsWorld::Impl::Detach(ColliderRecord& c) {
    // Whatever rests on it wakes, or it would hang in the air.
    WakeTouching(c);
    if (c.object) {
        Unqueue(c);
        if (c.objectInWorld) {
            world.removeCollisionObject(c.object.get());
            c.objectInWorld = false;
        }
        c.object.reset();
    }
    if (!c.body)
        return;
    BodyRecord& b = *c.body;
    std::erase(b.triggers, &c);
    auto it = std::find(b.solids.begin(), b.solids.end(), &c);
    if (it != b.solids.end()) {
        b.solids.erase(it);
        Refresh(b);
        // Never left pointing at a shape that is about to go.
        b.body->setCollisionShape(&placeholder);
        b.compound.reset();
        b.shapeDirty = true;
    }
}

void PhysicsWorld::Impl::Reshape(ColliderRecord& c) {
    Detach(c);
    c.shape.reset();
    Attach(c);
}

void PhysicsWorld::Impl::Rehome(ColliderRecord& c, BodyRecord* newOwner) {
    Detach(c);
    c.body = newOwner;
    Attach(c);
}

void PhysicsWorld::Impl::FollowReparenting(physics_detail::Watch& w) {
    // A collider put under another body (a piece laid in a carrier) moves with that one from now
    // on; one taken out from under its body is left static.
    for (size_t i = 0; i < w.colliders.size(); ++i) {
        ColliderRecord& c = *w.colliders[i];
        BodyRecord* owner = FindOwner(c.collider, nullptr);
        if (owner != c.body)
            Rehome(c, owner);
    }
}

// Wakes the dynamic bodies a collider touches, from the pairs it is part of.
void PhysicsWorld::Impl::WakeTouching(const ColliderRecord& c) {
    for (uint64_t key : c.pairKeys) {
        const uint32_t* at = pairIndex.Find(key);
        if (!at)
            continue;
        const Pair& p = pairs[*at];
        const ColliderRecord* other = p.a == &c ? p.b : p.a;
        if (other->body && !other->body->rb->isKinematic_)
            other->body->body->activate(true);
    }
}

void PhysicsWorld::Impl::WakeTouching(const BodyRecord& b) {
    for (const ColliderRecord* c : b.solids)
        WakeTouching(*c);
}

void PhysicsWorld::Impl::ErasePairAt(size_t i) {
    // A callback is being told of a pair's contacts where they lie: they are copied first.
    if (dispatching)
        scratch.contacts.Keep();
    ++pairGeneration;
    Pair& p = pairs[i];
    for (ColliderRecord* side : {p.a, p.b}) {
        auto& keys = side->pairKeys;
        auto it = std::find(keys.begin(), keys.end(), p.key);
        if (it != keys.end()) {
            *it = keys.back();
            keys.pop_back();
        }
    }
    p.ClearContacts();
    spareContacts.push_back(std::move(p.moreContacts));
    // To the end through the runs, each keeping its place.
    if (i < liveEnd) {
        SwapPairs(i, liveEnd - 1);
        i = --liveEnd;
    }
    if (i < heardEnd) {
        SwapPairs(i, heardEnd - 1);
        i = --heardEnd;
    }
    SwapPairs(i, pairs.size() - 1);
    pairIndex.Erase(pairs.back().key);
    pairs.pop_back();
}

void PhysicsWorld::Impl::SwapPairs(size_t i, size_t j) {
    if (i == j)
        return;
    if (dispatching)
        scratch.contacts.Keep();
    std::swap(pairs[i], pairs[j]);
    *pairIndex.Find(pairs[i].key) = static_cast<uint32_t>(i);
    *pairIndex.Find(pairs[j].key) = static_cast<uint32_t>(j);
}

size_t PhysicsWorld::Impl::MakeLive(size_t i) {
    if (i >= heardEnd) {
        SwapPairs(i, heardEnd);
        i = heardEnd++;
    }
    if (i >= liveEnd) {
        SwapPairs(i, liveEnd);
        i = liveEnd++;
    }
    return i;
}

void PhysicsWorld::Impl::Rest(size_t i, bool heard) {
    Pair& p = pairs[i];
    for (ColliderRecord* side : {p.a, p.b})
        if (side->body)
            side->body->parked = true;
    SwapPairs(i, liveEnd - 1);
    i = --liveEnd;
    if (!heard) {
        SwapPairs(i, heardEnd - 1);
        --heardEnd;
    }
}

// A body that wakes brings its resting pairs back to be looked at after each step, so that
// one that no longer touches ends.
void PhysicsWorld::Impl::Unpark(BodyRecord& b) {
    if (!b.parked)
        return;
    b.parked = false;
    for (const ColliderRecord* c : b.solids)
        for (uint64_t key : c->pairKeys)
            if (const uint32_t* at = pairIndex.Find(key); at && *at >= liveEnd)
                MakeLive(*at);
}

void PhysicsWorld::Impl::RemovePairsOf(const ColliderRecord* c) {
    while (!c->pairKeys.empty()) {
        const uint32_t* at = pairIndex.Find(c->pairKeys.back());
        if (!at) {
            const_cast<ColliderRecord*>(c)->pairKeys.pop_back();
            continue;
        }
        ErasePairAt(*at);
    }
}

// --- Impl: the step -----------------------------------------------------------------------

void PhysicsWorld::Impl::RefreshLayers() {
    const uint64_t changes = GameObject::layerChangeCount();
    if (changes == seenLayerChanges)
        return;
    seenLayerChanges = changes;
    for (auto& bp : bodies) {
        BodyRecord& b = *bp;
        bool relayered = false;
        for (ColliderRecord* c : b.solids) {
            const int layer = LayerOf(c->collider);
            relayered |= layer != c->layer;
            c->layer = layer;
        }
        if (relayered)
            Readd(b);
    }
    for (auto& cp : colliders) {
        ColliderRecord& c = *cp;
        if (!c.object)
            continue;
        const int layer = LayerOf(c.collider);
        if (layer == c.layer)
            continue;
        c.layer = layer;
        if (c.objectInWorld) {
            WakeTouching(c);
            world.removeCollisionObject(c.object.get());
            world.addCollisionObject(c.object.get(), GroupOf(layer), MaskOf(layer));
        }
    }
}

void PhysicsWorld::Impl::Moved(physics_detail::Watch& w) {
    if (w.body) {
        BodyRecord& b = *w.body;
        Transform* t = b.transform;
        if (!b.moving && t->worldChangeCount() != b.seenChanges) {
            if (t->localPosition() != b.localPosition || t->localRotation() != b.localRotation ||
                t->parent() != b.parent) {
                // The game moved the transform: the body goes there.
                Teleport(b, t->position(), t->rotation());
                CacheLocalPose(b);
            } else if (b.rb->isKinematic_) {
                // Carried by a moving parent.
                const Vector3 p = t->position();
                const Quaternion q = t->rotation();
                if (p != b.kinematicPosition || q != b.kinematicRotation) {
                    b.body->setWorldTransform(MakeTransform(p, q));
                    b.kinematicPosition = p;
                    b.kinematicRotation = q;
                }
                b.seenChanges = t->worldChangeCount();
            } else {
                b.seenChanges = t->worldChangeCount();
            }
        }
    }
    for (ColliderRecord* cp : w.colliders) {
        ColliderRecord& c = *cp;
        // A shape is built at its transform's scale: scaled later (by itself or a parent), the
        // collider is built again, and a body's shape with it.
        if (c.transform->lossyScale() != c.shapeScale)
            Reshape(c);
        if (!c.object)
            continue;
        Vector3 p;
        Quaternion q;
        ColliderPose(c, p, q);
        if (p != c.pushedPosition || q != c.pushedRotation) {
            // Whatever sleeps on a moved support wakes, or it would hang in the air.
            if (!c.body && !c.collider->isTrigger())
                WakeTouching(c);
            c.object->setWorldTransform(MakeTransform(p, q));
            c.pushedPosition = p;
            c.pushedRotation = q;
            if (c.objectInWorld)
                world.updateSingleAabb(c.object.get());
        }
    }
    (void)w.transform->worldChangeCount();  // read, so that the next change is told again
}

void PhysicsWorld::Impl::ProcessMoved() {
    const uint64_t parentChanges = Transform::parentChangeCount();
    const bool reparented = parentChanges != seenParentChanges;
    seenParentChanges = parentChanges;
    // Moving a body below may move more transforms: they wait for the next step.
    movedNow.swap(moved);
    for (physics_detail::Watch* w : movedNow)
        if (w)
            w->queued = -1;
    for (size_t i = 0; i < movedNow.size(); ++i) {
        physics_detail::Watch* w = movedNow[i];
        if (!w)
            continue;
        if (reparented)
            FollowReparenting(*w);
        if (movedNow[i])
            Moved(*w);
    }
    movedNow.clear();
}

void PhysicsWorld::Impl::PushPoses() {
    RefreshLayers();
    // Bodies given a target pose sweep there (kinematic) or jump there (dynamic).
    for (BodyRecord* bp : movers) {
        BodyRecord& b = *bp;
        b.moving = false;
        Transform* t = b.transform;
        if (b.rb->isKinematic_) {
            const Vector3 p = b.hasMovePosition ? b.movePosition : b.kinematicPosition;
            const Quaternion q = b.hasMoveRotation ? b.moveRotation : b.kinematicRotation;
            // Only the target pose: Bullet sweeps from the last one and derives the velocity.
            b.body->setWorldTransform(MakeTransform(p, q));
            b.kinematicPosition = p;
            b.kinematicRotation = q;
            t->SetPositionAndRotation(p, q);
        } else {
            const btTransform& cur = b.body->getWorldTransform();
            Teleport(b, b.hasMovePosition ? b.movePosition : FromBt(cur.getOrigin()),
                     b.hasMoveRotation ? b.moveRotation : FromBt(cur.getRotation()));
            t->SetPositionAndRotation(b.kinematicPosition, b.kinematicRotation);
        }
        CacheLocalPose(b);
        b.hasMovePosition = b.hasMoveRotation = false;
    }
    movers.clear();
    ProcessMoved();
}

namespace {

bool SameVector(const btVector3& a, const btVector3& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

bool SamePose(const btTransform& t, const btVector3& origin, const btMatrix3x3& basis) {
    return SameVector(t.getOrigin(), origin) && SameVector(t.getBasis()[0], basis[0]) &&
           SameVector(t.getBasis()[1], basis[1]) && SameVector(t.getBasis()[2], basis[2]);
}

}  // namespace

void PhysicsWorld::Impl::WriteBack(BodyRecord& b) {
    const btTransform& t = b.body->getWorldTransform();
    Transform* transform = b.transform;
    if (!b.written || transform->worldChangeCount() != b.writtenChanges ||
        !SamePose(t, b.writtenOrigin, b.writtenBasis)) {
        physics_detail::Watch& w = *b.watch;
        const bool queued = w.queued >= 0;
        transform->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
        CacheLocalPose(b);
        b.writtenOrigin = t.getOrigin();
        b.writtenBasis = t.getBasis();
        b.writtenChanges = b.seenChanges;
        b.written = true;
        // The pose physics itself wrote needs nothing pushed back at the next step, unless a
        // collider on the same object has its own object in the world (a trigger) to follow.
        if (!queued && w.queued >= 0 && static_cast<size_t>(w.queued) + 1 == moved.size() &&
            std::none_of(w.colliders.begin(), w.colliders.end(),
                         [](const ColliderRecord* c) { return c->object != nullptr; })) {
            moved.pop_back();
            w.queued = -1;
        }
    }
    if (b.body->isActive()) {
        Unpark(b);
        return;
    }
    b.velocityBefore = Vector3();
    for (ColliderRecord* c : b.solids)
        c->velocityBefore = Vector3();
    for (ColliderRecord* c : b.triggers)
        c->velocityBefore = Vector3();
}

ColliderRecord* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject)
        return static_cast<ColliderRecord*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject)
        return nullptr;
    const auto* b = static_cast<const BodyRecord*>(o->getUserPointer());
    if (b->solids.size() == 1)
        return b->solids[0];
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->solids.size())
        return b->solids[static_cast<size_t>(childIndex)];
    return nullptr;
}

namespace {

// The engine's own parts of a physical object hear nothing, so an object made only of them is
// not told (a resting pile of plain pieces costs no callbacks).
// Told apart by the identity of their type records alone, never by comparing names: a type
// seen twice under two records only costs a call.
bool Quiet(const Component* c) {
    // Nor is a component whose class writes no callback (a mesh, a piece's own logic).
    if (!c->hearsPhysics())
        return true;
    const std::type_info* t = &typeid(*c);
    return t == &typeid(Transform) || t == &typeid(BoxCollider) || t == &typeid(Rigidbody) ||
           t == &typeid(SphereCollider) || t == &typeid(CapsuleCollider);
}

[[gnu::noinline]] void Relist(const GameObject* go, physics_detail::ListenerCache& cache) {
    const auto& list = go->components();
    cache.attaches = go->componentAttachCount();
    cache.size = static_cast<uint32_t>(list.size());
    cache.count = 0;
    cache.many = false;
    cache.hears = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (Quiet(list[i].get()))
            continue;
        cache.hears |= list[i]->physicsCallbacks();
        if (cache.many)
            continue;
        if (cache.count == cache.at.size() || i > UINT16_MAX) {
            cache.many = true;
            continue;
        }
        cache.at[cache.count] = static_cast<uint16_t>(i);
        cache.component[cache.count++] = list[i].get();
    }
    cache.listens = cache.hears != 0;
}

inline void Refresh(const GameObject* go, physics_detail::ListenerCache& cache) {
    const uint64_t now = GameObject::listOrActivityChanges();
    if (cache.checked == now)
        return;
    if (cache.attaches != go->componentAttachCount() || cache.size != go->components().size())
        Relist(go, cache);
    cache.active = go->activeInHierarchy();
    cache.checked = now;
}

// Whether the object is active in the hierarchy, from the cache while nothing changed.
inline bool Active(const GameObject* go, physics_detail::ListenerCache& cache) {
    Refresh(go, cache);
    return cache.active;
}

inline uint8_t Hears(const GameObject* go, physics_detail::ListenerCache& cache) {
    if (!go)
        return 0;
    Refresh(go, cache);
    return cache.hears;
}

// The first component at `from` or after it that may hear callbacks, or the list's size.
// The cache must be up to date.
// Sets `at` to its place in the list; null when there is none.
Component* NextListener(const GameObject* go, const physics_detail::ListenerCache& cache,
                        size_t from, size_t& at) {
    if (cache.many) {
        const auto& list = go->components();
        while (from < list.size() && Quiet(list[from].get()))
            ++from;
        at = from;
        return from < list.size() ? list[from].get() : nullptr;
    }
    for (uint8_t k = 0; k < cache.count; ++k)
        if (cache.at[k] >= from) {
            at = cache.at[k];
            return cache.component[k];
        }
    return nullptr;
}

// The callbacks anything on one side of a pair writes, as Component bits.
uint8_t Heard(physics_detail::ColliderRecord& c) {
    return Hears(c.gameObject, c.listeners) | Hears(c.bodyObject, c.bodyListeners);
}

// The bit of the callback an event of a trigger pair, or of a solid one, calls.
constexpr uint8_t EnterBit(bool trigger) {
    return trigger ? Component::kTriggerEnter : Component::kCollisionEnter;
}
constexpr uint8_t StayBit(bool trigger) {
    return trigger ? Component::kTriggerStay : Component::kCollisionStay;
}
constexpr uint8_t ExitBit(bool trigger) {
    return trigger ? Component::kTriggerExit : Component::kCollisionExit;
}

}  // namespace

void PhysicsWorld::Impl::Emit(EventKind kind, const Pair& p, size_t index) {
    // Field by field into its place: a record built aside and copied in stalls the copy.
    Event& e = events.emplace_back();
    e.kind = kind;
    e.trigger = p.trigger;
    e.key = p.key;
    e.a = p.a;
    e.b = p.b;
    e.index = static_cast<uint32_t>(index);
}

void PhysicsWorld::Impl::GatherPairs() {
    ++stamp;
    const int n = dispatcher.getNumManifolds();
    const ColliderRecord* last0 = nullptr;
    const ColliderRecord* last1 = nullptr;
    uint32_t lastIndex = 0;
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Two sleeping sides keep their pair as it was (see the exit pass).
        if (!o0->isActive() && !o1->isActive())
            continue;
        const int points = m->getNumContacts();
        // The pair of a manifold's points is found once for the child shapes they name, which
        // are the same for all of them but for a compound's shared manifold.
        Pair* p = nullptr;  // null while the points name no pair, or a trigger pair's
        bool swapped = false;
        bool found = false;
        int index0 = 0;
        int index1 = 0;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kContactOffset)
                continue;
            if (!found || pt.m_index0 != index0 || pt.m_index1 != index1) {
                found = true;
                index0 = pt.m_index0;
                index1 = pt.m_index1;
                p = nullptr;
                ColliderRecord* c0 = Resolve(o0, index0);
                ColliderRecord* c1 = Resolve(o1, index1);
                if (!c0 || !c1 || c0 == c1 || (!c0->body && !c1->body))
                    continue;
                swapped = c0->id > c1->id;
                ColliderRecord* a = swapped ? c1 : c0;
                ColliderRecord* b = swapped ? c0 : c1;
                if (a != last0 || b != last1) {
                    const uint64_t key = PairKey(a->id, b->id);
                    auto [at, inserted] =
                        pairIndex.Insert(key, static_cast<uint32_t>(pairs.size()));
                    if (inserted) {
                        Pair& fresh = pairs.emplace_back();
                        if (!spareContacts.empty()) {
                            fresh.moreContacts = std::move(spareContacts.back());
                            spareContacts.pop_back();
                        }
                        fresh.a = a;
                        fresh.b = b;
                        fresh.key = key;
                        a->pairKeys.push_back(key);
                        b->pairKeys.push_back(key);
                    }
                    lastIndex = *at;
                    if (lastIndex >= liveEnd)
                        lastIndex = static_cast<uint32_t>(MakeLive(lastIndex));
                    last0 = a;
                    last1 = b;
                }
                Pair& pair = pairs[lastIndex];
                if (pair.stamp != stamp) {
                    pair.stamp = stamp;
                    pair.ClearContacts();
                    pair.trigger = a->trigger || b->trigger;
                }
                if (pair.trigger)
                    continue;
                p = &pair;
            }
            if (!p)
                continue;
            // Written where it is kept. Bullet's normal points from body 1 towards body 0.
            ContactPoint& cp = p->NextContact();
            const btVector3 n0 = pt.m_normalWorldOnB;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = FromBt(swapped ? -n0 : n0);
            cp.separation = pt.getDistance();
            cp.thisCollider = p->a->collider;
            cp.otherCollider = p->b->collider;
        }
    }

    events.clear();
    auto sideObject = [](const ColliderRecord* c) -> const btCollisionObject* {
        return c->object ? c->object.get() : c->body->body.get();
    };
    for (size_t i = 0; i < liveEnd;) {
        Pair& p = pairs[i];
        // A pair nobody hears keeps its state but sends nothing; nor is an event sent that
        // no component on either side writes a callback for.
        const uint8_t hears = Heard(*p.a) | Heard(*p.b);
        if (p.stamp == stamp) {
            if (!p.began && (hears & EnterBit(p.trigger)))
                Emit(EventKind::Enter, p, i);
            p.began = true;
            if (hears & StayBit(p.trigger))
                Emit(EventKind::Stay, p, i);
            ++i;
            continue;
        }
        if (!sideObject(p.a)->isActive() && !sideObject(p.b)->isActive()) {
            // Asleep, the pair still touches as it did when it was last seen; it rests until a
            // side wakes (its Stay comes with the resting ones below).
            Rest(i, p.began && (hears & StayBit(p.trigger)));
            continue;
        }
        if (hears & ExitBit(p.trigger))
            Emit(EventKind::Exit, p, i);
        ErasePairAt(i);
    }
    // A component attached anywhere may hear a resting pair that nobody heard.
    if (GameObject::componentAttachTotal() != seenAttaches) {
        seenAttaches = GameObject::componentAttachTotal();
        for (size_t i = heardEnd; i < pairs.size(); ++i)
            if (pairs[i].began &&
                ((Heard(*pairs[i].a) | Heard(*pairs[i].b)) & StayBit(pairs[i].trigger)))
                SwapPairs(i, heardEnd++);
    }
    // Whether they are still heard is up to the sending.
    for (size_t i = liveEnd; i < heardEnd; ++i)
        Emit(EventKind::Stay, pairs[i], i);
}

void PhysicsWorld::Impl::Send(const Event& e, bool toA) {
    ColliderRecord* self = toA ? e.a : e.b;
    ColliderRecord* other = toA ? e.b : e.a;
    Collider* otherCollider = other->collider;
    GameObject* targets[2] = {self->gameObject, self->bodyObject};
    physics_detail::ListenerCache* caches[2] = {&self->listeners, &self->bodyListeners};
    const uint8_t bit = e.kind == EventKind::Enter  ? EnterBit(e.trigger)
                        : e.kind == EventKind::Stay ? StayBit(e.trigger)
                                                    : ExitBit(e.trigger);
    const bool first = (Hears(targets[0], *caches[0]) & bit) != 0;
    const bool second = targets[1] && (Hears(targets[1], *caches[1]) & bit) != 0;
    if (!first && !second)
        return;
    if (!first)
        targets[0] = nullptr;
    if (!second)
        targets[1] = nullptr;

    if (!e.trigger) {
        const Pair* pair = nullptr;
        if (e.kind != EventKind::Exit) {
            if (e.index < pairs.size() && pairs[e.index].key == e.key) {
                pair = &pairs[e.index];
            } else {
                const uint32_t* at = pairIndex.Find(e.key);
                if (!at)
                    return;
                pair = &pairs[*at];
            }
        }
        // Both sides of a pair are told from one filled record, turned round for the second;
        // its contacts are read from the pair itself, and copied out only if a listener looks.
        Collision& col = scratch;
        if (scratchFor != &e) {
            scratchFor = &e;
            scratchToA = true;
            col.collider = e.b->collider;
            col.rigidbody = e.b->rigidbody;
            col.gameObject = e.b->gameObject;
            col.transform = e.b->poseTransform;
            // The velocities the two met with, from before the step's contacts acted.
            col.relativeVelocity = e.b->velocityBefore - e.a->velocityBefore;
        }
        if (scratchToA != toA) {
            scratchToA = toA;
            ColliderRecord* o = toA ? e.b : e.a;
            col.collider = o->collider;
            col.rigidbody = o->rigidbody;
            col.gameObject = o->gameObject;
            col.transform = o->poseTransform;
            col.relativeVelocity = -col.relativeVelocity;
        }
        if (pair)
            col.contacts.Show(pair->nearContacts.data(), std::min(pair->contactCount, Pair::kNear),
                              pair->moreContacts.empty() ? nullptr : &pair->moreContacts, !toA);
        else
            col.contacts.Clear();
    }

    uint64_t generation = pairGeneration;
    for (size_t t = 0; t < 2; ++t) {
        GameObject* go = targets[t];
        if (!go)
            continue;
        physics_detail::ListenerCache& cache = *caches[t];
        // Both still exist here: the first target was checked by the caller, the second after
        // each callback to the first.
        if (!Active(go, cache))
            return;
        for (size_t from = 0;;) {
            size_t at = 0;
            Component* c = NextListener(go, cache, from, at);
            if (!c)
                break;
            if (!(c->physicsCallbacks() & bit)) {
                from = at + 1;
                continue;
            }
            // A callback may have ended the pair (a collider disabled): the rest is not sent.
            if (generation != pairGeneration) {
                if (e.kind != EventKind::Exit && !pairIndex.Find(e.key))
                    return;
                generation = pairGeneration;
            }
            if (e.trigger) {
                switch (e.kind) {
                    case EventKind::Enter:
                        c->OnTriggerEnter(otherCollider);
                        break;
                    case EventKind::Stay:
                        c->OnTriggerStay(otherCollider);
                        break;
                    case EventKind::Exit:
                        c->OnTriggerExit(otherCollider);
                        break;
                }
            } else {
                switch (e.kind) {
                    case EventKind::Enter:
                        c->OnCollisionEnter(scratch);
                        break;
                    case EventKind::Stay:
                        c->OnCollisionStay(scratch);
                        break;
                    case EventKind::Exit:
                        c->OnCollisionExit(scratch);
                        break;
                }
            }
            // Checked before `go` is read again: a callback that destroys an object at once
            // frees it. The list may have changed too.
            if (!self->alive || !other->alive || !Active(go, cache))
                return;
            if (!cache.listens)
                break;
            from = at + 1;
        }
    }
}

void PhysicsWorld::Impl::Dispatch() {
    if (events.empty())
        return;
    dispatching = true;
    for (const Event& e : events) {
        if (!e.a->alive || !e.b->alive)
            continue;
        Send(e, true);
        if (!e.a->alive || !e.b->alive)
            continue;
        Send(e, false);
    }
    scratchFor = nullptr;
    scratch.contacts.Clear();
    dispatching = false;
    deadBodies.clear();
    for (auto& dead : deadColliders)
        Recycle(std::move(dead));
    deadColliders.clear();
}

// --- PhysicsWorld -------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() {
    // Already in place since start-up; naming it here keeps the pool linked into every program
    // that has a world.
    physics_detail::UseBulletPool();
    impl_ = std::make_unique<Impl>(*this);
}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnFixedStep(float fixedDt) {
    Impl& w = *impl_;
    if (!w.engine)
        return;
    if (fixedDt != w.stepDt) {
        w.stepDt = fixedDt;
        for (auto& b : w.bodies)
            w.ApplyDamping(*b);
    }
    w.SyncSettings();
    w.PushPoses();
    w.Flush();
    // Dynamic bodies are written back to their transforms inside the step, as they move.
    w.world.stepSimulation(fixedDt, 0, fixedDt);
    w.GatherPairs();
    w.Dispatch();
}

void PhysicsWorld::OnObjectDestroyed(Object* object) {
    if (auto* rb = dynamic_cast<Rigidbody*>(object)) {
        if (rb->record_)
            RemoveBody(rb);
    } else if (auto* c = dynamic_cast<Collider*>(object)) {
        if (c->record_)
            RemoveCollider(c);
    }
}

Vector3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    impl_->gravity = g;
    impl_->world.setGravity(ToBt(g));
    for (auto& b : impl_->bodies) {
        impl_->ApplyMass(*b);
        if (!b->rb->isKinematic_)
            b->body->activate(true);
    }
}

size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}
size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
size_t PhysicsWorld::pairCount() const {
    return impl_->pairs.size();
}
size_t PhysicsWorld::eventCount() const {
    return impl_->events.size();
}

void PhysicsWorld::AddBody(Rigidbody* body) {
    if (!body->record_)
        impl_->AddBody(body);
}
void PhysicsWorld::RemoveBody(Rigidbody* body) {
    impl_->RemoveBody(body);
}
void PhysicsWorld::AddCollider(Collider* collider) {
    if (!collider->record_)
        impl_->AddCollider(collider);
}
void PhysicsWorld::RemoveCollider(Collider* collider) {
    impl_->RemoveCollider(collider);
}

void PhysicsWorld::ColliderChanged(Collider* collider) {
    if (ColliderRecord* c = collider->record_)
        impl_->Reshape(*c);
}

namespace {

// Exact ray against a box of half extents `half` posed by `pose`: the entry fraction along
// from -> to and the outward normal, false when the ray misses or starts inside.
bool RayBox(const btTransform& pose, const btVector3& half, const btVector3& from,
            const btVector3& to, btScalar& fraction, btVector3& normal) {
    const btTransform inv = pose.inverse();
    const btVector3 o = inv(from);
    const btVector3 d = inv.getBasis() * (to - from);
    btScalar enter = 0, exit = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < SIMD_EPSILON) {
            if (o[i] < -half[i] || o[i] > half[i])
                return false;
            continue;
        }
        btScalar t0 = (-half[i] - o[i]) / d[i];
        btScalar t1 = (half[i] - o[i]) / d[i];
        btScalar s = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            sign = s;
        }
        exit = std::min(exit, t1);
        if (enter > exit)
            return false;
    }
    if (axis < 0)
        return false;  // starts inside the box
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    fraction = enter;
    normal = pose.getBasis() * n;
    return true;
}

// Nearest hit among colliders on the mask's layers, told apart per compound child. Boxes are
// tested exactly here: Bullet's convex casts lose precision along very long boxes (a long
// level's ground), where a short probe near the surface would miss.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), triggers(hitTriggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Nothing on the asked layers (a body's group joins its colliders' layers) is left out
        // before any shape is tested: a probe never tests its own body.
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask) == 0)
            return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!triggers && object->getUserIndex() == kColliderObject &&
            static_cast<const ColliderRecord*>(object->getUserPointer())->collider->isTrigger())
            return false;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const_cast<RayCallback*>(this)->TestBox(object, -1, pose,
                                                    static_cast<const btBoxShape*>(shape));
            return false;
        }
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE)
                    return true;  // mixed shapes: Bullet tests the whole compound
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                const_cast<RayCallback*>(this)->TestBox(
                    object, i, pose * compound->getChildTransform(i),
                    static_cast<const btBoxShape*>(compound->getChildShape(i)));
            return false;
        }
        return true;
    }

    // The collider behind an object (and compound child) when the query takes it.
    const ColliderRecord* Accept(const btCollisionObject* object, int child) const {
        const ColliderRecord* c = nullptr;
        if (object->getUserIndex() == kColliderObject) {
            c = static_cast<const ColliderRecord*>(object->getUserPointer());
        } else if (object->getUserIndex() == kBodyObject) {
            const auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
            if (body->solids.size() == 1)
                c = body->solids[0];
            else if (child >= 0 && static_cast<size_t>(child) < body->solids.size())
                c = body->solids[static_cast<size_t>(child)];
        }
        if (!c || !c->collider)
            return nullptr;
        const int layer = std::clamp(c->collider->gameObject()->layer(), 0, 31);
        if ((layerMask & (1u << layer)) == 0)
            return nullptr;
        if (c->collider->isTrigger() && !triggers)
            return nullptr;
        return c;
    }

    void TestBox(const btCollisionObject* object, int child, const btTransform& pose,
                 const btBoxShape* box) {
        btScalar fraction;
        btVector3 normal;
        if (!RayBox(pose, box->getHalfExtentsWithMargin(), m_rayFromWorld, m_rayToWorld, fraction,
                    normal) ||
            fraction >= m_closestHitFraction)
            return;
        const ColliderRecord* c = Accept(object, child);
        if (!c)
            return;
        hit = c;
        m_closestHitFraction = fraction;
        m_collisionObject = object;
        m_hitNormalWorld = normal;
        m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, fraction);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderRecord* c = Accept(r.m_collisionObject, child);
        if (!c)
            return m_closestHitFraction;
        hit = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }

    uint32_t layerMask;
    bool triggers;
    const ColliderRecord* hit = nullptr;
};

}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                           float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
    const Vector3 dir = direction.normalized();
    if (dir == Vector3::zero() || !(maxDistance > 0.0f))
        return false;
    const float length = std::min(maxDistance, 1.0e6f);
    impl_->Flush();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    const bool hitTriggers =
        triggers == QueryTriggerInteraction::Collide ||
        (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
    RayCallback cb(from, to, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hit)
        return false;
    if (hit) {
        hit->point = FromBt(cb.m_hitPointWorld);
        hit->normal = FromBt(cb.m_hitNormalWorld.normalized());
        hit->distance = cb.m_closestHitFraction * length;
        hit->collider = cb.hit->collider;
        hit->rigidbody = cb.hit->body ? cb.hit->body->rb : nullptr;
        hit->transform = hit->rigidbody ? hit->rigidbody->transform() : hit->collider->transform();
    }
    return true;
}

}  // namespace engine
