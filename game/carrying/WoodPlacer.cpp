#include "game/carrying/WoodPlacer.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/carrying/WoodCollector.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/CameraFollower.hpp"
#include "game/player/GravityController.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel {

namespace {
// The character is lifted this far above its last gate when the bonus run ends on it.
constexpr float GateRestLift = 2.0f;
constexpr float GateMoveDuration = 0.5f;
constexpr float GateTurnDuration = 0.2f;
constexpr float ConsumeFlightDuration = 0.2f;
}  // namespace

using engine::RigidbodyConstraints;
using engine::Vector3;

void WoodPlacer::Reflect(engine::TypeBuilder<WoodPlacer>& t) {
    t.Field("_woodBrigdePrefab", &WoodPlacer::_woodBrigdePrefab).Required();
    t.Field("_playerController", &WoodPlacer::_playerController).Required();
    t.Field("_woodToPlaceTransform", &WoodPlacer::_woodToPlaceTransform).Required();
    t.Field("_playerMovement", &WoodPlacer::_playerMovement).Required();
    t.Field("_rigidbody", &WoodPlacer::_rigidbody).Required();
    t.Field("_woodCollector", &WoodPlacer::_woodCollector).Required();
    t.Field("_gravityController", &WoodPlacer::_gravityController).Required();
    t.Field("_playerAnimController", &WoodPlacer::_playerAnimController).Required();
    t.Field("_splashParticle", &WoodPlacer::_splashParticle);
    t.Field("_waterSurfaceHeight", &WoodPlacer::_waterSurfaceHeight);
    // A spacing of 0 would pay out the whole stack in one step.
    t.Field("_distanceThreshold", &WoodPlacer::_distanceThreshold).Above(0.0f);
    t.Command("Reset", &WoodPlacer::Reset);
}

WoodPlacer* WoodPlacer::OfPlayerCollider(engine::Collider* collider) {
    if (!collider || !collider->CompareTag(PlayerMovement::PlayerTag))
        return nullptr;
    engine::Transform* parent = collider->transform()->parent();
    return parent ? parent->gameObject()->GetComponent<WoodPlacer>() : nullptr;
}

void WoodPlacer::Start() {
    _scoreManager = ScoreManager::Instance();
    _gameManager = GameManager::Instance();
    _cameraFollower = CameraFollower::Instance();
    _levelManager = LevelManager::Instance();
    _woodPlacePosY = _woodToPlaceTransform->position().y;
    _grip = _rigidbody->friction();
}

void WoodPlacer::SetIsOnMultiplier(bool value) {
    // Only a gate the character is on can be left. Putting it back at the start of the next level
    // takes it out of the gate it won on after Reset has already cleared the flag; starting a
    // bridge there, with no wood, would hop it off the screen as the level loads.
    if (!value && !_isOnMultiplier)
        return;
    _hasPlacedWood = false;
    if (!value)
        StartPlacingWood();
    _isOnMultiplier = value;
}

void WoodPlacer::SetMultiplier(engine::Transform* multiplier) {
    _multiplier = multiplier;
}

// The name is historical: it locks the body's height, not its rotation.
void WoodPlacer::SetFreezeRotationEnabled(bool isEnabled) {
    if (isEnabled) {
        _rigidbody->SetConstraints(_rigidbody->constraints() |
                                   RigidbodyConstraints::FreezePositionY);
        Vector3 p = _rigidbody->position();
        p.y = 0.0f;
        _rigidbody->SetPosition(p);
    } else {
        _rigidbody->SetConstraints(_rigidbody->constraints() &
                                   ~RigidbodyConstraints::FreezePositionY);
    }
}

void WoodPlacer::SetGravityEnabled(bool isEnabled) {
    _gravityController->SetEnabled(isEnabled);
}

void WoodPlacer::StartPlacingWood() {
    if ((_isFalling && _hasSinked) || _hasPlacedWood)
        return;
    if (_scoreManager->WoodCount() <= 0) {
        // Travel over this hole is measured from here, not from where the last bridge began.
        MeasureTravelFromHere();
        OnFalling();
        return;
    }
    PlaceWoodStarted();
    PlaceSingleWood();
}

void WoodPlacer::PlaceWoodStarted() {
    SetFreezeRotationEnabled(true);
    _hasPlacedWood = true;
    _elapsedTime = 0.0f;
    SetGravityEnabled(false);
    MeasureTravelFromHere();
    const Vector3 m = _woodToPlaceTransform->position();
    _prevWoodPlacePosition = {m.x, _woodPlacePosY, m.z};
}

void WoodPlacer::PlaceSingleWood() {
    const Vector3& f = _playerMovement->ForwardDirection();
    const Vector3& s = _playerMovement->SideDirection();
    const Vector3 m = _woodToPlaceTransform->position();
    const Vector3 q = _prevWoodPlacePosition;
    // One spacing ahead of the last plank along the run, at the character's sideways offset.
    const Vector3 p = q + s * Vector3::Dot(m - q, s) + f * _distanceThreshold;

    engine::GameObject* plank =
        engine::Instantiate(_woodBrigdePrefab.get(), p, _woodToPlaceTransform->rotation());
    plank->transform()->SetLocalScale(_woodToPlaceTransform->localScale());

    _scoreManager->ConsumeWood(1);
    // A piece flies from the bag to just ahead of the new plank as the top piece leaves it.
    if (_woodCollector)
        _woodCollector->ConsumeWood(1, p + f * 1.0f, ConsumeFlightDuration);
    _prevWoodPlacePosition = {p.x, _woodPlacePosY, p.z};

    // The bonus bridge stays with the level; elsewhere the water takes the planks back.
    if (_gameManager->CurrentGameState() == GameState::BonusStarted) {
        if (engine::Transform* level = _levelManager->CurrentLevelTransform())
            plank->transform()->SetParent(level);
    } else {
        engine::Destroy(plank, PlankLifetime);
    }
}

void WoodPlacer::PlaceWood() {
    if (_isFalling) {
        const float y = _rigidbody->position().y;
        if (!_hasSplashed && y < _waterSurfaceHeight && _rigidbody->velocity().y < 0.0f) {
            _hasSplashed = true;
            if (_splashParticle) {
                const engine::Vector3 at = _rigidbody->position();
                _splashParticle->transform()->SetPosition({at.x, _waterSurfaceHeight, at.z});
                _splashParticle->Play();
            }
        }
        // A character that has sunk has lost: a gate it drops into on the way down does not
        // catch it, or the level would be won as well.
        if (!_hasSinked && !_isFinishedBonusLevel && _isOnMultiplier && y < GateCatchHeight) {
            AttachToLastMultiplier();
            return;
        }
        // Once the run has ended on a gate the body stays below the sink line for a few steps
        // while it is lifted out; ending again there would report the level won twice.
        if (_hasSinked || _isFinishedBonusLevel || !(y < SinkHeight))
            return;
        if (_multiplier)
            AttachToLastMultiplier();
        else
            GetSinked();
        return;
    }
    if (!_isOnMultiplier)
        OnWalkingOnPlacedWood();
}

void WoodPlacer::OnWalkingOnPlacedWood() {
    const Vector3& f = _playerMovement->ForwardDirection();
    // The reference point only moves on by whole spacings, so the measure adds the full offset
    // from it on every step; the planks keep pace with the character however fast it runs.
    _distanceTraveled += Vector3::Dot(_rigidbody->position() - _prevPosition, f);
    while (_distanceTraveled > _distanceThreshold) {
        if (_scoreManager->WoodCount() <= 0) {
            OnFalling();
            break;
        }
        PlaceSingleWood();
        _distanceTraveled -= _distanceThreshold;
        _prevPosition += f * _distanceThreshold;
    }
    _elapsedTime += engine::Time::deltaTime();
    if (_elapsedTime > WalkingHapticInterval) {
        _elapsedTime -= WalkingHapticInterval;
        VibrationManager::OnConsumeWood();
    }
}

void WoodPlacer::OnFalling() {
    SetFreezeRotationEnabled(false);
    SetGravityEnabled(true);
    _isFalling = true;
    // Falling into a hole, the character is still driven forward against the far bank: with its
    // grip it would hang there above the water for good instead of sinking. The bonus water has
    // no bank, and its gates keep their hold.
    if (_gameManager && _gameManager->CurrentGameState() != GameState::BonusStarted)
        _rigidbody->SetFriction(0.0f);
    if (!_hasJumped) {
        _rigidbody->AddForce(Vector3::up() * HopSpeed, engine::ForceMode::VelocityChange);
        _hasJumped = true;
    }
}

void WoodPlacer::MeasureTravelFromHere() {
    _distanceTraveled = 0.0f;
    _prevPosition = _rigidbody->position();
}

void WoodPlacer::FixedUpdate() {
    // A fall lands only on its way down: just after the hop the ground probe may still see the
    // bank the character left, and landing then would let the next step hop it again.
    if (_isFalling && _playerMovement->IsGrounded() &&
        _rigidbody->velocity().y <= LandingRiseSpeed) {
        _isFalling = false;
        _hasJumped = false;
        _rigidbody->SetFriction(_grip);
        MeasureTravelFromHere();
    }
}

void WoodPlacer::GetSinked() {
    _hasSinked = true;
    _playerMovement->DisableInput();
    _cameraFollower->StopMovement();
    _rigidbody->SetConstraints(_rigidbody->constraints() | RigidbodyConstraints::FreezePositionX);
    engine::Ref<PlayerMovement> movement = _playerMovement;
    engine::Ref<PlayerController> player = _playerController;
    _delayedTween = engine::tween::DelayedCall(
        GameOverDelay,
        [movement, player] {
            if (movement)
                movement->LockPlayerPosition();
            if (player)
                player->OnGetSink();
        },
        true);
}

void WoodPlacer::AttachToLastMultiplier() {
    _isFinishedBonusLevel = true;
    _playerAnimController->PlayIdle();
    _playerMovement->DisableInput();
    _playerController->AttachToLastMultiplier();
    _rigidbody->SetConstraints(_rigidbody->constraints() | RigidbodyConstraints::FreezePosition);
    _rigidbody->SetIsKinematic(true);

    // The gate may be gone with its level by now (a load in the same frame): rest where we are.
    const Vector3 target = _multiplier ? _multiplier->position() + Vector3::up() * GateRestLift
                                       : transform()->position();
    engine::Ref<PlayerMovement> movement = _playerMovement;
    engine::Ref<PlayerController> player = _playerController;
    engine::tween::NewSequence()
        .Append(engine::tween::DOMove(transform(), target, GateMoveDuration))
        .Append(engine::tween::DORotate(transform(), {0.0f, 180.0f, 0.0f}, GateTurnDuration))
        .AppendCallback([movement, player] {
            if (movement)
                movement->LockPlayerPosition();
            if (player)
                player->OnLevelUp();
        });
}

void WoodPlacer::ExitPlacingWood() {
    if (_hasSinked)
        return;
    SetFreezeRotationEnabled(false);
    SetGravityEnabled(true);
    _hasPlacedWood = false;
}

void WoodPlacer::Reset() {
    if (_delayedTween)
        _delayedTween.Kill(false);
    _playerMovement->UnlockPlayerPosition();
    _hasPlacedWood = false;
    _isFalling = false;
    _hasJumped = false;
    _hasSinked = false;
    _hasSplashed = false;
    SetGravityEnabled(true);
    _distanceTraveled = 0.0f;
    _multiplier.reset();
    _isOnMultiplier = false;
    _isFinishedBonusLevel = false;
    SetFreezeRotationEnabled(false);
    if (_rigidbody && _grip >= 0.0f)
        _rigidbody->SetFriction(_grip);
}

}  // namespace Quorvel
