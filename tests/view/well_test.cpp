// The Screen::Playing and Screen::Finished screens: blocks, clear phases, popups, cursor, outline
// and banners.
#include "view_fixture.h"

#include <climits>

namespace {

using WellTest = ViewTest;

// A cell is 24 x 20 pixels and a block paints 23 x 19 of them, leaving the right column and the
// bottom row. The cells tried are two opposite corners of the well and one in the middle.
TEST_F(WellTest, ASolidBlockFillsItsCellButTheOneLineGap) {
    const struct { int column, row; } cells[] = {{0, 0}, {7, 11}, {3, 5}};
    for (auto c : cells) {
        inputs = FrameInputs{};
        inputs.cursor = 8; // away from the cells read here
        block(c.column, c.row, 2);
        drawPlayingScreen();
        int l = cellLeft(c.column);
        int t = cellTop(c.row);
        EXPECT_EQ(count(l, t, l + 24, t + 20, Red), 23 * 19) << c.column << "," << c.row;
        EXPECT_EQ(pixel(l, t), Red);
        EXPECT_EQ(pixel(l + 22, t + 18), Red);
        // For column 7 the gap is at x 218 + 23 = 241, past the background's last column, 240; for
        // row 0 it is at y 289, past the last line, 288. Black shows there instead of dark grey.
        EXPECT_EQ(pixel(l + 23, t + 10), c.column == 7 ? Black : DarkGrey)
            << "the gap to the right";
        EXPECT_EQ(pixel(l + 10, t + 19), c.row == 0 ? Black : DarkGrey) << "the gap below";
    }
}

TEST_F(WellTest, BlocksShowTheirColoursAndEmptyCellsNothing) {
    const std::int32_t colours[] = {1, 2, 3, 4, 5, 6, 7, 0, -1};
    const std::uint32_t shown[] = {Blue,     Red,   Green,    0xFF00FF, Cyan,
                                   0xFFFF00, White, DarkGrey, DarkGrey};
    // Nine values do not fit in a row of eight columns, so the last, -1, goes to column 0 of row
    // 1. Reading five pixels inside each cell keeps clear of the gap and of the cursor's lines
    // along row 0.
    for (int i = 0; i < 9; ++i) {
        block(i % 8, i / 8, colours[i]);
    }
    drawPlayingScreen();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(pixel(cellLeft(i % 8) + 5, cellTop(i / 8) + 5), shown[i]) << colours[i];
    }
}

TEST_F(WellTest, MarkedBlocksGoThroughTheClearPhases) {
    enum Look { Solid, WhiteFill, Outline, Gone };
    const struct {
        int clearTimer;
        Look look;
    } cases[] = {{0, Solid},   {1, Solid}, {2, WhiteFill}, {3, WhiteFill}, {4, Outline},
                 {5, Outline}, {6, Gone},  {8, Gone},      {9, Gone}};
    for (auto c : cases) {
        inputs.clearTimer = c.clearTimer;
        // A mark of 1 clears the block without a score popup, whose box would cover part of this
        // cell and spoil the counts.
        block(2, 1, 3, 1);
        block(4, 1, 3, 0); // unmarked: always solid
        drawPlayingScreen();
        int l = cellLeft(2);
        int t = cellTop(1);
        std::uint32_t corner = pixel(l, t);
        std::uint32_t inside = pixel(l + 5, t + 5);
        std::uint32_t farCorner = pixel(l + 23, t + 19);
        switch (c.look) {
        case Solid:
            EXPECT_EQ(count(l, t, l + 24, t + 20, Green), 23 * 19) << c.clearTimer;
            break;
        case WhiteFill:
            EXPECT_EQ(count(l, t, l + 24, t + 20, White), 23 * 19) << c.clearTimer;
            break;
        case Outline: // the outline covers the whole 24 x 20 cell and leaves the inside alone
            EXPECT_EQ(corner, Green) << c.clearTimer;
            EXPECT_EQ(farCorner, Green) << c.clearTimer;
            EXPECT_EQ(inside, DarkGrey) << c.clearTimer;
            // The border of a 24 x 20 cell is two full lines of 24 and, between them, two sides of
            // 18: 84 pixels. Unlike a solid block it reaches the cell's last column and row.
            EXPECT_EQ(count(l, t, l + 24, t + 20, Green), 2 * 24 + 2 * 18) << c.clearTimer;
            break;
        case Gone:
            EXPECT_EQ(corner, DarkGrey) << c.clearTimer;
            EXPECT_EQ(inside, DarkGrey) << c.clearTimer;
            break;
        }
        EXPECT_EQ(pixel(cellLeft(4) + 5, t + 5), Green) << c.clearTimer;
    }
}

TEST_F(WellTest, ABlockInTheOverflowRowCoversTheFramesTopEdge) {
    // The overflow row starts at y 30, above the frame's top edge at y 40. The block covers x 50
    // to 72 and y 30 to 48, so it hides the edge at (60, 40), while at (80, 40), over the empty
    // next column, the edge still shows.
    block(0, OverflowRow, 1);
    drawPlayingScreen();
    EXPECT_EQ(pixel(50, 30), Blue);
    EXPECT_EQ(pixel(60, 40), Blue);
    EXPECT_EQ(pixel(72, 48), Blue);
    EXPECT_EQ(pixel(60, 49), Black);
    EXPECT_EQ(pixel(80, 40), FrameGrey);
}

struct PopupCase {
    const char* name;
    std::int32_t chain;
    std::int32_t mark;
    int left;  // offset of the box's left edge from ax
    int lines; // 1 or 2
    const char* secondLine;
};

// One group's anchor at column 3, row 2: ax = 144, the cell's top at y 230, raised 2 pixels.
TEST_F(WellTest, PopupBoxesGrowWithTheChainAndTheGroup) {
    // The multiplier is half the chain: 4 gives x2 and 32 gives x16, while a chain of 2 has no
    // second line. A third character in either line widens the box to 24 pixels left of the
    // anchor, and a fourth in the multiplier to 32, where it stops growing.
    const PopupCase cases[] = {
        {"first clear of a chain", 2, 40, -18, 1, nullptr},
        {"second link", 4, 50, -18, 2, "x2"},
        {"a group of 10", 2, 100, -24, 1, nullptr},
        {"chain 32", 32, 40, -24, 2, "x16"},
        {"chain 256", 256, 40, -32, 2, "x128"},
        {"chain past 256 stays 34 wide", 1 << 20, 990, -32, 2, "x524288"},
    };
    const int ax = 144;
    for (const PopupCase& c : cases) {
        inputs.chain = c.chain;
        inputs.clearTimer = 2;
        block(3, 2, 1, c.mark);
        drawPlayingScreen();
        int top = 230 - 2;
        int bottom = top + 20 * c.lines - 2; // last painted row
        // Each edge is checked from both sides, on it and one pixel outside. The box covers y 228
        // to 246 with one line and y 228 to 266 with two.
        EXPECT_EQ(pixel(ax + c.left, top), DarkBlue) << c.name;
        EXPECT_NE(pixel(ax + c.left - 1, top), DarkBlue) << c.name;
        EXPECT_EQ(pixel(ax, top), DarkBlue) << c.name;
        EXPECT_NE(pixel(ax + 1, top), DarkBlue) << c.name;
        EXPECT_EQ(pixel(ax + c.left, bottom), DarkBlue) << c.name;
        EXPECT_NE(pixel(ax + c.left, bottom + 1), DarkBlue) << c.name;
        EXPECT_EQ(count(ax - 40, top, ax + 4, top + 18, Grey) > 0, true) << c.name;
        if (c.secondLine != nullptr) {
            // The multiplier line is green and reads as its text drawn at the same place.
            std::string second = picture(ax - 40, top + 18, ax + 2, top + 36, Green);
            paint(Black);
            setTextColour(surface, Green);
            int width = 8 * static_cast<int>(std::string(c.secondLine).size());
            // The text ends at the anchor even when it is wider than the box: x524288 takes 56
            // pixels and starts at x 88, left of the box's edge at 112. The pictures begin at x
            // 104 and so compare its last five characters.
            text(ax - width, top + 18, c.secondLine);
            EXPECT_EQ(second, picture(ax - 40, top + 18, ax + 2, top + 36, Green)) << c.name;
        } else {
            EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Green), 0) << c.name;
        }
    }
}

TEST_F(WellTest, PopupsAppearFromTheSecondTickAndClimb) {
    block(0, 0, 1, 40);
    inputs.chain = 2;
    inputs.clearTimer = 1;
    drawPlayingScreen();
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, DarkBlue), 0);

    for (int timer : {2, 5, 8}) {
        // The box's top is the cell's top less the timer: y 268, 265 and 262. At 8 the block
        // itself is no longer drawn, yet its popup still climbs.
        inputs.clearTimer = timer;
        drawPlayingScreen();
        EXPECT_EQ(pixel(72, 270 - timer), DarkBlue) << timer;
        EXPECT_NE(pixel(72, 270 - timer - 1), DarkBlue) << timer;
    }
}

TEST_F(WellTest, TheFirstPopupValueIsGreyAndTheLaterOnesGreen) {
    // Two groups of one step with chain 8: the lower one comes first in pass order.
    inputs.chain = 8;
    inputs.clearTimer = 3;
    block(1, 0, 2, 40);
    block(1, 5, 2, 60);
    block(6, 5, 2, 70);
    drawPlayingScreen();
    struct {
        int column, row;
        std::uint32_t value;
    } popups[] = {{1, 0, Grey}, {1, 5, Green}, {6, 5, Green}};
    for (auto p : popups) {
        // x 72 is the last column a block in column 0 paints, so the anchor is the right edge of
        // the popup's own block. A two-digit value takes the 16 pixels before it.
        int ax = 72 + 24 * p.column;
        int top = cellTop(p.row) - 3;
        std::uint32_t other = p.value == Grey ? Green : Grey;
        EXPECT_GT(count(ax - 16, top, ax, top + 18, p.value), 0) << p.column << "," << p.row;
        EXPECT_EQ(count(ax - 16, top, ax, top + 18, other), 0) << p.column << "," << p.row;
        EXPECT_GT(count(ax - 16, top + 18, ax, top + 36, Green), 0) << "x4 line";
    }
}

TEST_F(WellTest, AnEmptyWellShowsFramesBackgroundsCursorAndAFlatOutline) {
    inputs.mode = PlayMode::Server;
    drawPlayingScreen();
    EXPECT_EQ(pixel(40, 40), FrameGrey);
    EXPECT_EQ(pixel(251, 299), FrameGrey);
    EXPECT_EQ(pixel(493, 40), FrameGrey);
    EXPECT_EQ(pixel(282, 299), FrameGrey);
    EXPECT_EQ(pixel(41, 41), Black);
    // The background is 8 * 24 - 1 by 12 * 20 - 1 pixels, x 50 to 240 and y 50 to 288, so the gaps
    // of the last column and the bottom row fall outside it.
    EXPECT_EQ(pixel(50, 50), DarkGrey);
    EXPECT_EQ(pixel(240, 288), DarkGrey);
    EXPECT_EQ(pixel(241, 288), Black);
    EXPECT_EQ(pixel(292, 50), DarkGrey);
    // The outline of eight zero heights: y 290 from x 292, its end point at 484 left out.
    EXPECT_EQ(count(292, 290, 484, 291, Grey), 484 - 292);
    EXPECT_EQ(pixel(291, 290), Black);
    EXPECT_EQ(pixel(484, 290), Black);
    EXPECT_EQ(count(282, 40, 494, 300, Grey), 484 - 292);
    // The cursor on row 0 reaches 24 pixels past the background on both sides.
    EXPECT_EQ(pixel(26, 270), White);
    EXPECT_EQ(pixel(265, 289), White);
    EXPECT_EQ(pixel(40, 270), White);
    EXPECT_EQ(pixel(266, 289), Black);
    // Just inside its corner the cursor shows the black behind it: it is an outline, not a filled
    // bar.
    EXPECT_EQ(pixel(27, 271), Black);
}

TEST_F(WellTest, TheOutlineFollowsTheHeightsAndBoundsThemTo0To13) {
    // Heights must be bounded before 290 - 20 * height is worked out, as the product would
    // overflow for INT_MIN and INT_MAX.
    const std::int32_t heights[] = {1, 3, 13, 0, -5, 99, INT_MIN, INT_MAX};
    const int bounded[] = {1, 3, 13, 0, 0, 13, 0, 13};
    for (int i = 0; i < WellColumns; ++i) {
        inputs.opponentHeights[i] = heights[i];
    }
    drawPlayingScreen();
    for (int i = 0; i < WellColumns; ++i) {
        int y = 290 - 20 * bounded[i];
        // A column's run begins where the one before it ended, and the first at the well's left
        // edge. Column 1, with height 3, covers x 316 to 339 at y 230.
        int left = i == 0 ? 292 : 316 + 24 * (i - 1);
        EXPECT_EQ(count(left, y, 316 + 24 * i, y + 1, Grey), 316 + 24 * i - left) << i;
    }
    // The rise from column 1 to column 2 is one vertical run at x 340, corners included.
    EXPECT_EQ(count(340, 30, 341, 231, Grey), 231 - 30);
    EXPECT_EQ(count(282, 0, FrameWidth, 30, Grey), 0);
}

TEST_F(WellTest, CaptionsShowScoresAndLevelsUnderEachWell) {
    inputs.mode = PlayMode::Client;
    // 1234 takes 32 pixels and ends at x 242, and -50 takes 24 and ends at 484. The opponent's
    // level of -1 has no name, so the left part of that caption stays empty.
    inputs.score = 1234;
    inputs.level = 4;
    inputs.opponentScore = -50;
    inputs.opponentLevel = -1;
    drawPlayingScreen();
    EXPECT_GT(count(210, 310, 242, 328, White), 0);
    EXPECT_EQ(count(242, 310, 282, 328, White), 0);
    EXPECT_GT(count(50, 310, 130, 328, White), 0) << "Super HARD";
    EXPECT_GT(count(460, 310, 484, 328, White), 0) << "-50";
    EXPECT_EQ(count(292, 310, 440, 328, White), 0) << "no level received yet";

    inputs.mode = PlayMode::Single;
    drawPlayingScreen();
    EXPECT_EQ(count(282, 310, 550, 328, White), 0) << "single play has no right-hand caption";
}

TEST_F(WellTest, FinishedShowsTheResultBannerOverTheRightWell) {
    const struct {
        MatchResult result;
        int x;
        const char* text;
    } cases[] = {{MatchResult::GameOver, 316, "ＧＡＭＥ　ＯＶＥＲ"},
                 {MatchResult::YouWin, 336, "ＹＯＵ　ＷＩＮ"},
                 {MatchResult::YouLose, 326, "ＹＯＵ　ＬＯＳＥ"},
                 {MatchResult::None, 0, nullptr},
                 {static_cast<MatchResult>(7), 0, nullptr}};
    for (auto c : cases) {
        inputs.result = c.result;
        // drawPlayingScreen would set the screen back to Playing, so its steps are written out
        // below.
        inputs.screen = Screen::Finished;
        paint(Black);
        setTextColour(surface, White);
        drawWell(inputs, surface);
        std::string banner = picture(282, 170, 494, 188, White);
        std::string hint = picture(346, 200, 466, 218, White);
        EXPECT_EQ(pixel(26, 270), White) << "the cursor is still drawn";
        EXPECT_EQ(pixel(300, 290), Grey) << "the outline is still drawn";

        paint(Black);
        setTextColour(surface, White);
        if (c.text != nullptr) {
            text(c.x, 170, c.text);
        }
        // The hint's 15 characters fill x 346 to 466 exactly. It is expected for every result,
        // also for those that have no banner.
        text(346, 200, "hit [Enter] key");
        EXPECT_EQ(banner, picture(282, 170, 494, 188, White)) << static_cast<int>(c.result);
        EXPECT_EQ(hint, picture(346, 200, 466, 218, White)) << static_cast<int>(c.result);
    }
}

TEST_F(WellTest, ACursorFarOutsideTheWellDrawsNothingAndDoesNotOverflow) {
    // Signed overflow is undefined in C++, and a plain 270 - 20 * cursor overflows for INT_MIN and
    // INT_MAX, while 100000 is merely far off the frame. The timer, mark and chain are at their
    // largest as well, so the popup's position and texts are worked out from extremes too.
    for (std::int32_t cursor : {INT_MIN, INT_MAX, -100000, 100000}) {
        inputs.cursor = cursor;
        inputs.clearTimer = INT_MAX;
        block(0, 0, 1, INT_MAX);
        inputs.chain = INT_MAX;
        drawPlayingScreen();
        // x 26 is the cursor's left edge on any row, 24 pixels outside the background, so a cursor
        // wrongly drawn at some row would leave white in this column.
        EXPECT_EQ(count(26, 0, 27, FrameHeight, White), 0) << cursor;
    }
}

} // namespace
