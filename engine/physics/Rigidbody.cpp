/*
 * Keeps a body's settings in the component and passes them to its Bullet body while record_ is
 * set. Setters clamp and store first, then push the change through the record, so a disabled body
 * can still be configured. Velocities and poses are read from Bullet when there is a record, and
 * from the stored fields or the transform when there is none. Forces need a record and a body that
 * is not kinematic, and changes that should set a resting body moving also wake it.
 */
#include "engine/physics/Rigidbody.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
// Bullet takes a mass of zero to mean an immovable body, so mass is kept above it.
constexpr float kMinMass = 1e-7f;

// Zeroes the components along frozen axes: with FreezePositionY, (1, 2, 3) becomes (1, 0, 3).
Vector3 MaskFrozen(const Vector3& v, RigidbodyConstraints c) {
    using RC = RigidbodyConstraints;
    return {HasAny(c, RC::FreezePositionX) ? 0.0f : v.x,
            HasAny(c, RC::FreezePositionY) ? 0.0f : v.y,
            HasAny(c, RC::FreezePositionZ) ? 0.0f : v.z};
}
}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // The world's record points back at this component, so it must be gone before the component
    // is.
    if (record_)
        record_->world->RemoveBody(this);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    // The minimums here match the clamps in the setters; keep the two in step.
    t.Field("mass", &Rigidbody::mass_).Min(kMinMass);
    t.Field("drag", &Rigidbody::drag_).Min(0.0f);
    t.Field("angularDrag", &Rigidbody::angularDrag_).Min(0.0f);
    t.Field("friction", &Rigidbody::friction_).Min(0.0f);
    t.Field("useGravity", &Rigidbody::useGravity_);
    t.Field("isKinematic", &Rigidbody::isKinematic_);
    t.Field("constraints", &Rigidbody::constraints_);
}

void Rigidbody::OnEnable() {
    gameObject()->engine().GetOrAddSystem<PhysicsWorld>().AddBody(this);
}

void Rigidbody::OnDisable() {
    if (record_)
        record_->world->RemoveBody(this);
}

void Rigidbody::SetMass(float value) {
    mass_ = std::max(value, kMinMass);
    if (record_)
        record_->world->ApplyMass(*record_);
}

void Rigidbody::SetDrag(float value) {
    drag_ = std::max(value, 0.0f);
    if (record_)
        record_->world->ApplyDamping(*record_);
}

void Rigidbody::SetFriction(float value) {
    friction_ = std::max(value, 0.0f);
    if (record_)
        record_->body->setFriction(friction_);
}

void Rigidbody::SetAngularDrag(float value) {
    angularDrag_ = std::max(value, 0.0f);
    if (record_)
        record_->world->ApplyDamping(*record_);
}

void Rigidbody::SetUseGravity(bool value) {
    useGravity_ = value;
    if (record_) {
        record_->world->ApplyMass(*record_);
        // A sleeping body would not respond to the change until something else woke it.
        if (!isKinematic_)
            record_->body->activate(true);
    }
}

void Rigidbody::SetIsKinematic(bool value) {
    // Setting the same value again must not take the body out of Bullet and put it back.
    if (isKinematic_ == value)
        return;
    isKinematic_ = value;
    if (!record_)
        return;
    auto& b = *record_;
    if (value) {
        // From here on the transform (or MovePosition) leads.
        const btTransform& t = b.body->getWorldTransform();
        // The kinematic pose starts where the body is now. Bullet works out a kinematic body's
        // velocity from its interpolation and world transforms, so making them equal keeps the
        // switch from looking like a sudden move.
        b.kinematicPosition = FromBt(t.getOrigin());
        b.kinematicRotation = FromBt(t.getRotation());
        b.body->setInterpolationWorldTransform(t);
    }
    b.world->ApplyMass(b);
    b.world->ApplyConstraints(b);
    // Last, so that the body goes back in with its new mass and constraints already applied.
    b.world->ReinsertBody(b);
}

void Rigidbody::SetConstraints(RigidbodyConstraints value) {
    constraints_ = value & RigidbodyConstraints::FreezeAll;
    if (!record_)
        return;
    record_->world->ApplyConstraints(*record_);
    // A body asleep in the air with Y frozen has to wake when Y is freed, or it would go on
    // hanging there.
    if (!isKinematic_)
        record_->body->activate(true);
}

Vector3 Rigidbody::velocity() const {
    return record_ ? FromBt(record_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    // Masked before the branch, so the stored velocity respects the frozen axes as well.
    const Vector3 masked = MaskFrozen(v, constraints_);
    if (!record_) {
        velocity_ = masked;
        return;
    }
    if (isKinematic_)
        return;
    record_->body->setLinearVelocity(ToBt(masked));
    // Tests the masked value: with Y frozen, a velocity of (0, 5, 0) comes to zero and does not
    // wake the body.
    if (masked != Vector3::zero())
        record_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return record_ ? FromBt(record_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!record_) {
        angularVelocity_ = w;
        return;
    }
    if (isKinematic_)
        return;
    // The angular factor multiplies axis by axis, so an axis with factor 0 gets no spin. The value
    // stored without a record is not filtered this way.
    record_->body->setAngularVelocity(ToBt(w) * record_->body->getAngularFactor());
    if (w != Vector3::zero())
        record_->body->activate(true);
}

Vector3 Rigidbody::position() const {
    return record_ ? FromBt(record_->body->getWorldTransform().getOrigin())
                   : transform()->position();
}

Quaternion Rigidbody::rotation() const {
    return record_ ? FromBt(record_->body->getWorldTransform().getRotation())
                   : transform()->rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
    transform()->SetPosition(p);
    if (!record_)
        return;
    // The body's current rotation is kept. CacheLocalPose follows so that the next sync does not
    // take this write for the game moving the transform.
    record_->world->Teleport(*record_, p, rotation());
    record_->world->CacheLocalPose(*record_);
}

void Rigidbody::SetRotation(const Quaternion& q) {
    transform()->SetRotation(q);
    if (!record_)
        return;
    // The counterpart of SetPosition: here the position is the part read back from the body and
    // kept.
    record_->world->Teleport(*record_, position(), q);
    record_->world->CacheLocalPose(*record_);
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (!record_) {
        transform()->SetPosition(p);
        return;
    }
    // Only a request, left for the world to carry out; a second call before then replaces the
    // first. Position and rotation have their own flags, so either can be asked for alone, and
    // QueueMove lists the body once for both.
    record_->hasMovePosition = true;
    record_->movePosition = p;
    record_->world->QueueMove(*record_);
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!record_) {
        transform()->SetRotation(q);
        return;
    }
    record_->hasMoveRotation = true;
    record_->moveRotation = q.normalized();
    record_->world->QueueMove(*record_);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (!record_ || isKinematic_)
        return;
    btRigidBody& body = *record_->body;
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass, so multiplying first cancels it: at mass 2, an acceleration
            // of 3 is sent as a force of 6 and comes out as 3 again.
            body.applyCentralForce(f * mass_);
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // The same cancelling for an impulse, which changes the velocity at once instead of
            // adding up until the step.
            body.applyCentralImpulse(f * mass_);
            break;
    }
    if (force != Vector3::zero())
        body.activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    // Turns the force from the body's axes to the world's, using its rotation at the time of the
    // call.
    AddForce(rotation() * force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!record_ || isKinematic_)
        return;
    record_->world->EnsureShape(*record_);  // the inertia comes from the shape
    btRigidBody& body = *record_->body;
    const btVector3 t = ToBt(torque);
    const btVector3& factor = body.getAngularFactor();
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(t);
            break;
        case ForceMode::Impulse:
            body.applyTorqueImpulse(t);
            break;
        // Mass-free modes change the spin directly, whatever the shape's inertia.
        case ForceMode::Acceleration:
            // One step's worth of acceleration is added at once: 10 about a free axis with a step
            // of 0.02 adds 0.2 to the spin per call. The factor must be applied by hand because
            // setAngularVelocity does not.
            body.setAngularVelocity(body.getAngularVelocity() +
                                    t * factor * record_->world->stepDt);
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + t * factor);
            break;
    }
    if (torque != Vector3::zero())
        body.activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(rotation() * torque, mode);
}

void Rigidbody::WakeUp() {
    if (record_ && !isKinematic_)
        record_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (!record_ || isKinematic_)
        return;
    // The velocities are cleared first, so that the body does not take up its old motion when it
    // wakes.
    record_->body->setLinearVelocity(btVector3(0, 0, 0));
    record_->body->setAngularVelocity(btVector3(0, 0, 0));
    record_->body->setActivationState(ISLAND_SLEEPING);
}

bool Rigidbody::IsSleeping() const {
    // A kinematic body, or one without a record, never counts as sleeping.
    return record_ && !isKinematic_ && record_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
