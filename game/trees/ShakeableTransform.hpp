#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

// Shakes its transform for a moment when the tree is struck: each blow adds trauma, which
// drives a smooth noise jitter of position and rotation and decays; 0.2 s after a blow the
// transform is put back at rest and the shake goes idle.
class ShakeableTransform : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<ShakeableTransform>& t);

    float Trauma() const { return trauma; }
    const engine::Vector3& InitialPosition() const { return _initialPosition; }

    void SetInitialPosition();
    void InduceStress(float stress);
    void AddSmallTrauma();
    void AddMiddleTrauma();
    void AddBigTrauma();

    void Awake() override;
    void FixedUpdate() override;

    // Noise samples per second.
    float frequency = 25.0f;
    engine::Vector3 maximumTranslationShake{0.5f, 0.5f, 0.5f};
    // Degrees per axis at full shake.
    engine::Vector3 maximumAngularShake{2.0f, 2.0f, 2.0f};
    // Trauma lost per second.
    float recoverySpeed = 1.5f;
    float traumaExponent = 2.0f;

private:
    engine::Routine RecoverAfterBlow();

    float _smallTrauma = 0.3f;
    float _middleTrauma = 0.6f;
    float _bigTrauma = 1.0f;
    engine::Vector3 _initialPosition;
    float seed = 0.0f;
    float trauma = 0.0f;
};

}  // namespace Quorvel
