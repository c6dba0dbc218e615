// Drawing of both wells: captions, frames, blocks with the clear animation, score popups, the row
// cursor, the outline of the opponent's heights and the result banner.
#include "view/view.h"

#include "rules/match.h"
#include "rules/versus.h"
#include "view/canvas.h"
#include "view/font.h"
#include "view/view_text.h"

#include <algorithm>
#include <iterator>

// The geometry of the two wells. A cell is a 24 x 20 rectangle; row 0's cells have their top at
// y 270 and each row above sits a cell's height higher.
constexpr int CellWidth = 24;
constexpr int CellHeight = 20;
constexpr int BottomRowTop = 270;
constexpr int WellWidth = CellWidth * WellColumns;
constexpr int WellBottom = BottomRowTop + CellHeight; // the bottom edge of row 0's cells
constexpr int MaxShownHeight = 13;

// The floors of the two wells, inclusive: x FloorLeft..FloorRight, y FloorTop..FloorBottom, what
// the null pen fills of the rectangle around all the cells of the well.
constexpr int FloorLeft = 50;
constexpr int FloorTop = 50;
constexpr int FloorRight = 240;
constexpr int FloorBottom = 288;
constexpr int OpponentFloorLeft = 292;
constexpr int OpponentFloorRight = 482;
static_assert(FloorTop == BottomRowTop - CellHeight * TopWellRow);
static_assert(FloorRight == FloorLeft + WellWidth - 2 && FloorBottom == WellBottom - 2);
static_assert(OpponentFloorRight == OpponentFloorLeft + WellWidth - 2);

// The grey frame around each well, 10 pixels out from its cells.
constexpr int WellFrameMargin = 10;
// Each well's caption: its score ending at the cells' right edge, its level's name starting at
// their left edge.
constexpr int CaptionTop = 310;
// The row cursor reaches one cell past each end of its row.
constexpr int CursorLeft = FloorLeft - CellWidth;
constexpr int CursorRight = FloorLeft + WellWidth + CellWidth;
// The result banner and its hint, over the right-hand well.
constexpr int BannerTop = 170;
constexpr int HintLeft = 346;
constexpr int HintTop = 200;

// The clear animation, by clearTimer: a marked block is solid up to tick 1, white on ticks 2 and
// 3, an outline on ticks 4 and 5, and gone after; the popups show from tick 2 on.
constexpr int ClearWhiteFrom = 2;
constexpr int ClearWhiteUntil = 3;
constexpr int ClearOutlineUntil = 5;
constexpr int PopupsFrom = 2;

// A score popup: its numbers end PopupInset pixels into the anchor's cell, one line per 20
// pixels of its box; the box is wide enough for the longest number it carries.
constexpr int PopupInset = 22;
constexpr int PopupLineSpacing = 20;
constexpr int PopupNarrowWidth = 18;
constexpr int PopupMediumWidth = 24; // a group of ten or more, or a chain past 16
constexpr int PopupWideWidth = 32;   // a chain past 128
constexpr int PopupMediumChain = 16;
constexpr int PopupWideChain = 128;
constexpr int PopupMediumValue = 100;

// A rectangle drawn with the null pen fills up to two pixels before its right and bottom edges.
constexpr int NullPenShortfall = 2;

// Pixel positions worked out from game values in 64 bits and kept to a range far beyond the
// surface, so that no value of the state overflows on its way to the canvas.
static int pixelPosition(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -(1 << 20), 1 << 20));
}

static int cellLeft(int column) {
    return FloorLeft + CellWidth * column;
}

static int cellTop(int row) {
    return BottomRowTop - CellHeight * row;
}

// Paints x left..right-1, y top..bottom-1 in one colour.
static void fill(Canvas* surface, std::uint32_t colour, int left, int top, int right, int bottom) {
    setPen(surface, colour);
    setBrush(surface, colour);
    drawRectangle(surface, left, top, right, bottom);
}

void clearAroundWells(Canvas* surface) {
    fill(surface, Black, 0, 0, FrameWidth, FloorTop);
    fill(surface, Black, 0, FloorTop, FloorLeft, FloorBottom + 1);
    fill(surface, Black, FloorRight + 1, FloorTop, OpponentFloorLeft, FloorBottom + 1);
    fill(surface, Black, OpponentFloorRight + 1, FloorTop, FrameWidth, FloorBottom + 1);
    fill(surface, Black, 0, FloorBottom + 1, FrameWidth, FrameHeight);
}

static void drawCell(Canvas* surface, int column, int row) {
    int left = cellLeft(column);
    int top = cellTop(row);
    drawRectangle(surface, left, top, left + CellWidth, top + CellHeight);
}

void drawBoardCaption(Canvas* surface, int rightX, std::int32_t value, std::int32_t levelIndex) {
    drawNumberRightAligned(surface, rightX, CaptionTop, value);
    drawLevelName(surface, pixelPosition(static_cast<std::int64_t>(rightX) - WellWidth), CaptionTop,
                  levelIndex);
}

// How a cell shows, by its block and the clear phase: a solid block fills its cell, white on the
// clear's first ticks, then outlined, then gone. The floor paints its rows' filled blocks (floor);
// the others, and those of the overflow row, are drawn over it with their pen and brush (both
// NullPaint when nothing is drawn).
struct CellLook {
    std::uint32_t floor;
    std::uint32_t pen;
    std::uint32_t brush;
};

static CellLook cellLook(const FrameInputs& inputs, int column, int row) {
    std::int32_t colour = inputs.cells[column][row];
    if (colour <= 0) {
        return {NullPaint, NullPaint, NullPaint};
    }
    bool clears = inputs.marks[column][row] > 0 && inputs.clearTimer >= ClearWhiteFrom;
    std::uint32_t pen = NullPaint;
    std::uint32_t brush = NullPaint;
    if (!clears) {
        brush = colourOf(colour);
    } else if (inputs.clearTimer <= ClearWhiteUntil) {
        brush = White;
    } else if (inputs.clearTimer <= ClearOutlineUntil) {
        pen = colourOf(colour);
    }
    if (row != OverflowRow && pen == NullPaint && brush != NullPaint) {
        return {brush, NullPaint, NullPaint};
    }
    return {NullPaint, pen, brush};
}

// The block marks: a shape of its own for each of the six colours, in the middle of the block.
enum class MarkShape : std::uint32_t { None, Dot, Ring, Plus, Cross, Triangle, Diamond };

// By block colour 1 to 6; a value with no colour of its own has no mark.
static MarkShape markShapeOf(std::int32_t colour) {
    constexpr MarkShape shapes[] = {MarkShape::Dot,   MarkShape::Ring,     MarkShape::Plus,
                                    MarkShape::Cross, MarkShape::Triangle, MarkShape::Diamond};
    return colour >= 1 && colour <= 6 ? shapes[colour - 1] : MarkShape::None;
}

// Black or white, whichever stands out more from the colour: white on blue, black on the others.
static std::uint32_t inkOn(std::uint32_t colour) {
    // Relative luminance in thousandths, with each channel's light taken as its square.
    auto light = [colour](int shift, int weight) {
        int level = static_cast<int>((colour >> shift) & 0xFF);
        return weight * level * level / (255 * 255);
    };
    int luminance = light(16, 213) + light(8, 715) + light(0, 72);
    // Where the contrast against black, (L + 0.05) / 0.05, equals that against white.
    return luminance < 179 ? White : Black;
}

// What the left well shows, as the keys of its parts of the frame: by row, the colours of the
// blocks its floor fills; the pen and brush of each block drawn over the floor; what the popups
// are drawn from, with the points of each group's anchor; with block marks, each block's mark and
// its ink.
struct WellKeys {
    std::uint32_t floorRows[OverflowRow][1 + WellColumns];
    std::uint32_t blocks[WellRows][WellColumns][2];
    std::int32_t popups[2 + WellRows * WellColumns];
    std::uint32_t marks[WellRows][WellColumns][2];
};

// A block's mark in the ink that stands out from what the block shows: its fill's, or, drawn as an
// outline in the clear, the outline's colour over the floor; a block not drawn has none.
static void markKeys(const FrameInputs& inputs, const CellLook& look, int column, int row,
                     std::uint32_t (&mark)[2]) {
    MarkShape shape = markShapeOf(inputs.cells[column][row]);
    std::uint32_t fill = look.floor != NullPaint ? look.floor : look.brush;
    std::uint32_t ink = fill != NullPaint ? inkOn(fill) : look.pen;
    if (ink == NullPaint) {
        shape = MarkShape::None;
    }
    mark[0] = static_cast<std::uint32_t>(shape);
    mark[1] = shape == MarkShape::None ? 0 : ink;
}

static void wellKeys(const FrameInputs& inputs, WellKeys& keys) {
    keys.popups[0] = inputs.clearTimer;
    keys.popups[1] = inputs.chain;
    for (int row = 0; row < WellRows; ++row) {
        if (row < OverflowRow) {
            keys.floorRows[row][0] = static_cast<std::uint32_t>(row);
        }
        for (int column = 0; column < WellColumns; ++column) {
            CellLook look = cellLook(inputs, column, row);
            if (row < OverflowRow) {
                keys.floorRows[row][1 + column] = look.floor;
            }
            keys.blocks[row][column][0] = look.pen;
            keys.blocks[row][column][1] = look.brush;
            if (inputs.blockMarks) {
                markKeys(inputs, look, column, row, keys.marks[row][column]);
            }
            // The anchor of a group carries its points; its other blocks are marked 1.
            bool anchor = inputs.cells[column][row] > 0 && inputs.marks[column][row] > 1;
            keys.popups[2 + row * WellColumns + column] = anchor ? inputs.marks[column][row] : 0;
        }
    }
    // Before the clear's second tick no popup shows, whatever they would be drawn from.
    if (inputs.clearTimer < PopupsFrom) {
        std::fill(std::begin(keys.popups), std::end(keys.popups), 0);
    }
}

// The left well's floor and the solid blocks on it, each pixel painted once: a row of cells is
// dark grey runs between its solid blocks, and the line below it dark grey. A solid block fills
// its cell as the null pen does, leaving the cell's last column and row to the floor.
// Each row is a part of the frame.
static void drawLeftFloor(const WellKeys& keys, Canvas* surface) {
    for (int row = 0; row < OverflowRow; ++row) {
        const std::uint32_t(&colours)[1 + WellColumns] = keys.floorRows[row];
        if (!beginPart(surface, FramePart::FloorRow, colours)) {
            continue;
        }
        int top = cellTop(row);
        int bottom = top + CellHeight - 1;
        int runLeft = FloorLeft;
        for (int column = 0; column < WellColumns; ++column) {
            std::uint32_t colour = colours[1 + column];
            if (colour == NullPaint) {
                continue;
            }
            int left = cellLeft(column);
            fill(surface, DarkGrey, runLeft, top, left, bottom);
            fill(surface, colour, left, top, left + CellWidth - 1, bottom);
            runLeft = left + CellWidth - 1;
        }
        fill(surface, DarkGrey, runLeft, top, FloorRight + 1, bottom);
        if (row > 0) {
            fill(surface, DarkGrey, FloorLeft, bottom, FloorRight + 1, top + CellHeight);
        }
    }
}

// The blocks drawn over the floor. The solid blocks on the floor are painted with it; no two
// blocks' rectangles overlap, so the outlined ones and those of the overflow row follow in any
// order.
static void drawBlocksOverFloor(const WellKeys& keys, Canvas* surface) {
    if (!beginPart(surface, FramePart::Blocks, keys.blocks)) {
        return;
    }
    for (int row = 0; row < WellRows; ++row) {
        for (int column = 0; column < WellColumns; ++column) {
            std::uint32_t pen = keys.blocks[row][column][0];
            std::uint32_t brush = keys.blocks[row][column][1];
            if (pen != NullPaint || brush != NullPaint) {
                setPen(surface, pen);
                setBrush(surface, brush);
                drawCell(surface, column, row);
            }
        }
    }
}

// One mark in its ink, centred on the block's fill (23 x 19 pixels): a 7 x 7 square dot, an 11 x 11
// filled triangle, and the others 11 x 11 in lines one pixel wide.
static void drawMark(Canvas* surface, MarkShape shape, std::uint32_t ink, int column, int row) {
    constexpr int Reach = 5;
    const int x = cellLeft(column) + 11;
    const int y = cellTop(row) + 9;
    setPen(surface, ink);
    setBrush(surface, NullPaint);
    switch (shape) {
    case MarkShape::None:
        break;
    case MarkShape::Dot:
        fill(surface, ink, x - 3, y - 3, x + 4, y + 4);
        break;
    case MarkShape::Ring:
        drawRectangle(surface, x - Reach, y - Reach, x + Reach + 1, y + Reach + 1);
        break;
    case MarkShape::Plus:
        moveTo(surface, x - Reach, y);
        lineTo(surface, x + Reach + 1, y);
        moveTo(surface, x, y - Reach);
        lineTo(surface, x, y + Reach + 1);
        break;
    case MarkShape::Cross:
        moveTo(surface, x - Reach, y - Reach);
        lineTo(surface, x + Reach + 1, y + Reach + 1);
        moveTo(surface, x + Reach, y - Reach);
        lineTo(surface, x - Reach - 1, y + Reach + 1);
        break;
    case MarkShape::Triangle:
        // Filled row by row, widening by a pixel each side every second row, so that its sides
        // mirror each other.
        for (int step = 0; step <= 2 * Reach; ++step) {
            int half = step / 2;
            fill(surface, ink, x - half, y - Reach + step, x + half + 1, y - Reach + step + 1);
        }
        break;
    case MarkShape::Diamond:
        moveTo(surface, x, y - Reach);
        lineTo(surface, x + Reach, y);
        lineTo(surface, x, y + Reach);
        lineTo(surface, x - Reach, y);
        lineTo(surface, x, y - Reach);
        break;
    }
}

// The marks over the blocks, under the popups; a part of the frame only while marks are on, so
// that without them the frame is drawn in the very steps it always is.
static void drawBlockMarks(const WellKeys& keys, Canvas* surface) {
    if (!beginPart(surface, FramePart::BlockMarks, keys.marks)) {
        return;
    }
    for (int row = 0; row < WellRows; ++row) {
        for (int column = 0; column < WellColumns; ++column) {
            const std::uint32_t(&mark)[2] = keys.marks[row][column];
            drawMark(surface, static_cast<MarkShape>(mark[0]), mark[1], column, row);
        }
    }
}

// The score popup over a group's anchor cell, raised by clearTimer pixels. A chain that attacks
// adds a second line with its multiplier.
static void drawPopup(const FrameInputs& inputs, Canvas* surface, int column, int row) {
    std::int32_t value = inputs.marks[column][row];
    std::int64_t ax = cellLeft(column) + PopupInset;
    std::int64_t top = cellTop(row) - static_cast<std::int64_t>(inputs.clearTimer);
    bool secondLine = chainAttacks(inputs.chain);
    std::int64_t width = inputs.chain > PopupWideChain ? PopupWideWidth
                         : inputs.chain > PopupMediumChain || value >= PopupMediumValue
                             ? PopupMediumWidth
                             : PopupNarrowWidth;

    setPen(surface, NullPaint);
    setBrush(surface, DarkBlue);
    drawRectangle(surface, pixelPosition(ax - width), pixelPosition(top),
                  pixelPosition(ax + NullPenShortfall),
                  pixelPosition(top + PopupLineSpacing * (secondLine ? 2 : 1)));
    // In the text colour left by the step before: the mode label's grey, or the green of an
    // earlier popup's second line, as the game has always drawn it.
    drawNumberRightAligned(surface, pixelPosition(ax), pixelPosition(top), value);
    if (secondLine) {
        setTextColour(surface, Green);
        int digits = drawNumberRightAligned(surface, pixelPosition(ax),
                                            pixelPosition(top + LineHeight), inputs.chain / 2);
        drawLiteral(surface, pixelPosition(ax - HalfWidth * (digits + 1)),
                    pixelPosition(top + LineHeight), "x");
    }
}

// The outline of the right-hand well's column heights as one connected path, along the tops of
// the columns and up or down between them at each cell's right edge.
static void drawHeightOutline(const FrameInputs& inputs, Canvas* surface) {
    int y[WellColumns];
    for (int i = 0; i < WellColumns; ++i) {
        // A height outside 0..13 (a peer's can be anything) is kept to what the well can show.
        y[i] = WellBottom -
               CellHeight * std::clamp<std::int32_t>(inputs.opponentHeights[i], 0, MaxShownHeight);
    }
    setPen(surface, Grey);
    moveTo(surface, OpponentFloorLeft, y[0]);
    for (int i = 0; i < WellColumns; ++i) {
        int right = OpponentFloorLeft + CellWidth * (i + 1);
        lineTo(surface, right, y[i]);
        if (i < WellColumns - 1) {
            lineTo(surface, right, y[i + 1]);
        }
    }
}

static void drawBanner(const FrameInputs& inputs, Canvas* surface) {
    setTextColour(surface, White);
    switch (inputs.result) {
    case MatchResult::GameOver:
        drawLiteral(surface, 316, BannerTop, "ＧＡＭＥ　ＯＶＥＲ");
        break;
    case MatchResult::YouWin:
        drawLiteral(surface, 336, BannerTop, "ＹＯＵ　ＷＩＮ");
        break;
    case MatchResult::YouLose:
        drawLiteral(surface, 326, BannerTop, "ＹＯＵ　ＬＯＳＥ");
        break;
    default:
        break;
    }
    drawLiteral(surface, HintLeft, HintTop, "hit [Enter] key");
}

// The grey frame around a well whose cells start at x left.
static void drawWellFrame(Canvas* surface, int left) {
    drawRectangle(surface, left - WellFrameMargin, FloorTop - WellFrameMargin,
                  left + WellWidth + WellFrameMargin, WellBottom + WellFrameMargin);
}

// The popups, from the clear's second tick on; the part is begun without them too, so that the
// parts after it keep their places in the frame.
static void drawPopups(const FrameInputs& inputs, const WellKeys& keys, Canvas* surface) {
    if (!beginPart(surface, FramePart::Popups, keys.popups) || inputs.clearTimer < PopupsFrom) {
        return;
    }
    for (int row = 0; row < WellRows; ++row) {
        for (int column = 0; column < WellColumns; ++column) {
            if (keys.popups[2 + row * WellColumns + column] != 0) {
                drawPopup(inputs, surface, column, row);
            }
        }
    }
}

// The row cursor reaches across both sides of the frame.
static void drawCursor(const FrameInputs& inputs, Canvas* surface) {
    std::int64_t cursorTop = BottomRowTop - CellHeight * static_cast<std::int64_t>(inputs.cursor);
    setPen(surface, White);
    setBrush(surface, NullPaint);
    drawRectangle(surface, CursorLeft, pixelPosition(cursorTop), CursorRight,
                  pixelPosition(cursorTop + CellHeight));
}

// Each step is a part of the frame (the floor's rows several), drawn from the values it shows.
void drawWell(const FrameInputs& inputs, Canvas* surface) {
    const std::int32_t mode = static_cast<std::int32_t>(inputs.mode);
    const std::int32_t captions[] = {mode, inputs.score, inputs.level, inputs.opponentScore,
                                     inputs.opponentLevel};
    if (beginPart(surface, FramePart::Captions, captions)) {
        drawBoardCaption(surface, FloorLeft + WellWidth, inputs.score, inputs.level);
        if (inputs.mode != PlayMode::Single) {
            drawBoardCaption(surface, OpponentFloorLeft + WellWidth, inputs.opponentScore,
                             inputs.opponentLevel);
        }
    }
    if (beginPart(surface, FramePart::ModeLabel, mode)) {
        drawModeLabel(inputs, surface);
    }
    if (beginPart(surface, FramePart::WellFrames, std::int32_t{0})) {
        setPen(surface, FrameGrey);
        setBrush(surface, NullPaint);
        drawWellFrame(surface, FloorLeft);
        drawWellFrame(surface, OpponentFloorLeft);
    }
    WellKeys keys;
    wellKeys(inputs, keys);
    drawLeftFloor(keys, surface);
    if (beginPart(surface, FramePart::OpponentFloor, std::int32_t{0})) {
        fill(surface, DarkGrey, OpponentFloorLeft, FloorTop, OpponentFloorRight + 1,
             FloorBottom + 1);
    }
    drawBlocksOverFloor(keys, surface);
    if (inputs.blockMarks) {
        drawBlockMarks(keys, surface);
    }
    drawPopups(inputs, keys, surface);
    if (beginPart(surface, FramePart::Cursor, inputs.cursor)) {
        drawCursor(inputs, surface);
    }
    if (beginPart(surface, FramePart::Outline, inputs.opponentHeights)) {
        drawHeightOutline(inputs, surface);
    }
    const std::int32_t banner[] = {static_cast<std::int32_t>(inputs.screen),
                                   static_cast<std::int32_t>(inputs.result)};
    if (beginPart(surface, FramePart::Banner, banner) && inputs.screen == Screen::Finished) {
        drawBanner(inputs, surface);
    }
}
