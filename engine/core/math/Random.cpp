/*
 * Draws numbers, points and rotations from one shared generator. Every draw advances the same
 * state, so a repeatable run depends on the order of calls as well as the seed.
 */
#include "engine/core/math/Random.hpp"

#include <cmath>

namespace engine {

std::mt19937& Random::Generator() {
    static std::mt19937 gen(0x5eed1234u);
    return gen;
}

void Random::InitState(uint32_t seed) {
    Generator().seed(seed);
}

float Random::value() {
    // 24 random bits give every float step in [0, 1], both ends included.
    const uint32_t bits = Generator()() >> 8;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without drawing; past this test, maxExclusive - 1 cannot overflow.
    if (maxExclusive <= minInclusive)
        return minInclusive;
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(Generator());
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        const Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        // Redrawing the cube's corners keeps the spread even, so the number of draws per call
        // varies.
        if (v.sqrMagnitude() <= 1.0f)
            return v;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        const Vector3 v = insideUnitSphere();
        // Points near the centre are redrawn because normalized() gives zero for tiny vectors.
        if (v.sqrMagnitude() > 1e-6f)
            return v.normalized();
    }
}

Quaternion Random::rotation() {
    return Quaternion::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

}  // namespace engine
