/*
 * Enters an axe model with the rotation manager while it lies on the track, and hands it over once
 * when collected. Collect marks the pickup as taken, swaps the mesh, moves the model under the bag
 * and then removes the pickup object.
 */
#include "game/carrying/AxeCollectibleController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Engine.hpp"
#include "game/carrying/CollectibleRotationManager.hpp"

namespace Quorvel {

void AxeCollectibleController::Reflect(engine::TypeBuilder<AxeCollectibleController>& t) {
    t.Field("_axe", &AxeCollectibleController::_axe).Required();
    t.Field("_meshFilter", &AxeCollectibleController::_meshFilter);
    t.Field("_shorterAxe", &AxeCollectibleController::_shorterAxe);
    t.Field("_rotator", &AxeCollectibleController::_rotator);
    t.Field("_collider", &AxeCollectibleController::_collider);
    t.Field("_fresnel", &AxeCollectibleController::_fresnel);
}

void AxeCollectibleController::Start() {
    _rotationManager = CollectibleRotationManager::Instance();
    if (_rotationManager)
        _rotationManager->AddCollectible(_axe.get());
}

void AxeCollectibleController::OnDestroy() {
    // After a collection this finds nothing left to remove.
    if (_rotationManager)
        _rotationManager->RemoveCollectible(_axe.get());
}

engine::Transform* AxeCollectibleController::Collect(engine::Transform* bagParent) {
    engine::Transform* model = _axe.get();
    // The pickup stays until the end of the frame: a second touch before then finds no model.
    if (_isCollected || !model)
        return nullptr;
    _isCollected = true;
    ChangeToShorterAxe();
    model->SetParent(bagParent, true);
    // Ends the spin now, before the collector starts turning the model with its own tween;
    // OnDestroy would come too late for that.
    if (_rotationManager)
        _rotationManager->RemoveCollectible(model);
    // The model already hangs under `bagParent`, so it does not go with the pickup.
    engine::Destroy(gameObject());
    return model;
}

void AxeCollectibleController::ChangeToShorterAxe() {
    // With either reference unset the model keeps its present mesh.
    if (_meshFilter && _shorterAxe)
        _meshFilter->SetSharedMesh(_shorterAxe.get());
}

}  // namespace Quorvel
