#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UISystem.hpp"
#include "tests/support/EngineFixture.hpp"

namespace uitest {

using namespace engine;
using namespace engine::ui;

// A fresh engine with the UI types registered, helpers to lay out rects and a pointer driven in
// screen pixels ((0, 0) bottom left). The screen starts at 540 x 960.
class UiFixture : public engine::testing::EngineFixture {
protected:
    UiFixture() { RegisterUiTypes(); }

    Canvas* MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0) {
        GameObject* go = Make(name);
        go->AddComponent<RectTransform>();
        Canvas* c = go->AddComponent<Canvas>();
        c->SetSortOrder(sortOrder);
        return c;
    }

    // A rect pinned at the parent's centre unless anchors are given.
    RectTransform* MakeRect(const std::string& name, Component* parent, Vector2 position,
                            Vector2 size, Vector2 anchorMin = {0.5f, 0.5f},
                            Vector2 anchorMax = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = Make(name, parent ? parent->transform() : nullptr);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetPivot(pivot);
        rt->SetAnchoredPosition(position);
        rt->SetSizeDelta(size);
        return rt;
    }

    // A button with an image: `size` canvas units at `position` from the parent's centre.
    Button* MakeButton(const std::string& name, Component* parent, Vector2 position, Vector2 size) {
        RectTransform* rt = MakeRect(name, parent, position, size);
        rt->gameObject()->AddComponent<Image>();
        return rt->gameObject()->AddComponent<Button>();
    }

    UISystem& ui() { return UISystem::For(engine()); }

    // Pointer events in pixels; they arrive in the next frame.
    void Down(float x, float y) { pointer_->Down(x, y); }
    void Move(float x, float y) { pointer_->Move(x, y); }
    void Up(float x, float y) { pointer_->Up(x, y); }
    // A whole tap at a pixel: down in one frame, up in the next.
    void Tap(float x, float y) {
        Down(x, y);
        Step();
        Up(x, y);
        Step();
    }
    void TapCenterOf(const RectTransform* rt) {
        const Vector2 c = rt->ScreenRect().center();
        Tap(c.x, c.y);
    }

    std::vector<UIDrawCommand> DrawList() {
        std::vector<UIDrawCommand> out;
        ui().BuildDrawList(out);
        return out;
    }
};

inline void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

}  // namespace uitest
