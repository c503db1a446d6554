/*
 * Turns a page's query string into options, one '&'-separated pair at a time. A pair is cut at its
 * first '=' while still encoded, and only then are both sides decoded, so an escaped '&' or '='
 * stays part of its value. Numbers pass a bounded digit check, and each refused value becomes a
 * message for the caller while the parse goes on.
 */
#include "app/web/PageQuery.hpp"

#include <limits>

#include "engine/core/HexDigit.hpp"

namespace app {

namespace {

// A form's encoding: '+' is a space and %XX a byte; a '%' without two hex digits stays as it is.
std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && engine::HexDigit(text[i + 1]) >= 0 &&
                   engine::HexDigit(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a '+' that goes straight to the output and is not
            // turned into a space.
            out.push_back(static_cast<char>(engine::HexDigit(text[i + 1]) * 16 +
                                            engine::HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Digits only, no sign or space, at most `max`.
std::optional<long long> WholeNumber(const std::string& value, long long max) {
    if (value.empty() || value.size() > 19)
        return std::nullopt;
    long long n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
        // Tested after each digit, so n stops growing as soon as it passes `max`; with the 32-bit
        // limits used here it cannot overflow.
        if (n > max)
            return std::nullopt;
    }
    return n;
}

std::string Refusal(std::string_view name, std::string_view expected, const std::string& got) {
    return "bridgewood: ?" + std::string(name) + ": expected " + std::string(expected) + ", got '" +
           got + "'; playing with the default";
}

}  // namespace

PageOptions ParsePageQuery(std::string_view query, int maxLevel, std::vector<std::string>& errors) {
    PageOptions out;
    if (!query.empty() && query.front() == '?')
        query.remove_prefix(1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        // Without an '&' this takes all that is left, and the query becomes empty, which ends the
        // loop.
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        // A bare name such as "seed" gets an empty value, which WholeNumber refuses.
        const std::string name = Decode(pair.substr(0, eq));
        const std::string value =
            eq == std::string_view::npos ? std::string{} : Decode(pair.substr(eq + 1));
        // When a name is repeated the last good value wins; a bad repeat leaves the earlier one in
        // place.
        if (name == "input") {
            if (value == "autoplay" || value == "random")
                out.input = value;
            else
                errors.push_back(Refusal(name, "'random' or 'autoplay'", value));
        } else if (name == "seed") {
            constexpr long long kMax = std::numeric_limits<uint32_t>::max();
            if (const auto n = WholeNumber(value, kMax))
                out.seed = static_cast<uint32_t>(*n);
            else
                errors.push_back(
                    Refusal(name, "a whole number from 0 to " + std::to_string(kMax), value));
        } else if (name == "level") {
            // With a negative maxLevel even 0 is refused.
            if (const auto n = WholeNumber(value, maxLevel))
                out.level = static_cast<int>(*n);
            else
                errors.push_back(Refusal(
                    name, "a level index, a whole number from 0 to " + std::to_string(maxLevel),
                    value));
        }
    }
    return out;
}

}  // namespace app
