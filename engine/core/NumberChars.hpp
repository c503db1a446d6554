#pragma once

#include <charconv>
#include <system_error>

namespace engine {

// Floating-point numbers to text and back, as std::to_chars and std::from_chars do them (the "C"
// locale, no allocation, the same results and error codes). Every toolchain the engine builds with
// goes through these: libc++ before release 16 (the one Emscripten 3.1 ships) has the integer
// forms only, and then the portable forms below do the work.

// The shortest text that reads back to the same value: fixed or scientific, whichever is shorter
// (fixed on a tie), as std::to_chars(first, last, value).
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
// With a precision, as printf's %g, %f and %e; std::chars_format::hex is not offered.
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                             int precision);

// A number at the start of [first, last): an optional '-', digits with an optional point, an
// exponent as `format` allows, or inf, infinity and nan. No leading space or '+'. A value out of
// range answers std::errc::result_out_of_range and leaves `value` as it was.
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format = std::chars_format::general);
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format = std::chars_format::general);

// The portable forms, built on every toolchain so that tests hold them to the library's answers
// where the library has its own.
namespace portable_chars {
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                             int precision);
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format);
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format);
}  // namespace portable_chars

}  // namespace engine
