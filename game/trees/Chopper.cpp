/*
 * Runs each swing as a cycle driven by trigger contacts and animation events. OnTriggerStay
 * gathers trees and starts the animation, the next Update closes the trigger, the start event
 * settles the cost of each gathered tree, and the finish event reopens the trigger and empties the
 * list. `_getHitCount` carries over between swings until a paid chop or Reset clears it. At three
 * the finish event does nothing, so the trigger stays closed until Reset.
 */
#include "game/trees/Chopper.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "game/carrying/AxeCollector.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/trees/AxeViewController.hpp"
#include "game/trees/TreeController.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel {

namespace {
// Bare-hand blows in a row that break the hand.
constexpr int BrokenHandBlows = 3;
// The dying character sinks to this height while the chop layers fade out.
constexpr float BrokenHandHeight = 0.1f;
// Shared by the sinking and the layer fade, so both end together.
constexpr float BrokenHandDuration = 0.2f;
}  // namespace

void Chopper::Reflect(engine::TypeBuilder<Chopper>& t) {
    ReflectPlayerComponent(t);
    t.Field("_playerAnimController", &Chopper::_playerAnimController).Required();
    t.Field("_rigidbody", &Chopper::_rigidbody).Required();
    t.Field("_axeCollector", &Chopper::_axeCollector).Required();
    t.Field("_axeViewController", &Chopper::_axeViewController).Required();
    t.Field("_getHitCount", &Chopper::_getHitCount).ReadOnly();
    t.Command("Reset", &Chopper::Reset);
}

void Chopper::Awake() {
    // A swing seldom catches more than a few trees; room for them up front.
    _treesToChop.reserve(8);
    // Both halves of the swing hang on this controller's events; without it there is nothing to
    // subscribe to.
    if (!_playerAnimController)
        return;
    _startChoppingSubscription =
        _playerAnimController->StartChoppingEvent.Subscribe([this] { OnChoppingStarted(); });
    _finishChoppingSubscription =
        _playerAnimController->FinishChoppingEvent.Subscribe([this] { OnChoppingFinished(); });
}

void Chopper::Start() {
    _scoreManager = ScoreManager::Instance();
    _playerController = PlayerController::Instance();
}

void Chopper::OnDestroy() {
    // The callbacks hold a bare `this`, so they must not outlast the chopper.
    _startChoppingSubscription.reset();
    _finishChoppingSubscription.reset();
}

void Chopper::OnTriggerStay(engine::Collider* other) {
    if (!other || !other->gameObject()->CompareTag(WoodController::WoodTag))
        return;
    auto* wood = other->GetComponent<WoodController>();
    TreeController* tree = wood ? wood->TreeController() : nullptr;
    if (!tree)
        return;
    // A tree can be reported again through another of its pieces or a lasting contact. Listed
    // twice, it would cost two axes in one swing.
    if (std::any_of(_treesToChop.begin(), _treesToChop.end(),
                    [tree](const engine::Ref<TreeController>& t) { return t == tree; }))
        return;
    // Every tree touched in the same frame joins one swing.
    if (!_shouldStartChopping) {
        _playerAnimController->PlayChoppingTree();
        if (_axeViewController)
            _axeViewController->StartSwingTrail();
    }
    _shouldStartChopping = true;
    _treesToChop.emplace_back(tree);
}

void Chopper::Update() {
    if (!_shouldStartChopping)
        return;
    _shouldStartChopping = false;
    // Closed only now, so trees touched before this Update could still join; afterwards none can
    // enter the list in mid-swing.
    SetColliderEnabled(false);
}

void Chopper::OnChoppingStarted() {
    // The loop walks the live list, so nothing called from it may add to or clear `_treesToChop`.
    for (const auto& treeRef : _treesToChop) {
        // A broken hand strikes nothing more: the level ends once, however many trees the
        // swing caught.
        if (_getHitCount >= BrokenHandBlows)
            break;
        TreeController* tree = treeRef.get();
        // The tree may have gone between the touch and the impact; it then costs neither an axe
        // nor a blow.
        if (!tree)
            continue;
        // Read again for each tree: with two axes and three trees, two are chopped and the third
        // takes blow 1. Without a score manager every tree takes the bare-hand path.
        if (_scoreManager && _scoreManager->AxeCount() > 0) {
            // Only blows in a row count, so a paid chop starts the count again.
            _getHitCount = 0;
            _scoreManager->ConsumeAxe(1);
            if (_axeCollector)
                _axeCollector->ConsumeAxe(1, nullptr, true);
            tree->OnChoppingWoodStarted(this);
            continue;
        }
        // From 2 this reaches 3, so BreakHand runs and the test at the top of the loop ends the
        // swing's remaining trees.
        ++_getHitCount;
        tree->OnPlayerHandHitTree();
        if (_getHitCount < BrokenHandBlows)
            _playerAnimController->PlayHitHand(false);
        else
            BreakHand();
    }
    // The axe in the hand has been spent (or there was none) until the swing ends.
    if (_axeViewController)
        _axeViewController->DisableAllAxes();
}

void Chopper::BreakHand() {
    _playerAnimController->PlayHitHand(true);
    // OR-ing keeps the constraints already set and adds the position freeze, so physics no longer
    // moves the body while the tween below lowers the character.
    if (_rigidbody)
        _rigidbody->SetConstraints(_rigidbody->constraints() |
                                   engine::RigidbodyConstraints::FreezePosition);
    SetColliderEnabled(false);
    SetEnabled(false);
    _playerAnimController->PlayDeath();
    if (_playerController)
        engine::tween::DOMoveY(_playerController->transform(), BrokenHandHeight,
                               BrokenHandDuration);
    // The fade's callbacks hold their own reference and test it on each call, so they depend
    // neither on this chopper nor on the controller staying alive.
    engine::Ref<PlayerAnimController> anim = _playerAnimController;
    engine::tween::To([anim] { return anim ? anim->GetChoppingLayerWeight() : 0.0f; },
                      [anim](float weight) {
                          if (anim)
                              anim->SetChoppingLayerWeight(weight);
                      },
                      0.0f, BrokenHandDuration)
        .SetTarget(anim.get());
    // Reported last, when the chopper is already shut down and the death animation has been
    // started.
    if (_playerController)
        _playerController->OnBrokeHand();
}

void Chopper::OnChoppingFinished() {
    // The finish event can still arrive after the hand broke; going on would reopen the trigger on
    // a dying character.
    if (_getHitCount >= BrokenHandBlows)
        return;
    SetColliderEnabled(true);
    _treesToChop.clear();
    // With no axe left the models stay hidden, and the next swing is visibly bare-handed.
    if (_scoreManager && _scoreManager->AxeCount() > 0 && _axeViewController)
        _axeViewController->SetDefaultAxe();
    // Here the count is 0, 1 or 2; anything above 0 means the last strike was bare-handed, as a
    // paid chop sets it to 0.
    if (_getHitCount >= 1)
        _playerAnimController->StopHitHand(true);
}

// With right (1, 0, 0) and forward (0, 0, 1), index 0 gives (-2, 0, -1), about (-0.89, 0, -0.45)
// once normalized. Any index other than 0 to 2 takes the last direction. Right and forward are
// perpendicular, so the sum is not zero.
engine::Vector3 Chopper::GetChopDirectionFromIndex(int index) const {
    const engine::Vector3 r = transform()->right();
    const engine::Vector3 f = transform()->forward();
    engine::Vector3 direction;
    switch (index) {
        case 0:
            direction = r * -2.0f - f;
            break;
        case 1:
            direction = r * 2.0f - f;
            break;
        case 2:
            direction = f - r;
            break;
        default:
            direction = r + f;
            break;
    }
    return direction.normalized();
}

// Works after a broken hand as well as in mid-swing. Clearing the pending flag matters: the next
// Update would otherwise close the trigger just opened. The axe is shown without looking at the
// axe count.
void Chopper::Reset() {
    SetColliderEnabled(true);
    SetEnabled(true);
    _getHitCount = 0;
    _shouldStartChopping = false;
    _treesToChop.clear();
    if (_axeViewController)
        _axeViewController->SetDefaultAxe();
}

}  // namespace Quorvel
