// The block marks as a player sees them: each colour's shape as a picture of the 11 x 11 pixels in
// the middle of its block, and the reading of a block's mark back from a frame's pixels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

using MarkPicture = std::array<std::string, 11>;

struct BlockMark {
    std::uint32_t colour; // the block's colour
    std::uint32_t ink;    // the mark's on a solid block
    MarkPicture picture;
};

// By block colour 1 to 6: blue, red, green, magenta, cyan, yellow.
inline const std::array<BlockMark, 6>& blockMarks() {
    static const std::array<BlockMark, 6> marks = {{
        {0x0000FF,
         0xFFFFFF,
         {"...........", "...........", "..#######..", "..#######..", "..#######..", "..#######..",
          "..#######..", "..#######..", "..#######..", "...........", "..........."}},
        {0xFF0000,
         0x000000,
         {"###########", "#.........#", "#.........#", "#.........#", "#.........#", "#.........#",
          "#.........#", "#.........#", "#.........#", "#.........#", "###########"}},
        {0x00FF00,
         0x000000,
         {".....#.....", ".....#.....", ".....#.....", ".....#.....", ".....#.....", "###########",
          ".....#.....", ".....#.....", ".....#.....", ".....#.....", ".....#....."}},
        {0xFF00FF,
         0x000000,
         {"#.........#", ".#.......#.", "..#.....#..", "...#...#...", "....#.#....", ".....#.....",
          "....#.#....", "...#...#...", "..#.....#..", ".#.......#.", "#.........#"}},
        {0x00FFFF,
         0x000000,
         {".....#.....", ".....#.....", "....###....", "....###....", "...#####...", "...#####...",
          "..#######..", "..#######..", ".#########.", ".#########.", "###########"}},
        {0xFFFF00,
         0x000000,
         {".....#.....", "....#.#....", "...#...#...", "..#.....#..", ".#.......#.", "#.........#",
          ".#.......#.", "..#.....#..", "...#...#...", "....#.#....", ".....#....."}},
    }};
    return marks;
}

// The 11 x 11 pixels in the middle of the cell whose top-left corner is (left, top): '#' where
// the pixel is the ink, '.' where it is the ground, '?' where it is neither.
inline MarkPicture markIn(const std::function<std::uint32_t(int, int)>& pixel, int left, int top,
                          std::uint32_t ink, std::uint32_t ground) {
    MarkPicture picture;
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
            std::uint32_t p = pixel(left + 6 + x, top + 4 + y);
            picture[y] += p == ink ? '#' : p == ground ? '.' : '?';
        }
    }
    return picture;
}

inline std::string shown(const MarkPicture& picture) {
    std::string text;
    for (const std::string& row : picture) {
        text += "\n" + row;
    }
    return text;
}
