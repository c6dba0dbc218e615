// A part of a frame that was drawn anew, as the canvas reports it to the front ends, which send the
// display only those parts.
#pragma once

struct FrameSpan {
    int left; // columns left..right-1 and rows top..bottom-1
    int top;
    int right;
    int bottom;
};

enum : int { MaxFrameSpans = 8 };

// The box around the spans (count at least 1).
inline FrameSpan boxAround(const FrameSpan* spans, int count) {
    FrameSpan box = spans[0];
    for (int i = 1; i < count; ++i) {
        box.left = spans[i].left < box.left ? spans[i].left : box.left;
        box.top = spans[i].top < box.top ? spans[i].top : box.top;
        box.right = spans[i].right > box.right ? spans[i].right : box.right;
        box.bottom = spans[i].bottom > box.bottom ? spans[i].bottom : box.bottom;
    }
    return box;
}
