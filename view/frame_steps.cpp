// Frames drawn in steps: the operations of a frame are noted part by part, the steps of each part
// drawn anew matched against those it had in the frame the bitmap shows, and done only over the
// tiles that a step found in one frame and not in the other may paint; the spans of those tiles
// are what the front ends send to the display.
#include "view/canvas.h"

#include "view/canvas_internal.h"
#include "view/font.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

enum : int { TileWidth = 32, TileHeight = 8 };

// How far ahead the matching looks for a step again after steps were left out or added.
enum : std::size_t { MatchLookahead = 8 };

// Keeps the step with the part of the bitmap it may paint (left..right-1, top..bottom-1 before
// clipping); keeps nothing when none of it falls on the bitmap.
static void noteStep(Canvas* canvas, NotedStep step, Coord left, Coord top, Coord right,
                     Coord bottom) {
    const Bitmap* bitmap = canvas->bitmap;
    left = std::max<Coord>(left, 0);
    top = std::max<Coord>(top, 0);
    right = std::min<Coord>(right, bitmap->width);
    bottom = std::min<Coord>(bottom, bitmap->height);
    if (left >= right || top >= bottom) {
        return;
    }
    step.left = static_cast<std::int16_t>(left);
    step.top = static_cast<std::int16_t>(top);
    step.right = static_cast<std::int16_t>(right);
    step.bottom = static_cast<std::int16_t>(bottom);
    canvas->part->steps.push_back(step);
}

void noteRectangle(Canvas* canvas, int left, int top, int right, int bottom) {
    std::uint32_t pen = canvas->pen;
    std::uint32_t brush = canvas->brush;
    if (pen == NullPaint && brush == NullPaint) {
        return; // paints nothing
    }
    noteStep(
        canvas, NotedStep{NotedStep::Rectangle, pen, left, top, right, bottom, brush, 0, 0, 0, 0},
        std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
}

void noteLine(Canvas* canvas, int x0, int y0, int x1, int y1) {
    noteStep(canvas, NotedStep{NotedStep::Line, canvas->pen, x0, y0, x1, y1, 0, 0, 0, 0, 0},
             std::min(x0, x1), std::min(y0, y1), Coord{std::max(x0, x1)} + 1,
             Coord{std::max(y0, y1)} + 1);
}

void noteText(Canvas* canvas, int x, int y, const char* bytes, int count) {
    NotedPart* part = canvas->part;
    std::size_t size = part->steps.size();
    std::int32_t start = static_cast<std::int32_t>(part->text.size());
    Coord top = Coord{y} + GlyphTop;
    noteStep(canvas,
             NotedStep{NotedStep::Text, canvas->textColour, x, y, start, count, 0, 0, 0, 0, 0}, x,
             top, x + textWidth(bytes, count), top + GlyphRows);
    // The bytes are kept with the frame: the caller's may be gone by its end.
    if (part->steps.size() != size) {
        part->text.insert(part->text.end(), bytes, bytes + count);
    }
}

static DrawingState drawingState(const Canvas* canvas) {
    return DrawingState{canvas->pen, canvas->brush, canvas->textColour, canvas->x, canvas->y};
}

static bool sameState(const DrawingState& a, const DrawingState& b) {
    return a.pen == b.pen && a.brush == b.brush && a.textColour == b.textColour && a.x == b.x &&
           a.y == b.y;
}

// The next part of the frame, to be drawn now.
static NotedPart& nextPart(Canvas* canvas) {
    if (canvas->partCount == canvas->parts.size()) {
        canvas->parts.emplace_back();
    }
    NotedPart& part = canvas->parts[canvas->partCount++];
    part.drawnNow = true;
    part.steps.clear();
    part.text.clear();
    canvas->part = &part;
    return part;
}

void beginFrame(Canvas* canvas) {
    if (canvas == nullptr) {
        return;
    }
    canvas->noting = true;
    // With nothing known of what the bitmap shows, every tile is painted anyway: each step is
    // painted as it is noted, which saves going over the steps a second time.
    const Bitmap* bitmap = canvas->bitmap;
    bool known = bitmap != nullptr && canvas->tilesKnown && canvas->shownWidth == bitmap->width &&
                 canvas->shownHeight == bitmap->height;
    canvas->paintingAtOnce = bitmap != nullptr && !known;
    canvas->keepingParts = known;
    canvas->partCount = 0;
    NotedPart& first = nextPart(canvas);
    first.name = 0;
    first.before = drawingState(canvas);
    first.key.clear();
}

bool beginPart(Canvas* canvas, std::uint32_t name, const void* key, std::size_t size) {
    if (canvas == nullptr || !canvas->noting) {
        return true;
    }
    const DrawingState before = drawingState(canvas);
    canvas->part->after = before;
    const std::size_t index = canvas->partCount;
    const unsigned char* bytes = static_cast<const unsigned char*>(key);
    if (canvas->keepingParts && index < canvas->shownParts) {
        NotedPart& shown = canvas->parts[index];
        if (shown.name == name && sameState(shown.before, before) && shown.key.size() == size &&
            (size == 0 || std::memcmp(shown.key.data(), bytes, size) == 0)) {
            ++canvas->partCount;
            shown.drawnNow = false;
            canvas->part = &shown;
            canvas->pen = shown.after.pen;
            canvas->brush = shown.after.brush;
            canvas->textColour = shown.after.textColour;
            canvas->x = shown.after.x;
            canvas->y = shown.after.y;
            return false;
        }
    }
    NotedPart& part = nextPart(canvas);
    part.name = name;
    part.before = before;
    part.key.assign(bytes, bytes + size);
    return true;
}

// Does the steps that may paint the span, in order, on the span alone.
static void paintSpan(Canvas* canvas, const FrameSpan& span) {
    Bitmap* bitmap = canvas->bitmap;
    Bitmap area{span.right - span.left, span.bottom - span.top, bitmap->stride,
                bitmap->pixels + static_cast<std::ptrdiff_t>(span.top) * bitmap->stride + span.left,
                false};
    Coord dx = span.left;
    Coord dy = span.top;
    for (std::size_t p = 0; p < canvas->partCount; ++p) {
        const NotedPart& part = canvas->parts[p];
        if (part.box[2] <= span.left || part.box[0] >= span.right || part.box[3] <= span.top ||
            part.box[1] >= span.bottom) {
            continue;
        }
        for (const NotedStep& step : part.shownSteps) {
            if (step.right <= span.left || step.left >= span.right || step.bottom <= span.top ||
                step.top >= span.bottom) {
                continue;
            }
            switch (step.kind) {
            case NotedStep::Rectangle:
                paintRectangle(&area, step.a - dx, step.b - dy, step.c - dx, step.d - dy,
                               step.first, step.second);
                break;
            case NotedStep::Line:
                paintSegment(&area, step.a - dx, step.b - dy, step.c - dx, step.d - dy, step.first);
                break;
            case NotedStep::Text:
                paintText(&area, step.a - dx, step.b - dy, part.shownText.data() + step.c, step.d,
                          step.first);
                break;
            }
        }
    }
}

namespace {

// The texts of the frame the bitmap shows and of the frame drawn now, with how many bytes they
// share at their starts and at their ends, so that a text in either stretch is known to be the
// same without comparing its bytes.
struct Texts {
    const char* shown;
    const char* drawn;
    std::size_t shownSize;
    std::size_t drawnSize;
    std::size_t prefix;
    std::size_t suffix;
};

std::size_t sharedStart(const char* a, const char* b, std::size_t size) {
    std::size_t i = 0;
    for (std::uint64_t x = 0, y = 0; i + 8 <= size; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            break;
        }
    }
    while (i < size && a[i] == b[i]) {
        ++i;
    }
    return i;
}

std::size_t sharedEnd(const char* a, std::size_t aSize, const char* b, std::size_t bSize) {
    std::size_t size = std::min(aSize, bSize);
    std::size_t i = 0;
    for (std::uint64_t x = 0, y = 0; i + 8 <= size; i += 8) {
        std::memcpy(&x, a + aSize - i - 8, 8);
        std::memcpy(&y, b + bSize - i - 8, 8);
        if (x != y) {
            break;
        }
    }
    while (i < size && a[aSize - i - 1] == b[bSize - i - 1]) {
        ++i;
    }
    return i;
}

Texts textsOf(const std::vector<char>& shown, const std::vector<char>& drawn) {
    Texts texts{shown.data(), drawn.data(), shown.size(), drawn.size(), 0, 0};
    texts.prefix =
        sharedStart(texts.shown, texts.drawn, std::min(texts.shownSize, texts.drawnSize));
    texts.suffix = sharedEnd(texts.shown, texts.shownSize, texts.drawn, texts.drawnSize);
    return texts;
}

// Whether two steps paint the same pixels in the same way: the same operation with the same
// coordinates, colours and bytes.
bool sameStep(const Texts& texts, const NotedStep& shown, const NotedStep& drawn) {
    if (shown.kind != drawn.kind || shown.first != drawn.first || shown.a != drawn.a ||
        shown.b != drawn.b) {
        return false;
    }
    if (drawn.kind != NotedStep::Text) {
        return shown.c == drawn.c && shown.d == drawn.d && shown.second == drawn.second;
    }
    if (shown.d != drawn.d) {
        return false;
    }
    std::size_t s = static_cast<std::size_t>(shown.c);
    std::size_t n = static_cast<std::size_t>(drawn.c);
    std::size_t count = static_cast<std::size_t>(drawn.d);
    if (s == n && n + count <= texts.prefix) {
        return true;
    }
    if (texts.drawnSize - n <= texts.suffix && texts.shownSize - s == texts.drawnSize - n) {
        return true;
    }
    return std::memcmp(texts.shown + s, texts.drawn + n, count) == 0;
}

// The tiles a step may paint are to be painted anew.
void markStep(Canvas* canvas, const NotedStep& step) {
    int firstColumn = step.left / TileWidth;
    int lastColumn = (step.right - 1) / TileWidth;
    for (int row = step.top / TileHeight; row <= (step.bottom - 1) / TileHeight; ++row) {
        int& first = canvas->firstChanged[static_cast<std::size_t>(row)];
        int& last = canvas->lastChanged[static_cast<std::size_t>(row)];
        first = std::min(first, firstColumn);
        last = std::max(last, lastColumn);
    }
}

// Matches the steps a part had in the frame shown with those it has now, in order. A tile that no
// unmatched step of either frame may paint is painted by the same steps in the same order in
// both, so it shows the same pixels; the tiles of the unmatched steps are marked. A step changed
// in place is the usual difference between two frames of the game; steps left out or added are
// looked for a few steps ahead.
void markDifferences(Canvas* canvas, const std::vector<NotedStep>& shown,
                     const std::vector<char>& shownText, const std::vector<NotedStep>& drawn,
                     const std::vector<char>& drawnText) {
    const Texts texts = textsOf(shownText, drawnText);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < shown.size() && j < drawn.size()) {
        if (sameStep(texts, shown[i], drawn[j])) {
            ++i;
            ++j;
            continue;
        }
        std::size_t skipShown = 1;
        std::size_t skipDrawn = 1;
        bool changedInPlace = i + 1 < shown.size() && j + 1 < drawn.size() &&
                              sameStep(texts, shown[i + 1], drawn[j + 1]);
        for (std::size_t ahead = 1; !changedInPlace && ahead <= MatchLookahead; ++ahead) {
            if (i + ahead < shown.size() && sameStep(texts, shown[i + ahead], drawn[j])) {
                skipShown = ahead;
                skipDrawn = 0;
                break;
            }
            if (j + ahead < drawn.size() && sameStep(texts, shown[i], drawn[j + ahead])) {
                skipShown = 0;
                skipDrawn = ahead;
                break;
            }
        }
        for (std::size_t k = 0; k < skipShown; ++k) {
            markStep(canvas, shown[i + k]);
        }
        for (std::size_t k = 0; k < skipDrawn; ++k) {
            markStep(canvas, drawn[j + k]);
        }
        i += skipShown;
        j += skipDrawn;
    }
    for (; i < shown.size(); ++i) {
        markStep(canvas, shown[i]);
    }
    for (; j < drawn.size(); ++j) {
        markStep(canvas, drawn[j]);
    }
}

// The box around a part's steps.
void boxSteps(NotedPart& part) {
    std::int16_t box[4] = {INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
    for (const NotedStep& step : part.shownSteps) {
        box[0] = std::min(box[0], step.left);
        box[1] = std::min(box[1], step.top);
        box[2] = std::max(box[2], step.right);
        box[3] = std::max(box[3], step.bottom);
    }
    std::memcpy(part.box, box, sizeof box);
}

// The marked tiles, row by row of tiles, joined into spans over runs of neighbouring rows.
int spansOfMarkedTiles(const Canvas* canvas, int rows, FrameSpan* spans) {
    const Bitmap* bitmap = canvas->bitmap;
    int count = 0;
    int lastRow = -2;
    for (int row = 0; row < rows; ++row) {
        int first = canvas->firstChanged[static_cast<std::size_t>(row)];
        int last = canvas->lastChanged[static_cast<std::size_t>(row)];
        if (last < first) {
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
    return count;
}

} // namespace

void endFrame(Canvas* canvas) {
    if (canvas == nullptr || !canvas->noting) {
        return;
    }
    canvas->part->after = drawingState(canvas);
    canvas->noting = false;
    bool paintedAtOnce = canvas->paintingAtOnce;
    canvas->paintingAtOnce = false;
    canvas->damageCount = 0;
    Bitmap* bitmap = canvas->bitmap;
    if (bitmap == nullptr) {
        // Nothing was noted; the parts of the frame before are no longer known.
        canvas->shownParts = 0;
        canvas->tilesKnown = false;
        return;
    }
    bool known = canvas->tilesKnown && canvas->shownWidth == bitmap->width &&
                 canvas->shownHeight == bitmap->height;
    std::size_t parts = std::max(canvas->partCount, canvas->shownParts);
    if (known) {
        int rows = (bitmap->height + TileHeight - 1) / TileHeight;
        int columns = (bitmap->width + TileWidth - 1) / TileWidth;
        canvas->firstChanged.assign(static_cast<std::size_t>(rows), columns);
        canvas->lastChanged.assign(static_cast<std::size_t>(rows), -1);
        static const std::vector<NotedStep> noSteps;
        static const std::vector<char> noText;
        for (std::size_t p = 0; p < parts; ++p) {
            const NotedPart& part = canvas->parts[p];
            bool drawn = p < canvas->partCount;
            if (drawn && !part.drawnNow) {
                continue;
            }
            bool shown = p < canvas->shownParts;
            markDifferences(canvas, shown ? part.shownSteps : noSteps,
                            shown ? part.shownText : noText, drawn ? part.steps : noSteps,
                            drawn ? part.text : noText);
        }
        canvas->damageCount = spansOfMarkedTiles(canvas, rows, canvas->damage);
    }
    // What the frame drew becomes what the bitmap shows.
    for (std::size_t p = 0; p < parts; ++p) {
        NotedPart& part = canvas->parts[p];
        if (p >= canvas->partCount) {
            part.shownSteps.clear();
            part.shownText.clear();
        } else if (part.drawnNow) {
            part.shownSteps.swap(part.steps);
            part.shownText.swap(part.text);
            boxSteps(part);
        }
    }
    canvas->shownParts = canvas->partCount;
    if (known) {
        for (int i = 0; i < canvas->damageCount; ++i) {
            paintSpan(canvas, canvas->damage[i]);
        }
    } else {
        FrameSpan whole{0, 0, bitmap->width, bitmap->height};
        if (!paintedAtOnce) {
            paintSpan(canvas, whole);
        }
        canvas->damage[0] = whole;
        canvas->damageCount = 1;
    }
    canvas->shownWidth = bitmap->width;
    canvas->shownHeight = bitmap->height;
    canvas->tilesKnown = true;
}

void invalidateCanvas(Canvas* canvas) {
    if (canvas != nullptr) {
        canvas->tilesKnown = false;
        // Steps already painted at once may lie under what changed the bitmap.
        canvas->paintingAtOnce = false;
        canvas->keepingParts = false;
    }
}

int frameDamage(const Canvas* canvas, FrameSpan* spans) {
    if (canvas == nullptr) {
        return 0;
    }
    std::copy(canvas->damage, canvas->damage + canvas->damageCount, spans);
    return canvas->damageCount;
}
