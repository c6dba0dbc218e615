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
