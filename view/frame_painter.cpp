// The drawing resources of one window's frames, and the choice of when a frame is drawn.
#include "view/frame_painter.h"

#include "view/canvas.h"
#include "view/view.h"

FramePainter::FramePainter(std::uint32_t* shownPixels, int stride) {
    font_ = createTextFont();
    bitmap_ = shownPixels != nullptr ? createBitmapOn(shownPixels, FrameWidth, FrameHeight, stride)
                                     : createBitmap(FrameWidth, FrameHeight);
    canvas_ = createMemoryCanvas();
    previousBitmap_ = selectBitmap(canvas_, bitmap_);
}

FramePainter::~FramePainter() {
    deleteFont(font_);
    // Puts back the bitmap that was selected before, so that the canvas no longer holds this one
    // when it is deleted.
    selectBitmap(canvas_, previousBitmap_);
    deleteBitmap(bitmap_);
    deleteCanvas(canvas_);
}

void FramePainter::draw(const FrameInputs& inputs) {
    // Nothing is recorded as drawn here, so changed() stays true while drawIfChanged() returns
    // false.
    if (canvas_ == nullptr) {
        return;
    }
    const Font* previousFont = selectFont(canvas_, font_);
    renderFrame(inputs, canvas_);
    selectFont(canvas_, previousFont);
    drawnFrame_ = inputs;
    anyFrameDrawn_ = true;
}

bool FramePainter::drawIfChanged(const FrameInputs& inputs) {
    if (canvas_ == nullptr || !changed(inputs)) {
        return false;
    }
    draw(inputs);
    return true;
}

bool FramePainter::changed(const FrameInputs& inputs) const {
    // The flag is needed because drawnFrame_ starts as default inputs, which a real first frame
    // may equal.
    return !anyFrameDrawn_ || !(inputs == drawnFrame_);
}

const std::uint32_t* FramePainter::pixels() const {
    return canvasPixels(canvas_);
}

int FramePainter::frameDamage(FrameSpan* spans) const {
    // Without the :: the name would find this one-argument member instead of the canvas function.
    return ::frameDamage(canvas_, spans);
}

void FramePainter::invalidate() {
    // The canvas forgets its shown steps, so the next frame is painted whole; clearing the flag
    // makes drawIfChanged() draw it even from equal inputs.
    invalidateCanvas(canvas_);
    anyFrameDrawn_ = false;
}
