/*
 * Keeps a copy of the target renderer's world bounds and draws four gizmo lines from it. Awake,
 * Update and InitBounds refresh the copy through CopyBounds. OnDrawGizmos reads just that copy, so
 * an outline can still be drawn once the renderer is gone.
 */
#include "game/devtools/BoundryDrower.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/render/DebugDraw.hpp"
#include "game/devtools/ExposeMethodInEditorAttribute.hpp"
#include "game/devtools/RendererBounds.hpp"

namespace Quorvel {

void BoundryDrower::Reflect(engine::TypeBuilder<BoundryDrower>& t) {
    t.Field("_target", &BoundryDrower::_target);
    t.Field("_gizmoColor", &BoundryDrower::_gizmoColor);
    t.Command("Awake", &BoundryDrower::Awake, ExposeMethodInEditorAttribute(false, false));
    t.Command("InitBounds", &BoundryDrower::InitBounds,
              ExposeMethodInEditorAttribute(false, false));
}

void BoundryDrower::Awake() {
    // A target that is already set wins over the renderer on this object.
    if (!_target)
        _target = GetComponent<engine::Renderer>();
    CopyBounds();
}

void BoundryDrower::InitBounds() {
    CopyBounds();
}

void BoundryDrower::Update() {
    CopyBounds();
}

void BoundryDrower::CopyBounds() {
    // Without a renderer to follow, the last bounds stay.
    if (const engine::Renderer* target = _target.get())
        _targetBounds = RendererBounds::WorldBounds(*target);
}

void BoundryDrower::OnDrawGizmos() {
    // In x and y, a centre of (2, 3) with extents of (1, 1) gives the corners (1, 2), (1, 4), (3,
    // 4) and (3, 2), in the order a, b, cc, d.
    const engine::Vector3 c = _targetBounds.center, e = _targetBounds.extents;
    const engine::Vector3 a = c - e;
    const engine::Vector3 b{c.x - e.x, c.y + e.y, c.z};
    const engine::Vector3 cc = c + e;
    const engine::Vector3 d{c.x + e.x, c.y - e.y, c.z};
    engine::Gizmos::color = _gizmoColor;
    engine::Gizmos::DrawLine(a, b);
    engine::Gizmos::DrawLine(b, cc);
    engine::Gizmos::DrawLine(cc, d);
    engine::Gizmos::DrawLine(a, d);
}

}  // namespace Quorvel
