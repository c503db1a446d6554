/*
 * Gives the bush a random mesh and the tree data's material, skipping either step when its part is
 * missing.
 */
#include "game/trees/BushModelController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/math/Random.hpp"
#include "game/trees/BushData.hpp"

namespace Quorvel {

void BushModelController::Reflect(engine::TypeBuilder<BushModelController>& t) {
    t.Field("_bush", &BushModelController::_bush).Required();
    t.Field("_renderer", &BushModelController::_renderer);
    t.Field("_meshes", &BushModelController::_meshes);
}

void BushModelController::InitializeModel(const BushData& bushData) {
    // Replaces whatever the scene stored in the field with the renderer on this object.
    _renderer = GetComponent<engine::MeshRenderer>();
    if (!_meshes.empty()) {
        // Relies on an exclusive upper bound: three meshes need an index of 0 to 2. An empty list
        // has no valid index, so the current mesh stays.
        const int index = engine::Random::Range(0, static_cast<int>(_meshes.size()));
        if (_bush)
            _bush->SetSharedMesh(_meshes[static_cast<size_t>(index)].get());
    }
    if (_renderer)
        _renderer->SetSharedMaterial(bushData.Material.get());
}

}  // namespace Quorvel
