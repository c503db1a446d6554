/*
 * Collects debug lines and gizmo shapes in two separate static stores for a renderer to read.
 * Lines are kept while capturing is on: each frame they are added, read through Lines and then
 * aged by Advance. Shapes are kept between BeginCollecting and EndCollecting and have no lifetime.
 */
#include "engine/render/DebugDraw.hpp"

#include <algorithm>

namespace engine {
namespace {

// A runaway caller (a line per object per frame with a long duration) must not eat the memory.
constexpr size_t kMaxLines = 200000;

struct LineStore {
    bool capturing = false;
    std::vector<DebugLine> lines;
};
LineStore& Store() {
    static LineStore store;
    return store;
}

struct GizmoStore {
    bool collecting = false;
    std::vector<GizmoShape> shapes;
};
GizmoStore& Gizmo() {
    static GizmoStore store;
    return store;
}

void AddShape(GizmoShape::Kind kind, const Vector3& a, const Vector3& b) {
    GizmoStore& s = Gizmo();
    // The limit applies to each store on its own; once it is reached, new shapes are dropped and
    // the older ones stay.
    if (!s.collecting || s.shapes.size() >= kMaxLines)
        return;
    // The colour is copied now, so changing Gizmos::color affects only the shapes drawn
    // afterwards.
    s.shapes.push_back({kind, a, b, Gizmos::color});
}

}  // namespace

void DebugDraw::Line(const Vector3& a, const Vector3& b, const Color& color, float duration) {
    LineStore& s = Store();
    if (!s.capturing || s.lines.size() >= kMaxLines)
        return;
    // A negative or NaN duration also becomes 0, which makes it a one-frame line.
    s.lines.push_back({a, b, color, duration > 0.0f ? duration : 0.0f});
}

void DebugDraw::Ray(const Vector3& origin, const Vector3& direction, const Color& color,
                    float duration) {
    // The direction is not normalised: its length is the length of the line.
    Line(origin, origin + direction, color, duration);
}

void DebugDraw::SetCapturing(bool capturing) {
    Store().capturing = capturing;
    if (!capturing)
        Store().lines.clear();
}
bool DebugDraw::IsCapturing() {
    return Store().capturing;
}
const std::vector<DebugLine>& DebugDraw::Lines() {
    return Store().lines;
}

void DebugDraw::Advance(float unscaledDt) {
    auto& lines = Store().lines;
    // The predicate also ages the lines it keeps. A duration of 0.05 with frames of 0.02 leaves
    // 0.03, then 0.01, and the line goes on the third call, having been there for three frames.
    std::erase_if(lines, [unscaledDt](DebugLine& l) {
        if (l.remaining <= 0.0f)
            return true;
        l.remaining -= unscaledDt;
        return l.remaining <= 0.0f;
    });
}

void DebugDraw::Clear() {
    Store().lines.clear();
}

void Gizmos::DrawLine(const Vector3& from, const Vector3& to) {
    AddShape(GizmoShape::Kind::Line, from, to);
}
void Gizmos::DrawRay(const Vector3& from, const Vector3& direction) {
    AddShape(GizmoShape::Kind::Line, from, from + direction);
}
void Gizmos::DrawWireCube(const Vector3& center, const Vector3& size) {
    AddShape(GizmoShape::Kind::WireCube, center, size);
}
void Gizmos::DrawCube(const Vector3& center, const Vector3& size) {
    AddShape(GizmoShape::Kind::Cube, center, size);
}
void Gizmos::DrawWireSphere(const Vector3& center, float radius) {
    AddShape(GizmoShape::Kind::WireSphere, center, {radius, radius, radius});
}
void Gizmos::DrawSphere(const Vector3& center, float radius) {
    AddShape(GizmoShape::Kind::Sphere, center, {radius, radius, radius});
}

void Gizmos::BeginCollecting() {
    Gizmo().collecting = true;
    Gizmo().shapes.clear();
    // The colour is shared by all callers, so without this the last one set would carry over into
    // the next collection.
    color = Color::white();
}
void Gizmos::EndCollecting() {
    // The shapes stay readable through Shapes until the next BeginCollecting clears them.
    Gizmo().collecting = false;
}
bool Gizmos::IsCollecting() {
    return Gizmo().collecting;
}
const std::vector<GizmoShape>& Gizmos::Shapes() {
    return Gizmo().shapes;
}

}  // namespace engine
