#pragma once

#include <algorithm>

#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvel {

// Shows a float range (its min and max) as one slider between Min and Max in the development
// view. A Max given below Min is raised to Min.
class FloatRangeSliderAttribute {
public:
    constexpr FloatRangeSliderAttribute(float min, float max)
        : _min(min), _max(std::max(min, max)) {}

    constexpr float Min() const { return _min; }
    constexpr float Max() const { return _max; }

    void ApplyTo(engine::FieldInfo& field) const {
        field.markers |= engine::FieldInfo::RangePair;
        field.rangeMin = _min;
        field.rangeMax = _max;
    }

private:
    float _min;
    float _max;
};

}  // namespace Quorvel
