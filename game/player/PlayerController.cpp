#include "game/player/PlayerController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/physics/Collider.hpp"
#include "engine/tween/Tween.hpp"
#include "game/carrying/AxeCollector.hpp"
#include "game/carrying/BagController.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/carrying/WoodCollector.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/core/GameManager.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/trees/Chopper.hpp"

namespace Quorvel {

namespace {
// The pause between losing or winning and the report that ends the level.
constexpr float EndOfLevelReportDelay = 1.0f;
// Every carried axe is worth this much wood at the finish line.
constexpr int WoodPerAxe = 4;
}  // namespace

void PlayerController::Reflect(engine::TypeBuilder<PlayerController>& t) {
    t.Field("_chopper", &PlayerController::_chopper);
    t.Field("_woodCollector", &PlayerController::_woodCollector);
    t.Field("_axeCollector", &PlayerController::_axeCollector);
    t.Field("_bagController", &PlayerController::_bagController);
    t.Field("_playerMovement", &PlayerController::_playerMovement);
    t.Field("_playerAnimController", &PlayerController::_playerAnimController);
    t.Field("_woodPlacer", &PlayerController::_woodPlacer);
    t.Field("_upgradeParticle", &PlayerController::_upgradeParticle);
    // Without one the character falls through the ground; the chopper's trigger does not hold it.
    t.TreeHolds<engine::Collider>("a solid collider (not a trigger)", "",
                                  [](const engine::Collider& c) { return !c.isTrigger(); });
    t.Command("OnBrokeHand", &PlayerController::OnBrokeHand);
    t.Command("OnLevelUp", &PlayerController::OnLevelUp);
}

void PlayerController::Start() {
    _scoreManager = ScoreManager::Instance();
    _gameManager = GameManager::Instance();
}

// Order: chopper, wood collector, axe collector, bag, bridge builder, movement. The bridge builder
// lifts the position freeze before the movement puts the character back at its start.
void PlayerController::Reset() {
    _gameOverCause = GameOverCause::None;
    if (_chopper)
        _chopper->Reset();
    ClearCarriedItems();
    if (_woodPlacer)
        _woodPlacer->Reset();
    if (_playerMovement)
        _playerMovement->Reset();
}

// The movement switches itself and its input source on.
void PlayerController::EnableInput() {
    if (_playerMovement)
        _playerMovement->EnableInput();
}

void PlayerController::OnBrokeHand() {
    _gameOverCause = GameOverCause::BrokeHand;
    if (_playerMovement)
        _playerMovement->DisableInput();
    ClearCarriedItems();
    RaiseLater(GameOverEvent);
}

void PlayerController::OnGetSink() {
    _gameOverCause = GameOverCause::Sank;
    GameOverEvent.Invoke();
}

// The movement enters bonus mode (position frozen, input off, wider steering) before the
// exchange, whose first step runs now.
void PlayerController::OnReachedFinishLine(std::function<void()> callback) {
    if (_playerMovement)
        _playerMovement->SetBonusMode();
    StartCoroutine(ExchangeAxeWithWood(std::move(callback)));
}

engine::Routine PlayerController::ExchangeAxeWithWood(std::function<void()> callback) {
    _gameManager->SetCurrentGameState(GameState::Bonus);
    // Only the axes shown in the column are exchanged; the hand's axe is put away below.
    while (_axeCollector && _axeCollector->CollectedCount() > 0) {
        _scoreManager->ConsumeAxe(1);
        _axeCollector->ConsumeAxe(1, {}, false);
        for (int i = 0; i < WoodPerAxe; ++i) {
            if (_woodCollector)
                _woodCollector->AddExtraWoods(1);
            co_await _waitDelay;
        }
        if (_upgradeParticle)
            _upgradeParticle->Play();
    }
    if (_playerAnimController)
        _playerAnimController->HideAxeOnBonus();
    co_await _waitCameraDelay;
    if (callback)
        callback();
    co_await _waitBonusLevelSpawnDelay;
    _gameManager->SetCurrentGameState(GameState::BonusStarted);
    if (_playerMovement) {
        _playerMovement->UnlockPlayerPosition();
        _playerMovement->EnableInput();
    }
}

void PlayerController::AttachToLastMultiplier() {
    AttachToLastMultiplierEvent.Invoke();
}

void PlayerController::OnLevelUp() {
    _gameManager->SetCurrentGameState(GameState::Completed);
    if (_playerAnimController)
        _playerAnimController->PlayWin();
    if (_playerMovement)
        _playerMovement->DisableInput();
    ClearCarriedItems();
    RaiseLater(LevelFinishedEvent);
}

int PlayerController::ReachedMultiplier() const {
    engine::Transform* gate = _woodPlacer ? _woodPlacer->Multiplier() : nullptr;
    const MultiplierController* multiplier =
        gate ? gate->gameObject()->GetComponent<MultiplierController>() : nullptr;
    return multiplier ? multiplier->Amount() : 0;
}

void PlayerController::ClearCarriedItems() {
    if (_woodCollector)
        _woodCollector->Reset();
    if (_axeCollector)
        _axeCollector->Reset();
    if (_bagController)
        _bagController->Reset();
}

void PlayerController::RaiseLater(engine::Event<>& event) {
    // On time that ignores the time scale; never cancelled by Reset, since no control that loads
    // a level is offered before the report arrives.
    engine::Ref<PlayerController> self(this);
    engine::tween::DelayedCall(
        EndOfLevelReportDelay,
        [self, &event] {
            if (self)
                event.Invoke();
        },
        true);
}

}  // namespace Quorvel
