#include "engine/platform/Analytics.hpp"

namespace engine {

namespace {

std::shared_ptr<AnalyticsSdk>& Current() {
    static std::shared_ptr<AnalyticsSdk> backend = std::make_shared<NullAnalytics>();
    return backend;
}

}  // namespace

void RecordingAnalytics::GameStarted(const std::string& levelName) {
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
    Current() = backend ? std::move(backend) : std::make_shared<NullAnalytics>();
}

AnalyticsSdk& Analytics::Backend() {
    return *Current();
}

}  // namespace engine
