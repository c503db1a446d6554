/*
 * Turns an object's movement into a list of ageing world-space points. Simulate ages and trims the
 * list before extending it, so a new point starts at age 0. Enabling adds the trail to FxSystem
 * twice, through Renderer and then as a TrailRenderer, and disabling undoes both.
 */
#include "engine/fx/TrailRenderer.hpp"

#include <algorithm>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/fx/FxSystem.hpp"

namespace engine {

namespace {
constexpr size_t InitialPointRoom = 64;
}  // namespace

void TrailRenderer::Simulate(float dt) {
    for (TrailPoint& p : points_)
        p.age += dt;
    // Points are oldest first: drop from the front.
    const auto firstAlive = std::find_if(points_.begin(), points_.end(),
                                         [this](const TrailPoint& p) { return p.age <= time; });
    // With time 0.3 and dt 0.1, a point of age 0.25 reaches 0.35 and goes. If none is young
    // enough, the whole list is erased.
    points_.erase(points_.begin(), firstAlive);
    // Tested after the ageing, so a trail that stops emitting still runs out.
    if (!emitting_)
        return;
    const Vector3 here = transform()->position();
    // An empty trail takes a point at once, even when the object stands still.
    if (points_.empty() || Vector3::Distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, 0.0f});
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    points_.clear();
    // Room for a trail of the usual length, taken once rather than while it draws.
    points_.reserve(InitialPointRoom);
    gameObject()->engine().GetOrAddSystem<FxSystem>().Add(this);
}

void TrailRenderer::OnDisable() {
    Renderer::OnDisable();
    points_.clear();
    if (FxSystem* fx = gameObject()->engine().GetSystem<FxSystem>())
        fx->Remove(this);
}

void TrailRenderer::Reflect(TypeBuilder<TrailRenderer>& t) {
    ReflectRenderer(t);
    t.Field("time", &TrailRenderer::time).Min(0.0f);
    t.Field("startWidth", &TrailRenderer::startWidth).Min(0.0f);
    t.Field("endWidth", &TrailRenderer::endWidth).Min(0.0f);
    t.Field("startColor", &TrailRenderer::startColor);
    t.Field("endColor", &TrailRenderer::endColor);
    t.Field("minVertexDistance", &TrailRenderer::minVertexDistance).Min(0.0f);
    t.Field("emitting", &TrailRenderer::emitting_);
}

}  // namespace engine
