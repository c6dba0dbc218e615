// The event log: its lines in one fixed buffer, trimmed to the newest 14.
#include "game/session.h"

#include "seam/shift_jis.h"

#include <cstring>

enum : int { KeptLines = 13 };

void Session::logEvent(const char* text) {
    char* log = state_.logText;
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

    // A text longer than the room left is cut to what fits beside its line feed and the
    // terminator, at a character boundary; with no room even for the line feed it is left out.
    if (length + 2 > LogTextSize) {
        return;
    }
    std::size_t count = fittingShiftJisBytes(text, LogTextSize - 2 - length);
    std::memcpy(log + length, text, count);
    length += count;
    log[length] = '\n';
    log[length + 1] = '\0';
}

void Session::clearLog() {
    std::memset(state_.logText, 0, LogTextSize);
}
