// Drawing of both wells: captions, frames, blocks with the clear animation, score popups, the row
// cursor, the outline of the opponent's heights and the result banner.
#include "view/view.h"

#include "shell/session.h"
#include "view/canvas.h"
#include "view/view_text.h"

#include <algorithm>

enum : int { MaxShownHeight = 13 };

// Pixel positions worked out from game values in 64 bits and kept to a range far beyond the
// surface, so that no value of the state overflows on its way to the canvas.
static int pixelPosition(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -(1 << 20), 1 << 20));
}

// The floors of the two wells, inclusive: x FloorLeft..FloorRight, y FloorTop..FloorBottom.
enum : int {
    FloorLeft = 50,
    FloorTop = 50,
    FloorRight = 240,
    FloorBottom = 288,
    OpponentFloorLeft = 292,
    OpponentFloorRight = 482,
};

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
    int left = 50 + 24 * column;
    int top = 270 - 20 * row;
    drawRectangle(surface, left, top, left + 24, top + 20);
}

void drawBoardCaption(Canvas* surface, int rightX, std::int32_t value, std::int32_t levelIndex) {
    drawNumberRightAligned(surface, rightX, 310, value);
    drawLevelName(surface, pixelPosition(static_cast<std::int64_t>(rightX) - 192), 310, levelIndex);
}

// The colour that fills a cell whose block is solid or white in its clear phase; NullPaint for an
// empty cell, an outlined block or a block the clear has taken away.
static std::uint32_t solidColour(const Session& session, int column, int row) {
    std::int32_t colour = session.match.cells[column][row];
    if (colour <= 0) {
        return NullPaint;
    }
    bool clearing = session.match.marks[column][row] > 0 && session.match.clearTimer > 1;
    if (!clearing) {
        return colourOf(colour);
    }
    return session.match.clearTimer <= 3 ? std::uint32_t{White} : std::uint32_t{NullPaint};
}

// The left well's floor and the solid blocks on it, each pixel painted once: a row of cells is
// dark grey runs between its solid blocks, and the line below it dark grey.
static void drawLeftFloor(const Session& session, Canvas* surface) {
    for (int row = 0; row < OverflowRow; ++row) {
        int top = 270 - 20 * row;
        int runLeft = FloorLeft;
        for (int column = 0; column < WellColumns; ++column) {
            std::uint32_t colour = solidColour(session, column, row);
            if (colour == NullPaint) {
                continue;
            }
            int left = 50 + 24 * column;
            fill(surface, DarkGrey, runLeft, top, left, top + 19);
            fill(surface, colour, left, top, left + 23, top + 19);
            runLeft = left + 23;
        }
        fill(surface, DarkGrey, runLeft, top, FloorRight + 1, top + 19);
        if (row > 0) {
            fill(surface, DarkGrey, FloorLeft, top + 19, FloorRight + 1, top + 20);
        }
    }
}

// A block in its cell: solid, white, an outline or nothing, by the clear phase.
static void drawBlock(const Session& session, Canvas* surface, int column, int row) {
    std::int32_t colour = session.match.cells[column][row];
    bool clearing = session.match.marks[column][row] > 0 && session.match.clearTimer > 1;
    if (!clearing) {
        setPen(surface, NullPaint);
        setBrush(surface, colourOf(colour));
    } else if (session.match.clearTimer <= 3) {
        setPen(surface, NullPaint);
        setBrush(surface, White);
    } else if (session.match.clearTimer <= 5) {
        setPen(surface, colourOf(colour));
        setBrush(surface, NullPaint);
    } else {
        return;
    }
    drawCell(surface, column, row);
}

// The score popup over a group's anchor cell, raised by clearTimer pixels.
static void drawPopup(const Session& session, Canvas* surface, int column, int row) {
    std::int32_t value = session.match.marks[column][row];
    std::int64_t ax = 72 + 24 * column;
    std::int64_t top = 270 - 20 * row - static_cast<std::int64_t>(session.match.clearTimer);
    bool secondLine = session.match.chain > 2;
    std::int64_t width = session.match.chain > 128                  ? 32
                         : session.match.chain > 16 || value >= 100 ? 24
                                                                    : 18;

    setPen(surface, NullPaint);
    setBrush(surface, DarkBlue);
    drawRectangle(surface, pixelPosition(ax - width), pixelPosition(top), pixelPosition(ax + 2),
                  pixelPosition(top + (secondLine ? 40 : 20)));
    // In the text colour left by the step before: the mode label's grey, or the green of an
    // earlier popup's second line, as the game has always drawn it.
    drawNumberRightAligned(surface, pixelPosition(ax), pixelPosition(top), value);
    if (secondLine) {
        setTextColour(surface, Green);
        int digits = drawNumberRightAligned(surface, pixelPosition(ax), pixelPosition(top + 18),
                                            session.match.chain / 2);
        drawLiteral(surface, pixelPosition(ax - 8 * digits - 8), pixelPosition(top + 18), "x");
    }
}

// The outline of the right-hand well's column heights as one connected path.
static void drawHeightOutline(const Session& session, Canvas* surface) {
    int y[WellColumns];
    for (int i = 0; i < WellColumns; ++i) {
        // A height outside 0..13 (a peer's can be anything) is kept to what the well can show.
        y[i] = 290 - 20 * std::clamp<std::int32_t>(session.opponentHeights[i], 0, MaxShownHeight);
    }
    setPen(surface, Grey);
    moveTo(surface, 292, y[0]);
    for (int i = 0; i < WellColumns; ++i) {
        lineTo(surface, 316 + 24 * i, y[i]);
        if (i < WellColumns - 1) {
            lineTo(surface, 316 + 24 * i, y[i + 1]);
        }
    }
}

static void drawBanner(const Session& session, Canvas* surface) {
    setTextColour(surface, White);
    switch (session.match.result) {
    case MatchResult::GameOver:
        drawLiteral(surface, 316, 170, "ＧＡＭＥ　ＯＶＥＲ");
        break;
    case MatchResult::YouWin:
        drawLiteral(surface, 336, 170, "ＹＯＵ　ＷＩＮ");
        break;
    case MatchResult::YouLose:
        drawLiteral(surface, 326, 170, "ＹＯＵ　ＬＯＳＥ");
        break;
    default:
        break;
    }
    drawLiteral(surface, 346, 200, "hit [Enter] key");
}

void drawWell(const Session& session, Canvas* surface) {
    drawBoardCaption(surface, 242, session.match.score, session.match.level);
    if (session.mode != PlayMode::Single) {
        drawBoardCaption(surface, 484, session.opponentScore, session.opponentLevel);
    }
    drawModeLabel(session, surface);

    setPen(surface, FrameGrey);
    setBrush(surface, NullPaint);
    drawRectangle(surface, 40, 40, 252, 300);
    drawRectangle(surface, 282, 40, 494, 300);
    drawLeftFloor(session, surface);
    fill(surface, DarkGrey, OpponentFloorLeft, FloorTop, OpponentFloorRight + 1, FloorBottom + 1);

    // The solid blocks on the floor are painted with it; no two blocks' rectangles overlap, so
    // the outlined ones and those of the overflow row follow in any order.
    for (int row = 0; row < WellRows; ++row) {
        for (int column = 0; column < WellColumns; ++column) {
            if (session.match.cells[column][row] > 0 &&
                (row == OverflowRow || solidColour(session, column, row) == NullPaint)) {
                drawBlock(session, surface, column, row);
            }
        }
    }
    if (session.match.clearTimer >= 2) {
        for (int row = 0; row < WellRows; ++row) {
            for (int column = 0; column < WellColumns; ++column) {
                if (session.match.cells[column][row] > 0 && session.match.marks[column][row] > 1) {
                    drawPopup(session, surface, column, row);
                }
            }
        }
    }

    // The row cursor reaches across both sides of the frame.
    std::int64_t cursorTop = 270 - 20 * static_cast<std::int64_t>(session.match.cursor);
    setPen(surface, White);
    setBrush(surface, NullPaint);
    drawRectangle(surface, 26, pixelPosition(cursorTop), 266, pixelPosition(cursorTop + 20));

    drawHeightOutline(session, surface);
    if (session.screen == Screen::Finished) {
        drawBanner(session, surface);
    }
}
