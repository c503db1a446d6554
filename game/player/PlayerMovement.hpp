#pragma once

#include <cstdint>

#include "engine/core/Event.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Quorvel {

class AbstractInputController;
class GameManager;
class PlayerAnimController;

// Runs the character forward on its own and slides it sideways under the player's drag, kept
// between two side limits, by setting the body's horizontal velocity every physics step. It also
// probes for ground below the character and switches the animation between running and standing.
// While disabled (input off) none of that happens; the drag is still tracked.
class PlayerMovement : public engine::MonoBehaviour {
public:
    static constexpr const char* PlayerTag = "Player";

    static void Reflect(engine::TypeBuilder<PlayerMovement>& t);

    const engine::Vector3& ForwardDirection() const { return _forwardDirection; }
    const engine::Vector3& SideDirection() const { return _sideDirection; }
    bool IsGrounded() const { return _grounded; }
    float ForwardSpeed() const { return _forwardSpeed; }
    float HorizontalSpeed() const { return _horizontalSpeed; }

    void EnableInput();
    void DisableInput();
    // Frozen in place with input off and the idle pose, and the wider side limit until Reset.
    void SetBonusMode();
    void LockPlayerPosition();
    void UnlockPlayerPosition();
    void Reset();

    // Steers from another input source from now on (automated play swaps the pointer for the
    // random source). The new source takes the movement's current input switch.
    void SetInputController(AbstractInputController* inputController);

    void OnRelease(engine::Vector3 getMousePosition);

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void SetInputEnabled(bool isEnabled);
    void SubscribeToInput();
    void OnTap(engine::Vector3 getMousePosition);
    void OnMove(engine::Vector3 getMousePosition);
    void ResetArrow(engine::Vector3 getMousePosition);
    void Move();
    void ProbeGround();
    bool IsRunning() const;

    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<PlayerAnimController> _animationController;
    engine::Ref<AbstractInputController> _inputController;
    float _forwardSpeed = 5.0f;
    float _horizontalSpeed = 2.0f;
    float _maxWidth = 1.6f;
    float _maxWidthBonus = 3.0f;
    engine::Ref<GameManager> _gameManager;
    engine::Vector3 _forwardDirection{0.0f, 0.0f, 1.0f};
    engine::Vector3 _sideDirection{1.0f, 0.0f, 0.0f};
    engine::Vector3 _arrowVector;
    engine::Vector3 _basePosition;
    engine::Vector3 _currentPosition;
    engine::Vector3 _initialPosition;
    engine::Quaternion _initialRotation;
    float _currentMaxWidth = 0.0f;
    uint32_t _groundLayer = 0;
    bool _grounded = false;

    engine::Subscription _tapSubscription;
    engine::Subscription _moveSubscription;
    engine::Subscription _releaseSubscription;
};

}  // namespace Quorvel
