/*
 * Runs one gate of the bonus stretch, from its drop into place to the character passing through
 * it. BonusLevelChunkController calls Init on each gate in turn; a tween lowers the gate, and its
 * closing callback picks a speed and lets Update slide it from side to side. A hit by the player
 * ends the slide, bounces the view and hands the gate's transform to the player's WoodPlacer, and
 * leaving clears the placer's flag. Start must have stored the view's scale before a hit, since
 * the bounce is computed from it.
 */
#include "game/carrying/MultiplierController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <cmath>
#include <string>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/tween/Tween.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel {

namespace {
// The drop into place: a fall that speeds up, then one that settles.
constexpr float DropFirstY = -1.1f;
constexpr float DropRestY = -1.8f;
// Two steps take 0.4 seconds against the 0.3 between gates, so one gate is still settling when the
// next begins to fall.
constexpr float DropStepDuration = 0.2f;
constexpr float MinSlideSpeed = 2.0f;
constexpr float MaxSlideSpeed = 3.0f;
// The bounce when the character runs in: swells by this much and back, twice as long in all.
constexpr float BounceScale = 1.2f;
constexpr float BounceHalfDuration = 0.1f;
}  // namespace

void MultiplierController::Reflect(engine::TypeBuilder<MultiplierController>& t) {
    t.Field("_particle", &MultiplierController::_particle);
    t.Field("_collider", &MultiplierController::_collider);
    // The view and the text are used below without a null test, hence Required; the particle is
    // tested before it plays.
    t.Field("_view", &MultiplierController::_view).Required();
    t.Field("_amountText", &MultiplierController::_amountText).Required();
    t.TreeHolds<engine::Collider>("a trigger volume", "",
                                  [](const engine::Collider& c) { return c.isTrigger(); });
}

void MultiplierController::Start() {
    _initialScale = _view->localScale();
}

void MultiplierController::SetMultiplierAmount(int xAmount) {
    _amount = xAmount;
    _amountText->SetText("\u00d7" + std::to_string(xAmount));
}

void MultiplierController::Init(int xAmount) {
    SetMultiplierAmount(xAmount);
    engine::Transform* t = transform();
    engine::Vector3 local = t->localPosition();
    local.x = engine::Random::Range(-SlideLimit, SlideLimit);
    t->SetLocalPosition(local);
    gameObject()->SetActive(true);
    // Init can run again while an earlier drop is under way. Old tweens go before the new sequence
    // is built, or two drops would pull on the same y.
    engine::tween::KillTweensOf(t);

    // The callback fires after the drop, when the gate may already be destroyed, so it holds a Ref
    // it can test instead of a bare this.
    engine::Ref<MultiplierController> self(this);
    engine::tween::NewSequence()
        .Append(engine::tween::DOLocalMoveY(t, DropFirstY, DropStepDuration)
                    .SetEase(engine::tween::Ease::InQuad))
        .Append(engine::tween::DOLocalMoveY(t, DropRestY, DropStepDuration)
                    .SetEase(engine::tween::Ease::OutQuad))
        .AppendCallback([self] {
            if (!self)
                return;
            self->_amountText->gameObject()->SetActive(true);
            const float direction = engine::Random::value() < 0.5f ? 1.0f : -1.0f;
            self->_speed = engine::Random::Range(MinSlideSpeed, MaxSlideSpeed) * direction;
            // Both switches are needed on a repeated Init: StopMovement disables the component,
            // and a hit clears _shouldMove.
            self->SetEnabled(true);
            self->_shouldMove = true;
        });
}

void MultiplierController::Update() {
    if (_shouldMove)
        HorizontalMovement();
}

// The gate may run past a bound by one frame's travel before it turns back.
void MultiplierController::HorizontalMovement() {
    engine::Transform* t = transform();
    engine::Vector3 local = t->localPosition();
    local.x += _speed * engine::Time::deltaTime();
    t->SetLocalPosition(local);
    // The sign is set, not flipped: at 2.5 past the right bound the speed becomes -2.5 and stays
    // so even if the next frame still ends outside.
    if (local.x > SlideLimit)
        _speed = -std::fabs(_speed);
    else if (local.x < -SlideLimit)
        _speed = std::fabs(_speed);
}

void MultiplierController::StopMovement() {
    SetEnabled(false);
}

void MultiplierController::OnTriggerEnter(engine::Collider* other) {
    if (!other->CompareTag(PlayerMovement::PlayerTag))
        return;
    // Leaving the gate does not restart the slide; only the callback in Init sets this again.
    _shouldMove = false;
    // The swell keeps the gate's depth at its width, whatever its depth was.
    const engine::Vector3 swell{BounceScale * _initialScale.x, _initialScale.y,
                                BounceScale * _initialScale.x};
    // A stored scale of (2, 1, 0.5) swells to (2.4, 1, 2.4), and the second loop plays it back.
    engine::tween::DOScale(_view.get(), swell, BounceHalfDuration)
        .SetLoops(2, engine::tween::LoopType::Yoyo);
    if (_particle)
        _particle->Play();
    VibrationManager::OnHitMultiplier();
    if (WoodPlacer* placer = WoodPlacer::OfPlayerCollider(other)) {
        placer->SetIsOnMultiplier(true);
        placer->SetMultiplier(transform());
    }
}

void MultiplierController::OnTriggerExit(engine::Collider* other) {
    if (!other->CompareTag(PlayerMovement::PlayerTag))
        return;
    // Only the flag is cleared; the transform given through SetMultiplier is not taken back here.
    if (WoodPlacer* placer = WoodPlacer::OfPlayerCollider(other))
        placer->SetIsOnMultiplier(false);
}

}  // namespace Quorvel
