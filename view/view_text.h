// What the view's drawing files share: the colours of the frame, the parts it is drawn in and the
// drawing of fixed texts.
#pragma once

#include "view/canvas.h"

#include <cstdint>
#include <type_traits>

enum : std::uint32_t {
    Black = 0x000000,
    White = 0xFFFFFF,
    Grey = 0x808080,      // mode label, log and the right-hand outline
    FrameGrey = 0x888888, // the two well frames
    DarkGrey = 0x444444,  // the two well backgrounds
    DarkBlue = 0x000044,  // score popup boxes
    Blue = 0x0000FF,
    Red = 0xFF0000,
    Green = 0x00FF00,
    Magenta = 0xFF00FF,
    Cyan = 0x00FFFF,
    Yellow = 0xFFFF00,
};

// The parts a frame is drawn in (see beginPart): a part whose key is as it was in the frame before
// is not drawn again.
enum class FramePart : std::uint32_t {
    Background,
    Title,
    LevelMenu,
    WaitText,
    Captions,
    ModeLabel,
    WellFrames,
    FloorRow,
    OpponentFloor,
    Blocks,
    Popups,
    Cursor,
    Outline,
    Banner,
    Log,
    Address,
    BlockMarks,
};

// Begins the part drawn from every value in key, whose bytes are compared: it has no padding.
template <typename Key> bool beginPart(Canvas* surface, FramePart part, const Key& key) {
    static_assert(std::has_unique_object_representations_v<Key>);
    return beginPart(surface, static_cast<std::uint32_t>(part), &key, sizeof key);
}

// Draws a string literal without its terminator, in the current text colour.
template <int N> void drawLiteral(Canvas* surface, int x, int y, const char (&text)[N]) {
    drawText(surface, x, y, text, N - 1);
}

// The name of a level ("Super EASY" ... "Super HARD"); an index outside 0..4 draws nothing.
void drawLevelName(Canvas* surface, int x, int y, std::int32_t levelIndex);
