/*
 * Cuts text to a byte limit without splitting a UTF-8 character and escapes control bytes;
 * NeedsShowing tells whether ShownText would change anything.
 */
#include "engine/core/ShownText.hpp"

#include <algorithm>

namespace engine {

namespace {

bool IsControl(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

}  // namespace

bool NeedsShowing(std::string_view text, size_t maxBytes) {
    return text.size() > maxBytes || std::any_of(text.begin(), text.end(), IsControl);
}

std::string ShownText(std::string_view text, size_t maxBytes) {
    size_t keep = std::min(text.size(), maxBytes);
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    if (keep < text.size())
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(keep + 3);
    for (size_t i = 0; i < keep; ++i) {
        const char c = text[i];
        if (IsControl(c)) {
            const auto u = static_cast<unsigned char>(c);
            // A newline becomes \x0a; backslashes already in the text stay single.
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    // The limit counts input bytes, so escapes and dots can exceed it.
    if (keep < text.size())
        out += "...";
    return out;
}

}  // namespace engine
