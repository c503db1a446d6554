#pragma once

#include <string>
#include <string_view>

#include "engine/core/reflect/Registry.hpp"

namespace engine {

// Deeper JSON is refused before it is parsed, so no recursive walk (ours or the JSON library's)
// can run out of stack on a hostile file.
inline constexpr int kMaxJsonDepth = 128;

struct JsonTextError {
    int line = 0;
    int column = 0;
    std::string message;
};

// Parses `text`; false with the line, column and reason when it is not JSON or nests too deep.
bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error);

// A value for an error message, cut short when long.
std::string ShortJson(const Json& value);

}  // namespace engine
