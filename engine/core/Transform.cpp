/*
 * Places objects in a tree and moves them. Local position, rotation and scale are the stored
 * truth; the world pose is a copy composed on demand. A world setter converts its value into the
 * parent's space, writes the local field and calls Changed(), which marks this transform and those
 * below it stale; the next read goes through Refresh() to ComputeWorld(). A valid copy implies
 * valid copies in all parents, because Changed() stops at a stale transform, so parents must be
 * refreshed before worldValid_ is set.
 */
#include "engine/core/Transform.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/core/GameObject.hpp"
#include "engine/core/detail/ObjectModel.hpp"

namespace engine {

// A zero divisor gives 0 instead of infinity, so a flattened axis keeps inverse results finite:
// (6, 4, 2) by (3, 0, 2) is (2, 0, 1).
static Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
    auto d = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

// The walk begins at this transform, so it counts as its own child; SetParent relies on that to
// refuse itself as well as its descendants.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other)
            return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_)
        return;
    if (newParent && newParent->IsChildOf(this))
        throw std::logic_error("Transform::SetParent: a transform cannot become its own child");
    // Read while parent_ is still the old one; after the switch these would compose through the
    // new parent.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    if (parent_)
        parent_->RemoveChild(this);
    parent_ = newParent;
    if (parent_) {
        // A parent that takes children in play (a stack of carried pieces) gets room for a
        // few at once instead of growing one by one.
        if (parent_->children_.capacity() == 0)
            parent_->children_.reserve(16);
        parent_->children_.push_back(this);
    }
    ++parentChanges_;
    Changed();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::one();
        // World scale is a per-axis product, so division restores it: 6 under a parent of 3 gives
        // a local 2.
        localScale_ = SafeDivide(worldScale, parentScale);
        Changed();
    }
    detail::ObjectModel::OnParentChanged(gameObject());
}

void Transform::RemoveChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end())
        children_.erase(it);
}

int Transform::GetSiblingIndex() const {
    if (!parent_)
        return detail::ObjectModel::RootSiblingIndex(gameObject());
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_)
        return;
    auto& s = parent_->children_;
    // Removal comes first, so the index is the final place in the shortened list. In [A, B, C],
    // moving A to 3 clamps to 2 and gives [B, C, A]; SetAsLastSibling relies on this clamp.
    s.erase(std::find(s.begin(), s.end(), this));
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_)
        SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Goes down one level per path part, taking the first child of that name. An empty path gives this
// transform itself, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next)
            return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Scales, turns, then shifts at each level up to the root. Unrotated, with scale 2 and position x
// = 5, a local x of 1 becomes 7. It reads local values alone, so it works while the kept poses are
// stale.
Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = local;
    for (const Transform* t = this; t; t = t->parent_)
        p = t->localPosition_ + t->localRotation_ * Vector3::Scale(t->localScale_, p);
    return p;
}

// Recursion takes the point through the topmost parent first, then each level undoes shift, turn
// and scale in reverse: 7 - 5 = 2, 2 / 2 = 1.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (inParent - localPosition_),
                      localScale_);
}

Vector3 Transform::TransformVector(const Vector3& local) const {
    Vector3 v = local;
    for (const Transform* t = this; t; t = t->parent_)
        v = t->localRotation_ * Vector3::Scale(t->localScale_, v);
    return v;
}

Vector3 Transform::InverseTransformVector(const Vector3& world) const {
    const Vector3 inParent = parent_ ? parent_->InverseTransformVector(world) : world;
    return SafeDivide(Quaternion::Inverse(localRotation_) * inParent, localScale_);
}

void Transform::Changed() {
    if (!worldValid_)
        return;  // stale already, and so is everything below it
    // Cleared before the observer runs, so an observer that reads the pose gets it composed anew.
    worldValid_ = false;
    ++changeCount_;
    if (observer_)
        observer_->OnTransformChanged(*this);
    for (Transform* c : children_)
        c->Changed();
}

void Transform::ComputeWorld() const {
    if (parent_)
        parent_->Refresh();
    // Composed level by level as before, so a kept pose reads exactly as a composed one did.
    worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
    Quaternion q = localRotation_;
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) {
        q = t->localRotation_ * q;
        s = Vector3::Scale(t->localScale_, s);
    }
    worldRotation_ = q;
    worldScale_ = s;
    worldValid_ = true;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Changed();
}

void Transform::SetRotation(const Quaternion& q) {
    localRotation_ =
        parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q.normalized();
    Changed();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    // The parents' poses are brought up to date first: a kept pose must imply kept poses all
    // the way up, or a later change above would stop short of this one.
    Refresh();
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    const Quaternion n = q.normalized();
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->worldRotation_) * q).normalized() : n;
    Changed();
    // One change for both, and the pose just given is the world pose: it is kept as given
    // instead of being composed again through the parents at the next read (the scale stays).
    worldPosition_ = p;
    worldRotation_ = n;
    // Refresh() above also brought worldScale_ up to date, and neither position nor rotation
    // enters into it, so all three kept values are valid here.
    worldValid_ = true;
}

// TransformDirection leaves scale out, so a Self move of 1 covers one world unit even on an object
// scaled by 2.
void Transform::Translate(const Vector3& delta, Space space) {
    if (space == Space::Self)
        SetPosition(position() + TransformDirection(delta));
    else
        SetPosition(position() + delta);
}

void Transform::Rotate(const Vector3& eulerDeg, Space space) {
    const Quaternion r = Quaternion::Euler(eulerDeg);
    // On the right, r turns about the object's own axes; on the left, as below, about the world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDeg) {
    const Quaternion r = Quaternion::AngleAxis(angleDeg, axis);
    // Swings the offset from the pivot, then turns the object by the same angle. This counts as
    // two changes, since rotation() refreshes the pose in between.
    SetPosition(point + r * (position() - point));
    SetRotation(r * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 d = worldPoint - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
    if (d.sqrMagnitude() > 1e-12f)
        SetRotation(Quaternion::LookRotation(d, worldUp));
}

}  // namespace engine
