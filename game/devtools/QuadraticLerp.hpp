#pragma once

#include "engine/core/math/Vector3.hpp"

namespace Quorvel {

class QuadraticLerp {
public:
    // A point of the quad a, b, c, d (in order around it): u runs from a to b (and d to c), v from
    // the a-b side to the d-c side; both are clamped to [0, 1].
    static engine::Vector3 Lerp(const engine::Vector3& a, const engine::Vector3& b,
                                const engine::Vector3& c, const engine::Vector3& d, float u,
                                float v);
};

}  // namespace Quorvel
