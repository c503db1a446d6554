/*
 * Passes the game's two analytics events to whichever backend the process-wide slot holds, and
 * fills in the backend that keeps them in memory. The backend is looked up on every call, so a new
 * one receives events from the next call on.
 */
#include "engine/platform/Analytics.hpp"

#include "engine/platform/BackendSlot.hpp"

namespace engine {

namespace {
using Slot = BackendSlot<AnalyticsSdk, NullAnalytics>;
}  // namespace

void RecordingAnalytics::GameStarted(const std::string& levelName) {
    // A start has no result, so completed and score take their defaults, which record equality
    // also compares.
    records_.push_back({AnalyticsRecord::Kind::GameStarted, levelName, false, 0});
}

void RecordingAnalytics::GameFinished(bool completed, int score, const std::string& levelName) {
    records_.push_back({AnalyticsRecord::Kind::GameFinished, levelName, completed, score});
}

void Analytics::GameStarted(const std::string& levelName) {
    Backend().GameStarted(levelName);
}

void Analytics::GameFinished(bool completed, int score, const std::string& levelName) {
    Backend().GameFinished(completed, score, levelName);
}

void Analytics::SetBackend(std::shared_ptr<AnalyticsSdk> backend) {
    Slot::Set(std::move(backend));
}

AnalyticsSdk& Analytics::Backend() {
    return Slot::Get();
}

}  // namespace engine
