/*
 * Takes a bush from a live physics body to a scripted sink and the removal of its tree. Initialize
 * arms it, and the first ground contact sets `_chopped` and hands the movement from physics to a
 * tween. When the tween completes, `_destroyed` is set and blocks later material changes.
 */
#include "game/trees/BushController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Engine.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/tween/Tween.hpp"
#include "game/trees/BushData.hpp"
#include "game/trees/BushModelController.hpp"

namespace Quorvel {

namespace {
constexpr float SinkDuration = 0.2f;
}  // namespace

void BushController::Reflect(engine::TypeBuilder<BushController>& t) {
    t.Field("_tree", &BushController::_tree).Required();
    t.Field("_bushModelController", &BushController::_bushModelController).Required();
    t.Field("_rigidbody", &BushController::_rigidbody).Required();
    t.Field("_collider", &BushController::_collider).Required();
    t.Field("_wallCollider", &BushController::_wallCollider).Required();
    t.Field("_renderer", &BushController::_renderer).Required();
    t.Field("_transparent", &BushController::_transparent).Required();
    t.Field("_solid", &BushController::_solid).Required();
    t.Field("_moveOffsetOnFall", &BushController::_moveOffsetOnFall);
}

void BushController::Initialize(const BushData& bushData) {
    _bushModelController->InitializeModel(bushData);
    // Kinematic bodies ignore gravity, so the bush could not fall without this.
    _rigidbody->SetIsKinematic(false);
    _wallCollider->SetEnabled(true);
    _chopped = false;
}

void BushController::Refresh() {
    if (_rigidbody)
        _rigidbody->WakeUp();
}

void BushController::SetTransparency(bool isTransparent) {
    if (_destroyed || !_renderer)
        return;
    // Swaps between two shared materials, so no copy is made per bush.
    _renderer->SetSharedMaterial(isTransparent ? _transparent.get() : _solid.get());
}

void BushController::OnCollisionEnter(const engine::Collision& collision) {
    // Only the first landing counts; a second ground contact would start another sink tween.
    if (_chopped || !collision.gameObject || !collision.gameObject->CompareTag(GroundTag))
        return;
    _chopped = true;
    _wallCollider->SetEnabled(false);
    // From here the tween alone moves the body; gravity would otherwise pull on it as well.
    _rigidbody->SetIsKinematic(true);
    _collider->SetEnabled(false);
    // The sink is measured from the landing height: landing at 1.0 with an offset of 2.5 ends at
    // -1.5.
    const float y = _rigidbody->position().y;
    // The tween may outlive the bush, so the callback holds a reference it can test instead of a
    // bare `this`.
    engine::Ref<BushController> self(this);
    engine::tween::DOMoveY(_rigidbody.get(), y - _moveOffsetOnFall, SinkDuration)
        .SetEase(engine::tween::Ease::OutQuad)
        .SetTarget(gameObject())
        .OnComplete([self] {
            if (!self)
                return;
            self->_destroyed = true;
            if (self->_tree)
                engine::Destroy(self->_tree.get());
        });
}

}  // namespace Quorvel
