#pragma once

#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

// Two authored bounds, copied by value. Built in code, the upper bound is raised to the lower one
// when given smaller; authored values are taken as they are.
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;

    FloatRange() = default;
    explicit FloatRange(float value) : min(value), max(value) {}
    FloatRange(float minValue, float maxValue)
        : min(minValue), max(maxValue < minValue ? minValue : maxValue) {}

    float Min() const { return min; }
    float Max() const { return max; }
    float Avg() const { return (min + max) * 0.5f; }
    // Uniform between the bounds, both ends possible.
    float RandomValueInRange() const;
    float Lerp(float t) const;
    // 0 for a range of one value, so it never divides by zero.
    float InverseLerp(float value) const;

    static void Reflect(engine::RecordBuilder<FloatRange>& r);
};

}  // namespace Quorvel
