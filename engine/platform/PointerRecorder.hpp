#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Input.hpp"

namespace engine {

// Passes on the events of another pointer source and writes each one as a line of the pointer
// script format (`t_seconds down|move|up x y`, x and y in 0-1 screen units from the bottom left),
// so a run can be replayed through ScriptedPointerSource. The time is the one the frame polled
// at; replayed with the same frame times, every event arrives in the frame it came in, at the
// same pixel.
class RecordingPointerSource final : public PointerSource {
public:
    RecordingPointerSource(std::shared_ptr<PointerSource> inner, std::unique_ptr<std::ostream> out);

    void Poll(double unscaledTime, int screenWidth, int screenHeight,
              std::vector<PointerEvent>& out) override;

    // One script line (with its newline) for an event at `pixels` on a screen `size` pixels wide
    // or high along each axis.
    static std::string ScriptLine(double time, PointerEvent::Type type, float x, float y,
                                  int screenWidth, int screenHeight);
    // The 0-1 value that a replay turns back into exactly `pixels`.
    static float ScreenUnits(float pixels, int size);

    size_t recorded() const { return recorded_; }
    bool good() const { return out_ && out_->good(); }

private:
    std::shared_ptr<PointerSource> inner_;
    std::unique_ptr<std::ostream> out_;
    size_t recorded_ = 0;
};

}  // namespace engine
