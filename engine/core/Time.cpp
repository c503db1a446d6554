/*
 * Every accessor looks up the current engine's TimeState afresh, so nothing is cached here and
 * switching engines switches the clock.
 */
#include "engine/core/Time.hpp"

#include "engine/core/Engine.hpp"

namespace engine {

static TimeState& T() {
    return Engine::Current().time();
}

float Time::deltaTime() {
    return T().deltaTime;
}
float Time::unscaledDeltaTime() {
    return T().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return T().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float value) {
    // Zero, negative and NaN steps are ignored and the previous step stays.
    if (value > 0.0f)
        T().fixedDeltaTime = value;
}
float Time::maximumDeltaTime() {
    return T().maximumDeltaTime;
}
float Time::time() {
    // Narrowed from double: from 131072 s on, neighbouring floats are 1/64 s apart.
    return static_cast<float>(T().time);
}
double Time::timeAsDouble() {
    return T().time;
}
float Time::unscaledTime() {
    return static_cast<float>(T().unscaledTime);
}
float Time::timeScale() {
    return T().timeScale;
}
void Time::SetTimeScale(float value) {
    // Negative scales clamp to 0, so -0.5 stores 0.
    T().timeScale = value < 0.0f ? 0.0f : value;
}
int Time::frameCount() {
    return T().frameCount;
}
int Time::targetFrameRate() {
    return T().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    // Stored as given, zero and negatives included.
    T().targetFrameRate = fps;
}
bool Time::inFixedTimeStep() {
    return T().inFixedTimeStep;
}

}  // namespace engine
