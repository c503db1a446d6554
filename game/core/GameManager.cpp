/*
 * Runs the outer loop of play: wait for a touch, start the level, show the result, load again.
 * Start gathers the other managers, subscribes to their events and loads the current level. Update
 * then polls for the touch and switches itself off once play begins. The level manager's events
 * bring up the matching popup, and the popup buttons load a level and switch Update back on for
 * the next touch.
 */
#include "game/core/GameManager.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Time.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/CameraFollower.hpp"
#include "game/player/PlayerController.hpp"
#include "game/presentation/TextFlierManager.hpp"
#include "game/presentation/UIController.hpp"

namespace Quorvel {

namespace {
// Play cannot start before this many frames have run, so a touch from launch waits for the scene.
constexpr int StartFrameThreshold = 30;
const engine::Vector3 FlierWarmUpPosition{0.0f, 0.0f, -50.0f};
}  // namespace

void GameManager::Reflect(engine::TypeBuilder<GameManager>& t) {
    t.Field("_currentGameState", &GameManager::_currentGameState).ReadOnly();
}

// The field is written before the event goes out, so a listener that calls CurrentGameState()
// already reads the new value.
void GameManager::SetCurrentGameState(GameState state) {
    _currentGameState = state;
    GameStateChangedEvent.Invoke(state);
}

engine::Vector3 GameManager::CameraToPlayerVector() const {
    return (_playerTransform->position() + engine::Vector3::up() * 2.0f) -
           _cameraTransform->position();
}

engine::Ray GameManager::CameraToPlayerRay() const {
    return engine::Ray(_cameraTransform->position(), CameraToPlayerVector());
}

// Skips the square root: an offset of (0, 3, 4) gives 25, not 5, so compare it only with squared
// lengths.
float GameManager::CameraToPlayerDistance() const {
    return CameraToPlayerVector().sqrMagnitude();
}

void GameManager::Awake() {
    SingletonMB<GameManager>::Awake();
    engine::Time::SetTargetFrameRate(60);
}

void GameManager::Start() {
    _levelManager = LevelManager::Instance();
    // The handlers use _uiController and _playerController, which are filled further down, so
    // neither event may be raised before Start has set both.
    _levelUpSubscription =
        _levelManager->LevelUpEvent.Subscribe([this](int index) { OnLevelUp(index); });
    _levelFailedSubscription =
        _levelManager->LevelFailedEvent.Subscribe([this](int index) { OnGameOver(index); });

    // One flier made out of sight before play, so the first real one costs nothing extra.
    _textFlierManager = TextFlierManager::Instance();
    _textFlierManager->CreateFlier(FlierWarmUpPosition, 0, nullptr);

    _uiController = UIController::Instance();
    _replaySubscription =
        _uiController->ReplaBtnClickedEvent.Subscribe([this] { OnReplayButtonClicked(); });
    _nextLevelSubscription =
        _uiController->NextLevelBtnClickedEvent.Subscribe([this] { OnNextLevelButtonCLicked(); });

    _playerController = PlayerController::Instance();
    _playerTransform = _playerController->transform();
    _cameraFollower = CameraFollower::Instance();
    _cameraTransform = _cameraFollower->transform();

    _levelManager->LoadLevel(_levelManager->CurrentLevelIndex(), false);
    // Level indices count from 0 and the label from 1, so index 0 shows as level 1.
    _uiController->SetLevel(_levelManager->CurrentLevelIndex() + 1);
}

void GameManager::Update() {
    // Held, not just pressed: a touch from launch starts play on the first frame it may.
    if (engine::Time::frameCount() > StartFrameThreshold && engine::Input::GetMouseButton(0)) {
        // With Update off, a finger that stays down cannot start the level again on the next
        // frame.
        SetEnabled(false);
        SetCurrentGameState(GameState::Started);
        _uiController->HideTutorial();
        OnEnteredPlayMode();
    }
}

void GameManager::OnGameOver(int /*levelIndex*/) {
    _uiController->SetGameOverCause(_playerController->LastGameOverCause());
    _uiController->ShowGameOver();
}

void GameManager::OnLevelUp(int /*levelIndex*/) {
    _uiController->SetReachedMultiplier(_playerController->ReachedMultiplier());
    _uiController->ShowLevelUp();
}

void GameManager::OnEnteredPlayMode() {
    _uiController->SetLevelProgress(0.0f);
    _levelManager->StartLevel();
}

// The state stays Failed until the next touch, so the camera and the character wait.
void GameManager::OnReplayButtonClicked() {
    // The frame count is long past the threshold by now, so the first Update that sees the button
    // held starts play.
    SetEnabled(true);
    _uiController->ShowTutorial();
    _levelManager->LoadLevel(_levelManager->CurrentLevelIndex(), true);
    _uiController->SetLevel(_levelManager->CurrentLevelIndex() + 1);
    _uiController->SetLevelProgress(0.0f);
}

void GameManager::OnNextLevelButtonCLicked() {
    SetEnabled(true);
    _uiController->ShowTutorial();
    _levelManager->LoadNextLevel();
    // Read after the load, so the label follows the index the level manager reports then.
    _uiController->SetLevel(_levelManager->CurrentLevelIndex() + 1);
    _uiController->SetLevelProgress(0.0f);
}

}  // namespace Quorvel
