// Which parts of a frame differ from the frame shown before it, so that a front end sends the
// display only those: the pixels last sent are kept, and only the parts that changed are copied
// into them.
#pragma once

#include <cstdint>
#include <vector>

// Columns left to right and rows top to bottom, each end exclusive.
struct FrameSpan {
    int left;
    int top;
    int right;
    int bottom;
};

struct ShownFrame {
    // Changed rows with fewer than this many unchanged rows between them are sent as one span: a
    // put costs more than a few rows.
    static constexpr int JoinGap = 8;
    static constexpr int MaxSpans = 8;
    int width = 0;
    int height = 0;
    // Nothing is known of the display until a first frame is shown in full.
    std::vector<std::uint32_t> pixels;
};

// Takes the frame as the one now shown and gives the spans that differ from the frame shown
// before, top to bottom, at most MaxSpans (the last one reaching to the lowest changed row); the
// whole frame when nothing was known or its size changed.
int changedSpans(ShownFrame* shown, const std::uint32_t* pixels, int width, int height, int stride,
                 FrameSpan* spans);
