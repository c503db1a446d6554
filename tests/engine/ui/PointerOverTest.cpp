/*
 * Checks whether the pointer counts as being over UI as visibility, raycast settings and screen
 * size change. IsPointerOverUI answers for the pointer as of the last frame, so a test moves it,
 * steps, then asks. The fixture holds one clickable switch and one label, and the tests alter the
 * switch or its canvas between queries.
 */
#include "UiFixture.hpp"

namespace uitest {
namespace {

// The HUD's haptics switch: a 200 x 200 unit button at the top right of the 540 x 960 screen
// (pixels 420-520 across, 840-940 up), and a label beside it that is not a raycast target.
class PointerOverTest : public UiFixture {
protected:
    PointerOverTest() {
        canvas = MakeCanvas();
        // Right edge (1080 - 40) * 0.5 = 520 and top (1920 - 40) * 0.5 = 940, with sides of 100
        // pixels.
        RectTransform* rt =
            MakeRect("Switch", canvas, {-40, -40}, {200, 200}, {1, 1}, {1, 1}, {1, 1});
        image = rt->gameObject()->AddComponent<Image>();
        button = rt->gameObject()->AddComponent<Button>();
        label = MakeRect("Label", canvas, {0, 0}, {400, 100})->gameObject()->AddComponent<Text>();
        label->SetText("Lv. 1");
    }
    // Where the pointer is after the next frame.
    bool OverAfterMovingTo(float x, float y) {
        Move(x, y);
        Step();
        return ui().IsPointerOverUI();
    }
    Canvas* canvas;
    Image* image;
    Button* button;
    Text* label;
};

TEST_F(PointerOverTest, TrueOnlyOverARaycastTarget) {
    EXPECT_TRUE(OverAfterMovingTo(470, 890));
    EXPECT_TRUE(ui().IsPointerOverGameObject());
    EXPECT_TRUE(engine::ui::IsPointerOverUI()) << "the free function asks the current engine";
    // Both start from the same point: Raycast gives the graphic that was hit, WidgetAt the button
    // on the same object.
    EXPECT_EQ(ui().Raycast(470, 890), image);
    EXPECT_EQ(ui().WidgetAt(470, 890), button);
    EXPECT_FALSE(OverAfterMovingTo(100, 100)) << "empty space";
    EXPECT_FALSE(OverAfterMovingTo(270, 480)) << "a label that is not a raycast target";
    Down(270, 480);
    Step();
    EXPECT_FALSE(ui().IsPointerOverUI()) << "held makes no difference";
}

TEST_F(PointerOverTest, FalseOverHiddenOrNonTargetElements) {
    struct Case {
        const char* what;
        // on must fully undo off, because all cases run against the same switch.
        std::function<void()> off, on;
    };
    // The last pair adds a CanvasGroup in off and finds that same one in on, so it relies on off
    // running first.
    const Case cases[] = {
        {"object inactive", [&] { image->gameObject()->SetActive(false); },
         [&] { image->gameObject()->SetActive(true); }},
        {"image disabled", [&] { image->SetEnabled(false); }, [&] { image->SetEnabled(true); }},
        {"raycast target off", [&] { image->SetRaycastTarget(false); },
         [&] { image->SetRaycastTarget(true); }},
        {"canvas object inactive", [&] { canvas->gameObject()->SetActive(false); },
         [&] { canvas->gameObject()->SetActive(true); }},
        {"canvas disabled", [&] { canvas->SetEnabled(false); }, [&] { canvas->SetEnabled(true); }},
        {"group not blocking",
         [&] { canvas->gameObject()->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); },
         [&] { canvas->gameObject()->GetComponent<CanvasGroup>()->SetBlocksRaycasts(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.off();
        EXPECT_FALSE(OverAfterMovingTo(470, 890));
        c.on();
        EXPECT_TRUE(OverAfterMovingTo(470, 890));
    }
}

TEST_F(PointerOverTest, NotInteractableStillCountsAsUi) {
    // A greyed-out button is still a piece of UI under the finger.
    button->SetInteractable(false);
    EXPECT_TRUE(OverAfterMovingTo(470, 890));
}

TEST_F(PointerOverTest, FollowsAResize) {
    // A unit is now one pixel, so the switch covers 840-1040 across and 1680-1880 up; the old
    // point misses it and (940, 1780) is its centre.
    engine().SetScreenSize(1080, 1920);
    EXPECT_FALSE(OverAfterMovingTo(470, 890));
    EXPECT_TRUE(OverAfterMovingTo(940, 1780));
}

TEST_F(PointerOverTest, EngineWithoutUiAnswersFalse) {
    Engine bare;
    EXPECT_FALSE(engine::ui::IsPointerOverUI());
}

}  // namespace
}  // namespace uitest
