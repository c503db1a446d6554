// Where a text that is not JSON goes wrong is told by line and column, so that an author finds
// the place.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/JsonText.hpp"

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

}  // namespace
