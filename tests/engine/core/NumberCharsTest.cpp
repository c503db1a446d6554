// The portable number text, held to the library's own to_chars and from_chars on this toolchain:
// the web build, whose library lacks them, uses the portable forms alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/NumberChars.hpp"

namespace engine {
namespace {

// The reference answer. Without a format or precision, to_chars writes the shortest text that
// reads back to the same value of type T.
template <class T>
std::string Library(T value) {
    char buffer[512];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// The same call through the portable form. The check on the error code does not end the test, so
// the text is still returned and compared.
template <class T>
std::string Portable(T value) {
    char buffer[512];
    const auto r = portable_chars::ToChars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(r.ec, std::errc());
    // to_chars forms write no terminating zero, so the string is cut at the returned end pointer.
    return std::string(buffer, r.ptr);
}

TEST(NumberCharsTest, ShortestTextMatchesTheLibraryOnEdgeValues) {
    using L = std::numeric_limits<double>;
    // The list leans on places where digit choice or layout changes. The sign of -0.0 must
    // survive, 1e22 is the last power of ten a double holds exactly and 1e23 is not exact, and
    // 9007199254740993 is 2^53 + 1, which rounds to a neighbour. Small and large powers of ten
    // cross between plain and exponent notation, whichever is shorter.
    const std::vector<double> values = {0.0,
                                        -0.0,
                                        1.0,
                                        -1.0,
                                        0.1,
                                        0.3,
                                        2.5,
                                        100.0,
                                        1e15,
                                        1e16,
                                        1e21,
                                        1e22,
                                        1e23,
                                        123456789012345680000.0,
                                        1.5e-7,
                                        0.001,
                                        0.0001,
                                        1234.5678,
                                        9007199254740993.0,
                                        L::denorm_min(),
                                        L::min(),
                                        L::max(),
                                        L::lowest(),
                                        L::infinity(),
                                        -L::infinity(),
                                        L::quiet_NaN()};
    // Texts are compared rather than numbers, so NaN can be in the list and 0.0 is told apart from
    // -0.0.
    for (double v : values)
        EXPECT_EQ(Portable(v), Library(v)) << "double " << Library(v);
    using F = std::numeric_limits<float>;
    // Floats need their own list because the shortest text depends on the type: 0.1f is "0.1" as a
    // float, but needs many more digits once widened to double.
    const std::vector<float> floats = {0.0f,     -0.0f,        0.1f,  1.0f / 3.0f,     16777216.0f,
                                       1e10f,    3.4e38f,      1e-7f, F::denorm_min(), F::min(),
                                       F::max(), F::infinity()};
    for (float v : floats)
        EXPECT_EQ(Portable(v), Library(v)) << "float " << Library(v);
}

// Any bit pattern: every magnitude, fraction and sign comes up.
TEST(NumberCharsTest, ShortestTextMatchesTheLibraryOnRandomBits) {
    // A fixed seed gives the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(20270103);
    int doubleMismatches = 0, floatMismatches = 0;
    for (int i = 0; i < 8000; ++i) {
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // The order of the conditions matters: the counter goes up only after a mismatch is found.
        // All mismatches are counted, but just the first four are printed, which keeps a broad
        // failure readable. NaN patterns are left out.
        if (!std::isnan(d) && Portable(d) != Library(d) && ++doubleMismatches < 5)
            ADD_FAILURE() << Portable(d) << " != " << Library(d);
        // The low 32 bits of the same draw serve as the float's pattern, so both types are covered
        // by one random number.
        const auto low = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &low, sizeof f);
        if (!std::isnan(f) && Portable(f) != Library(f) && ++floatMismatches < 5)
            ADD_FAILURE() << Portable(f) << " != " << Library(f);
    }
    EXPECT_EQ(doubleMismatches, 0);
    EXPECT_EQ(floatMismatches, 0);
}

TEST(NumberCharsTest, PrecisionFormsMatchTheLibrary) {
    struct Case {
        double value;
        std::chars_format format;
        int precision;
    };
    // With general format a precision of 0 counts as 1, so 1234.5678 becomes "1e+03", while 3
    // gives "1.23e+03". The value -0.125 is an exact tie at two decimals and goes to the even
    // digit, "-0.12". Fixed 1e300 writes 301 digits, which is why the buffers below hold 512.
    const Case cases[] = {
        {1234.5678, std::chars_format::general, 3},   {1234.5678, std::chars_format::general, 0},
        {0.000012345, std::chars_format::general, 2}, {1e300, std::chars_format::fixed, 0},
        {2.5, std::chars_format::fixed, 0},  // rounds to even, as printf does
        {-0.125, std::chars_format::fixed, 2},        {6.02e23, std::chars_format::scientific, 4},
        {1.0 / 3.0, std::chars_format::general, 17},  {-INFINITY, std::chars_format::fixed, 2},
    };
    for (const Case& c : cases) {
        char ours[512], theirs[512];
        const auto a =
            portable_chars::ToChars(ours, ours + sizeof ours, c.value, c.format, c.precision);
        const auto b =
            std::to_chars(theirs, theirs + sizeof theirs, c.value, c.format, c.precision);
        EXPECT_EQ(std::string(ours, a.ptr), std::string(theirs, b.ptr));
    }
}

TEST(NumberCharsTest, TextThatDoesNotFitSaysSo) {
    char small[4];
    // The shortest text, "0.0625", takes six characters and the buffer has four. On overflow the
    // returned pointer is the end of the buffer, not the place where writing stopped.
    const auto shortest = portable_chars::ToChars(small, small + sizeof small, 0.0625);
    EXPECT_EQ(shortest.ec, std::errc::value_too_large);
    EXPECT_EQ(shortest.ptr, small + sizeof small);
    const auto fixed =
        portable_chars::ToChars(small, small + sizeof small, 1e300, std::chars_format::fixed, 0);
    EXPECT_EQ(fixed.ec, std::errc::value_too_large);
}

// What was read, where reading stopped and the error, as the library answers, for texts a
// content file, a script or a typed field may hold.
TEST(NumberCharsTest, ReadingMatchesTheLibrary) {
    struct Case {
        const char* text;
        std::chars_format format;
    };
    // Kept in a named string because the case below holds only a pointer into it. Its value, about
    // 7.8e299, fits a double but is far beyond a float, so the two reads of this one text end
    // differently.
    const std::string longDigits = std::string(300, '7') + ".5";
    const Case cases[] = {
        {"1.5", std::chars_format::general},      {"-2e10", std::chars_format::general},
        {"1e", std::chars_format::general},       {"1e+", std::chars_format::general},
        {"e5", std::chars_format::general},       {".5", std::chars_format::general},
        {"5.", std::chars_format::general},       {"+1", std::chars_format::general},
        {" 1", std::chars_format::general},       {"-", std::chars_format::general},
        {".", std::chars_format::general},        {"", std::chars_format::general},
        {"inf", std::chars_format::general},      {"-Infinity", std::chars_format::general},
        {"infin", std::chars_format::general},    {"nan(123)", std::chars_format::general},
        {"nan(12", std::chars_format::general},   {"1e400", std::chars_format::general},
        {"-1e400", std::chars_format::general},   {"1e-400", std::chars_format::general},
        {"4.9e-324", std::chars_format::general}, {"0e-400", std::chars_format::general},
        {"1e5", std::chars_format::fixed},        {"1.5", std::chars_format::scientific},
        {"1.5e3", std::chars_format::scientific}, {"0x1p3", std::chars_format::general},
        {"12abc", std::chars_format::general},    {longDigits.c_str(), std::chars_format::general},
    };
    for (const Case& c : cases) {
        const char* first = c.text;
        const char* last = c.text + std::strlen(c.text);
        // Both start from the same odd value, so a failed read shows whether the target was left
        // alone. For "e5" nothing is parsed and the library keeps -42; a portable form that stored
        // 0 would be caught.
        double ours = -42.0, theirs = -42.0;
        const auto a = portable_chars::FromChars(first, last, ours, c.format);
        const auto b = std::from_chars(first, last, theirs, c.format);
        EXPECT_EQ(a.ptr - first, b.ptr - first) << c.text;
        EXPECT_EQ(a.ec, b.ec) << c.text;
        // NaN is not equal to itself, so it needs a check of its own.
        if (std::isnan(theirs)) {
            EXPECT_TRUE(std::isnan(ours)) << c.text;
        } else {
            EXPECT_EQ(ours, theirs) << c.text;
        }

        // The float is read from the text again, not narrowed from the double, since the limits
        // differ: 4.9e-324 is the smallest positive double but is too small for a float.
        float oursF = -42.0f, theirsF = -42.0f;
        const auto af = portable_chars::FromChars(first, last, oursF, c.format);
        const auto bf = std::from_chars(first, last, theirsF, c.format);
        EXPECT_EQ(af.ptr - first, bf.ptr - first) << c.text;
        EXPECT_EQ(af.ec, bf.ec) << c.text;
        if (!std::isnan(theirsF)) {
            EXPECT_EQ(oursF, theirsF) << c.text;
        }
    }
}

TEST(NumberCharsTest, ShortestTextReadsBackToTheSameValue) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Scales a random 64-bit whole number by a power of two from -130 to 69, so that both tiny
        // fractions and values far above 2^64 come up, all of them finite.
        const double d =
            std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 200) - 130);
        char buffer[64];
        // Called without the portable_chars qualifier, unlike the tests above, so this covers the
        // pair of functions that code inside the engine namespace gets by the plain names.
        const auto w = ToChars(buffer, buffer + sizeof buffer, d);
        double back = 0;
        const auto r = FromChars(buffer, w.ptr, back);
        // Reading must use up the whole text. A reader that stopped early could still return a
        // close value, so this is checked before the values are compared.
        ASSERT_EQ(r.ptr, w.ptr);
        EXPECT_EQ(back, d) << std::string(buffer, w.ptr);
    }
}

}  // namespace
}  // namespace engine
