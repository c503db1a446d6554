/*
 * Turns the level events of the AnalyticsManager on the same object into calls to the publisher's
 * SDK. Awake makes sure that manager exists, and Start then subscribes to it without a null test,
 * so the two steps must keep this order.
 */
#include "game/analytics/PublisherAnalyticsHandler.hpp"

#include "engine/core/GameObject.hpp"
#include "game/analytics/AnalyticsManager.hpp"
#include "game/platform/PublisherSdk.hpp"

namespace Quorvel {

void PublisherAnalyticsHandler::Awake() {
    if (!GetComponent<AnalyticsManager>())
        gameObject()->AddComponent<AnalyticsManager>();
}

void PublisherAnalyticsHandler::Start() {
    _analyticsManager = GetComponent<AnalyticsManager>();
    _startSubscription =
        _analyticsManager->LevelStartEvent.Subscribe([this](int level) { OnLevelStart(level); });
    _failedSubscription =
        _analyticsManager->LevelFailedEvent.Subscribe([this](int level) { OnLevelFailed(level); });
    _completedSubscription = _analyticsManager->LevelCompletedEvent.Subscribe(
        [this](int level) { OnLevelComplete(level); });
}

// Level 3 becomes "Level_3", with no padding. Start and finish calls share this method, so both
// carry the same id for a level.
std::string PublisherAnalyticsHandler::GetLevelId(int level) {
    return "Level_" + std::to_string(level);
}

void PublisherAnalyticsHandler::OnLevelStart(int startedLevel) {
    PublisherSdk::GameStarted(GetLevelId(startedLevel));
}

void PublisherAnalyticsHandler::OnLevelFailed(int failedLevel) {
    PublisherSdk::GameFinished(false, 0, GetLevelId(failedLevel));
}

void PublisherAnalyticsHandler::OnLevelComplete(int completedLevel) {
    PublisherSdk::GameFinished(true, 0, GetLevelId(completedLevel));
}

}  // namespace Quorvel
