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
// the bitmap it may paint. The pen and the brush are kept apart in it: they were just stored one
// by one, and one load of both would wait for those stores to land.
struct NotedStep {
    enum Kind : std::uint32_t { Rectangle, Line, Text } kind;
    std::uint32_t first;  // a rectangle's or line's pen, a text's colour
    std::int32_t a, b;    // a rectangle's first corner as given, a line's start, a text's top left
    std::int32_t c, d;    // the other corner, the line's end; a text's start in text and count
    std::uint32_t second; // a rectangle's brush
    std::int16_t left, top, right, bottom; // clipped to the bitmap, so they fit
};

// What the operations of a frame draw with besides their own arguments.
struct DrawingState {
    std::uint32_t pen;
    std::uint32_t brush;
    std::uint32_t textColour;
    std::int32_t x;
    std::int32_t y;
};

// A part of a frame (all of it when it is not drawn in parts): what it was drawn from, and its
// noted steps and their texts' bytes, of the frame the bitmap shows and of the frame being drawn.
struct NotedPart {
    // The part's name, the drawing state it began with and its key, as it was last drawn, and the
    // drawing state it left.
    std::uint32_t name;
    DrawingState before;
    std::vector<unsigned char> key;
    DrawingState after;
    // Whether it is drawn in this frame; a part that is not keeps its shown steps.
    bool drawnNow;
    std::vector<NotedStep> steps;
    std::vector<char> text;
    std::vector<NotedStep> shownSteps;
    std::vector<char> shownText;
    // The box around the shown steps (left, top, right, bottom).
    std::int16_t box[4];
};

struct Canvas {
    Bitmap* bitmap;
    const Font* font;
    std::uint32_t textColour;
    std::uint32_t pen;
    std::uint32_t brush;
    int x;
    int y;
    // Inside a frame: operations are noted as steps of the part being drawn, `part`; in a frame
    // drawn in full each is also painted at once.
    bool noting;
    bool paintingAtOnce;
    // Whether parts drawn as in the frame shown are kept rather than drawn: while the shown
    // steps are what the bitmap shows and the frame is not painted at once.
    bool keepingParts;
    NotedPart* part;
    // The parts of the frame being drawn; the frame the bitmap shows had shownParts of them.
    std::vector<NotedPart> parts;
    std::size_t partCount;
    std::size_t shownParts;
    // Whether the shown steps are the frame the bitmap shows, on a bitmap of shownWidth x
    // shownHeight.
    bool tilesKnown;
    int shownWidth;
    int shownHeight;
    // Per row of tiles, the first and last column of tiles that differ (first > last for none).
    std::vector<int> firstChanged;
    std::vector<int> lastChanged;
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
// painting (and, in a frame drawn in full, before painting), with the pen, brush and text colour
// of the moment.
void noteRectangle(Canvas* canvas, int left, int top, int right, int bottom);
void noteLine(Canvas* canvas, int x0, int y0, int x1, int y1);
void noteText(Canvas* canvas, int x, int y, const char* bytes, int count);
