#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"

namespace engine {

enum class Space { World, Self };

class Transform;

// Told when a transform's world pose may have changed (its own values, a parent's, or its
// parent itself), once until the pose is read again.
class TransformObserver {
public:
    virtual void OnTransformChanged(Transform& t) = 0;

protected:
    ~TransformObserver() = default;
};

// Position, rotation and scale of an object relative to its parent, and the object tree.
// World values are composed through the parents when first read after a change and kept until
// the next change of the transform or a parent.
class Transform final : public Component {
public:
    Transform() = default;

    Transform* parent() const { return parent_; }
    Transform* root();
    // Keeps the world pose by default; with worldPositionStays false the local values stay.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Finds a descendant by a "/"-separated path of child names.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    const Vector3& localPosition() const { return localPosition_; }
    // Setting what is already there changes nothing, so nothing downstream hears of it.
    void SetLocalPosition(const Vector3& p) {
        if (p == localPosition_)
            return;
        localPosition_ = p;
        Changed();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) {
        const Quaternion n = q.normalized();
        if (n == localRotation_)
            return;
        localRotation_ = n;
        Changed();
    }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        Changed();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) {
        localRotation_ = Quaternion::Euler(e);
        Changed();
    }

    Vector3 position() const {
        Refresh();
        return worldPosition_;
    }
    void SetPosition(const Vector3& p);
    Quaternion rotation() const {
        Refresh();
        return worldRotation_;
    }
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    // World scale, exact when no parent rotates a non-uniform scale.
    Vector3 lossyScale() const {
        Refresh();
        return worldScale_;
    }
    // Both in one change; the world pose then reads exactly as given.
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    // Directions ignore scale; vectors do not.
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return Quaternion::Inverse(rotation()) * world;
    }
    Vector3 TransformVector(const Vector3& local) const;
    Vector3 InverseTransformVector(const Vector3& world) const;

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulerDeg, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angleDeg);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());

    // Grows whenever the world pose may have changed. Reading it brings the kept world pose up
    // to date, so the next change is counted (and told to the observer) again.
    uint32_t worldChangeCount() const {
        Refresh();
        return changeCount_;
    }
    // Grows with every parent change of any transform, so that a system can tell a frame without
    // one at a glance.
    static uint64_t parentChangeCount() { return parentChanges_; }
    // One observer per transform (the physics world, for the objects it simulates).
    TransformObserver* observer() const { return observer_; }
    void SetObserver(TransformObserver* o) { observer_ = o; }

private:
    friend class SceneGraph;
    friend class GameObject;
    void RemoveChild(Transform* child);
    void Changed();
    void Refresh() const {
        if (!worldValid_)
            ComputeWorld();
    }
    void ComputeWorld() const;

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    TransformObserver* observer_ = nullptr;
    uint32_t changeCount_ = 0;
    static inline uint64_t parentChanges_ = 0;
    // A kept pose implies kept poses all the way up, so a change stops at a stale child.
    mutable bool worldValid_ = false;
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable Vector3 worldScale_ = Vector3::one();
};

}  // namespace engine
