#include "game/presentation/HudSprites.hpp"

#include <vector>

#include "engine/ui/Sprite.hpp"

namespace Quorvel {

namespace {

using engine::Color;
using engine::ui::SpritePiece;
using Paint = SpritePiece::Paint;

// Units of the icon's shorter side, from its centre: x, y of the bottom left corner, then width,
// height and corner radius.
SpritePiece Piece(float x, float y, float w, float h, float radius, const Color& color,
                  Paint paint = Paint::Tinted) {
    return {x, y, w, h, radius, color, paint};
}

// A phone: its body in the tint and a dark screen.
std::vector<SpritePiece> Phone() {
    return {
        Piece(-0.2f, -0.34f, 0.4f, 0.68f, 0.08f, Color::white()),
        Piece(-0.14f, -0.24f, 0.28f, 0.5f, 0.03f, Color(0.2f, 0.25f, 0.3f, 1.0f), Paint::Fixed)};
}

}  // namespace

void RegisterHudSprites() {
    // A log lying down: the bark, the light cut end and its darker heart.
    engine::ui::RegisterSprite(
        "wood", {Piece(-0.45f, -0.22f, 0.8f, 0.44f, 0.2f, Color(0.62f, 0.40f, 0.22f, 1.0f)),
                 Piece(0.05f, -0.22f, 0.44f, 0.44f, 0.22f, Color(0.93f, 0.78f, 0.52f, 1.0f)),
                 Piece(0.19f, -0.08f, 0.16f, 0.16f, 0.08f,
                       Color(0.93f * 0.8f, 0.78f * 0.8f, 0.52f * 0.8f, 1.0f))});
    // The handle upright and the blade to its left.
    engine::ui::RegisterSprite(
        "axe", {Piece(-0.06f, -0.45f, 0.12f, 0.9f, 0.06f, Color(0.60f, 0.40f, 0.24f, 1.0f)),
                Piece(-0.42f, 0.08f, 0.42f, 0.34f, 0.1f, Color(0.78f, 0.82f, 0.86f, 1.0f))});

    // Shaking: two bars either side.
    std::vector<SpritePiece> on = Phone();
    for (float side : {-1.0f, 1.0f}) {
        on.push_back(Piece(side * 0.3f - 0.03f, -0.16f, 0.06f, 0.32f, 0.03f, Color::white()));
        on.push_back(Piece(side * 0.41f - 0.03f, -0.1f, 0.06f, 0.2f, 0.03f, Color::white()));
    }
    engine::ui::RegisterSprite("vibration_on", std::move(on));

    // Struck through with a red stroke of round dots, red on any tint.
    std::vector<SpritePiece> off = Phone();
    for (int i = 0; i < 8; ++i) {
        const float t = static_cast<float>(i) / 7.0f - 0.5f;
        off.push_back(Piece(t * 0.8f - 0.05f, t * 0.8f - 0.05f, 0.1f, 0.1f, 0.05f,
                            Color(0.85f, 0.2f, 0.2f, 1.0f), Paint::Fixed));
    }
    engine::ui::RegisterSprite("vibration_off", std::move(off));

    // The axe's handle snapped in two, the halves apart and tilted, a red crack between them.
    std::vector<SpritePiece> broken = {
        Piece(-0.16f, -0.45f, 0.12f, 0.38f, 0.06f, Color(0.60f, 0.40f, 0.24f, 1.0f)),
        Piece(0.02f, 0.02f, 0.12f, 0.36f, 0.06f, Color(0.60f, 0.40f, 0.24f, 1.0f)),
        Piece(-0.30f, 0.12f, 0.38f, 0.30f, 0.1f, Color(0.78f, 0.82f, 0.86f, 1.0f))};
    for (int i = 0; i < 5; ++i) {
        const float t = static_cast<float>(i) / 4.0f - 0.5f;
        broken.push_back(Piece(t * 0.36f, (i % 2 ? 0.05f : -0.05f) - 0.08f, 0.08f, 0.08f, 0.04f,
                               Color(0.85f, 0.2f, 0.2f, 1.0f), Paint::Fixed));
    }
    engine::ui::RegisterSprite("broken_axe", std::move(broken));

    // A drop over two waves.
    const Color drop(0.25f, 0.62f, 0.92f, 1.0f);
    std::vector<SpritePiece> water = {Piece(-0.2f, -0.02f, 0.4f, 0.4f, 0.2f, drop),
                                      Piece(-0.1f, 0.26f, 0.2f, 0.2f, 0.06f, drop)};
    for (int i = 0; i < 2; ++i) {
        const float y = -(0.18f + 0.16f * static_cast<float>(i));
        for (int k = 0; k < 4; ++k)
            water.push_back(Piece(-0.42f + 0.21f * static_cast<float>(k),
                                  y + (k % 2 ? 0.03f : 0.0f), 0.2f, 0.08f, 0.04f, drop));
    }
    engine::ui::RegisterSprite("water", std::move(water));

    // A hand pointing up, its fingertip on the screen, with a faint ring where it touches; the
    // outline is the tint darkened.
    const Color ring(1.0f, 1.0f, 1.0f, 0.35f);
    const Color outline(0.55f, 0.55f, 0.55f, 1.0f);
    engine::ui::RegisterSprite("finger", {Piece(-0.2f, 0.22f, 0.4f, 0.4f, 0.2f, ring),
                                          Piece(-0.13f, -0.03f, 0.26f, 0.5f, 0.13f, outline),
                                          Piece(-0.33f, -0.5f, 0.62f, 0.56f, 0.2f, outline),
                                          Piece(-0.1f, 0.0f, 0.2f, 0.44f, 0.1f, Color::white()),
                                          Piece(-0.3f, -0.47f, 0.56f, 0.5f, 0.18f, Color::white()),
                                          Piece(-0.44f, -0.3f, 0.22f, 0.3f, 0.1f, Color::white())});
}

}  // namespace Quorvel
