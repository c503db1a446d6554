#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.hpp"

namespace engine::ui {

// One rounded rectangle of a sprite. Sizes are in units of the shorter side of the image's rect,
// positions from its centre, y up, so the picture keeps its shape and stays sharp at any size.
struct SpritePiece {
    float x = 0.0f, y = 0.0f;  // the bottom left corner
    float width = 0.0f, height = 0.0f;
    float cornerRadius = 0.0f;
    Color color = Color::white();
    // Tinted: the image's colour times `color`. Fixed: `color` itself, its alpha times the
    // image's alpha only (a red stroke stays red on any tint).
    enum class Paint { Tinted, Fixed };
    Paint paint = Paint::Tinted;
};

// The pictures an Image can name beside the built-in "" and "white" (a plain rect), "rounded" (the
// rect with rounded corners) and "circle" (the largest circle in it). The game registers its own
// before it plays, for every engine in the process; pieces are drawn in order. Registering a
// name again replaces its picture; a built-in name is never looked up here.
void RegisterSprite(std::string name, std::vector<SpritePiece> pieces);
// The pieces of a registered picture, or null.
const std::vector<SpritePiece>* FindSprite(std::string_view name);

}  // namespace engine::ui
