/*
 * Checks how SDL mouse and finger events become a single stream of pointer events in engine
 * pixels, with y counted up from the bottom. The first test covers the coordinate mapping alone;
 * the others feed hand-built events through SdlPointerSource::HandleEvent and take the queued
 * results out with Poll. The source remembers what holds the pointer, so the order of the events
 * decides which of them count.
 */
#include <gtest/gtest.h>

#include "engine/render/SdlPointerSource.hpp"

namespace engine::render {
namespace {

using T = PointerEvent::Type;

TEST(PointerMappingTest, FlipsYAndScalesToDrawablePixels) {
    struct Case {
        PointerMapping map;
        float x, y;
        float ex, ey;
    };
    const Case cases[] = {
        {{540, 960, 540, 960}, 0, 0, 0, 960},      // top left of the window
        {{540, 960, 540, 960}, 540, 960, 540, 0},  // bottom right
        {{540, 960, 540, 960}, 100, 900, 100, 60},
        {{540, 960, 1080, 1920}, 100, 900, 200, 120},  // high-DPI: two pixels per point
    };
    // In the high-DPI case the scale is 1080 / 540 = 2, so x is 100 * 2 = 200 and y is 1920 - 900
    // * 2 = 120.
    for (const Case& c : cases) {
        float x = -1, y = -1;
        c.map.FromWindow(c.x, c.y, x, y);
        EXPECT_FLOAT_EQ(x, c.ex);
        EXPECT_FLOAT_EQ(y, c.ey);
    }
    float x = 0, y = 0;
    // Touch positions are fractions of the window from its top left: 0.25 * 1080 = 270 and (1 -
    // 0.75) * 1920 = 480.
    PointerMapping{540, 960, 1080, 1920}.FromTouch(0.25f, 0.75f, x, y);
    EXPECT_FLOAT_EQ(x, 270.0f);
    EXPECT_FLOAT_EQ(y, 480.0f);
}

// The which field names the device. The default 0 stands for a real mouse; SDL_TOUCH_MOUSEID marks
// mouse events that SDL derives from touches.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}
SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Takes out everything queued since the last call; a second call straight after finds nothing.
std::vector<PointerEvent> Drain(SdlPointerSource& s) {
    std::vector<PointerEvent> out;
    s.Poll(0, 100, 100, out);
    return out;
}

TEST(SdlPointerSourceTest, MouseAndTouchAreOnePointer) {
    const PointerMapping map{100, 200, 100, 200};
    SdlPointerSource s;
    s.HandleEvent(MouseMove(10, 10), map);  // hovering is no pointer event
    s.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), map);
    // Only the left button presses, so this leaves no event and does not disturb the press in
    // progress.
    s.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT), map);
    s.HandleEvent(MouseMove(30, 40), map);
    s.HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), map);  // the mouse holds the pointer
    s.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 30, 40), map);
    // A touch, with the mouse events SDL makes up from it.
    s.HandleEvent(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f), map);
    // Must be ignored, or one touch would press twice.
    s.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
                  map);
    // Finger 3 holds the pointer until it lifts, so nothing finger 4 does in between is reported,
    // not even its release.
    s.HandleEvent(Finger(SDL_FINGERDOWN, 4, 0.1f, 0.1f), map);  // a second finger
    s.HandleEvent(Finger(SDL_FINGERMOTION, 4, 0.2f, 0.2f), map);
    s.HandleEvent(Finger(SDL_FINGERMOTION, 3, 0.6f, 0.25f), map);
    s.HandleEvent(Finger(SDL_FINGERUP, 4, 0.2f, 0.2f), map);
    s.HandleEvent(Finger(SDL_FINGERUP, 3, 0.6f, 0.5f), map);

    const std::vector<PointerEvent> got = Drain(s);
    struct Want {
        T type;
        float x, y;
    };
    // Positions follow from the 100 by 200 map. The mouse press at y 20 gives 200 - 20 = 180; the
    // touch at (0.5, 0.25) gives x 50 and y 0.75 * 200 = 150.
    const std::vector<Want> want = {{T::Down, 10, 180}, {T::Move, 30, 160}, {T::Up, 30, 160},
                                    {T::Down, 50, 150}, {T::Move, 60, 150}, {T::Up, 60, 100}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << i;
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
    }
    EXPECT_TRUE(Drain(s).empty());
}

TEST(SdlPointerSourceTest, LosingFocusEndsAPressOnce) {
    const PointerMapping map{100, 100, 100, 100};
    SdlPointerSource s;
    s.Cancel();  // nothing held: nothing to end
    s.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), map);
    s.HandleEvent(MouseMove(20, 30), map);
    // Ends the press with an Up at the last known position, (20, 100 - 30 = 70). The second call
    // finds nothing held and adds nothing.
    s.Cancel();
    s.Cancel();
    // The press has already ended, so this release must not add a second Up.
    s.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 20, 30), map);  // the real release comes late
    const std::vector<PointerEvent> got = Drain(s);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].type, T::Up);
    EXPECT_FLOAT_EQ(got[2].x, 20.0f);
    EXPECT_FLOAT_EQ(got[2].y, 70.0f);
    EXPECT_FALSE(s.held());
}

}  // namespace
}  // namespace engine::render
