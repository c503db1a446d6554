/*
 * Looks up tags and layers by linear search and stores layer collisions as one 32-bit row per
 * layer. LayerMask answers from the current engine's settings, so an engine must be current.
 */
#include "engine/core/ProjectSettings.hpp"

#include "engine/core/Engine.hpp"

namespace engine {

bool ProjectSettings::HasTag(std::string_view tag) const {
    for (const auto& t : tags)
        if (t == tag)
            return true;
    return false;
}

int ProjectSettings::NameToLayer(std::string_view name) const {
    // Unnamed layers hold empty strings, so an empty query would match the first of them.
    if (name.empty())
        return -1;
    for (int i = 0; i < 32; ++i)
        if (layers[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

const std::string& ProjectSettings::LayerToName(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? layers[static_cast<size_t>(layer)] : none;
}

bool ProjectSettings::LayersCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
        return false;
    return (collisionMatrix[static_cast<size_t>(a)] >> b) & 1u;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
        return;
    // Both rows are written so the order of the arguments never matters: layers 2 and 5 use bit 5
    // of row 2 and bit 2 of row 5.
    auto set = [collide](uint32_t& row, int bit) {
        row = collide ? (row | (1u << bit)) : (row & ~(1u << bit));
    };
    set(collisionMatrix[static_cast<size_t>(a)], b);
    set(collisionMatrix[static_cast<size_t>(b)], a);
}

int LayerMask::NameToLayer(std::string_view name) {
    return Engine::Current().settings().NameToLayer(name);
}

std::string LayerMask::LayerToName(int layer) {
    return Engine::Current().settings().LayerToName(layer);
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        const int l = NameToLayer(n);
        // Unknown names are skipped; layers 0 and 3 give 1 + 8 = 9.
        if (l >= 0)
            mask |= 1u << l;
    }
    return mask;
}

}  // namespace engine
