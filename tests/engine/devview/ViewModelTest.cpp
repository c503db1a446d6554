/*
 * Tests the logic behind the developer panel without drawing it: where the panel docks, which
 * widget a field gets, the text an edit produces, and when commands may run. The layout test needs
 * window sizes alone. The others share a fixture that registers a component with marked fields and
 * two commands, and they look these up through its type info, so the order in which the commands
 * are registered matters to them.
 */
#include <gtest/gtest.h>

#include "engine/core/reflect/Registry.hpp"
#include "engine/devview/ViewModel.hpp"
#include "tests/support/EngineFixture.hpp"

using namespace engine;
using namespace engine::devview;

namespace {

struct Span {
    float min = 0.0f, max = 0.0f;
    static void Reflect(RecordBuilder<Span>& r) {
        r.Field("min", &Span::min);
        r.Field("max", &Span::max);
    }
};

class Marked : public MonoBehaviour {
public:
    Color tint = Color::white();
    Vector3 offset;
    Span span;
    float plain = 0;
    int refreshed = 0;
    int pressed = 0;
    void Refresh() { ++refreshed; }
    void Press() { ++pressed; }
    static void Reflect(TypeBuilder<Marked>& t) {
        t.Field("tint", &Marked::tint);
        t.Field("offset", &Marked::offset).Header("Placement").Space(8);
        t.Field("span", &Marked::span).RangePair(1, 5);
        t.Field("plain", &Marked::plain);
        t.Command("Press", &Marked::Press);
        t.Command("Refresh", [](Marked& m) { m.Refresh(); });
        // back() is the command added last, so these two lines must stay directly after the
        // Refresh command; with another command in between they would mark the wrong one.
        t.info().commands.back().isValueChange = true;
        t.info().commands.back().forceExecuteInEditMode = true;
    }
};

class ViewModelTest : public engine::testing::EngineFixture {
protected:
    ViewModelTest() {
        info = &Registry::Instance().Register<Marked>("DevViewMarked");
        marked = Make("Thing")->AddComponent<Marked>();
    }
    const TypeInfo* info = nullptr;
    Marked* marked = nullptr;
};

TEST(DockLayoutTest, ThePanelStaysInsideTheWindowAndLeavesTheGameInView) {
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{540, 960}, Size{360, 640}, Size{1080, 1920}, Size{960, 540},
                         Size{1, 1}, Size{0, 0}}) {
        for (const DockSide side : {DockSide::Bottom, DockSide::Top}) {
            const DockLayout l = LayoutFor(s.w, s.h, side);
            // A size of 0 is treated as 1, so an empty window still has an area to compare with.
            const float w = static_cast<float>(std::max(s.w, 1));
            const float h = static_cast<float>(std::max(s.h, 1));
            EXPECT_GE(l.panel.x, 0.0f);
            EXPECT_GE(l.panel.y, 0.0f);
            EXPECT_LE(l.panel.x + l.panel.width, w) << s.w << "x" << s.h;
            EXPECT_LE(l.panel.y + l.panel.height, h) << s.w << "x" << s.h;
            // The factor 0.99 leaves room for rounding, so a split at exactly half does not fail.
            EXPECT_GE(l.game.width * l.game.height, 0.5f * w * h * 0.99f)
                << "at least half the game shows at " << s.w << "x" << s.h;
        }
    }
    const DockLayout portrait = LayoutFor(540, 960, DockSide::Bottom);
    EXPECT_EQ(portrait.panel.width, 540.0f);
    EXPECT_EQ(portrait.panel.y + portrait.panel.height, 960.0f);
    EXPECT_EQ(portrait.game.y, 0.0f);
    EXPECT_EQ(LayoutFor(540, 960, DockSide::Top).panel.y, 0.0f);
}

TEST_F(ViewModelTest, WidgetsFollowTheFieldTypesAndMarkers) {
    EXPECT_EQ(WidgetFor(*info->FindField("tint")), FieldWidget::Color);
    EXPECT_EQ(WidgetFor(*info->FindField("offset")), FieldWidget::Vector);
    EXPECT_EQ(WidgetFor(*info->FindField("span")), FieldWidget::RangePair);
    // A number without limits falls back to text entry.
    EXPECT_EQ(WidgetFor(*info->FindField("plain")), FieldWidget::Text);
    EXPECT_EQ(info->FindField("offset")->header, "Placement");
    EXPECT_EQ(info->FindField("offset")->spaceBefore, 8.0f);
}

TEST_F(ViewModelTest, PickerAndSliderEditsAreShortAndInsideTheLimits) {
    // Channels outside 0 to 1 are clamped, so 2 becomes 1.0 and -1 becomes 0.0. The float 0.1 must
    // come out as 0.1, not as the longer digits it has when widened to double.
    const float tint[4] = {0.1f, 0.5f, 2.0f, -1.0f};
    EXPECT_EQ(ColorEditText(tint), "[0.1,0.5,1.0,0.0]");
    const float xyz[3] = {0.1f, -2.0f, 3.25f};
    EXPECT_EQ(VectorEditText(xyz), "[0.1,-2.0,3.25]");
    const FieldInfo& span = *info->FindField("span");
    // The keys come out in alphabetical order, max before min. In the next two checks -4 and 9 are
    // pulled to the limits 1 and 5, and the crossed pair 4 and 2 is put in order.
    EXPECT_EQ(RangePairEditText(span, 2, 3), R"({"max":3.0,"min":2.0})");
    EXPECT_EQ(RangePairEditText(span, -4, 9), R"({"max":5.0,"min":1.0})");
    EXPECT_EQ(RangePairEditText(span, 4, 2), R"({"max":4.0,"min":2.0})");
}

TEST_F(ViewModelTest, CommandsRunWhenTheirMarkersSay) {
    // Indices into the type's command list, following the order of the Command calls in Reflect.
    const int press = 0, refresh = 1;
    EXPECT_TRUE(CommandAvailable(*info, press, *marked));
    marked->SetEnabled(false);
    EXPECT_FALSE(CommandAvailable(*info, press, *marked)) << "not running";
    EXPECT_TRUE(CommandAvailable(*info, refresh, *marked)) << "marked for edit mode";
    marked->SetEnabled(true);
    marked->gameObject()->SetActive(false);
    EXPECT_FALSE(CommandAvailable(*info, press, *marked));
    // An index past the end of the list gives false instead of reading beyond it.
    EXPECT_FALSE(CommandAvailable(*info, 7, *marked));

    // The object is still inactive here. Refresh runs nonetheless because of its edit-mode mark,
    // and Press is left out because it is not marked as a value change; the result is the number
    // of commands run.
    EXPECT_EQ(RunValueChangeCommands(*info, marked), 1);
    EXPECT_EQ(marked->refreshed, 1);
    EXPECT_EQ(marked->pressed, 0);
}

}  // namespace
