#pragma once

#include "engine/core/GameObject.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/tween/Tween.hpp"

namespace Quorvel {

class PlayerController;
class PlayerMovement;
class GravityController;
class PlayerAnimController;
class ScoreManager;
class GameManager;
class CameraFollower;
class LevelManager;
class WoodCollector;

// Lays the carried wood down as a bridge while the character is over water. It sits on the
// character's object, whose direct child carries the collider tagged "Player"; the water holes
// and the bonus gates find it there. Over water the character is held at walking height with its
// own gravity off and gets a plank for every `_distanceThreshold` of forward travel, each paid with
// one wood and one piece off the stack. Out of wood it hops and falls: below y = -3 it sinks and
// the level is lost a second later, unless a bonus gate was entered, in which case the bonus run
// ends on that gate.
class WoodPlacer : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<WoodPlacer>& t);

    // Planks laid outside the bonus run are gone this long after they were laid.
    static constexpr float PlankLifetime = 5.0f;
    // Below this height the character has sunk (or, in the bonus run, ends on its last gate).
    static constexpr float SinkHeight = -3.0f;
    // Inside a gate, a fall ends on that gate once it drops below this height.
    static constexpr float GateCatchHeight = -0.5f;
    static constexpr float HopSpeed = 11.0f;
    // Rising faster than this, a falling character has not landed, whatever is under it.
    static constexpr float LandingRiseSpeed = 0.1f;
    static constexpr float WalkingHapticInterval = 0.15f;
    static constexpr float GameOverDelay = 1.0f;

    // The bridge builder of the character whose collider this is: the one on the parent of a
    // collider tagged "Player". None for any other collider.
    static WoodPlacer* OfPlayerCollider(engine::Collider* collider);

    bool IsOnMultiplier() const { return _isOnMultiplier; }
    // Entering a gate (true) or leaving it (false). Leaving resumes the bridge at once, or makes
    // the character fall when no wood is left.
    void SetIsOnMultiplier(bool value);
    void SetMultiplier(engine::Transform* multiplier);

    // The character entered a water hole.
    void StartPlacingWood();
    // Every physics step inside a water hole.
    void PlaceWood();
    // The character left a water hole.
    void ExitPlacingWood();
    void Reset();

    void Start() override;
    void FixedUpdate() override;

    bool HasPlacedWood() const { return _hasPlacedWood; }
    bool IsFalling() const { return _isFalling; }
    bool HasJumped() const { return _hasJumped; }
    bool HasSinked() const { return _hasSinked; }
    bool IsFinishedBonusLevel() const { return _isFinishedBonusLevel; }
    engine::Transform* Multiplier() const { return _multiplier.get(); }
    float DistanceThreshold() const { return _distanceThreshold; }

    engine::Ref<engine::GameObject> _woodBrigdePrefab;
    engine::Ref<PlayerController> _playerController;
    engine::Ref<engine::Transform> _woodToPlaceTransform;
    engine::Ref<PlayerMovement> _playerMovement;
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<WoodCollector> _woodCollector;
    engine::Ref<GravityController> _gravityController;
    engine::Ref<PlayerAnimController> _playerAnimController;
    // Played where the falling character breaks the water's surface, at this height; a scene
    // object of its own, so the splash stays on the water while the character goes under.
    engine::Ref<engine::ParticleSystem> _splashParticle;
    float _waterSurfaceHeight = -0.3f;
    float _distanceThreshold = 0.25f;

private:
    // Locks (or frees) the body's height; locking also puts it at y = 0.
    void SetFreezeRotationEnabled(bool isEnabled);
    void SetGravityEnabled(bool isEnabled);
    void PlaceWoodStarted();
    void PlaceSingleWood();
    void OnWalkingOnPlacedWood();
    // Starts the travel measure over this water at the character's position.
    void MeasureTravelFromHere();
    void OnFalling();
    void GetSinked();
    void AttachToLastMultiplier();

    engine::Ref<engine::Transform> _multiplier;
    engine::Ref<ScoreManager> _scoreManager;
    engine::Ref<GameManager> _gameManager;
    engine::Ref<CameraFollower> _cameraFollower;
    engine::Ref<LevelManager> _levelManager;
    engine::tween::Tween _delayedTween;
    engine::Vector3 _prevPosition;
    engine::Vector3 _prevWoodPlacePosition;
    float _distanceTraveled = 0.0f;
    float _woodPlacePosY = 0.0f;
    float _elapsedTime = 0.0f;
    bool _hasPlacedWood = false;
    bool _isFalling = false;
    bool _hasJumped = false;
    bool _hasSinked = false;
    bool _hasSplashed = false;
    bool _isOnMultiplier = false;
    bool _isFinishedBonusLevel = false;
    // The body's own grip, given back when a fall ends; -1 before the first frame.
    float _grip = -1.0f;
};

}  // namespace Quorvel
