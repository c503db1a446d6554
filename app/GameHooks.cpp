#include "app/GameHooks.hpp"

#include "app/RunReport.hpp"

#include <memory>
#include <vector>

#include "engine/content/ContentLoader.hpp"
#include "engine/core/Time.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/ui/Selectable.hpp"
#include "game/GameTypes.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/AutoplayInputController.hpp"
#include "game/player/MouseInputController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/player/RandomInputController.hpp"
#include "game/presentation/UIController.hpp"

namespace app {

namespace {

// Kept for the life of the run; each one ends by itself when the event's owner goes.
std::vector<engine::Subscription>& ReporterSubscriptions() {
    static std::vector<engine::Subscription> subscriptions;
    return subscriptions;
}

// Plays the flow as a player would: a short touch once the game waits for one, and a press of
// the popup's button once a popup shows. Steering comes from one of the game's input sources.
class AutoPlayer final : public engine::PointerSource {
public:
    void Poll(double, int screenWidth, int screenHeight,
              std::vector<engine::PointerEvent>& out) override {
        const float x = 0.5f * static_cast<float>(screenWidth);
        const float y = 0.3f * static_cast<float>(screenHeight);
        if (held_) {
            out.push_back({engine::PointerEvent::Type::Up, x, y});
            held_ = false;
            return;
        }
        if (PressPopupButton())
            return;
        Quorvel::GameManager* game = Quorvel::GameManager::Instance();
        // The game takes a touch only past its 30th frame.
        if (game && game->enabled() && engine::Time::frameCount() > 30) {
            out.push_back({engine::PointerEvent::Type::Down, x, y});
            held_ = true;
        }
    }

private:
    bool PressPopupButton() {
        Quorvel::UIController* ui = Quorvel::UIController::Instance();
        engine::GameObject* shown = nullptr;
        if (ui)
            for (engine::GameObject* popup : {ui->_gameOverPanel.get(), ui->_levelUpPanel.get()})
                if (popup && popup->activeInHierarchy()) {
                    shown = popup;
                    break;
                }
        if (!shown) {
            popup_ = {};
            button_ = {};
            return false;
        }
        // The button is looked up once each time a popup comes up, not on every frame it shows.
        if (shown != popup_.get()) {
            popup_ = shown;
            button_ = shown->GetComponentInChildren<engine::ui::Button>();
        }
        if (!button_)
            return false;
        button_->Press();
        return true;
    }

    bool held_ = false;
    engine::Ref<engine::GameObject> popup_;
    engine::Ref<engine::ui::Button> button_;
};

// Prints a line whenever another level has been loaded, once the frame that loaded it is drawn.
class LevelLoadReporter final : public engine::EngineSystem {
public:
    explicit LevelLoadReporter(std::ostream& out) : out_(out) {}

    void OnRender() override {
        Quorvel::LevelManager* levels = Quorvel::LevelManager::Instance();
        Quorvel::LevelEnvironment* loaded = levels ? levels->CurrentLevelEnvironment() : nullptr;
        if (!loaded || loaded == last_.get())
            return;
        last_ = loaded;
        out_ << "frame " << engine::Time::frameCount() << " level " << levels->CurrentLevelIndex()
             << " loaded " << loaded->gameObject()->name() << "\n"
             << std::flush;
    }

private:
    std::ostream& out_;
    engine::Ref<Quorvel::LevelEnvironment> last_;
};

}  // namespace

void RegisterGame() {
    engine::AddTypeNamePrefix("Quorvel::");
    Quorvel::RegisterGameTypes();
}

void AttachReporter(engine::Engine& engine, RunReport& report) {
    if (!engine.GetSystem<LevelLoadReporter>())
        engine.AddSystem<LevelLoadReporter>(report.out());
    auto& subscriptions = ReporterSubscriptions();
    subscriptions.clear();
    if (Quorvel::GameManager* game = Quorvel::GameManager::Instance())
        subscriptions.push_back(game->GameStateChangedEvent.Subscribe(
            [&report](Quorvel::GameState state) { report.State(Quorvel::GameStateName(state)); }));
    if (Quorvel::LevelManager* levels = Quorvel::LevelManager::Instance()) {
        // The level-up event carries the next level's index; the line names the one completed.
        subscriptions.push_back(levels->LevelUpEvent.Subscribe(
            [&report](int nextIndex) { report.LevelCompleted(nextIndex - 1); }));
        subscriptions.push_back(levels->LevelFailedEvent.Subscribe(
            [&report](int index) { report.LevelFailed(index); }));
    }
}

void DetachReporter() {
    ReporterSubscriptions().clear();
}

void CollectTotals(engine::Engine&, RunReport& report) {
    if (Quorvel::ScoreManager* score = Quorvel::ScoreManager::Instance()) {
        report.SetWood(score->WoodCount());
        report.SetAxes(score->AxeCount());
    }
}

namespace {

// The character steers from one of the game's own input sources (kept inactive in the scene)
// instead of the pointer, which only touches to start and presses the popups' buttons. Subscribed
// before it wakes, so its first tap reaches the movement. Returns what is missing, or "".
template <class Source>
std::string SteerFrom(engine::Engine& engine, const std::string& typeName,
                      const std::string& role) {
    auto* source = engine.FindObjectOfType<Source>(true);
    auto* movement = engine.FindObjectOfType<Quorvel::PlayerMovement>();
    if (!source)
        return "the content's scene has no " + typeName + " (" + role + ")";
    if (!movement)
        return "the content's scene has no PlayerMovement for " + role + " to steer";
    engine.SetPointerSource(std::make_shared<AutoPlayer>());
    if (auto* pointer = engine.FindObjectOfType<Quorvel::MouseInputController>())
        pointer->SetEnabled(false);
    movement->SetInputController(source);
    source->gameObject()->SetActive(true);
    return "";
}

}  // namespace

std::string SetRandomInput(engine::Engine& engine, uint32_t) {
    return SteerFrom<Quorvel::RandomInputController>(engine, "RandomInputController",
                                                     "the random player");
}

std::string SetAutoplayInput(engine::Engine& engine, const AutoplayStyle& style) {
    std::string missing = SteerFrom<Quorvel::AutoplayInputController>(
        engine, "AutoplayInputController", "the autoplayer");
    if (!missing.empty())
        return missing;
    auto* autoplay = engine.FindObjectOfType<Quorvel::AutoplayInputController>(true);
    autoplay->SetLine(style.line == AutoplayStyle::Line::NoChop  ? Quorvel::AutoplayLine::NoChop
                      : style.line == AutoplayStyle::Line::Hoard ? Quorvel::AutoplayLine::Hoard
                                                                 : Quorvel::AutoplayLine::Best);
    autoplay->SetPerson({style.reactionDelay, style.maxSideSpeed, style.misjudgeChance,
                         style.misjudgeTime, style.seed});
    return "";
}

std::string WindowTitle() {
    return Quorvel::kGameTitle;
}

int MaxStartLevel() {
    return Quorvel::LevelManager::MaxSavedLevelIndex;
}

void StartAtLevel(int index) {
    engine::PlayerPrefs::SetInt(Quorvel::LevelManager::CurrentLevelKey, index);
}

}  // namespace app
