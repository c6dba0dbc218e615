// The on-screen event log: the newest 14 lines of what the program is doing.
#pragma once

struct Canvas;

void logEvent(const char* text);
void clearLog();
// Draws every line from (x, y) down, 20 pixels apart, and leaves the text colour grey.
void drawLog(Canvas* surface, int x, int y);
