#pragma once

#include <string>
#include <vector>

#include "engine/core/math/Vector3.hpp"

namespace engine {

// One pointer event from the device: the finger or the primary mouse button.
struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type = Type::Move;
    float x = 0.0f;  // pixels from the left
    float y = 0.0f;  // pixels from the bottom
};

// Where the pointer events of a frame come from: the window (SDL), a script, or a test.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    // Appends the events that happened up to `unscaledTime` seconds since launch.
    virtual void Poll(double unscaledTime, int screenWidth, int screenHeight,
                      std::vector<PointerEvent>& out) = 0;
};

// Replays timed events: one per line, `t_seconds down|move|up x y`, x and y in 0-1 screen units
// with (0, 0) at the bottom left. Blank lines and lines starting with # are skipped.
class ScriptedPointerSource final : public PointerSource {
public:
    struct Step {
        double time;
        PointerEvent::Type type;
        float x, y;  // 0-1 screen units
    };
    explicit ScriptedPointerSource(std::vector<Step> steps);
    // Parses a script; false with a message naming the line on a malformed one.
    static bool Parse(const std::string& text, std::vector<Step>& out, std::string& error);
    void Poll(double unscaledTime, int screenWidth, int screenHeight,
              std::vector<PointerEvent>& out) override;
    bool finished() const { return next_ >= steps_.size(); }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

// A source that tests and automated players push events into; they arrive on the next frame.
class ManualPointerSource final : public PointerSource {
public:
    void Push(PointerEvent e) { queue_.push_back(e); }
    void Down(float x, float y) { Push({PointerEvent::Type::Down, x, y}); }
    void Move(float x, float y) { Push({PointerEvent::Type::Move, x, y}); }
    void Up(float x, float y) { Push({PointerEvent::Type::Up, x, y}); }
    void Poll(double, int, int, std::vector<PointerEvent>& out) override;

private:
    std::vector<PointerEvent> queue_;
};

// The pointer as the game reads it during a frame.
struct PointerState {
    bool down = false;  // went down this frame
    bool held = false;
    bool up = false;   // went up this frame
    Vector3 position;  // pixels, (0, 0) at the bottom left, z 0
};

// The pointer state of the current engine's frame, as button 0 (touch and primary mouse button).
class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static int touchCount();
};

// Screen size in pixels of the current engine.
class Screen {
public:
    static int width();
    static int height();
};

}  // namespace engine
