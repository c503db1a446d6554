#pragma once

#include <string_view>

#include "engine/content/JsonText.hpp"

// The two readers behind ParseJsonText, for it and for the tests and fuzzers that hold one
// against the other. Everything else reads JSON text through ParseJsonText.

namespace engine {

// What ParseJsonText answers, through the JSON library's reader and the checks around it alone
// (depth, NUL bytes and keys given twice, found in one walk over the text). ParseJsonText
// reads most texts with ReadPlainJson and comes here for the rest, to say what is wrong.
bool ParseJsonTextWithLibrary(std::string_view text, Json& out, JsonTextError& error);

// Reads plain, valid JSON in one pass into the very value the library builds: the same types,
// numbers to the bit, and strings. False, with `out` untouched, for any text it is not sure of:
// all that ParseJsonText refuses, and a few rare texts the library reads its own way (a byte
// order mark, an integer too long for 64 bits, a double that rounds to zero).
bool ReadPlainJson(std::string_view text, Json& out);

}  // namespace engine
