#pragma once

#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Material.hpp"

namespace Quorvel {

// The look of the bush on top of a tree.
struct BushData {
    // Given to the bush model as its shared material when the tree is built.
    engine::Ref<engine::Material> Material;

    static void Reflect(engine::RecordBuilder<BushData>& r);
};

}  // namespace Quorvel
