/*
 * Covers loading a locale by name or from the environment, and turning numbers into text and back
 * by a locale's rules. Hand-made locales supply the decimal point, separator and grouping, so the
 * results do not depend on what the machine has installed. Formatting and parsing are tested
 * separately against fixed text and then together as a round trip. Loading failures are expected
 * to give the classic locale and a warning, while bad number text gives an empty result or an
 * exception, depending on the function called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestFiles.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/Locale.hpp"

namespace {

using engine::LogCapture;
using engine::LogLevel;

// Regional number settings without depending on which locales the machine has installed.
class TestPunct : public std::numpunct<char> {
public:
    TestPunct(char decimalPoint, char separator, std::string grouping)
        : decimalPoint_(decimalPoint), separator_(separator), grouping_(std::move(grouping)) {}

protected:
    char do_decimal_point() const override { return decimalPoint_; }
    char do_thousands_sep() const override { return separator_; }
    // Each character's numeric value is a group size, counted from the right, and the last one
    // repeats.
    std::string do_grouping() const override { return grouping_; }

private:
    char decimalPoint_;
    char separator_;
    std::string grouping_;
};

std::locale WithPunct(char decimalPoint, char separator, std::string grouping) {
    // The locale takes ownership of the facet and deletes it with its last copy, so the bare new
    // does not leak. Only the number punctuation differs from the classic locale.
    return std::locale(std::locale::classic(),
                       new TestPunct(decimalPoint, separator, std::move(grouping)));
}

const std::locale kGerman = WithPunct(',', '.', "\3");
const std::locale kEnglish = WithPunct('.', ',', "\3");
// Three digits and then pairs, so 12345678 becomes 1,23,45,678.
const std::locale kIndian = WithPunct('.', ',', "\3\2");
const std::locale kClassic = std::locale::classic();

TEST(LoadLocale, AnUnknownNameFallsBackToClassicWithAWarning) {
    LogCapture log;
    const std::locale locale = engine::LoadLocale("xx_NOWHERE.UTF-8");
    EXPECT_EQ(locale, std::locale::classic());
    const auto warnings = log.Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("xx_NOWHERE.UTF-8"), std::string::npos) << warnings[0];
}

TEST(LoadLocale, AnEnvironmentNamingAMissingLocaleFallsBackToClassic) {
    // An empty locale name means the environment decides, and LC_ALL outranks the other locale
    // variables there.
    platform_test::ScopedEnv env("LC_ALL", "xx_NOWHERE.UTF-8");
    LogCapture log;
    EXPECT_EQ(engine::LoadLocale(""), std::locale::classic());
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
}

TEST(LoadLocale, AnInstalledLocaleLoadsQuietly) {
    LogCapture log;
    // The "C" locale exists on every system, so this needs nothing installed.
    EXPECT_EQ(engine::LoadLocale("C").name(), "C");
    EXPECT_TRUE(log.Entries().empty());
}

// UserLocale loads once per process, so this runs in a fresh one.
TEST(UserLocaleDeathTest, ABrokenEnvironmentWarnsOnceAndGivesClassic) {
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // a user locale that an earlier test had already loaded, and the warning would never come.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
            LogCapture log;
            const bool classic = engine::UserLocale() == std::locale::classic() &&
                                 engine::UserLocale() == std::locale::classic();
            std::exit(classic && log.Messages(LogLevel::Warning).size() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FormatGeneral, UsesTheLocalesDecimalSeparatorAndNoGrouping) {
    // The second argument is the number of significant digits. Trailing zeros are dropped, so -2.0
    // gives "-2". Exponent form starts once the exponent reaches that count: 1e22 with 17 digits,
    // or 1234.5678 with 3, whose exponent is 3 and which becomes 1.23e+03.
    EXPECT_EQ(engine::FormatGeneral(1234.5, 17, kGerman), "1234,5");
    EXPECT_EQ(engine::FormatGeneral(1234.5, 17, kEnglish), "1234.5");
    EXPECT_EQ(engine::FormatGeneral(0.1, 17, kGerman), "0,10000000000000001");
    EXPECT_EQ(engine::FormatGeneral(-2.0, 17, kGerman), "-2");
    EXPECT_EQ(engine::FormatGeneral(1e300, 17, kGerman), "1,0000000000000001e+300");
    EXPECT_EQ(engine::FormatGeneral(1e22, 17, kGerman), "1e+22");
    EXPECT_EQ(engine::FormatGeneral(1234.5678, 3, kClassic), "1.23e+03");
}

TEST(FormatGeneral, SeventeenDigitsReadBackToTheSameDouble) {
    // Seventeen significant digits are enough to tell any two doubles apart, so equality here is
    // exact. The list takes in the smallest and largest values, both infinities and both zeros.
    const double values[] = {0.0,
                             -0.0,
                             0.1,
                             1.0 / 3.0,
                             -2.5,
                             123456789012345678.0,
                             999999.6,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const std::locale& locale : {kGerman, kEnglish, kClassic}) {
        for (const double value : values) {
            const std::string text = engine::FormatGeneral(value, 17, locale);
            const auto back = engine::TryParseNumber(text, locale);
            ASSERT_TRUE(back.has_value()) << text;
            EXPECT_EQ(*back, value) << text;
            // -0.0 == 0.0 is true, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(*back), std::signbit(value)) << text;
        }
    }
    // NaN is not equal even to itself, so it cannot go through the loop above.
    const auto nan = engine::TryParseNumber(
        engine::FormatGeneral(std::numeric_limits<double>::quiet_NaN(), 17, kGerman), kGerman);
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(FormatGroupedWhole, RoundsHalvesAwayFromZeroAndGroupsAsTheLocaleSays) {
    // 2.5 gives 3, where rounding halves to even would give 2. -0.4 gives "0" without a minus
    // sign. 999999.6 has to be rounded before it is grouped, as rounding adds a seventh digit:
    // 1.000.000.
    const struct {
        double value;
        const std::locale* locale;
        const char* expected;
    } cases[] = {
        {0.0, &kGerman, "0"},
        {0.4, &kGerman, "0"},
        {-0.4, &kGerman, "0"},
        {0.5, &kGerman, "1"},
        {2.5, &kGerman, "3"},
        {-2.5, &kGerman, "-3"},
        {999.0, &kGerman, "999"},
        {1000.0, &kGerman, "1.000"},
        {999999.6, &kGerman, "1.000.000"},
        {999999.6, &kEnglish, "1,000,000"},
        {-1234567.0, &kEnglish, "-1,234,567"},
        {12345678.0, &kIndian, "1,23,45,678"},
        {1234567.0, &kClassic, "1234567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::FormatGroupedWhole(c.value, *c.locale), c.expected) << c.value;
    }
}

TEST(ParseNumber, ReadsTheLocalesForm) {
    // The same character changes meaning with the locale: in "1.234,5" the dot groups and the
    // comma is the decimal point, in "1,234.5" the other way round. Surrounding spaces, a leading
    // plus and a missing whole part are accepted.
    const struct {
        const char* text;
        const std::locale* locale;
        double expected;
    } cases[] = {
        {"1234,5", &kGerman, 1234.5},   {"1.234,5", &kGerman, 1234.5},
        {"  -3,25 ", &kGerman, -3.25},  {"+7", &kGerman, 7.0},
        {"1,5e3", &kGerman, 1500.0},    {"1.000.000", &kGerman, 1000000.0},
        {"1,234.5", &kEnglish, 1234.5}, {"0.5", &kClassic, 0.5},
        {"-1e-5", &kClassic, -1e-5},    {",5", &kGerman, 0.5},
    };
    for (const auto& c : cases) {
        const auto value = engine::TryParseNumber(c.text, *c.locale);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*value, c.expected) << c.text;
    }
}

TEST(ParseNumber, TextThatIsNotANumberIsAFormatError) {
    // The text must be a number from end to end, so "12abc" is not read as 12. "1,5.0" has a group
    // separator after the decimal point, "1,234.5" fails because the classic locale has no
    // grouping, and 1e400 is beyond the largest double, about 1.8e308.
    const struct {
        const char* text;
        const std::locale* locale;
    } cases[] = {
        {"", &kGerman},      {"   ", &kGerman},  {"-", &kGerman},     {"abc", &kGerman},
        {"12abc", &kGerman}, {"1 2", &kGerman},  {"--1", &kGerman},   {"+-1", &kGerman},
        {"1,2,3", &kGerman}, {"1,5,", &kGerman}, {"1,5.0", &kGerman}, {"1,234.5", &kClassic},
        {"0x10", &kClassic}, {"1e", &kClassic},  {".", &kClassic},    {"1e400", &kClassic},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::TryParseNumber(c.text, *c.locale), std::nullopt) << c.text;
    }
    EXPECT_THROW(engine::ParseNumber("12abc", kGerman), engine::NumberFormatError);
    // If nothing were thrown this block would pass silently; the EXPECT_THROW above covers that.
    // Here only the message is checked, which must quote the rejected text.
    try {
        engine::ParseNumber("12abc", kGerman);
    } catch (const engine::NumberFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("'12abc'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(engine::ParseNumber("1,5", kGerman), 1.5);
}

}  // namespace
