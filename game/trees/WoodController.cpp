/*
 * Takes a wood piece from its place in the column through the throw to collection or removal. Chop
 * frees the body, pushes it and starts a timed routine that retags the piece and later destroys
 * it; Collect stops that routine. The chopped flag is never cleared, so a piece is thrown once and
 * ignores later changes of transparency.
 */
#include "game/trees/WoodController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/ProjectSettings.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "game/trees/TreeController.hpp"

namespace Quorvel {

void WoodController::Reflect(engine::TypeBuilder<WoodController>& t) {
    t.Field("_rigidbody", &WoodController::_rigidbody).Required();
    t.Field("_renderer", &WoodController::_renderer).Required();
    t.Field("_solid", &WoodController::_solid).Required();
    t.Field("_transparent", &WoodController::_transparent).Required();
    t.Field("_collider", &WoodController::_collider).Required();
    t.Field("_impulse", &WoodController::_impulse).Min(0);
    t.Field("_choppedValue", &WoodController::_choppedValue).ReadOnly();
    t.Field("_isChopped", &WoodController::_isChopped).ReadOnly();
}

void WoodController::Awake() {
    // The tag names double as layer names; a name the project lacks gives -1, and the piece then
    // keeps the layer it has.
    _choppedWoodLayer = engine::LayerMask::NameToLayer(ChoppedWoodTag);
    _choppingWoodLayer = engine::LayerMask::NameToLayer(ChoppingWoodTag);
}

void WoodController::Initialize(const engine::Vector3& localPos,
                                Quorvel::TreeController* parentController) {
    transform()->SetLocalPosition(localPos);
    _treeController = parentController;
}

void WoodController::Chop(const engine::Vector3& direction) {
    if (_isChopped)
        return;
    // SetTransparency ignores chopped pieces, so a see-through piece must get its solid material
    // back now or it would fly off see-through.
    if (_isTransparent && _renderer)
        _renderer->SetSharedMaterial(_solid.get());
    _isChopped = true;
    if (_rigidbody) {
        _rigidbody->SetIsKinematic(false);
        _rigidbody->SetConstraints(engine::RigidbodyConstraints::None);
        _rigidbody->AddForce(direction * _impulse, engine::ForceMode::Impulse);
        _rigidbody->AddRelativeTorque(engine::Random::insideUnitSphere().normalized() * _impulse,
                                      engine::ForceMode::Impulse);
    }
    // Without a tag the piece is neither wood to chop nor wood to collect until the routine retags
    // it.
    gameObject()->SetTag(Untagged);
    if (_choppingWoodLayer >= 0)
        gameObject()->SetLayer(_choppingWoodLayer);
    StartCoroutine(SetupChoppedWood());
    // Raised last, so listeners already see a chopped piece; the tree sets its value only after
    // this call returns.
    ChoppedEvent.Invoke(direction);
}

engine::Routine WoodController::SetupChoppedWood() {
    co_await _chopWoodDelay;
    gameObject()->SetTag(ChoppedWoodTag);
    if (_choppedWoodLayer >= 0)
        gameObject()->SetLayer(_choppedWoodLayer);
    co_await _destroyWoodDelay;
    engine::Destroy(gameObject());
}

void WoodController::Collect() {
    // Listeners run while the collider and the body are still in place.
    CollectedEvent.Invoke(this);
    StopAllCoroutines();
    if (_collider)
        _collider->SetEnabled(false);
    if (_rigidbody)
        engine::Destroy(_rigidbody.get());
}

void WoodController::SetTransparency(bool isTransparent) {
    if (_isChopped)
        return;
    _isTransparent = isTransparent;
    if (_renderer)
        _renderer->SetSharedMaterial(isTransparent ? _transparent.get() : _solid.get());
}

}  // namespace Quorvel
