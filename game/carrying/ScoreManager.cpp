/*
 * Holds the wood and axe totals and sends a total to the UI controller right after changing it.
 * The field is changed first and ShowWood or ShowAxes called second, so the display receives the
 * new total, not the difference. Awake has to fetch the UI controller before any of this runs.
 */
#include "game/carrying/ScoreManager.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/presentation/UIController.hpp"

namespace Quorvel {

void ScoreManager::Reflect(engine::TypeBuilder<ScoreManager>& t) {
    t.Field("_woodCount", &ScoreManager::_woodCount).ReadOnly();
    t.Field("_axeCount", &ScoreManager::_axeCount).ReadOnly();
}

void ScoreManager::Awake() {
    SingletonMB<ScoreManager>::Awake();
    _uiController = UIController::Instance();
}

void ScoreManager::Start() {
    // Puts the totals on display even if nothing has changed them yet.
    ShowWood();
    ShowAxes();
}

void ScoreManager::AddWood(int count) {
    _woodCount += count;
    ShowWood();
}

void ScoreManager::ConsumeWood(int count) {
    _woodCount -= count;
    ShowWood();
}

void ScoreManager::AddAxe(int count) {
    _axeCount += count;
    ShowAxes();
}

void ScoreManager::ConsumeAxe(int count) {
    _axeCount -= count;
    ShowAxes();
}

void ScoreManager::ResetWoodCount() {
    _woodCount = 0;
    ShowWood();
}

void ScoreManager::ResetAxeCount() {
    _axeCount = 1;
    ShowAxes();
}

void ScoreManager::ShowWood() {
    _uiController->SetWoodCount(_woodCount);
}

void ScoreManager::ShowAxes() {
    _uiController->SetAxeCount(_axeCount);
}

}  // namespace Quorvel
