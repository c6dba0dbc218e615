// Frame composition, the text screens and the drawing of both wells.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct Canvas;

// Draws the whole frame into the back buffer and presents it to the target.
void renderFrame(PaintTarget target);
// Whether anything a frame is drawn from (the screen, the game's values, the log, the drawing
// resources) differs from what the last frame drawn by renderFrame was drawn from; true before
// the first frame. A few kilobytes compared, never a frame drawn.
bool frameInputsChanged();
void drawTitle(Canvas* surface);
void drawLevelMenu(Canvas* surface);
void drawWaitText(Canvas* surface);
void drawModeLabel(Canvas* surface);
int drawNumberRightAligned(Canvas* surface, int x, int y, std::int32_t value);
std::uint32_t colourOf(std::int32_t colour);
void drawWell(Canvas* surface);
// Paints the Playing screen's black background everywhere but under the two well floors, which
// drawWell paints.
void clearAroundWells(Canvas* surface);
void drawBoardCaption(Canvas* surface, int rightX, std::int32_t value, std::int32_t levelIndex);
