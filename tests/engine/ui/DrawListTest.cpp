/*
 * Builds small UI trees, asks the UI system for its draw list and compares the commands with
 * values worked out by hand. Rects are authored in canvas units while commands hold pixels; at the
 * fixture's starting screen size a unit is half a pixel. Later commands draw on top of earlier
 * ones, so the tests index the list by position. Component changes show in the next list built,
 * but simulated pointer input needs a Step first.
 */
#include "UiFixture.hpp"

namespace uitest {
namespace {

class DrawListTest : public UiFixture {
protected:
    Image* MakeImage(const std::string& name, Component* parent, Vector2 pos, Vector2 size,
                     const char* sprite = "") {
        Image* img = MakeRect(name, parent, pos, size)->gameObject()->AddComponent<Image>();
        img->SetSprite(sprite);
        return img;
    }
    static std::vector<std::string> Names(const std::vector<UIDrawCommand>& list) {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c.source->name());
        return out;
    }
};

TEST_F(DrawListTest, CanvasOrderThenHierarchyOrder) {
    // Created before Hud yet expected after it, so creation order cannot stand in for sort order.
    Canvas* popups = MakeCanvas("Popups", 10);
    Canvas* hud = MakeCanvas("Hud", 0);
    MakeImage("PopupBack", popups, {0, 0}, {800, 800});
    Image* panel = MakeImage("Panel", hud, {0, 0}, {1080, 300});
    MakeImage("PanelIcon", panel, {0, 0}, {50, 50}, "wood");
    MakeImage("Second", hud, {0, 0}, {100, 100});
    MakeImage("Hidden", hud, {0, 0}, {100, 100})->gameObject()->SetActive(false);
    // Made after Second but drawn before it: Panel's whole subtree comes out before Panel's next
    // sibling.
    MakeImage("PanelLast", panel, {0, 0}, {50, 50});

    EXPECT_EQ(Names(DrawList()),
              (std::vector<std::string>{"Panel", "PanelIcon", "PanelLast", "Second", "PopupBack"}));
    // Sibling order is hierarchy order.
    panel->transform()->SetAsLastSibling();
    popups->SetSortOrder(-1);
    EXPECT_EQ(Names(DrawList()),
              (std::vector<std::string>{"PopupBack", "Second", "Panel", "PanelIcon", "PanelLast"}));
}

TEST_F(DrawListTest, CommandsCarryPixelsKindsAndText) {
    Canvas* canvas = MakeCanvas();
    // The sprite name "white" gives a plain Rect command, while "axe" below gives an Image command
    // that carries the name.
    MakeImage("Back", canvas, {0, 0}, {400, 200}, "white");
    MakeImage("Axe", canvas, {0, 0}, {100, 100}, "axe")->SetColor({1, 0, 0, 1});
    RectTransform* rt = MakeRect("Count", canvas, {0, 0}, {400, 100}, {0, 1}, {0, 1}, {0, 1});
    Text* text = rt->gameObject()->AddComponent<Text>();
    text->SetText("12");
    text->SetFontSize(60);
    text->SetAlignment(TextAnchor::UpperRight);
    text->SetBold(true);
    rt->transform()->SetLocalScale({1.5f, 1.5f, 1});

    const auto list = DrawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, UIDrawCommand::Kind::Rect);
    // 400 x 200 units at half a pixel each is 200 x 100, centred on (270, 480), so the corner is
    // at (170, 430).
    ExpectRect(list[0].rect, 170, 430, 200, 100);
    EXPECT_EQ(list[1].kind, UIDrawCommand::Kind::Image);
    EXPECT_EQ(list[1].sprite, "axe");
    EXPECT_EQ(list[1].color, Color(1, 0, 0, 1));
    EXPECT_EQ(list[2].kind, UIDrawCommand::Kind::Text);
    EXPECT_EQ(list[2].text, "12");
    EXPECT_FLOAT_EQ(list[2].fontSize, 60 * 0.5f * 1.5f);
    EXPECT_EQ(list[2].alignH, HorizontalAlign::Right);
    EXPECT_EQ(list[2].alignV, VerticalAlign::Top);
    EXPECT_TRUE(list[2].bold);
    // Pinned to the top-left corner, grown around that corner.
    ExpectRect(list[2].rect, 0, 960 - 75, 300, 75);

    engine().SetScreenSize(1080, 1920);
    const auto big = DrawList();
    ExpectRect(big[0].rect, 340, 860, 400, 200);
    EXPECT_FLOAT_EQ(big[2].fontSize, 60 * 1.5f);
}

TEST_F(DrawListTest, CanvasGroupAlphaMultipliesDown) {
    Canvas* canvas = MakeCanvas();
    Image* popup = MakeImage("Popup", canvas, {0, 0}, {800, 800});
    popup->SetColor({1, 1, 1, 0.8f});
    CanvasGroup* outer = popup->gameObject()->AddComponent<CanvasGroup>();
    outer->SetAlpha(0.5f);
    Image* inner = MakeImage("Inner", popup, {0, 0}, {100, 100});
    inner->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    Image* sibling = MakeImage("Sibling", canvas, {0, 0}, {100, 100});
    (void)sibling;

    auto list = DrawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(list[0].color.r, 1.0f) << "alpha only";
    // Two nested groups, 0.5 * 0.5; the popup's own colour alpha of 0.8 stays with the popup, or
    // this would be 0.2.
    EXPECT_FLOAT_EQ(list[1].color.a, 0.25f);
    EXPECT_FLOAT_EQ(list[2].color.a, 1.0f) << "a group reaches only its own subtree";

    // Fully faded out: nothing of the popup is drawn, and a disabled group does nothing.
    outer->SetAlpha(0.0f);
    EXPECT_EQ(Names(DrawList()), std::vector<std::string>{"Sibling"});
    // Alpha is still 0 here, so getting all three commands back shows that a disabled group is
    // skipped rather than applied.
    outer->SetEnabled(false);
    EXPECT_EQ(DrawList().size(), 3u);
}

TEST_F(DrawListTest, WidgetStateTintsItsGraphic) {
    Canvas* canvas = MakeCanvas();
    Button* button = MakeButton("Button", canvas, {0, 0}, {400, 200});
    const Color pressed = button->pressedColor();
    const Color disabled = button->disabledColor();
    EXPECT_EQ(DrawList()[0].color, Color::white());

    Down(270, 480);
    // The press takes effect when the frame runs; (270, 480) is the screen centre, where the
    // button sits.
    Step();
    EXPECT_EQ(DrawList()[0].color, pressed);
    Up(270, 480);
    Step();
    EXPECT_EQ(DrawList()[0].color, Color::white());

    button->SetInteractable(false);
    // No Step is needed: the tint follows the interactable flag at the time the list is built.
    EXPECT_EQ(DrawList()[0].color, disabled);
    button->SetTransition(Transition::None);
    EXPECT_EQ(DrawList()[0].color, Color::white());
}

TEST_F(DrawListTest, NestedCanvasDrawsAsItsOwnTree) {
    Canvas* outer = MakeCanvas("Outer", 0);
    MakeImage("OuterImage", outer, {0, 0}, {100, 100});
    GameObject* innerGo = Make("Inner", outer->transform());
    innerGo->AddComponent<RectTransform>();
    Canvas* inner = innerGo->AddComponent<Canvas>();
    inner->SetSortOrder(-5);
    MakeImage("InnerImage", inner, {0, 0}, {100, 100});
    EXPECT_EQ(Names(DrawList()), (std::vector<std::string>{"InnerImage", "OuterImage"}));
    inner->SetEnabled(false);
    // Images under a disabled canvas vanish; they do not fall back to the enclosing canvas.
    EXPECT_EQ(Names(DrawList()), std::vector<std::string>{"OuterImage"});
}

TEST_F(DrawListTest, ReusedListDoesNotGrow) {
    Canvas* canvas = MakeCanvas();
    for (int i = 0; i < 20; ++i)
        MakeImage("Image" + std::to_string(i), canvas, {0, 0}, {10, 10});
    std::vector<UIDrawCommand> list;
    ui().BuildDrawList(list);
    const auto* data = list.data();
    // Taken after the first build, when the vector has already grown to fit. The second build must
    // replace the 20 commands in place; appending would give 40.
    const size_t capacity = list.capacity();
    ui().BuildDrawList(list);
    EXPECT_EQ(list.size(), 20u);
    EXPECT_EQ(list.data(), data);
    EXPECT_EQ(list.capacity(), capacity);
}

}  // namespace
}  // namespace uitest
