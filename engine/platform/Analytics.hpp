#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// The publisher's analytics SDK as the game sees it. Calls return nothing and never fail.
class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void GameStarted(const std::string& levelName) = 0;
    virtual void GameFinished(bool completed, int score, const std::string& levelName) = 0;
};

class NullAnalytics : public AnalyticsSdk {
public:
    void GameStarted(const std::string&) override {}
    void GameFinished(bool, int, const std::string&) override {}
};

struct AnalyticsRecord {
    enum class Kind { GameStarted, GameFinished };

    Kind kind = Kind::GameStarted;
    std::string levelName;
    bool completed = false;  // GameFinished only
    int score = 0;           // GameFinished only

    friend bool operator==(const AnalyticsRecord&, const AnalyticsRecord&) = default;
};

// Remembers every call, for tests.
class RecordingAnalytics : public AnalyticsSdk {
public:
    void GameStarted(const std::string& levelName) override;
    void GameFinished(bool completed, int score, const std::string& levelName) override;

    const std::vector<AnalyticsRecord>& Records() const { return records_; }
    void Clear() { records_.clear(); }

private:
    std::vector<AnalyticsRecord> records_;
};

// The analytics SDK the game talks to; a NullAnalytics until the host sets one.
class Analytics {
public:
    static void GameStarted(const std::string& levelName);
    static void GameFinished(bool completed, int score, const std::string& levelName);

    // A null backend puts back a NullAnalytics.
    static void SetBackend(std::shared_ptr<AnalyticsSdk> backend);
    static AnalyticsSdk& Backend();
};

}  // namespace engine
