/*
 * Pushes the rigid body on its own object straight down at every physics step, scaled by the
 * gravity factor.
 */
#include "game/player/GravityController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/GameObject.hpp"

namespace Quorvel {

void GravityController::Reflect(engine::TypeBuilder<GravityController>& t) {
    t.Field("_gravityFactor", &GravityController::_gravityFactor);
    t.Field("_forceMode", &GravityController::_forceMode);
}

void GravityController::Awake() {
    _rigidbody = GetComponent<engine::Rigidbody>();
}

void GravityController::FixedUpdate() {
    // A factor of 0 adds no push, and a negative one lifts.
    if (_rigidbody)
        _rigidbody->AddForce({0.0f, -_gravityFactor, 0.0f}, _forceMode);
}

}  // namespace Quorvel
