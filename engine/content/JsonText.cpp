#include "engine/content/JsonReaders.hpp"

#include "engine/core/ShownText.hpp"

#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

void LineColumn(std::string_view text, size_t offset, int& line, int& column) {
    line = 1;
    column = 1;
    const size_t end = std::min(offset, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// Whether the byte at `at` lies inside a string literal.
bool InString(std::string_view text, size_t at) {
    bool inString = false;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (inString && text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            inString = !inString;
    }
    return inString;
}

// The library quotes what it read ("last read: '...'"), which may be megabytes of one token.
std::string ShortenQuoted(std::string what) {
    const size_t open = what.find('\'');
    const size_t close = what.rfind('\'');
    if (open == std::string::npos || close <= open + 1)
        return what;
    const std::string_view inside = std::string_view(what).substr(open + 1, close - open - 1);
    if (!NeedsShowing(inside))
        return what;
    return what.substr(0, open + 1) + ShownText(inside) + what.substr(close);
}

// Where the string literal starting at `open` (a '"') ends: the offset just past its closing quote.
size_t StringEnd(std::string_view text, size_t open) {
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

// Where the number written as `literal` first stands as a number of its own, outside every
// string and not part of a longer number, or npos.
size_t FindNumber(std::string_view text, std::string_view literal) {
    auto inNumber = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '"') {
            i = StringEnd(text, i);
        } else if (inNumber(text[i])) {
            size_t end = i;
            while (end < text.size() && inNumber(text[end]))
                ++end;
            if (text.substr(i, end - i) == literal)
                return i;
            i = end;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// What one walk over the text finds for the checks around the library's reader: the first
// bracket that goes deeper than the limit, the first NUL byte, and the first key given twice in
// one object. The walk stops at a bracket too deep, which is reported before anything else.
// Its keys are only trusted once the library has read the text as valid JSON.
struct TextScan {
    size_t tooDeep = std::string_view::npos;
    size_t nul = std::string_view::npos;
    // A key given twice: where it was first given and where again.
    size_t firstKey = std::string_view::npos;
    size_t repeatedKey = std::string_view::npos;
    std::string key;
};

// The keys of the objects open at a point lie in one list, each object's after its parent's;
// a key is looked for among its own object's, one by one while they are few, in a table made
// for that object once they are many.
class KeyTracker {
public:
    void Open(bool object, size_t) { open_.push_back({object, keys_.size(), nullptr}); }
    void Close() {
        if (!open_.empty()) {
            keys_.resize(open_.back().first);
            open_.pop_back();
        }
    }
    bool InObject() const { return !open_.empty() && open_.back().object; }
    // Adds `key` (spelled at `at`) to the innermost object; false, with where it was first
    // given, when that object has it already.
    bool Add(std::string_view key, size_t at, size_t& first) {
        constexpr size_t kFew = 32;
        Level& object = open_.back();
        if (object.table) {
            auto [it, added] = object.table->emplace(key, at);
            first = it->second;
            return added;
        }
        for (size_t k = object.first; k < keys_.size(); ++k)
            if (keys_[k].name == key) {
                first = keys_[k].at;
                return false;
            }
        keys_.push_back({key, at});
        if (keys_.size() - object.first > kFew) {
            object.table = std::make_unique<std::unordered_map<std::string_view, size_t>>();
            for (size_t k = object.first; k < keys_.size(); ++k)
                object.table->emplace(keys_[k].name, keys_[k].at);
        }
        return true;
    }
    // Holds a key written with escapes, as it reads, for as long as the walk lasts.
    std::string_view Keep(std::string spelled) { return spelled_.emplace_back(std::move(spelled)); }

private:
    struct Key {
        std::string_view name;
        size_t at;
    };
    struct Level {
        bool object;
        size_t first;  // its first key in `keys_`
        std::unique_ptr<std::unordered_map<std::string_view, size_t>> table;
    };
    std::vector<Key> keys_;
    std::vector<Level> open_;
    std::deque<std::string> spelled_;
};

TextScan ScanText(std::string_view text) {
    TextScan scan;
    KeyTracker keys;
    int depth = 0;
    bool lookForKeys = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            if (scan.nul == std::string_view::npos)
                scan.nul = i;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) {
                scan.tooDeep = i;
                return scan;
            }
            keys.Open(c == '{', i);
        } else if (c == '}' || c == ']') {
            --depth;
            keys.Close();
        } else if (c == '"') {
            // The string runs to its closing quote; a NUL inside it counts as well.
            size_t end = i + 1;
            for (; end < text.size() && text[end] != '"'; ++end) {
                if (text[end] == '\\')
                    ++end;
                if (end < text.size() && text[end] == '\0' && scan.nul == std::string_view::npos)
                    scan.nul = end;
            }
            end = std::min(end + 1, text.size());
            if (lookForKeys && keys.InObject()) {
                size_t next = end;
                while (next < text.size() && (text[next] == ' ' || text[next] == '\t' ||
                                              text[next] == '\n' || text[next] == '\r'))
                    ++next;
                if (next < text.size() && text[next] == ':') {
                    const std::string_view literal = text.substr(i, end - i);
                    std::string_view key = literal.substr(1, literal.size() - 2);
                    // Escapes spell the same key in other ways ("\u0061" is "a"). In text that
                    // is not JSON a key may not read at all; the library then says why.
                    bool readable = true;
                    if (key.find('\\') != std::string_view::npos) {
                        const Json spelled = Json::parse(literal, nullptr, false);
                        readable = spelled.is_string();
                        if (readable)
                            key = keys.Keep(spelled.get<std::string>());
                    }
                    size_t first = 0;
                    if (readable && !keys.Add(key, i, first)) {
                        scan.firstKey = first;
                        scan.repeatedKey = i;
                        scan.key = std::string(key);
                        lookForKeys = false;
                    }
                }
            }
            i = end - 1;
        }
    }
    return scan;
}

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error) {
    return ReadPlainJson(text, out) || ParseJsonTextWithLibrary(text, out, error);
}

bool ParseJsonTextWithLibrary(std::string_view text, Json& out, JsonTextError& error) {
    const TextScan scan = ScanText(text);
    if (scan.tooDeep != std::string_view::npos) {
        LineColumn(text, scan.tooDeep, error.line, error.column);
        error.message = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    if (scan.nul != std::string_view::npos) {
        LineColumn(text, scan.nul, error.line, error.column);
        error.message = InString(text, scan.nul)
                            ? "invalid JSON: a NUL byte inside a string (write it as \\u0000)"
                            : "invalid JSON: a NUL byte, which JSON text may not hold";
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
        if (scan.repeatedKey != std::string_view::npos) {
            int firstLine = 0;
            int firstColumn = 0;
            LineColumn(text, scan.firstKey, firstLine, firstColumn);
            LineColumn(text, scan.repeatedKey, error.line, error.column);
            error.message = "the key \"" + ShownText(scan.key) +
                            "\" is given twice in one object (first at line " +
                            std::to_string(firstLine) + ", column " + std::to_string(firstColumn) +
                            ")";
            out = Json();
            return false;
        }
        return true;
    } catch (const Json::parse_error& e) {
        // `byte` counts from 1 and points at the character that did not fit.
        LineColumn(text, e.byte > 0 ? e.byte - 1 : 0, error.line, error.column);
        std::string what = e.what();
        // Keep the library's reason, without its own prefix and position.
        if (const size_t colon = what.find(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        error.message = "invalid JSON: " + ShortenQuoted(what);
        return false;
    } catch (const Json::exception& e) {
        // A number too large for a double; the library names the literal but not where it is.
        // The first number written so is the one: an earlier one would have stopped it there.
        std::string what = e.what();
        size_t at = 0;
        if (const size_t q = what.find('\''); q != std::string::npos) {
            const size_t end = what.find('\'', q + 1);
            const std::string literal =
                what.substr(q + 1, end == std::string::npos ? 0 : end - q - 1);
            if (!literal.empty())
                at = std::min(FindNumber(text, literal), text.size());
        }
        LineColumn(text, at, error.line, error.column);
        if (const size_t space = what.find("] "); space != std::string::npos)
            what = what.substr(space + 2);
        error.message = "invalid JSON: " + ShortenQuoted(what);
        return false;
    }
}

std::string ShortJson(const Json& value) {
    std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (s.size() > 60)
        s = s.substr(0, 57) + "...";
    return s;
}

}  // namespace engine
