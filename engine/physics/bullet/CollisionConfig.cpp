/*
 * Sizes Bullet's manifold and algorithm pools through the settings passed to its base constructor.
 */
#include "engine/physics/bullet/CollisionConfig.hpp"

namespace engine::physics_detail {

namespace {
// Runs before the base is built, since that constructor allocates the pools.
btDefaultCollisionConstructionInfo PooledPairs(int pairs) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = pairs;
    info.m_defaultMaxCollisionAlgorithmPoolSize = pairs;
    return info;
}
}  // namespace

CollisionConfig::CollisionConfig() : btDefaultCollisionConfiguration(PooledPairs(kPooledPairs)) {}

}  // namespace engine::physics_detail
