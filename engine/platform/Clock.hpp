#pragma once

#include <cstdint>
#include <memory>

#include "engine/platform/DateTime.hpp"

namespace engine {

// Where the local date and time come from; tests use a FixedClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() const = 0;
};

// The device's wall clock in its local time zone.
class SystemClock : public Clock {
public:
    LocalDateTime Now() const override;
};

// Shows whatever it was set to until it is set or advanced again.
class FixedClock : public Clock {
public:
    explicit FixedClock(const LocalDateTime& now) : now_(now) {}

    LocalDateTime Now() const override { return now_; }
    void Set(const LocalDateTime& now) { now_ = now; }
    void AdvanceSeconds(std::int64_t seconds) { now_ = AddSeconds(now_, seconds); }
    void AdvanceDays(int days) { now_ = AddDays(now_, days); }

private:
    LocalDateTime now_;
};

// The clock the game reads; a SystemClock until one is set.
class LocalTime {
public:
    static LocalDateTime Now();
    // A null clock puts back the system clock.
    static void SetClock(std::shared_ptr<Clock> clock);
    static std::shared_ptr<Clock> GetClock();
};

}  // namespace engine
