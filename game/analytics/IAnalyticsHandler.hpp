#pragma once

namespace Quorvel {

// Forwards the three moments of a level to one analytics service. A handler subscribes to the
// AnalyticsManager's events in its set-up step, before its first frame.
class IAnalyticsHandler {
public:
    virtual ~IAnalyticsHandler() = default;
    virtual void Start() = 0;
    virtual void OnLevelStart(int startedLevel) = 0;
    virtual void OnLevelFailed(int failedLevel) = 0;
    virtual void OnLevelComplete(int completedLevel) = 0;
};

}  // namespace Quorvel
