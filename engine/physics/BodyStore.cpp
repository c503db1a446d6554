// Body records: made and removed with their Rigidbody, their mass, damping and constraints
// given to Bullet, their shape built from their solid colliders, and their going into Bullet at
// the next step rather than one by one as a scene is built.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine::physics_detail {

// `pending` holds the record's own place in `pendingBodies`, or -1 when it is not queued. That
// makes a second call do nothing and lets CancelInsertion find the entry without a search.
void WorldImpl::QueueInsertion(BodyRecord& b) {
    if (b.pending >= 0 || b.inWorld || !b.alive)
        return;
    b.pending = static_cast<int>(pendingBodies.size());
    pendingBodies.push_back(&b);
}

// Fills the gap with the last entry, so the queue does not keep its order. With three queued and
// the one at 1 cancelled, the entry from 2 moves to 1 and its `pending` becomes 1.
void WorldImpl::CancelInsertion(BodyRecord& b) {
    if (b.pending < 0)
        return;
    const auto i = static_cast<size_t>(b.pending);
    pendingBodies[i] = pendingBodies.back();
    pendingBodies[i]->pending = b.pending;
    pendingBodies.pop_back();
    // Last, because when `b` is itself the final entry the lines above write its old place back
    // into it.
    b.pending = -1;
}

void WorldImpl::QueueInsertion(ColliderRecord& c) {
    if (c.pending >= 0 || c.objectInWorld)
        return;
    c.pending = static_cast<int>(pendingColliderObjects.size());
    pendingColliderObjects.push_back(&c);
}

// Works like the body version: the last entry takes the freed place and its index.
void WorldImpl::CancelInsertion(ColliderRecord& c) {
    if (c.pending < 0)
        return;
    const auto i = static_cast<size_t>(c.pending);
    pendingColliderObjects[i] = pendingColliderObjects.back();
    pendingColliderObjects[i]->pending = c.pending;
    pendingColliderObjects.pop_back();
    c.pending = -1;
}

// Puts everything queued into Bullet in one go. A body's shape is built here at the latest, from
// the poses its colliders have by now, and must be in place before InsertBody. Nothing called in
// these loops may queue or cancel an entry, since that would change the vector being walked.
void WorldImpl::InsertPending() {
    for (ColliderRecord* c : pendingColliderObjects) {
        c->pending = -1;
        dynamicsWorld.addCollisionObject(c->object.get(), GroupOf(c->layer), MaskOf(c->layer));
        c->objectInWorld = true;
    }
    pendingColliderObjects.clear();
    for (BodyRecord* b : pendingBodies) {
        b->pending = -1;
        EnsureShape(*b);
        InsertBody(*b);
        if (!b->rb->isKinematic_)
            b->body->activate(true);
    }
    pendingBodies.clear();
}

// Limits the layer to 0..31: -1 gives 0 and 40 gives 31.
int WorldImpl::LayerOf(const Collider* c) {
    return std::clamp(c->gameObject()->layer(), 0, 31);
}

// A body is one object to the broadphase, so it carries the union of its solids' groups and masks;
// ChildShapesCollide then sorts out single children by layer. Triggers are left out because they
// have objects of their own. Without solids both values stay 0 and PairFilter turns every pair
// away.
void WorldImpl::InsertBody(BodyRecord& b) {
    int group = 0;
    int mask = 0;
    for (const ColliderRecord* c : b.solids) {
        group |= GroupOf(c->layer);
        mask |= MaskOf(c->layer);
    }
    dynamicsWorld.addRigidBody(b.body.get(), group, mask);
    b.inWorld = true;
}

// Makes the record and its Bullet body, then takes over the colliders that now belong to it. The
// body is only queued here and enters the world in InsertPending.
BodyRecord* WorldImpl::AddBody(Rigidbody* rb) {
    Bind(rb->gameObject()->engine());
    auto rec = std::make_unique<BodyRecord>();
    BodyRecord& b = *rec;
    b.world = this;
    b.rb = rb;
    btRigidBody::btRigidBodyConstructionInfo info(rb->isKinematic_ ? 0.0f : rb->mass_, nullptr,
                                                  &placeholderShape);
    info.m_friction = rb->friction_;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    b.body->setUserIndex3(-1);  // no pairs yet
    // Otherwise Bullet would overwrite the body's gravity with the world's on insertion, and the
    // value ApplyMass sets for `useGravity_` would be lost.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    Transform* t = rb->transform();
    b.transform = t;
    b.gameObject = rb->gameObject();
    b.body->setWorldTransform(MakeTransform(t->position(), t->rotation()));
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.watch = WatchTransform(t);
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
    // Walks the hierarchy below the body. At an object with a registered body of its own,
    // `continue` skips its colliders and also its children, which belong to that body. Colliders
    // without a record are passed over: AddCollider finds their body when they are enabled.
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
                    MoveToBody(*c->record_, &b);
        for (Transform* child : go->transform()->children())
            stack.push_back(child->gameObject());
    }
    // Needed even if no collider moved: a body without solids is queued by this call alone.
    RebuildShapeLater(b);
    // Mass and inertia at once: forces may follow right away.
    ApplyMass(b);
    return &b;
}

// Copies the velocities back first, so that AddBody can start from them if the component is
// registered again. Then the body leaves the queue and the world before its colliders are handed
// on and its record goes.
void WorldImpl::RemoveBody(Rigidbody* rb) {
    BodyRecord* b = rb->record_;
    if (!b)
        return;
    rb->velocity_ = FromBt(b->body->getLinearVelocity());
    rb->angularVelocity_ = FromBt(b->body->getAngularVelocity());
    CancelInsertion(*b);
    if (b->inWorld) {
        WakeTouching(*b);
        dynamicsWorld.removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // Its colliders go to the next body above, or stay behind as static ones.
    b->alive = false;
    // A copy, because MoveToBody erases each collider from the body's own lists. `alive` is
    // already false, so the Detach inside it cannot queue this body again.
    std::vector<ColliderRecord*> own = b->solids;
    own.insert(own.end(), b->triggers.begin(), b->triggers.end());
    // `rb` is excluded because its `record_` is still set, and the search would otherwise return
    // the body being removed.
    for (ColliderRecord* c : own)
        MoveToBody(*c, FindOwningBody(c->collider, rb));
    if (b->moveQueued)
        std::erase(moveQueue, b);
    b->watch->body = nullptr;
    ReleaseWatch(b->watch);
    b->watch = nullptr;
    b->rb = nullptr;
    rb->record_ = nullptr;
    const size_t i = b->index;
    std::unique_ptr<BodyRecord> dead = std::move(bodies[i]);
    // The last record takes the freed place, and its `index` must follow it.
    if (i + 1 != bodies.size()) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    // During callbacks the record outlives this call, as code further up the stack may still hold
    // it; SendEvents frees it at the end.
    if (sendingCallbacks)
        removedBodies.push_back(std::move(dead));
}

// Sets everything that depends on mass, shape or the kinematic switch, so it runs again after any
// of them changes. With a dirty shape, EnsureShape calls back into this method; it has cleared
// `shapeDirty` by then, so the recursion ends there.
void WorldImpl::ApplyMass(BodyRecord& b) {
    // A body made kinematic never sleeps again: its resting pairs are looked at from now on.
    ReviveRestingPairs(b);
    EnsureShape(b);
    btRigidBody& body = *b.body;
    const Rigidbody& rb = *b.rb;
    if (rb.isKinematic_) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        // After setMassProps, because a mass of 0 makes Bullet set the static flag, which has to
        // be cleared again for a kinematic body.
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
        // A body that was kinematic is still in this state, and activate() cannot leave it; only
        // forcing does.
        if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    // Comes after the mass is set, since Bullet stores this acceleration as a force computed from
    // the current mass.
    body.setGravity(rb.useGravity_ && !rb.isKinematic_ ? ToBt(gravity) : btVector3(0, 0, 0));
}

// Each frozen axis gets factor 0 and each free one 1. FreezePositionY gives (1, 0, 1), so a
// velocity of (2, 3, 4) becomes (2, 0, 4).
void WorldImpl::ApplyConstraints(BodyRecord& b) {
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

// Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. With drag 1 and a step of 0.02, `perStep` is
// about 0.9804, and its 50th power 0.3715 gives d = 0.6285. The result depends on `stepDt`, so a
// new step length needs a new call.
void WorldImpl::ApplyDamping(BodyRecord& b) {
    // Drag slows a body by 1 / (1 + drag * dt) per step; Bullet scales by (1 - d)^dt.
    auto toBullet = [this](float drag) {
        if (drag <= 0.0f || stepDt <= 0.0f)
            return 0.0f;
        const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * stepDt);
        return static_cast<float>(1.0 - std::pow(perStep, 1.0 / stepDt));
    };
    b.body->setDamping(toBullet(b.rb->drag_), toBullet(b.rb->angularDrag_));
}

// Bullet takes group and mask only on insertion, so a changed layer needs the body out and in
// again. A body still waiting gets its current layers in InsertPending.
void WorldImpl::ReinsertBody(BodyRecord& b) {
    if (!b.inWorld)
        return;
    WakeTouching(b);
    dynamicsWorld.removeRigidBody(b.body.get());
    InsertBody(b);
    if (!b.rb->isKinematic_)
        b.body->activate(true);
}

// Any number of changes before the next flush cost one rebuild, since the body is queued once and
// only marked dirty. A dead body is ignored, which RemoveBody relies on.
void WorldImpl::RebuildShapeLater(BodyRecord& b) {
    if (!b.alive)
        return;
    if (b.inWorld) {
        // Out until the next flush: Bullet's pairs hold on to the shape they were made with.
        WakeTouching(b);
        dynamicsWorld.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    b.shapeDirty = true;
    QueueInsertion(b);
}

// Chooses the placeholder for no solids, the collider's own shape for a single one lying on the
// body, and a compound for the rest.
void WorldImpl::EnsureShape(BodyRecord& b) {
    if (!b.shapeDirty || !b.alive)
        return;
    // Cleared before ApplyMass below, which calls this method again.
    b.shapeDirty = false;
    const Transform* bt = b.transform;
    const Vector3 bodyPos = bt->position();
    const Quaternion invRot = Quaternion::Inverse(bt->rotation());
    btCollisionShape* shape = &placeholderShape;
    std::unique_ptr<btCompoundShape> compound;
    if (b.solids.size() == 1) {
        Vector3 p;
        Quaternion q;
        ColliderPose(*b.solids[0], p, q);
        // The collider's place in the body's own axes. For a body at (1, 0, 0) turned 180 degrees
        // about y and a collider at (3, 0, 0), the difference (2, 0, 0) becomes (-2, 0, 0).
        const Vector3 offset = invRot * (p - bodyPos);
        const Quaternion turn = invRot * q;
        // One collider where the body is: its own shape, which Bullet tests faster.
        if (offset.sqrMagnitude() < 1e-12f &&
            Quaternion::Angle(turn, Quaternion::identity()) < 1e-3f)
            shape = b.solids[0]->shape.get();
    }
    for (ColliderRecord* c : b.solids)
        c->compoundChild = false;
    if (shape == &placeholderShape && !b.solids.empty()) {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        for (ColliderRecord* c : b.solids) {
            Vector3 p;
            Quaternion q;
            ColliderPose(*c, p, q);
            // Set before the child is added, because Bullet asks it for its bounds right then.
            c->compoundChild = true;
            compound->addChildShape(MakeTransform(invRot * (p - bodyPos), invRot * q),
                                    c->shape.get());
        }
        shape = compound.get();
    }
    // The body gets the new shape before the next line frees the old compound, so it never points
    // at a freed one.
    b.body->setCollisionShape(shape);
    b.compound = std::move(compound);
    ApplyMass(b);
}

// Looks from the collider's object upwards for the nearest body that has a record. One without a
// record is passed over, so the collider may join a body further up; null means static.
BodyRecord* WorldImpl::FindOwningBody(const Collider* c, const Rigidbody* exclude) const {
    for (const Transform* t = c->transform(); t; t = t->parent())
        if (const Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (rb != exclude && rb->record_)
                return rb->record_;
    return nullptr;
}

}  // namespace engine::physics_detail
