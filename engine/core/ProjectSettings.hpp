#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Tags, named layers and the layer collision matrix, shared by content and physics.
struct ProjectSettings {
    std::vector<std::string> tags = {"Untagged", "Player", "MainCamera"};
    std::array<std::string, 32> layers = {"Default"};
    // Bit j of collisionMatrix[i] set: layers i and j interact.
    std::array<uint32_t, 32> collisionMatrix;

    ProjectSettings() { collisionMatrix.fill(0xFFFFFFFFu); }

    bool HasTag(std::string_view tag) const;
    // -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);
};

// Layer masks from names, against the current engine's project settings.
class LayerMask {
public:
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
