#pragma once

#include <vector>

#include "engine/core/Color.hpp"
#include "engine/core/math/Vector3.hpp"

namespace engine {

// A line drawn in the 3D view for a while: `remaining` seconds of unscaled time, or exactly one
// frame when the line was drawn with no duration.
struct DebugLine {
    Vector3 a;
    Vector3 b;
    Color color;
    float remaining = 0.0f;
};

// Debug lines with a lifetime. Nothing is kept until a renderer starts capturing, so a headless
// run can call Line every frame at no cost.
class DebugDraw {
public:
    static void Line(const Vector3& a, const Vector3& b, const Color& color = Color::white(),
                     float duration = 0.0f);
    static void Ray(const Vector3& origin, const Vector3& direction,
                    const Color& color = Color::white(), float duration = 0.0f);

    // The renderer turns capturing on; turning it off drops what was kept.
    static void SetCapturing(bool capturing);
    static bool IsCapturing();
    // The lines to draw this frame.
    static const std::vector<DebugLine>& Lines();
    // After drawing a frame: lines whose time ran out (and one-frame lines) are dropped.
    static void Advance(float unscaledDt);
    static void Clear();
};

// What the development view collects from OnDrawGizmos hooks, in world space.
struct GizmoShape {
    enum class Kind { Line, WireCube, Cube, WireSphere, Sphere };
    Kind kind = Kind::Line;
    Vector3 a;  // line start, or the centre
    Vector3 b;  // line end, the size of a cube, or (radius, radius, radius)
    Color color;
};

// Unity-style gizmo drawing for OnDrawGizmos hooks. Shapes take the current `color`. They are
// kept only while the development view collects them; elsewhere the calls do nothing.
class Gizmos {
public:
    static inline Color color = Color::white();

    static void DrawLine(const Vector3& from, const Vector3& to);
    static void DrawRay(const Vector3& from, const Vector3& direction);
    static void DrawWireCube(const Vector3& center, const Vector3& size);
    static void DrawCube(const Vector3& center, const Vector3& size);
    static void DrawWireSphere(const Vector3& center, float radius);
    static void DrawSphere(const Vector3& center, float radius);

    // For the development view: starts a fresh collection (colour back to white) or stops.
    static void BeginCollecting();
    static void EndCollecting();
    static bool IsCollecting();
    static const std::vector<GizmoShape>& Shapes();
};

}  // namespace engine
