// Frame composition and the text screens: title, level menu, waiting text, mode label, numbers.
#include "view/view.h"

#include "rules/match.h"
#include "view/canvas.h"
#include "view/view_text.h"

#include <cstring>

// The event log sits over the right-hand well, a line every 20 pixels.
enum : int { LogLeft = 290, LogTop = 50, LogLineSpacing = 20 };
// The address to give a friend sits under the title and under the fourteenth line of the log,
// across the whole width, which the longest IPv6 address needs.
enum : int { AddressLeft = 10, AddressTop = 334 };

void drawLevelName(Canvas* surface, int x, int y, std::int32_t levelIndex) {
    if (levelIndex < 0 || levelIndex >= LevelCount) {
        return;
    }
    const char* name = LevelTable[levelIndex].name;
    drawText(surface, x, y, name, static_cast<int>(std::strlen(name)));
}

// Each line of text (every line ending in a line feed) from (x, y) down, 20 pixels apart.
static void drawLines(Canvas* surface, int x, int y, const char* text, std::size_t size) {
    const char* line = text;
    for (const char* p = line; p < text + size && *p != '\0'; ++p) {
        if (*p == '\n') {
            drawText(surface, x, y, line, static_cast<int>(p - line));
            y += LogLineSpacing;
            line = p + 1;
        }
    }
}

// The event log's lines from (x, y) down, 20 pixels apart, in grey, which stays the text colour.
void drawLog(const FrameInputs& inputs, Canvas* surface, int x, int y) {
    setTextColour(surface, Grey);
    drawLines(surface, x, y, inputs.logText, LogTextSize);
}

void drawAddress(const FrameInputs& inputs, Canvas* surface) {
    setTextColour(surface, White);
    drawLines(surface, AddressLeft, AddressTop, inputs.addressText, AddressTextSize);
}

void renderFrame(const FrameInputs& inputs, Canvas* surface) {
    if (surface == nullptr) {
        return;
    }
    // Only the tiles where this frame differs from the one before are painted, and only the parts
    // drawn from values that changed are drawn.
    beginFrame(surface);
    const std::int32_t playing =
        inputs.screen == Screen::Playing || inputs.screen == Screen::Finished;
    if (beginPart(surface, FramePart::Background, playing)) {
        if (playing) {
            clearAroundWells(surface);
        } else {
            setPen(surface, Black);
            setBrush(surface, Black);
            drawRectangle(surface, 0, 0, FrameWidth, FrameHeight);
        }
    }
    setTextColour(surface, White);

    const std::int32_t mode = static_cast<std::int32_t>(inputs.mode);
    switch (inputs.screen) {
    case Screen::Title:
        if (beginPart(surface, FramePart::Title, std::int32_t{0})) {
            drawTitle(surface);
        }
        // Nothing until the router of a waiting server has answered.
        if (inputs.addressText[0] != '\0' &&
            beginPart(surface, FramePart::Address, inputs.addressText)) {
            drawAddress(inputs, surface);
        }
        break;
    case Screen::LevelSelect: {
        const std::int32_t key[] = {mode, inputs.cursor};
        if (beginPart(surface, FramePart::LevelMenu, key)) {
            drawLevelMenu(inputs, surface);
        }
        break;
    }
    case Screen::Playing:
    case Screen::Finished:
        drawWell(inputs, surface);
        break;
    case Screen::WaitingForOpponent:
        if (beginPart(surface, FramePart::WaitText, mode)) {
            drawWaitText(inputs, surface);
        }
        break;
    default:
        break;
    }
    if (beginPart(surface, FramePart::Log, inputs.logText)) {
        drawLog(inputs, surface, LogLeft, LogTop);
    }
    endFrame(surface);
}

void drawTitle(Canvas* surface) {
    drawLiteral(surface, 100, 100, "VORLIX K/8");
    drawLiteral(surface, 120, 150, "F1:single start");
    drawLiteral(surface, 120, 170, "F2:server start");
    drawLiteral(surface, 120, 190, "F3:client start");
}

void drawLevelMenu(const FrameInputs& inputs, Canvas* surface) {
    setTextColour(surface, White);
    drawLiteral(surface, 100, 50, "select level");
    drawLiteral(surface, 100, 240, "[SPACE] to start / [ESC] to title");
    drawModeLabel(inputs, surface);

    setTextColour(surface, Blue);
    for (int i = 0; i < LevelCount; ++i) {
        drawLevelName(surface, 100, 100 + 20 * i, i);
    }
    // The name under the cursor is drawn again in cyan over its blue glyphs.
    setTextColour(surface, Cyan);
    if (inputs.cursor >= 0 && inputs.cursor < LevelCount) {
        drawLevelName(surface, 100, 100 + 20 * inputs.cursor, inputs.cursor);
    }
}

void drawWaitText(const FrameInputs& inputs, Canvas* surface) {
    setTextColour(surface, White);
    drawLiteral(surface, 50, 145, "wait please...");
    // With the connection gone the mode is back to single play, and Esc leads to the title.
    if (inputs.mode == PlayMode::Single) {
        drawLiteral(surface, 50, 175, "[ESC] to title");
    }
}

void drawModeLabel(const FrameInputs& inputs, Canvas* surface) {
    setTextColour(surface, Grey);
    switch (inputs.mode) {
    case PlayMode::Single:
        drawLiteral(surface, 50, 10, "single mode");
        break;
    case PlayMode::Server:
        drawLiteral(surface, 50, 10, "server mode");
        break;
    case PlayMode::Client:
        drawLiteral(surface, 50, 10, "client mode");
        break;
    default:
        break;
    }
}

int drawNumberRightAligned(Canvas* surface, int x, int y, std::int32_t value) {
    // A negative value (a peer's score can be one) is drawn with a leading "-", the most
    // negative value included, and the sign is counted in the result so that a text placed in
    // front of the number still fits.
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
