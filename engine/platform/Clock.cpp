/*
 * Gives the local date and time through a replaceable clock in a process-wide slot, so all callers
 * of LocalTime see the same one.
 */
#include "engine/platform/Clock.hpp"

#include <algorithm>
#include <ctime>

#include "engine/platform/BackendSlot.hpp"

namespace engine {

namespace {
using Slot = BackendSlot<Clock, SystemClock>;
}  // namespace

LocalDateTime SystemClock::Now() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Without a local conversion the time is shown in UTC, since serial seconds and time_t both
    // count from 1970-01-01.
    if (localtime_r(&now, &local) == nullptr) {
        return FromSerialSeconds(static_cast<std::int64_t>(now));
    }
    // A leap second shows as :59 so the value stays valid.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

LocalDateTime LocalTime::Now() {
    return Slot::Get().Now();
}

void LocalTime::SetClock(std::shared_ptr<Clock> clock) {
    Slot::Set(std::move(clock));
}

// Returns shared ownership, so the caller can keep this clock and put it back after a later
// SetClock.
std::shared_ptr<Clock> LocalTime::GetClock() {
    return Slot::Shared();
}

}  // namespace engine
