#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// About a line's worth: what a message quotes of a file's text at most.
inline constexpr size_t kShownBytes = 80;

// Text read from a file, fit to stand in one line of a message: each control byte (a NUL, a
// newline, an escape) shown as \xNN, so none is invisible or breaks the line, and no more than
// `maxBytes` of it (never half a UTF-8 character), followed by "..." when there was more.
std::string ShownText(std::string_view text, size_t maxBytes = kShownBytes);

// Whether ShownText would change `text`.
bool NeedsShowing(std::string_view text, size_t maxBytes = kShownBytes);

}  // namespace engine
