/*
 * Finds a TrueType font, bakes its glyphs into one signed-distance texture and lays out UTF-8 text
 * with them. Load fills the pixels, glyph table and kerning table together, all measured in units
 * of the font size, so the same data serves text of any size. LayOutText measures each line first
 * to align it, then walks it again with the same advances and kerning to place the quads. Both
 * walks decode text through NextCodepoint, and the placed glyphs point into the font's own table.
 */
#include "engine/render/Font.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine::render {

// Requires i to be inside the text. Each call moves i forward by at least one byte, even on
// malformed input, so loops that run until the end of the text finish.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = byte(i);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        // The lead byte tells how many continuation bytes follow and gives the top bits. For E2 82
        // AC, cp starts as 2, becomes 0x82 after the second byte and 0x20AC, the euro sign, after
        // the third.
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text uses up whatever is left and yields a single
    // replacement character.
    if (i + static_cast<size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Stops on the byte that broke the sequence rather than after it, so that byte is
            // decoded afresh. With E2 41 42 the result is U+FFFD and then the letter A.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

std::string FindFontFile() {
    namespace fs = std::filesystem;
    // The error_code overloads keep an unreadable path from throwing; it simply counts as not
    // found. A variable that names no regular file falls through to the search below.
    std::error_code ec;
    if (const char* env = std::getenv("BRIDGEWOOD_FONT");
        env && *env && fs::is_regular_file(env, ec))
        return env;
    const char* known[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf", "/usr/local/share/fonts/DejaVuSans.ttf"};
    for (const char* k : known)
        if (fs::is_regular_file(k, ec))
            return k;
    std::string anyTtf;
    const char* roots[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
    for (const char* root : roots) {
        if (!fs::is_directory(root, ec))
            continue;
        // A folder that cannot be opened or advanced into sets ec and ends the walk of this root;
        // the next root is still tried.
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            const std::string name = it->path().filename().string();
            if (name == "DejaVuSans.ttf")
                return it->path().string();
            // Only remembered, not returned, because DejaVu Sans may still turn up later in this
            // root or the next.
            if (anyTtf.empty() && it->path().extension() == ".ttf")
                anyTtf = it->path().string();
        }
    }
    return anyTtf;
}

namespace {

// Only these code points get a glyph; text that uses others shows the question mark through Find.
// A new symbol in the game's text has to be added here.
std::vector<uint32_t> WantedCodepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c)
        cps.push_back(c);
    for (uint32_t c = 160; c < 256; ++c)
        cps.push_back(c);
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u,
                       0x20ACu, 0x2212u, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u})
        cps.push_back(c);
    return cps;
}

// Keeps the order of the pair: A before V and V before A are different keys. Each code point has
// 32 bits to itself, so two pairs cannot collide.
uint64_t PairKey(uint32_t a, uint32_t b) {
    return (static_cast<uint64_t>(a) << 32) | b;
}

}  // namespace

// Both failures return before a member is changed, so a failed Load leaves an earlier atlas
// usable. A successful one replaces the glyph table, which invalidates Glyph pointers handed out
// before.
bool FontAtlas::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open font file " + path;
        return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (data.empty() ||
        !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = "not a TrueType font: " + path;
        return false;
    }
    fontData_ = std::move(data);
    // stbtt_fontinfo points into the data it was made from.
    stbtt_InitFont(&info, fontData_.data(), stbtt_GetFontOffsetForIndex(fontData_.data(), 0));

    constexpr float kBakeSize = 40.0f;
    constexpr int kPadding = 5;
    // The field drops by 36 per baked pixel, from 180 on the outline to 0 at 5 pixels outside, the
    // edge of the padding. FontAtlas::kEdge relies on the same 180.
    constexpr float kDistScale = 180.0f / kPadding;
    const float pxScale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
    // Turns font units into fractions of the font size. The spread comes out as 5 / 40 = 0.125 of
    // the size.
    scale_ = pxScale / kBakeSize;
    spread_ = static_cast<float>(kPadding) / kBakeSize;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * scale_;
    descent_ = static_cast<float>(desc) * scale_;
    lineGap_ = static_cast<float>(gap) * scale_;

    struct Baked {
        uint32_t cp;
        int w, h, xoff, yoff;
        unsigned char* bitmap;
        float advance;
    };
    std::vector<Baked> baked;
    const std::vector<uint32_t> wanted = WantedCodepoints();
    for (uint32_t cp : wanted) {
        const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Index 0 is the font's missing-glyph shape. Such code points are left out, except the
        // question mark, which must be in the table because Find falls back to it.
        if (index == 0 && cp != '?')
            continue;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
        Baked b{cp, 0, 0, 0, 0, nullptr, static_cast<float>(adv) * scale_};
        // Gives no bitmap for a glyph without an outline, such as the space. It stays in the list
        // for its advance and ends up not visible.
        b.bitmap = stbtt_GetGlyphSDF(&info, pxScale, index, kPadding, 180, kDistScale, &b.w, &b.h,
                                     &b.xoff, &b.yoff);
        baked.push_back(b);
    }

    // Shelf packing, tallest first.
    std::vector<size_t> order(baked.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return baked[a].h > baked[b].h; });
    width_ = 1024;
    int x = 1, y = 1, shelf = 0;
    struct Place {
        int x, y;
    };
    std::vector<Place> places(baked.size(), {0, 0});
    for (size_t i : order) {
        const Baked& b = baked[i];
        if (!b.bitmap)
            continue;
        // Starts a new shelf when the glyph and its one-pixel gap no longer fit. The gaps keep
        // linear filtering from picking up a neighbouring glyph.
        if (x + b.w + 1 > width_) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y};
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    // Rounds the height up to a power of two that holds the last shelf and its gap: 300 rows in
    // use give 512.
    height_ = 1;
    while (height_ < y + shelf + 1)
        height_ *= 2;
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);

    glyphs_.clear();
    for (size_t i = 0; i < baked.size(); ++i) {
        const Baked& b = baked[i];
        Glyph g;
        g.advance = b.advance;
        if (b.bitmap) {
            for (int row = 0; row < b.h; ++row)
                std::copy_n(b.bitmap + row * b.w, b.w,
                            pixels_.begin() + (places[i].y + row) * width_ + places[i].x);
            stbtt_FreeSDF(b.bitmap, nullptr);
            const float inv = 1.0f / kBakeSize;
            g.x0 = static_cast<float>(b.xoff) * inv;
            g.x1 = static_cast<float>(b.xoff + b.w) * inv;
            // The bitmap's offsets run downwards from the baseline while quads run upwards, hence
            // the minus signs. An offset of -30 with 40 rows puts the top at 0.75 and the bottom
            // at -0.25. Below, v0 belongs to the bottom edge and so takes the larger texture row.
            g.y1 = -static_cast<float>(b.yoff) * inv;
            g.y0 = -static_cast<float>(b.yoff + b.h) * inv;
            g.u0 = static_cast<float>(places[i].x) / static_cast<float>(width_);
            g.u1 = static_cast<float>(places[i].x + b.w) / static_cast<float>(width_);
            g.v0 = static_cast<float>(places[i].y + b.h) / static_cast<float>(height_);
            g.v1 = static_cast<float>(places[i].y) / static_cast<float>(height_);
            g.visible = true;
        }
        glyphs_[b.cp] = g;
    }

    kerning_.clear();
    if (info.kern || info.gpos) {
        // Kerning is looked up for ordered pairs of these 24 characters only, 576 lookups in all;
        // any other pair reads as zero.
        const uint32_t common[] = {'A', 'V', 'W', 'Y', 'T', 'L', 'P', 'F', 'r', 'y', 'v', 'w',
                                   'o', 'e', 'a', 'c', '.', ',', 'j', 'f', '1', '7', '4', '0'};
        for (uint32_t a : common)
            for (uint32_t b : common) {
                const int k =
                    stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b));
                if (k != 0)
                    kerning_[PairKey(a, b)] = static_cast<float>(k) * scale_;
            }
    }
    return true;
}

// The pointer refers to an entry of this atlas and lasts until the next successful Load.
const Glyph* FontAtlas::Find(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end())
        return &it->second;
    it = glyphs_.find('?');
    return it == glyphs_.end() ? nullptr : &it->second;
}

float FontAtlas::Kerning(uint32_t a, uint32_t b) const {
    if (kerning_.empty())
        return 0.0f;
    auto it = kerning_.find(PairKey(a, b));
    return it == kerning_.end() ? 0.0f : it->second;
}

float FontAtlas::Measure(std::string_view text, float size) const {
    float best = 0.0f, line = 0.0f;
    // No kerning pair starts with code point 0, so the first glyph of a line gets no adjustment.
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            best = std::max(best, line);
            line = 0.0f;
            prev = 0;
            continue;
        }
        if (const Glyph* g = Find(cp))
            line += (g->advance + Kerning(prev, cp)) * size;
        prev = cp;
    }
    return std::max(best, line);
}

// The result borrows Glyph pointers from the font, so it must not be kept across another Load.
void LayOutText(const FontAtlas& font, std::string_view text, float size, TextAlignH h,
                TextAlignV v, std::vector<PlacedGlyph>& out) {
    out.clear();
    if (!font.loaded() || text.empty())
        return;
    int lineCount = 1;
    // Counting bytes is enough, since a newline byte cannot occur inside a multi-byte UTF-8
    // sequence.
    for (char c : text)
        if (c == '\n')
            ++lineCount;
    const float lineH = font.lineHeight() * size;
    const float blockH = lineH * static_cast<float>(lineCount);
    // Height of the block's top edge above the anchor. Two lines of 12 units make a block of 24,
    // so top is 0, 12 or 24 for Top, Middle and Bottom.
    float top = 0.0f;
    if (v == TextAlignV::Top)
        top = 0.0f;
    else if (v == TextAlignV::Middle)
        top = blockH * 0.5f;
    else
        top = blockH;
    // Centre on the glyphs' ink, not the descender room.
    if (v == TextAlignV::Middle)
        top += font.descent() * size * 0.35f;
    size_t lineStart = 0;
    int line = 0;
    // The comparison includes the end itself, so text ending in a newline still gets its last,
    // empty line, in step with lineCount.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view lineText = text.substr(lineStart, lineEnd - lineStart);
        const float w = font.Measure(lineText, size);
        float x = h == TextAlignH::Left ? 0.0f : (h == TextAlignH::Center ? -w * 0.5f : -w);
        // Baselines go down from the top edge: the first lies one ascent below it and each later
        // one a full line height further.
        const float baseline = top - font.ascent() * size - lineH * static_cast<float>(line);
        uint32_t prev = 0;
        for (size_t i = 0; i < lineText.size();) {
            const uint32_t cp = NextCodepoint(lineText, i);
            const Glyph* g = font.Find(cp);
            if (!g)
                continue;
            // Kerning moves the pen before the quad is placed. Measure adds up the same terms,
            // which is what makes centred and right-aligned lines meet the anchor.
            x += font.Kerning(prev, cp) * size;
            if (g->visible)
                out.push_back({x + g->x0 * size, baseline + g->y0 * size, x + g->x1 * size,
                               baseline + g->y1 * size, g});
            x += g->advance * size;
            prev = cp;
        }
        ++line;
        lineStart = lineEnd + 1;
    }
}

}  // namespace engine::render
