#include "game/analytics/RetentionAnalytics.hpp"

#include <optional>
#include <string>

#include "engine/platform/Clock.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/PlayerPrefs.hpp"

namespace Quorvel {

void RetentionAnalytics::Start() {
    const std::locale locale = engine::UserLocale();
    std::string stored = engine::PlayerPrefs::GetString(FirstRunDateKey, "");
    if (stored.empty()) {
        stored = engine::FormatRegional(engine::LocalTime::Now(), locale);
        engine::PlayerPrefs::SetString(FirstRunDateKey, stored);
    }
    // A text that no longer reads as a date (the regional format changed) is kept as it is and
    // this launch checks nothing.
    const std::optional<engine::LocalDateTime> firstRun = engine::ParseRegional(stored, locale);
    if (!firstRun) {
        engine::Debug::LogWarning(std::string("Preferences: \"") + FirstRunDateKey + "\" holds \"" +
                                  stored + "\", which is not a date; retention is not checked");
        return;
    }
    _firstRunDate = *firstRun;
    CheckRetention(1);
    CheckRetention(3);
    CheckRetention(7);
}

// Logged on the calendar day `day` days after the first launch, within fewer than `day` + 1
// whole days of it.
void RetentionAnalytics::CheckRetention(int day) const {
    const engine::LocalDateTime now = engine::LocalTime::Now();
    if (engine::WholeDaysBetween(_firstRunDate, now) >= day + 1)
        return;
    const engine::LocalDateTime target = engine::AddDays(_firstRunDate, day);
    if (target.day == now.day)
        engine::Debug::Log("Day " + std::to_string(day) + " Retention");
}

}  // namespace Quorvel
