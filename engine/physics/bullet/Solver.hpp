#pragma once

#include "engine/physics/bullet/Bullet.hpp"

namespace engine::physics_detail {

// Bullet's sequential impulse solver, unchanged in what it solves.
//
// What it changes from Bullet 3.24: its work lists have room for a sizeable island (128 bodies,
// 512 contacts) from the start, so that many bodies waking together in play do not grow them
// step by step, each growth a copy and an allocation.
class Solver : public btSequentialImpulseConstraintSolver {
public:
    Solver();
};

}  // namespace engine::physics_detail
