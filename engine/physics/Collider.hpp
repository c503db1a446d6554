#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace engine {

namespace physics_detail {
struct ColliderRecord;
}

// A shape in the physics world. It belongs to the nearest rigid body on its object or above
// it; without one it is static. A trigger reports overlaps instead of making contact. A
// disabled collider takes no part in the simulation and ends its pairs without callbacks.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);
    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& c);

    // The body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape at its transform's current pose.
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    enum class ShapeKind { Box, Sphere, Capsule };
    virtual ShapeKind shapeKind() const = 0;
    // The shape's half size along its local axes, unscaled (for bounds).
    virtual Vector3 localExtents() const = 0;

protected:
    Collider() = default;
    // Tells the physics world that the shape changed.
    void ShapeChanged();

    template <class T>
    static void ReflectCommon(TypeBuilder<T>& t) {
        t.Field("isTrigger", &T::isTrigger_);
        t.Field("center", &T::center_);
    }

    bool isTrigger_ = false;
    Vector3 center_;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    physics_detail::ColliderRecord* record_ = nullptr;
};

class BoxCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<BoxCollider>& t);
    const Vector3& size() const { return size_; }
    void SetSize(const Vector3& s);
    ShapeKind shapeKind() const override { return ShapeKind::Box; }
    Vector3 localExtents() const override { return size_ * 0.5f; }

private:
    Vector3 size_ = Vector3::one();
};

class SphereCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<SphereCollider>& t);
    float radius() const { return radius_; }
    void SetRadius(float r);
    ShapeKind shapeKind() const override { return ShapeKind::Sphere; }
    Vector3 localExtents() const override { return {radius_, radius_, radius_}; }

private:
    float radius_ = 0.5f;
};

// A capsule along one local axis (direction 0 = x, 1 = y, 2 = z); height includes both caps.
class CapsuleCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    int direction() const { return direction_; }
    void SetDirection(int axis);
    ShapeKind shapeKind() const override { return ShapeKind::Capsule; }
    Vector3 localExtents() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine
