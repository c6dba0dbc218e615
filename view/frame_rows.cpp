// Row hashes of frames: four independent lanes of multiply-and-rotate over pairs of pixels, mixed
// at the end, so that hashing a whole frame costs a small part of drawing it.
#include "view/frame_rows.h"

#include <cstring>

namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t rotate(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

std::uint64_t lane(std::uint64_t hash, std::uint64_t word) {
    return rotate(hash + word * Prime2, 31) * Prime1;
}

} // namespace

std::uint64_t rowHash(const std::uint32_t* row, int width) {
    std::uint64_t lanes[4] = {Prime1, Prime2, 0, Prime1 * 7};
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t words[4];
        std::memcpy(words, row + x, sizeof words);
        for (int i = 0; i < 4; ++i) {
            lanes[i] = lane(lanes[i], words[i]);
        }
    }
    std::uint64_t hash = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) +
                         rotate(lanes[3], 18) + static_cast<std::uint64_t>(width);
    for (; x < width; ++x) {
        hash = lane(hash, row[x]);
    }
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    return hash;
}

int changedRowBands(ShownRows* shown, const std::uint32_t* pixels, int width, int height,
                    int stride, RowBand* bands) {
    if (height > ShownRows::MaxRows) {
        height = ShownRows::MaxRows;
    }
    int count = 0;
    for (int y = 0; y < height; ++y) {
        std::uint64_t hash = rowHash(pixels + static_cast<long>(y) * stride, width);
        if (shown->known && hash == shown->hashes[y]) {
            continue;
        }
        shown->hashes[y] = hash;
        if (count > 0 &&
            (y - bands[count - 1].bottom < ShownRows::JoinGap || count == ShownRows::MaxBands)) {
            bands[count - 1].bottom = y + 1;
        } else {
            bands[count++] = RowBand{y, y + 1};
        }
    }
    shown->known = true;
    return count;
}
