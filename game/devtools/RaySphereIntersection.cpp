/*
 * Solves a quadratic for the ray parameters at which a ray meets a circle in the XY plane, and
 * draws the setup with gizmos. Awake turns the authored offsets into world positions, which
 * OnDrawGizmos then uses. The solver is static and reads none of the fields.
 */
#include "game/devtools/RaySphereIntersection.hpp"

#include <cmath>
#include <limits>

#include "engine/core/Color.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/render/DebugDraw.hpp"

namespace Quorvel {

void RaySphereIntersection::Reflect(engine::TypeBuilder<RaySphereIntersection>& t) {
    t.Field("_radius", &RaySphereIntersection::_radius);
    t.Field("_center", &RaySphereIntersection::_center);
    t.Field("_rayOrigin", &RaySphereIntersection::_rayOrigin);
    t.Field("_rayDirection", &RaySphereIntersection::_rayDirection);
}

std::pair<float, float> RaySphereIntersection::DetectIntersection(const engine::Ray& ray,
                                                                  float centerX, float centerY,
                                                                  float radius) {
    const float ox = ray.origin.x - centerX, oy = ray.origin.y - centerY;
    const float ex = ray.direction.x, ey = ray.direction.y;
    // A ray from (-3, 0) along (1, 0) and a unit circle at the origin give a = 1, b = -6, c = 8
    // and d = 4, so the result is {4, 2}.
    const float a = ex * ex + ey * ey;
    const float b = 2.0f * (ex * ox + ey * oy);
    const float c = ox * ox + oy * oy - radius * radius;
    const float d = b * b - 4.0f * a * c;
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // Leaves before the root of a negative number or a division by zero. A tangent ray has d = 0
    // and returns the same parameter twice.
    if (d < 0.0f || a == 0.0f)
        return {NaN, NaN};
    const float root = std::sqrt(d);
    return {(root - b) / (2.0f * a), (-b - root) / (2.0f * a)};
}

void RaySphereIntersection::Awake() {
    const engine::Vector3 position = transform()->position();
    // The position is added once, so later movement of the object does not carry the circle or the
    // ray along.
    _center = _center + position;
    _rayOrigin = _rayOrigin + position;
}

void RaySphereIntersection::OnDrawGizmos() {
    engine::Gizmos::color = engine::Color::blue();
    engine::Gizmos::DrawWireSphere(_center, _radius);
    engine::Gizmos::color = engine::Color::yellow();
    engine::Gizmos::DrawSphere(_rayOrigin, 0.1f);
    engine::Gizmos::color = engine::Color::green();
    engine::Gizmos::DrawLine(_rayOrigin, _rayOrigin + _rayDirection);
    // At unit length, the parameter is a distance along the ray; the green line above keeps the
    // authored length.
    const engine::Vector3 direction = _rayDirection.normalized();
    const float t1 =
        DetectIntersection(engine::Ray(_rayOrigin, direction), _center.x, _center.y, _radius).first;
    // A miss has no meeting point to show.
    if (std::isfinite(t1))
        engine::Gizmos::DrawSphere(_rayOrigin + direction * t1, 0.1f);
}

}  // namespace Quorvel
