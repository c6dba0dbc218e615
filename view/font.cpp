// Glyph look-up in the game's bitmap font.
#include "view/font.h"

const std::uint16_t* halfWidthGlyph(unsigned char byte) {
    int index = halfWidthIndex[byte];
    return index < 0 ? nullptr : halfWidthGlyphs[index];
}

const std::uint16_t* fullWidthGlyph(unsigned code) {
    // The codes are sorted: a binary search over the few dozen characters of the game's texts.
    int low = 0;
    int high = fullWidthGlyphCount;
    while (low < high) {
        int middle = (low + high) / 2;
        if (fullWidthCodes[middle] < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < fullWidthGlyphCount && fullWidthCodes[low] == code ? fullWidthGlyphs[low]
                                                                    : nullptr;
}
