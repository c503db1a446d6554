#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::render {

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

// The next code point of UTF-8 text at `i` (advanced past it); malformed bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

// The font file for labels and UI text: $BRIDGEWOOD_FONT, else DejaVu Sans where Debian puts it,
// else the first DejaVuSans.ttf (or any .ttf) found under the usual font folders. Empty when
// the machine has no font at all.
std::string FindFontFile();

// One glyph of the atlas. Quad corners are relative to the pen on the baseline, y up, in units
// of the font size (multiply by the wanted pixel size).
struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
    bool visible = false;
};

// A signed-distance atlas of the glyphs the game writes (ASCII, Latin-1 with the "×" sign, a few
// punctuation marks), so one texture draws text sharply at any size.
class FontAtlas {
public:
    // The value of the distance field on the glyph outline, as a fraction of 255.
    static constexpr float kEdge = 180.0f / 255.0f;
    // How far outside the outline the field reaches, as a fraction of the font size.
    float spread() const { return spread_; }

    // Bakes the atlas from a TrueType file; false with a message when it cannot be read.
    bool Load(const std::string& path, std::string& error);
    bool loaded() const { return !pixels_.empty(); }

    // The glyph for a code point, or for "?" when the font lacks it (null before Load).
    const Glyph* Find(uint32_t codepoint) const;
    float Kerning(uint32_t a, uint32_t b) const;
    // Line metrics in units of the font size.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    // Width of the widest line of `text` at `size` pixels.
    float Measure(std::string_view text, float size) const;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    std::vector<uint8_t> fontData_;
    std::vector<uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    float ascent_ = 0.8f;
    float descent_ = -0.2f;
    float lineGap_ = 0.0f;
    float spread_ = 0.1f;
    float scale_ = 1.0f;  // font units to one unit of size
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, float> kerning_;
};

// One visible glyph of laid-out text: its quad's corners relative to the anchor, y up, in the
// units of the size the text was laid out at.
struct PlacedGlyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const Glyph* glyph = nullptr;
};

// Lays out `text` (lines split at '\n') at `size` around an anchor at (0, 0) and puts each
// visible glyph in `out`, in reading order (what `out` held is dropped). With Center/Middle the
// block is centred on the anchor, Left puts its left edge there, Top its top edge, and so on;
// Middle centres the glyphs' ink rather than the line box, so digits sit in the middle. Nothing
// is placed before the font is loaded.
void LayOutText(const FontAtlas& font, std::string_view text, float size, TextAlignH h,
                TextAlignV v, std::vector<PlacedGlyph>& out);

}  // namespace engine::render
