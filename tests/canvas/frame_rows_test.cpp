// Which parts of a frame a front end sends again: exact spans of what changed since the frame
// shown before, bands of nearby rows joined, and nothing at all for a frame that is the same.
#include "view/frame_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A small frame whose rows lie further apart than its width, as a cairo image's may.
constexpr int Width = 40;
constexpr int Height = 90;
constexpr int Stride = 48;

struct Frame {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(Stride * Height, 0x445566);
    void set(int x, int y, std::uint32_t colour) { pixels[y * Stride + x] = colour; }
};

std::vector<FrameSpan> spansOf(ShownFrame* shown, const Frame& frame) {
    FrameSpan spans[ShownFrame::MaxSpans];
    int count = changedSpans(shown, frame.pixels.data(), Width, Height, Stride, spans);
    return std::vector<FrameSpan>(spans, spans + count);
}

std::vector<std::vector<int>> asLists(const std::vector<FrameSpan>& spans) {
    std::vector<std::vector<int>> lists;
    for (const FrameSpan& span : spans) {
        lists.push_back({span.left, span.top, span.right, span.bottom});
    }
    return lists;
}

struct SpanCase {
    const char* name;
    std::vector<std::pair<int, int>> changed; // pixels given a new colour
    std::vector<std::vector<int>> spans;      // left, top, right, bottom
};

TEST(ChangedSpans, GiveExactlyThePartsThatChanged) {
    const SpanCase cases[] = {
        {"nothing changed", {}, {}},
        {"the top-left pixel", {{0, 0}}, {{0, 0, 1, 1}}},
        {"the bottom-right pixel",
         {{Width - 1, Height - 1}},
         {{Width - 1, Height - 1, Width, Height}}},
        {"two pixels of one row", {{5, 10}, {30, 10}}, {{5, 10, 31, 11}}},
        {"seven unchanged rows between: one band", {{3, 10}, {20, 18}}, {{3, 10, 21, 19}}},
        {"eight unchanged rows between: two bands",
         {{3, 10}, {20, 19}},
         {{3, 10, 4, 11}, {20, 19, 21, 20}}},
        {"a band takes the columns of all its rows",
         {{12, 20}, {4, 21}, {30, 22}},
         {{4, 20, 31, 23}}},
        {"the bands past the eighth join the last",
         {{1, 0}, {1, 9}, {1, 18}, {1, 27}, {1, 36}, {1, 45}, {1, 54}, {2, 63}, {1, 72}, {9, 89}},
         {{1, 0, 2, 1},
          {1, 9, 2, 10},
          {1, 18, 2, 19},
          {1, 27, 2, 28},
          {1, 36, 2, 37},
          {1, 45, 2, 46},
          {1, 54, 2, 55},
          {1, 63, 10, 90}}},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShownFrame shown;
        Frame frame;
        // Beyond the width, the stride's padding is never looked at.
        for (int y = 0; y < Height; ++y) {
            frame.set(Width + 3, y, static_cast<std::uint32_t>(y));
        }
        ASSERT_EQ(asLists(spansOf(&shown, frame)),
                  (std::vector<std::vector<int>>{{0, 0, Width, Height}}))
            << "a first frame is sent whole";
        for (auto [x, y] : c.changed) {
            frame.set(x, y, 0xFF00FF);
        }
        for (int y = 0; y < Height; ++y) {
            frame.set(Width + 3, y, static_cast<std::uint32_t>(y + 1));
        }
        EXPECT_EQ(asLists(spansOf(&shown, frame)), c.spans);
        EXPECT_TRUE(spansOf(&shown, frame).empty()) << "the changes are taken as shown";
    }
}

// A change back to an earlier colour is a change: what counts is the frame shown last.
TEST(ChangedSpans, CompareWithTheFrameShownLast) {
    ShownFrame shown;
    Frame frame;
    spansOf(&shown, frame);
    frame.set(7, 9, 0x000001);
    EXPECT_EQ(asLists(spansOf(&shown, frame)), (std::vector<std::vector<int>>{{7, 9, 8, 10}}));
    frame.set(7, 9, 0x445566);
    EXPECT_EQ(asLists(spansOf(&shown, frame)), (std::vector<std::vector<int>>{{7, 9, 8, 10}}));
}

// A frame of another size, or a display that forgot what it showed, is sent whole again.
TEST(ChangedSpans, SendTheWholeFrameWhenNothingIsKnown) {
    ShownFrame shown;
    Frame frame;
    spansOf(&shown, frame);
    FrameSpan spans[ShownFrame::MaxSpans];
    ASSERT_EQ(changedSpans(&shown, frame.pixels.data(), Width - 1, Height, Stride, spans), 1);
    EXPECT_EQ(asLists({spans[0]}), (std::vector<std::vector<int>>{{0, 0, Width - 1, Height}}));
    shown = ShownFrame{};
    EXPECT_EQ(asLists(spansOf(&shown, frame)),
              (std::vector<std::vector<int>>{{0, 0, Width, Height}}));
}

} // namespace
