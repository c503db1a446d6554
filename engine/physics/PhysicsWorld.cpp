#include "engine/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <climits>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/bullet/BulletMemory.hpp"

namespace engine::physics_detail {

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o) {
    // A body's group and mask join its colliders' layers; these sort out its children.
    gCompoundChildShapePairCallback = &ChildShapesCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
    dynamicsWorld.getPairCache()->setOverlapFilterCallback(&filter);
    dynamicsWorld.setGravity(ToBt(gravity));
    // Moved static colliders get their boxes updated when they move; the rest is Bullet's.
    dynamicsWorld.setForceUpdateAllAabbs(false);
    dynamicsWorld.sleepTime = kSleepTime;
    dynamicsWorld.beforeStep = &RecordVelocityBeforeStep;
    dynamicsWorld.afterStep = &WriteBackAfterStep;
    collisionMatrix.fill(0xFFFFFFFFu);
    spareColliders.reserve(64);
    spareWatches.reserve(64);
    removedColliders.reserve(64);
    removedBodies.reserve(16);
    moveQueue.reserve(64);
    spareContacts.reserve(64);
    // Room for the points of a collision that a listener reads, or that a callback moving its
    // pair has copied out, taken once rather than the first time it happens in play.
    collision.contacts.Reserve(32);
    dynamicsWorld.ReserveBatches(128, 256);
    seenParentChanges = Transform::parentChangeCount();
    seenLayerChanges = GameObject::layerChangeCount();
}

WorldImpl::~WorldImpl() {
    // The pairs go first, each by its own key, so that taking the objects out after them does
    // not search the pair list once per object.
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    btBroadphasePairArray& pairArray = cache->getOverlappingPairArray();
    while (pairArray.size() > 0) {
        btBroadphasePair& p = pairArray[pairArray.size() - 1];
        cache->removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, &dispatcher);
    }
    // Bullet finds a body in its list by searching from the front.
    btAlignedObjectArray<btRigidBody*>& nonStatic = dynamicsWorld.getNonStaticRigidBodies();
    while (nonStatic.size() > 0)
        dynamicsWorld.removeRigidBody(nonStatic[0]);
    while (dynamicsWorld.getNumCollisionObjects() > 0)
        dynamicsWorld.removeCollisionObject(
            dynamicsWorld.getCollisionObjectArray()[dynamicsWorld.getNumCollisionObjects() - 1]);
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
        UnpoisonKept(spare.get(), sizeof(ColliderRecord));
}

void WorldImpl::Bind(Engine& e) {
    if (engine)
        return;
    engine = &e;
    stepDt = static_cast<float>(e.time().fixedDeltaTime);
    SyncCollisionMatrix();
}

void WorldImpl::SyncCollisionMatrix() {
    if (!engine)
        return;
    const auto& m = engine->settings().collisionMatrix;
    if (collisionMatrixKnown && std::equal(m.begin(), m.end(), collisionMatrix.begin()))
        return;
    std::copy(m.begin(), m.end(), collisionMatrix.begin());
    collisionMatrixKnown = true;
    for (auto& b : bodies)
        if (b->inWorld)
            ReinsertBody(*b);
    for (auto& c : colliders)
        if (c->objectInWorld) {
            WakeTouching(*c);
            dynamicsWorld.removeCollisionObject(c->object.get());
            dynamicsWorld.addCollisionObject(c->object.get(), GroupOf(c->layer), MaskOf(c->layer));
        }
}

}  // namespace engine::physics_detail

namespace engine {

using physics_detail::ColliderRecord;
using physics_detail::ToBt;

PhysicsWorld::PhysicsWorld() {
    // Already in place since start-up; naming it here keeps the pool linked into every program
    // that has a world.
    physics_detail::UseBulletPool();
    impl_ = std::make_unique<physics_detail::WorldImpl>(*this);
}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnFixedStep(float fixedDt) {
    physics_detail::WorldImpl& w = *impl_;
    if (!w.engine)
        return;
    if (fixedDt != w.stepDt) {
        w.stepDt = fixedDt;
        for (auto& b : w.bodies)
            w.ApplyDamping(*b);
    }
    w.SyncCollisionMatrix();
    w.PushPoses();
    w.InsertPending();
    // Dynamic bodies are written back to their transforms inside the step, as they move.
    w.dynamicsWorld.stepSimulation(fixedDt, 0, fixedDt);
    w.GatherContacts();
    w.QueueEvents();
    w.SendEvents();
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
    impl_->dynamicsWorld.setGravity(ToBt(g));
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
void PhysicsWorld::SetMaxPairs(size_t maxPairs) {
    impl_->pairCache.SetMaxPairs(static_cast<int>(std::min<size_t>(maxPairs, INT_MAX)));
}
size_t PhysicsWorld::maxPairs() const {
    return static_cast<size_t>(impl_->pairCache.maxPairs());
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
        impl_->RebuildShape(*c);
}

}  // namespace engine
