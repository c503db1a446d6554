#include "engine/content/JsonText.hpp"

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

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error) {
    if (const size_t deep = FindTooDeep(text); deep != std::string_view::npos) {
        LineColumn(text, deep, error.line, error.column);
        error.message = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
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
        std::string what = e.what();
        size_t at = 0;
        if (const size_t q = what.find('\''); q != std::string::npos) {
            const size_t end = what.find('\'', q + 1);
            const std::string literal =
                what.substr(q + 1, end == std::string::npos ? 0 : end - q - 1);
            if (!literal.empty())
                at = std::min(text.find(literal), text.size());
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
