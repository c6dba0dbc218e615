// What the canvas's two halves share: the structures behind its handles, the raster operations
// that paint a bitmap, and the noting of a frame's steps. Nothing outside view/ includes it.
#pragma once

#include "view/canvas.h"
#include "view/frame_span.h"

#include <cstdint>
#include <vector>

struct Bitmap {
    int width;
    int height;
    int stride; // words from one row to the next
    std::uint32_t* pixels;
    bool ownsPixels;
};

struct Font {
    int lineHeight;
};

// Wider arithmetic for coordinates, so that no int value overflows on its way to being clipped.
typedef std::int64_t Coord;

// A drawing operation noted in a frame, with everything that decides its pixels, and the part of
// the bitmap it may paint.
struct NotedStep {
    enum Kind : std::uint8_t { Rectangle, Line, Text } kind;
    Coord a, b, c, d;     // a rectangle's corners as given, a line's ends, a text's top-left corner
    std::uint32_t first;  // a rectangle's or line's pen, a text's colour
    std::uint32_t second; // a rectangle's brush
    std::uint32_t textStart;
    std::uint32_t textCount;
    int left, top, right, bottom;
};

struct Canvas {
    Bitmap* bitmap;
    const Font* font;
    std::uint32_t textColour;
    std::uint32_t pen;
    std::uint32_t brush;
    int x;
    int y;
    // Inside a frame: operations are noted in steps, their texts' bytes in text.
    bool noting;
    // tileHashes hold the noted operations of the frame the bitmap shows, tile by tile.
    bool tilesKnown;
    int tileColumns;
    int tileRows;
    std::vector<NotedStep> steps;
    std::vector<char> text;
    std::vector<std::uint64_t> tileHashes;
    std::vector<std::uint64_t> newHashes;
    FrameSpan damage[MaxFrameSpans];
    int damageCount;
};

// The raster (raster.cpp): what pixels each operation paints, clipped to the bitmap.

// The rectangle with the pen and brush; its coordinates as given, in any order.
void paintRectangle(Bitmap* bitmap, Coord left, Coord top, Coord right, Coord bottom,
                    std::uint32_t pen, std::uint32_t brush);
// The line from (x0, y0) towards (x1, y1) without its end point.
void paintSegment(Bitmap* bitmap, Coord x0, Coord y0, Coord x1, Coord y1, std::uint32_t colour);
// Shift-JIS text with (x, y) the top-left corner of its first character's line.
void paintText(Bitmap* bitmap, Coord x, Coord y, const char* bytes, int count,
               std::uint32_t colour);
// How many pixels wide the text is: 8 for each single byte, 16 for each double-byte character.
Coord textWidth(const char* bytes, int count);

// The noted steps (frame_steps.cpp): inside a frame, the drawing operations call these instead of
// painting, with the pen, brush and text colour of the moment.
void noteRectangle(Canvas* canvas, int left, int top, int right, int bottom);
void noteLine(Canvas* canvas, int x0, int y0, int x1, int y1);
void noteText(Canvas* canvas, int x, int y, const char* bytes, int count);
