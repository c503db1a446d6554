#pragma once

#include <ostream>
#include <string>

#include "engine/core/Engine.hpp"

namespace app {

// What a headless run prints, one line per event, for scripts to check:
//   frame 31 state Started
//   frame 977 level 0 completed        (or: level 0 failed)
//   summary frames=1200 started=1 completed=1 failed=0 wood=12 axes=1
// Events carry the engine's frame number at the moment they happen.
class RunReport {
public:
    RunReport(engine::Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}

    void State(const std::string& state);
    void LevelCompleted(int index);
    void LevelFailed(int index);
    void SetWood(int wood) { wood_ = wood; }
    void SetAxes(int axes) { axes_ = axes; }
    void Summary(int frames);

    std::ostream& out() { return out_; }
    int started() const { return started_; }
    int completed() const { return completed_; }
    int failed() const { return failed_; }

private:
    engine::Engine& engine_;
    std::ostream& out_;
    int started_ = 0;
    int completed_ = 0;
    int failed_ = 0;
    int wood_ = 0;
    int axes_ = 0;
};

}  // namespace app
