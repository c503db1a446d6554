/*
 * Checks buttons, toggles and sliders by driving them with a simulated pointer, and partly through
 * their setters, on a canvas laid out afresh for each test. Each fixture builds one widget and
 * records what its callback reports, so a test can compare the widget's own state with what a
 * subscriber saw. Down, Move and Up only queue events for the next frame, so the Step calls
 * between them decide which events share a frame. Pointer positions are screen pixels while rect
 * sizes are canvas units, two units to a pixel at the starting screen size.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "UiFixture.hpp"
#include "engine/core/Input.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace uitest {
namespace {

// A button of 400 x 200 canvas units in the middle of the 540 x 960 screen: pixels 170-370
// across and 430-530 up.
class ButtonTest : public UiFixture {
protected:
    ButtonTest() {
        canvas = MakeCanvas();
        button = MakeButton("Button", canvas, {0, 0}, {400, 200});
        sub = button->onClick.Subscribe([this] { ++clicks; });
    }
    Canvas* canvas;
    Button* button;
    Subscription sub;
    // Running total for the whole test, so later checks expect the sum so far; only the on/off
    // cases set it back to 0.
    int clicks = 0;
};

TEST_F(ButtonTest, FiresOnceOnReleaseInside) {
    Down(270, 480);
    Step();
    EXPECT_EQ(clicks, 0) << "a press alone is not a click";
    EXPECT_TRUE(button->IsPressed());
    Move(300, 500);
    Step();
    EXPECT_EQ(clicks, 0);
    Up(300, 500);
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->IsPressed());
    // Idle frames after the release must not repeat the click.
    Step(3);
    EXPECT_EQ(clicks, 1);
}

// Both events are queued before the single Step, so a tap shorter than a frame must still count as
// a full press and release.
TEST_F(ButtonTest, DownAndUpInOneFrameClickOnce) {
    Down(270, 480);
    Up(270, 480);
    Step();
    EXPECT_EQ(clicks, 1);
}

struct Gesture {
    const char* what;
    float downX, downY, upX, upY;
    bool moveOutAndBack;
};

// The point (500, 900) lies outside the button's 170-370 by 430-530 pixels, and (270, 480) is its
// centre. The count is not reset between gestures, so a stray click in one also fails those after
// it.
TEST_F(ButtonTest, NoClickUnlessPressAndReleaseAreBothOnIt) {
    const Gesture gestures[] = {
        {"released outside", 270, 480, 500, 900, false},
        {"press began elsewhere", 500, 900, 270, 480, false},
        {"both outside", 20, 20, 20, 20, false},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.what);
        Down(g.downX, g.downY);
        Step();
        Move(g.upX, g.upY);
        Step();
        Up(g.upX, g.upY);
        Step();
        EXPECT_EQ(clicks, 0);
    }
}

TEST_F(ButtonTest, DraggingOutAndBackInStillClicks) {
    Down(270, 480);
    Step();
    Move(500, 900);
    Step();
    EXPECT_FALSE(button->IsPressed()) << "the pressed look goes while the finger is off it";
    Move(270, 480);
    Step();
    EXPECT_TRUE(button->IsPressed());
    Up(270, 480);
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, HandlerRunsWithThePointerAlreadyUp) {
    // Both flags start at the opposite of what is expected, so a handler that does not run at all
    // fails the checks too.
    bool sawHeld = true, sawUp = false;
    auto probe = button->onClick.Subscribe([&] {
        sawHeld = Input::GetMouseButton(0);
        sawUp = Input::GetMouseButtonUp(0);
    });
    Tap(270, 480);
    EXPECT_FALSE(sawHeld);
    EXPECT_TRUE(sawUp);
}

// Each case switches input off in one way, taps, undoes it and taps again. The second tap proves
// that the first was refused for that reason alone, and the undo matters because the next case
// reuses the same button.
TEST_F(ButtonTest, RefusesInputWhenNotInteractableInactiveOrDisabled) {
    struct Case {
        const char* what;
        std::function<void()> off, on;
    };
    GameObject* go = button->gameObject();
    const Case cases[] = {
        {"not interactable", [&] { button->SetInteractable(false); },
         [&] { button->SetInteractable(true); }},
        {"object inactive", [&] { go->SetActive(false); }, [&] { go->SetActive(true); }},
        {"button disabled", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
        {"canvas inactive", [&] { canvas->gameObject()->SetActive(false); },
         [&] { canvas->gameObject()->SetActive(true); }},
        {"group not interactable",
         [&] { canvas->gameObject()->AddComponent<CanvasGroup>()->SetInteractable(false); },
         [&] { engine().DestroyImmediate(canvas->gameObject()->GetComponent<CanvasGroup>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.off();
        Tap(270, 480);
        EXPECT_EQ(clicks, 0);
        c.on();
        Tap(270, 480);
        EXPECT_EQ(clicks, 1) << "works again once switched back";
        // The next case again expects 0 and then 1.
        clicks = 0;
    }
}

// Covers two ways of losing a press between down and up. In both, the button is usable again by
// the time of the check or the release, so a click could only come from a press that was wrongly
// remembered.
TEST_F(ButtonTest, ReleaseAfterTheButtonWasSwitchedOffIsNoClick) {
    Down(270, 480);
    Step();
    button->SetInteractable(false);
    Up(270, 480);
    Step();
    button->SetInteractable(true);
    EXPECT_EQ(clicks, 0);

    Down(270, 480);
    Step();
    button->gameObject()->SetActive(false);
    // Lets a frame pass with the button inactive and the pointer still held, before the button
    // comes back under it.
    Step();
    button->gameObject()->SetActive(true);
    Up(270, 480);
    Step();
    EXPECT_EQ(clicks, 0) << "a press lost while inactive does not click later";
}

TEST_F(ButtonTest, PressOnAChildGraphicReachesTheButton) {
    RectTransform* icon = MakeRect("Icon", button, {0, 0}, {100, 100});
    icon->gameObject()->AddComponent<Image>();
    // The label is the later child and spans the whole button, so the tap at the centre lands on
    // it rather than on the button's own image.
    auto* label = MakeRect("Label", button, {0, 0}, {400, 200})->gameObject()->AddComponent<Text>();
    label->SetRaycastTarget(true);
    Tap(270, 480);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TopmostTargetTakesThePress) {
    // A later sibling draws over the button and takes the press instead.
    RectTransform* cover = MakeRect("Cover", canvas, {0, 0}, {1080, 1920});
    // At two units to a pixel, 1080 x 1920 units cover the full 540 x 960 screen.
    Image* coverImage = cover->gameObject()->AddComponent<Image>();
    Tap(270, 480);
    EXPECT_EQ(clicks, 0);

    // Not a raycast target: presses pass through it.
    coverImage->SetRaycastTarget(false);
    Tap(270, 480);
    EXPECT_EQ(clicks, 1);

    // A canvas with a higher sort order covers this one, whatever the creation order.
    coverImage->SetRaycastTarget(true);
    // With the first cover out of the way, only the overlay canvas can block the next tap.
    cover->gameObject()->SetActive(false);
    Canvas* overlay = MakeCanvas("Overlay", 5);
    MakeRect("Blocker", overlay, {0, 0}, {1080, 1920})->gameObject()->AddComponent<Image>();
    Tap(270, 480);
    EXPECT_EQ(clicks, 1);
    // The button's canvas has sort order 0, so -1 puts the overlay beneath it and the press gets
    // through.
    overlay->SetSortOrder(-1);
    Tap(270, 480);
    EXPECT_EQ(clicks, 2);
}

// The handler deactivates the button in the middle of its own click. The second tap then falls on
// an inactive object and must add nothing.
TEST_F(ButtonTest, HandlerMayHideTheButtonsPanel) {
    auto hide = button->onClick.Subscribe([this] { button->gameObject()->SetActive(false); });
    Tap(270, 480);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->gameObject()->activeSelf());
    Tap(270, 480);
    EXPECT_EQ(clicks, 1);
}

// Press takes effect within the call, with no Step, but obeys the same interactable rule as the
// pointer.
TEST_F(ButtonTest, PressFromCodeClicksOnlyWhenInteractable) {
    button->Press();
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(false);
    button->Press();
    EXPECT_EQ(clicks, 1);
}

// --- Toggle ---------------------------------------------------------------------------------

class ToggleTest : public UiFixture {
protected:
    ToggleTest() {
        Canvas* canvas = MakeCanvas();
        RectTransform* rt = MakeRect("Haptics", canvas, {0, 0}, {200, 200});
        rt->gameObject()->AddComponent<Image>();
        toggle = rt->gameObject()->AddComponent<Toggle>();
        on = MakeRect("On", rt, {0, 0}, {100, 100})->gameObject()->AddComponent<Image>();
        off = MakeRect("Off", rt, {0, 0}, {100, 100})->gameObject()->AddComponent<Image>();
        // Both graphics sit on top of the toggle's image; as they are not raycast targets, a tap
        // at the centre goes to the toggle's own image.
        on->SetRaycastTarget(false);
        off->SetRaycastTarget(false);
        toggle->SetOnGraphic(on);
        toggle->SetOffGraphic(off);
        // Subscribed after the graphics are set, so the list holds only changes made by the test
        // itself.
        sub = toggle->onValueChanged.Subscribe([this](bool v) { seen.push_back(v); });
    }
    Toggle* toggle;
    Image* on;
    Image* off;
    Subscription sub;
    std::vector<bool> seen;
};

TEST_F(ToggleTest, ClickFlipsAndReportsTheNewValue) {
    ASSERT_TRUE(toggle->isOn());
    EXPECT_TRUE(on->enabled());
    EXPECT_FALSE(off->enabled());
    Tap(270, 480);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_FALSE(on->enabled());
    EXPECT_TRUE(off->enabled());
    Tap(270, 480);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // Press inside, release at (10, 10), far outside the toggle's 220-320 by 430-530 pixels.
    Down(270, 480);
    Step();
    Up(10, 10);
    Step();
    EXPECT_EQ(seen.size(), 2u) << "released outside: no change";
}

TEST_F(ToggleTest, SettingWithoutNotifyIsSilent) {
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(off->enabled()) << "the graphics still follow";
    EXPECT_TRUE(seen.empty());
    // The value is already false from the silent call, so this is no change; only the next call,
    // back to true, is reported.
    toggle->SetIsOn(false);
    EXPECT_TRUE(seen.empty()) << "no change, no callback";
    toggle->SetIsOn(true);
    EXPECT_EQ(seen, std::vector<bool>{true});
}

// --- Slider ---------------------------------------------------------------------------------

// A slider of 800 x 40 canvas units (pixels 70-470 across) with a fill filling its area.
class SliderTest : public UiFixture {
protected:
    SliderTest() {
        Canvas* canvas = MakeCanvas();
        RectTransform* rt = MakeRect("Progress", canvas, {0, 0}, {800, 40});
        rt->gameObject()->AddComponent<Image>();
        slider = rt->gameObject()->AddComponent<Slider>();
        // Anchors from (0, 0) to (1, 1) with a zero size delta stretch a rect over its whole
        // parent. The fill starts the same way inside the area, and the slider then moves its
        // right anchor.
        RectTransform* area = MakeRect("Fill Area", rt, {0, 0}, {0, 0}, {0, 0}, {1, 1});
        fill = MakeRect("Fill", area, {0, 0}, {0, 0}, {0, 0}, {1, 1});
        fill->gameObject()->AddComponent<Image>();
        slider->SetFillRect(fill);
        sub = slider->onValueChanged.Subscribe([this](float v) { seen.push_back(v); });
    }
    Slider* slider;
    RectTransform* fill;
    Subscription sub;
    std::vector<float> seen;
};

// NaN must land on the minimum: the case before it leaves the value at 1, so merely ignoring the
// NaN would fail. The last case has its maximum below its minimum and still has to give 1.
TEST_F(SliderTest, ValueIsHeldInItsRange) {
    struct Case {
        float min, max, set, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, 1, 0.25f, 0.25f}, {0, 1, -0.5f, 0.0f}, {0, 1, 1.5f, 1.0f},     {0, 1, nan, 0.0f},
        {10, 20, 5, 10},      {10, 20, 25, 20},    {10, 20, 12.5f, 12.5f}, {1, 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << "] set " << c.set);
        // The limits are set one at a time, so going from [0, 1] to [10, 20] passes through a
        // minimum of 10 with a maximum of 1.
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
        slider->SetValueWithoutNotify(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
    }
}

TEST_F(SliderTest, FillFollowsTheValueAndCallbacksFireOnChangesOnly) {
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.0f);
    slider->SetValue(0.4f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.4f);
    // The slider is 400 pixels wide from x = 70, so 0.4 fills 160 of them; its 40 units of height
    // are 20 pixels.
    ExpectRect(fill->ScreenRect(), 70, 470, 160, 20);
    slider->SetValue(0.4f);
    slider->SetValueWithoutNotify(0.7f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.7f);
    // Three writes but one report: the repeated 0.4 changes nothing and the 0.7 was set without
    // notifying.
    EXPECT_EQ(seen, std::vector<float>{0.4f});
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.7f);
}

TEST_F(SliderTest, PressAndDragSetTheValueOnlyWhenInteractable) {
    // The press alone sets the value, before any drag: (170 - 70) / 400 = 0.25.
    Down(170, 480);
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    Move(570, 480);
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 1.0f) << "dragging past the end holds at the end";
    Up(570, 480);
    Step();

    // The game's progress bar only shows a value.
    slider->SetInteractable(false);
    // Drops the reports of the drag above. If accepted, the next press and move would give 0.5 and
    // then 0.75.
    seen.clear();
    Down(270, 480);
    Step();
    Move(370, 480);
    Step();
    Up(370, 480);
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    EXPECT_TRUE(seen.empty());
}

TEST_F(SliderTest, ValueWrittenStraightIntoTheFieldIsClampedAndShown) {
    // As the development view or a content copy would write it.
    const TypeInfo* info = Registry::Instance().Find("Slider");
    ASSERT_NE(info, nullptr);
    const FieldInfo* value = info->FindField("value");
    ASSERT_NE(value, nullptr);
    // Goes past SetValue and its clamping, so the slider has to notice the 3.0 by itself during
    // the next frame, bring it down to its maximum of 1 and move the fill.
    value->setNumber(slider, 3.0);
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 1.0f);
}

}  // namespace
}  // namespace uitest
