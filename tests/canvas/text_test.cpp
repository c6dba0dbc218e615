// Text on the canvas: Shift-JIS widths, real glyphs, the missing-glyph box and the text colour.
#include "surface_fixture.h"

namespace {

constexpr std::uint32_t Ink = 0xFFFFFF;

using TextTest = SurfaceTest;

TEST_F(TextTest, CharactersOfTheGamesTextsHaveRealGlyphs) {
    setTextColour(surface, Ink);
    text(0, 0, "\x88\x9f"); // a double-byte character the game never draws
    std::string missingFull = picture(0, 0, 16, 18, Ink);
    // The box has to leave ink: if it drew nothing, missingFull would be all dots and every
    // visible glyph below would differ from it.
    ASSERT_NE(count(0, 0, 16, 18, Ink), 0);
    paint(Paper);
    text(0, 0, "\x80");
    std::string missingHalf = picture(0, 0, 8, 18, Ink);

    struct Case {
        const char* texts;
        int width;
    };
    const Case cases[] = {
        {"ＧＡＭＥＯＶＥＲ", 16},
        {"ＹＯＵＷＩＮＬＳ", 16},
        {"接続中", 16},
        {"ｷｬﾝｾﾙ", 8},
        {"VORLIXK/8", 8},
        {"ｦﾟ", 8},
        {"外部アドレス非公開のルータでポート転送を応答なしから届くには手", 16},
    };
    for (const Case& c : cases) {
        std::string all = c.texts;
        // The step is the character's size in Shift-JIS bytes, 16 / 8 = 2 or 8 / 8 = 1, so "接続中"
        // is six bytes cut at 0, 2 and 4. The literals must be compiled as Shift-JIS, or the cuts
        // would split characters.
        for (std::size_t i = 0; i < all.size(); i += c.width / 8) {
            std::string character = all.substr(i, c.width / 8);
            paint(Paper);
            text(0, 0, character);
            std::string drawn = picture(0, 0, c.width, 18, Ink);
            EXPECT_NE(drawn, c.width == 16 ? missingFull : missingHalf) << c.texts << " at " << i;
            // A blank cell differs from the box too, so the ink is counted as well.
            EXPECT_GT(count(0, 0, c.width, 18, Ink), 4) << c.texts << " at " << i;
        }
    }
}

TEST_F(TextTest, SpacesAreBlankAndUnknownBytesAreBoxes) {
    setTextColour(surface, Ink);
    // A double-byte space and a single-byte one, 16 + 8 = 24 pixels wide.
    text(0, 0, "　 ");
    EXPECT_EQ(count(0, 0, 24, 18, Ink), 0);
    // A control byte, a byte no character uses, and a lead byte cut off by the count.
    for (const char* unknown : {"\x01", "\xfd", "\x82"}) {
        paint(Paper);
        text(0, 0, unknown);
        EXPECT_GT(count(0, 0, 8, 18, Ink), 20) << static_cast<int>(unknown[0]);
        // The lone lead byte must also keep to 8 pixels, not the 16 of a whole character.
        EXPECT_EQ(count(8, 0, 24, 18, Ink), 0);
    }
}

TEST_F(TextTest, SingleBytesTakeEightPixelsAndDoubleBytesSixteen) {
    setTextColour(surface, Ink);
    text(100, 50, "接続中...");
    // Three double-byte characters and three dots take 3 * 16 + 3 * 8 = 72 pixels, x 100 to 171.
    std::string line = picture(100, 50, 172, 68, Ink);

    paint(Paper);
    text(100, 50, "接");
    text(116, 50, "続");
    text(132, 50, "中");
    text(148, 50, ".");
    text(156, 50, ".");
    text(164, 50, ".");
    EXPECT_EQ(picture(100, 50, 172, 68, Ink), line);
    // Nothing reaches outside the 18-pixel line or past the last character.
    EXPECT_EQ(count(100, 50, 172, 68, Ink), count(0, 0, FrameWidth, FrameHeight, Ink));
}

TEST_F(TextTest, TheBackgroundShowsThroughAndTheColourStaysUntilSet) {
    setTextColour(surface, 0x808080);
    text(10, 10, "A");
    text(30, 10, "B");
    EXPECT_EQ(textColour(surface), 0x808080u);
    EXPECT_GT(count(10, 10, 38, 28, 0x808080), 10);
    // The area runs from A's left edge at 10 to B's right edge at 30 + 8 = 38, gap included. Every
    // pixel must be text colour or paper, which rules out a filled background or blended edges.
    EXPECT_EQ(count(10, 10, 38, 28, 0x808080) + count(10, 10, 38, 28, Paper), 28 * 18);
    EXPECT_EQ(pixel(10, 10), Paper);
}

TEST_F(TextTest, NothingIsDrawnForAnEmptyOrNegativeCount) {
    setTextColour(surface, Ink);
    drawText(surface, 10, 10, "ABC", 0);
    drawText(surface, 10, 10, "ABC", -3);
    // A null text with a positive count must draw nothing either.
    drawText(surface, 10, 10, nullptr, 3);
    EXPECT_EQ(count(0, 0, 60, 40, Ink), 0);
}

} // namespace
