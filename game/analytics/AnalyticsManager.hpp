#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

class LevelManager;

// Relays the level manager's start, failure and completion to the analytics handlers, with the
// values unchanged.
class AnalyticsManager : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<AnalyticsManager>& t);

    engine::Event<int> LevelStartEvent;
    engine::Event<int> LevelFailedEvent;
    engine::Event<int> LevelCompletedEvent;

    void Start() override;

    engine::Ref<LevelManager> _levelManager;

private:
    void OnGameStart(int startedLevel);
    void OnGameFailed(int failedLevel);
    void OnGameComplete(int completedLevel);

    engine::Subscription _startedSubscription;
    engine::Subscription _levelUpSubscription;
    engine::Subscription _failedSubscription;
};

}  // namespace Quorvel
