#pragma once

#include <locale>
#include <string>
#include <string_view>

namespace Quorvel::Tools::Extensions {

// Clamping, infinity checks and the text form of doubles. The text forms follow the device's
// regional format unless a locale is given.
class NumberUtils {
public:
    // min below min, else max above max, else the value: with min > max everything at or above
    // min gives max.
    static double Clamp(double value, double min, double max);
    static bool IsInfinity(double number);
    // Infinities become the largest finite double, so they can be stored and shown.
    static double Capture(double number);

    // 17 significant digits: reads back to the same double through StrToD.
    static std::string DToStr(double number);
    static std::string DToStr(double number, const std::locale& locale);
    // 0 for an empty text; throws engine::NumberFormatError for a text that is not a number.
    static double StrToD(std::string_view numberStr);
    static double StrToD(std::string_view numberStr, const std::locale& locale);
    // The short form from one million on, below that the whole number with group separators.
    static std::string DToStrMinified(double number);
    static std::string DToStrMinified(double number, const std::locale& locale);
};

}  // namespace Quorvel::Tools::Extensions
