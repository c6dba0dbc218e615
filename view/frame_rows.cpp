// Frame differences: rows compared whole first (most rows of a frame are as they were), then a
// changed row's first and last differing pixels.
#include "view/frame_rows.h"

#include <algorithm>
#include <cstring>

// The caller's spans need room for MaxSpans entries. The kept copy is packed, its rows width words
// apart, whereas the rows of pixels are stride words apart.
int changedSpans(ShownFrame* shown, const std::uint32_t* pixels, int width, int height, int stride,
                 FrameSpan* spans) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    if (shown->width != width || shown->height != height) {
        shown->width = width;
        shown->height = height;
        shown->pixels.assign(static_cast<std::size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y) {
            std::memcpy(&shown->pixels[static_cast<std::size_t>(y) * width],
                        pixels + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
        }
        spans[0] = FrameSpan{0, 0, width, height};
        return 1;
    }
    int count = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint32_t* kept = &shown->pixels[static_cast<std::size_t>(y) * width];
        if (std::memcmp(row, kept, rowBytes) == 0) {
            continue;
        }
        int left = 0;
        // Neither scan needs a bounds check, since memcmp has found a difference in this row. With
        // pixels 3 and 6 differing, left becomes 3 and right 7.
        while (row[left] == kept[left]) {
            ++left;
        }
        int right = width;
        while (row[right - 1] == kept[right - 1]) {
            --right;
        }
        // Outside left..right-1 the kept row already matches.
        std::memcpy(kept + left, row + left, static_cast<std::size_t>(right - left) * sizeof *row);
        // After a span with bottom 10, a change in row 17 leaves 7 unchanged rows between and
        // joins it; one in row 18 leaves 8 and starts another. Once MaxSpans are in use, the last
        // span grows across a gap of any size.
        if (count > 0 &&
            (y - spans[count - 1].bottom < ShownFrame::JoinGap || count == ShownFrame::MaxSpans)) {
            FrameSpan& last = spans[count - 1];
            last.left = std::min(last.left, left);
            last.right = std::max(last.right, right);
            last.bottom = y + 1;
        } else {
            spans[count++] = FrameSpan{left, y, right, y + 1};
        }
    }
    return count;
}
