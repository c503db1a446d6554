/*
 * Finds the world point under the pointer at a given height.
 */
#include "game/player/InputHelper.hpp"

#include "engine/core/Input.hpp"

namespace Quorvel {

engine::Vector3 InputHelper::GetPlaneYIntersection(const engine::Camera& camera,
                                                   const engine::Transform& plane) {
    const engine::Ray ray = camera.ScreenPointToRay(engine::Input::mousePosition());
    const engine::Vector3 o = ray.origin;
    const engine::Vector3 d = ray.direction;
    // From height 10 to 0 with d.y -0.5, this moves 20 times d along the ray.
    return o - (d / d.y) * (o.y - plane.position().y);
}

}  // namespace Quorvel
