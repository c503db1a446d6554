#pragma once

#include <string>

#include "engine/core/Event.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "game/analytics/IAnalyticsHandler.hpp"

namespace Quorvel {

class AnalyticsManager;

// Forwards the level moments to the publisher's SDK by level name. Needs an AnalyticsManager on
// its own object and adds one when there is none.
class PublisherAnalyticsHandler : public engine::MonoBehaviour, public IAnalyticsHandler {
public:
    void Awake() override;
    void Start() override;
    void OnLevelStart(int startedLevel) override;
    void OnLevelFailed(int failedLevel) override;
    void OnLevelComplete(int completedLevel) override;

private:
    static std::string GetLevelId(int level);

    engine::Ref<AnalyticsManager> _analyticsManager;
    engine::Subscription _startSubscription;
    engine::Subscription _failedSubscription;
    engine::Subscription _completedSubscription;
};

}  // namespace Quorvel
