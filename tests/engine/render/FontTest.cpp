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

// Laid-out text sits where its alignment says around the anchor: the three horizontal
// alignments are the same line shifted by half its width, lines stack one line height apart, and
// the vertical alignments are the same block shifted by its height.
TEST(TextLayoutTest, AlignmentsPlaceTheSameGlyphsAroundTheAnchor) {
    const std::string path = FindFontFile();
    if (path.empty())
        GTEST_SKIP() << "no TrueType font on this machine";
    FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.Load(path, error)) << error;
    constexpr float kSize = 20.0f;
    const auto layOut = [&](std::string_view text, TextAlignH h, TextAlignV v) {
        std::vector<PlacedGlyph> out;
        LayOutText(font, text, kSize, h, v, out);
        return out;
    };
    // Each glyph of `b` is the one of `a` moved by (dx, dy).
    const auto expectShifted = [](const std::vector<PlacedGlyph>& a,
                                  const std::vector<PlacedGlyph>& b, float dx, float dy) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].glyph, b[i].glyph) << i;
            EXPECT_NEAR(b[i].x0 - a[i].x0, dx, 1e-3f) << i;
            EXPECT_NEAR(b[i].x1 - a[i].x1, dx, 1e-3f) << i;
            EXPECT_NEAR(b[i].y0 - a[i].y0, dy, 1e-3f) << i;
            EXPECT_NEAR(b[i].y1 - a[i].y1, dy, 1e-3f) << i;
        }
    };

    const std::string_view line = "×12 AV";
    const float w = font.Measure(line, kSize);
    const auto left = layOut(line, TextAlignH::Left, TextAlignV::Top);
    ASSERT_EQ(left.size(), 5u) << "the space takes room and draws nothing";
    expectShifted(left, layOut(line, TextAlignH::Center, TextAlignV::Top), -w * 0.5f, 0.0f);
    expectShifted(left, layOut(line, TextAlignH::Right, TextAlignV::Top), -w, 0.0f);
    // Left starts at the anchor and Top hangs below it.
    EXPECT_NEAR(left.front().x0, font.Find(0xD7)->x0 * kSize, 1e-3f);
    for (const PlacedGlyph& g : left)
        EXPECT_LE(g.y1, 0.01f);

    const float lineH = font.lineHeight() * kSize;
    const auto two = layOut("12\n12", TextAlignH::Left, TextAlignV::Top);
    ASSERT_EQ(two.size(), 4u);
    expectShifted({two[0], two[1]}, {two[2], two[3]}, 0.0f, -lineH);
    expectShifted(two, layOut("12\n12", TextAlignH::Left, TextAlignV::Bottom), 0.0f, 2 * lineH);
    // Middle centres the block, nudged up so the ink rather than the descender room is centred.
    expectShifted(two, layOut("12\n12", TextAlignH::Left, TextAlignV::Middle), 0.0f,
                  lineH + font.descent() * kSize * 0.35f);
    // Each line is aligned on its own width.
    const auto ragged = layOut("1\n111", TextAlignH::Right, TextAlignV::Top);
    ASSERT_EQ(ragged.size(), 4u);
    EXPECT_NEAR(ragged[0].x1, ragged[3].x1, 1e-3f);
}

TEST(TextLayoutTest, PlacesNothingWithoutAFontOrText) {
    FontAtlas unloaded;
    std::vector<PlacedGlyph> out(3);
    LayOutText(unloaded, "abc", 10.0f, TextAlignH::Center, TextAlignV::Middle, out);
    EXPECT_TRUE(out.empty()) << "what the list held is dropped";
    const std::string path = FindFontFile();
    if (path.empty())
        return;
    FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.Load(path, error)) << error;
    for (std::string_view text : {"", " ", "\n\n"}) {
        out.resize(2);
        LayOutText(font, text, 10.0f, TextAlignH::Left, TextAlignV::Top, out);
        EXPECT_TRUE(out.empty()) << "'" << text << "'";
    }
}

}  // namespace
}  // namespace engine::render
