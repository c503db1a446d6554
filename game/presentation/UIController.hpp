#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "game/core/SingletonMB.hpp"
#include "game/player/GameOverCause.hpp"

namespace Quorvel {

class LevelProgressController;

// The screen overlay: the HUD (level, progress, wood and axe counters, haptics switch), the
// tutorial prompt and the two popups. It shows what it is told, reports the popups' buttons as
// events and keeps the haptics choice through the vibration manager.
class UIController : public SingletonMB<UIController> {
public:
    static void Reflect(engine::TypeBuilder<UIController>& t);

    // Raised after the popups have closed.
    engine::Event<> ReplaBtnClickedEvent;
    engine::Event<> NextLevelBtnClickedEvent;

    void ShowTutorial();
    void HideTutorial();
    // The level-up popup is left as it is.
    void ShowGameOver();
    void ShowLevelUp();
    // What the popups say of the level's end: the gate the bonus run ended on (×N; 0 for none)
    // and how the level was lost. Each writes its popup's message, when the popup has one.
    void SetReachedMultiplier(int xAmount);
    void SetGameOverCause(GameOverCause cause);
    // The level number shown to the player: the 0-based index + 1.
    void SetLevel(int levelIndex);
    void SetLevelProgress(float progress);
    void SetWoodCount(int woodCount);
    void SetAxeCount(int axeCount);

    // The popups' buttons, bound in the scene.
    void OnReplayBtnClick();
    void OnNextLevelBtnClick();

    void Awake() override;

    engine::Ref<LevelProgressController> _levelProgressController;
    engine::Ref<engine::GameObject> _hudPanel;
    engine::Ref<engine::GameObject> _levelUpPanel;
    engine::Ref<engine::GameObject> _gameOverPanel;
    engine::Ref<engine::GameObject> _tutorialPanel;
    engine::Ref<engine::ui::Toggle> _hapticBtn;
    engine::Ref<engine::GameObject> _hapticOn;
    engine::Ref<engine::GameObject> _hapticOff;
    engine::Ref<engine::ui::Text> _woodCount;
    engine::Ref<engine::ui::Text> _axeCount;
    // The popups' messages and the game-over popup's picture; a scene may leave them out.
    engine::Ref<engine::ui::Text> _levelUpMessage;
    engine::Ref<engine::ui::Text> _gameOverMessage;
    engine::Ref<engine::ui::Image> _gameOverIcon;

private:
    void DisableAllPopups();
    void OnHaptickBtnClicked(bool isOn);

    engine::Subscription _hapticSubscription;
};

}  // namespace Quorvel
