#include <gtest/gtest.h>

#include "UiFixture.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/SlideLoop.hpp"

namespace uitest {
namespace {

// A finger 100 units left of the middle that slides 200 units to the right and back every
// second, in frames of 1/8 s (exact in binary).
class SlideLoopTest : public UiFixture {
protected:
    SlideLoopTest() {
        Canvas* canvas = MakeCanvas();
        hand = MakeRect("Hand", canvas, {-100, 40}, {50, 50});
        loop = hand->gameObject()->AddComponent<SlideLoop>();
        loop->offset = {200, 0};
        loop->period = 1.0f;
    }
    RectTransform* hand;
    SlideLoop* loop;
    static constexpr float dt = 0.125f;
};

TEST_F(SlideLoopTest, SlidesOutEasingAndBackEachPeriodWhateverTheTimeScale) {
    engine().time().timeScale = 0.0f;  // a paused game still shows the drag
    struct Point {
        int frames;
        float x;
    };
    // 0.5 - 0.5 cos(2 pi t): a quarter of the way at 1/6 s is not on this grid, so check the
    // exact points: 1/8 s -> 0.1464, 1/4 s -> 0.5, 1/2 s -> 1 (the far end), 1 s -> back.
    const Point steps[] = {
        {1, -100 + 200 * 0.1464466f}, {1, 0}, {2, 100}, {2, 0}, {2, -100}, {4, 100}};
    for (const Point& s : steps) {
        Step(s.frames, dt);
        EXPECT_NEAR(hand->anchoredPosition().x, s.x, 1e-2f);
        EXPECT_FLOAT_EQ(hand->anchoredPosition().y, 40.0f) << "only the offset's axes move";
    }
}

TEST_F(SlideLoopTest, HidingPutsItBackAndShowingStartsFromTheAuthoredPlace) {
    Step(2, dt);
    ASSERT_NEAR(hand->anchoredPosition().x, 0.0f, 1e-2f);
    hand->gameObject()->SetActive(false);
    EXPECT_FLOAT_EQ(hand->anchoredPosition().x, -100.0f);
    Step(3, dt);
    hand->gameObject()->SetActive(true);
    Step(1, dt);
    EXPECT_NEAR(hand->anchoredPosition().x, -100 + 200 * 0.1464466f, 1e-2f)
        << "it starts over, not where a hidden loop would have been";
}

}  // namespace
}  // namespace uitest
