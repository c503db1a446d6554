/*
 * Supplies pointer events from a timed script or a manual queue, and answers the game's queries
 * about pointer and screen. Script text goes through Parse, which checks it and yields steps in
 * time order; Poll later hands over the steps that have come due, scaled to pixels. The static
 * queries keep no state of their own and read the current engine on each call.
 */
#include "engine/core/Input.hpp"

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/core/Engine.hpp"
#include "engine/core/NumberChars.hpp"
#include "engine/core/ShownText.hpp"

namespace engine {

// The steps are taken as they are, neither sorted nor checked, so they must already be in time
// order, as Parse leaves them.
ScriptedPointerSource::ScriptedPointerSource(std::vector<Step> steps) : steps_(std::move(steps)) {}

bool ScriptedPointerSource::Parse(const std::string& text, std::vector<Step>& out,
                                  std::string& error) {
    // On failure this keeps the steps of the lines before the bad one, so use it only when the
    // result is true.
    out.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    double lastTime = 0.0;
    while (std::getline(in, line)) {
        // Skipped lines are counted too, so that the number in a message matches the script.
        ++lineNo;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream ls(line);
        Step s{};
        std::string time, kind, x, y;
        if (!(ls >> time >> kind >> x >> y)) {
            error = "line " + std::to_string(lineNo) + ": expected 't_seconds down|move|up x y'";
            return false;
        }
        // The token must be used up to its last character: in '1.5x' the number ends early and is
        // refused.
        const auto number = [](const std::string& token, double& value) {
            const auto [end, ec] = FromChars(token.data(), token.data() + token.size(), value);
            return ec == std::errc() && end == token.data() + token.size();
        };
        double tx = 0.0, ty = 0.0;
        if (!number(time, s.time) || !std::isfinite(s.time)) {
            error = "line " + std::to_string(lineNo) + ": the time '" + ShownText(time) +
                    "' is not a finite number of seconds";
            return false;
        }
        if (!number(x, tx) || !number(y, ty)) {
            error = "line " + std::to_string(lineNo) + ": x and y must be numbers, got '" +
                    ShownText(x) + "' '" + ShownText(y) + "'";
            return false;
        }
        s.x = static_cast<float>(tx);
        s.y = static_cast<float>(ty);
        std::string rest;
        if (ls >> rest) {
            error = "line " + std::to_string(lineNo) + ": unexpected '" + ShownText(rest) + "'";
            return false;
        }
        if (kind == "down")
            s.type = PointerEvent::Type::Down;
        else if (kind == "move")
            s.type = PointerEvent::Type::Move;
        else if (kind == "up")
            s.type = PointerEvent::Type::Up;
        else {
            error = "line " + std::to_string(lineNo) + ": unknown event '" + ShownText(kind) +
                    "' (expected down, move or up)";
            return false;
        }
        // Equal times are allowed, so a down and an up may share one moment and keep their script
        // order.
        if (!(s.time >= 0.0) || s.time < lastTime) {
            error = "line " + std::to_string(lineNo) + ": times must be non-negative and in order";
            return false;
        }
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        if (!(s.x >= 0.0f && s.x <= 1.0f && s.y >= 0.0f && s.y <= 1.0f)) {
            error = "line " + std::to_string(lineNo) + ": x and y must be in 0-1 screen units";
            return false;
        }
        lastTime = s.time;
        out.push_back(s);
    }
    return true;
}

void ScriptedPointerSource::Poll(double unscaledTime, int screenWidth, int screenHeight,
                                 std::vector<PointerEvent>& out) {
    // Stops at the first step not yet due, and may deliver several in one call after a long frame.
    // The small tolerance keeps a rounding error in the clock from delaying a step by a frame.
    while (next_ < steps_.size() && steps_[next_].time <= unscaledTime + 1e-9) {
        const Step& s = steps_[next_++];
        // An x of 0.5 on a screen 1080 pixels wide becomes 540.
        out.push_back({s.type, s.x * static_cast<float>(screenWidth),
                       s.y * static_cast<float>(screenHeight)});
    }
}

void ManualPointerSource::Poll(double, int, int, std::vector<PointerEvent>& out) {
    // Queued positions are already in pixels, so they pass through unscaled; clearing afterwards
    // delivers each event once.
    out.insert(out.end(), queue_.begin(), queue_.end());
    queue_.clear();
}

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && Engine::Current().pointer().down;
}
bool Input::GetMouseButton(int button) {
    const PointerState& p = Engine::Current().pointer();
    // A tap that went down and up within one frame still counts as held in that frame.
    return button == 0 && (p.held || p.down);
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && Engine::Current().pointer().up;
}
Vector3 Input::mousePosition() {
    return Engine::Current().pointer().position;
}
int Input::touchCount() {
    const PointerState& p = Engine::Current().pointer();
    // Same rule as GetMouseButton(0), so the two agree within a frame, even for a quick tap.
    return (p.held || p.down) ? 1 : 0;
}

int Screen::width() {
    return Engine::Current().screenWidth();
}
int Screen::height() {
    return Engine::Current().screenHeight();
}

}  // namespace engine
