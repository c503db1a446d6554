#pragma once

#include <SDL.h>

#include <vector>

#include "engine/core/Input.hpp"

namespace engine::render {

// Window coordinates (SDL: points, (0, 0) at the top left) to engine screen pixels (drawable
// pixels, (0, 0) at the bottom left).
struct PointerMapping {
    int windowWidth = 1, windowHeight = 1;
    int drawableWidth = 1, drawableHeight = 1;
    void FromWindow(float x, float y, float& outX, float& outY) const;
    // Touch positions come as 0-1 of the window, top left origin.
    void FromTouch(float nx, float ny, float& outX, float& outY) const;
};

// The finger and the primary mouse button as one pointer. The window feeds it SDL events; the
// engine polls the events at the start of the next frame. A second finger is ignored while the
// first is down, and mouse events SDL makes up from touches are dropped so a tap counts once.
class SdlPointerSource final : public PointerSource {
public:
    // True when the event was a pointer event (taken or deliberately ignored).
    bool HandleEvent(const SDL_Event& event, const PointerMapping& mapping);
    void Poll(double unscaledTime, int screenWidth, int screenHeight,
              std::vector<PointerEvent>& out) override;
    // Ends a press that can no longer end by itself (the window lost focus).
    void Cancel();
    bool held() const { return mouseHeld_ || fingerHeld_; }

private:
    std::vector<PointerEvent> queue_;
    bool mouseHeld_ = false;
    bool fingerHeld_ = false;
    SDL_FingerID finger_ = 0;
    float lastX_ = 0.0f, lastY_ = 0.0f;
};

}  // namespace engine::render
