#pragma once

#include "engine/core/Color.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {
class Renderer;
}

namespace Quorvel {

// Outlines a renderer's world bounds in the development view: the rectangle of its front face
// (the corners' x and y at the bounds' centre depth), refreshed every frame.
class BoundryDrower : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<BoundryDrower>& t);

    // Takes the renderer on this object when none is set, then copies its bounds.
    void Awake() override;
    void Update() override;
    void OnDrawGizmos() override;
    void InitBounds();

    const engine::Bounds& targetBounds() const { return _targetBounds; }

private:
    void CopyBounds();

    engine::Ref<engine::Renderer> _target;
    engine::Color _gizmoColor = engine::Color::yellow();
    engine::Bounds _targetBounds;
};

}  // namespace Quorvel
