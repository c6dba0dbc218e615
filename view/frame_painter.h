// The drawing resources of one window's frames: the 550 x 380 back buffer (a canvas over the
// image the front end shows, or over memory of its own), the text font, and what the frame on
// the screen was drawn from. Each front end keeps one per window.
#pragma once

#include "view/frame_inputs.h"
#include "view/frame_span.h"

#include <cstdint>

struct Canvas;
struct Bitmap;
struct Font;

class FramePainter {
  public:
    // Draws into the front end's image: FrameWidth x FrameHeight 0x00RRGGBB words, row y starting
    // stride words after row y - 1, kept by the front end for the painter's life. Null pixels give
    // the painter memory of its own.
    explicit FramePainter(std::uint32_t* shownPixels = nullptr, int stride = FrameWidth);
    ~FramePainter();
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;

    // Draws the frame of the inputs, painting only where it differs from the frame drawn before.
    void draw(const FrameInputs& inputs);
    // Draws it only when the inputs differ from what the last frame was drawn from (always before
    // the first); returns whether it drew. A few kilobytes compared, never a frame drawn.
    bool drawIfChanged(const FrameInputs& inputs);
    // Whether the inputs differ from those of the last frame drawn; true before the first.
    bool changed(const FrameInputs& inputs) const;

    // The back buffer the frames are drawn into, and the spans the last frame drew anew.
    const Canvas* canvas() const { return canvas_; }
    const std::uint32_t* pixels() const;
    int frameDamage(FrameSpan* spans) const;
    // The frame on the screen is no longer known (its image was changed from outside): the next
    // frame is drawn in full.
    void invalidate();

  private:
    Canvas* canvas_ = nullptr;
    Bitmap* bitmap_ = nullptr;
    Bitmap* previousBitmap_ = nullptr;
    const Font* font_ = nullptr;
    bool anyFrameDrawn_ = false;
    FrameInputs drawnFrame_;
};
