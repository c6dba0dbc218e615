// The floors a frame of the view is measured against: a plain fill and copy of the 550 x 380
// buffer, the same fill with its loop at chosen places, and the C library's byte fill and copy.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills count words of buffer with the colour in a loop the compiler makes, then copies them to
// window; built in view_baseline.cpp with every function and loop aligned to 64 bytes, so that
// where the linker happens to put it cannot slow it down or speed it up.
void fillAndCopy(std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                 std::uint32_t colour);

// The same, with the fill as the compiler's four-instruction loop (a 16-byte store, an add, a
// compare and a branch) placed `offset` bytes past a 64-byte boundary; count is a multiple of 4.
// The placements that let the loop straddle the boundary show what code placement alone costs.
// Only on x86-64, where loopPlacementsKnown is true.
extern const bool loopPlacementsKnown;
void fillAndCopyLoopAt(int offset, std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                       std::uint32_t colour);
// The offsets fillAndCopyLoopAt knows.
extern const int loopOffsets[];
extern const int loopOffsetCount;

// The floor under any frame: the C library's byte fill of the buffer (the colour's low byte),
// then the copy.
void memsetAndCopy(std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                   std::uint32_t colour);
