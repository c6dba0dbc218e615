// Frames drawn in steps: the operations of a frame are noted, hashed into the tiles they may
// paint, and done only over the tiles whose hashes differ from the frame before; the spans of
// those tiles are what the front ends send to the display.
#include "view/canvas.h"

#include "view/canvas_internal.h"
#include "view/font.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

enum : int { TileWidth = 32, TileHeight = 8 };

// Each step's hash is folded, in order, into the hash of every tile it may paint, so that a tile
// whose hash is as in the frame before is painted the same.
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

// Keeps the step with the part of the bitmap it may paint (left..right-1, top..bottom-1 before
// clipping); returns false, keeping nothing, when none of it falls on the bitmap.
static bool noteStep(Canvas* canvas, NotedStep step, Coord left, Coord top, Coord right,
                     Coord bottom) {
    const Bitmap* bitmap = canvas->bitmap;
    left = std::max<Coord>(left, 0);
    top = std::max<Coord>(top, 0);
    right = std::min<Coord>(right, bitmap->width);
    bottom = std::min<Coord>(bottom, bitmap->height);
    if (left >= right || top >= bottom) {
        return false;
    }
    step.left = static_cast<int>(left);
    step.top = static_cast<int>(top);
    step.right = static_cast<int>(right);
    step.bottom = static_cast<int>(bottom);
    canvas->steps.push_back(step);
    return true;
}

void noteRectangle(Canvas* canvas, int left, int top, int right, int bottom) {
    if (canvas->pen == NullPaint && canvas->brush == NullPaint) {
        return; // paints nothing
    }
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
    noteStep(canvas, step, std::min(left, right), std::min(top, bottom), std::max(left, right),
             std::max(top, bottom));
}

void noteLine(Canvas* canvas, int x0, int y0, int x1, int y1) {
    NotedStep step{NotedStep::Line, x0, y0, x1, y1, canvas->pen, 0, 0, 0, 0, 0, 0, 0};
    noteStep(canvas, step, std::min(x0, x1), std::min(y0, y1), Coord{std::max(x0, x1)} + 1,
             Coord{std::max(y0, y1)} + 1);
}

void noteText(Canvas* canvas, int x, int y, const char* bytes, int count) {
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
    if (noteStep(canvas, step, x, top, x + textWidth(bytes, count), top + GlyphRows)) {
        canvas->text.insert(canvas->text.end(), bytes, bytes + count);
    }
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
            paintSegment(&part, step.a - dx, step.b - dy, step.c - dx, step.d - dy, step.first);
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
