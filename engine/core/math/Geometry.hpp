/*
 * Small value types for rays, planes and axis-aligned boxes, with the distance and overlap queries
 * between them. Ray and Plane constructors normalise their vectors, and the queries count on it:
 * distances are in world units as long as direction and normal keep unit length. Bounds stores
 * centre and half size, and derives its corners on each call.
 */
#pragma once

#include <cmath>

#include "engine/core/math/Vector3.hpp"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // normalised by the constructor

    Ray() = default;
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
    Vector3 normal = Vector3::up();
    float distance = 0.0f;  // the plane holds the points p with Dot(normal, p) + distance == 0

    Plane() = default;
    // distance reads the normalised member, not inNormal, so normal must stay declared before it.
    Plane(const Vector3& inNormal, const Vector3& inPoint)
        : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    Plane(const Vector3& inNormal, float d) : normal(inNormal.normalized()), distance(d) {}

    float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.0f; }
    Vector3 ClosestPointOnPlane(const Vector3& p) const {
        return p - normal * GetDistanceToPoint(p);
    }
    // True with the distance along the ray when the ray meets the plane in front of its origin.
    bool Raycast(const Ray& ray, float& enter) const {
        const float vdot = Vector3::Dot(ray.direction, normal);
        const float ndot = -Vector3::Dot(ray.origin, normal) - distance;
        if (std::fabs(vdot) < 1e-9f) {
            enter = 0.0f;
            return false;
        }
        // From height 5 straight down onto the ground plane, -5 / -1 gives 5. A plane behind the
        // origin leaves a negative enter and returns false.
        enter = ndot / vdot;
        return enter > 0.0f;
    }
};

struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(const Vector3& mn, const Vector3& mx) {
        extents = (mx - mn) * 0.5f;
        center = mn + extents;
    }
    // The old box always stays inside the new one, so start from a first point, not from a default
    // box. Growing 0..2 to reach 5 gives centre and extents 2.5.
    void Encapsulate(const Vector3& p) {
        SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p));
    }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.min());
        Encapsulate(b.max());
    }
    bool Contains(const Vector3& p) const {
        const Vector3 mn = min(), mx = max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z &&
               p.z <= mx.z;
    }
    // Boxes that merely touch count as intersecting.
    bool Intersects(const Bounds& b) const {
        const Vector3 amn = min(), amx = max(), bmn = b.min(), bmx = b.max();
        return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y &&
               amn.z <= bmx.z && amx.z >= bmn.z;
    }
    Vector3 ClosestPoint(const Vector3& p) const {
        return Vector3::Max(min(), Vector3::Min(max(), p));
    }
    // Slab test; true with the entry distance when the ray meets the box.
    bool IntersectRay(const Ray& ray, float& distance) const;
};

}  // namespace engine
