/*
 * Checks where anchored rects land, in canvas units and in screen pixels, across screen sizes,
 * nesting and scaling. A canvas turns the screen size into a scale factor; a rect is placed inside
 * its parent's rect from anchors, pivot, position and size; its screen rect is the canvas rect
 * times that factor. Origins are bottom-left with y up. Rects are read straight after a setter,
 * with no frame step between.
 */
#include <cmath>

#include "UiFixture.hpp"

namespace uitest {
namespace {

class LayoutTest : public UiFixture {};

struct ScaleCase {
    int width, height;
    float match;
    float scale;
};

TEST_F(LayoutTest, CanvasScalesFromTheReferenceResolution) {
    // Match 0 uses the width ratio and 1 the height ratio; between them the two blend
    // geometrically. At 1080 x 1080 the ratios are 1 and 0.5625, and match 0.5 gives sqrt(1 *
    // 0.5625) = 0.75, not the average 0.78125.
    const ScaleCase cases[] = {
        {540, 960, 0.0f, 0.5f},   {540, 960, 1.0f, 0.5f},      {1080, 1920, 0.3f, 1.0f},
        {1080, 1080, 0.0f, 1.0f}, {1080, 1080, 1.0f, 0.5625f}, {1080, 1080, 0.5f, 0.75f},
        {2160, 1920, 0.0f, 2.0f},
    };
    Canvas* canvas = MakeCanvas();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " match " << c.match);
        engine().SetScreenSize(c.width, c.height);
        canvas->SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
        EXPECT_NEAR(canvas->size().x, c.width / c.scale, 1e-2f);
        EXPECT_NEAR(canvas->size().y, c.height / c.scale, 1e-2f);
    }
}

struct AnchorCase {
    const char* what;
    // Size is added to the span between the anchors, so it is the full size when they coincide,
    // and a negative value leaves a margin when they are apart.
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;  // canvas units on the 1080 x 1920 canvas
};

// For the bottom bar the anchors span 1080 units, so the width is 1080 - 100 = 980, and the
// centred pivot leaves 50 on each side. For the off-centre pivot, the top-left corner sits at
// (550, 980), which puts the bottom at 880.
const AnchorCase kAnchorCases[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
    {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {100, 50}, {960, 1840, 100, 50}},
    {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-100, 80}, {50, 40, 980, 80}},
    {"stretched with margins",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-40, -60},
     {20, 30, 1040, 1860}},
    {"off-centre pivot",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 1},
     {10, 20},
     {100, 100},
     {550, 880, 100, 100}},
};

TEST_F(LayoutTest, AnchoredRectsAtTwoScreenSizes) {
    Canvas* canvas = MakeCanvas();
    for (const auto& c : kAnchorCases) {
        RectTransform* rt =
            MakeRect(c.what, canvas, c.position, c.size, c.anchorMin, c.anchorMax, c.pivot);
        for (int w : {540, 1080}) {
            SCOPED_TRACE(::testing::Message() << c.what << " at width " << w);
            // Multiplying first keeps the integer division exact: 540 gives 960 and 1080 gives
            // 1920.
            engine().SetScreenSize(w, w * 16 / 9);
            const float k = static_cast<float>(w) / 1080.0f;
            const Rect& e = c.expected;
            ExpectRect(rt->CanvasRect(), e.x, e.y, e.width, e.height);
            ExpectRect(rt->ScreenRect(), e.x * k, e.y * k, e.width * k, e.height * k);
        }
    }
}

TEST_F(LayoutTest, ResizeKeepsAnchoredEdges) {
    Canvas* canvas = MakeCanvas();
    RectTransform* corner =
        MakeRect("corner", canvas, {-20, -30}, {100, 50}, {1, 1}, {1, 1}, {1, 1});
    RectTransform* frame = MakeRect("frame", canvas, {0, 0}, {-40, -60}, {0, 0}, {1, 1});
    ExpectRect(corner->ScreenRect(), 480, 920, 50, 25);

    // A wider screen: width matched, so a canvas unit stays one pixel and the canvas is shorter.
    engine().SetScreenSize(1080, 1440);
    ExpectRect(corner->ScreenRect(), 960, 1360, 100, 50);
    ExpectRect(frame->ScreenRect(), 20, 30, 1040, 1380);

    // Height matched: the corner keeps its distances (in canvas units) to the top-right edges.
    canvas->SetMatchWidthOrHeight(1.0f);
    const float k = 0.75f;
    const Rect r = corner->ScreenRect();
    EXPECT_NEAR(1080.0f - r.xMax(), 20 * k, 1e-3f);
    EXPECT_NEAR(1440.0f - r.yMax(), 30 * k, 1e-3f);
    EXPECT_NEAR(r.width, 100 * k, 1e-3f);
}

TEST_F(LayoutTest, ChildrenAreLaidOutInTheirParentsRect) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = MakeRect("panel", canvas, {100, 0}, {400, 400});
    RectTransform* badge = MakeRect("badge", panel, {10, -10}, {50, 50}, {0, 1}, {0, 1}, {0, 1});
    ExpectRect(panel->CanvasRect(), 440, 760, 400, 400);
    // Panel's top-left is (440, 1160); the offset gives (450, 1150) and the badge hangs 50 below
    // that.
    ExpectRect(badge->CanvasRect(), 450, 1100, 50, 50);

    // An object without a rect of its own passes its parent's rect through.
    GameObject* group = Make("group", panel->transform());
    RectTransform* fill = MakeRect("fill", group->transform(), {0, 0}, {0, 0}, {0, 0}, {1, 1});
    ExpectRect(fill->CanvasRect(), 440, 760, 400, 400);

    // Moving the parent moves the child.
    panel->SetAnchoredPosition({0, 0});
    ExpectRect(badge->CanvasRect(), 350, 1100, 50, 50);
}

TEST_F(LayoutTest, TransformScaleActsAroundThePivotAndOnChildren) {
    Canvas* canvas = MakeCanvas();
    RectTransform* popup = MakeRect("popup", canvas, {0, 0}, {100, 100});
    popup->transform()->SetLocalScale({2, 2, 1});
    RectTransform* edge = MakeRect("edge", popup, {0, 0}, {20, 20}, {1, 0.5f}, {1, 0.5f});
    ExpectRect(popup->CanvasRect(), 440, 860, 200, 200);
    // The anchor is the middle of the popup's scaled right edge, (640, 960), and the size doubles
    // to 40, so the corner is 20 left and 20 below.
    ExpectRect(edge->CanvasRect(), 620, 940, 40, 40);
    EXPECT_NEAR(edge->size().x, 20.0f, 1e-4f);

    // Shrunk to nothing (a popup's scale-in starting point) it covers no area.
    popup->transform()->SetLocalScale({0, 0, 1});
    ExpectRect(popup->CanvasRect(), 540, 960, 0, 0);
}

TEST_F(LayoutTest, RectUnderNoCanvasIsInScreenPixels) {
    RectTransform* loose = MakeRect("loose", nullptr, {0, 0}, {100, 100});
    // One unit is one pixel here, centred on the 540 x 960 screen: 270 - 50 = 220 and 480 - 50 =
    // 430.
    ExpectRect(loose->ScreenRect(), 220, 430, 100, 100);
    EXPECT_EQ(loose->canvas(), nullptr);
}

TEST_F(LayoutTest, ReferenceWithNoSizeDrawsOneToOne) {
    Canvas* canvas = MakeCanvas();
    canvas->SetReferenceResolution({0, 1920});
    // A reference width of 0 has no usable ratio (540 / 0), so the factor falls back to exactly 1.
    EXPECT_EQ(canvas->scaleFactor(), 1.0f);
    EXPECT_TRUE(std::isfinite(canvas->size().x));
}

}  // namespace
}  // namespace uitest
