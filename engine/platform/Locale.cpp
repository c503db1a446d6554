/*
 * Converts numbers to and from text by a locale's rules. Digits are produced and read in the plain
 * '.' form by ToChars and FromChars, and the locale's decimal point, separator and grouping are
 * applied to that text afterwards, or taken out of it beforehand. The functions keep no state
 * apart from the user's locale, which is loaded once and falls back to the classic one.
 */
#include "engine/platform/Locale.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

#include "engine/core/NumberChars.hpp"
#include "engine/platform/Debug.hpp"

namespace engine {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Takes ToChars output, which has no grouping, so a '.' in it can only be the decimal point. Texts
// such as "inf" pass through unchanged.
std::string WithDecimalPoint(std::string text, char decimalPoint) {
    if (decimalPoint != '.') {
        for (char& c : text) {
            if (c == '.') {
                c = decimalPoint;
            }
        }
    }
    return text;
}

// Inserts the separator into a run of digits as the locale's grouping string says: each entry is
// the size of the next group leftwards, the last one repeats, and CHAR_MAX or 0 ends grouping.
std::string Grouped(const std::string& digits, const std::string& grouping, char separator) {
    if (grouping.empty()) {
        return digits;
    }
    // Built from the last digit backwards, since groups count from the right: "1234567" in threes
    // becomes "765,432,1" and is turned round to "1,234,567" at the end.
    std::string reversed;
    size_t groupIndex = 0;
    int groupSize = grouping[0];
    int inGroup = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        const bool grouping_on = groupSize > 0 && groupSize != CHAR_MAX;
        // The separator is added only when a further digit follows a full group, so "123" does not
        // become ",123". With the sizes 3 then 2, "1234567" gives "12,34,567".
        if (grouping_on && inGroup == groupSize) {
            reversed.push_back(separator);
            inGroup = 0;
            if (groupIndex + 1 < grouping.size()) {
                groupSize = grouping[++groupIndex];
            }
        }
        reversed.push_back(digits[i]);
        ++inGroup;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace

std::locale LoadLocale(const std::string& name) {
    try {
        return std::locale(name);
    } catch (const std::runtime_error& e) {
        Debug::LogWarning("Cannot load the regional settings '" +
                          (name.empty() ? std::string("<from the environment>") : name) + "' (" +
                          e.what() + "); using the classic \"C\" locale");
        return std::locale::classic();
    }
}

// The static is initialised by the first call, safely across threads. Changes to the environment
// after that have no effect.
std::locale UserLocale() {
    static const std::locale locale = LoadLocale("");
    return locale;
}

std::string FormatGeneral(double value, int significantDigits, const std::locale& locale) {
    char buffer[512];
    const int precision = significantDigits < 1 ? 1 : significantDigits;
    const auto result =
        ToChars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    const char decimalPoint = std::use_facet<std::numpunct<char>>(locale).decimal_point();
    return WithDecimalPoint(std::string(buffer, result.ptr), decimalPoint);
}

// Only bare digits go to Grouped; a sign would count as a digit there, and "-123" would come out
// as "-,123".
std::string FormatGroupedWhole(double value, const std::locale& locale) {
    if (!std::isfinite(value)) {
        return FormatGeneral(value, 1, locale);
    }
    // Rounding first settles the ties, 2.5 to 3 and -2.5 to -3, and leaves no fraction for the
    // conversion. The buffer suffices, as the largest double has 309 digits.
    const double rounded = std::round(value);
    char buffer[512];
    const auto result =
        ToChars(buffer, buffer + sizeof buffer, std::fabs(rounded), std::chars_format::fixed, 0);
    const auto& punct = std::use_facet<std::numpunct<char>>(locale);
    const std::string digits =
        Grouped(std::string(buffer, result.ptr), punct.grouping(), punct.thousands_sep());
    // -0.4 rounds to negative zero, which is not below 0, so it is written as "0" without a minus.
    return (rounded < 0 ? "-" : "") + digits;
}

// Rewrites the text into the plain form and lets FromChars judge it. With ',' as decimal point and
// '.' as separator, "-1.234,5" becomes "-1234.5".
std::optional<double> TryParseNumber(std::string_view text, const std::locale& locale) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading '+'. A minus is put
    // back in front of the plain text.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes its own sign, so a second one ("--1", "+-1") must be refused here.
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }

    const auto& punct = std::use_facet<std::numpunct<char>>(locale);
    const char decimalPoint = punct.decimal_point();
    const bool grouped = !punct.grouping().empty();
    const char separator = punct.thousands_sep();
    std::string plain;
    plain.reserve(text.size() + 1);
    if (negative) {
        plain.push_back('-');
    }
    bool inIntegerPart = true;
    bool sawDigit = false;
    for (const char c : text) {
        // The decimal point is tested before the separator. A second one is copied too, and
        // "1.2.3" is then refused because FromChars stops before the end.
        if (c == decimalPoint) {
            plain.push_back('.');
            inIntegerPart = false;
        } else if (grouped && inIntegerPart && c == separator && sawDigit) {
            continue;
        } else if (c == '.') {
            return std::nullopt;  // a point that is not this locale's decimal separator
        } else {
            // An exponent ends the integer part, so a separator after it is no longer skipped and
            // makes the text invalid.
            if (c == 'e' || c == 'E') {
                inIntegerPart = false;
            }
            sawDigit = sawDigit || (c >= '0' && c <= '9');
            plain.push_back(c);
        }
    }

    double value = 0;
    const char* end = plain.data() + plain.size();
    const auto result = FromChars(plain.data(), end, value, std::chars_format::general);
    // Stopping short of the end means trailing characters, as in "12abc", so the whole text is
    // refused rather than read as 12.
    if (result.ec == std::errc::invalid_argument || result.ptr != end) {
        return std::nullopt;
    }
    if (result.ec == std::errc::result_out_of_range) {
        return std::nullopt;
    }
    return value;
}

double ParseNumber(std::string_view text, const std::locale& locale) {
    if (auto value = TryParseNumber(text, locale)) {
        return *value;
    }
    // TryParseNumber trims its own copy of the view, so the message quotes the text as the caller
    // passed it, blanks included.
    throw NumberFormatError("'" + std::string(text) + "' is not a number");
}

}  // namespace engine
