#include "game/presentation/LongInt.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/NumberChars.hpp"

namespace Quorvel {

namespace {

// The exact decimal digits of a finite value's integer part, without its sign. Working on the
// digits instead of dividing by powers of ten keeps the cut exact: 1 150 000 / 10^6 * 100 comes out
// a hair below 115 in doubles, which would show 1.14M.
std::string IntegerDigits(double value) {
    char buffer[400];
    const auto result = engine::ToChars(buffer, buffer + sizeof buffer,
                                        std::fabs(std::trunc(value)), std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

// What the short forms show for values that have no digits.
bool NonFinite(double value, std::string& text) {
    if (std::isnan(value)) {
        text = "NaN";
        return true;
    }
    if (std::isinf(value)) {
        text = value > 0 ? "\u221e" : "-\u221e";
        return true;
    }
    return false;
}

// A negative value counts as one digit long, so it has no suffix and shows its whole integer
// part, cut toward zero: -1500, and 0 for -0.5.
bool Negative(double value, std::string& text) {
    if (!(value < 0))
        return false;
    text = IntegerDigits(value);
    if (text != "0")
        text.insert(0, 1, '-');
    return true;
}

}  // namespace

const std::array<const char*, 85> LongInt::ShortNumbers = {
    "",   "K",  "M",  "B",  "T",  "Q",  "aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii",
    "jj", "kk", "ll", "mm", "nn", "oo", "pp", "qq", "rr", "ss", "tt", "uu", "vv", "ww", "xx",
    "yy", "zz", "Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh", "Ii", "Jj", "Kk", "Ll", "Mm",
    "Nn", "Oo", "Pp", "Qq", "Rr", "Ss", "Tt", "Uu", "Vv", "Ww", "Xx", "Yy", "Zz", "AA", "BB",
    "CC", "DD", "EE", "FF", "GG", "HH", "II", "JJ", "KK", "LL", "MM", "NN", "OO", "PP", "QQ",
    "RR", "SS", "TT", "UU", "VV", "WW", "XX", "YY", "ZZ", "??"};

std::string LongInt::MinifyDouble(double value) {
    return MinifyWithDigitsCount(value, 3);
}

std::string LongInt::MinifyDoubleDollar(double value) {
    return "$" + MinifyDouble(value);
}

int LongInt::GetLength(double value) {
    if (!std::isfinite(value) || value < 1.0)
        return 1;
    return static_cast<int>(IntegerDigits(value).size());
}

const char* LongInt::GetNumberName(int length) {
    const int index = std::clamp((length - 1) / 3, 0, static_cast<int>(ShortNumbers.size()) - 1);
    return ShortNumbers[static_cast<size_t>(index)];
}

std::string LongInt::MinifyWithDigitsCount(double value, int digitsCount) {
    std::string text;
    if (NonFinite(value, text) || Negative(value, text))
        return text;
    const std::string digits = IntegerDigits(value);
    const int length = GetLength(value);
    const int d = std::max(digitsCount, 1);
    if (length <= d)
        return digits;
    const int r = length % d;
    const size_t lead = static_cast<size_t>(r == 0 ? d : r);
    text = digits.substr(0, lead);
    if (r != 0)
        text += "." + digits.substr(lead, static_cast<size_t>(d - r));
    return text + GetNumberName(length);
}

std::string LongInt::Minify6DigitsDouble(double value) {
    std::string text;
    if (NonFinite(value, text) || Negative(value, text))
        return text;
    const std::string digits = IntegerDigits(value);
    const int length = GetLength(value);
    if (length < 4)
        return digits;
    const size_t lead = static_cast<size_t>(length % 3 == 0 ? 3 : length % 3);
    text = digits.substr(0, lead) + "." + digits.substr(lead, 3);
    return text + GetNumberName(length);
}

}  // namespace Quorvel
