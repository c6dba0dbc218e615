// The game's Shift-JIS texts as the UTF-16 the system's wide functions take, and back: in code
// page 932 named outright, so that they read the same whatever the system's own code page is.
#pragma once

#include <string>

// The UTF-16 of a Shift-JIS text ended by a 0, for one call:
// MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), MB_OK).
std::wstring wide(const char* shiftJis);

// Writes text (UTF-16, ended by a 0) into out as Shift-JIS: as many whole characters as fit in
// capacity - 1 bytes, then a 0. A character code page 932 lacks becomes '?'. Nothing is written
// when capacity is 0 or less.
void narrowInto(const wchar_t* text, char* out, int capacity);
