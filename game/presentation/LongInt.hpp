#pragma once

#include <array>
#include <string>

namespace Quorvel {

// Large numbers in a short form with a letter suffix: 1.23M, 45.6K, 999. Digits are cut, never
// rounded, so a counter never shows more than it holds. A negative number counts as one digit
// long and shows its whole integer part: -1500.
class LongInt {
public:
    // Index i names the numbers whose integer part has 3i + 1 to 3i + 3 digits; the last entry
    // covers every longer number.
    static const std::array<const char*, 85> ShortNumbers;

    // Three significant digits: 1.50K, 12.3K, 123K, 1.23M; below 1 000 the integer part alone.
    static std::string MinifyDouble(double value);
    // Up to three integer digits and always three fraction digits from 1 000 on: 12.345K.
    static std::string Minify6DigitsDouble(double value);
    // "$" and the short form.
    static std::string MinifyDoubleDollar(double value);

private:
    static std::string MinifyWithDigitsCount(double value, int digitsCount);
    // The number of digits of the integer part, at least 1.
    static int GetLength(double value);
    static const char* GetNumberName(int length);
};

}  // namespace Quorvel
