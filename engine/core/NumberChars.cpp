/*
 * Converts floating-point numbers to text and back, either through the standard library or through
 * a portable version built on snprintf, strtod and strtof. The portable functions are compiled in
 * both cases; a library feature macro decides at compile time which set the engine-level functions
 * forward to. Writing without a precision goes through Shortest, writing with one goes through
 * Print, and both hand finished text to Put, which checks the room in the caller's range. Reading
 * goes through Parse, which finds the end of the number itself before the C library converts it.
 * No state is kept between calls.
 */
#include "engine/core/NumberChars.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <version>

namespace engine {

namespace portable_chars {
namespace {

// Copies all of the text or none of it: when the room is short, nothing is written and the answer
// is `last` with value_too_large. No closing zero is added, so callers must use the returned
// pointer as the end.
std::to_chars_result Put(char* first, char* last, const char* text, size_t length) {
    if (static_cast<size_t>(last - first) < length)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, std::errc()};
}

std::to_chars_result Put(char* first, char* last, const char* text) {
    return Put(first, last, text, std::strlen(text));
}

// printf into [first, last) without its closing zero; a local buffer takes what would not fit
// with the zero, and the heap only what the buffer cannot hold.
template <class... Args>
std::to_chars_result Print(char* first, char* last, const char* format, Args... args) {
    char local[512];
    // snprintf returns the full length even when it had to cut the text, so n tells whether the
    // local buffer was enough and how large a second try must be.
    const int n = std::snprintf(local, sizeof local, format, args...);
    if (n < 0)
        return {last, std::errc::value_too_large};
    // Strictly less, because the closing zero takes one place: 511 characters fit in the buffer,
    // 512 do not.
    if (static_cast<size_t>(n) < sizeof local)
        return Put(first, last, local, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, args...);
    return Put(first, last, big.data(), static_cast<size_t>(n));
}

// The second parameter only selects the overload. A float must be read with strtof, since its
// shortest text need only be unique among floats, not among doubles.
double ReadBack(const char* text, double) {
    return std::strtod(text, nullptr);
}
float ReadBack(const char* text, float) {
    return std::strtof(text, nullptr);
}

// Signs, infinities, NaN and zero print the same in every form.
template <class T>
const char* Special(T value) {
    // signbit also sees the sign of -0 and of a NaN, which a comparison with zero would miss.
    const bool negative = std::signbit(value);
    if (std::isnan(value))
        return negative ? "-nan" : "nan";
    if (std::isinf(value))
        return negative ? "-inf" : "inf";
    if (value == 0)
        return negative ? "-0" : "0";
    return nullptr;
}

size_t DecimalLength(int n) {
    size_t length = 1;
    for (; n >= 10; n /= 10)
        ++length;
    return length;
}

// Finds the shortest digits that read back, works out the length of the fixed and scientific
// forms, and builds the shorter one. Special values leave first, so the digit code below sees only
// finite, nonzero numbers.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value) {
    if (const char* special = Special(value))
        return Put(first, last, special);
    // The fewest significant digits that read back to the value, as printf's %e rounds them.
    constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
    char sci[48];
    // max_digits10 digits always read back to the same value, so sci holds a usable text even when
    // no shorter one matched. For 0.1 the first round already gives 1e-01 and stops.
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        if (ReadBack(sci, T{}) == value)
            break;
    }
    // sci is [-]d[.ddd]e(+|-)xx: take its digits and its exponent apart.
    const bool negative = sci[0] == '-';
    const char* p = sci + (negative ? 1 : 0);
    char digits[kMaxDigits + 1];
    size_t count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    const int exponent = std::atoi(p + 1);
    const size_t magnitude = static_cast<size_t>(exponent < 0 ? -exponent : exponent);

    // Digits, a point if there is more than one digit, two places for the e and its sign, and at
    // least two exponent digits. The number's own minus is left out of both lengths, as it adds
    // the same to each.
    const size_t sciLength = count + (count > 1 ? 1 : 0) + 2 +
                             std::max<size_t>(2, DecimalLength(static_cast<int>(magnitude)));
    // The three cases are a whole number, a point among the digits, and a value below one. For
    // 100000 fixed needs 6 and scientific 5, giving 1e+05; for 0.001 both need 5, and the tie
    // gives 0.001.
    size_t fixedLength;
    if (exponent >= static_cast<int>(count) - 1)
        fixedLength = static_cast<size_t>(exponent) + 1;
    else if (exponent >= 0)
        fixedLength = count + 1;
    else
        fixedLength = count + 1 + magnitude;

    char out[400];
    size_t n = 0;
    if (negative)
        out[n++] = '-';
    if (fixedLength <= sciLength) {
        // Print writes its own minus, so what is in `out` is dropped here. Padding the short
        // digits with zeros would give other text: 2 to the 70th has 17 short digits but prints as
        // 1180591620717411303424.
        if (exponent >= static_cast<int>(count) - 1) {
            // A whole number: its exact digits, which are the closest text of that length.
            return Print(first, last, "%.0f", static_cast<double>(value));
        }
        if (exponent >= 0) {
            // For 12.5 the digits are 125 and the exponent is 1, so two digits go before the point
            // and one after. The case above took the whole numbers, so at least one digit remains.
            const size_t whole = static_cast<size_t>(exponent) + 1;
            std::memcpy(out + n, digits, whole);
            n += whole;
            out[n++] = '.';
            std::memcpy(out + n, digits + whole, count - whole);
            n += count - whole;
        } else {
            out[n++] = '0';
            out[n++] = '.';
            // Starts at 1 because the first significant digit fills the last of the `magnitude`
            // places: 0.05 has exponent -2 and gets one zero after the point.
            for (size_t i = 1; i < magnitude; ++i)
                out[n++] = '0';
            std::memcpy(out + n, digits, count);
            n += count;
        }
        return Put(first, last, out, n);
    }
    out[n++] = digits[0];
    if (count > 1) {
        out[n++] = '.';
        std::memcpy(out + n, digits + 1, count - 1);
        n += count - 1;
    }
    n += static_cast<size_t>(
        std::snprintf(out + n, sizeof out - n, "e%c%02zu", exponent < 0 ? '-' : '+', magnitude));
    return Put(first, last, out, n);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Case-insensitive match of `word` at p.
bool Matches(const char* p, const char* last, const char* word) {
    // A prefix match: text after the word does not matter. `word` must be in lower case, as only
    // the input is folded, and the end of the range is tested before each read.
    for (; *word; ++word, ++p) {
        if (p == last)
            return false;
        const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
        if (c != *word)
            return false;
    }
    return true;
}

double Read(const char* text, double) {
    return std::strtod(text, nullptr);
}
float Read(const char* text, float) {
    return std::strtof(text, nullptr);
}

// Walks the grammar by hand to find where the number ends, then converts just that piece. `value`
// is written only on success; text that is no number answers with `first`, so the caller sees that
// nothing was consumed.
template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& value,
                             std::chars_format format) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    if (Matches(p, last, "inf")) {
        p += 3;
        // The longer word is taken only when complete: "infinit" is read as inf and the end is
        // left at the second i.
        if (Matches(p, last, "inity"))
            p += 5;
        value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return {p, std::errc()};
    }
    if (Matches(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (IsDigit(*q) || *q == '_' || (*q >= 'a' && *q <= 'z') ||
                                 (*q >= 'A' && *q <= 'Z')))
                ++q;
            // Without the closing parenthesis the bracket is not part of the number, so "nan(12"
            // ends right after nan.
            if (q != last && *q == ')')
                p = q + 1;
        }
        value =
            negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
        return {p, std::errc()};
    }
    size_t mantissaDigits = 0;
    for (; p != last && IsDigit(*p); ++p)
        ++mantissaDigits;
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && IsDigit(*p); ++p)
            ++mantissaDigits;
    }
    // Digits on either side of the point count, so "5." and ".5" are accepted while "." or a lone
    // minus is not.
    if (mantissaDigits == 0)
        return {first, std::errc::invalid_argument};
    // general is the union of fixed and scientific, so it sets both flags and makes the exponent
    // optional; scientific alone requires one.
    const bool scientific =
        (format & std::chars_format::scientific) == std::chars_format::scientific;
    const bool fixed = (format & std::chars_format::fixed) == std::chars_format::fixed;
    bool hasExponent = false;
    if (scientific && p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-'))
            ++q;
        // p moves past the e only when a digit follows, so "1e+" in general format reads as 1 and
        // ends at the e.
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q))
                ++q;
            p = q;
            hasExponent = true;
        }
    }
    if (scientific && !fixed && !hasExponent)
        return {first, std::errc::invalid_argument};

    // strtod reads the same grammar once it is cut out and closed with a zero.
    const size_t length = static_cast<size_t>(p - first);
    char local[128];
    std::string big;
    char* text = local;
    // The cut piece also keeps strtod from reading further than the grammar above allows: "0x10"
    // reaches it as "0", not as a hexadecimal number.
    if (length >= sizeof local) {
        big.assign(first, length);
        text = big.data();
    } else {
        std::memcpy(local, first, length);
        local[length] = '\0';
    }
    // strtod and strtof set errno on a range error but never clear it, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    const T read = Read(text, T{});
    // ERANGE may also be reported for a tiny result that is still nonzero; that one is kept. Only
    // overflow to infinity or underflow to zero is an error, and p still points past the number.
    if (errno == ERANGE && (std::isinf(read) || read == 0))
        return {p, std::errc::result_out_of_range};
    value = read;
    return {p, std::errc()};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, double value) {
    return Shortest(first, last, value);
}

// Kept apart from the double form because widening changes the answer: 0.1f gives 0.1 here, but as
// a double it would give 0.10000000149011612.
std::to_chars_result ToChars(char* first, char* last, float value) {
    return Shortest(first, last, value);
}

std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                             int precision) {
    switch (format) {
        case std::chars_format::fixed:
            return Print(first, last, "%.*f", precision, value);
        case std::chars_format::scientific:
            return Print(first, last, "%.*e", precision, value);
        default:
            return Print(first, last, "%.*g", precision, value);
    }
}

std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format) {
    return Parse(first, last, value, format);
}

std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format) {
    return Parse(first, last, value, format);
}

}  // namespace portable_chars

// libstdc++, and libc++ from release 16, say by this macro that they have the floating-point
// forms; they are then the ones used.
#if defined(__cpp_lib_to_chars)

std::to_chars_result ToChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                             int precision) {
    return std::to_chars(first, last, value, format, precision);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format) {
    return std::from_chars(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format) {
    return std::from_chars(first, last, value, format);
}

#else

std::to_chars_result ToChars(char* first, char* last, double value) {
    // The qualifier is needed: an unqualified call would find this same function and recurse
    // without end.
    return portable_chars::ToChars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, float value) {
    return portable_chars::ToChars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                             int precision) {
    return portable_chars::ToChars(first, last, value, format, precision);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format) {
    return portable_chars::FromChars(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format) {
    return portable_chars::FromChars(first, last, value, format);
}

#endif

}  // namespace engine
