#pragma once

#include <cstdint>
#include <random>

#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"

namespace engine {

// The engine's one seedable generator. Tests seed it for repeatable runs.
class Random {
public:
    static void InitState(uint32_t seed);
    // Inclusive of both ends.
    static float Range(float minInclusive, float maxInclusive);
    // Exclusive of the top; returns min when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform in [0, 1].
    static float value();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Quaternion rotation();

private:
    static std::mt19937& Generator();
};

}  // namespace engine
