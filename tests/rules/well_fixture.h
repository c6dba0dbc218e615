// Test helpers for the rules: a match at rest and wells written as small pictures.
#pragma once

#include "rules/match.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// A match as after an earlier game: everything at its start value but a chain at rest.
inline Match restingMatch() {
    Match match;
    match.chain = 1;
    match.colourCount = 6;
    return match;
}

// A picture lists rows top first, so its last line is row 0; each line has 8 characters, one per
// column: '.' an empty cell (0), '-' an empty cell (-1), '1'..'9' a block of that colour. Rows
// above the picture are empty (0).
inline void setWell(Match& match, const std::vector<std::string>& picture) {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            match.cells[c][r] = 0;
        }
    }
    int rows = static_cast<int>(picture.size());
    for (int i = 0; i < rows; ++i) {
        int r = rows - 1 - i;
        for (int c = 0; c < WellColumns; ++c) {
            char ch = picture[i][c];
            match.cells[c][r] = ch == '.' ? 0 : ch == '-' ? -1 : ch - '0';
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
inline std::vector<std::string> wellPicture(const Match& match, int rows) {
    return gridPicture(match.cells, rows, [](int v) {
        return v == 0 ? '.' : v < 0 ? '-' : static_cast<char>('0' + v);
    });
}

// The bottom `rows` rows of the marks: '.' none, 'x' a member of a clearing group, 'A' an anchor.
inline std::vector<std::string> marksPicture(const Match& match, int rows) {
    return gridPicture(match.marks, rows, [](int m) { return m == 0 ? '.' : m == 1 ? 'x' : 'A'; });
}

// How many blocks stand without a gap from row 0 up in a column.
inline int columnHeight(const Match& match, int column) {
    int h = 0;
    while (h < WellRows && match.cells[column][h] > 0) {
        ++h;
    }
    return h;
}

inline int blocksInWell(const Match& match) {
    int n = 0;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            n += match.cells[c][r] > 0;
        }
    }
    return n;
}

// The kinds of the events, in order.
inline std::vector<MatchEventKind> eventKinds(const MatchEvents& events) {
    std::vector<MatchEventKind> kinds;
    for (const MatchEvent& event : events) {
        kinds.push_back(event.kind);
    }
    return kinds;
}

// The heights of the last HeightsReported event; all -1 when none came.
inline std::array<std::int32_t, WellColumns> lastReportedHeights(const MatchEvents& events) {
    std::array<std::int32_t, WellColumns> heights;
    heights.fill(-1);
    for (const MatchEvent& event : events) {
        if (event.kind == MatchEventKind::HeightsReported) {
            heights = event.heights;
        }
    }
    return heights;
}

// A key as a player presses it on the playing screen: a rotation of the cursor's row (then the
// gravity step the key runs), the cursor up, or the cursor down, which raises the well on row 0.
inline void pressRandomKey(Match& match, std::mt19937& player, MatchEvents& events) {
    switch (player() % 5) {
    case 0:
        rotateRowLeft(match, match.cursor);
        gravityStep(match, events);
        break;
    case 1:
        rotateRowRight(match, match.cursor);
        gravityStep(match, events);
        break;
    case 2:
        match.cursor = std::min(match.cursor + 1, static_cast<int>(TopWellRow));
        break;
    default:
        if (--match.cursor < 0) {
            match.cursor = 0;
            riseOneRow(match, events);
        }
        break;
    }
}

// Sets the generator so that the next nextRandom() returns `output`.
inline void makeNextRandom(Match& match, int output) {
    // 214013 is odd, so the step is invertible modulo 2^32; Newton's iteration finds the inverse.
    std::uint32_t inverse = 214013u;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - 214013u * inverse;
    }
    std::uint32_t next = static_cast<std::uint32_t>(output) << 16;
    match.randomState = (next - 2531011u) * inverse;
}
