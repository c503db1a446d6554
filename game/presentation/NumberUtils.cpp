/*
 * Limits doubles and converts them to and from text. The overloads without a locale fetch the
 * user's and pass it on, so the logic sits in the locale versions. Text has to be read with the
 * locale it was written in, since the decimal separator can differ.
 */
#include "game/presentation/NumberUtils.hpp"

#include <cmath>
#include <limits>

#include "engine/platform/Locale.hpp"
#include "game/presentation/LongInt.hpp"

namespace Quorvel::Tools::Extensions {

// NaN fails both comparisons and comes back unchanged.
double NumberUtils::Clamp(double value, double min, double max) {
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

bool NumberUtils::IsInfinity(double number) {
    return std::isinf(number);
}

double NumberUtils::Capture(double number) {
    return IsInfinity(number) ? std::numeric_limits<double>::max() : number;
}

std::string NumberUtils::DToStr(double number) {
    return DToStr(number, engine::UserLocale());
}

std::string NumberUtils::DToStr(double number, const std::locale& locale) {
    return engine::FormatGeneral(number, 17, locale);
}

double NumberUtils::StrToD(std::string_view numberStr) {
    return StrToD(numberStr, engine::UserLocale());
}

double NumberUtils::StrToD(std::string_view numberStr, const std::locale& locale) {
    if (numberStr.empty())
        return 0.0;
    return engine::ParseNumber(numberStr, locale);
}

std::string NumberUtils::DToStrMinified(double number) {
    return DToStrMinified(number, engine::UserLocale());
}

// The test is on the signed value, so large negative numbers take the grouped form. 1234567 gives
// 1.23M, while 999999 is still written out in full.
std::string NumberUtils::DToStrMinified(double number, const std::locale& locale) {
    // NaN and infinities get the short form's own texts rather than the grouped form's.
    if (number >= 1000000.0 || !std::isfinite(number))
        return LongInt::MinifyDouble(number);
    return engine::FormatGroupedWhole(number, locale);
}

}  // namespace Quorvel::Tools::Extensions
