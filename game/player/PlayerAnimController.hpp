#pragma once

#include "engine/anim/Animator.hpp"
#include "engine/core/Color.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/tween/Tween.hpp"

namespace Quorvel {

// Drives the character's animation controller from the game's requests (run, stand, chop, get
// hit, die, win, upgrade), shows the axe in the hand, tints and swells the hand when it strikes a
// tree bare, and relays the chop animation's impact and end to the chopper as events. Footsteps
// of the run animation become light haptic pulses.
class PlayerAnimController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<PlayerAnimController>& t);

    // The moment of impact of each chop swing.
    engine::Event<> StartChoppingEvent;
    // A chop swing has ended.
    engine::Event<> FinishChoppingEvent;

    engine::Ref<engine::Animator> _animator;

    void PlayChoppingTree();
    void HitTree();
    void FinishChoppingTree();
    void PlayGetHit();
    void FinishGetHit();
    void OnPlayerKilled();
    void PlayRun();
    void PlayIdle();
    void PlayDeath();
    void PlayHitHand(bool shouldLoop);
    void StopHitHand(bool withAnim);
    float GetChoppingLayerWeight() const;
    void SetChoppingLayerWeight(float weight);
    void PlayUpgrade();
    void PlayWin();
    void Reset();
    void HideAxeOnBonus();
    void OnStep();

    void Awake() override;

private:
    void ShowAxe();
    void HideAxe();
    // x from 0 to 1: the colour runs from `from` to `to` and the swelling shape from 0 to 100.
    void SetHandLook(const engine::Color& from, const engine::Color& to, float x);
    void SetLayerWeight(int layer, float weight);
    void RegisterAnimationEvents();

    engine::Ref<engine::GameObject> _axe;
    engine::Ref<engine::GameObject> _axeParticle;
    engine::Ref<engine::SkinnedMeshRenderer> _hand;
    engine::Ref<engine::Material> _handMaterial;
    engine::Color _handInitialColor;
    engine::Color _handRedColor;
    engine::Color _handRed2Color;
    engine::Ref<engine::ParticleSystem> _upgradeParticle;
    engine::tween::Tween _hitHandTween;
    engine::tween::Tween _getHitTween;
    int _chopLayer = -1;
    int _hitLayer = -1;
    int _chopId = 0;
    int _getHitId = 0;
    int _runId = 0;
    int _idleId = 0;
    int _deathId = 0;
    int _winId = 0;
};

}  // namespace Quorvel
