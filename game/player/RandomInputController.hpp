#pragma once

#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/FloatRange.hpp"
#include "game/player/AbstractInputController.hpp"

namespace Quorvel {

// Stands in for the player: taps once when created, then moves to a new random point every
// 0.5 to 2 s, turning back toward the world origin once it sits beyond its walk-away radius.
// It ignores the input switch and never releases.
class RandomInputController : public AbstractInputController {
public:
    static void Reflect(engine::TypeBuilder<RandomInputController>& t);

    void Awake() override;
    void Update() override;
    void OnDrawGizmosSelected() override;

private:
    void FistTapInput();
    engine::Vector3 GetInputDirection() const;

    float _maxWalkAwayArea = 0.0f;
    float _inidialDelay = 0.0f;
    bool _shouldUpdate = false;
    FloatRange _changeInputAfterRange{0.5f, 2.0f};
    float _currentDelay = 0.0f;
    float _elapsedTime = 0.0f;
    engine::Vector3 _previousRandomInput;
};

}  // namespace Quorvel
