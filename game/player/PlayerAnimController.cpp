/*
 * Turns requests into animator parameters and layer weights, and animation events back into calls.
 * Awake looks up the layers and hashes and registers the handlers, so it must run before the other
 * methods. A chop makes a round trip: PlayChoppingTree raises the chop layer, animation events
 * call HitTree and FinishChoppingTree, and those invoke the events that subscribers wait for. The
 * hurt hand and the hit layer each have one tween field, whose old tween is killed before a new
 * one starts.
 */
#include "game/player/PlayerAnimController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/tween/Ease.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel {

namespace {
constexpr float HitLayerFadeDuration = 0.2f;
constexpr float HitHandDuration = 0.2f;
// One leg of the yoyo, so a full pulse out and back takes 0.6 seconds.
constexpr float HitHandLoopDuration = 0.3f;
constexpr float HandRecoverDuration = 0.2f;
// The hurt hand starts halfway between the two hurt colours.
constexpr float HitHandStart = 0.5f;
constexpr float MaxBlendShapeWeight = 100.0f;
}  // namespace

void PlayerAnimController::Reflect(engine::TypeBuilder<PlayerAnimController>& t) {
    t.Field("_animator", &PlayerAnimController::_animator);
    t.Field("_axe", &PlayerAnimController::_axe);
    t.Field("_axeParticle", &PlayerAnimController::_axeParticle);
    t.Field("_hand", &PlayerAnimController::_hand);
    t.Field("_handMaterial", &PlayerAnimController::_handMaterial);
    t.Field("_handInitialColor", &PlayerAnimController::_handInitialColor);
    t.Field("_handRedColor", &PlayerAnimController::_handRedColor);
    t.Field("_handRed2Color", &PlayerAnimController::_handRed2Color);
    t.Field("_upgradeParticle", &PlayerAnimController::_upgradeParticle);
    // Triggered by hand while authoring.
    t.Command("PlayChoppingTree", &PlayerAnimController::PlayChoppingTree);
    t.Command("FinishChoppingTree", &PlayerAnimController::FinishChoppingTree);
    t.Command("PlayRun", &PlayerAnimController::PlayRun);
    t.Command("PlayIdle", &PlayerAnimController::PlayIdle);
    t.Command("PlayDeath", &PlayerAnimController::PlayDeath);
    // The hand methods take a bool, so each lambda fixes one: a single strike here, an animated
    // recovery below.
    t.Command("PlayHitHand", [](PlayerAnimController& c) { c.PlayHitHand(false); });
    t.Command("StopHitHand", [](PlayerAnimController& c) { c.StopHitHand(true); });
    t.Command("PlayWin", &PlayerAnimController::PlayWin);
}

void PlayerAnimController::Awake() {
    if (_animator) {
        _chopLayer = _animator->GetLayerIndex("Chop");
        _hitLayer = _animator->GetLayerIndex("Hit");
    }
    _chopId = engine::Animator::StringToHash("Chop");
    _getHitId = engine::Animator::StringToHash("GetHit");
    _runId = engine::Animator::StringToHash("Run");
    _idleId = engine::Animator::StringToHash("Idle");
    _deathId = engine::Animator::StringToHash("Death");
    _winId = engine::Animator::StringToHash("Win");
    // The material may still hold a tint from earlier, so the normal colour is written before
    // play.
    if (_handMaterial)
        _handMaterial->SetColor(_handInitialColor);
    RegisterAnimationEvents();
}

// Events are matched by these strings, so renaming one here means renaming it in the animations
// too.
void PlayerAnimController::RegisterAnimationEvents() {
    if (!_animator)
        return;
    _animator->AddEventHandler("HitTree", this, [this] { HitTree(); });
    _animator->AddEventHandler("FinishChoppingTree", this, [this] { FinishChoppingTree(); });
    _animator->AddEventHandler("OnStep", this, [this] { OnStep(); });
    // Not called by the game itself; there for authored animation events.
    _animator->AddEventHandler("FinishGetHit", this, [this] { FinishGetHit(); });
    _animator->AddEventHandler("OnPlayerKilled", this, [this] { OnPlayerKilled(); });
    _animator->AddEventHandler("PlayUpgrade", this, [this] { PlayUpgrade(); });
}

void PlayerAnimController::SetLayerWeight(int layer, float weight) {
    if (_animator)
        _animator->SetLayerWeight(layer, weight);
}

void PlayerAnimController::ShowAxe() {
    if (_axe)
        _axe->SetActive(true);
    if (_axeParticle)
        _axeParticle->SetActive(false);
}

// The axe stays in the hand between swings: the axe view switches its models on and off.
void PlayerAnimController::HideAxe() {
    ShowAxe();
}

void PlayerAnimController::HideAxeOnBonus() {
    if (_axe)
        _axe->SetActive(false);
}

void PlayerAnimController::PlayChoppingTree() {
    ShowAxe();
    if (_animator)
        _animator->SetBool(_chopId, true);
    SetLayerWeight(_chopLayer, 1.0f);
}

void PlayerAnimController::HitTree() {
    StartChoppingEvent.Invoke();
}

// The event goes out last: a subscriber that starts the next chop from it would otherwise have its
// layer weight and bool cleared again.
void PlayerAnimController::FinishChoppingTree() {
    SetLayerWeight(_chopLayer, 0.0f);
    if (_animator)
        _animator->SetBool(_chopId, false);
    HideAxe();
    FinishChoppingEvent.Invoke();
}

void PlayerAnimController::PlayGetHit() {
    if (_animator)
        _animator->SetBool(_getHitId, true);
    if (_getHitTween)
        _getHitTween.Kill();
    // Always rises from 0, even when an earlier rise was cut short.
    _getHitTween =
        engine::tween::To([] { return 0.0f; }, [this](float w) { SetLayerWeight(_hitLayer, w); },
                          1.0f, HitLayerFadeDuration);
    _getHitTween.SetTarget(this);
}

void PlayerAnimController::FinishGetHit() {
    if (_animator)
        _animator->SetBool(_getHitId, false);
    if (_getHitTween)
        _getHitTween.Kill();
    // Fades from the weight the layer has now, so a rise cut short at 0.6 falls from 0.6 without a
    // jump.
    _getHitTween = engine::tween::To(
        [this] { return _animator ? _animator->GetLayerWeight(_hitLayer) : 0.0f; },
        [this](float w) { SetLayerWeight(_hitLayer, w); }, 0.0f, HitLayerFadeDuration);
    _getHitTween.SetTarget(this);
}

// Ends the chop without invoking FinishChoppingEvent, so subscribers get no end for a swing cut
// off here.
void PlayerAnimController::OnPlayerKilled() {
    SetLayerWeight(_hitLayer, 0.0f);
    if (_animator)
        _animator->SetBool(_chopId, false);
    HideAxe();
}

// PlayerMovement asks for a pose every frame, and a trigger stays set until a transition uses it.
// Clearing the opposite one first keeps a stale idle request from firing after the run has begun.
void PlayerAnimController::PlayRun() {
    if (!_animator)
        return;
    _animator->ResetTrigger(_idleId);
    _animator->SetTrigger(_runId);
}

void PlayerAnimController::PlayIdle() {
    if (!_animator)
        return;
    _animator->ResetTrigger(_runId);
    _animator->SetTrigger(_idleId);
}

// The hit layer is dropped at once so that it does not blend over the death pose.
void PlayerAnimController::PlayDeath() {
    SetLayerWeight(_hitLayer, 0.0f);
    if (_animator)
        _animator->SetTrigger(_deathId);
}

void PlayerAnimController::PlayWin() {
    if (_animator)
        _animator->SetTrigger(_winId);
}

void PlayerAnimController::PlayUpgrade() {
    if (_upgradeParticle) {
        _upgradeParticle->Stop();
        _upgradeParticle->Play();
    }
    if (_animator)
        _animator->SetTrigger("Upgrade");
}

// One x drives tint and swelling together: 0.5 gives the midway colour and a shape weight of 50.
// With equal colours only the swelling depends on x.
void PlayerAnimController::SetHandLook(const engine::Color& from, const engine::Color& to,
                                       float x) {
    if (_handMaterial)
        _handMaterial->SetColor(engine::Color::Lerp(from, to, x));
    if (_hand)
        _hand->SetBlendShapeWeight(0, MaxBlendShapeWeight * x);
}

void PlayerAnimController::PlayHitHand(bool shouldLoop) {
    // Only one hand tween may run: an earlier one left running (two trees struck bare in one
    // swing) would be out of reach of StopHitHand and Reset, and a looping one would keep the
    // hand pulsing for good. The newer tween would overwrite its look anyway.
    if (_hitHandTween)
        _hitHandTween.Kill();
    // A single strike runs x from 0.5 to 1, the shape from 50 to 100, and leaves the hand there
    // until StopHitHand brings it back.
    _hitHandTween =
        engine::tween::To([] { return HitHandStart; },
                          [this](float x) { SetHandLook(_handRedColor, _handRed2Color, x); }, 1.0f,
                          shouldLoop ? HitHandLoopDuration : HitHandDuration);
    _hitHandTween.SetTarget(this);
    // Minus one repeats without end. The yoyo swings x between 0.5 and 1, so the hand never falls
    // below half swollen while it pulses.
    if (shouldLoop)
        _hitHandTween.SetLoops(-1, engine::tween::LoopType::Yoyo);
    _hitHandTween.SetEase(engine::tween::Ease::InOutCubic);
    PlayGetHit();
}

// The running tween is killed in both modes, since a looping one would overwrite whatever look is
// set here.
void PlayerAnimController::StopHitHand(bool withAnim) {
    if (_hitHandTween)
        _hitHandTween.Kill();
    if (!withAnim) {
        SetHandLook(_handInitialColor, _handInitialColor, 0.0f);
        return;
    }
    // From the fully hurt hand this continues the hurt colour and fades back to normal.
    const float from = _hand ? _hand->GetBlendShapeWeight(0) / MaxBlendShapeWeight : 0.0f;
    // The start is captured as a number because the tween itself changes the weight it was read
    // from. A weight of 80 gives 0.8, and both tint and swelling run from there to 0.
    _hitHandTween =
        engine::tween::To([from] { return from; },
                          [this](float x) { SetHandLook(_handInitialColor, _handRed2Color, x); },
                          0.0f, HandRecoverDuration);
    _hitHandTween.SetTarget(this);
    _hitHandTween.SetEase(engine::tween::Ease::InOutCubic);
}

float PlayerAnimController::GetChoppingLayerWeight() const {
    return _animator ? _animator->GetLayerWeight(_chopLayer) : 0.0f;
}

// Writes the hit layer as well as the chop layer, while the getter above reads the chop layer
// alone.
void PlayerAnimController::SetChoppingLayerWeight(float weight) {
    SetLayerWeight(_chopLayer, weight);
    SetLayerWeight(_hitLayer, weight);
}

void PlayerAnimController::OnStep() {
    VibrationManager::OnStep();
}

// The hand is reset without animation, which leaves no recovery tween running into the new level.
void PlayerAnimController::Reset() {
    StopHitHand(false);
    // The hit layer's fade is one of this component's tweens: a level load cuts it short too,
    // or it would keep writing the layer after the rebind.
    if (_getHitTween)
        _getHitTween.Kill();
    // Also brings back the axe that HideAxeOnBonus switched off.
    HideAxe();
    if (_animator)
        _animator->Rebind();
}

}  // namespace Quorvel
