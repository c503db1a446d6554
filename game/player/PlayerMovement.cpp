/*
 * Steers the body from two sides: input events store a sideways drag, and FixedUpdate turns it,
 * with the constant forward speed, into an acceleration. Update then picks the pose from the speed
 * the body really has. Both act only in the Started and BonusStarted states. Awake records the
 * start pose that Reset returns to. Reset does not lift a position freeze, so whoever locked the
 * body must have it unlocked separately.
 */
#include "game/player/PlayerMovement.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <cmath>

#include "engine/core/ProjectSettings.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Physics.hpp"
#include "game/core/GameManager.hpp"
#include "game/player/AbstractInputController.hpp"
#include "game/player/PlayerAnimController.hpp"

namespace Quorvel {

namespace {
// Below this forward speed the character is standing (blocked), not running.
constexpr float RunSpeedThreshold = 0.3f;
// The ground probe starts this far above the body and reaches as far below it.
constexpr float GroundProbeLift = 0.5f;
constexpr float GroundProbeLength = 1.0f;
}  // namespace

void PlayerMovement::Reflect(engine::TypeBuilder<PlayerMovement>& t) {
    t.Field("_rigidbody", &PlayerMovement::_rigidbody);
    t.Field("_animationController", &PlayerMovement::_animationController);
    t.Field("_inputController", &PlayerMovement::_inputController);
    t.Field("_forwardSpeed", &PlayerMovement::_forwardSpeed).Above(0.0f);
    t.Field("_horizontalSpeed", &PlayerMovement::_horizontalSpeed);
    // Move's two limits are this width and its negative, so a value below zero would swap them.
    t.Field("_maxWidth", &PlayerMovement::_maxWidth).Min(0.0f);
    t.Field("_maxWidthBonus", &PlayerMovement::_maxWidthBonus).Min(0.0f);
}

void PlayerMovement::Awake() {
    _gameManager = GameManager::Instance();
    SubscribeToInput();
    // A missing "Ground" layer reads as -1, which lands on the last layer bit.
    const int ground = engine::LayerMask::NameToLayer("Ground");
    // The mask has one bit per layer, so layer 8 gives 256. The & 31 keeps the shift within the 32
    // bits, as a larger shift is undefined.
    _groundLayer = 1u << (static_cast<unsigned>(ground) & 31u);
    _initialPosition = transform()->position();
    _initialRotation = transform()->rotation();
    _currentMaxWidth = _maxWidth;
}

// Old subscriptions go before the null check, so switching to no source also stops the previous
// one from steering.
void PlayerMovement::SubscribeToInput() {
    _tapSubscription.reset();
    _moveSubscription.reset();
    _releaseSubscription.reset();
    AbstractInputController* input = _inputController.get();
    if (!input)
        return;
    _tapSubscription = input->MouseTapEvent.Subscribe([this](engine::Vector3 p) { OnTap(p); });
    _moveSubscription = input->MouseMoveEvent.Subscribe([this](engine::Vector3 p) { OnMove(p); });
    _releaseSubscription =
        input->MouseReleaseEvent.Subscribe([this](engine::Vector3 p) { OnRelease(p); });
}

void PlayerMovement::SetInputController(AbstractInputController* inputController) {
    _inputController = inputController;
    SubscribeToInput();
    if (inputController)
        inputController->SetIsInputEnabled(enabled());
}

void PlayerMovement::EnableInput() {
    SetInputEnabled(true);
}

void PlayerMovement::DisableInput() {
    SetInputEnabled(false);
}

// Component and source switch together, which lets SetInputController use enabled() as the input
// state for a new source.
void PlayerMovement::SetInputEnabled(bool isEnabled) {
    SetEnabled(isEnabled);
    if (_inputController)
        _inputController->SetIsInputEnabled(isEnabled);
}

void PlayerMovement::SetBonusMode() {
    LockPlayerPosition();
    SetInputEnabled(false);
    // Set by hand because the component is now disabled and Update will not choose the pose.
    if (_animationController)
        _animationController->PlayIdle();
    _currentMaxWidth = _maxWidthBonus;
}

void PlayerMovement::LockPlayerPosition() {
    // Adds the position bits to the existing constraints, so a frozen rotation stays frozen.
    if (_rigidbody)
        _rigidbody->SetConstraints(_rigidbody->constraints() |
                                   engine::RigidbodyConstraints::FreezePosition);
}

void PlayerMovement::UnlockPlayerPosition() {
    if (_rigidbody)
        _rigidbody->SetConstraints(_rigidbody->constraints() &
                                   ~engine::RigidbodyConstraints::FreezePosition);
}

void PlayerMovement::Reset() {
    transform()->SetPositionAndRotation(_initialPosition, _initialRotation);
    if (_rigidbody) {
        // Teleport the body with its transform, wherever on the character it sits.
        engine::Transform* body = _rigidbody->transform();
        _rigidbody->SetPosition(body->position());
        _rigidbody->SetRotation(body->rotation());
    }
    _currentMaxWidth = _maxWidth;
    // Forces do not move a kinematic body, so Move needs this off.
    if (_rigidbody)
        _rigidbody->SetIsKinematic(false);
    if (_animationController)
        _animationController->Reset();
}

// Base and current point move together, so the next OnMove measures from here and the character
// does not jump.
void PlayerMovement::ResetArrow(engine::Vector3 getMousePosition) {
    _basePosition = getMousePosition;
    _currentPosition = getMousePosition;
    _arrowVector = engine::Vector3::zero();
}

void PlayerMovement::OnTap(engine::Vector3 getMousePosition) {
    ResetArrow(getMousePosition);
}

void PlayerMovement::OnRelease(engine::Vector3 getMousePosition) {
    ResetArrow(getMousePosition);
}

// The drag is the step since the last report, not since the tap: x at 0, 0.3, then 0.5 gives 0.3,
// then 0.2.
void PlayerMovement::OnMove(engine::Vector3 getMousePosition) {
    _currentPosition = getMousePosition;
    _arrowVector = {getMousePosition.x - _basePosition.x, 0.0f,
                    getMousePosition.z - _basePosition.z};
    _basePosition = _currentPosition;
}

bool PlayerMovement::IsRunning() const {
    if (!_gameManager)
        return false;
    const GameState state = _gameManager->CurrentGameState();
    return state == GameState::Started || state == GameState::BonusStarted;
}

void PlayerMovement::FixedUpdate() {
    if (!IsRunning() || !_rigidbody)
        return;
    Move();
    ProbeGround();
}

void PlayerMovement::Move() {
    using engine::Vector3;
    const Vector3 offset = _sideDirection * _arrowVector.x;
    const Vector3 p = _rigidbody->position();
    // With a limit of 1.6, a body at 1.5 and a drag of 0.3, s is 1.8 and lateral becomes 0.1. A
    // body already past the limit, at 1.8 with no drag, gets -0.2 and is steered back.
    const float side = Vector3::Dot(p, _sideDirection);
    // The drag is cut back to the distance left to the limit it would cross.
    const float s = Vector3::Dot(p + offset, _sideDirection);
    Vector3 lateral = offset;
    if (s > _currentMaxWidth)
        lateral = _sideDirection * (_currentMaxWidth - side);
    else if (s < -_currentMaxWidth)
        lateral = _sideDirection * (-_currentMaxWidth - side);

    // The remaining drag distance serves as a speed: 0.1 times a horizontal speed of 2 gives 0.2
    // units per second sideways.
    const Vector3 target = _forwardDirection * _forwardSpeed + lateral * _horizontalSpeed;
    const Vector3 velocity = _rigidbody->velocity();
    const Vector3 desired{target.x, velocity.y, target.z};
    // Reaches the wanted horizontal velocity within the step whatever the mass; the vertical
    // velocity stays with gravity and contacts.
    _rigidbody->AddForce((desired - velocity) / engine::Time::fixedDeltaTime(),
                         engine::ForceMode::Acceleration);
}

// The mask limits the ray to the ground layer, so hits on other layers do not count as standing.
void PlayerMovement::ProbeGround() {
    const engine::Vector3 origin = _rigidbody->position() + engine::Vector3::up() * GroundProbeLift;
    _grounded =
        engine::Physics::Raycast(origin, engine::Vector3::down(), GroundProbeLength, _groundLayer);
}

void PlayerMovement::Update() {
    if (!IsRunning() || !_rigidbody || !_animationController)
        return;
    // Uses the measured velocity rather than the wanted one, so a character held by an obstacle
    // stands still although Move keeps pushing. The absolute value makes being pushed backwards
    // count as running too.
    const float forwardSpeed =
        std::fabs(engine::Vector3::Dot(_rigidbody->velocity(), _forwardDirection));
    if (forwardSpeed < RunSpeedThreshold)
        _animationController->PlayIdle();
    else
        _animationController->PlayRun();
}

}  // namespace Quorvel
