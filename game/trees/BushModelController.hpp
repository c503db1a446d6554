#pragma once

#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/fx/Renderer.hpp"

namespace Quorvel {

struct BushData;

// Picks one of the bush shapes at random and dresses it in the tree data's material.
class BushModelController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<BushModelController>& t);

    void InitializeModel(const BushData& bushData);

private:
    engine::Ref<engine::MeshFilter> _bush;
    engine::Ref<engine::Renderer> _renderer;
    std::vector<engine::Ref<engine::Mesh>> _meshes;
};

}  // namespace Quorvel
