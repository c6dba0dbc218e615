// The conversions between the game's Shift-JIS and the system's UTF-16, in code page 932.
#include "frontends/win32/wide_text.h"

#include <windows.h>

namespace {

const UINT ShiftJis = 932;

} // namespace

std::wstring wide(const char* shiftJis) {
    int length = MultiByteToWideChar(ShiftJis, 0, shiftJis, -1, nullptr, 0);
    if (length <= 1) {
        return std::wstring();
    }
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(ShiftJis, 0, shiftJis, -1, text.data(), length);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

void narrowInto(const wchar_t* text, char* out, int capacity) {
    if (capacity <= 0) {
        return;
    }
    int length = WideCharToMultiByte(ShiftJis, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
    if (length > 0) {
        WideCharToMultiByte(ShiftJis, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    }
    // A double-byte character is kept whole or left out, never cut after its lead byte.
    const char* converted = bytes.c_str();
    int kept = 0;
    while (converted[kept] != '\0') {
        int size = IsDBCSLeadByteEx(ShiftJis, static_cast<BYTE>(converted[kept])) ? 2 : 1;
        if (kept + size > capacity - 1) {
            break;
        }
        kept += size;
    }
    bytes.copy(out, static_cast<std::size_t>(kept));
    out[kept] = '\0';
}
