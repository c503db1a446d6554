#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace engine {

// What each phase of the last frame took, for the development view and the benchmarks. The clock
// is read only while someone asks for the figures (`enabled`); otherwise they stay zero and a
// frame pays nothing for them.
struct FrameTimings {
    enum Phase : size_t {
        Input,
        Ui,
        Starts,
        FixedUpdates,
        Physics,
        Updates,
        Routines,
        Tweens,
        Animation,
        LateUpdates,
        Render,
        EndOfFrame,
        Destruction,
        kPhaseCount
    };
    static constexpr std::array<const char*, kPhaseCount> kNames = {
        "input",   "ui",           "starts",     "fixed updates", "physics",
        "updates", "routines",     "tweens",     "animation",     "late updates",
        "render",  "end of frame", "destruction"};

    std::array<double, kPhaseCount> microseconds{};
    double total = 0.0;  // the whole frame
    bool enabled = false;

    // Hands the time since the last lap to one phase; fixed steps add up over the frame.
    class Lap {
    public:
        explicit Lap(FrameTimings& t) : t_(t), on_(t.enabled) {
            t_.microseconds.fill(0.0);
            t_.total = 0.0;
            if (on_)
                start_ = last_ = Clock::now();
        }
        void To(Phase p) {
            if (!on_)
                return;
            const Clock::time_point now = Clock::now();
            t_.microseconds[p] += std::chrono::duration<double, std::micro>(now - last_).count();
            last_ = now;
        }
        ~Lap() {
            if (on_)
                t_.total = std::chrono::duration<double, std::micro>(last_ - start_).count();
        }

    private:
        using Clock = std::chrono::steady_clock;
        FrameTimings& t_;
        bool on_;
        Clock::time_point start_;
        Clock::time_point last_;
    };
};

}  // namespace engine
