// A reader for the JSON the content is written in, in one pass over the text, building the same
// values the JSON library builds. It accepts only what it is sure of and gives up on anything
// else (a syntax error, too deep, a key given twice, a number no 64-bit integer holds, a byte
// order mark); the library's reader then reads the text again and says what is wrong.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/content/JsonReaders.hpp"
#include "engine/core/HexDigit.hpp"
#include "engine/core/NumberChars.hpp"

namespace engine {

namespace {

// What each byte is to a string: most need nothing but to be kept.
enum : unsigned char { kKeep, kQuote, kEscape, kControl, kMultibyte };

constexpr auto kStringByte = [] {
    struct Table {
        unsigned char kind[256];
    } t{};
    for (int c = 0; c < 0x20; ++c)
        t.kind[c] = kControl;
    for (int c = 0x80; c < 0x100; ++c)
        t.kind[c] = kMultibyte;
    t.kind[static_cast<unsigned char>('"')] = kQuote;
    t.kind[static_cast<unsigned char>('\\')] = kEscape;
    return t;
}();

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class PlainJsonReader {
public:
    explicit PlainJsonReader(std::string_view text)
        : at_(text.data()), end_(text.data() + text.size()) {}

    bool Read(Json& out) {
        SkipSpace();
        if (!Value(out, 0))
            return false;
        SkipSpace();
        return at_ == end_;
    }

private:
    const char* at_;
    const char* end_;
    std::string spelled_;  // a string written with escapes, as it reads

    void SkipSpace() {
        // Every space character sorts at or below ' ', so anything above ends the space at once.
        while (at_ != end_ && static_cast<unsigned char>(*at_) <= ' ') {
            const char c = *at_;
            if (c == ' ') {
                // Indentation comes in runs of spaces: eight at a time while they last.
                ++at_;
                while (end_ - at_ >= 8 && EightSpaces(at_))
                    at_ += 8;
                while (at_ != end_ && *at_ == ' ')
                    ++at_;
            } else if (c == '\n' || c == '\r' || c == '\t') {
                ++at_;
            } else {
                return;
            }
        }
    }

    static bool EightSpaces(const char* p) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, p, sizeof eight);
        return eight == 0x2020202020202020u;
    }

    bool Next(char c) const { return at_ != end_ && *at_ == c; }

    // `depth` counts the arrays and objects around the value.
    bool Value(Json& out, int depth) {
        if (at_ == end_)
            return false;
        switch (*at_) {
            case '{':
                return Object(out, depth + 1);
            case '[':
                return Array(out, depth + 1);
            case '"': {
                std::string_view s;
                if (!String(s))
                    return false;
                out = Json::string_t(s);
                return true;
            }
            case 't':
                return Word("true", out, Json(true));
            case 'f':
                return Word("false", out, Json(false));
            case 'n':
                return Word("null", out, Json(nullptr));
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                return Number(out);
            default:
                return false;
        }
    }

    bool Word(std::string_view word, Json& out, Json value) {
        if (static_cast<size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word)
            return false;
        at_ += word.size();
        out = std::move(value);
        return true;
    }

    bool Object(Json& out, int depth) {
        if (depth > kMaxJsonDepth)
            return false;
        ++at_;
        out = Json(Json::value_t::object);
        Json::object_t& members = *out.get_ptr<Json::object_t*>();
        SkipSpace();
        if (Next('}')) {
            ++at_;
            return true;
        }
        for (;;) {
            std::string_view key;
            if (!Next('"') || !String(key))
                return false;
            SkipSpace();
            if (!Next(':'))
                return false;
            ++at_;
            SkipSpace();
            auto it = members.lower_bound(key);
            if (it != members.end() && it->first == key)
                return false;  // given twice: the full reader says where
            it = members.emplace_hint(it, std::string(key), nullptr);
            if (!Value(it->second, depth))
                return false;
            SkipSpace();
            if (Next(',')) {
                ++at_;
                SkipSpace();
            } else if (Next('}')) {
                ++at_;
                return true;
            } else {
                return false;
            }
        }
    }

    bool Array(Json& out, int depth) {
        if (depth > kMaxJsonDepth)
            return false;
        ++at_;
        out = Json(Json::value_t::array);
        Json::array_t& items = *out.get_ptr<Json::array_t*>();
        SkipSpace();
        if (Next(']')) {
            ++at_;
            return true;
        }
        for (;;) {
            if (!Value(items.emplace_back(), depth))
                return false;
            SkipSpace();
            if (Next(',')) {
                ++at_;
                SkipSpace();
            } else if (Next(']')) {
                ++at_;
                return true;
            } else {
                return false;
            }
        }
    }

    // The string whose opening quote is at `at_`. `value` views the text itself while the string
    // has no escapes, else `spelled_`; it stays good until the next string is read.
    bool String(std::string_view& value) {
        const char* start = ++at_;
        while (at_ != end_) {
            SkipKept();
            if (at_ == end_)
                return false;
            switch (kStringByte.kind[static_cast<unsigned char>(*at_)]) {
                case kQuote:
                    value = std::string_view(start, static_cast<size_t>(at_ - start));
                    ++at_;
                    return true;
                case kMultibyte:
                    if (!Utf8())
                        return false;
                    break;
                case kEscape:
                    spelled_.assign(start, at_);
                    return Spelled(value);
                default:
                    return false;  // a control character must be escaped
            }
        }
        return false;
    }

    // Past the bytes of a string that are kept as they are.
    void SkipKept() {
        while (at_ != end_ && kStringByte.kind[static_cast<unsigned char>(*at_)] == kKeep)
            ++at_;
    }

    // The rest of a string from its first escape on, into `spelled_`.
    bool Spelled(std::string_view& value) {
        while (at_ != end_) {
            const char* run = at_;
            SkipKept();
            spelled_.append(run, at_);
            if (at_ == end_)
                return false;
            switch (kStringByte.kind[static_cast<unsigned char>(*at_)]) {
                case kQuote:
                    ++at_;
                    value = spelled_;
                    return true;
                case kMultibyte: {
                    const char* from = at_;
                    if (!Utf8())
                        return false;
                    spelled_.append(from, at_);
                    break;
                }
                case kEscape:
                    if (!Escape())
                        return false;
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    // The escape whose backslash is at `at_`, appended to `spelled_`.
    bool Escape() {
        ++at_;
        if (at_ == end_)
            return false;
        const char c = *at_++;
        switch (c) {
            case '"':
            case '\\':
            case '/':
                spelled_ += c;
                return true;
            case 'b':
                spelled_ += '\b';
                return true;
            case 'f':
                spelled_ += '\f';
                return true;
            case 'n':
                spelled_ += '\n';
                return true;
            case 'r':
                spelled_ += '\r';
                return true;
            case 't':
                spelled_ += '\t';
                return true;
            case 'u':
                break;
            default:
                return false;
        }
        int code = Hex4();
        if (code < 0)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The first half of a pair; the second must follow at once.
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u')
                return false;
            at_ += 2;
            const int low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;  // a second half alone
        }
        const auto u = static_cast<unsigned>(code);
        if (u < 0x80) {
            spelled_ += static_cast<char>(u);
        } else if (u < 0x800) {
            spelled_ += static_cast<char>(0xC0 | (u >> 6));
            spelled_ += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            spelled_ += static_cast<char>(0xE0 | (u >> 12));
            spelled_ += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            spelled_ += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            spelled_ += static_cast<char>(0xF0 | (u >> 18));
            spelled_ += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            spelled_ += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            spelled_ += static_cast<char>(0x80 | (u & 0x3F));
        }
        return true;
    }

    // Four hex digits, or -1.
    int Hex4() {
        if (end_ - at_ < 4)
            return -1;
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(at_[i]);
            if (d < 0)
                return -1;
            code = code * 16 + d;
        }
        at_ += 4;
        return code;
    }

    // One well-formed UTF-8 character of two to four bytes at `at_`: no overlong form, no
    // surrogate, nothing past U+10FFFF.
    bool Utf8() {
        const auto lead = static_cast<unsigned char>(*at_);
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        int size = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end_ - at_ < size)
            return false;
        for (int i = 1; i < size; ++i) {
            const auto c = static_cast<unsigned char>(at_[i]);
            if (c < low || c > high)
                return false;
            low = 0x80;
            high = 0xBF;
        }
        at_ += size;
        return true;
    }

    // A number as the library reads it: an integer that fits 64 bits is unsigned when it has
    // no sign and signed when it has; anything with a fraction or an exponent is a double,
    // correctly rounded. An integer that fits neither gives up.
    bool Number(Json& out) {
        const char* start = at_;
        const bool negative = *at_ == '-';
        if (negative)
            ++at_;
        if (at_ == end_)
            return false;
        std::uint64_t magnitude = 0;
        bool tooBig = false;
        if (*at_ == '0') {
            ++at_;
        } else if (IsDigit(*at_)) {
            do {
                const auto digit = static_cast<std::uint64_t>(*at_ - '0');
                tooBig |= __builtin_mul_overflow(magnitude, 10u, &magnitude);
                tooBig |= __builtin_add_overflow(magnitude, digit, &magnitude);
                ++at_;
            } while (at_ != end_ && IsDigit(*at_));
        } else {
            return false;
        }
        bool integer = true;
        if (Next('.')) {
            integer = false;
            ++at_;
            if (at_ == end_ || !IsDigit(*at_))
                return false;
            while (at_ != end_ && IsDigit(*at_))
                ++at_;
        }
        if (Next('e') || Next('E')) {
            integer = false;
            ++at_;
            if (Next('+') || Next('-'))
                ++at_;
            if (at_ == end_ || !IsDigit(*at_))
                return false;
            while (at_ != end_ && IsDigit(*at_))
                ++at_;
        }
        if (integer) {
            if (tooBig)
                return false;
            if (!negative) {
                out = static_cast<Json::number_unsigned_t>(magnitude);
                return true;
            }
            if (magnitude > (std::uint64_t{1} << 63))
                return false;
            out = static_cast<Json::number_integer_t>(std::uint64_t{0} - magnitude);
            return true;
        }
        // Out of range (too large, or so small it rounds to zero) gives up; the library names
        // the first, and reads the second as zero.
        double value = 0.0;
        const auto [end, ec] = FromChars(start, at_, value);
        if (ec != std::errc() || end != at_ || !std::isfinite(value))
            return false;
        out = value;
        return true;
    }
};

}  // namespace

bool ReadPlainJson(std::string_view text, Json& out) {
    Json value;
    PlainJsonReader reader(text);
    if (!reader.Read(value))
        return false;
    out = std::move(value);
    return true;
}

}  // namespace engine
