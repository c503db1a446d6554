/*
 * Keeps one process-wide table of named pictures, filled by RegisterSprite and searched by
 * FindSprite.
 */
#include "engine/ui/Sprite.hpp"

#include <map>

namespace engine::ui {
namespace {

std::map<std::string, std::vector<SpritePiece>, std::less<>>& Sprites() {
    static std::map<std::string, std::vector<SpritePiece>, std::less<>> sprites;
    return sprites;
}

}  // namespace

void RegisterSprite(std::string name, std::vector<SpritePiece> pieces) {
    Sprites()[std::move(name)] = std::move(pieces);
}

const std::vector<SpritePiece>* FindSprite(std::string_view name) {
    const auto& sprites = Sprites();
    const auto it = sprites.find(name);
    // Points into the map's node, so adding other names leaves it valid; re-registering this name
    // changes its contents.
    return it == sprites.end() ? nullptr : &it->second;
}

}  // namespace engine::ui
