// Frame composition, the text screens and the drawing of both wells, from a frame-inputs value.
#pragma once

#include "seam/types.h"
#include "view/frame_inputs.h"

#include <cstdint>

struct Canvas;

// Draws the whole frame of the inputs into the surface, painting only where it differs from the
// frame drawn there before (frameDamage tells where). The text is drawn with the font the
// surface's owner selected; a null surface draws nothing.
void renderFrame(const FrameInputs& inputs, Canvas* surface);
// Draws every line of the event log from (x, y) down, 20 pixels apart, and leaves the text
// colour grey.
void drawLog(const FrameInputs& inputs, Canvas* surface, int x, int y);
void drawTitle(Canvas* surface);
// Draws the address to give a friend, its lines from (10, 334) down, 20 pixels apart, in white.
void drawAddress(const FrameInputs& inputs, Canvas* surface);
void drawLevelMenu(const FrameInputs& inputs, Canvas* surface);
void drawWaitText(const FrameInputs& inputs, Canvas* surface);
void drawModeLabel(const FrameInputs& inputs, Canvas* surface);
int drawNumberRightAligned(Canvas* surface, int x, int y, std::int32_t value);
std::uint32_t colourOf(std::int32_t colour);
void drawWell(const FrameInputs& inputs, Canvas* surface);
// Paints the playing screen's black background everywhere but under the two well floors, which
// drawWell paints.
void clearAroundWells(Canvas* surface);
void drawBoardCaption(Canvas* surface, int rightX, std::int32_t value, std::int32_t levelIndex);
