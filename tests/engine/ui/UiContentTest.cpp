/*
 * Loads a HUD from JSON text, instantiates it and checks that widget values, references and click
 * bindings work on the copies. A ContentLoader turns the text into a template, or returns null and
 * keeps an error report; Instantiate then copies the template. Other tests edit the same JSON by
 * string replacement to produce a missing command or a bad field. Component types must be
 * registered by name before a template that uses them is loaded.
 */
#include "UiFixture.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace uitest {
namespace {

// Stands in for a game manager whose command a button calls.
class ClickProbe : public MonoBehaviour {
public:
    int count = 0;
    void Count() { ++count; }
    // The string is what "method" in the JSON names, so the two must stay equal.
    static void Reflect(TypeBuilder<ClickProbe>& t) { t.Command("Count", &ClickProbe::Count); }
};

// References are paths from the HUD's root, with an optional component type after a colon:
// "Haptics/On:Image" is the Image on Haptics' child On, and ":UiTestClickProbe" has an empty path,
// so it means the root itself. Tests below search for exact pieces of this text, spacing included,
// so edits here must be matched there.
constexpr const char* kHud = R"({
  "name": "Hud",
  "components": [
    {"type": "RectTransform"},
    {"type": "Canvas", "sortOrder": 2, "matchWidthOrHeight": 0.5},
    {"type": "UiTestClickProbe"}
  ],
  "children": [
    {"name": "Replay", "components": [
      {"type": "RectTransform", "sizeDelta": [400, 200]},
      {"type": "Image", "sprite": "rounded", "color": "#FF8800"},
      {"type": "Button", "pressedColor": [0.5, 0.5, 0.5, 1],
       "onClick": [{"target": ":UiTestClickProbe", "method": "Count"}]}
    ], "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Replay", "fontSize": 60, "alignment": "LowerLeft",
         "bold": true, "outlineWidth": 0.1}
      ]}
    ]},
    {"name": "Progress", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
       "anchoredPosition": [0, -100], "sizeDelta": [800, 40]},
      {"type": "Image"},
      {"type": "Slider", "interactable": false, "value": 0.5, "fillRect": "Progress/Fill"}
    ], "children": [
      {"name": "Fill", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "color": "#33CC33"}
      ]}
    ]},
    {"name": "Haptics", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "sizeDelta": [150, 150]},
      {"type": "Image", "color": "#00000000"},
      {"type": "Toggle", "isOn": false, "onGraphic": "Haptics/On:Image",
       "offGraphic": "Haptics/Off:Image"}
    ], "children": [
      {"name": "On", "components": [{"type": "RectTransform"},
                                    {"type": "Image", "sprite": "vibration_on"}]},
      {"name": "Off", "components": [{"type": "RectTransform"},
                                     {"type": "Image", "sprite": "vibration_off"}]}
    ]},
    {"name": "Popup", "active": false, "components": [
      {"type": "RectTransform"}, {"type": "Image"}, {"type": "CanvasGroup", "alpha": 0.5}
    ]}
  ]
})";

class UiContentTest : public UiFixture {
protected:
    UiContentTest() : loader(engine()) {
        // Runs for each test, since a new fixture is built every time, so registering the same
        // name again has to be harmless.
        Registry::Instance().Register<ClickProbe>("UiTestClickProbe");
    }
    ContentLoader loader;
};

TEST_F(UiContentTest, AuthoredUiIsCopiedWithItsReferencesAndBindings) {
    GameObject* tmpl = loader.LoadTemplateFromString(kHud, "templates/Hud.json");
    ASSERT_NE(tmpl, nullptr) << loader.ErrorReport();
    // Two copies, so that a reference still pointing at the template or at the other copy would
    // show up below.
    GameObject* a = engine().Instantiate(tmpl);
    GameObject* b = engine().Instantiate(tmpl);
    Step();

    for (GameObject* hud : {a, b}) {
        auto* slider = hud->transform()->Find("Progress")->gameObject()->GetComponent<Slider>();
        ASSERT_NE(slider, nullptr);
        EXPECT_FALSE(slider->interactable());
        EXPECT_FLOAT_EQ(slider->value(), 0.5f);
        ASSERT_NE(slider->fillRect(), nullptr);
        EXPECT_EQ(slider->fillRect()->gameObject(),
                  hud->transform()->Find("Progress/Fill")->gameObject())
            << "the fill of this copy";
        // Authored as 1; the slider moves the fill's right anchor to its value, 0.5.
        EXPECT_FLOAT_EQ(slider->fillRect()->anchorMax().x, 0.5f);

        auto* toggle = hud->transform()->Find("Haptics")->gameObject()->GetComponent<Toggle>();
        EXPECT_FALSE(toggle->isOn());
        EXPECT_EQ(toggle->onGraphic()->gameObject(),
                  hud->transform()->Find("Haptics/On")->gameObject());
        // Neither image is authored as disabled; the toggle picks which one shows from isOn, false
        // here.
        EXPECT_FALSE(toggle->onGraphic()->enabled());
        EXPECT_TRUE(toggle->offGraphic()->enabled());

        auto* label = hud->transform()->Find("Replay/Label")->gameObject()->GetComponent<Text>();
        EXPECT_EQ(label->text(), "Replay");
        EXPECT_EQ(label->alignment(), TextAnchor::LowerLeft);
        EXPECT_TRUE(label->bold());
        EXPECT_FLOAT_EQ(label->outlineWidth(), 0.1f);
        EXPECT_EQ(hud->GetComponent<Canvas>()->sortOrder(), 2);
    }

    // The two canvases share one sort order; the one enabled last draws and takes input on top.
    TapCenterOf(b->transform()->Find("Replay")->gameObject()->GetComponent<RectTransform>());
    // Both Replay buttons lie at the same place, so a zero here means the upper copy alone took
    // the tap.
    EXPECT_EQ(a->GetComponent<ClickProbe>()->count, 0);
    EXPECT_EQ(b->GetComponent<ClickProbe>()->count, 1) << "the call goes to the copy's own probe";

    b->SetActive(false);
    TapCenterOf(a->transform()->Find("Replay")->gameObject()->GetComponent<RectTransform>());
    EXPECT_EQ(a->GetComponent<ClickProbe>()->count, 1);
    EXPECT_EQ(b->GetComponent<ClickProbe>()->count, 1);
}

TEST_F(UiContentTest, CallToAMissingCommandIsLoggedNotFatal) {
    std::string hud = kHud;
    hud.replace(hud.find("\"Count\""), 7, "\"Nope\"");
    GameObject* tmpl = loader.LoadTemplateFromString(hud, "templates/Hud.json");
    // An unknown method name does not fail the load; it comes to light when the button is tapped.
    ASSERT_NE(tmpl, nullptr) << loader.ErrorReport();
    GameObject* copy = engine().Instantiate(tmpl);
    std::vector<std::string> logged;
    // Installed after loading and copying, so the single expected message comes from the tap.
    SetCoreLogSink([&](LogLevel, const std::string& m) { logged.push_back(m); });
    TapCenterOf(copy->transform()->Find("Replay")->gameObject()->GetComponent<RectTransform>());
    // The sink refers to the local vector, so it is removed before the ASSERT below can leave the
    // test early.
    SetCoreLogSink(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Nope"), std::string::npos) << logged[0];
}

TEST_F(UiContentTest, BadAuthoredValuesAreErrorsNamingTheField) {
    struct Case {
        const char* from;
        const char* to;
        const char* path;
    };
    // In order: too few numbers, a match value above 1, an unknown enum name, a path to no object,
    // a negative alpha and a number where a string belongs. Unlike a missing command, a broken
    // object path is caught at load.
    const Case cases[] = {
        {R"("sizeDelta": [400, 200])", R"("sizeDelta": [400])", "sizeDelta"},
        {R"("matchWidthOrHeight": 0.5)", R"("matchWidthOrHeight": 2)", "matchWidthOrHeight"},
        {R"("alignment": "LowerLeft")", R"("alignment": "Bottom")", "alignment"},
        {R"("fillRect": "Progress/Fill")", R"("fillRect": "Progress/Nothing")", "fillRect"},
        {R"("alpha": 0.5)", R"("alpha": -1)", "alpha"},
        {R"("sprite": "rounded")", R"("sprite": 3)", "sprite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string hud = kHud;
        const size_t at = hud.find(c.from);
        // Guards against kHud changing so that a case's text is no longer found; replace would
        // throw on npos.
        ASSERT_NE(at, std::string::npos);
        hud.replace(at, std::string(c.from).size(), c.to);
        // A loader per case keeps one case's errors out of the next report.
        ContentLoader fresh(engine());
        EXPECT_EQ(fresh.LoadTemplateFromString(hud, "templates/Hud.json"), nullptr);
        const std::string report = fresh.ErrorReport();
        EXPECT_NE(report.find("templates/Hud.json"), std::string::npos) << report;
        EXPECT_NE(report.find(c.path), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace uitest
