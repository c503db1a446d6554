/*
 * Builds, applies, blends and reads back rotations stored as x, y, z, w. The builders return unit
 * quaternions, which rotating a vector and slerping take for granted; normalized() restores the
 * length after arithmetic and turns a near-zero value into the identity. Since q and -q are the
 * same rotation, comparisons use the absolute dot product and blends flip one end when the dot is
 * negative.
 */
#include "engine/core/math/Quaternion.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/math/Mathf.hpp"

namespace engine {

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    const Quaternion qx = AngleAxis(xDeg, Vector3::right());
    const Quaternion qy = AngleAxis(yDeg, Vector3::up());
    const Quaternion qz = AngleAxis(zDeg, Vector3::forward());
    // z first, then x, then y.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    const Vector3 n = axis.normalized();
    if (n.sqrMagnitude() < 1e-12f)
        return identity();
    // The components hold half the angle: 90 degrees about up gives y = w = 0.707.
    const float half = angleDeg * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Vector3 Quaternion::operator*(const Vector3& v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    const Vector3 q{x, y, z};
    const Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
}

// fmod keeps the sign, so -90 needs the added turn to become 270. A tiny negative value plus 360
// rounds to 360 itself, which the second check brings to 0.
static float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    if (a >= 360.0f)
        a -= 360.0f;
    return a;
}

Vector3 Quaternion::eulerAngles() const {
    // Read off the rotation matrix R = Ry Rx Rz in double: pitch from its sine and its cosine
    // together (never an asin, which loses everything near the pole), yaw from the column
    // that pitch scales, and roll from what yaw leaves.
    const double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (n < 1e-12)
        return {};
    const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    const double r00 = 1.0 - 2.0 * (qy * qy + qz * qz), r01 = 2.0 * (qx * qy - qw * qz);
    const double r02 = 2.0 * (qx * qz + qw * qy), r10 = 2.0 * (qx * qy + qw * qz);
    const double r11 = 1.0 - 2.0 * (qx * qx + qz * qz), r12 = 2.0 * (qy * qz - qw * qx);
    const double r20 = 2.0 * (qx * qz - qw * qy), r21 = 2.0 * (qy * qz + qw * qx);
    const double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    // r10 and r11 are the sine and cosine of roll, both times cos(pitch), so their length is the
    // cosine without its sign. Pitch thus lies in -90..90 before wrapping, and -30 reads as 330.
    const double cosX = std::sqrt(r10 * r10 + r11 * r11);
    const double ex = std::atan2(-r12, cosX);
    double ey, ez;
    if (cosX < 1e-9) {
        // Straight up or down: yaw and roll turn about the same axis; fold it all into yaw.
        ey = std::atan2(-r20, r00);
        ez = 0.0;
    } else {
        ey = std::atan2(r02, r22);
        const double sy = std::sin(ey), cy = std::cos(ey);
        // Undoing the yaw on the first matrix row leaves the sine and cosine of roll alone.
        ez = std::atan2(sy * r21 - cy * r01, cy * r00 - sy * r20);
    }
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    return {WrapDegrees(static_cast<float>(ex * kDeg)), WrapDegrees(static_cast<float>(ey * kDeg)),
            WrapDegrees(static_cast<float>(ez * kDeg))};
}

Quaternion Quaternion::normalized() const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f)
        return identity();
    return {x / m, y / m, z / m, w / m};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // Rounding can push the dot of two unit values past 1, where acos gives NaN. The cutoff below
    // makes angles under about 0.16 degrees read as 0.
    const float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    float cosom = Dot(a, b);
    // Negating one end gives the same rotation but takes the shorter way round.
    if (cosom < 0.0f) {
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float s0, s1;
    // Nearly equal ends make sin(omega) too small to divide by, so plain linear weights serve
    // instead.
    if (cosom > 0.9995f) {
        s0 = 1.0f - t;
        s1 = t;
    } else {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        s0 = std::sin((1.0f - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    return Quaternion{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z,
                      s0 * a.w + s1 * b.w}
        .normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& bIn, float t) {
    // Blends components in a straight line and normalises: the same path as Slerp, but at uneven
    // speed.
    t = Mathf::Clamp01(t);
    Quaternion b = bIn;
    if (Dot(a, b) < 0.0f)
        b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to,
                                     float maxDegrees) {
    const float angle = Angle(from, to);
    // Also keeps the division below from dividing by zero. With 90 degrees to go and a limit of
    // 30, t is 1/3; a negative limit turns away from the target.
    if (angle <= 0.0f)
        return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion Quaternion::LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    const Vector3 f = forwardIn.normalized();
    if (f.sqrMagnitude() < 1e-12f)
        return identity();
    Vector3 r = Vector3::Cross(upIn, f);
    if (r.sqrMagnitude() < 1e-12f) {
        // Up and forward are parallel: pick any perpendicular right.
        r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
        // The first cross product is already perpendicular to f; this second one gives another
        // perpendicular, at right angles to both.
        r = Vector3::Cross(f, r);
    }
    r = r.normalized();
    const Vector3 u = Vector3::Cross(f, r);
    // Columns of the rotation matrix are right, up, forward.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times the component it takes from the diagonal, chosen to be
    // well away from zero. Facing (0, 0, -1) with up (0, 1, 0) has trace -1 and m11 largest, so s
    // = 4 and the result is (0, 1, 0, 0), a half turn.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.normalized();
    const Vector3 b = to.normalized();
    const float d = Vector3::Dot(a, b);
    if (d > 0.999999f)
        return identity();
    // Opposite vectors have no cross product to turn about, so any perpendicular axis will do; up
    // steps in when a lies along right.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f)
            axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // (sin, 1 + cos) of the full angle points the same way as (sin, cos) of half of it, so
    // normalising halves the angle without trigonometry.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

// eps bounds 1 - |dot|, not an angle in degrees.
bool Quaternion::Approximately(const Quaternion& a, const Quaternion& b, float eps) {
    return 1.0f - std::fabs(Dot(a.normalized(), b.normalized())) <= eps;
}

}  // namespace engine
