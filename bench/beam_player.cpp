// A beam search over lines of moves with a chain detector: every move from each kept well, played
// with the real rules, the best `width` wells kept at each depth by attacks, links and shape, and
// the last wells scored by the longest chain one more move would set off.
#include "bench/beam_player.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t BeamSeed = 0x1B873593u;

struct Node {
    Match well;
    CpuMove first;
    std::int64_t gained = 0; // what the line's moves brought
    std::int64_t value = 0;  // gained and the shape of its well
};

// The shape of a well: low and even, with touching blocks of one colour, far from the top.
std::int64_t shape(const Match& well) {
    std::int64_t value = 0;
    int tallest = 0;
    std::array<std::int32_t, WellColumns> heights = wellHeights(well);
    for (int c = 0; c < WellColumns; ++c) {
        tallest = std::max<int>(tallest, heights[c]);
        value -= 6 * heights[c] * heights[c];
        if (c > 0) {
            value -= 8 * std::abs(heights[c] - heights[c - 1]);
        }
        for (int r = 0; r < heights[c]; ++r) {
            std::int32_t cell = well.cells[c][r];
            value += 12 * (c + 1 < WellColumns && well.cells[c + 1][r] == cell);
            value += 12 * (r + 1 < heights[c] && well.cells[c][r + 1] == cell);
        }
    }
    if (tallest >= TopWellRow) {
        value -= 300000;
    } else if (tallest >= 9) {
        value -= 30000 * (tallest - 8);
    }
    return value;
}

std::int64_t gain(const Outcome& outcome) {
    if (outcome.toppedOut) {
        return -1000000000;
    }
    return 3000 * outcome.attacks + 400 * outcome.links + outcome.points - 4 * outcome.keys;
}

// The longest chain a single move sets off from the well: the detector.
int longestTrigger(const Match& well) {
    SearchSettings all;
    std::vector<CpuMove> moves;
    candidateMoves(well, all, moves);
    int longest = 0;
    for (const CpuMove& move : moves) {
        Outcome outcome = playMove(well, move);
        if (!outcome.toppedOut) {
            longest = std::max(longest, outcome.links);
        }
    }
    return longest;
}

} // namespace

CpuMove beamMove(const Match& match, const BeamSettings& settings) {
    if (match.result != MatchResult::None) {
        return {};
    }
    Node root{match, {}, 0, 0};
    seedRandom(root.well, BeamSeed);
    root.value = shape(root.well) + 2000 * std::max(0, longestTrigger(root.well) - 1);
    std::vector<Node> beam{root};
    std::vector<Node> next;
    std::vector<CpuMove> moves;
    SearchSettings all;
    for (int depth = 0; depth < settings.depth; ++depth) {
        next.clear();
        for (const Node& node : beam) {
            candidateMoves(node.well, all, moves);
            for (const CpuMove& move : moves) {
                Outcome outcome = playMove(node.well, move);
                Node child{outcome.after, depth == 0 ? move : node.first,
                           node.gained + gain(outcome), 0};
                child.value = child.gained + shape(child.well);
                next.push_back(child);
            }
        }
        if (next.empty()) {
            break;
        }
        const std::size_t keep = std::min<std::size_t>(settings.width, next.size());
        std::partial_sort(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(keep),
                          next.end(),
                          [](const Node& a, const Node& b) { return a.value > b.value; });
        next.resize(keep);
        beam.swap(next);
    }
    for (Node& node : beam) {
        node.value += 2000 * std::max(0, longestTrigger(node.well) - 1);
    }
    auto best = std::max_element(beam.begin(), beam.end(),
                                 [](const Node& a, const Node& b) { return a.value < b.value; });
    if (best == beam.end() || best->value <= root.value || best->first.kind == CpuMove::Kind::Stay) {
        return {};
    }
    return best->first;
}
