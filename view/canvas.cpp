// The software canvas: the back buffer's bitmap, its pens, brushes and text, with the drawing
// rules every frame of the game is built on, clipped to the bitmap whatever the coordinates.
#include "view/canvas.h"

#include "shell/shift_jis.h"
#include "view/font.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

struct Bitmap {
    int width;
    int height;
    int stride; // words from one row to the next
    std::uint32_t* pixels;
    bool ownsPixels;
};

enum : int { TileWidth = 32, TileHeight = 8 };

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

struct Font {
    int lineHeight;
};

#if defined(__SIZEOF_INT128__)
typedef __int128 Wide;
#else
typedef long double Wide;
#endif

enum : int { MaxBitmapSide = 16384 };

Canvas* createMemoryCanvas() {
    Canvas* canvas = new (std::nothrow) Canvas{};
    if (canvas != nullptr) {
        canvas->pen = 0x000000;
        canvas->brush = 0xFFFFFF;
    }
    return canvas;
}

void deleteCanvas(Canvas* canvas) {
    delete canvas;
}

Bitmap* createBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide) {
        return nullptr;
    }
    Bitmap* bitmap = new (std::nothrow) Bitmap{width, height, width, nullptr, true};
    if (bitmap == nullptr) {
        return nullptr;
    }
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap->pixels = new (std::nothrow) std::uint32_t[count]();
    if (bitmap->pixels == nullptr) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

Bitmap* createBitmapOn(std::uint32_t* pixels, int width, int height, int stride) {
    if (pixels == nullptr || width <= 0 || height <= 0 || width > MaxBitmapSide ||
        height > MaxBitmapSide || stride < width) {
        return nullptr;
    }
    return new (std::nothrow) Bitmap{width, height, stride, pixels, false};
}

void deleteBitmap(Bitmap* bitmap) {
    if (bitmap != nullptr) {
        if (bitmap->ownsPixels) {
            delete[] bitmap->pixels;
        }
        delete bitmap;
    }
}

Bitmap* selectBitmap(Canvas* canvas, Bitmap* bitmap) {
    if (canvas == nullptr) {
        return nullptr;
    }
    Bitmap* previous = canvas->bitmap;
    canvas->bitmap = bitmap;
    canvas->tilesKnown = false;
    return previous;
}

const Font* createTextFont() {
    return new (std::nothrow) Font{LineHeight};
}

void deleteFont(const Font* font) {
    delete font;
}

const Font* selectFont(Canvas* canvas, const Font* font) {
    if (canvas == nullptr) {
        return nullptr;
    }
    const Font* previous = canvas->font;
    canvas->font = font;
    return previous;
}

const std::uint32_t* canvasPixels(const Canvas* canvas) {
    return canvas != nullptr && canvas->bitmap != nullptr ? canvas->bitmap->pixels : nullptr;
}

int canvasWidth(const Canvas* canvas) {
    return canvas != nullptr && canvas->bitmap != nullptr ? canvas->bitmap->width : 0;
}

int canvasHeight(const Canvas* canvas) {
    return canvas != nullptr && canvas->bitmap != nullptr ? canvas->bitmap->height : 0;
}

int canvasStride(const Canvas* canvas) {
    return canvas != nullptr && canvas->bitmap != nullptr ? canvas->bitmap->stride : 0;
}

// The bitmap drawing goes to, or null when there is nothing to draw on.
static Bitmap* target(Canvas* canvas) {
    return canvas != nullptr ? canvas->bitmap : nullptr;
}

// Paints count pixels from run on. Black, the colour of every frame's start, is a byte fill; the
// other colours are a fill of 32-bit words, which the compiler vectorises.
static void fillRun(std::uint32_t* run, std::size_t count, std::uint32_t colour) {
    if (colour == 0) {
        std::memset(run, 0, count * sizeof *run);
        return;
    }
    std::fill_n(run, count, colour);
}

// Paints x left..right-1, y top..bottom-1, clipped to the bitmap.
static void fillArea(Bitmap* bitmap, Coord left, Coord top, Coord right, Coord bottom,
                     std::uint32_t colour) {
    left = std::max<Coord>(left, 0);
    top = std::max<Coord>(top, 0);
    right = std::min<Coord>(right, bitmap->width);
    bottom = std::min<Coord>(bottom, bitmap->height);
    if (left >= right || top >= bottom) {
        return;
    }
    std::uint32_t* pixels = bitmap->pixels;
    Coord stride = bitmap->stride;
    if (left == 0 && right == bitmap->width && stride == bitmap->width) {
        // Whole rows with nothing between them are one run.
        fillRun(pixels + top * stride, static_cast<std::size_t>((bottom - top) * stride), colour);
        return;
    }
    for (Coord y = top; y < bottom; ++y) {
        fillRun(pixels + y * stride + left, static_cast<std::size_t>(right - left), colour);
    }
}

void setPen(Canvas* canvas, std::uint32_t colour) {
    if (canvas != nullptr) {
        canvas->pen = colour;
    }
}

void setBrush(Canvas* canvas, std::uint32_t colour) {
    if (canvas != nullptr) {
        canvas->brush = colour;
    }
}

// The rectangle with the pen and brush; its coordinates as given, in any order.
static void paintRectangle(Bitmap* bitmap, Coord left, Coord top, Coord right, Coord bottom,
                           std::uint32_t pen, std::uint32_t brush) {
    Coord l = std::min(left, right);
    Coord r = std::max(left, right);
    Coord t = std::min(top, bottom);
    Coord b = std::max(top, bottom);
    if (pen == NullPaint) {
        if (brush != NullPaint) {
            fillArea(bitmap, l, t, r - 1, b - 1, brush);
        }
        return;
    }
    // An outline in the brush's colour makes the rectangle one area.
    if (pen == brush) {
        fillArea(bitmap, l, t, r, b, pen);
        return;
    }
    if (brush != NullPaint) {
        fillArea(bitmap, l + 1, t + 1, r - 1, b - 1, brush);
    }
    if (l >= r || t >= b) {
        return;
    }
    fillArea(bitmap, l, t, r, t + 1, pen);
    fillArea(bitmap, l, b - 1, r, b, pen);
    fillArea(bitmap, l, t, l + 1, b, pen);
    fillArea(bitmap, r - 1, t, r, b, pen);
}

static bool noteStep(Canvas* canvas, NotedStep step, Coord left, Coord top, Coord right,
                     Coord bottom);

void drawRectangle(Canvas* canvas, int left, int top, int right, int bottom) {
    Bitmap* bitmap = target(canvas);
    if (bitmap == nullptr) {
        return;
    }
    if (canvas->noting) {
        if (canvas->pen != NullPaint || canvas->brush != NullPaint) {
            NotedStep step{NotedStep::Rectangle,
                           left,
                           top,
                           right,
                           bottom,
                           canvas->pen,
                           canvas->brush,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0};
            noteStep(canvas, step, std::min(left, right), std::min(top, bottom),
                     std::max(left, right), std::max(top, bottom));
        }
        return;
    }
    canvas->tilesKnown = false;
    paintRectangle(bitmap, left, top, right, bottom, canvas->pen, canvas->brush);
}

// Rounds numerator / denominator (denominator above 0) to the nearest integer, halves upwards.
static Coord roundedQuotient(Wide numerator, Coord denominator) {
#if defined(__SIZEOF_INT128__)
    Wide twice = 2 * numerator + denominator;
    Wide divisor = 2 * static_cast<Wide>(denominator);
    Wide quotient = twice / divisor;
    if (twice % divisor != 0 && twice < 0) {
        --quotient;
    }
    return static_cast<Coord>(quotient);
#else
    long double value = numerator / static_cast<long double>(denominator) + 0.5L;
    value = std::max(std::min(value, 9.0e18L), -9.0e18L);
    Coord whole = static_cast<Coord>(value);
    return whole > value ? whole - 1 : whole;
#endif
}

// The line from (x0, y0) towards (x1, y1) without its end point: one pixel for each step along
// the longer axis. Only the steps that fall inside the bitmap along that axis are visited, and
// each pixel is worked out from the whole line, so clipping never moves one.
static void drawSegment(Bitmap* bitmap, Coord x0, Coord y0, Coord x1, Coord y1,
                        std::uint32_t colour) {
    Coord dx = x1 - x0;
    Coord dy = y1 - y0;
    bool alongX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    Coord start = alongX ? x0 : y0;
    Coord major = alongX ? dx : dy;
    Coord minorStart = alongX ? y0 : x0;
    Coord minorDelta = alongX ? dy : dx;
    Coord majorLimit = alongX ? bitmap->width : bitmap->height;
    Coord minorLimit = alongX ? bitmap->height : bitmap->width;
    Coord steps = major < 0 ? -major : major;
    if (steps == 0) {
        return;
    }
    // Steps k with start + k * direction inside 0..majorLimit-1.
    Coord first = 0;
    Coord last = steps; // exclusive: the end point is left out
    if (major > 0) {
        first = std::max<Coord>(first, -start);
        last = std::min<Coord>(last, majorLimit - start);
    } else {
        first = std::max<Coord>(first, start - majorLimit + 1);
        last = std::min<Coord>(last, start + 1);
    }
    Coord direction = major > 0 ? 1 : -1;
    for (Coord k = first; k < last; ++k) {
        Coord along = start + k * direction;
        Coord across = minorDelta == 0
                           ? minorStart
                           : minorStart + roundedQuotient(static_cast<Wide>(k) * minorDelta, steps);
        if (across < 0 || across >= minorLimit) {
            continue;
        }
        Coord x = alongX ? along : across;
        Coord y = alongX ? across : along;
        bitmap->pixels[y * bitmap->stride + x] = colour;
    }
}

void moveTo(Canvas* canvas, int x, int y) {
    if (canvas != nullptr) {
        canvas->x = x;
        canvas->y = y;
    }
}

void lineTo(Canvas* canvas, int x, int y) {
    if (canvas == nullptr) {
        return;
    }
    if (canvas->bitmap != nullptr && canvas->pen != NullPaint) {
        if (canvas->noting) {
            NotedStep step{
                NotedStep::Line, canvas->x, canvas->y, x, y, canvas->pen, 0, 0, 0, 0, 0, 0, 0};
            noteStep(canvas, step, std::min(canvas->x, x), std::min(canvas->y, y),
                     Coord{std::max(canvas->x, x)} + 1, Coord{std::max(canvas->y, y)} + 1);
        } else {
            canvas->tilesKnown = false;
            drawSegment(canvas->bitmap, canvas->x, canvas->y, x, y, canvas->pen);
        }
    }
    canvas->x = x;
    canvas->y = y;
}

void setTextColour(Canvas* canvas, std::uint32_t rgb) {
    if (canvas != nullptr) {
        canvas->textColour = rgb;
    }
}

std::uint32_t textColour(const Canvas* canvas) {
    return canvas != nullptr ? canvas->textColour : 0;
}

// A character the font has no glyph for shows as a box, so that it is never silently lost.
static const std::uint16_t MissingHalfWidth[GlyphRows] = {
    0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00,
};
static const std::uint16_t MissingFullWidth[GlyphRows] = {
    0x0000, 0x7FFE, 0x4002, 0x4002, 0x4002, 0x4002, 0x4002, 0x4002,
    0x4002, 0x4002, 0x4002, 0x4002, 0x4002, 0x4002, 0x7FFE, 0x0000,
};

// Paints the set bits of one glyph, its rows `width` bits wide with the leftmost pixel highest.
// Only the set bits inside the surface are visited.
static void drawGlyph(Bitmap* bitmap, Coord x, Coord y, const std::uint16_t* rows, int width,
                      std::uint32_t colour) {
    Coord firstColumn = std::max<Coord>(0, -x);
    Coord endColumn = std::min<Coord>(width, bitmap->width - x);
    if (firstColumn >= endColumn) {
        return;
    }
    std::uint32_t visible = ((1u << (endColumn - firstColumn)) - 1) << (width - endColumn);
    Coord top = y + GlyphTop;
    Coord firstRow = std::max<Coord>(0, -top);
    Coord endRow = std::min<Coord>(GlyphRows, bitmap->height - top);
    for (Coord row = firstRow; row < endRow; ++row) {
        std::uint32_t bits = rows[row] & visible;
        // Bit b of a row is the pixel b columns left of the cell's last column.
        std::uint32_t* lastColumn = bitmap->pixels + (top + row) * bitmap->stride + x + width - 1;
        while (bits != 0) {
            int bit = 31 - std::countl_zero(bits);
            lastColumn[-bit] = colour;
            bits &= ~(1u << bit);
        }
    }
}

// The glyph of the character at bytes[i] and its width; a lead byte with nothing after it within
// the count is a single byte.
static const std::uint16_t* glyphAt(const char* bytes, int i, int count, int* width) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    bool pair = isShiftJisLeadByte(byte) && i + 1 < count;
    const std::uint16_t* glyph =
        pair ? fullWidthGlyph(byte * 256u + static_cast<unsigned char>(bytes[i + 1]))
             : halfWidthGlyph(byte);
    if (glyph == nullptr) {
        glyph = pair ? MissingFullWidth : MissingHalfWidth;
    }
    *width = pair ? FullWidth : HalfWidth;
    return glyph;
}

static void paintText(Bitmap* bitmap, Coord x, Coord y, const char* bytes, int count,
                      std::uint32_t colour) {
    if (y + GlyphTop + GlyphRows <= 0 || y >= bitmap->height) {
        return;
    }
    Coord penX = x;
    for (int i = 0; i < count && penX < bitmap->width;) {
        int width = 0;
        const std::uint16_t* glyph = glyphAt(bytes, i, count, &width);
        if (penX + width > 0) {
            drawGlyph(bitmap, penX, y, glyph, width, colour);
        }
        penX += width;
        i += width == FullWidth ? 2 : 1;
    }
}

void drawText(Canvas* canvas, int x, int y, const char* bytes, int count) {
    Bitmap* bitmap = target(canvas);
    if (bitmap == nullptr || bytes == nullptr || count <= 0) {
        return;
    }
    if (!canvas->noting) {
        canvas->tilesKnown = false;
        paintText(bitmap, x, y, bytes, count, canvas->textColour);
        return;
    }
    Coord width = 0;
    for (int i = 0; i < count;) {
        bool pair = isShiftJisLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < count;
        width += pair ? FullWidth : HalfWidth;
        i += pair ? 2 : 1;
    }
    NotedStep step{NotedStep::Text,
                   x,
                   y,
                   0,
                   0,
                   canvas->textColour,
                   0,
                   static_cast<std::uint32_t>(canvas->text.size()),
                   static_cast<std::uint32_t>(count),
                   0,
                   0,
                   0,
                   0};
    Coord top = Coord{y} + GlyphTop;
    // The bytes are kept with the frame: the caller's may be gone by its end.
    if (noteStep(canvas, step, x, top, x + width, top + GlyphRows)) {
        canvas->text.insert(canvas->text.end(), bytes, bytes + count);
    }
}

// Noting a frame: each step's hash is folded, in order, into the hash of every tile it may paint,
// so that a tile whose hash is as in the frame before is painted the same.
static constexpr std::uint64_t HashPrime = 0x100000001B3ull;
static constexpr std::uint64_t HashStart = 0xCBF29CE484222325ull;

static std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 31);
}

// Two coordinates in one word: every noted coordinate comes from an int.
static std::uint64_t pair(Coord low, Coord high) {
    return static_cast<std::uint32_t>(low) | static_cast<std::uint64_t>(high) << 32;
}

static std::uint64_t stepHash(const NotedStep& step, const char* text) {
    std::uint64_t hash =
        mix(HashStart, step.kind | static_cast<std::uint64_t>(step.textCount) << 8);
    hash = mix(hash, pair(step.a, step.b));
    hash = mix(hash, pair(step.c, step.d));
    hash = mix(hash, step.first | static_cast<std::uint64_t>(step.second) << 32);
    // A text's bytes eight at a time, the last word filled up with zeros.
    for (std::uint32_t i = 0; i < step.textCount; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + i, std::min<std::uint32_t>(8, step.textCount - i));
        hash = mix(hash, word);
    }
    return hash;
}

static bool noteStep(Canvas* canvas, NotedStep step, Coord left, Coord top, Coord right,
                     Coord bottom) {
    const Bitmap* bitmap = canvas->bitmap;
    left = std::max<Coord>(left, 0);
    top = std::max<Coord>(top, 0);
    right = std::min<Coord>(right, bitmap->width);
    bottom = std::min<Coord>(bottom, bitmap->height);
    if (left >= right || top >= bottom) {
        return false; // nothing of it falls on the bitmap
    }
    step.left = static_cast<int>(left);
    step.top = static_cast<int>(top);
    step.right = static_cast<int>(right);
    step.bottom = static_cast<int>(bottom);
    canvas->steps.push_back(step);
    return true;
}

void beginFrame(Canvas* canvas) {
    if (canvas == nullptr) {
        return;
    }
    canvas->noting = true;
    canvas->steps.clear();
    canvas->text.clear();
}

// Does the steps that may paint the span, in order, on the span alone.
static void paintSpan(Canvas* canvas, const FrameSpan& span) {
    Bitmap* bitmap = canvas->bitmap;
    Bitmap part{span.right - span.left, span.bottom - span.top, bitmap->stride,
                bitmap->pixels + static_cast<std::ptrdiff_t>(span.top) * bitmap->stride + span.left,
                false};
    Coord dx = span.left;
    Coord dy = span.top;
    for (const NotedStep& step : canvas->steps) {
        if (step.right <= span.left || step.left >= span.right || step.bottom <= span.top ||
            step.top >= span.bottom) {
            continue;
        }
        switch (step.kind) {
        case NotedStep::Rectangle:
            paintRectangle(&part, step.a - dx, step.b - dy, step.c - dx, step.d - dy, step.first,
                           step.second);
            break;
        case NotedStep::Line:
            drawSegment(&part, step.a - dx, step.b - dy, step.c - dx, step.d - dy, step.first);
            break;
        case NotedStep::Text:
            paintText(&part, step.a - dx, step.b - dy, canvas->text.data() + step.textStart,
                      static_cast<int>(step.textCount), step.first);
            break;
        }
    }
}

void endFrame(Canvas* canvas) {
    if (canvas == nullptr || !canvas->noting) {
        return;
    }
    canvas->noting = false;
    canvas->damageCount = 0;
    Bitmap* bitmap = canvas->bitmap;
    if (bitmap == nullptr) {
        return;
    }
    int columns = (bitmap->width + TileWidth - 1) / TileWidth;
    int rows = (bitmap->height + TileHeight - 1) / TileHeight;
    std::size_t tiles = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    if (canvas->tileColumns != columns || canvas->tileRows != rows ||
        canvas->tileHashes.size() != tiles) {
        canvas->tileColumns = columns;
        canvas->tileRows = rows;
        canvas->tileHashes.assign(tiles, 0);
        canvas->tilesKnown = false;
    }
    canvas->newHashes.assign(tiles, HashStart);
    for (const NotedStep& step : canvas->steps) {
        std::uint64_t hash = stepHash(step, canvas->text.data() + step.textStart);
        int firstColumn = step.left / TileWidth;
        int lastColumn = (step.right - 1) / TileWidth;
        for (int row = step.top / TileHeight; row <= (step.bottom - 1) / TileHeight; ++row) {
            std::uint64_t* tile = &canvas->newHashes[static_cast<std::size_t>(row) * columns];
            for (int column = firstColumn; column <= lastColumn; ++column) {
                tile[column] = (tile[column] ^ hash) * HashPrime;
            }
        }
    }
    // Changed tiles, row by row of tiles, joined into spans over runs of neighbouring rows.
    FrameSpan* spans = canvas->damage;
    int count = 0;
    int lastRow = -2;
    for (int row = 0; row < rows; ++row) {
        int first = columns;
        int last = -1;
        for (int column = 0; column < columns; ++column) {
            std::size_t at = static_cast<std::size_t>(row) * columns + column;
            if (!canvas->tilesKnown || canvas->newHashes[at] != canvas->tileHashes[at]) {
                first = std::min(first, column);
                last = column;
            }
        }
        if (last < 0) {
            continue;
        }
        FrameSpan span{first * TileWidth, row * TileHeight,
                       std::min((last + 1) * TileWidth, bitmap->width),
                       std::min((row + 1) * TileHeight, bitmap->height)};
        if (count > 0 && (row == lastRow + 1 || count == MaxFrameSpans)) {
            FrameSpan& joined = spans[count - 1];
            joined.left = std::min(joined.left, span.left);
            joined.right = std::max(joined.right, span.right);
            joined.bottom = span.bottom;
        } else {
            spans[count++] = span;
        }
        lastRow = row;
    }
    for (int i = 0; i < count; ++i) {
        paintSpan(canvas, spans[i]);
    }
    canvas->tileHashes.swap(canvas->newHashes);
    canvas->tilesKnown = true;
    canvas->damageCount = count;
}

void invalidateCanvas(Canvas* canvas) {
    if (canvas != nullptr) {
        canvas->tilesKnown = false;
    }
}

int frameDamage(const Canvas* canvas, FrameSpan* spans) {
    if (canvas == nullptr) {
        return 0;
    }
    std::copy(canvas->damage, canvas->damage + canvas->damageCount, spans);
    return canvas->damageCount;
}
