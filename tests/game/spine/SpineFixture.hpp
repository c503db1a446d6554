/*
 * Builds a whole game scene in code, so that tests can play through levels with in-memory
 * preferences and recorded haptics and analytics. The fixture's constructor installs those
 * devices; Build then makes the templates, creates and wires the components while Awake is held
 * back, and wakes all the trees together. After that a test steps frames, sends touches and looks
 * at the result through SpineScene. The scene holds plain pointers to objects that live in the
 * engine, so they are good only as long as that engine: Relaunch replaces it and clears them, and
 * Build must run again.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.hpp"
#include "engine/content/FieldCodec.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Clock.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "game/GameTypes.hpp"
#include "game/analytics/AnalyticsManager.hpp"
#include "game/analytics/PublisherAnalyticsHandler.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/LevelDataProvider.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelLoader.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/CameraFollower.hpp"
#include "game/player/PlayerController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/presentation/LevelProgressController.hpp"
#include "game/presentation/TextFlierManager.hpp"
#include "game/presentation/UIController.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel::testing {

// Sets a component's private authored fields through the registry, as content does; a reference
// names a key of `refs`.
class FieldAuthoring final : public engine::ReadContext {
public:
    explicit FieldAuthoring(std::map<std::string, engine::Object*> refs) : refs_(std::move(refs)) {}
    // Records a failure without stopping, so one reading pass can report several bad fields.
    void Error(const std::string& message) override { ADD_FAILURE() << message; }
    void PushPath(const std::string&) override {}
    void PopPath() override {}
    // Resolves the reference at once instead of deferring it, so the map must already hold the
    // object. An unknown name and an object that assign refuses both fail the test; the lookup is
    // tested first because the end iterator must not be dereferenced.
    void DeferReference(const std::string& reference, const char*,
                        std::function<bool(engine::Object*)> assign) override {
        auto it = refs_.find(reference);
        if (it == refs_.end() || !assign(it->second))
            ADD_FAILURE() << "no object of the wanted type for " << reference;
    }

    // The type is looked up by the static type T, so pass the concrete component and not a
    // reference to its base, and register the game types first. ASSERT_NE needs a void function
    // and leaves only this one: for an unregistered type the test fails but the caller runs on
    // with the fields unset.
    template <class T>
    static void Author(T& component, const std::string& json,
                       std::map<std::string, engine::Object*> refs) {
        const engine::TypeInfo* info = engine::Registry::Instance().Find(typeid(T));
        ASSERT_NE(info, nullptr);
        FieldAuthoring ctx(std::move(refs));
        engine::ReadFields(info->fields, &component, engine::Json::parse(json), ctx, "component");
    }

private:
    std::map<std::string, engine::Object*> refs_;
};

// Every scene-wide manager, the character's root, the camera with its three markers, the HUD and
// popups, the level container and a list of level templates whose finish line stands at z 10.
struct SpineScene {
    GameManager* game = nullptr;
    LevelManager* levels = nullptr;
    LevelLoader* loader = nullptr;
    LevelDataProvider* provider = nullptr;
    TextFlierManager* fliers = nullptr;
    ScoreManager* score = nullptr;
    AnalyticsManager* analytics = nullptr;
    PlayerController* player = nullptr;
    // Only with SceneOptions::withMovement.
    PlayerMovement* movement = nullptr;
    engine::Rigidbody* body = nullptr;
    CameraFollower* camera = nullptr;
    engine::Transform* startingMarker = nullptr;
    engine::Transform* bonusMarker = nullptr;
    engine::Transform* bonusEndMarker = nullptr;
    engine::Transform* levelContainer = nullptr;
    // In level order: entry i is the template named "Level" plus i, and the provider's list is
    // filled in the same order.
    std::vector<engine::GameObject*> levelTemplates;
    engine::GameObject* flierTemplate = nullptr;

    UIController* ui = nullptr;
    LevelProgressController* progress = nullptr;
    engine::ui::Slider* slider = nullptr;
    engine::ui::Text* levelText = nullptr;
    engine::ui::Text* woodText = nullptr;
    engine::ui::Text* axeText = nullptr;
    engine::ui::Toggle* hapticToggle = nullptr;
    engine::GameObject* hapticOn = nullptr;
    engine::GameObject* hapticOff = nullptr;
    engine::GameObject* tutorial = nullptr;
    engine::GameObject* gameOver = nullptr;
    engine::GameObject* levelUp = nullptr;
};

struct SceneOptions {
    int levelCount = 3;
    float finishLineZ = 10.0f;
    // Off: no analytics relay and no handler in the scene.
    bool withAnalytics = true;
    // On: the character has a body and the movement, set on its root as content sets them.
    bool withMovement = false;
};

class SpineTest : public engine::testing::EngineFixture {
protected:
    SpineTest() {
        // Author finds types through the registry, so they must be registered before a scene is
        // built.
        RegisterGameTypes();
        prefs_ = std::make_shared<engine::MemoryPreferences>();
        engine::PlayerPrefs::SetStore(prefs_);
        haptics_ = std::make_shared<engine::RecordingHaptics>();
        engine::Haptics::SetBackend(haptics_);
        analytics_ = std::make_shared<engine::RecordingAnalytics>();
        engine::Analytics::SetBackend(analytics_);
        VibrationManager::ClearFrameFlag();
    }
    ~SpineTest() override {
        // The engine goes first, while the in-memory devices are still installed, so whatever
        // components do as they are torn down still reaches them. Left to the base class, it would
        // be destroyed after the devices were taken away.
        engine_.reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Haptics::SetBackend(nullptr);
        engine::Analytics::SetBackend(nullptr);
        // Nothing here sets a clock; this undoes one that a test may have set.
        engine::LocalTime::SetClock(nullptr);
        VibrationManager::ClearFrameFlag();
    }

    // Closes the game and opens it again: a fresh engine, the same preferences and devices.
    void Relaunch() {
        // Destroyed before the new engine is made: make_unique runs before the assignment, so
        // without this line two engines would exist for a moment.
        engine_.reset();
        VibrationManager::ClearFrameFlag();
        engine_ = std::make_unique<engine::Engine>();
        // The pointer source was given to the old engine, so the new one must be given it again or
        // touches would not arrive.
        engine_->SetPointerSource(pointer_);
        scene_ = {};
    }

    // Only a root is created as a template. A child is an ordinary object that belongs to the
    // template through its parent.
    engine::GameObject* MakeTemplate(const std::string& name, engine::Transform* parent = nullptr) {
        if (!parent)
            return engine().CreateTemplate(name);
        return engine().CreateGameObject(name, parent);
    }

    engine::GameObject* MakeLevelTemplate(const std::string& name, float finishLineZ) {
        engine::GameObject* root = MakeTemplate(name);
        auto* level = root->AddComponent<LevelEnvironment>();
        engine::GameObject* finish = MakeTemplate("FinishLine", root->transform());
        finish->transform()->SetLocalPosition({0.0f, 0.0f, finishLineZ});
        level->_finishLine = finish->transform();
        return root;
    }

    // Adds the RectTransform before the UI component that relies on it. Use it once per object: a
    // further component, such as the toggle beside the haptic image, goes on with plain
    // AddComponent, or a second RectTransform would be added.
    template <class T>
    static T* Ui(engine::GameObject* o) {
        o->AddComponent<engine::ui::RectTransform>();
        return o->AddComponent<T>();
    }

    // Call it once per engine. A second call would append to the same template list, so with three
    // levels the new provider would be given six, and a second set of managers would stand beside
    // the first.
    SpineScene& Build(const SceneOptions& options = {}) {
        SpineScene& s = scene_;
        for (int i = 0; i < options.levelCount; ++i)
            s.levelTemplates.push_back(
                MakeLevelTemplate("Level" + std::to_string(i), options.finishLineZ));
        s.flierTemplate = MakeTemplate("FlyerText");
        s.flierTemplate->AddComponent<engine::TextMesh>();

        // Every parentless object made below, other than the templates, must be added here, as
        // this list is what gets woken at the end.
        std::vector<engine::GameObject*> roots;
        {
            // Holds Awake back until the closing brace, so the fields can be assigned after
            // AddComponent and still be set when Awake runs.
            engine::Engine::AwakeSuspension suspend(engine());

            engine::GameObject* managers = Make("Managers");
            roots.push_back(managers);
            s.game = managers->AddComponent<GameManager>();
            s.levels = managers->AddComponent<LevelManager>();
            s.loader = managers->AddComponent<LevelLoader>();
            s.provider = managers->AddComponent<LevelDataProvider>();
            s.fliers = managers->AddComponent<TextFlierManager>();
            s.score = managers->AddComponent<ScoreManager>();
            managers->AddComponent<VibrationManager>();
            if (options.withAnalytics) {
                s.analytics = managers->AddComponent<AnalyticsManager>();
                s.analytics->_levelManager = s.levels;
                managers->AddComponent<PublisherAnalyticsHandler>();
            }
            s.levels->_levelLoader = s.loader;
            s.levels->_levelDataProvider = s.provider;
            for (engine::GameObject* t : s.levelTemplates)
                s.provider->_levelData.push_back({t->GetComponent<LevelEnvironment>()});
            s.fliers->_flyerTextPrefab = s.flierTemplate->transform();

            engine::GameObject* player = Make("Player");
            roots.push_back(player);
            if (options.withMovement) {
                s.body = player->AddComponent<engine::Rigidbody>();
                // The scene has no ground, so with gravity on the body would fall.
                s.body->SetUseGravity(false);
                s.movement = player->AddComponent<PlayerMovement>();
                FieldAuthoring::Author(*s.movement, R"({"_rigidbody": "body"})",
                                       {{"body", s.body}});
            }
            s.player = player->AddComponent<PlayerController>();
            if (options.withMovement)
                FieldAuthoring::Author(*s.player, R"({"_playerMovement": "movement"})",
                                       {{"movement", s.movement}});

            engine::GameObject* camera = Make("Main Camera");
            roots.push_back(camera);
            camera->SetTag("MainCamera");
            camera->transform()->SetPosition({0.0f, 5.0f, -8.0f});
            s.camera = camera->AddComponent<CameraFollower>();
            s.camera->_target = player->transform();
            auto marker = [&](const char* name, engine::Vector3 p, engine::Vector3 euler) {
                engine::GameObject* m = Make(name);
                roots.push_back(m);
                m->transform()->SetPosition(p);
                m->transform()->SetEulerAngles(euler);
                return m->transform();
            };
            s.startingMarker = marker("StartingPosition", {0.0f, 5.0f, -8.0f}, {30.0f, 0.0f, 0.0f});
            s.bonusMarker = marker("BonusPosition", {0.0f, 8.0f, -12.0f}, {40.0f, 0.0f, 0.0f});
            // 330 degrees is the same heading as -30. A blend of the raw angles from 0 would swing
            // 330 degrees, while the shortest turn is 30.
            s.bonusEndMarker =
                marker("BonusEndPosition", {3.0f, 3.0f, -6.0f}, {20.0f, 330.0f, 0.0f});
            s.camera->_startingPosition = s.startingMarker;
            s.camera->_bonusPosition = s.bonusMarker;
            s.camera->_bonusEndPosition = s.bonusEndMarker;

            engine::GameObject* container = Make("Levels");
            roots.push_back(container);
            s.levelContainer = container->transform();
            s.loader->_levelContainer = s.levelContainer;

            BuildUi(s, roots);
        }
        // Runs after the suspension has ended and takes all roots in one call, so references
        // between trees are already in place.
        engine().AwakeTrees(roots);
        return s;
    }

    // Must run inside Build's suspension, because the controller is added first and gets its
    // fields only at the end, once the widgets exist. Only the canvas joins the roots; everything
    // else hangs below it.
    void BuildUi(SpineScene& s, std::vector<engine::GameObject*>& roots) {
        engine::GameObject* canvas = Make("UI");
        roots.push_back(canvas);
        Ui<engine::ui::Canvas>(canvas);
        s.ui = canvas->AddComponent<UIController>();

        engine::GameObject* hud = Make("HUD", canvas->transform());
        Ui<engine::ui::Image>(hud)->SetColor(engine::Color::clear());
        engine::GameObject* level = Make("Level", hud->transform());
        level->AddComponent<engine::ui::RectTransform>();
        s.progress = level->AddComponent<LevelProgressController>();
        s.levelText = Ui<engine::ui::Text>(Make("LevelText", level->transform()));
        s.slider = Ui<engine::ui::Slider>(Make("Slider", level->transform()));
        s.progress->_levelSlider = s.slider;
        s.progress->_levelText = s.levelText;
        s.woodText = Ui<engine::ui::Text>(Make("WoodCount", hud->transform()));
        s.axeText = Ui<engine::ui::Text>(Make("AxeCount", hud->transform()));
        engine::GameObject* haptic = Make("Haptic", hud->transform());
        Ui<engine::ui::Image>(haptic);
        s.hapticToggle = haptic->AddComponent<engine::ui::Toggle>();
        s.hapticOn = Make("On", haptic->transform());
        Ui<engine::ui::Image>(s.hapticOn);
        s.hapticOff = Make("Off", haptic->transform());
        Ui<engine::ui::Image>(s.hapticOff);

        s.tutorial = Make("Tutorial", canvas->transform());
        Ui<engine::ui::Image>(s.tutorial);
        s.gameOver = Make("GameOver", canvas->transform());
        Ui<engine::ui::Image>(s.gameOver);
        // Hidden from the start, like the level-up panel, so a test that finds either one active
        // knows it was shown during play.
        s.gameOver->SetActive(false);
        Ui<engine::ui::Button>(Make("Replay", s.gameOver->transform()));
        s.levelUp = Make("LevelUp", canvas->transform());
        Ui<engine::ui::Image>(s.levelUp);
        s.levelUp->SetActive(false);
        Ui<engine::ui::Button>(Make("Next", s.levelUp->transform()));

        s.ui->_levelProgressController = s.progress;
        s.ui->_hudPanel = hud;
        s.ui->_tutorialPanel = s.tutorial;
        s.ui->_gameOverPanel = s.gameOver;
        s.ui->_levelUpPanel = s.levelUp;
        s.ui->_hapticBtn = s.hapticToggle;
        s.ui->_hapticOn = s.hapticOn;
        s.ui->_hapticOff = s.hapticOff;
        s.ui->_woodCount = s.woodText;
        s.ui->_axeCount = s.axeText;
    }

    // Holds the pointer from the next frame on.
    void Hold() { PointerDown(0.5f, 0.3f); }
    // Lets go at the same point where Hold pressed, so the touch carries no drag.
    void Release() { PointerUp(0.5f, 0.3f); }

    // Launch, the first frames, then a touch: play starts.
    void StartPlay() {
        Step(31);
        Hold();
        // Gives the press a frame of its own; a press and release between two frames could go
        // unnoticed.
        Step();
        Release();
        Step();
    }

    // Needs a built scene: before Build, and after Relaunch until the next Build, the manager
    // pointers are null.
    GameState State() const { return scene_.game->CurrentGameState(); }
    LevelEnvironment* LoadedLevel() const { return scene_.levels->CurrentLevelEnvironment(); }

    SpineScene scene_;
    // Shared with the global device slots and kept here so tests can inspect them. They outlive a
    // relaunch, so recordings from before it are still present afterwards.
    std::shared_ptr<engine::MemoryPreferences> prefs_;
    std::shared_ptr<engine::RecordingHaptics> haptics_;
    std::shared_ptr<engine::RecordingAnalytics> analytics_;
};

}  // namespace Quorvel::testing
