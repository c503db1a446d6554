/*
 * Wraps another pointer source and logs what it delivers. Each poll lets the inner source append
 * its events, then turns just those new ones into script lines, with pixels converted to 0-1 units
 * that multiply back to the same pixel where a nearby float allows it. Without an output stream
 * events still pass through, unrecorded.
 */
#include "engine/platform/PointerRecorder.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/NumberChars.hpp"

namespace engine {

namespace {

template <class T>
std::string Shortest(T value) {
    // The characters are not terminated, so the string is built from the range up to the returned
    // end.
    char buffer[64];
    const auto end = engine::ToChars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

const char* TypeName(PointerEvent::Type type) {
    switch (type) {
        case PointerEvent::Type::Down:
            return "down";
        case PointerEvent::Type::Up:
            return "up";
        case PointerEvent::Type::Move:
            break;
    }
    return "move";
}

}  // namespace

RecordingPointerSource::RecordingPointerSource(std::shared_ptr<PointerSource> inner,
                                               std::unique_ptr<std::ostream> out)
    : inner_(std::move(inner)), out_(std::move(out)) {
    if (out_)
        *out_ << "# t_seconds down|move|up x y (0-1 from the bottom left)\n";
}

float RecordingPointerSource::ScreenUnits(float pixels, int size) {
    const float s = static_cast<float>(size < 1 ? 1 : size);
    const float guess = pixels / s;
    // A replay multiplies back in floats: pick the neighbour of the quotient that lands on the
    // very pixel, so the replayed run does not drift by a rounding step.
    float up = guess, down = guess;
    // Tries the quotient, then one and two float steps to either side. Pixel 540 of 1080 gives 0.5
    // and passes at once; if no candidate fits, the plain quotient is returned.
    for (int i = 0; i < 3; ++i) {
        if (up * s == pixels)
            return up;
        if (down * s == pixels)
            return down;
        up = std::nextafter(up, HUGE_VALF);
        down = std::nextafter(down, -HUGE_VALF);
    }
    return guess;
}

std::string RecordingPointerSource::ScriptLine(double time, PointerEvent::Type type, float x,
                                               float y, int screenWidth, int screenHeight) {
    return Shortest(time) + " " + TypeName(type) + " " + Shortest(ScreenUnits(x, screenWidth)) +
           " " + Shortest(ScreenUnits(y, screenHeight)) + "\n";
}

void RecordingPointerSource::Poll(double unscaledTime, int screenWidth, int screenHeight,
                                  std::vector<PointerEvent>& out) {
    // The caller's vector may already hold events; those before this index are not recorded.
    const size_t first = out.size();
    if (inner_)
        inner_->Poll(unscaledTime, screenWidth, screenHeight, out);
    if (!out_)
        return;
    for (size_t i = first; i < out.size(); ++i) {
        *out_ << ScriptLine(unscaledTime, out[i].type, out[i].x, out[i].y, screenWidth,
                            screenHeight);
        ++recorded_;
    }
    // On disk as it happens: a run that is killed keeps what it recorded.
    if (out.size() > first)
        out_->flush();
}

}  // namespace engine
