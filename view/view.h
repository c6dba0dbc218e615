// Frame composition, the text screens and the drawing of both wells.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct Canvas;

// Draws the whole frame into the back buffer and copies it to the target.
void renderFrame(PaintTarget target);
void drawTitle(Canvas* surface);
void drawLevelMenu(Canvas* surface);
void drawWaitText(Canvas* surface);
void drawModeLabel(Canvas* surface);
int drawNumberRightAligned(Canvas* surface, int x, int y, std::int32_t value);
std::uint32_t colourOf(std::int32_t colour);
void drawWell(Canvas* surface);
void drawBoardCaption(Canvas* surface, int rightX, std::int32_t value, std::int32_t levelIndex);
