// Frame composition and the text screens: title, level menu, waiting text, mode label, numbers.
#include "view/view.h"

#include "platform/canvas.h"
#include "platform/frontend.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "shell/event_log.h"
#include "view/view_text.h"

#include <cstring>

void drawLevelName(Canvas* surface, int x, int y, std::int32_t levelIndex) {
    if (levelIndex < 0 || levelIndex >= LevelCount) {
        return;
    }
    const char* name = LevelTable[levelIndex].name;
    drawText(surface, x, y, name, static_cast<int>(std::strlen(name)));
}

namespace {

// What a frame is drawn from.
struct FrameInputs {
    const Canvas* surface;
    const Bitmap* bitmap;
    const Font* font;
    std::int32_t screen;
    std::int32_t mode;
    std::int32_t cursor;
    std::int32_t level;
    std::int32_t opponentLevel;
    std::int32_t chain;
    std::int32_t score;
    std::int32_t opponentScore;
    std::int32_t clearTimer;
    std::int32_t result;
    Playfield cells;
    Playfield marks;
    std::int32_t opponentHeights[WellColumns];
    char logText[LogTextSize];

    bool operator==(const FrameInputs&) const = default;
};

FrameInputs drawnInputs;
bool anyFrameDrawn = false;

void readFrameInputs(FrameInputs& inputs) {
    inputs.surface = game.backBufferDC;
    inputs.bitmap = game.backBufferBitmap;
    inputs.font = game.textFont;
    inputs.screen = game.screen;
    inputs.mode = game.mode;
    inputs.cursor = game.cursor;
    inputs.level = game.level;
    inputs.opponentLevel = game.opponentLevel;
    inputs.chain = game.chain;
    inputs.score = game.score;
    inputs.opponentScore = game.opponentScore;
    inputs.clearTimer = game.clearTimer;
    inputs.result = game.result;
    std::memcpy(inputs.cells, game.cells, sizeof inputs.cells);
    std::memcpy(inputs.marks, game.marks, sizeof inputs.marks);
    std::memcpy(inputs.opponentHeights, game.opponentHeights, sizeof inputs.opponentHeights);
    std::memcpy(inputs.logText, game.logText, sizeof inputs.logText);
}

} // namespace

bool frameInputsChanged() {
    if (!anyFrameDrawn) {
        return true;
    }
    static FrameInputs now;
    readFrameInputs(now);
    return !(now == drawnInputs);
}

void renderFrame(PaintTarget target) {
    Canvas* surface = game.backBufferDC;
    if (surface == nullptr) {
        return;
    }
    readFrameInputs(drawnInputs);
    anyFrameDrawn = true;
    if (game.screen == Playing || game.screen == Finished) {
        clearAroundWells(surface);
    } else {
        setPen(surface, Black);
        setBrush(surface, Black);
        drawRectangle(surface, 0, 0, FrameWidth, FrameHeight);
    }
    setTextColour(surface, White);
    const Font* previousFont = selectFont(surface, game.textFont);

    switch (game.screen) {
    case Title:
        drawTitle(surface);
        break;
    case LevelSelect:
        drawLevelMenu(surface);
        break;
    case Playing:
    case Finished:
        drawWell(surface);
        break;
    case WaitingForOpponent:
        drawWaitText(surface);
        break;
    default:
        break;
    }
    drawLog(surface, 290, 50);

    presentFrame(target, surface);
    selectFont(surface, previousFont);
}

void drawTitle(Canvas* surface) {
    drawLiteral(surface, 100, 100, "VORLIX K/8");
    drawLiteral(surface, 120, 150, "F1:single start");
    drawLiteral(surface, 120, 170, "F2:server start");
    drawLiteral(surface, 120, 190, "F3:client start");
}

void drawLevelMenu(Canvas* surface) {
    setTextColour(surface, White);
    drawLiteral(surface, 100, 50, "select level");
    drawLiteral(surface, 100, 240, "[SPACE] to start / [ESC] to title");
    drawModeLabel(surface);

    setTextColour(surface, Blue);
    for (int i = 0; i < LevelCount; ++i) {
        drawLevelName(surface, 100, 100 + 20 * i, i);
    }
    // The name under the cursor is drawn again in cyan over its blue glyphs.
    setTextColour(surface, Cyan);
    if (game.cursor >= 0 && game.cursor < LevelCount) {
        drawLevelName(surface, 100, 100 + 20 * game.cursor, game.cursor);
    }
}

void drawWaitText(Canvas* surface) {
    setTextColour(surface, White);
    drawLiteral(surface, 50, 145, "wait please...");
    // With the connection gone the mode is back to single play, and Esc leads to the title.
    if (game.mode == Single) {
        drawLiteral(surface, 50, 175, "[ESC] to title");
    }
}

void drawModeLabel(Canvas* surface) {
    setTextColour(surface, Grey);
    switch (game.mode) {
    case Single:
        drawLiteral(surface, 50, 10, "single mode");
        break;
    case Server:
        drawLiteral(surface, 50, 10, "server mode");
        break;
    case Client:
        drawLiteral(surface, 50, 10, "client mode");
        break;
    default:
        break;
    }
}

int drawNumberRightAligned(Canvas* surface, int x, int y, std::int32_t value) {
    // Mended fault: a negative value (a peer's score can be one) indexed outside the ten digit
    // characters. It is now drawn with a leading "-", the most negative value included, and the
    // sign is counted in the result so that a text placed in front of the number still fits.
    char text[12];
    int end = static_cast<int>(sizeof text);
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    int start = end;
    do {
        text[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        text[--start] = '-';
    }
    int count = end - start;
    std::int64_t left = static_cast<std::int64_t>(x) - 8 * count;
    if (left >= INT32_MIN) {
        drawText(surface, static_cast<int>(left), y, text + start, count);
    }
    return count;
}

std::uint32_t colourOf(std::int32_t colour) {
    switch (colour) {
    case 1:
        return Blue;
    case 2:
        return Red;
    case 3:
        return Green;
    case 4:
        return Magenta;
    case 5:
        return Cyan;
    case 6:
        return Yellow;
    default:
        return White;
    }
}
