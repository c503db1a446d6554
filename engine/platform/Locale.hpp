#pragma once

#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// The user's regional settings from the environment (LANG, LC_*), loaded once. When they name a
// locale this system does not have, a warning is logged (once) and the classic "C" locale is used.
std::locale UserLocale();

// The named locale ("" = the environment's), or the classic one with a warning when it cannot be
// loaded.
std::locale LoadLocale(const std::string& name);

class NumberFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// `value` in the general form with up to `significantDigits` digits (fixed or exponent, whichever
// is shorter, like printf's %g), written with the locale's decimal separator and no grouping.
// With 17 digits the text reads back to the same double. Infinities and NaN give "inf", "-inf",
// "nan".
std::string FormatGeneral(double value, int significantDigits, const std::locale& locale);

// `value` rounded to a whole number (halves away from zero) and written with the locale's
// thousands separator and grouping, e.g. "1,234,568" or "1.234.568".
std::string FormatGroupedWhole(double value, const std::locale& locale);

// Reads a number written with the locale's decimal separator, optionally with its thousands
// separator in the integer part, a sign and an exponent; blanks around it are ignored. Also reads
// what FormatGeneral writes for infinities and NaN. A value beyond the range of a double is
// refused.
std::optional<double> TryParseNumber(std::string_view text, const std::locale& locale);
// As TryParseNumber, but throws NumberFormatError (quoting the text) when it is not a number.
double ParseNumber(std::string_view text, const std::locale& locale);

}  // namespace engine
