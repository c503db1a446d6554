// Where a text that is not JSON goes wrong is told by line and column, so that an author finds
// the place.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/JsonReaders.hpp"

namespace {

// A number too large for a double is placed where it is first written as a number, not at an
// earlier string or key that shows the same characters.
TEST(JsonTextTest, ANumberTooLargeIsPlacedWhereItIsWritten) {
    struct Case {
        const char* name;
        const char* text;
        int line;
        int column;
    };
    const Case cases[] = {
        {"alone", "1e400", 1, 1},
        {"on a later line", "{\n  \"x\":  1e400\n}", 2, 9},
        {"after a string that shows it", "{\"note\": \"1e400\",\n \"x\": 1e400}", 2, 7},
        {"after a key that shows it", "{\"1e400\": 1e400}", 1, 11},
        {"after a string with an escaped quote", "[\"\\\"1e400\", 1e400]", 1, 13},
        {"the first of two, after a word with an e", "[true, 1.5e400, 1e400]", 1, 8},
        {"negative, after its positive", "[2, -1e400]", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool quick : {true, false}) {
            engine::Json value;
            engine::JsonTextError error;
            const bool read = quick ? engine::ParseJsonText(c.text, value, error)
                                    : engine::ParseJsonTextWithLibrary(c.text, value, error);
            ASSERT_FALSE(read);
            EXPECT_EQ(error.line, c.line);
            EXPECT_EQ(error.column, c.column);
            EXPECT_NE(error.message.find("number overflow"), std::string::npos) << error.message;
        }
    }
}

// The checks around the library's reader (too deep, a NUL byte, a key given twice) are found in
// one walk over the text, yet each keeps its place: nesting too deep is told before anything
// else, a NUL before a syntax error, a syntax error before a key given twice; a NUL is seen
// inside a string and after an escape, and keys count per object, however many it has.
TEST(JsonTextTest, TheChecksAroundTheReaderKeepTheirOrderAndTheirPlace) {
    std::string manyKeys = "{";
    for (int k = 0; k < 40; ++k)
        manyKeys += "\"k" + std::to_string(k) + "\": " + std::to_string(k) + ", ";
    manyKeys += "\"k3\": 3}";
    const std::string repeatedLast =
        "the key \"k3\" is given twice in one object (first at line 1, column " +
        std::to_string(manyKeys.find("\"k3\"") + 1) + ")";
    struct Case {
        const char* name;
        std::string text;
        bool read;
        int column;  // 0: not checked
        std::string message;
    };
    const Case cases[] = {
        {"too deep after a NUL", std::string(1, '\0') + std::string(129, '['), false, 130,
         "nested deeper than 128 levels"},
        {"a NUL inside a string", std::string("[\"a\0b\"]", 7), false, 4, "a NUL byte"},
        {"a NUL just after an escape", std::string("[\"\\\0\"]", 6), false, 4, "a NUL byte"},
        {"a NUL before a syntax error", std::string("[1,\0", 4), false, 4, "a NUL byte"},
        {"a syntax error before a key given twice", R"({"a": 1, "a": 2,})", false, 0,
         "invalid JSON: "},
        {"a key that does not read, in text that is not JSON", R"({"\x": 1})", false, 0,
         "invalid JSON: "},
        {"a key given twice in an object inside an array", R"([{"a": 1, "a": 2}])", false, 11,
         "the key \"a\" is given twice in one object (first at line 1, column 3)"},
        {"the same key in two objects", R"([{"a": 1}, {"a": 2}, {"b": {"b": 3}, "a": 4}])", true, 0,
         ""},
        {"a key given twice among many", manyKeys, false,
         static_cast<int>(manyKeys.rfind("\"k3\"") + 1), repeatedLast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool quick : {true, false}) {
            engine::Json value;
            engine::JsonTextError error;
            const bool read = quick ? engine::ParseJsonText(c.text, value, error)
                                    : engine::ParseJsonTextWithLibrary(c.text, value, error);
            ASSERT_EQ(read, c.read) << error.message;
            if (read)
                continue;
            EXPECT_EQ(error.line, 1);
            if (c.column != 0) {
                EXPECT_EQ(error.column, c.column);
            }
            EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        }
    }
}

}  // namespace
