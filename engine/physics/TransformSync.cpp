// Transforms into Bullet before a step and poses back after it: each transform that carries a
// body or colliders is watched, so a step looks only at what changed; bodies given a target
// pose go there; layer changes and reparenting are followed; a moving body's pose is written
// back to its transform inside Bullet's own loop over the moving bodies.

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine::physics_detail {

void TransformWatch::OnTransformChanged(Transform&) {
    if (queued >= 0)
        return;
    queued = static_cast<int>(world->changedWatches.size());
    world->changedWatches.push_back(this);
}

TransformWatch* WorldImpl::WatchTransform(Transform* t) {
    auto it = watches.find(t);
    const bool fresh = it == watches.end();
    if (fresh && !spareWatches.empty()) {
        auto node = std::move(spareWatches.back());
        spareWatches.pop_back();
        node.key() = t;
        TransformWatch& spare = node.mapped();
        spare.body = nullptr;
        spare.colliders.clear();
        spare.queued = -1;
        it = watches.insert(std::move(node)).position;
    } else if (fresh) {
        it = watches.try_emplace(t).first;
    }
    TransformWatch& w = it->second;
    if (fresh) {
        w.world = this;
        w.transform = t;
        t->SetObserver(&w);
        (void)t->worldChangeCount();  // so that the next change is told
    }
    return &w;
}

void WorldImpl::ReleaseWatch(TransformWatch* w) {
    if (!w || w->body || !w->colliders.empty())
        return;
    if (w->queued >= 0) {
        const auto i = static_cast<size_t>(w->queued);
        changedWatches[i] = changedWatches.back();
        changedWatches[i]->queued = w->queued;
        changedWatches.pop_back();
    }
    // A watch being walked by this step's pass is only emptied; the pass skips it.
    for (TransformWatch*& m : watchesBeingSynced)
        if (m == w)
            m = nullptr;
    if (w->transform->observer() == w)
        w->transform->SetObserver(nullptr);
    spareWatches.push_back(watches.extract(w->transform));
}

void WorldImpl::CacheLocalPose(BodyRecord& b) {
    const Transform* t = b.transform;
    b.localPosition = t->localPosition();
    b.localRotation = t->localRotation();
    b.parent = t->parent();
    b.seenChanges = t->worldChangeCount();
}

void WorldImpl::Teleport(BodyRecord& b, const Vector3& p, const Quaternion& q) {
    const btTransform t = MakeTransform(p, q.normalized());
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.kinematicPosition = p;
    b.kinematicRotation = q;
    if (b.inWorld)
        dynamicsWorld.updateSingleAabb(b.body.get());
    if (!b.rb->isKinematic_)
        b.body->activate(true);
}

void WorldImpl::ColliderPose(const ColliderRecord& c, Vector3& p, Quaternion& q) const {
    const Transform* t = c.transform;
    p = c.collider->center() == Vector3::zero() ? t->position()
                                                : t->TransformPoint(c.collider->center());
    q = t->rotation();
}

void WorldImpl::FollowReparenting(TransformWatch& w) {
    // A collider whose object is put under another body moves with that one from now on; one
    // taken out from under its body is left static.
    for (size_t i = 0; i < w.colliders.size(); ++i) {
        ColliderRecord& c = *w.colliders[i];
        BodyRecord* owner = FindOwningBody(c.collider, nullptr);
        if (owner != c.body)
            MoveToBody(c, owner);
    }
}

void WorldImpl::SyncLayers() {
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
            ReinsertBody(b);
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
            dynamicsWorld.removeCollisionObject(c.object.get());
            dynamicsWorld.addCollisionObject(c.object.get(), GroupOf(layer), MaskOf(layer));
        }
    }
}

void WorldImpl::SyncTransform(TransformWatch& w) {
    if (w.body) {
        BodyRecord& b = *w.body;
        Transform* t = b.transform;
        if (!b.moveQueued && t->worldChangeCount() != b.seenChanges) {
            if (t->localPosition() != b.localPosition || t->localRotation() != b.localRotation ||
                t->parent() != b.parent) {
                // Something else moved the transform: the body goes there.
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
            RebuildShape(c);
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
                dynamicsWorld.updateSingleAabb(c.object.get());
        }
    }
    (void)w.transform->worldChangeCount();  // read, so that the next change is told again
}

void WorldImpl::SyncChangedTransforms() {
    const uint64_t parentChanges = Transform::parentChangeCount();
    const bool reparented = parentChanges != seenParentChanges;
    seenParentChanges = parentChanges;
    // Moving a body below may move more transforms: they wait for the next step.
    watchesBeingSynced.swap(changedWatches);
    for (TransformWatch* w : watchesBeingSynced)
        if (w)
            w->queued = -1;
    for (size_t i = 0; i < watchesBeingSynced.size(); ++i) {
        TransformWatch* w = watchesBeingSynced[i];
        if (!w)
            continue;
        if (reparented)
            FollowReparenting(*w);
        if (watchesBeingSynced[i])
            SyncTransform(*w);
    }
    watchesBeingSynced.clear();
}

void WorldImpl::PushPoses() {
    SyncLayers();
    // Bodies given a target pose sweep there (kinematic) or jump there (dynamic).
    for (BodyRecord* bp : moveQueue) {
        BodyRecord& b = *bp;
        b.moveQueued = false;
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
    moveQueue.clear();
    SyncChangedTransforms();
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

void WorldImpl::WriteBack(BodyRecord& b) {
    const btTransform& t = b.body->getWorldTransform();
    Transform* transform = b.transform;
    if (!b.written || transform->worldChangeCount() != b.writtenChanges ||
        !SamePose(t, b.writtenOrigin, b.writtenBasis)) {
        TransformWatch& w = *b.watch;
        const bool queued = w.queued >= 0;
        transform->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
        CacheLocalPose(b);
        b.writtenOrigin = t.getOrigin();
        b.writtenBasis = t.getBasis();
        b.writtenChanges = b.seenChanges;
        b.written = true;
        // The pose physics itself wrote needs nothing pushed back at the next step, unless a
        // collider on the same object has its own object in the world (a trigger) to follow.
        if (!queued && w.queued >= 0 &&
            static_cast<size_t>(w.queued) + 1 == changedWatches.size() &&
            std::none_of(w.colliders.begin(), w.colliders.end(),
                         [](const ColliderRecord* c) { return c->object != nullptr; })) {
            changedWatches.pop_back();
            w.queued = -1;
        }
    }
    if (b.body->isActive()) {
        ReviveRestingPairs(b);
        return;
    }
    b.velocityBefore = Vector3();
    for (ColliderRecord* c : b.solids)
        c->velocityBefore = Vector3();
    for (ColliderRecord* c : b.triggers)
        c->velocityBefore = Vector3();
}

void RecordVelocityBeforeStep(btRigidBody& body) {
    auto* b = static_cast<BodyRecord*>(body.getUserPointer());
    b->velocityBefore = FromBt(body.getLinearVelocity());
    for (ColliderRecord* c : b->solids)
        c->velocityBefore = b->velocityBefore;
    for (ColliderRecord* c : b->triggers)
        c->velocityBefore = b->velocityBefore;
}

void WriteBackAfterStep(btRigidBody& body) {
    auto* b = static_cast<BodyRecord*>(body.getUserPointer());
    b->world->WriteBack(*b);
}

}  // namespace engine::physics_detail
