/*
 * Converts local calendar times to and from a count of seconds and to and from text. Arithmetic
 * goes through that count, in which each day has 86400 seconds, so time zones and daylight saving
 * play no part. Text is either ISO or in a locale's own form; FormatRegional parses its own output
 * to check it and falls back to ISO, which ParseRegional also tries. The parsers return only
 * values that pass IsValid.
 */
#include "engine/platform/DateTime.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace engine {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds down where plain division rounds toward zero, so that times before 1970 land on the right
// day: -1 / 86400 is 0, but the result here is -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Counts days from 1970-01-01, which is day 0, and ignores the time. The month must be 1 to 12; a
// day past the month's end runs on into the next, so 30 February 2023 counts as 2 March.
std::int64_t DayNumber(const LocalDateTime& value) {
    using namespace std::chrono;
    const year_month_day date{year{value.year}, month{static_cast<unsigned>(value.month)},
                              day{static_cast<unsigned>(value.day)}};
    return sys_days(date).time_since_epoch().count();
}

// Expects a valid value. Weekday and day of the year are filled in because put_time prints the
// fields as given and a locale's format may use them.
std::tm ToTm(const LocalDateTime& value) {
    using namespace std::chrono;
    std::tm tm{};
    tm.tm_year = value.year - 1900;
    tm.tm_mon = value.month - 1;
    tm.tm_mday = value.day;
    tm.tm_hour = value.hour;
    tm.tm_min = value.minute;
    tm.tm_sec = value.second;
    const sys_days days{sys_days::duration{DayNumber(value)}};
    tm.tm_wday = static_cast<int>(weekday(days).c_encoding());
    const sys_days newYear = sys_days(year{value.year} / January / 1);
    tm.tm_yday = static_cast<int>((days - newYear).count());
    // Negative means it is not known whether daylight saving applies.
    tm.tm_isdst = -1;
    return tm;
}

// Needs exactly count digits: with 2, "07" gives 7 and "7:" fails. pos and out change only on
// success.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& out) {
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

// Leaves pos alone on a mismatch, which lets ParseIso try a space and then a 'T' at the same
// place.
bool ReadChar(std::string_view text, size_t& pos, char expected) {
    if (pos < text.size() && text[pos] == expected) {
        ++pos;
        return true;
    }
    return false;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<LocalDateTime> ParseWithLocale(std::string_view text, const std::locale& locale) {
    // get_time stops quietly when the text runs out before the format does, so a text that is
    // only a date would pass. A marker after the text makes it fail instead, and reaching the
    // marker proves the whole format was matched.
    constexpr char kEnd = '\x1f';
    std::istringstream in{std::string(text) + kEnd};
    in.imbue(locale);
    std::tm tm{};
    in >> std::get_time(&tm, "%x %X");
    // The peek rejects text that itself contains the marker and carries on after it.
    if (in.fail() || in.get() != kEnd || in.peek() != std::char_traits<char>::eof()) {
        return std::nullopt;
    }
    const LocalDateTime value{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                              tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    // Each field can be in range and still form no date, such as 31 February.
    if (!IsValid(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const LocalDateTime& value) {
    return out << FormatIso(value);
}

int DaysInMonth(int year, int month) {
    using namespace std::chrono;
    // With 0 days no day is valid, and the cast below never sees a month outside 1 to 12. February
    // has 29 days in 2024 and 28 in 2023.
    if (month < 1 || month > 12) {
        return 0;
    }
    const year_month_day_last last{
        std::chrono::year{year}, month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

bool IsValid(const LocalDateTime& value) {
    return value.year >= 1 && value.year <= 9999 && value.month >= 1 && value.month <= 12 &&
           value.day >= 1 && value.day <= DaysInMonth(value.year, value.month) && value.hour >= 0 &&
           value.hour <= 23 && value.minute >= 0 && value.minute <= 59 && value.second >= 0 &&
           value.second <= 59;
}

// 1970-01-02 01:00:00 gives 1 * 86400 + 3600 = 90000.
std::int64_t ToSerialSeconds(const LocalDateTime& value) {
    return DayNumber(value) * kSecondsPerDay + value.hour * 3600 + value.minute * 60 + value.second;
}

LocalDateTime FromSerialSeconds(std::int64_t seconds) {
    using namespace std::chrono;
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    // Lies between 0 and 86399 because days was rounded down. For -1, days is -1 and rest is
    // 86399, which gives 1969-12-31 23:59:59.
    const std::int64_t rest = seconds - days * kSecondsPerDay;
    const year_month_day date{sys_days{sys_days::duration{days}}};
    return LocalDateTime{static_cast<int>(date.year()),
                         static_cast<int>(static_cast<unsigned>(date.month())),
                         static_cast<int>(static_cast<unsigned>(date.day())),
                         static_cast<int>(rest / 3600),
                         static_cast<int>(rest / 60 % 60),
                         static_cast<int>(rest % 60)};
}

LocalDateTime AddSeconds(const LocalDateTime& value, std::int64_t seconds) {
    return FromSerialSeconds(ToSerialSeconds(value) + seconds);
}

LocalDateTime AddDays(const LocalDateTime& value, int days) {
    // The product is formed in 64 bits; 32 bits would overflow from 24856 days on.
    return AddSeconds(value, static_cast<std::int64_t>(days) * kSecondsPerDay);
}

std::int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
    return ToSerialSeconds(to) - ToSerialSeconds(from);
}

// Counts full 24-hour spans, rounded toward zero in both directions. From 23:00 to 01:00 the next
// day is 7200 seconds, so 0 days, where CalendarDaysBetween gives 1.
int WholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to) {
    return static_cast<int>(SecondsBetween(from, to) / kSecondsPerDay);
}

int CalendarDaysBetween(const LocalDateTime& from, const LocalDateTime& to) {
    return static_cast<int>(DayNumber(to) - DayNumber(from));
}

// Zero padding gives valid values a fixed width, so their texts sort in time order.
std::string FormatIso(const LocalDateTime& value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", value.year, value.month,
                  value.day, value.hour, value.minute, value.second);
    return buffer;
}

std::optional<LocalDateTime> ParseIso(std::string_view text) {
    text = Trimmed(text);
    LocalDateTime value;
    size_t pos = 0;
    const bool read = ReadDigits(text, pos, 4, value.year) && ReadChar(text, pos, '-') &&
                      ReadDigits(text, pos, 2, value.month) && ReadChar(text, pos, '-') &&
                      ReadDigits(text, pos, 2, value.day) &&
                      (ReadChar(text, pos, ' ') || ReadChar(text, pos, 'T')) &&
                      ReadDigits(text, pos, 2, value.hour) && ReadChar(text, pos, ':') &&
                      ReadDigits(text, pos, 2, value.minute) && ReadChar(text, pos, ':') &&
                      ReadDigits(text, pos, 2, value.second);
    // Anything left after the seconds, such as a 'Z', makes the text invalid.
    if (!read || pos != text.size() || !IsValid(value)) {
        return std::nullopt;
    }
    return value;
}

std::string FormatRegional(const LocalDateTime& value, const std::locale& locale) {
    // ToTm needs a real date, so an invalid value is written out field by field instead.
    if (!IsValid(value)) {
        return FormatIso(value);
    }
    const std::tm tm = ToTm(value);
    std::ostringstream out;
    out.imbue(locale);
    out << std::put_time(&tm, "%x %X");
    std::string text = out.str();
    // A locale's format can lose information: with two-digit years, 1850 and 1950 both print as
    // 50, so at least one of them reads back wrong and is written as ISO. A failed parse also
    // compares unequal.
    if (ParseWithLocale(Trimmed(text), locale) != value) {
        return FormatIso(value);
    }
    return text;
}

std::optional<LocalDateTime> ParseRegional(std::string_view text, const std::locale& locale) {
    // The locale comes first, so text that fits both forms is read the locale's way.
    if (auto value = ParseWithLocale(Trimmed(text), locale)) {
        return value;
    }
    return ParseIso(text);
}

}  // namespace engine
