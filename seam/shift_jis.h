// The game's texts are Shift-JIS bytes: which byte opens a double-byte character, and how much
// of a text fits a buffer without cutting a character in two.
#pragma once

#include <cstddef>

inline bool isShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// How many bytes of the zero-terminated text fit in room bytes without splitting a double-byte
// character; a lead byte just before the terminator counts as a character of its own.
inline std::size_t fittingShiftJisBytes(const char* text, std::size_t room) {
    std::size_t used = 0;
    while (text[used] != '\0') {
        std::size_t width =
            isShiftJisLeadByte(static_cast<unsigned char>(text[used])) && text[used + 1] != '\0'
                ? 2
                : 1;
        if (used + width > room) {
            break;
        }
        used += width;
    }
    return used;
}
