// The whole factor at which the Windows program shows its frame on the monitor a window is on.
#pragma once

#include <windows.h>

// The window's DPI over 96, rounded down, at least 1: 1 wherever the system does not tell the
// DPI of a window.
int frameScale(HWND window);
// Gives the window the outer size of the frame at that factor, keeping its place.
void fitWindowToScale(HWND window);
