#pragma once

#include <vector>

#include "engine/core/Event.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/tween/Tween.hpp"
#include "game/player/PlayerComponent.hpp"

namespace Quorvel {

class AxeCollector;
class AxeViewController;
class PlayerAnimController;
class PlayerController;
class ScoreManager;
class TreeController;

// The character's chopping part, on a trigger volume in front of it. A tree whose piece enters
// the volume joins the swing; at the swing's impact each tree caught costs one axe and is
// chopped, or takes a bare-hand blow when no axe is left. The third bare-hand blow in a row
// breaks the hand and loses the level.
class Chopper : public PlayerComponent {
public:
    static void Reflect(engine::TypeBuilder<Chopper>& t);

    // From the frame after a swing starts until it ends.
    bool IsChopping() const { return !IsColliderEnabled(); }
    int GetHitCount() const { return _getHitCount; }
    const std::vector<engine::Ref<TreeController>>& TreesToChop() const { return _treesToChop; }

    // The unit direction the index-th piece of one chop is thrown in: the first two back toward
    // the character on the left and right, the others ahead.
    engine::Vector3 GetChopDirectionFromIndex(int index) const;
    void Reset();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerStay(engine::Collider* other) override;

private:
    void OnChoppingStarted();
    void OnChoppingFinished();
    void BreakHand();

    engine::Ref<PlayerAnimController> _playerAnimController;
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<AxeCollector> _axeCollector;
    engine::Ref<AxeViewController> _axeViewController;
    engine::Ref<ScoreManager> _scoreManager;
    engine::Ref<PlayerController> _playerController;
    int _getHitCount = 0;
    bool _shouldStartChopping = false;
    std::vector<engine::Ref<TreeController>> _treesToChop;
    engine::Subscription _startChoppingSubscription;
    engine::Subscription _finishChoppingSubscription;
};

}  // namespace Quorvel
