// The game's bitmap text font: 8 x 16 half-width and 16 x 16 full-width glyphs in an 18-pixel line.
#pragma once

#include <cstdint>

enum : int {
    GlyphRows = 16,
    LineHeight = 18,
    GlyphTop = 1, // the glyph rows sit one pixel below the top of the line
    HalfWidth = 8,
    FullWidth = 16,
};

// The glyph tables (view/font_table.cpp, made by tools/make_font_table.py). A row holds as
// many bits as the glyph is wide, its leftmost pixel the highest.
extern const std::int16_t halfWidthIndex[256];
extern const std::uint16_t halfWidthGlyphs[][GlyphRows];
extern const int fullWidthGlyphCount;
extern const std::uint16_t fullWidthCodes[];
extern const std::uint16_t fullWidthGlyphs[][GlyphRows];

// The rows of a single-byte character's glyph, or null when the font has none.
const std::uint16_t* halfWidthGlyph(unsigned char byte);
// The rows of a double-byte character's glyph (lead byte * 256 + trail byte), or null.
const std::uint16_t* fullWidthGlyph(unsigned code);
