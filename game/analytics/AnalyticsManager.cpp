/*
 * Subscribes to the level manager's three events in Start and raises a matching event of its own
 * for each, so analytics handlers depend on this component and not on the level manager. Without a
 * level manager it logs an error and relays nothing.
 */
#include "game/analytics/AnalyticsManager.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/platform/Debug.hpp"
#include "game/levels/LevelManager.hpp"

namespace Quorvel {

void AnalyticsManager::Reflect(engine::TypeBuilder<AnalyticsManager>& t) {
    t.Field("_levelManager", &AnalyticsManager::_levelManager);
}

void AnalyticsManager::Start() {
    if (!_levelManager) {
        engine::Debug::LogError("AnalyticsManager on '" + gameObject()->name() +
                                "' has no level manager set: no level is reported");
        return;
    }
    // The lambda holds a bare `this`, so it must not run once this component is gone; the
    // subscription is kept in a member.
    _startedSubscription =
        _levelManager->LevelStartedEvent.Subscribe([this](int level) { OnGameStart(level); });
    _levelUpSubscription =
        _levelManager->LevelUpEvent.Subscribe([this](int level) { OnGameComplete(level); });
    _failedSubscription =
        _levelManager->LevelFailedEvent.Subscribe([this](int level) { OnGameFailed(level); });
}

void AnalyticsManager::OnGameStart(int startedLevel) {
    LevelStartEvent.Invoke(startedLevel);
}

void AnalyticsManager::OnGameFailed(int failedLevel) {
    LevelFailedEvent.Invoke(failedLevel);
}

void AnalyticsManager::OnGameComplete(int completedLevel) {
    LevelCompletedEvent.Invoke(completedLevel);
}

}  // namespace Quorvel
