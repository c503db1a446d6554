/*
 * Glides the camera toward a goal position and rotation picked from the game state in every
 * enabled frame. Awake measures the character's offset from each marker once, and Update subtracts
 * the matching offset from the character's current position to get the goal. Position and Euler
 * angles are then smoothed separately, with velocities that persist between frames in _vel and
 * _vel2. Awake has to run while the character stands where the markers were laid out around it,
 * since Update and Reset both build on those offsets.
 */
#include "game/player/CameraFollower.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.hpp"
#include "engine/core/math/Mathf.hpp"
#include "game/core/GameManager.hpp"

namespace Quorvel {

namespace {

// Seconds, shared by position and rotation so that both settle at a similar pace.
constexpr float SmoothTime = 0.3f;

// The three components smoothed together: the result never passes the goal, and on reaching it
// the velocity is 0. A frame time of 0 leaves both as they are.
engine::Vector3 SmoothDamp(const engine::Vector3& current, const engine::Vector3& target,
                           engine::Vector3& velocity, float smoothTime, float deltaTime) {
    if (deltaTime <= 0.0f)
        return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) for a critically damped spring. With smoothTime 0.3 and a 0.02 s frame,
    // omega is 6.67, x is 0.133 and decay about 0.875, so a camera at rest 10 units away ends the
    // frame about 9.92 away.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const engine::Vector3 change = current - target;
    const engine::Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    engine::Vector3 output = target + (change + temp) * decay;
    // One test on the whole vector, not per axis: a positive dot product means the output lies
    // beyond the goal as seen from the current position.
    if (engine::Vector3::Dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = engine::Vector3::zero();
    }
    return output;
}

// Exact comparison, so a quaternion and its negation count as different; that only costs another
// reading of the angles.
bool SameRotation(const engine::Quaternion& a, const engine::Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace

void CameraFollower::Reflect(engine::TypeBuilder<CameraFollower>& t) {
    t.Field("_target", &CameraFollower::_target).Required();
    t.Field("_startingPosition", &CameraFollower::_startingPosition).Required();
    t.Field("_bonusPosition", &CameraFollower::_bonusPosition).Required();
    t.Field("_bonusEndPosition", &CameraFollower::_bonusEndPosition).Required();
}

// Offsets run from marker to character: with the character at z 0 and a marker at z -6 the offset
// is 6, and at z 40 the goal becomes 34.
void CameraFollower::Awake() {
    SingletonMB<CameraFollower>::Awake();
    _initialRotation = transform()->rotation();
    const engine::Vector3 target = _target->position();
    _startingOffset = target - _startingPosition->position();
    _bonusOffset = target - _bonusPosition->position();
    _bonusEndOffset = target - _bonusEndPosition->position();
    _initialX = target.x;
    _initialY = target.y;
}

void CameraFollower::Start() {
    _gameManager = GameManager::Instance();
}

void CameraFollower::Update() {
    const engine::Vector3 target = _target->position();
    engine::Vector3 goalPosition;
    engine::Quaternion goalRotation;
    switch (_gameManager->CurrentGameState()) {
        // Here the goal follows the character on all three axes, unlike in the running and bonus
        // framings, which hold x and y at their load-time values.
        case GameState::Waiting:
        case GameState::Completed:
            goalPosition = target - _bonusEndOffset;
            goalRotation = _bonusEndPosition->rotation();
            break;
        case GameState::Started:
            // During the run only z follows; the sideways steering leaves the camera still.
            goalPosition = {_initialX - _startingOffset.x, _initialY - _startingOffset.y,
                            target.z - _startingOffset.z};
            goalRotation = _startingPosition->rotation();
            break;
        case GameState::Bonus:
        case GameState::BonusStarted:
            goalPosition = {_initialX - _bonusOffset.x, _initialY - _bonusOffset.y,
                            target.z - _bonusOffset.z};
            goalRotation = _bonusPosition->rotation();
            break;
        // Returning before any smoothing keeps the pose and both velocities as they were.
        case GameState::Failed:
            return;
    }
    engine::Transform* self = transform();
    const float dt = engine::Time::deltaTime();
    self->SetPosition(SmoothDamp(self->position(), goalPosition, _vel, SmoothTime, dt));

    if (!_goalAnglesKnown || !SameRotation(goalRotation, _goalAnglesRotation)) {
        _goalAngles = goalRotation.eulerAngles();
        _goalAnglesRotation = goalRotation;
        _goalAnglesKnown = true;
    }
    // Something else turned the camera, as Reset does, so the remembered angles no longer describe
    // it and are read afresh.
    if (!_anglesKnown || !SameRotation(self->rotation(), _anglesRotation))
        _angles = self->rotation().eulerAngles();
    const engine::Vector3 angles = {
        engine::Mathf::SmoothDampAngle(_angles.x, _goalAngles.x, _vel2.x, SmoothTime, dt),
        engine::Mathf::SmoothDampAngle(_angles.y, _goalAngles.y, _vel2.y, SmoothTime, dt),
        engine::Mathf::SmoothDampAngle(_angles.z, _goalAngles.z, _vel2.z, SmoothTime, dt)};
    // Settled on the goal: the rotation stands as it is.
    if (_anglesKnown && angles.x == _angles.x && angles.y == _angles.y && angles.z == _angles.z &&
        SameRotation(self->rotation(), _anglesRotation))
        return;
    _angles = angles;
    self->SetRotation(engine::Quaternion::Euler(angles));
    // Read back rather than taken from the value just set, because the next frame's check compares
    // exactly with what the transform reports.
    _anglesRotation = self->rotation();
    _anglesKnown = true;
}

engine::Quaternion CameraFollower::SmoothDampQuaternion(const engine::Quaternion& current,
                                                        const engine::Quaternion& target,
                                                        engine::Vector3& currentVelocity,
                                                        float smoothTime) {
    const engine::Vector3 from = current.eulerAngles();
    const engine::Vector3 to = target.eulerAngles();
    const float dt = engine::Time::deltaTime();
    return engine::Quaternion::Euler(
        {engine::Mathf::SmoothDampAngle(from.x, to.x, currentVelocity.x, smoothTime, dt),
         engine::Mathf::SmoothDampAngle(from.y, to.y, currentVelocity.y, smoothTime, dt),
         engine::Mathf::SmoothDampAngle(from.z, to.z, currentVelocity.z, smoothTime, dt)});
}

// Clears the velocities so that the previous run's glide doesn't carry into the new one. The
// remembered angles may stay, since Update compares rotations before relying on them.
void CameraFollower::Reset() {
    _vel = engine::Vector3::zero();
    _vel2 = engine::Vector3::zero();
    SetEnabled(true);
    transform()->SetPosition(_target->position() - _startingOffset);
    transform()->SetRotation(_initialRotation);
}

void CameraFollower::StopMovement() {
    SetEnabled(false);
}

}  // namespace Quorvel
