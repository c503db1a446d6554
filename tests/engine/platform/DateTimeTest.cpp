/*
 * Checks the date and time functions: ISO and regional text, day and second arithmetic, validity,
 * and the clocks that supply the current time. Most tests walk a table of hand-computed cases and
 * many run each case in both directions, formatting then parsing, or adding days then taking them
 * away. Parsing reports bad text as an empty optional. The values are plain local dates and times
 * without a time zone, so a day counts as 24 hours throughout.
 */
#include <gtest/gtest.h>

#include "engine/platform/Clock.hpp"
#include "engine/platform/DateTime.hpp"
#include "engine/platform/Locale.hpp"

namespace {

using engine::LocalDateTime;

// Left-out parts are zero, so At(2026, 3, 1) is midnight at the start of that day.
LocalDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return LocalDateTime{y, mo, d, h, mi, s};
}

TEST(IsoDateTime, FormatsFixedWidthAndReadsBack) {
    const struct {
        LocalDateTime value;
        const char* text;
    } cases[] = {
        {At(2026, 12, 23, 10, 46, 0), "2026-12-23 10:46:00"},
        {At(2028, 2, 29, 23, 59, 59), "2028-02-29 23:59:59"},
        {At(1, 1, 1), "0001-01-01 00:00:00"},
        {At(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
        {At(1968, 7, 4, 5, 6, 7), "1968-07-04 05:06:07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::FormatIso(c.value), c.text);
        EXPECT_EQ(engine::ParseIso(c.text), c.value) << c.text;
    }
    // Reading is more lenient than writing: a T between date and time and whitespace around the
    // text are accepted, though FormatIso produces neither.
    EXPECT_EQ(engine::ParseIso("2026-12-23T10:46:00"), At(2026, 12, 23, 10, 46, 0));
    EXPECT_EQ(engine::ParseIso("  2026-12-23 10:46:00\n"), At(2026, 12, 23, 10, 46, 0));
}

TEST(IsoDateTime, RefusesTextThatIsNotARealDateAndTime) {
    // The refused texts lack a part, carry extra text, have the wrong width or separator, or name
    // a moment that does not exist. 2100 is no leap year, being divisible by 100 but not by 400,
    // so its 29 February is refused.
    for (const char* text :
         {"", "2026-12-23", "2026-12-23 10:46", "2026-12-23 10:46:00x", "26-12-23 10:46:00",
          "2026/12/23 10:46:00", "2026-02-29 10:00:00", "2100-02-29 10:00:00",
          "2026-04-31 10:00:00", "2026-13-01 10:00:00", "2026-00-10 10:00:00",
          "2026-12-23 24:00:00", "2026-12-23 10:60:00", "2026-12-23 10:46:60", "2026-12-23 1:46:00",
          "0000-01-01 00:00:00", "2026-12-23 10:46:00 2026"}) {
        EXPECT_EQ(engine::ParseIso(text), std::nullopt) << text;
    }
}

TEST(DateArithmetic, AddingDaysCrossesMonthYearAndLeapDays) {
    // The leap rule shows in the pairs: 28 February plus one day is the 29th in 2028 and 2000, but
    // 1 March in 2027 and 2100. Likewise 365 days from 1 January reach the next year from 2026,
    // but only 31 December from 2028.
    const struct {
        LocalDateTime from;
        int days;
        LocalDateTime expected;
    } cases[] = {
        {At(2026, 3, 5, 22), 1, At(2026, 3, 6, 22)},
        {At(2026, 3, 5, 22), 7, At(2026, 3, 12, 22)},
        {At(2026, 1, 31, 8), 1, At(2026, 2, 1, 8)},
        {At(2026, 12, 31, 23, 59, 59), 1, At(2027, 1, 1, 23, 59, 59)},
        {At(2028, 2, 28), 1, At(2028, 2, 29)},
        {At(2027, 2, 28), 1, At(2027, 3, 1)},
        {At(2100, 2, 28), 1, At(2100, 3, 1)},
        {At(2000, 2, 28), 1, At(2000, 2, 29)},
        {At(2027, 1, 1, 1), -1, At(2026, 12, 31, 1)},
        {At(2026, 3, 1), -1, At(2026, 2, 28)},
        {At(1969, 12, 31, 23), 1, At(1970, 1, 1, 23)},
        {At(2026, 1, 1), 365, At(2027, 1, 1)},
        {At(2028, 1, 1), 365, At(2028, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::AddDays(c.from, c.days), c.expected) << c.from << " + " << c.days;
        // Taking the same days away must lead back, which also tests each case with the opposite
        // sign.
        EXPECT_EQ(engine::AddDays(c.expected, -c.days), c.from);
    }
    EXPECT_EQ(engine::AddSeconds(At(2026, 12, 31, 23, 59, 59), 1), At(2027, 1, 1));
    // Going back over the start of 1970 must borrow from the date and not yield a negative time of
    // day.
    EXPECT_EQ(engine::AddSeconds(At(1970, 1, 1), -1), At(1969, 12, 31, 23, 59, 59));
}

TEST(DateArithmetic, WholeAndCalendarDaysBetweenTwoMoments) {
    // Whole days count full 24-hour spans; calendar days compare the dates and ignore the time.
    // From the 5th at 22:00 to the 8th at 21:00 is 71 hours, so 2 whole days but 3 calendar days.
    // Backwards, 11 hours give 0 whole days, not -1, while the calendar count is -1.
    const struct {
        LocalDateTime from;
        LocalDateTime to;
        int wholeDays;
        int calendarDays;
    } cases[] = {
        {At(2026, 3, 5, 22), At(2026, 3, 5, 23), 0, 0},
        {At(2026, 3, 5, 22), At(2026, 3, 6, 9), 0, 1},   // next morning
        {At(2026, 3, 5, 22), At(2026, 3, 8, 21), 2, 3},  // 2 days 23 hours
        {At(2026, 3, 5, 22), At(2026, 3, 8, 23), 3, 3},  // 3 days 1 hour
        {At(2026, 3, 5, 22), At(2026, 4, 6, 22), 32, 32},
        {At(2026, 12, 31, 23), At(2027, 1, 1, 1), 0, 1},  // over the year's end
        {At(2026, 12, 28, 12), At(2027, 1, 4, 12), 7, 7},
        {At(2028, 2, 28, 12), At(2028, 3, 1, 12), 2, 2},  // leap year
        {At(2027, 2, 28, 12), At(2027, 3, 1, 12), 1, 1},
        {At(2026, 1, 31, 23, 59, 59), At(2026, 2, 1, 0, 0, 0), 0, 1},
        {At(2026, 3, 6, 9), At(2026, 3, 5, 22), 0, -1},  // backwards: truncated toward zero
        {At(2026, 3, 8, 23), At(2026, 3, 5, 22), -3, -3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::WholeDaysBetween(c.from, c.to), c.wholeDays) << c.from << " -> " << c.to;
        EXPECT_EQ(engine::CalendarDaysBetween(c.from, c.to), c.calendarDays)
            << c.from << " -> " << c.to;
    }
    // 71 hours times 3600 seconds.
    EXPECT_EQ(engine::SecondsBetween(At(2026, 3, 5, 22), At(2026, 3, 8, 21)), 255600);
}

TEST(DateArithmetic, DaysInMonthAndValidity) {
    EXPECT_EQ(engine::DaysInMonth(2026, 2), 28);
    EXPECT_EQ(engine::DaysInMonth(2028, 2), 29);
    EXPECT_EQ(engine::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(engine::DaysInMonth(2026, 4), 30);
    EXPECT_EQ(engine::DaysInMonth(2026, 12), 31);
    EXPECT_TRUE(engine::IsValid(At(2028, 2, 29, 23, 59, 59)));
    EXPECT_FALSE(engine::IsValid(At(2026, 2, 29)));
    // Midnight is hour 0 of the next day, never hour 24. The year below is refused because it is
    // past 9999, the last that fits the four-digit form.
    EXPECT_FALSE(engine::IsValid(At(2026, 6, 1, 24)));
    EXPECT_FALSE(engine::IsValid(At(10000, 1, 1)));
}

TEST(FixedClock, ShowsWhatItWasSetToAndAdvancesOverMonthEnds) {
    engine::FixedClock clock(At(2026, 3, 5, 22));
    EXPECT_EQ(clock.Now(), At(2026, 3, 5, 22));
    // Reading twice shows that Now does not move the clock by itself.
    EXPECT_EQ(clock.Now(), At(2026, 3, 5, 22));

    // March has 31 days, so 5 + 27 = 32 becomes 1 April. Two hours and one second after 22:00 then
    // crosses midnight into the 2nd.
    clock.AdvanceDays(27);
    EXPECT_EQ(clock.Now(), At(2026, 4, 1, 22));
    clock.AdvanceSeconds(2 * 3600 + 1);
    EXPECT_EQ(clock.Now(), At(2026, 4, 2, 0, 0, 1));
    clock.Set(At(2026, 12, 31, 23, 59, 59));
    clock.AdvanceSeconds(1);
    EXPECT_EQ(clock.Now(), At(2027, 1, 1));
}

TEST(LocalTime, ReadsTheClockThatWasSetAndFallsBackToTheSystemClock) {
    auto fixed = std::make_shared<engine::FixedClock>(At(2026, 3, 8, 21));
    engine::LocalTime::SetClock(fixed);
    EXPECT_EQ(engine::LocalTime::Now(), At(2026, 3, 8, 21));
    // The holder keeps the clock itself and not a reading of it, so a later advance is seen
    // through LocalTime.
    fixed->AdvanceDays(1);
    EXPECT_EQ(engine::LocalTime::Now(), At(2026, 3, 9, 21));

    engine::LocalTime::SetClock(nullptr);
    // Clearing the clock puts a system clock in its place, so GetClock does not return null here.
    // The real time can only be checked loosely, by validity and a lowest year.
    EXPECT_NE(dynamic_cast<engine::SystemClock*>(engine::LocalTime::GetClock().get()), nullptr);
    const LocalDateTime now = engine::LocalTime::Now();
    EXPECT_TRUE(engine::IsValid(now)) << now;
    EXPECT_GE(now.year, 2024);
}

TEST(RegionalDateTime, ClassicLocaleUsesItsShortDateAndLongTime) {
    const std::locale classic = std::locale::classic();
    // The classic short date is month/day/year with a two-digit year, so 26 has to be read back as
    // 2026.
    EXPECT_EQ(engine::FormatRegional(At(2026, 12, 23, 22, 46, 5), classic), "12/23/26 22:46:05");
    EXPECT_EQ(engine::ParseRegional("12/23/26 22:46:05", classic), At(2026, 12, 23, 22, 46, 5));
    EXPECT_EQ(engine::ParseRegional(" 03/05/26 09:00:00 ", classic), At(2026, 3, 5, 9));
}

TEST(RegionalDateTime, EveryValueReadsBackEvenWhereTheRegionalFormLosesInformation) {
    const std::locale classic = std::locale::classic();
    // Two digits cannot tell 1968 from 2068 or 2150 from 2050. For a value that would not survive
    // the trip, the ISO form is written instead, as the check after the loop shows for 1968.
    for (const LocalDateTime& value :
         {At(2026, 12, 23, 22, 46, 5), At(2028, 2, 29, 0, 0, 0), At(2026, 1, 1, 23, 59, 59),
          At(1968, 12, 23, 10, 0, 0),  // outside the two-digit year window
          At(2150, 6, 1, 12, 30, 30)}) {
        const std::string text = engine::FormatRegional(value, classic);
        EXPECT_EQ(engine::ParseRegional(text, classic), value) << text;
    }
    EXPECT_EQ(engine::FormatRegional(At(1968, 12, 23, 10), classic), "1968-12-23 10:00:00");
}

TEST(RegionalDateTime, ReadsTheIsoFormAndRefusesNonsense) {
    const std::locale classic = std::locale::classic();
    // The ISO form has to be readable here, because FormatRegional falls back to it.
    EXPECT_EQ(engine::ParseRegional("2026-03-05 22:00:00", classic), At(2026, 3, 5, 22));
    // Text of the right shape is still refused when the month, day or hour is out of range, when
    // the time is missing or when something follows it.
    for (const char* text : {"", "yesterday", "13/45/26 10:00:00", "02/30/26 10:00:00", "12/23/26",
                             "12/23/26 10:46:00 extra", "12/23/26 25:00:00"}) {
        EXPECT_EQ(engine::ParseRegional(text, classic), std::nullopt) << text;
    }
}

TEST(RegionalDateTime, ANamedLocaleUsesItsOwnForm) {
    std::locale german;
    try {
        // The constructor throws when the system lacks this locale. That says nothing about the
        // code under test, so the test is skipped instead of failing.
        german = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    const LocalDateTime value = At(2026, 3, 8, 21, 5, 9);
    const std::string text = engine::FormatRegional(value, german);
    // Day first, separated by dots and with a full year. The classic form expects slashes, which
    // is why the last check finds no date in it.
    EXPECT_EQ(text, "08.03.2026 21:05:09");
    EXPECT_EQ(engine::ParseRegional(text, german), value);
    // Read with the classic form it is not a date.
    EXPECT_EQ(engine::ParseRegional(text, std::locale::classic()), std::nullopt);
}

TEST(RegionalDateTime, TheUsersLocaleRoundTrips) {
    const std::locale user = engine::UserLocale();
    const LocalDateTime value = At(2026, 3, 5, 22, 0, 0);
    // The user's locale differs between machines, so no exact text can be expected; only the way
    // there and back is checked.
    EXPECT_EQ(engine::ParseRegional(engine::FormatRegional(value, user), user), value);
}

}  // namespace
