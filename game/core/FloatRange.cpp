/*
 * Picks, blends and locates values between two stored bounds through the engine's math helpers,
 * and registers both bounds by name.
 */
#include "game/core/FloatRange.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/math/Mathf.hpp"
#include "engine/core/math/Random.hpp"

namespace Quorvel {

float FloatRange::RandomValueInRange() const {
    return engine::Random::Range(min, max);
}

// With bounds 2 and 6, t = 0.25 gives 3; InverseLerp turns 3 back into 0.25.
float FloatRange::Lerp(float t) const {
    return engine::Mathf::Lerp(min, max, t);
}

float FloatRange::InverseLerp(float value) const {
    return engine::Mathf::InverseLerp(min, max, value);
}

void FloatRange::Reflect(engine::RecordBuilder<FloatRange>& r) {
    r.Field("min", &FloatRange::min);
    r.Field("max", &FloatRange::max);
}

}  // namespace Quorvel
