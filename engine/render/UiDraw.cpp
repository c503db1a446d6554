#include <algorithm>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/render/GpuRenderer.hpp"
#include "engine/ui/UISystem.hpp"

namespace engine::render {
namespace {

ScreenRect R(float x, float y, float w, float h) {
    return {x, y, w, h};
}

Color Shade(const Color& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// The built-in pictures, drawn from rounded shapes so they stay sharp at any size.
void DrawSprite(GpuRenderer& r, std::string_view name, const ui::Rect& rc, const Color& tint) {
    const float s = std::min(rc.width, rc.height);
    const float cx = rc.x + rc.width * 0.5f, cy = rc.y + rc.height * 0.5f;
    if (name == "rounded") {
        r.DrawRect(R(rc.x, rc.y, rc.width, rc.height), tint, s * 0.22f);
    } else if (name == "circle") {
        r.DrawRect(R(cx - s * 0.5f, cy - s * 0.5f, s, s), tint, s * 0.5f);
    } else if (name == "wood") {
        // A log lying down: bark body and the light cut end.
        const Color bark = tint * Color(0.62f, 0.40f, 0.22f, 1.0f);
        const Color cut = tint * Color(0.93f, 0.78f, 0.52f, 1.0f);
        r.DrawRect(R(cx - s * 0.45f, cy - s * 0.22f, s * 0.8f, s * 0.44f), bark, s * 0.2f);
        r.DrawRect(R(cx + s * 0.05f, cy - s * 0.22f, s * 0.44f, s * 0.44f), cut, s * 0.22f);
        r.DrawRect(R(cx + s * 0.19f, cy - s * 0.08f, s * 0.16f, s * 0.16f), Shade(cut, 0.8f),
                   s * 0.08f);
    } else if (name == "axe") {
        const Color handle = tint * Color(0.60f, 0.40f, 0.24f, 1.0f);
        const Color blade = tint * Color(0.78f, 0.82f, 0.86f, 1.0f);
        r.DrawRect(R(cx - s * 0.06f, cy - s * 0.45f, s * 0.12f, s * 0.9f), handle, s * 0.06f);
        r.DrawRect(R(cx - s * 0.42f, cy + s * 0.08f, s * 0.42f, s * 0.34f), blade, s * 0.1f);
    } else if (name == "vibration_on" || name == "vibration_off") {
        const Color body = tint;
        r.DrawRect(R(cx - s * 0.2f, cy - s * 0.34f, s * 0.4f, s * 0.68f), body, s * 0.08f);
        r.DrawRect(R(cx - s * 0.14f, cy - s * 0.24f, s * 0.28f, s * 0.5f),
                   Color(0.2f, 0.25f, 0.3f, tint.a), s * 0.03f);
        if (name == "vibration_on") {
            for (float side : {-1.0f, 1.0f}) {
                r.DrawRect(
                    R(cx + side * s * 0.3f - s * 0.03f, cy - s * 0.16f, s * 0.06f, s * 0.32f), body,
                    s * 0.03f);
                r.DrawRect(R(cx + side * s * 0.41f - s * 0.03f, cy - s * 0.1f, s * 0.06f, s * 0.2f),
                           body, s * 0.03f);
            }
        } else {
            // Struck through.
            for (int i = 0; i < 8; ++i) {
                const float t = static_cast<float>(i) / 7.0f - 0.5f;
                r.DrawRect(R(cx + t * s * 0.8f - s * 0.05f, cy + t * s * 0.8f - s * 0.05f, s * 0.1f,
                             s * 0.1f),
                           Color(0.85f, 0.2f, 0.2f, tint.a), s * 0.05f);
            }
        }
    } else {
        r.DrawRect(R(rc.x, rc.y, rc.width, rc.height), tint);
    }
}

}  // namespace

void DrawEngineUi(Engine& engine, GpuRenderer& renderer) {
    ui::UISystem* uiSystem = engine.GetSystem<ui::UISystem>();
    if (!uiSystem)
        return;
    static std::vector<ui::UIDrawCommand> commands;
    uiSystem->BuildDrawList(commands);
    for (const ui::UIDrawCommand& c : commands) {
        switch (c.kind) {
            case ui::UIDrawCommand::Kind::Rect:
                renderer.DrawRect(R(c.rect.x, c.rect.y, c.rect.width, c.rect.height), c.color);
                break;
            case ui::UIDrawCommand::Kind::Image:
                DrawSprite(renderer, c.sprite, c.rect, c.color);
                break;
            case ui::UIDrawCommand::Kind::Text: {
                TextStyle style;
                style.size = c.fontSize;
                style.color = c.color;
                style.bold = c.bold;
                style.outline = c.outlineWidth;
                style.outlineColor = c.outlineColor;
                style.alignH = c.alignH == ui::HorizontalAlign::Left
                                   ? TextAlignH::Left
                                   : (c.alignH == ui::HorizontalAlign::Right ? TextAlignH::Right
                                                                             : TextAlignH::Center);
                style.alignV = c.alignV == ui::VerticalAlign::Top
                                   ? TextAlignV::Top
                                   : (c.alignV == ui::VerticalAlign::Bottom ? TextAlignV::Bottom
                                                                            : TextAlignV::Middle);
                renderer.DrawText(c.text, R(c.rect.x, c.rect.y, c.rect.width, c.rect.height),
                                  style);
                break;
            }
        }
    }
}

}  // namespace engine::render
