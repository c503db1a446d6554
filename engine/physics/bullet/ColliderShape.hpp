#pragma once

#include <utility>

#include "engine/physics/bullet/Bullet.hpp"

namespace engine::physics_detail {

// One of Bullet's convex shapes (box, sphere, capsule) as a collider's own shape.
//
// What it changes from Bullet 3.24: as a child of a body's compound shape, its box grows by the
// margin Bullet's broadphase gives every object's box. Bullet keeps a compound child's contacts
// only while the child's exact box overlaps the other shape's, so a child resting on a flat top
// lost its contact whenever it lifted by a hair, fell for a step and was caught again, and never
// stayed still long enough to fall asleep.
template <class Base>
class ColliderShape final : public Base {
public:
    // `growsAsChild` tells whether the shape is a compound child now; it outlives the shape.
    template <class... Args>
    explicit ColliderShape(const bool* growsAsChild, Args&&... args)
        : Base(std::forward<Args>(args)...), growsAsChild_(growsAsChild) {}

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        Base::getAabb(t, aabbMin, aabbMax);
        if (*growsAsChild_) {
            const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                                   gContactBreakingThreshold);
            aabbMin -= margin;
            aabbMax += margin;
        }
    }

private:
    const bool* growsAsChild_;
};

}  // namespace engine::physics_detail
