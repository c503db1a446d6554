#pragma once

namespace engine {

// Frame and game time of the current engine. Inside the fixed steps deltaTime reads
// fixedDeltaTime.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float value);
    static float maximumDeltaTime();
    // Scaled game time since launch.
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float timeScale();
    static void SetTimeScale(float value);
    // 1 during the first frame, +1 each frame.
    static int frameCount();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool inFixedTimeStep();
};

// State behind Time, one per engine.
struct TimeState {
    // Time comparisons allow for float steps that add up to a hair less than the goal.
    static constexpr double kEpsilon = 1e-6;

    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float frameDeltaTime = 0.0f;  // the frame's scaled dt, restored after the fixed steps
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double accumulator = 0.0;
    float timeScale = 1.0f;
    int frameCount = 0;
    int targetFrameRate = 60;
    bool inFixedTimeStep = false;
};

}  // namespace engine
