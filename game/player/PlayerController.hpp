#pragma once

#include <functional>

#include "engine/core/Event.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "game/core/SingletonMB.hpp"
#include "game/player/GameOverCause.hpp"

namespace Quorvel {

class ScoreManager;
class Chopper;
class GameManager;
class WoodCollector;
class AxeCollector;
class BagController;
class PlayerMovement;
class PlayerAnimController;
class WoodPlacer;

// The root of the character. It coordinates the character's parts at the moments that involve
// them all (a level load, the start of play, the two ways of losing, the finish line and the
// level-up) and reports the end of a level through its events.
//
// The parts are authored references on this component: the chopper, the wood and axe
// collectors, the bag sway, the bridge builder, the movement and the animation. A part missing
// from a character built for a test is skipped; the shipped character has them all.
class PlayerController : public SingletonMB<PlayerController> {
public:
    static void Reflect(engine::TypeBuilder<PlayerController>& t);

    engine::Event<> AttachToLastMultiplierEvent;
    engine::Event<> LevelFinishedEvent;
    engine::Event<> GameOverEvent;

    // Everything the character carries and does goes back to the start of a level.
    void Reset();
    // The player may steer.
    void EnableInput();
    // The hand broke on a tree with no axe left: the level is lost a second later.
    void OnBrokeHand();
    // The character has sunk: the level is lost now.
    void OnGetSink();
    // Enters bonus mode and exchanges the carried axes for wood; `callback` runs once that is
    // done and a second has passed.
    void OnReachedFinishLine(std::function<void()> callback);
    // Caught by the last multiplier gate passed in the bonus stage.
    void AttachToLastMultiplier();
    // Settled on that gate: the level is won, and reported a second later.
    void OnLevelUp();

    // How the level now being played was lost, or None while it is not.
    GameOverCause LastGameOverCause() const { return _gameOverCause; }
    // The amount of the gate the bonus run ended on, or 0 when it ended on none.
    int ReachedMultiplier() const;

    void Start() override;

private:
    engine::Routine ExchangeAxeWithWood(std::function<void()> callback);
    // The carried wood and axes disappear with their sway; the counters drop to 0 wood and the
    // one axe in the hand.
    void ClearCarriedItems();
    void RaiseLater(engine::Event<>& event);

    // Reused by every exchange, so an exchange makes no new waits.
    engine::WaitForSeconds _waitCameraDelay{1.0f};
    engine::WaitForSeconds _waitBonusLevelSpawnDelay{1.0f};
    engine::WaitForSeconds _waitDelay{0.05f};

    engine::Ref<Chopper> _chopper;
    engine::Ref<WoodCollector> _woodCollector;
    engine::Ref<AxeCollector> _axeCollector;
    engine::Ref<BagController> _bagController;
    engine::Ref<PlayerMovement> _playerMovement;
    engine::Ref<PlayerAnimController> _playerAnimController;
    engine::Ref<WoodPlacer> _woodPlacer;
    // Played once for every axe exchanged for wood at the finish line.
    engine::Ref<engine::ParticleSystem> _upgradeParticle;

    GameOverCause _gameOverCause = GameOverCause::None;

    engine::Ref<ScoreManager> _scoreManager;
    engine::Ref<GameManager> _gameManager;
};

}  // namespace Quorvel
