/*
 * Checks the text that game numbers turn into and the helpers around it: short forms with a
 * suffix, grouped whole numbers, text that reads back to the same double, clamping, a
 * largest-element search and the move of a stored integer to text. The wider tests walk a table
 * and add the input or the text to the failure message, so a failure names its row. Locales are
 * built from the classic one with the facets defined here, so none need be installed on the
 * machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Locale.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"
#include "game/presentation/LongInt.hpp"
#include "game/presentation/LongMax.hpp"
#include "game/presentation/NumberUtils.hpp"
#include "game/presentation/PlayerPrefsUtils.hpp"

namespace Quorvel {
namespace {

using Tools::PlayerPrefsUtils;
using Tools::Extensions::NumberUtils;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

// English-style grouping, and a device that writes "1.234.567,5".
struct CommaGroups : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // An octal escape: one character of value 3, the group size, not the digit '3'. The last size
    // repeats, so 1000000 becomes 1,000,000.
    std::string do_grouping() const override { return "\3"; }
};
struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
std::locale English() {
    // The locale takes ownership of the facet and deletes it with the last copy, so there is
    // nothing to free here.
    return std::locale(std::locale::classic(), new CommaGroups);
}
std::locale German() {
    return std::locale(std::locale::classic(), new DecimalComma);
}

struct Case {
    double value;
    const char* text;
};

// The digit count sets both scale and point: 12345 has five digits, so two stand before the point
// and one after, and 45 is dropped. Cutting keeps 999999.9 at 999K, where rounding would carry it
// into the next suffix.
TEST(LongIntTest, ShortFormKeepsThreeDigitsCutNotRounded) {
    const Case cases[] = {
        {0, "0"},
        {5.7, "5"},
        {0.5, "0"},
        {0.05, "0"},  // no digits before the point: not read as 50
        {999, "999"},
        {999.95, "999"},
        {1000, "1.00K"},
        {1500, "1.50K"},
        {2050, "2.05K"},
        {12345, "12.3K"},
        {123456, "123K"},
        {999999.9, "999K"},
        {1000000, "1.00M"},
        {1150000, "1.15M"},  // 1.15 in doubles is a hair below, but the number is not
        {1234567, "1.23M"},
        {1999999, "1.99M"},
        {4350000, "4.35M"},
        {999999999, "999M"},
        {1e9, "1.00B"},
        {2.5e15, "2.50Q"},
        {1e18, "1.00aa"},
        {kMax, "179??"},
        // A negative value counts as one digit: its whole integer part, with no suffix.
        {-1500, "-1500"},
        {-1234567, "-1234567"},
        {-1e20, "-100000000000000000000"},
        {-5.7, "-5"},
        {-0.5, "0"},
        {-0.0, "0"},
        {kNaN, "NaN"},
        {kInf, "\u221e"},
        {-kInf, "-\u221e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongInt::MinifyDouble(c.value), c.text) << c.value;
}

TEST(LongIntTest, SuffixesFollowTheDigitCountUpToTheLast) {
    struct Suffix {
        double value;
        const char* suffix;
    };
    // Each suffix spans three digits, so its index is the power of ten divided by three: 5e95
    // gives 31, which is zz, and 5e98 gives 32, which is Aa. 5e252 reaches index 84, the last.
    const Suffix cases[] = {
        {5e3, "K"},    {5e6, "M"},    {5e9, "B"},    {5e12, "T"},   {5e15, "Q"},
        {5e18, "aa"},  {5e95, "zz"},  {5e98, "Aa"},  {5e173, "Zz"}, {5e176, "AA"},
        {5e251, "ZZ"}, {5e252, "??"}, {1e300, "??"}, {kMax, "??"},
    };
    for (const Suffix& c : cases) {
        const std::string text = LongInt::MinifyDouble(c.value);
        const std::string suffix = c.suffix;
        // Fatal, because for a text shorter than its suffix the unsigned subtraction below would
        // wrap and substr would throw.
        ASSERT_GE(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << c.value << " gave " << text;
    }
    EXPECT_EQ(LongInt::ShortNumbers.size(), 85u);
    EXPECT_STREQ(LongInt::ShortNumbers[0], "");
    EXPECT_STREQ(LongInt::ShortNumbers[84], "??");
}

// From 1000 up, three digits follow the point: 1234567 gives 1.234M and 567 is dropped. The
// 1005000 row guards the cut, since the double nearest to 1.005 lies just below it and would be
// cut to 1.004.
TEST(LongIntTest, SixDigitFormAlwaysHasThreeFractionDigits) {
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {999.9, "999"},
        {1000, "1.000K"},
        {12345, "12.345K"},
        {1234567, "1.234M"},
        {123456789, "123.456M"},
        {1005000, "1.005M"},
        {-12345, "-12345"},
        {-999.9, "-999"},
        {-0.0, "0"},
        {kNaN, "NaN"},
        {-kInf, "-\u221e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongInt::Minify6DigitsDouble(c.value), c.text) << c.value;
}

TEST(LongIntTest, DollarFormPutsTheSignBeforeTheShortForm) {
    EXPECT_EQ(LongInt::MinifyDoubleDollar(1500), "$1.50K");
    EXPECT_EQ(LongInt::MinifyDoubleDollar(12), "$12");
    EXPECT_EQ(LongInt::MinifyDoubleDollar(-1500), "$-1500");
}

// Unlike the short form this rounds: 999.95 gives 1,000 here and 999 there. A half goes away from
// zero, so -1234.5 gives -1,235. Negative numbers lie below the threshold whatever their size, so
// -5e6 stays grouped.
TEST(NumberUtilsTest, MinifiedTextGroupsWholeNumbersBelowOneMillion) {
    const Case english[] = {
        {0, "0"},
        {999.95, "1,000"},
        {1234.4, "1,234"},
        {-1234.5, "-1,235"},
        {999999.4, "999,999"},
        {999999.6, "1,000,000"},  // rounded up, but still below the short form's threshold
        {1000000, "1.00M"},
        {-5e6, "-5,000,000"},
        {kNaN, "NaN"},
        {kInf, "\u221e"},
    };
    for (const Case& c : english)
        EXPECT_EQ(NumberUtils::DToStrMinified(c.value, English()), c.text) << c.value;
    EXPECT_EQ(NumberUtils::DToStrMinified(999999.6, German()), "1.000.000");
}

TEST(NumberUtilsTest, TextReadsBackToTheSameDouble) {
    const double values[] = {0.0,
                             -0.0,
                             0.1,
                             1.0 / 3.0,
                             -2.5,
                             123456789.123,
                             3.141592653589793,
                             1e16,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             kMax,
                             std::numeric_limits<double>::lowest()};
    for (const std::locale& locale : {std::locale::classic(), English(), German()})
        for (const double x : values) {
            const std::string text = NumberUtils::DToStr(x, locale);
            const double back = NumberUtils::StrToD(text, locale);
            EXPECT_EQ(back, x) << text;
            // -0.0 compares equal to 0.0, so the check above would pass even if the text had lost
            // the sign.
            EXPECT_EQ(std::signbit(back), std::signbit(x)) << text;
        }
    EXPECT_EQ(NumberUtils::DToStr(0.5, German()), "0,5");
    EXPECT_EQ(NumberUtils::StrToD(NumberUtils::DToStr(kInf)), kInf);
}

TEST(NumberUtilsTest, EmptyTextIsZeroAndOtherTextIsAFormatError) {
    EXPECT_EQ(NumberUtils::StrToD(""), 0.0);
    // Text must be a number to its last character, so 12x is not read as 12, and a lone space does
    // not count as empty.
    for (const char* bad : {"abc", "1.2.3", "12x", " "})
        EXPECT_THROW(NumberUtils::StrToD(bad, std::locale::classic()), engine::NumberFormatError)
            << bad;
}

TEST(NumberUtilsTest, ClampTestsTheLowerBoundFirst) {
    struct Clamp {
        double value, min, max, expected;
    };
    // A value on a bound comes back unchanged. In the swapped rows 3 is both below 5 and above 2,
    // and the lower test wins, giving 5.
    const Clamp cases[] = {
        {5, 0, 10, 5},
        {-1, 0, 10, 0},
        {11, 0, 10, 10},
        {0, 0, 10, 0},
        {10, 0, 10, 10},
        // With min above max: below min gives min, everything else max.
        {3, 5, 2, 5},
        {5, 5, 2, 2},
        {9, 5, 2, 2},
    };
    for (const Clamp& c : cases)
        EXPECT_EQ(NumberUtils::Clamp(c.value, c.min, c.max), c.expected)
            << c.value << " in [" << c.min << ", " << c.max << "]";
}

TEST(NumberUtilsTest, CaptureTurnsOnlyInfinitiesIntoTheLargestFiniteDouble) {
    EXPECT_TRUE(NumberUtils::IsInfinity(kInf));
    EXPECT_TRUE(NumberUtils::IsInfinity(-kInf));
    EXPECT_FALSE(NumberUtils::IsInfinity(kMax));
    EXPECT_FALSE(NumberUtils::IsInfinity(kNaN));
    EXPECT_EQ(NumberUtils::Capture(kInf), kMax);
    EXPECT_EQ(NumberUtils::Capture(-kInf), kMax);
    EXPECT_EQ(NumberUtils::Capture(-3.5), -3.5);
    EXPECT_TRUE(std::isnan(NumberUtils::Capture(kNaN)));
}

TEST(LongMaxTest, LargestElementOrTheLowestValueForNone) {
    EXPECT_EQ(LongMax::Max(std::vector<int64_t>{}), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(LongMax::Max(std::vector<int64_t>{3, -2, 7, 7, 1}), 7);
    EXPECT_EQ(LongMax::Max(std::vector<int64_t>{std::numeric_limits<int64_t>::min()}),
              std::numeric_limits<int64_t>::min());
    EXPECT_EQ(LongMax::Max(std::vector<double>{}), std::numeric_limits<double>::lowest());
    EXPECT_EQ(LongMax::Max(std::vector<double>{-kInf, -5.0}), -5.0);
    // The search cannot simply start from lowest(), the answer for an empty list: minus infinity
    // is smaller still and must come back as itself.
    EXPECT_EQ(LongMax::Max(std::vector<double>{-kInf}), -kInf);
    // Every comparison with NaN is false, so a plain "greater than" scan would skip it and return
    // 3.
    EXPECT_TRUE(std::isnan(LongMax::Max(std::vector<double>{1.0, kNaN, 3.0})));
    EXPECT_TRUE(std::isnan(LongMax::Max(std::vector<double>{1.0, 3.0, kNaN})));
}

class PlayerPrefsUtilsTest : public ::testing::Test {
protected:
    // The tests reuse keys such as A and B, so the shared store is reset before and after each
    // one.
    PlayerPrefsUtilsTest() { engine::PlayerPrefs::SetStore(nullptr); }
    ~PlayerPrefsUtilsTest() override { engine::PlayerPrefs::SetStore(nullptr); }
};

TEST_F(PlayerPrefsUtilsTest, StoredIntegerMovesToTheNewKeyAsText) {
    engine::PlayerPrefs::SetInt("A", 7);
    engine::PlayerPrefs::SetInt("Other", 3);
    PlayerPrefsUtils::ConvertIntToDoubleString("A", "B");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("A"));
    EXPECT_EQ(engine::PlayerPrefs::GetString("B"), "7");
    EXPECT_EQ(NumberUtils::StrToD(engine::PlayerPrefs::GetString("B")), 7.0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Other"), 3);

    engine::PlayerPrefs::SetInt("C", -12);
    PlayerPrefsUtils::ConvertIntToDoubleString("C", "D");
    EXPECT_EQ(engine::PlayerPrefs::GetString("D"), "-12");
}

// A stored -1 is treated like an absent key: it stays an integer under the old key, and the text
// already under the new key survives.
TEST_F(PlayerPrefsUtilsTest, AbsentOrMinusOneChangesNothing) {
    engine::PlayerPrefs::SetString("B", "41");
    PlayerPrefsUtils::ConvertIntToDoubleString("A", "B");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("A"));
    EXPECT_EQ(engine::PlayerPrefs::GetString("B"), "41");

    engine::PlayerPrefs::SetInt("A", -1);
    PlayerPrefsUtils::ConvertIntToDoubleString("A", "B");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("A"), -1);
    EXPECT_EQ(engine::PlayerPrefs::GetString("B"), "41");
}

TEST_F(PlayerPrefsUtilsTest, SameKeyKeepsTheValueAsText) {
    engine::PlayerPrefs::SetInt("Coins", 250);
    // With both keys the same, removing the old key after writing the new one would erase the
    // result, so the order of the two matters.
    PlayerPrefsUtils::ConvertIntToDoubleString("Coins", "Coins");
    EXPECT_EQ(engine::PlayerPrefs::GetString("Coins"), "250");
}

}  // namespace
}  // namespace Quorvel
