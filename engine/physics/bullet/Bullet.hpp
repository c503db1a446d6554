#pragma once

// Bullet's headers as engine/physics uses them: every file of the module reaches Bullet through
// this one, so the warning switched off below is off wherever Bullet's code is first seen.
//
// Bullet's box shape has inline code GCC warns about (maybe-uninitialized) once a class derives
// from it, as ColliderShape does; the code is Bullet's own and correct, and Clang has no such
// warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btUnionFind.h>
#include <btBulletDynamicsCommon.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform MakeTransform(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

}  // namespace engine::physics_detail
