#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/EngineSystem.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/physics/PhysicsTypes.hpp"

namespace engine {

class Collider;
class Engine;
class Rigidbody;

namespace physics_detail {
struct WorldImpl;  // PhysicsWorldInternal.hpp, for engine/physics alone
}

// The physics step of the frame: pushes moved static colliders and kinematic bodies, steps the
// simulation once by exactly the fixed step, writes the dynamic bodies' poses back to their
// transforms, then sends the trigger and collision callbacks. Added to the engine by the first
// body or collider that needs it.
class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void OnFixedStep(float fixedDt) override;
    void OnObjectDestroyed(Object* object) override;

    Vector3 gravity() const;
    void SetGravity(const Vector3& g);
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool value) { queriesHitTriggers_ = value; }

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                 float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers);

    // Live counts, for tests and the development view.
    size_t bodyCount() const;
    size_t colliderCount() const;
    size_t pairCount() const;
    size_t eventCount() const;  // the events the last step had to send
    // The most pairs of colliders that may touch at once; past it new pairs are not made and a
    // warning says so once, so that content piling thousands of objects together cannot take all
    // memory (65,536 unless set).
    void SetMaxPairs(size_t maxPairs);
    size_t maxPairs() const;

    // Called by the components.
    void AddBody(Rigidbody* body);
    void RemoveBody(Rigidbody* body);
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider);
    void ColliderChanged(Collider* collider);

private:
    std::unique_ptr<physics_detail::WorldImpl> impl_;
    bool queriesHitTriggers_ = true;
};

}  // namespace engine
