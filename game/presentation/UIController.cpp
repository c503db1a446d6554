/*
 * Switches the overlay's panels and texts on direct calls from other code, and passes player input
 * on. Awake loads the stored haptics choice into the toggle before listening to it, so it has to
 * run before a click on the toggle can have an effect. The two popup buttons take one path,
 * closing the popups and then raising an event, and nothing here decides what follows. Required
 * parts are used without a null test, while the optional texts and picture are tested at each use.
 */
#include "game/presentation/UIController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <string>

#include "engine/platform/PlayerPrefs.hpp"
#include "game/presentation/LevelProgressController.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel {

void UIController::Reflect(engine::TypeBuilder<UIController>& t) {
    t.Field("_levelProgressController", &UIController::_levelProgressController).Required();
    t.Field("_hudPanel", &UIController::_hudPanel);
    t.Field("_levelUpPanel", &UIController::_levelUpPanel).Required();
    t.Field("_gameOverPanel", &UIController::_gameOverPanel).Required();
    t.Field("_tutorialPanel", &UIController::_tutorialPanel).Required();
    t.Field("_hapticBtn", &UIController::_hapticBtn).Required();
    t.Field("_hapticOn", &UIController::_hapticOn).Required();
    t.Field("_hapticOff", &UIController::_hapticOff).Required();
    t.Field("_woodCount", &UIController::_woodCount).Required();
    t.Field("_axeCount", &UIController::_axeCount).Required();
    t.Field("_levelUpMessage", &UIController::_levelUpMessage);
    t.Field("_gameOverMessage", &UIController::_gameOverMessage);
    t.Field("_gameOverIcon", &UIController::_gameOverIcon);
    // Registered by name so that the scene's buttons can be bound to them.
    t.Command("OnReplayBtnClick", &UIController::OnReplayBtnClick);
    t.Command("OnNextLevelBtnClick", &UIController::OnNextLevelBtnClick);
}

void UIController::Awake() {
    // An override replaces the base version, so the base step has to be called by hand.
    SingletonMB<UIController>::Awake();
    // Set before the callback is attached, so this does not count as a change; anything but an
    // exact 1 is off, and the call below rewrites it as 1 or 0.
    _hapticBtn->SetIsOnWithoutNotify(
        engine::PlayerPrefs::GetInt(VibrationManager::IsVibrationOn, 1) == 1);
    // The callback holds a bare `this`, so the subscription is kept as a member of the same
    // object.
    _hapticSubscription =
        _hapticBtn->onValueChanged.Subscribe([this](bool isOn) { OnHaptickBtnClicked(isOn); });
    // The silent set above raised nothing, so the icons and the vibration manager are brought in
    // line by hand.
    OnHaptickBtnClicked(_hapticBtn->isOn());
}

void UIController::ShowTutorial() {
    _tutorialPanel->SetActive(true);
}

void UIController::HideTutorial() {
    _tutorialPanel->SetActive(false);
}

void UIController::ShowGameOver() {
    _gameOverPanel->SetActive(true);
}

void UIController::ShowLevelUp() {
    // A game-over popup still open would otherwise stay up together with this one.
    _gameOverPanel->SetActive(false);
    _levelUpPanel->SetActive(true);
}

void UIController::SetReachedMultiplier(int xAmount) {
    if (!_levelUpMessage)
        return;
    // 3 gives "You made it to ×3!"; 0 or a negative number gives "Great run!".
    _levelUpMessage->SetText(xAmount > 0 ? "You made it to \u00d7" + std::to_string(xAmount) + "!"
                                         : std::string("Great run!"));
}

void UIController::SetGameOverCause(GameOverCause cause) {
    // These defaults serve None and any value outside the listed causes, so text and icon are both
    // set whatever comes in.
    const char* message = "Out of luck this time";
    const char* icon = "axe";
    switch (cause) {
        case GameOverCause::BrokeHand:
            message = "Your hand broke: no axes left";
            icon = "broken_axe";
            break;
        case GameOverCause::Sank:
            message = "You fell in the water";
            icon = "water";
            break;
        case GameOverCause::None:
            break;
    }
    if (_gameOverMessage)
        _gameOverMessage->SetText(message);
    // Tested apart from the message: a scene may have either one without the other.
    if (_gameOverIcon)
        _gameOverIcon->SetSprite(icon);
}

void UIController::SetLevel(int levelIndex) {
    // The index is passed on 0-based; no 1 is added here.
    _levelProgressController->SetLevelIndex(levelIndex);
}

void UIController::SetLevelProgress(float progress) {
    _levelProgressController->SetProgress(progress);
}

void UIController::SetWoodCount(int woodCount) {
    // Plain digits with no grouping or short form: 12500 shows as "12500".
    _woodCount->SetText(std::to_string(woodCount));
}

void UIController::SetAxeCount(int axeCount) {
    _axeCount->SetText(std::to_string(axeCount));
}

void UIController::OnReplayBtnClick() {
    // Closed before the event: a listener that opens a popup in answer would otherwise have it
    // shut again at once.
    DisableAllPopups();
    ReplaBtnClickedEvent.Invoke();
}

void UIController::OnNextLevelBtnClick() {
    DisableAllPopups();
    NextLevelBtnClickedEvent.Invoke();
}

// Leaves the tutorial and the HUD alone, and does no harm when both popups are already closed.
void UIController::DisableAllPopups() {
    _gameOverPanel->SetActive(false);
    _levelUpPanel->SetActive(false);
}

// Runs for the player's clicks and once from Awake; the opposite flags keep exactly one of the two
// icons active.
void UIController::OnHaptickBtnClicked(bool isOn) {
    _hapticOn->SetActive(isOn);
    _hapticOff->SetActive(!isOn);
    VibrationManager::OnHapticStateChanged(isOn);
}

}  // namespace Quorvel
