// Frame composition, the text screens and the drawing of both wells.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct Canvas;
struct Session;

// Draws the session's whole frame into the surface.
void renderFrame(const Session& session, Canvas* surface);
// Draws every line of the event log from (x, y) down, 20 pixels apart, and leaves the text
// colour grey.
void drawLog(const Session& session, Canvas* surface, int x, int y);
void drawTitle(Canvas* surface);
void drawLevelMenu(const Session& session, Canvas* surface);
void drawWaitText(const Session& session, Canvas* surface);
void drawModeLabel(const Session& session, Canvas* surface);
int drawNumberRightAligned(Canvas* surface, int x, int y, std::int32_t value);
std::uint32_t colourOf(std::int32_t colour);
void drawWell(const Session& session, Canvas* surface);
void drawBoardCaption(Canvas* surface, int rightX, std::int32_t value, std::int32_t levelIndex);
