/*
 * Draws one debug segment per update, from the current position back to the one kept from the
 * update before, so that the segments join into a trail.
 */
#include "game/devtools/DrawPath.hpp"

#include "engine/core/Transform.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/render/DebugDraw.hpp"

namespace Quorvel {

void DrawPath::Reflect(engine::TypeBuilder<DrawPath>& t) {
    t.Field("_color", &DrawPath::_color);
    t.Field("_normalColor", &DrawPath::_normalColor);
    t.Field("_drawTrail", &DrawPath::_drawTrail);
    t.Field("_drawNormal", &DrawPath::_drawNormal);
    t.Field("_previousPosition", &DrawPath::_previousPosition).ReadOnly();
}

void DrawPath::Awake() {
    // Otherwise the first segment would start at the field's initial value instead of at the
    // object.
    _previousPosition = transform()->position();
}

void DrawPath::Update() {
    const engine::Vector3 position = transform()->position();
    if (_drawTrail)
        engine::DebugDraw::Line(position, _previousPosition, _color, LineDuration);
    if (_drawNormal)
        engine::DebugDraw::Line(position, position + transform()->up(), _normalColor, LineDuration);
    // Stored even with the trail off, so turning it on later does not draw a long line from an old
    // position.
    _previousPosition = position;
}

}  // namespace Quorvel
