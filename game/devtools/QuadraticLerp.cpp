/*
 * Finds a point of a quad with three linear blends: one along each of two opposite sides by u,
 * then one between the results by v.
 */
#include "game/devtools/QuadraticLerp.hpp"

#include <algorithm>

namespace Quorvel {

engine::Vector3 QuadraticLerp::Lerp(const engine::Vector3& a, const engine::Vector3& b,
                                    const engine::Vector3& c, const engine::Vector3& d, float u,
                                    float v) {
    u = std::clamp(u, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    // With u = 1 and v = 0.5 this is halfway between b and c.
    return engine::Vector3::LerpUnclamped(engine::Vector3::LerpUnclamped(a, b, u),
                                          engine::Vector3::LerpUnclamped(d, c, u), v);
}

}  // namespace Quorvel
