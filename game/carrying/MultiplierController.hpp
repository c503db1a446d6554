#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/physics/Collider.hpp"

namespace Quorvel {

// One gate of the bonus run. It waits (usually inactive) until the bonus run sets it up with its
// amount, then drops into place, shows its "×N" label and slides from side to side between
// x = -2 and x = 2. The character running into it stops it, makes it bounce, sparkle and buzz,
// and tells the bridge builder it stands on a gate. The label is the gate's only effect.
class MultiplierController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<MultiplierController>& t);

    // The gates slide between -SlideLimit and SlideLimit (local x).
    static constexpr float SlideLimit = 2.0f;

    void Init(int xAmount);
    void SetMultiplierAmount(int xAmount);
    void StopMovement();
    void HorizontalMovement();

    // The number on the gate's label; 0 before the gate is numbered.
    int Amount() const { return _amount; }
    float Speed() const { return _speed; }
    bool ShouldMove() const { return _shouldMove; }

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    engine::Ref<engine::ParticleSystem> _particle;
    engine::Ref<engine::Collider> _collider;
    engine::Ref<engine::Transform> _view;
    engine::Ref<engine::TextMesh> _amountText;

private:
    engine::Vector3 _initialScale{1.0f, 1.0f, 1.0f};
    float _speed = 0.0f;
    int _amount = 0;
    bool _shouldMove = false;
};

}  // namespace Quorvel
