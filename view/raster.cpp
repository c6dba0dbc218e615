// The canvas's raster: the back buffer's bitmap, its pens, brushes and text, with the drawing
// rules every frame of the game is built on, clipped to the bitmap whatever the coordinates.
#include "view/canvas.h"

#include "seam/shift_jis.h"
#include "view/canvas_internal.h"
#include "view/font.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>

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
    // A frame begun on another bitmap is painted whole onto this one at its end.
    canvas->paintingAtOnce = false;
    canvas->keepingParts = false;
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

// Four neighbouring pixels, as one vector of the compiler's.
typedef std::uint32_t Quad __attribute__((vector_size(16)));

static Quad loadQuad(const std::uint32_t* pixels) {
    Quad quad;
    std::memcpy(&quad, pixels, sizeof quad);
    return quad;
}

static void storeQuad(std::uint32_t* pixels, Quad quad) {
    std::memcpy(pixels, &quad, sizeof quad);
}

// Where the processor has them (x86 with AVX2, asked once at start-up), the fills of short runs
// and the glyphs use vectors of eight pixels, in functions of their own built for it; elsewhere
// vectors of four. VIEW_FOUR_PIXEL_VECTORS_ONLY builds the view without them, as the tests do
// to paint both ways.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(VIEW_FOUR_PIXEL_VECTORS_ONLY)
#define VIEW_EIGHT_PIXEL_VECTORS 1
typedef std::uint32_t Octet __attribute__((vector_size(32)));

static const bool eightPixelVectors = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

__attribute__((target("avx2"))) static Octet loadOctet(const std::uint32_t* pixels) {
    Octet octet;
    std::memcpy(&octet, pixels, sizeof octet);
    return octet;
}

__attribute__((target("avx2"))) static void storeOctet(std::uint32_t* pixels, Octet octet) {
    std::memcpy(pixels, &octet, sizeof octet);
}

// Paints width pixels (4 or more) of rows rows from first on, eight at a time, the last eight
// ending at the row's end whatever they overlap.
__attribute__((target("avx2"))) static void
fillRowsByEights(std::uint32_t* first, std::ptrdiff_t rows, std::ptrdiff_t stride,
                 std::size_t width, std::uint32_t colour) {
    const Octet octet = {colour, colour, colour, colour, colour, colour, colour, colour};
    if (width < 8) {
        const Quad quad = {colour, colour, colour, colour};
        for (std::ptrdiff_t y = 0; y < rows; ++y) {
            std::uint32_t* row = first + y * stride;
            storeQuad(row, quad);
            storeQuad(row + width - 4, quad);
        }
        return;
    }
    for (std::ptrdiff_t y = 0; y < rows; ++y) {
        std::uint32_t* row = first + y * stride;
        std::uint32_t* last = row + width - 8;
        for (std::uint32_t* run = row; run < last; run += 8) {
            storeOctet(run, octet);
        }
        storeOctet(last, octet);
    }
}
#endif

// Paints count pixels (at least 4) from run on, four at a time, the last four ending at the run's
// end whatever they overlap.
static void fillQuads(std::uint32_t* run, std::size_t count, Quad quad) {
    const std::size_t last = count - 4;
    std::size_t i = 0;
    for (; i + 16 <= last; i += 16) {
        storeQuad(run + i, quad);
        storeQuad(run + i + 4, quad);
        storeQuad(run + i + 8, quad);
        storeQuad(run + i + 12, quad);
    }
    for (; i < last; i += 4) {
        storeQuad(run + i, quad);
    }
    storeQuad(run + last, quad);
}

// Runs at least this long are the C library's to fill: black with its byte fill, other colours
// with its wide fill where a wide character holds a pixel.
enum : std::size_t { LibraryRun = 64 };

// Paints count pixels from run on.
static void fillRun(std::uint32_t* run, std::size_t count, std::uint32_t colour) {
    if (count >= LibraryRun) {
        if (colour == 0) {
            std::memset(run, 0, count * sizeof *run);
            return;
        }
        if constexpr (sizeof(wchar_t) == sizeof(std::uint32_t)) {
            std::wmemset(reinterpret_cast<wchar_t*>(run), static_cast<wchar_t>(colour), count);
            return;
        }
    }
    if (count >= 4) {
        fillQuads(run, count, Quad{colour, colour, colour, colour});
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        run[i] = colour;
    }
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
    const std::ptrdiff_t stride = bitmap->stride;
    const std::ptrdiff_t rows = bottom - top;
    const std::size_t width = static_cast<std::size_t>(right - left);
    std::uint32_t* first = bitmap->pixels + top * stride + left;
    if (width == static_cast<std::size_t>(stride)) {
        // Whole rows with nothing between them are one run.
        fillRun(first, static_cast<std::size_t>(rows * stride), colour);
        return;
    }
    // The shapes of a frame's areas, each with its own loop over the rows: columns a pixel or
    // two wide (the gaps between blocks, outlines), runs of quads (blocks, popups), long runs.
    if (width < 4) {
        for (std::ptrdiff_t y = 0; y < rows; ++y) {
            std::uint32_t* row = first + y * stride;
            for (std::size_t i = 0; i < width; ++i) {
                row[i] = colour;
            }
        }
    } else if (width < LibraryRun) {
#if defined(VIEW_EIGHT_PIXEL_VECTORS)
        if (eightPixelVectors) {
            fillRowsByEights(first, rows, stride, width, colour);
            return;
        }
#endif
        const Quad quad = {colour, colour, colour, colour};
        for (std::ptrdiff_t y = 0; y < rows; ++y) {
            fillQuads(first + y * stride, width, quad);
        }
    } else {
        for (std::ptrdiff_t y = 0; y < rows; ++y) {
            fillRun(first + y * stride, width, colour);
        }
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

void paintRectangle(Bitmap* bitmap, Coord left, Coord top, Coord right, Coord bottom,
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

// Whether a drawing operation paints now, once noted inside a frame: outside a frame always (and
// the frame on the bitmap is then no longer known), inside one only while the frame paints as it
// notes.
static bool paintsNow(Canvas* canvas) {
    if (!canvas->noting) {
        canvas->tilesKnown = false;
        return true;
    }
    return canvas->paintingAtOnce;
}

void drawRectangle(Canvas* canvas, int left, int top, int right, int bottom) {
    Bitmap* bitmap = target(canvas);
    if (bitmap == nullptr) {
        return;
    }
    if (canvas->noting) {
        noteRectangle(canvas, left, top, right, bottom);
    }
    if (!paintsNow(canvas)) {
        return;
    }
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

// One pixel for each step along the longer axis. Only the steps that fall inside the bitmap along
// that axis are visited, and each pixel is worked out from the whole line, so clipping never
// moves one.
void paintSegment(Bitmap* bitmap, Coord x0, Coord y0, Coord x1, Coord y1, std::uint32_t colour) {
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
            noteLine(canvas, canvas->x, canvas->y, x, y);
        }
        if (paintsNow(canvas)) {
            paintSegment(canvas->bitmap, canvas->x, canvas->y, x, y, canvas->pen);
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

// The pixels of each byte of a glyph row, leftmost highest, as masks.
struct BytePixels {
    alignas(32) std::uint32_t masks[256][8];
};

static constexpr BytePixels bytePixels = [] {
    BytePixels pixels{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned i = 0; i < 8; ++i) {
            pixels.masks[byte][i] = (byte >> (7 - i) & 1) != 0 ? ~0u : 0u;
        }
    }
    return pixels;
}();

// Paints the colour over the four pixels whose masks are set, leaving the others as they are.
static void paintQuad(std::uint32_t* pixels, const std::uint32_t* masks, Quad colour) {
    Quad shown = loadQuad(pixels);
    Quad mask = loadQuad(masks);
    storeQuad(pixels, (shown & ~mask) | (colour & mask));
}

// Paints rows firstRow..endRow-1 of a glyph Width bits wide wholly inside the surface's columns,
// eight pixels at a time; cell is the first of them.
template <int Width>
static void paintGlyphRows(std::uint32_t* cell, std::ptrdiff_t stride, const std::uint16_t* rows,
                           Coord firstRow, Coord endRow, std::uint32_t colour) {
    const Quad quad = {colour, colour, colour, colour};
    for (Coord row = firstRow; row < endRow; ++row) {
        unsigned bits = rows[row];
        if (bits == 0) {
            continue;
        }
        std::uint32_t* pixels = cell + (row - firstRow) * stride;
        for (int eighth = 0; eighth < Width / 8; ++eighth) {
            const std::uint32_t* masks = bytePixels.masks[bits >> (Width - 8 - 8 * eighth) & 255];
            paintQuad(pixels + 8 * eighth, masks, quad);
            paintQuad(pixels + 8 * eighth + 4, masks + 4, quad);
        }
    }
}

#if defined(VIEW_EIGHT_PIXEL_VECTORS)
// The same, eight pixels in one vector.
template <int Width>
__attribute__((target("avx2"))) static void
paintGlyphRowsByEights(std::uint32_t* cell, std::ptrdiff_t stride, const std::uint16_t* rows,
                       Coord firstRow, Coord endRow, std::uint32_t colour) {
    const Octet octet = {colour, colour, colour, colour, colour, colour, colour, colour};
    for (Coord row = firstRow; row < endRow; ++row) {
        unsigned bits = rows[row];
        if (bits == 0) {
            continue;
        }
        std::uint32_t* pixels = cell + (row - firstRow) * stride;
        for (int eighth = 0; eighth < Width / 8; ++eighth) {
            Octet shown = loadOctet(pixels + 8 * eighth);
            Octet mask = loadOctet(bytePixels.masks[bits >> (Width - 8 - 8 * eighth) & 255]);
            storeOctet(pixels + 8 * eighth, (shown & ~mask) | (octet & mask));
        }
    }
}
#endif

// Paints the set bits of one glyph, its rows `width` bits wide with the leftmost pixel highest.
// A glyph wholly inside the surface's columns is painted eight pixels at a time; of one cut by an
// edge only the set bits inside the surface are visited.
static void drawGlyph(Bitmap* bitmap, Coord x, Coord y, const std::uint16_t* rows, int width,
                      std::uint32_t colour) {
    Coord top = y + GlyphTop;
    Coord firstRow = std::max<Coord>(0, -top);
    Coord endRow = std::min<Coord>(GlyphRows, bitmap->height - top);
    if (firstRow >= endRow) {
        return;
    }
    if (x >= 0 && x + width <= bitmap->width) {
        std::uint32_t* cell = bitmap->pixels + (top + firstRow) * bitmap->stride + x;
#if defined(VIEW_EIGHT_PIXEL_VECTORS)
        if (eightPixelVectors) {
            if (width == HalfWidth) {
                paintGlyphRowsByEights<HalfWidth>(cell, bitmap->stride, rows, firstRow, endRow,
                                                  colour);
            } else {
                paintGlyphRowsByEights<FullWidth>(cell, bitmap->stride, rows, firstRow, endRow,
                                                  colour);
            }
            return;
        }
#endif
        if (width == HalfWidth) {
            paintGlyphRows<HalfWidth>(cell, bitmap->stride, rows, firstRow, endRow, colour);
        } else {
            paintGlyphRows<FullWidth>(cell, bitmap->stride, rows, firstRow, endRow, colour);
        }
        return;
    }
    Coord firstColumn = std::max<Coord>(0, -x);
    Coord endColumn = std::min<Coord>(width, bitmap->width - x);
    if (firstColumn >= endColumn) {
        return;
    }
    std::uint32_t visible = ((1u << (endColumn - firstColumn)) - 1) << (width - endColumn);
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

// Whether the character at bytes[i] is a double-byte one: a lead byte with nothing after it
// within the count is a single byte.
static bool isPairAt(const char* bytes, int i, int count) {
    return isShiftJisLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < count;
}

// The glyph of the character at bytes[i] and its width.
static const std::uint16_t* glyphAt(const char* bytes, int i, int count, int* width) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    bool pair = isPairAt(bytes, i, count);
    const std::uint16_t* glyph =
        pair ? fullWidthGlyph(byte * 256u + static_cast<unsigned char>(bytes[i + 1]))
             : halfWidthGlyph(byte);
    if (glyph == nullptr) {
        glyph = pair ? MissingFullWidth : MissingHalfWidth;
    }
    *width = pair ? FullWidth : HalfWidth;
    return glyph;
}

void paintText(Bitmap* bitmap, Coord x, Coord y, const char* bytes, int count,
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

Coord textWidth(const char* bytes, int count) {
    Coord width = 0;
    for (int i = 0; i < count;) {
        bool pair = isPairAt(bytes, i, count);
        width += pair ? FullWidth : HalfWidth;
        i += pair ? 2 : 1;
    }
    return width;
}

void drawText(Canvas* canvas, int x, int y, const char* bytes, int count) {
    Bitmap* bitmap = target(canvas);
    if (bitmap == nullptr || bytes == nullptr || count <= 0) {
        return;
    }
    if (canvas->noting) {
        noteText(canvas, x, y, bytes, count);
    }
    if (!paintsNow(canvas)) {
        return;
    }
    paintText(bitmap, x, y, bytes, count, canvas->textColour);
}
