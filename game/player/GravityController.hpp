#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Quorvel {

// The character's own downward push on its rigid body, which the bridge builder switches off
// while the character walks on the planks it lays.
class GravityController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<GravityController>& t);

    float Gravity() const { return _gravityFactor; }
    void SetGravity(float gravityFactor) { _gravityFactor = gravityFactor; }

    void Awake() override;
    void FixedUpdate() override;

private:
    float _gravityFactor = 9.81f;
    engine::ForceMode _forceMode = engine::ForceMode::Force;
    engine::Ref<engine::Rigidbody> _rigidbody;
};

}  // namespace Quorvel
