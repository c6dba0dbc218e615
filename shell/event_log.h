// The on-screen event log: the newest 14 lines of what the program is doing.
#pragma once

struct Session;

struct Canvas;

void logEvent(Session& session, const char* text);
void clearLog(Session& session);
// Draws every line from (x, y) down, 20 pixels apart, and leaves the text colour grey.
void drawLog(const Session& session, Canvas* surface, int x, int y);
