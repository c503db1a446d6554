// Collider records: their shapes at their transform's scale, the objects of their own that
// static colliders and triggers have in the world, which body a collider moves with, and the
// filter that keeps Bullet from pairing what never meets.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/bullet/BulletMemory.hpp"
#include "engine/physics/bullet/ColliderShape.hpp"

namespace engine::physics_detail {

namespace {

// The user index says what the user pointer points to, so it has to be checked before the cast. A
// trigger without a body counts as static too.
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

// A collider's own shape at its transform's scale; `growsAsChild` as ColliderShape takes it.
std::unique_ptr<btCollisionShape> BuildShape(const Collider& c, const bool* growsAsChild) {
    // Only the size of the scale matters to these shapes, so a mirrored object gets the same one.
    // Every size below is kept at 1e-4 or more, so that zero sizes do not reach Bullet.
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
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 2, 3) becomes 1.5.
            const float m = std::max(scale.x, std::max(scale.y, scale.z));
            return std::make_unique<ColliderShape<btSphereShape>>(
                growsAsChild, std::max(sphere.radius() * m, 1e-4f));
        }
        case Collider::ShapeKind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const int axis = std::clamp(cap.direction(), 0, 2);
            // The larger scale of the two other axes widens the capsule, and its own axis
            // lengthens it. Bullet wants the length between the caps: radius 0.5, height 2 along y
            // at scale (2, 3, 1) give radius 1, height 6 and cylinder 4. When the caps fill the
            // whole height the cylinder is 0, leaving a sphere.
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
    // A new ShapeKind needs its own case above, since Attach uses the result without a null check.
    return nullptr;
}

}  // namespace

// Decides by the layers of the two colliders themselves, because a body's group and mask cover all
// its solids together. Shapes that are not a collider's, such as the placeholder or a compound,
// are let through. Relies on the user pointer and index that Attach gives each shape.
bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
    if (a->getUserIndex() != kColliderObject || b->getUserIndex() != kColliderObject)
        return true;
    const auto* ca = static_cast<const ColliderRecord*>(a->getUserPointer());
    const auto* cb = static_cast<const ColliderRecord*>(b->getUserPointer());
    return ca->world->LayersCollide(ca->layer, cb->layer);
}

// Both sides must accept each other's group. Two static objects never pair, and neither do two
// objects of one body, such as a trigger and the body it moves with.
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

// Takes a spare record if there is one. The owning body is looked up before Attach, which sorts
// the collider by it.
ColliderRecord* WorldImpl::AddCollider(Collider* c) {
    Bind(c->gameObject()->engine());
    std::unique_ptr<ColliderRecord> rec;
    if (!spareColliders.empty()) {
        rec = std::move(spareColliders.back());
        spareColliders.pop_back();
        // Must come before the first access to the record, because KeepForReuse poisons its
        // memory.
        UnpoisonKept(rec.get(), sizeof(ColliderRecord));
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
    raw->watch = WatchTransform(c->transform());
    raw->watch->colliders.push_back(raw);
    raw->body = FindOwningBody(c, nullptr);
    Attach(*raw);
    return raw;
}

// Detach comes first, while the record still has its collider and body. The last record then fills
// the gap in `colliders` and takes over its index.
void WorldImpl::RemoveCollider(Collider* c) {
    ColliderRecord* rec = c->record_;
    if (!rec)
        return;
    Detach(*rec);
    RemovePairsOf(rec);
    rec->alive = false;
    rec->collider = nullptr;
    c->record_ = nullptr;
    std::erase(rec->watch->colliders, rec);
    ReleaseWatch(rec->watch);
    rec->watch = nullptr;
    const size_t i = rec->index;
    std::unique_ptr<ColliderRecord> dead = std::move(colliders[i]);
    if (i + 1 != colliders.size()) {
        colliders[i] = std::move(colliders.back());
        colliders[i]->index = i;
    }
    colliders.pop_back();
    // Events still to be sent may point at this record and read `alive`, so during callbacks it is
    // neither cleared nor reused until SendEvents is done.
    if (sendingCallbacks)
        removedColliders.push_back(std::move(dead));
    else
        KeepForReuse(std::move(dead));
}

// Empties the record but keeps the storage of `pairKeys`, so a reused one need not allocate it
// again. The object goes before the shape it points to, and the poisoning comes after the last
// write.
void WorldImpl::KeepForReuse(std::unique_ptr<ColliderRecord> rec) {
    rec->object.reset();
    rec->shape.reset();
    std::vector<uint64_t> keys = std::move(rec->pairKeys);
    keys.clear();
    *rec = ColliderRecord{};
    rec->pairKeys = std::move(keys);
    PoisonKept(rec.get(), sizeof(ColliderRecord));
    spareColliders.push_back(std::move(rec));
}

// Makes the Bullet object for a trigger or a static collider; a body's solids have none, as they
// are part of the body's shape. `c.shape` must exist already.
void WorldImpl::MakeOwnObject(ColliderRecord& c) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.get());
    obj->setUserPointer(&c);
    obj->setUserIndex(kColliderObject);
    obj->setUserIndex3(-1);  // no pairs yet
    // Only triggers get here with a body. They move with it, so they are kinematic rather than
    // static.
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
    QueueInsertion(c);
}

// Refreshes what the record caches from its collider and body, then enters it in the world. A
// body's solid joins the body's shape and stops there; the rest get an object of their own.
// `c.body` must be set first and the record must be in no body's lists, or it would be listed
// twice.
void WorldImpl::Attach(ColliderRecord& c) {
    c.id = c.collider->GetInstanceID();
    c.trigger = c.collider->isTrigger();
    c.layer = LayerOf(c.collider);
    // Null when the body sits on the collider's own object, so that SendToSide does not tell one
    // object twice.
    c.bodyObject = c.body && c.body->gameObject != c.gameObject ? c.body->gameObject : nullptr;
    c.bodyListeners = {};
    c.rigidbody = c.body ? c.body->rb : nullptr;
    c.poseTransform = c.body ? c.body->transform : c.transform;
    c.velocityBefore = c.body ? c.body->velocityBefore : Vector3();
    // MoveToBody keeps the shape, as it depends on the collider's own scale and not on the body.
    // It holds a pointer to `compoundChild`, so the record must stay at its address while the
    // shape lives.
    if (!c.shape) {
        c.shapeScale = c.transform->lossyScale();
        c.shape = BuildShape(*c.collider, &c.compoundChild);
        c.shape->setUserPointer(&c);
        c.shape->setUserIndex(kColliderObject);
    }
    if (c.body && !c.collider->isTrigger()) {
        c.body->solids.push_back(&c);
        RebuildShapeLater(*c.body);
        // Mass and inertia come from the shape, and forces may follow right away.
        ApplyMass(*c.body);
        return;
    }
    if (c.body)
        c.body->triggers.push_back(&c);
    MakeOwnObject(c);
}

// Undoes Attach but leaves `c.body` and the shape for the caller to change. Must run while the
// shape still exists, since the world or the body may be using it.
void WorldImpl::Detach(ColliderRecord& c) {
    // Whatever rests on it wakes, or it would hang in the air.
    WakeTouching(c);
    if (c.object) {
        // A queued record whose object is gone would make InsertPending hand Bullet a null
        // pointer.
        CancelInsertion(c);
        if (c.objectInWorld) {
            dynamicsWorld.removeCollisionObject(c.object.get());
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
        // Takes the body out of the world first, so that its shape is not exchanged under Bullet's
        // existing pairs.
        RebuildShapeLater(b);
        // Never left pointing at a shape that is about to go.
        b.body->setCollisionShape(&placeholderShape);
        b.compound.reset();
        b.shapeDirty = true;
    }
}

// Dropping the shape between the two calls is what makes Attach build a new one. Trigger state and
// layer are read again as well.
void WorldImpl::RebuildShape(ColliderRecord& c) {
    Detach(c);
    c.shape.reset();
    Attach(c);
}

// Detach has to see the old body to leave its lists, so the owner changes only after it. A null
// `newOwner` makes the collider static.
void WorldImpl::MoveToBody(ColliderRecord& c, BodyRecord* newOwner) {
    Detach(c);
    c.body = newOwner;
    Attach(c);
}

}  // namespace engine::physics_detail
