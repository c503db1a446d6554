#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace engine {

namespace physics_detail {
struct BodyRecord;
}

// A simulated body. Colliders on its object and on its children (down to the next body) make
// its shape; world gravity, forces and contacts move it, and its pose is written back to the
// transform after every physics step. A kinematic body follows its transform (or MovePosition)
// and pushes dynamic bodies without being pushed.
class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    static void Reflect(TypeBuilder<Rigidbody>& t);

    float mass() const { return mass_; }
    void SetMass(float value);
    float drag() const { return drag_; }
    void SetDrag(float value);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float value);
    // How much the body grips what it touches: 0 slides along walls and floors without holding
    // on, which a body driven by its velocity wants (pressed against a wall it would hang there).
    float friction() const { return friction_; }
    void SetFriction(float value);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints value);

    Vector3 velocity() const;
    // Frozen axes keep no velocity.
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    // The body's pose in the world. Setting it teleports the body and its transform at once.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    // Moves the body to `p` in the next physics step; a kinematic body sweeps there, pushing
    // dynamic bodies on its way.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Torque in the body's own axes.
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float friction_ = 0.5f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    // Held while the body is outside the simulation (inactive object, template).
    Vector3 velocity_;
    Vector3 angularVelocity_;

    physics_detail::BodyRecord* record_ = nullptr;
};

}  // namespace engine
