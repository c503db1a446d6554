#pragma once

#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

class GameManager;

// Moves the camera after the character with a smooth lag, in one of three framings chosen by the
// game state. Each framing is a marker placed where the camera should stand relative to the
// character at scene load; the markers' rotations are the goal rotations.
class CameraFollower : public SingletonMB<CameraFollower> {
public:
    static void Reflect(engine::TypeBuilder<CameraFollower>& t);

    // Snaps the camera to its start pose behind the character, whose position was just reset.
    void Reset();
    // Freezes the camera where it is until the next Reset.
    void StopMovement();

    // Each Euler angle smoothed on its own, the shorter way round; the velocities are degrees per
    // second, read and written.
    static engine::Quaternion SmoothDampQuaternion(const engine::Quaternion& current,
                                                   const engine::Quaternion& target,
                                                   engine::Vector3& currentVelocity,
                                                   float smoothTime);

    void Awake() override;
    void Start() override;
    void Update() override;

    engine::Ref<engine::Transform> _target;
    engine::Ref<engine::Transform> _startingPosition;
    engine::Ref<engine::Transform> _bonusPosition;
    engine::Ref<engine::Transform> _bonusEndPosition;

    const engine::Vector3& PositionVelocity() const { return _vel; }
    const engine::Vector3& RotationVelocity() const { return _vel2; }

private:
    engine::Ref<GameManager> _gameManager;
    engine::Quaternion _initialRotation;
    engine::Vector3 _startingOffset;
    engine::Vector3 _bonusOffset;
    engine::Vector3 _bonusEndOffset;
    engine::Vector3 _vel;
    engine::Vector3 _vel2;
    // The angles the camera was last turned to, while it still stands at the rotation they gave
    // (nothing else turned it), and the angles of the last goal: the turn is smoothed on these
    // instead of reading the angles back from the rotations every frame.
    engine::Vector3 _angles;
    engine::Quaternion _anglesRotation;
    bool _anglesKnown = false;
    engine::Vector3 _goalAngles;
    engine::Quaternion _goalAnglesRotation;
    bool _goalAnglesKnown = false;
    float _initialX = 0.0f;
    float _initialY = 0.0f;
};

}  // namespace Quorvel
