/*
 * Turns SDL mouse and touch events into one stream of pointer events in engine pixels. HandleEvent
 * converts positions through a PointerMapping, drops events that do not belong to the current
 * press and queues the rest; Poll hands the queue over in arrival order. The two held flags are
 * never both set, so a mouse press and a finger press cannot overlap.
 */
#include "engine/render/SdlPointerSource.hpp"

namespace engine::render {

// With an 800x600 window on a 1600x1200 drawable, (100, 50) becomes (200, 1100): both axes scale
// by 2, then y is flipped.
void PointerMapping::FromWindow(float x, float y, float& outX, float& outY) const {
    const float sx =
        static_cast<float>(drawableWidth) / static_cast<float>(windowWidth > 0 ? windowWidth : 1);
    const float sy = static_cast<float>(drawableHeight) /
                     static_cast<float>(windowHeight > 0 ? windowHeight : 1);
    outX = x * sx;
    outY = static_cast<float>(drawableHeight) - y * sy;
}

void PointerMapping::FromTouch(float nx, float ny, float& outX, float& outY) const {
    outX = nx * static_cast<float>(drawableWidth);
    outY = (1.0f - ny) * static_cast<float>(drawableHeight);
}

bool SdlPointerSource::HandleEvent(const SDL_Event& e, const PointerMapping& map) {
    using T = PointerEvent::Type;
    float x = 0.0f, y = 0.0f;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID)
                return true;
            if (e.button.button != SDL_BUTTON_LEFT)
                return true;
            map.FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y), x, y);
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // This also drops the real release that arrives after Cancel, since mouseHeld_ is
            // already false and the Up has been queued.
            if (down == mouseHeld_ || fingerHeld_)
                return true;  // no double presses
            mouseHeld_ = down;
            queue_.push_back({down ? T::Down : T::Up, x, y});
            lastX_ = x;
            lastY_ = y;
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                return true;
            // Motion without a press is not reported, so there is no hovering.
            if (!mouseHeld_)
                return true;
            map.FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), x, y);
            queue_.push_back({T::Move, x, y});
            lastX_ = x;
            lastY_ = y;
            return true;
        case SDL_FINGERDOWN:
            if (fingerHeld_ || mouseHeld_)
                return true;
            map.FromTouch(e.tfinger.x, e.tfinger.y, x, y);
            fingerHeld_ = true;
            finger_ = e.tfinger.fingerId;
            queue_.push_back({T::Down, x, y});
            lastX_ = x;
            lastY_ = y;
            return true;
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // Only the finger that started the press may move or end it; after Cancel its
            // remaining events stop here too.
            if (!fingerHeld_ || e.tfinger.fingerId != finger_)
                return true;
            map.FromTouch(e.tfinger.x, e.tfinger.y, x, y);
            if (e.type == SDL_FINGERUP)
                fingerHeld_ = false;
            queue_.push_back({e.type == SDL_FINGERUP ? T::Up : T::Move, x, y});
            lastX_ = x;
            lastY_ = y;
            return true;
        default:
            return false;
    }
}

void SdlPointerSource::Cancel() {
    if (!held())
        return;
    mouseHeld_ = fingerHeld_ = false;
    // No event supplies a position here, so the release uses the last queued one.
    queue_.push_back({PointerEvent::Type::Up, lastX_, lastY_});
}

void SdlPointerSource::Poll(double, int, int, std::vector<PointerEvent>& out) {
    out.insert(out.end(), queue_.begin(), queue_.end());
    queue_.clear();
}

}  // namespace engine::render
