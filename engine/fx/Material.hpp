#pragma once

#include <memory>

#include <utility>
#include "engine/core/Asset.hpp"
#include "engine/core/Color.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {

// How a material is drawn. Solid materials are drawn first, with depth writes; transparent ones
// afterwards, back to front, blended by their alpha and without depth writes.
enum class RenderMode { Solid, Transparent };

template <>
struct EnumNames<RenderMode> {
    static constexpr std::pair<RenderMode, const char*> values[] = {
        {RenderMode::Solid, "Solid"}, {RenderMode::Transparent, "Transparent"}};
};

// A surface: a colour (multiplied with the mesh's vertex colours; its alpha is the opacity of a
// transparent material) and a render mode. Content: {"type": "Material", "name": "BushSolid",
// "color": "#4CAF50", "mode": "Solid"}. A material asset is shared by every renderer that uses
// it; Renderer::material() gives a renderer its own copy.
class Material : public Asset {
public:
    Material() = default;
    Material(const Color& c, RenderMode m) : color_(c), mode_(m) {}

    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    RenderMode mode() const { return mode_; }
    void SetMode(RenderMode m) { mode_ = m; }
    bool transparent() const { return mode_ == RenderMode::Transparent; }

    // A copy named "<name> (Instance)".
    std::unique_ptr<Material> Clone() const;

    static void Reflect(TypeBuilder<Material>& t);

private:
    Color color_ = Color::white();
    RenderMode mode_ = RenderMode::Solid;
};

}  // namespace engine
