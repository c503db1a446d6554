/*
 * Copies a material under a new name and registers its colour and mode as fields that content can
 * set.
 */
#include "engine/fx/Material.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace engine {

std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>(color_, mode_);
    m->SetName(name() + " (Instance)");
    return m;
}

void Material::Reflect(TypeBuilder<Material>& t) {
    t.Field("color", &Material::color_);
    t.Field("mode", &Material::mode_);
}

}  // namespace engine
