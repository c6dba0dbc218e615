// The event log: its lines in one fixed buffer, trimmed to the newest 14.
#include "shell/event_log.h"

#include "platform/canvas.h"
#include "shell/game_state.h"

#include <cstring>

enum : int { KeptLines = 13, LineSpacing = 20 };
static const std::uint32_t LogGrey = 0x808080;

// Shift-JIS lead bytes open a double-byte character.
static bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// How many bytes of text fit in room bytes without splitting a double-byte character.
static std::size_t fittingBytes(const char* text, std::size_t room) {
    std::size_t used = 0;
    while (text[used] != '\0') {
        std::size_t width =
            isLeadByte(static_cast<unsigned char>(text[used])) && text[used + 1] ? 2 : 1;
        if (used + width > room) {
            break;
        }
        used += width;
    }
    return used;
}

void logEvent(const char* text) {
    char* log = game.logText;
    std::size_t length = strnlen(log, LogTextSize - 1);

    // Keep the newest 13 lines: drop everything up to the 14th line feed from the end.
    int lineFeeds = 0;
    for (std::size_t i = length; i > 0; --i) {
        if (log[i - 1] == '\n' && ++lineFeeds == KeptLines + 1) {
            std::memmove(log, log + i, length - i);
            length -= i;
            log[length] = '\0';
            break;
        }
    }

    // Mended fault: a text longer than the room left ran past the end of the buffer. It is cut
    // to what fits beside its line feed and the terminator; with no room even for the line feed
    // the text is left out.
    if (length + 2 > LogTextSize) {
        return;
    }
    std::size_t count = fittingBytes(text, LogTextSize - 2 - length);
    std::memcpy(log + length, text, count);
    length += count;
    log[length] = '\n';
    log[length + 1] = '\0';
}

void clearLog() {
    std::memset(game.logText, 0, LogTextSize);
}

void drawLog(Canvas* surface, int x, int y) {
    setTextColour(surface, LogGrey);
    const char* line = game.logText;
    for (const char* p = line; p < game.logText + LogTextSize && *p != '\0'; ++p) {
        if (*p == '\n') {
            drawText(surface, x, y, line, static_cast<int>(p - line));
            y += LineSpacing;
            line = p + 1;
        }
    }
}
