/*
 * Forwards the static physics calls to the current engine's PhysicsWorld, registers the component
 * types, and copies contact points into a ContactList when they are first needed.
 */
#include "engine/physics/Physics.hpp"

#include <utility>

#include <string>

#include "engine/core/Engine.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace engine {

namespace {
// The world is created on first use, so even reading a setting or casting a ray can add it to the
// engine.
PhysicsWorld& CurrentWorld() {
    return Engine::Current().GetOrAddSystem<PhysicsWorld>();
}

}  // namespace

void RegisterPhysicsTypes() {
    auto& r = Registry::Instance();
    r.Register<Rigidbody>("Rigidbody");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
}

Vector3 Physics::gravity() {
    return CurrentWorld().gravity();
}
void Physics::SetGravity(const Vector3& g) {
    CurrentWorld().SetGravity(g);
}
bool Physics::queriesHitTriggers() {
    return CurrentWorld().queriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool value) {
    CurrentWorld().SetQueriesHitTriggers(value);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    return CurrentWorld().Raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
    // The null hit asks only whether something was struck.
    return CurrentWorld().Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}

void ContactList::Keep() const {
    if (!shown_)
        return;
    // Cleared first, so later reads use own_ and a second Keep does nothing. count_ already holds
    // the total and stays as it is.
    shown_ = false;
    own_.clear();
    auto add = [this](const ContactPoint& cp) {
        ContactPoint& kept = own_.emplace_back(cp);
        // Seen from the other side, a normal of (0, 1, 0) becomes (0, -1, 0) and the colliders
        // trade places; point and separation are the same for both. Only the copy changes.
        if (turned_) {
            kept.normal = -cp.normal;
            std::swap(kept.thisCollider, kept.otherCollider);
        }
    };
    for (size_t i = 0; i < firstCount_; ++i)
        add(first_[i]);
    if (more_)
        for (const ContactPoint& cp : *more_)
            add(cp);
}

}  // namespace engine
