/*
 * Finds the nearest collider along a ray. Raycast turns the request into a segment, puts waiting
 * objects into Bullet and runs rayTest with a RayCallback. That callback has two paths: boxes are
 * solved by RayBox while Bullet is still asking whether an object needs testing, and other shapes
 * come back through addSingleResult. Both paths ask Accept which collider was met, and both
 * shorten the same m_closestHitFraction, so the nearest hit wins whichever path found it.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine {

using physics_detail::BodyRecord;
using physics_detail::ColliderRecord;
using physics_detail::FromBt;
using physics_detail::kBodyObject;
using physics_detail::kColliderObject;
using physics_detail::ToBt;

namespace {

// Exact ray against a box of half extents `half` posed by `pose`: the entry fraction along
// from -> to and the outward normal, false when the ray misses or starts inside.
bool RayBox(const btTransform& pose, const btVector3& half, const btVector3& from,
            const btVector3& to, btScalar& fraction, btVector3& normal) {
    // Works in the box's own space, where its faces lie at plus and minus half on each axis. The
    // direction is left at full length, so every t below is a fraction of from -> to, as Bullet's
    // hit fractions are.
    const btTransform inv = pose.inverse();
    const btVector3 o = inv(from);
    const btVector3 d = inv.getBasis() * (to - from);
    btScalar enter = 0, exit = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing by d would blow up, so the start must already
        // lie between them or the ray misses.
        if (std::fabs(d[i]) < SIMD_EPSILON) {
            if (o[i] < -half[i] || o[i] > half[i])
                return false;
            continue;
        }
        // With half 1, o -3 and d 4, t0 is 0.5 and t1 is 1: the ray enters halfway along through
        // the negative face, so the normal's sign is -1. A negative d meets the positive face
        // first, hence the swap and the sign of 1.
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
        // Since enter starts at 0 and exit at 1, this also rejects boxes wholly behind the start
        // or past the end.
        if (enter > exit)
            return false;
    }
    // A start exactly on a face gives t0 = 0, which does not raise enter, so it is no hit either.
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
// floor), where a short probe near the surface would miss.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), triggers(hitTriggers) {}

    // False means either that the object is left out or that its boxes have already been tested
    // here, so Bullet must not test them again. The method is const in Bullet, hence the casts
    // where TestBox records a hit.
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
            // All children are checked before any is tested, so a mixed compound goes to Bullet
            // whole instead of having its boxes tested twice.
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE)
                    return true;  // mixed shapes: Bullet tests the whole compound
            // The child index goes along because Accept uses it to look up solids, which is kept
            // in the compound's child order.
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
            // A lone solid is taken whatever the child index, which is -1 when the shape is not a
            // compound. A body without solids leaves c null, so its placeholder sphere is never
            // reported.
            if (body->solids.size() == 1)
                c = body->solids[0];
            else if (child >= 0 && static_cast<size_t>(child) < body->solids.size())
                c = body->solids[static_cast<size_t>(child)];
        }
        if (!c || !c->collider)
            return nullptr;
        // The group test in needsCollision is too coarse for a body with colliders on several
        // layers. With solids on layers 0 and 3 the group is 9; a mask of 8 lets the body through,
        // and only here is the solid on layer 0 refused.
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
        // Accept comes after the distance test, and a refused collider leaves m_closestHitFraction
        // alone, so it cannot hide one behind it.
        if (!RayBox(pose, box->getHalfExtentsWithMargin(), m_rayFromWorld, m_rayToWorld, fraction,
                    normal) ||
            fraction >= m_closestHitFraction)
            return;
        const ColliderRecord* c = Accept(object, child);
        if (!c)
            return;
        // Fills in what Bullet's own closest-hit code would; hasHit looks at m_collisionObject, so
        // a box hit must set it too.
        hit = c;
        m_closestHitFraction = fraction;
        m_collisionObject = object;
        m_hitNormalWorld = normal;
        m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, fraction);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound, Bullet passes the child's index as the triangle index; a plain shape has
        // no local info and gets -1.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderRecord* c = Accept(r.m_collisionObject, child);
        // Returning the fraction unchanged keeps the ray at its present length for the remaining
        // shapes.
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
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (dir == Vector3::zero() || !(maxDistance > 0.0f))
        return false;
    // An infinite distance needs a finite end point, because hits are measured as fractions of
    // this length.
    const float length = std::min(maxDistance, 1.0e6f);
    // Bodies and colliders made since the last step are still waiting outside Bullet and would
    // otherwise be missed.
    impl_->InsertPending();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    const bool hitTriggers =
        triggers == QueryTriggerInteraction::Collide ||
        (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
    RayCallback cb(from, to, layerMask, hitTriggers);
    impl_->dynamicsWorld.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hit)
        return false;
    if (hit) {
        hit->point = FromBt(cb.m_hitPointWorld);
        hit->normal = FromBt(cb.m_hitNormalWorld.normalized());
        // The fraction is of the capped length: 0.25 along a ray of 20 is a distance of 5.
        hit->distance = cb.m_closestHitFraction * length;
        hit->collider = cb.hit->collider;
        // A static collider has no body, so the rigidbody is null and the transform is the
        // collider's own; otherwise it is the body's.
        hit->rigidbody = cb.hit->body ? cb.hit->body->rb : nullptr;
        hit->transform = hit->rigidbody ? hit->rigidbody->transform() : hit->collider->transform();
    }
    return true;
}

}  // namespace engine
