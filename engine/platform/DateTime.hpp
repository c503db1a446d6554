#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A local date and time as the wall clock shows it, to the second, with no time zone. Differences
// between two of them are wall-clock differences (a day is always 86 400 s).
struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

std::ostream& operator<<(std::ostream& out, const LocalDateTime& value);

int DaysInMonth(int year, int month);
// Year 1 to 9999, and every field within its calendar range.
bool IsValid(const LocalDateTime& value);

// Seconds since 1970-01-01 00:00:00 of the same wall clock; negative before it.
std::int64_t ToSerialSeconds(const LocalDateTime& value);
LocalDateTime FromSerialSeconds(std::int64_t seconds);

LocalDateTime AddSeconds(const LocalDateTime& value, std::int64_t seconds);
LocalDateTime AddDays(const LocalDateTime& value, int days);

// to - from, in seconds.
std::int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to);
// to - from in full days, truncated toward zero: 2 days 23 hours gives 2, minus 1 hour gives 0.
int WholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to);
// Calendar days from the date of `from` to the date of `to`, times of day ignored.
int CalendarDaysBetween(const LocalDateTime& from, const LocalDateTime& to);

// The stable, locale-independent form "2026-12-23 10:46:00". Parsing also takes a 'T' between date
// and time and rejects anything that is not a real date and time.
std::string FormatIso(const LocalDateTime& value);
std::optional<LocalDateTime> ParseIso(std::string_view text);

// The locale's short date and long time ("%x %X", e.g. "23.12.2026 10:46:00" for German). When the
// locale's form would not read back to the same value (a two-digit year outside its window, a form
// without seconds), the ISO form is written instead, so the text always reads back.
std::string FormatRegional(const LocalDateTime& value, const std::locale& locale);
// Reads the locale's form, or failing that the ISO form. Nothing when neither gives a valid value.
std::optional<LocalDateTime> ParseRegional(std::string_view text, const std::locale& locale);

}  // namespace engine
