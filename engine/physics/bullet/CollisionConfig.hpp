#pragma once

#include "engine/physics/bullet/Bullet.hpp"

namespace engine::physics_detail {

// Bullet's default collision setup with smaller pools.
//
// What it changes from Bullet 3.24: room is made up front for 1,024 touching pairs and their
// algorithms instead of Bullet's 4,096 of each. A scene has a few hundred pairs, and Bullet's
// default writes 4 MB of pools before the first body goes in; past 1,024 Bullet takes memory
// for each new pair as it comes, as it does past its own default.
class CollisionConfig : public btDefaultCollisionConfiguration {
public:
    static constexpr int kPooledPairs = 1024;
    CollisionConfig();
};

}  // namespace engine::physics_detail
