// Which rows of a frame differ from the frame shown before it, so that a front end sends the
// display only those: a 64-bit hash of each row is kept between frames.
#pragma once

#include <cstdint>

// Rows top (inclusive) to bottom (exclusive).
struct RowBand {
    int top;
    int bottom;
};

struct ShownRows {
    static constexpr int MaxRows = 380;
    // Bands at most this many rows apart are sent as one: a put costs more than a few rows.
    static constexpr int JoinGap = 8;
    static constexpr int MaxBands = 8;
    std::uint64_t hashes[MaxRows] = {};
    // Nothing is known of the display until a first frame is shown in full.
    bool known = false;
};

std::uint64_t rowHash(const std::uint32_t* row, int width);

// Takes the frame (height at most ShownRows::MaxRows) as the one now shown and gives the bands of
// rows that differ from the frame shown before, top to bottom, at most MaxBands of them (the last
// one reaching to the lowest changed row); every row when nothing was known.
int changedRowBands(ShownRows* shown, const std::uint32_t* pixels, int width, int height,
                    int stride, RowBand* bands);
