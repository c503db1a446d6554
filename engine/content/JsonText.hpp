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
// holds a NUL byte or gives a key twice in one object. The one way content and preferences read
// JSON text: it reads most texts in one quick pass and hands the rest to the JSON library's
// reader (JsonReaders.hpp), which answers alike, value or error.
bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error);

// A value for an error message, cut short when long.
std::string ShortJson(const Json& value);

}  // namespace engine
