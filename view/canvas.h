// The 550 x 380 software drawing surface that every frame is drawn into, on every front end.
#pragma once

#include "view/frame_span.h"

#include <cstddef>
#include <cstdint>

// Pixels are 0x00RRGGBB words, rows top to bottom: the layout of a cairo RGB24 image surface and of
// a 32-bit top-down Windows DIB, so that the back buffer can be the very image a window shows.
struct Bitmap;
struct Canvas;
struct Font;

// The drawing resources of the back buffer, made once at start-up and released at exit, in the
// roles of a memory device context, the bitmap selected into it and the text font.
Canvas* createMemoryCanvas();
void deleteCanvas(Canvas* canvas);
// A bitmap of its own memory, rows `width` words apart, every pixel 0.
Bitmap* createBitmap(int width, int height);
// A bitmap over memory that someone else owns and keeps (the image a front end shows), rows
// `stride` words apart (at least `width`); its pixels are left as they are.
Bitmap* createBitmapOn(std::uint32_t* pixels, int width, int height, int stride);
void deleteBitmap(Bitmap* bitmap);
// Selects a bitmap into the canvas and returns the one it replaces (a canvas starts with none).
Bitmap* selectBitmap(Canvas* canvas, Bitmap* bitmap);
// The game's one text font: 18-pixel lines, 8 pixels per single-byte and 16 per double-byte
// Shift-JIS character.
const Font* createTextFont();
void deleteFont(const Font* font);
// Selects a font into the canvas and returns the one it replaces.
const Font* selectFont(Canvas* canvas, const Font* font);

// Frames drawn in steps. Between beginFrame and endFrame the drawing operations below are noted;
// endFrame does them only over the tiles of the bitmap (32 x 8 pixels) whose noted operations
// differ from the frame drawn before, and keeps the spans it drew (a frame drawn in full does each
// as it is noted). The result is the same pixels as drawing the whole frame, as long as the
// bitmap's pixels are the canvas's alone: drawing outside a frame, choosing another bitmap or
// invalidateCanvas makes the next frame drawn in full.
void beginFrame(Canvas* canvas);
void endFrame(Canvas* canvas);
void invalidateCanvas(Canvas* canvas);
// A frame may be drawn in parts, each begun by beginPart with what tells it from the parts of
// other screens (part) and every value it is drawn from (the size bytes at key). When those, and
// the pen, brush, text colour and position it begins with, are the ones the part at the same place
// in the frame the bitmap shows began with, its steps are known: beginPart returns false, the part
// is not to be drawn, and the canvas is left as drawing it would leave it. Otherwise it returns
// true, and the operations up to the next part, or the frame's end, are the part. What a frame
// draws before its first part is always drawn; outside a frame beginPart returns true.
bool beginPart(Canvas* canvas, std::uint32_t part, const void* key, std::size_t size);
// The spans the last frame drew, top to bottom (at most MaxFrameSpans; none when it was the same
// as the frame before); the whole bitmap when it was drawn in full.
int frameDamage(const Canvas* canvas, FrameSpan* spans);

// The pixels of the bitmap selected into the canvas (null when none is), and their geometry; row y
// starts canvasStride words after row y - 1.
const std::uint32_t* canvasPixels(const Canvas* canvas);
int canvasWidth(const Canvas* canvas);
int canvasHeight(const Canvas* canvas);
int canvasStride(const Canvas* canvas);

// The drawing operations come below; the view is their only user.

// Text: Shift-JIS bytes with an explicit count, drawn with a transparent background in the
// current text colour, which stays until it is set again; (x, y) is the top-left corner of the
// first character. Everything is clipped to the surface.
void setTextColour(Canvas* canvas, std::uint32_t rgb);
std::uint32_t textColour(const Canvas* canvas);
void drawText(Canvas* canvas, int x, int y, const char* bytes, int count);

// Pens and brushes, chosen per drawing step: a solid colour (0x00RRGGBB) or NullPaint, which paints
// nothing. A canvas starts with a black pen and a white brush.
enum : std::uint32_t { NullPaint = 0xFF000000u };
void setPen(Canvas* canvas, std::uint32_t colour);
void setBrush(Canvas* canvas, std::uint32_t colour);

// The rectangle (left, top, right, bottom). With a pen it covers x left..right-1 and y
// top..bottom-1: a one-pixel outline along those edges and the brush inside. With the null pen
// only the brush paints, over x left..right-2 and y top..bottom-2.
void drawRectangle(Canvas* canvas, int left, int top, int right, int bottom);

// Lines in the pen's colour from a current position: lineTo draws from it to (x, y), leaving out
// the end point, and moves it there, so a connected path draws every corner exactly once.
void moveTo(Canvas* canvas, int x, int y);
void lineTo(Canvas* canvas, int x, int y);
