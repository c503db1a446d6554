#include "engine/content/JsonText.hpp"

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

// The offset of the first bracket that goes deeper than the limit, or npos.
size_t FindTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// The JSON library reads a NUL byte as the end of the input, so anything after one would pass
// unseen; JSON has no place for a raw NUL (inside a string it must be escaped), so any is an error.
size_t FindNul(std::string_view text) {
    return text.find('\0');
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

struct DuplicateKey {
    size_t first = std::string_view::npos;
    size_t second = std::string_view::npos;
    std::string key;
};

// Finds a key given twice in one object of text that is already known to be valid JSON. The
// library keeps the last value silently; an author who wrote both meant something else.
// The keys of the objects open at a point lie in one list, each object's after its parent's;
// a key is looked for among its own object's, one by one while they are few, in a table made
// for that object once they are many.
DuplicateKey FindDuplicateKey(std::string_view text) {
    constexpr size_t kFew = 32;
    struct Key {
        std::string_view name;
        size_t at;
    };
    struct Open {
        bool object;
        size_t first;  // its first key in `keys`
        std::unique_ptr<std::unordered_map<std::string_view, size_t>> table;
    };
    std::vector<Key> keys;
    std::vector<Open> open;
    std::deque<std::string> spelled;  // keys written with escapes, as they read
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            open.push_back({c == '{', keys.size(), nullptr});
        } else if (c == '}' || c == ']') {
            if (!open.empty()) {
                keys.resize(open.back().first);
                open.pop_back();
            }
        } else if (c == '"') {
            const size_t end = StringEnd(text, i);
            size_t next = end;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t' ||
                                          text[next] == '\n' || text[next] == '\r'))
                ++next;
            if (next < text.size() && text[next] == ':' && !open.empty() && open.back().object) {
                const std::string_view literal = text.substr(i, end - i);
                std::string_view key = literal.substr(1, literal.size() - 2);
                // Escapes spell the same key in other ways ("\u0061" is "a").
                if (key.find('\\') != std::string_view::npos)
                    key = spelled.emplace_back(Json::parse(literal).get<std::string>());
                Open& object = open.back();
                if (!object.table) {
                    for (size_t k = object.first; k < keys.size(); ++k)
                        if (keys[k].name == key)
                            return {keys[k].at, i, std::string(key)};
                    keys.push_back({key, i});
                    if (keys.size() - object.first > kFew) {
                        object.table =
                            std::make_unique<std::unordered_map<std::string_view, size_t>>();
                        for (size_t k = object.first; k < keys.size(); ++k)
                            object.table->emplace(keys[k].name, keys[k].at);
                    }
                } else {
                    auto [it, added] = object.table->emplace(key, i);
                    if (!added)
                        return {it->second, i, std::string(key)};
                }
            }
            i = end - 1;
        }
    }
    return {};
}

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error) {
    return ReadPlainJson(text, out) || ParseJsonTextWithLibrary(text, out, error);
}

bool ParseJsonTextWithLibrary(std::string_view text, Json& out, JsonTextError& error) {
    if (const size_t deep = FindTooDeep(text); deep != std::string_view::npos) {
        LineColumn(text, deep, error.line, error.column);
        error.message = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    if (const size_t nul = FindNul(text); nul != std::string_view::npos) {
        LineColumn(text, nul, error.line, error.column);
        error.message = "invalid JSON: a NUL byte (nothing may follow the JSON value)";
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
        const DuplicateKey dup = FindDuplicateKey(text);
        if (dup.second != std::string_view::npos) {
            int firstLine = 0;
            int firstColumn = 0;
            LineColumn(text, dup.first, firstLine, firstColumn);
            LineColumn(text, dup.second, error.line, error.column);
            error.message =
                "the key \"" + dup.key + "\" is given twice in one object (first at line " +
                std::to_string(firstLine) + ", column " + std::to_string(firstColumn) + ")";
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
        error.message = "invalid JSON: " + what;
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
        error.message = "invalid JSON: " + what;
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
