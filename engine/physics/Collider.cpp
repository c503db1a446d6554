/*
 * Ties collider components to the physics world. Enabling one makes a record there, disabling or
 * destroying it removes the record, and `record_` is set only in between. The setters store their
 * value, limited where it has a range, and then report the change, which has no effect without a
 * record; the fields are read when the collider is next added. The world-space box is worked out
 * from the transform and the fields alone, so it needs no record.
 */
#include "engine/physics/Collider.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine {

// The derived part is already gone here, so RemoveCollider must not call shapeKind() or
// localExtents().
Collider::~Collider() {
    if (record_)
        record_->world->RemoveCollider(this);
}

void Collider::OnEnable() {
    gameObject()->engine().GetOrAddSystem<PhysicsWorld>().AddCollider(this);
}

void Collider::OnDisable() {
    if (record_)
        record_->world->RemoveCollider(this);
}

void Collider::ShapeChanged() {
    if (record_)
        record_->world->owner.ColliderChanged(this);
}

void Collider::SetIsTrigger(bool value) {
    if (isTrigger_ == value)
        return;
    isTrigger_ = value;
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& c) {
    center_ = c;
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (record_)
        return record_->body ? record_->body->rb : nullptr;
    // Outside the world: the body it would join.
    return gameObject() ? GetComponentInParent<Rigidbody>() : nullptr;
}

Bounds Collider::bounds() const {
    const Transform* t = transform();
    const Vector3 s = t->lossyScale();
    // Absolute values, because a mirroring (negative) scale would otherwise give negative half
    // sizes.
    const Vector3 half =
        Vector3::Scale(localExtents(), {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Quaternion q = t->rotation();
    // The box around the rotated box: sum of the rotated axes' absolute extents.
    Vector3 ext;
    // A half size of (2, 1, 1) turned 45 degrees about z gives 2 * 0.707 + 1 * 0.707 = 2.12 along
    // both x and y, and 1 along z.
    const Vector3 axes[3] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
    for (int i = 0; i < 3; ++i) {
        ext.x += std::fabs(axes[i].x) * half[i];
        ext.y += std::fabs(axes[i].y) * half[i];
        ext.z += std::fabs(axes[i].z) * half[i];
    }
    Bounds b;
    b.center = t->TransformPoint(center_);
    b.extents = ext;
    return b;
}

namespace {

// Where content puts a collider, for the check that refuses colliders piled together.
template <class T>
void ReflectFootprint(TypeBuilder<T>& t) {
    t.Occupies([](const T& c) {
        return TypeInfo::Footprint{c.bounds(), c.attachedRigidbody(), c.gameObject()->layer()};
    });
}

}  // namespace

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    ReflectCommon(t);
    ReflectFootprint(t);
    t.Field("size", &BoxCollider::size_);
}

void BoxCollider::SetSize(const Vector3& s) {
    size_ = s;
    ShapeChanged();
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    ReflectCommon(t);
    ReflectFootprint(t);
    t.Field("radius", &SphereCollider::radius_).Min(0.0f);
}

void SphereCollider::SetRadius(float r) {
    radius_ = std::max(r, 0.0f);
    ShapeChanged();
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    ReflectCommon(t);
    ReflectFootprint(t);
    t.Field("radius", &CapsuleCollider::radius_).Min(0.0f);
    t.Field("height", &CapsuleCollider::height_).Min(0.0f);
    t.Field("direction", &CapsuleCollider::direction_).Range(0.0f, 2.0f);
}

void CapsuleCollider::SetRadius(float r) {
    radius_ = std::max(r, 0.0f);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    height_ = std::max(h, 0.0f);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

// Half the height counts along the capsule's axis, but never less than the radius, as the caps
// alone reach that far. Radius 0.5 and height 2 along y give (0.5, 1, 0.5); with height 0.6 the y
// value is 0.5, not 0.3.
Vector3 CapsuleCollider::localExtents() const {
    Vector3 e{radius_, radius_, radius_};
    e[std::clamp(direction_, 0, 2)] = std::max(height_ * 0.5f, radius_);
    return e;
}

}  // namespace engine
