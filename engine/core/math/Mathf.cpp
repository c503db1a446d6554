/*
 * Eases values and angles toward a target and samples 2D noise. The velocity belongs to the
 * caller, who must pass the same variable on each step.
 */
#include "engine/core/math/Mathf.hpp"

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

namespace engine::Mathf {

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float deltaTime, float maxSpeed) {
    if (deltaTime <= 0.0f)
        return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    // Capping the remaining distance is what limits the speed to about maxSpeed.
    float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot the goal.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        currentVelocity = (output - originalTo) / deltaTime;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                      float deltaTime, float maxSpeed) {
    // Moves the target to the nearest equivalent angle: from 350 to 10 becomes 350 to 370. The
    // result may therefore leave 0..360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, currentVelocity, smoothTime, deltaTime, maxSpeed);
}

float PerlinNoise(float x, float y) {
    // stb_perlin returns roughly [-1, 1]; map to about [0, 1] like the usual engine noise.
    const float n = stb_perlin_noise3(x, y, 0.0f, 0, 0, 0);
    // A raw 0 maps to 0.5; the clamp catches values slightly beyond -1..1.
    return Clamp01(n * 0.5f + 0.5f);
}

}  // namespace engine::Mathf
