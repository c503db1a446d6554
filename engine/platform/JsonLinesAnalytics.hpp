#pragma once

#include <filesystem>
#include <memory>

#include "engine/platform/Analytics.hpp"
#include "engine/platform/Clock.hpp"

namespace engine {

// Stands in for the publisher's SDK on the desktop: appends one JSON object per call to a file
// (normally AnalyticsFile(DataDir())), e.g.
//   {"event":"game_finished","level":"Level_1","completed":true,"score":0,"timestamp":"..."}
// Earlier lines are never rewritten. A write failure is logged and the call returns as usual.
class JsonLinesAnalytics : public AnalyticsSdk {
public:
    // Timestamps come from `clock`, or from LocalTime when it is null.
    explicit JsonLinesAnalytics(std::filesystem::path path, std::shared_ptr<Clock> clock = nullptr);

    void GameStarted(const std::string& levelName) override;
    void GameFinished(bool completed, int score, const std::string& levelName) override;

    const std::filesystem::path& Path() const { return path_; }

private:
    void Append(const std::string& line);
    LocalDateTime Now() const;

    std::filesystem::path path_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace engine
