#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Font.hpp"

namespace engine::render {
namespace {

TEST(Utf8Test, DecodesCodePointsAndSurvivesBrokenBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"x3", {'x', '3'}},
        {"\xC3\x97"
         "2",
         {0xD7, '2'}},                    // the multiplication sign
        {"\xE2\x80\xA6", {0x2026}},       // ellipsis
        {"\xF0\x9F\x98\x80", {0x1F600}},  // four bytes
        {"a\xC3", {'a', 0xFFFD}},         // cut short at the end
        {"\xC3(", {0xFFFD, '('}},         // continuation byte missing
        {"\xFF"
         "b",
         {0xFFFD, 'b'}},  // not a lead byte
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        for (size_t i = 0; i < c.text.size();)
            got.push_back(NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(FontAtlasTest, BakesTheGlyphsTheGameWrites) {
    const std::string path = FindFontFile();
    if (path.empty())
        GTEST_SKIP() << "no TrueType font on this machine";
    FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.Load(path, error)) << error;
    for (uint32_t cp : {uint32_t{'0'}, uint32_t{'x'}, uint32_t{0xD7}, uint32_t{'+'}}) {
        const Glyph* g = font.Find(cp);
        ASSERT_NE(g, nullptr) << cp;
        EXPECT_TRUE(g->visible) << cp;
        EXPECT_GT(g->advance, 0.0f) << cp;
        EXPECT_LT(g->x0, g->x1);
        EXPECT_LT(g->y0, g->y1);
    }
    // A space takes room but draws nothing; an unknown character falls back to "?".
    EXPECT_FALSE(font.Find(' ')->visible);
    EXPECT_EQ(font.Find(0x4E2D), font.Find('?'));
    // Width grows with the size and the text; the widest line counts.
    EXPECT_NEAR(font.Measure("×3", 40.0f), 2.0f * font.Measure("×3", 20.0f), 1e-3f);
    EXPECT_GT(font.Measure("×30", 20.0f), font.Measure("×3", 20.0f));
    EXPECT_FLOAT_EQ(font.Measure("12\n1", 20.0f), font.Measure("12", 20.0f));
}

TEST(FontAtlasTest, ReportsAFileThatIsNotAFont) {
    FontAtlas font;
    std::string error;
    EXPECT_FALSE(font.Load("no-such-font.ttf", error));
    EXPECT_NE(error.find("no-such-font.ttf"), std::string::npos);
    EXPECT_FALSE(font.loaded());
    EXPECT_EQ(font.Find('a'), nullptr);
    EXPECT_EQ(font.Measure("abc", 10.0f), 0.0f);
}

}  // namespace
}  // namespace engine::render
