// The floors a frame of the view is measured against, in a translation unit of their own built
// with every function and loop aligned to 64 bytes (bench/view.cmake).
#include "bench/view_baseline.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Three ways to fill count words of buffer, each followed by the same copy to window, so that
// timings differ only by the fill. The placed fills are one template instantiated per offset.
// fillAndCopyLoopAt finds the offset in loopOffsets and calls the entry of fillLoops at the same
// index. Where the assembly cannot be built, the plain fill stands in for it.
void fillAndCopy(std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                 std::uint32_t colour) {
    std::fill_n(buffer, count, colour);
    std::memcpy(window, buffer, count * sizeof *buffer);
}

void memsetAndCopy(std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                   std::uint32_t colour) {
    // memset repeats a single byte, so colour 0x123456 fills every word with 0x56565656.
    std::memset(buffer, static_cast<int>(colour & 0xFF), count * sizeof *buffer);
    std::memcpy(window, buffer, count * sizeof *buffer);
}

#if defined(__x86_64__) && defined(__GNUC__)

const bool loopPlacementsKnown = true;

namespace {

typedef std::uint32_t Quad __attribute__((vector_size(16)));

// The loop is jumped into past its padding, so only the four instructions run.
template <int Offset> void fillLoopAt(std::uint32_t* at, std::size_t count, std::uint32_t colour) {
    Quad quad = {colour, colour, colour, colour};
    std::uint32_t* end = at + count;
    // The end is tested only after a store and only for equality, so count must be a nonzero
    // multiple of 4 or the loop runs past it. The "memory" clobber makes the compiler treat the
    // buffer as changed before the copy that follows.
    asm volatile("jmp 1f\n\t"
                 ".p2align 6\n\t"
                 ".skip %c[offset], 0x90\n"
                 "1:\n\t"
                 "movups %[quad], (%[at])\n\t"
                 "add $16, %[at]\n\t"
                 "cmp %[at], %[end]\n\t"
                 "jne 1b"
                 : [at] "+r"(at)
                 : [quad] "x"(quad), [end] "r"(end), [offset] "i"(Offset)
                 : "memory", "cc");
}

typedef void (*FillLoop)(std::uint32_t*, std::size_t, std::uint32_t);

const FillLoop fillLoops[] = {fillLoopAt<0>,  fillLoopAt<16>, fillLoopAt<32>, fillLoopAt<48>,
                              fillLoopAt<52>, fillLoopAt<56>, fillLoopAt<60>};

} // namespace

const int loopOffsets[] = {0, 16, 32, 48, 52, 56, 60};
const int loopOffsetCount = static_cast<int>(std::size(loopOffsets));
// The lookup pairs the tables by index; this checks their lengths, not their order.
static_assert(std::size(loopOffsets) == std::size(fillLoops));

void fillAndCopyLoopAt(int offset, std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                       std::uint32_t colour) {
    // An offset missing from the table leaves both buffers untouched.
    for (int i = 0; i < loopOffsetCount; ++i) {
        if (loopOffsets[i] == offset) {
            fillLoops[i](buffer, count, colour);
            std::memcpy(window, buffer, count * sizeof *buffer);
            return;
        }
    }
}

#else

const bool loopPlacementsKnown = false;
const int loopOffsets[] = {0};
// The array keeps one element because it cannot be empty; the count of 0 says that none is usable.
const int loopOffsetCount = 0;

void fillAndCopyLoopAt(int, std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                       std::uint32_t colour) {
    fillAndCopy(buffer, window, count, colour);
}

#endif
