#pragma once

#include "engine/core/Camera.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"

namespace Quorvel {

class InputHelper {
public:
    // Where the ray from `camera` through the pointer crosses the horizontal plane at the height
    // of `plane`. A ray parallel to that plane has no such point; the caller must not ask.
    static engine::Vector3 GetPlaneYIntersection(const engine::Camera& camera,
                                                 const engine::Transform& plane);
};

}  // namespace Quorvel
