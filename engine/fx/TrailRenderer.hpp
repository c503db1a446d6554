#pragma once

#include <vector>

#include "engine/core/Color.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/fx/Renderer.hpp"

namespace engine {

// One point of a trail, in world space; `age` in seconds of game time.
struct TrailPoint {
    Vector3 position;
    float age = 0.0f;
};

// A ribbon behind a moving object (the axe's swing). While enabled, FxSystem adds the object's
// world position as a new point whenever it has moved `minVertexDistance` since the last one (and
// `emitting` is on) and drops points older than `time`. The renderer draws `points()` oldest
// first as a camera-facing strip whose width goes from `endWidth` (oldest, age = time) to
// `startWidth` (newest) and whose colour goes from `endColor` to `startColor`, each times the
// material's colour (the tint the game sets through material()). The strip ends at the object's
// current position. Switching the renderer off (or its object) clears the points, so that a trail
// switched on again does not draw a segment from where it was last.
//
// Content: {"type": "TrailRenderer", "materials": ["asset:AxeTrail"], "time": 0.25,
// "startWidth": 0.25, "endWidth": 0, "startColor": "#FFFFFFCC", "endColor": "#FFFFFF00",
// "minVertexDistance": 0.03, "emitting": true}
class TrailRenderer : public Renderer {
public:
    const std::vector<TrailPoint>& points() const { return points_; }
    int positionCount() const { return static_cast<int>(points_.size()); }
    void Clear() { points_.clear(); }
    bool emitting() const { return emitting_; }
    void SetEmitting(bool e) { emitting_ = e; }

    // Ages the points by dt, drops the old ones and adds the current position when due.
    void Simulate(float dt);

    float time = 0.3f;
    float startWidth = 0.2f;
    float endWidth = 0.0f;
    Color startColor = Color::white();
    Color endColor = Color(1, 1, 1, 0);
    float minVertexDistance = 0.05f;

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<TrailRenderer>& t);

private:
    friend class FxSystem;
    ListSlot trailSlot_;  // in the effects system's list
    std::vector<TrailPoint> points_;
    bool emitting_ = true;
};

}  // namespace engine
