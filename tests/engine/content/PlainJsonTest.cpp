// The one-pass reader must build exactly the value the JSON library builds, or give up and leave
// the text to the library's reader, which reports what is wrong. Values are compared strictly:
// the library's own == calls 1 (unsigned), 1 (signed) and 1.0 equal, and -0.0 equal to 0.0.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/JsonReaders.hpp"

namespace {

using engine::Json;

// Walks both values in step and stops at the first difference. `at` grows with the descent, so a
// mismatch deep inside names its place: the second item under key "a" is reported as "the
// value.a[1]".
testing::AssertionResult Same(const Json& a, const Json& b, const std::string& at = "the value") {
    // Comes first because the switch below looks only at a's type and then reads b as the same
    // kind. It also tells 1, -1 and 1.0 apart, which the library stores as unsigned, signed and
    // double.
    if (a.type() != b.type())
        return testing::AssertionFailure()
               << at << ": a " << a.type_name() << " against a " << b.type_name() << " ("
               << a.dump() << " against " << b.dump() << ")";
    switch (a.type()) {
        case Json::value_t::object: {
            const auto& x = *a.get_ptr<const Json::object_t*>();
            const auto& y = *b.get_ptr<const Json::object_t*>();
            // Once the sizes match, j can advance with i and needs no end check of its own.
            if (x.size() != y.size())
                return testing::AssertionFailure()
                       << at << ": " << x.size() << " keys against " << y.size();
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
                if (i->first != j->first)
                    return testing::AssertionFailure()
                           << at << ": key \"" << i->first << "\" against \"" << j->first << "\"";
                if (auto r = Same(i->second, j->second, at + "." + i->first); !r)
                    return r;
            }
            return testing::AssertionSuccess();
        }
        case Json::value_t::array: {
            if (a.size() != b.size())
                return testing::AssertionFailure()
                       << at << ": " << a.size() << " items against " << b.size();
            for (size_t i = 0; i < a.size(); ++i)
                if (auto r = Same(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r)
                    return r;
            return testing::AssertionSuccess();
        }
        case Json::value_t::number_float: {
            // Equal bits are asked for, not equal values: 0.0 is all zero bits while -0.0 has the
            // top bit set, and a rounding error in the last place shows up as a difference of one
            // in the hex output.
            const auto x = std::bit_cast<std::uint64_t>(a.get<double>());
            const auto y = std::bit_cast<std::uint64_t>(b.get<double>());
            if (x != y)
                return testing::AssertionFailure()
                       << at << ": double bits " << std::hex << x << " against " << y;
            return testing::AssertionSuccess();
        }
        case Json::value_t::string:
            if (a.get_ref<const std::string&>() != b.get_ref<const std::string&>())
                return testing::AssertionFailure() << at << ": a different string";
            return testing::AssertionSuccess();
        default:
            // Null, booleans and both integer kinds end up here. The kinds already match, so the
            // library's == cannot convert between them.
            if (a != b)
                return testing::AssertionFailure()
                       << at << ": " << a.dump() << " against " << b.dump();
            return testing::AssertionSuccess();
    }
}

// Gives `depth` openings, the inner text and as many closings: Nested(2, "[", "1", "]") is
// "[[1]]". An `inner` that opens a container itself adds a level, which the callers below count
// in.
std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += inner;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

// An object of `count` keys k0, k1... with the last one given again as `again` spells it.
std::string ManyKeys(int count, const std::string& again) {
    std::string s = "{";
    // Each pair ends in a comma since one more key always follows. ManyKeys(2, "last") gives
    // {"k0": 0, "k1": 1, "last": true}; passing "k1" instead makes the last key a duplicate.
    for (int i = 0; i < count; ++i)
        s += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    return s + "\"" + again + "\": true}";
}

// Reads the text alone and checks the value against the library's, and that the full reader
// takes it too (the quick one must never take what the full one refuses).
void ExpectReadsAsTheLibrary(const std::string& text) {
    Json quick;
    // A failed ASSERT returns from this helper only, so a caller's loop still goes on to its next
    // text.
    ASSERT_TRUE(engine::ReadPlainJson(text, quick)) << "gave up";
    EXPECT_TRUE(Same(quick, Json::parse(text)));
    Json full;
    engine::JsonTextError error;
    ASSERT_TRUE(engine::ParseJsonTextWithLibrary(text, full, error)) << error.message;
    EXPECT_TRUE(Same(quick, full));
}

// `text` is a std::string and not a char pointer so that a case can carry NUL bytes; `name` labels
// the case in failure output.
struct Case {
    const char* name;
    std::string text;
};

TEST(PlainJsonTest, EveryShippedFileReadsAsTheLibraryReadsIt) {
    const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
    // Must stop the test here: the iterator below would otherwise build a path from a null
    // pointer.
    ASSERT_NE(dir, nullptr) << "BRIDGEWOOD_CONTENT names the content folder";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.empty()) << "no JSON in " << dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // Binary mode keeps line endings as they are on disk, so the readers get the file's exact
        // bytes.
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        // A file that cannot be opened leaves the text empty. The quick reader gives up on empty
        // text, so such a file fails the test instead of going unnoticed.
        text << in.rdbuf();
        ExpectReadsAsTheLibrary(text.str());
    }
}

// The integer cases sit on the 64-bit edges: 9223372036854775807 is 2^63 - 1 and
// 18446744073709551615 is 2^64 - 1. Among the doubles, 1 + 2^-53 lies exactly between 1 and the
// next double and goes to the even one, 1; a last digit of 6 instead of 5 must push it up to 1 +
// 2^-52. 9007199254740993.0 is 2^53 + 1, also a tie, and becomes 9007199254740992.
TEST(PlainJsonTest, TrickyTextsReadAsTheLibraryReadsThem) {
    // Doubled backslashes put an escape into the JSON text, while \x puts a raw byte there. The
    // raw UTF-8 case takes the first and last character of each multi-byte length, plus U+D7FF and
    // U+E000 on either side of the surrogates. For depth, the object case nests one object fewer
    // than the limit because its inner [0] is the last level.
    const std::vector<Case> cases = {
        // Numbers: the library keeps an integer with no sign unsigned, one with a sign signed,
        // and "-0" a signed zero, not a double.
        {"zero", "0"},
        {"minus zero", "-0"},
        {"minus zero double", "-0.0"},
        {"largest signed", "9223372036854775807"},
        {"past signed, unsigned", "9223372036854775808"},
        {"largest unsigned", "18446744073709551615"},
        {"smallest signed", "-9223372036854775808"},
        {"integers in an array", "[1, -1, 0, 12, -34, 4294967296]"},
        {"exponents", "[1E2, 1e+2, 1e-2, -1e0, 0e0, 0.0e-0]"},
        {"largest double", "1.7976931348623157e308"},
        {"smallest normal", "2.2250738585072014e-308"},
        {"largest subnormal", "2.2250738585072011e-308"},
        {"smallest subnormal", "4.9e-324"},
        {"halfway up to the smallest subnormal", "2.4703282292062328e-324"},
        {"tie rounds to even", "1.00000000000000011102230246251565404236316680908203125"},
        {"just past the tie", "1.00000000000000011102230246251565404236316680908203126"},
        {"integer past 2^53 as a double", "9007199254740993.0"},
        {"long mantissa", "123456789012345678901234567890.123456789e-10"},
        {"many fraction digits", "0.1000000000000000055511151231257827021181583404541015625"},
        // Strings.
        {"empty string", "\"\""},
        {"every short escape", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\""},
        {"unicode escapes", "\"\\u0041\\u00e9\\u20AC\\uFFFF\""},
        {"escaped NUL", "\"a\\u0000b\""},
        {"surrogate pair", "\"\\ud83d\\ude00 \\uDBFF\\uDFFF\""},
        {"escape after plain text", "\"plain text then \\n and more\""},
        {"raw UTF-8 at the edges",
         "\"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 "
         "\xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF\""},
        {"raw UTF-8 beside escapes", "\"\xC3\xA9\\n\xE2\x82\xAC\\u00e9\""},
        {"DEL is no control character", "\"\x7F\""},
        {"brackets in a string", "[\"[[{{\", \"]}\"]"},
        // Whitespace and shape.
        {"every kind of space", " \t\r\n{ \"a\" :\t[ 1 ,\n2 ]\r}\n "},
        {"empty containers", "[[], {}, [ ], { }, [[]], {\"a\": {}}]"},
        {"literals", "[true, false, null]"},
        {"a lone literal", "null"},
        {"a lone string", " \"s\" "},
        {"keys with escapes", "{\"\\u0061b\": 1, \"ab\\u0000\": 2, \"a\\\"\": 3}"},
        {"same key in other objects", "{\"a\": {\"a\": 1}, \"b\": [{\"a\": 1}, {\"a\": 2}]}"},
        {"keys differ by case", "{\"a\": 1, \"A\": 2}"},
        {"many keys", ManyKeys(40, "last")},
        // Depth: up to the limit, counting arrays and objects alike, and not brackets in strings.
        {"arrays at the limit", Nested(engine::kMaxJsonDepth, "[", "1", "]")},
        {"objects at the limit", Nested(engine::kMaxJsonDepth - 1, "{\"k\": ", "[0]", "}")},
        {"brackets in a string at the limit", Nested(engine::kMaxJsonDepth, "[", "\"[[[[\"", "]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectReadsAsTheLibrary(c.text);
    }
}

// Texts the quick reader leaves alone: ParseJsonText must then answer what the full reader
// answers, to the value or to the error's line, column and words.
TEST(PlainJsonTest, WhatItGivesUpOnTheFullReaderAnswers) {
    const std::vector<Case> cases = {
        // Not JSON.
        {"empty", ""},
        {"only space", " \n"},
        {"open object", "{"},
        {"trailing comma in an array", "[1,]"},
        {"trailing comma in an object", "{\"a\": 1,}"},
        {"missing colon", "{\"a\" 1}"},
        {"key not a string", "{1: 2}"},
        {"missing comma", "[1 2]"},
        {"a second value", "[1] [2]"},
        {"text after the value", "{}x"},
        {"leading zero", "01"},
        {"minus alone", "-"},
        {"plus sign", "+1"},
        {"point without digits", "1."},
        {"point first", ".5"},
        {"exponent without digits", "[1e]"},
        {"exponent sign without digits", "1e+"},
        {"cut literal", "tru"},
        {"literal run on", "truex"},
        {"capital literal", "True"},
        {"not a number", "[NaN, Infinity]"},
        {"single quotes", "'a'"},
        {"a comment", "// note\n1"},
        {"unterminated string", "\"abc"},
        {"raw tab in a string", "\"a\tb\""},
        {"raw control in a key", "{\"a\x01\": 1}"},
        {"unknown escape", "\"\\x41\""},
        {"short unicode escape", "\"\\u12\""},
        {"bad hex", "\"\\u12G4\""},
        {"first half alone", "\"\\ud83d\""},
        {"first half then text", "\"\\ud83dx\""},
        {"first half then no second", "\"\\ud83d\\u0041\""},
        {"second half alone", "\"\\ude00\""},
        {"stray continuation byte", "\"\x80\""},
        {"overlong slash", "\"\xC0\xAF\""},
        {"overlong two bytes", "\"\xC1\xBF\""},
        {"overlong three bytes", "\"\xE0\x80\xAF\""},
        {"overlong four bytes", "\"\xF0\x8F\xBF\xBF\""},
        {"encoded surrogate", "\"\xED\xA0\x80\""},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\""},
        {"no such lead byte", "\"\xF5\x80\x80\x80\""},
        {"cut two-byte character", "\"\xC3\""},
        {"cut three-byte character", "\"\xE2\x82\""},
        {"character cut by the end of the text", "\"\xF0\x9F\x98"},
        {"continuation missing", "\"\xE2\x28\xA1\""},
        // Refused on top of the library.
        {"NUL after the value", std::string("{}\0", 3)},
        {"NUL in an array", std::string("[1,\0 2]", 7)},
        {"NUL in a string", std::string("\"a\0\"", 4)},
        {"arrays past the limit", Nested(engine::kMaxJsonDepth + 1, "[", "", "]")},
        {"an array past the limit in objects",
         Nested(engine::kMaxJsonDepth, "{\"k\": ", "[]", "}")},
        {"an object past the limit in arrays", Nested(engine::kMaxJsonDepth, "[", "{}", "]")},
        {"same key twice", "{\"a\": 1, \"a\": 2}"},
        {"same key, one escaped", "{\"a\": 1, \"\\u0061\": 2}"},
        {"same accented key", "{\"\xC3\xA9\": 1, \"\\u00e9\": 2}"},
        {"same pair, one escaped", "{\"\\ud83d\\ude00\": 1, \"\xF0\x9F\x98\x80\": 2}"},
        {"same key in an inner object", "[{\"x\": {\"k\": 1, \"k\": 2}}]"},
        {"same key among many", ManyKeys(40, "k3")},
        // Numbers the library reads another way, or refuses.
        {"too large a double", "1e400"},
        {"too large a negative double", "[-1e400]"},
        {"just past the largest double", "1.7976931348623159e308"},
        {"so small it is zero", "1e-400"},
        {"too large for unsigned", "18446744073709551616"},
        {"too small for signed", "-9223372036854775809"},
        {"a long integer", "123456789012345678901234567890"},
        // The library skips a byte order mark.
        {"byte order mark", "\xEF\xBB\xBF{\"a\": 1}"},
        {"half a byte order mark", "\xEF\xBB{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a marker none of the texts would produce, so a half-built value left behind by
        // a refusal shows up below.
        Json quick = "untouched";
        EXPECT_FALSE(engine::ReadPlainJson(c.text, quick));
        EXPECT_EQ(quick, "untouched");
        // Both outputs start equal, so comparing them also holds when both readers refuse and
        // write nothing.
        Json value = "untouched";
        Json full = "untouched";
        engine::JsonTextError error;
        engine::JsonTextError fullError;
        const bool read = engine::ParseJsonText(c.text, value, error);
        // The table gives no expected outcome, because not all of these are errors: the library
        // reads 18446744073709551616 as a double and skips a leading byte order mark, yet refuses
        // 1e400. What counts is that both calls say the same.
        EXPECT_EQ(read, engine::ParseJsonTextWithLibrary(c.text, full, fullError));
        EXPECT_TRUE(Same(value, full));
        EXPECT_EQ(error.line, fullError.line);
        EXPECT_EQ(error.column, fullError.column);
        EXPECT_EQ(error.message, fullError.message);
    }
}

}  // namespace
