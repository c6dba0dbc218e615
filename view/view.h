// Frame composition, the text screens and the drawing of both wells.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shell/session.h"

struct Canvas;

// Draws the session's whole frame into the surface, painting only where it differs from the frame
// drawn there before (frameDamage tells where).
void renderFrame(const Session& session, Canvas* surface);
// What a frame of the session is drawn from now.
FrameInputs frameInputsOf(const Session& session);
// Whether anything a frame is drawn from (the screen, the game's values, the log, the drawing
// resources) differs from what the frame on the screen was drawn from; true before the first.
// A few kilobytes compared, never a frame drawn.
bool frameInputsChanged(const Session& session);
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
// Paints the playing screen's black background everywhere but under the two well floors, which
// drawWell paints.
void clearAroundWells(Canvas* surface);
void drawBoardCaption(Canvas* surface, int rightX, std::int32_t value, std::int32_t levelIndex);
