#include <algorithm>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/render/GpuRenderer.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/UISystem.hpp"

namespace engine::render {
namespace {

ScreenRect R(float x, float y, float w, float h) {
    return {x, y, w, h};
}

// "" and "white" are plain rects, "rounded" and "circle" the engine's own shapes; any other name
// is a picture the game registered, drawn piece by piece, and an unknown one a plain rect.
void DrawSprite(GpuRenderer& r, std::string_view name, const ui::Rect& rc, const Color& tint) {
    const float s = std::min(rc.width, rc.height);
    const float cx = rc.x + rc.width * 0.5f, cy = rc.y + rc.height * 0.5f;
    if (name == "rounded") {
        r.DrawRect(R(rc.x, rc.y, rc.width, rc.height), tint, s * 0.22f);
    } else if (name == "circle") {
        r.DrawRect(R(cx - s * 0.5f, cy - s * 0.5f, s, s), tint, s * 0.5f);
    } else if (const std::vector<ui::SpritePiece>* pieces =
                   name.empty() || name == "white" ? nullptr : ui::FindSprite(name)) {
        for (const ui::SpritePiece& p : *pieces) {
            const Color color = p.paint == ui::SpritePiece::Paint::Tinted
                                    ? tint * p.color
                                    : Color(p.color.r, p.color.g, p.color.b, p.color.a * tint.a);
            r.DrawRect(R(cx + p.x * s, cy + p.y * s, p.width * s, p.height * s), color,
                       p.cornerRadius * s);
        }
    } else {
        r.DrawRect(R(rc.x, rc.y, rc.width, rc.height), tint);
    }
}

// This frame's UI, built once: the world labels keep clear of it and then it is drawn over them.
std::vector<ui::UIDrawCommand>& FrameUi() {
    static std::vector<ui::UIDrawCommand> commands;
    return commands;
}

}  // namespace

// Builds the UI's draw list for this frame and says what it covers: every visible rectangle,
// picture and text box it will draw.
void BuildEngineUi(Engine& engine, std::vector<ScreenRect>& covered) {
    std::vector<ui::UIDrawCommand>& commands = FrameUi();
    commands.clear();
    covered.clear();
    ui::UISystem* uiSystem = engine.GetSystem<ui::UISystem>();
    if (!uiSystem)
        return;
    uiSystem->BuildDrawList(commands);
    for (const ui::UIDrawCommand& c : commands)
        if (c.color.a > 0.05f && c.rect.width > 0.0f && c.rect.height > 0.0f)
            covered.push_back(R(c.rect.x, c.rect.y, c.rect.width, c.rect.height));
}

void DrawEngineUi(GpuRenderer& renderer) {
    for (const ui::UIDrawCommand& c : FrameUi()) {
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
