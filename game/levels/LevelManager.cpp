#include "game/levels/LevelManager.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/platform/Debug.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/LevelData.hpp"
#include "game/levels/LevelDataProvider.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelLoader.hpp"
#include "game/player/CameraFollower.hpp"
#include "game/player/PlayerController.hpp"

namespace Quorvel {

void LevelManager::Reflect(engine::TypeBuilder<LevelManager>& t) {
    t.Field("_levelLoader", &LevelManager::_levelLoader).Required();
    t.Field("_levelDataProvider", &LevelManager::_levelDataProvider).Required();
    t.Field("_currentLevelIndex", &LevelManager::_currentLevelIndex).ReadOnly();
    t.Command("LoadCurrentLevel", [](LevelManager& m) { m.LoadCurrentLevel(false); });
    t.Command("LoadNextLevel", &LevelManager::LoadNextLevel);
}

void LevelManager::Awake() {
    SingletonMB<LevelManager>::Awake();
    _playerController = PlayerController::Instance();
    _gameOverSubscription = _playerController->GameOverEvent.Subscribe([this] { OnLevelFailed(); });
    _levelFinishedSubscription =
        _playerController->LevelFinishedEvent.Subscribe([this] { OnLevelCompleted(); });
    _cameraFollower = CameraFollower::Instance();
    _gameManager = GameManager::Instance();
    _currentLevelIndex = ReadSavedLevelIndex();
}

int LevelManager::ReadSavedLevelIndex() {
    const int saved = engine::PlayerPrefs::GetInt(CurrentLevelKey, 0);
    // A level index below 0 or beyond any number of levels played can only come from a damaged
    // preferences file; the upper bound also keeps the shown number and the next index from
    // overflowing.
    if (saved < 0 || saved > MaxSavedLevelIndex) {
        engine::Debug::LogWarning(std::string("Preferences: \"") + CurrentLevelKey + "\" holds " +
                                  std::to_string(saved) +
                                  ", which is not a level index; starting from the first level");
        return 0;
    }
    return saved;
}

void LevelManager::LoadLevel(int levelIndex, bool hasFailed) {
    _levelLoader->UnloadCurrentLevel();
    // The player is back at its start before the new level measures the way to its finish line.
    _playerController->Reset();
    _cameraFollower->Reset();
    const LevelData entry = _levelDataProvider->GetLevelData(levelIndex, hasFailed);
    _levelEnvironment = _levelLoader->LoadLevel(entry.levelEnvironment.get());
    if (!_levelEnvironment) {
        engine::Debug::LogError("No level template to load for level index " +
                                std::to_string(levelIndex));
        return;
    }
    _levelEnvironment->Init();
}

void LevelManager::LoadNextLevel() {
    ++_currentLevelIndex;
    LoadLevel(_currentLevelIndex, false);
    LoadNextLevelEvent.Invoke();
}

void LevelManager::LoadCurrentLevel(bool hasFailed) {
    LoadLevel(_currentLevelIndex, hasFailed);
}

void LevelManager::StartLevel() {
    _playerController->EnableInput();
    LevelStartedEvent.Invoke(_currentLevelIndex);
}

engine::Transform* LevelManager::CurrentLevelTransform() const {
    return _levelEnvironment ? _levelEnvironment->transform() : nullptr;
}

void LevelManager::DeleteOldLevelAssets() {
    _levelLoader->UnloadCurrentLevel();
}

void LevelManager::OnLevelFailed() {
    _gameManager->SetCurrentGameState(GameState::Failed);
    LevelFailedEvent.Invoke(_currentLevelIndex);
}

// Saved at once, so quitting before the next-level press still opens the next level.
void LevelManager::OnLevelCompleted() {
    engine::PlayerPrefs::SetInt(CurrentLevelKey, _currentLevelIndex + 1);
    LevelUpEvent.Invoke(_currentLevelIndex + 1);
}

}  // namespace Quorvel
