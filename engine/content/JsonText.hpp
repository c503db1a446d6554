#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/reflect/JsonValue.hpp"

namespace engine {

// Deeper JSON is refused before it is parsed, so no recursive walk (ours or the JSON library's)
// can run out of stack on a hostile file.
inline constexpr int kMaxJsonDepth = 128;

struct JsonTextError {
    int line = 0;
    int column = 0;
    std::string message;
};

// Parses `text`; false with the line, column and reason when it is not JSON, nests too deep,
// holds a NUL byte or gives a key twice in one object.
bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error);

// The same, through the JSON library's reader and the checks around it alone. ParseJsonText
// reads most texts with ReadPlainJson and comes here for the rest, to say what is wrong.
bool ParseJsonTextWithLibrary(std::string_view text, Json& out, JsonTextError& error);

// Reads plain, valid JSON in one pass into the very value the library builds: the same types,
// numbers to the bit, and strings. False, with `out` untouched, for any text it is not sure of:
// all that ParseJsonText refuses, and a few rare texts the library reads its own way (a byte
// order mark, an integer too long for 64 bits, a double that rounds to zero).
bool ReadPlainJson(std::string_view text, Json& out);

// A value for an error message, cut short when long.
std::string ShortJson(const Json& value);

}  // namespace engine
