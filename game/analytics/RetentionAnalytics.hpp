#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/platform/DateTime.hpp"

namespace Quorvel {

// Remembers the first launch and logs a line when a launch falls on the first, third or seventh
// day after it.
class RetentionAnalytics : public engine::MonoBehaviour {
public:
    static constexpr const char* FirstRunDateKey = "FirstRunDate";

    void Start() override;

private:
    void CheckRetention(int day) const;

    engine::LocalDateTime _firstRunDate;
};

}  // namespace Quorvel
