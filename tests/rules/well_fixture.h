// Test helpers for the rules: a fresh single-play state and wells written as small pictures.
#pragma once

#include "rules/game_state.h"

#include <string>
#include <vector>

// A state as after an earlier game: everything 0 but single play and a chain at rest.
inline void resetGame() {
    game = GameState{};
    game.mode = Single;
    game.chain = 1;
    game.colourCount = 6;
}

// A picture lists rows top first, so its last line is row 0; each line has 8 characters, one per
// column: '.' an empty cell (0), '-' an empty cell (-1), '1'..'9' a block of that colour. Rows
// above the picture are empty (0).
inline void setWell(const std::vector<std::string>& picture) {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            game.cells[c][r] = 0;
        }
    }
    int rows = static_cast<int>(picture.size());
    for (int i = 0; i < rows; ++i) {
        int r = rows - 1 - i;
        for (int c = 0; c < WellColumns; ++c) {
            char ch = picture[i][c];
            game.cells[c][r] = ch == '.' ? 0 : ch == '-' ? -1 : ch - '0';
        }
    }
}

// The bottom `rows` rows of a grid, top row first, one symbol per cell.
inline std::vector<std::string> gridPicture(const Playfield& grid, int rows, char (*symbol)(int)) {
    std::vector<std::string> picture;
    for (int r = rows - 1; r >= 0; --r) {
        std::string line;
        for (int c = 0; c < WellColumns; ++c) {
            line += symbol(grid[c][r]);
        }
        picture.push_back(line);
    }
    return picture;
}

// The bottom `rows` rows of the well in the picture form of setWell.
inline std::vector<std::string> wellPicture(int rows) {
    return gridPicture(game.cells, rows, [](int v) {
        return v == 0 ? '.' : v < 0 ? '-' : static_cast<char>('0' + v);
    });
}

// The bottom `rows` rows of the marks: '.' none, 'x' a member of a clearing group, 'A' an anchor.
inline std::vector<std::string> marksPicture(int rows) {
    return gridPicture(game.marks, rows, [](int m) { return m == 0 ? '.' : m == 1 ? 'x' : 'A'; });
}

// How many blocks stand without a gap from row 0 up in a column.
inline int columnHeight(int column) {
    int h = 0;
    while (h < WellRows && game.cells[column][h] > 0) {
        ++h;
    }
    return h;
}

inline int blocksInWell() {
    int n = 0;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            n += game.cells[c][r] > 0;
        }
    }
    return n;
}

// Sets randomState so that the next nextRandom() returns `output`.
inline void makeNextRandom(int output) {
    // 214013 is odd, so the step is invertible modulo 2^32; Newton's iteration finds the inverse.
    std::uint32_t inverse = 214013u;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - 214013u * inverse;
    }
    std::uint32_t next = static_cast<std::uint32_t>(output) << 16;
    randomState = (next - 2531011u) * inverse;
}
