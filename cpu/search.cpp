// Moves tried on copies of a match with the real rules, scored, and the best one chosen.
#include "cpu/search.h"

#include "rules/versus.h"

#include <algorithm>
#include <vector>

namespace {

// The values of the search, in points of the game's own score.
enum : std::int64_t {
    AttackValue = 4000,   // one forced rise for the other side
    ExtraLinkValue = 500, // a link past the first
    BlockCost = 30,       // every block standing in the well
    TallestCost = 4,      // the square of the tallest column
    NearTopCost = 20000,  // each row the tallest column stands above the tenth
    LastRowCost = 200000, // a block in the top row: the next rise tops the well out
    NeighbourValue = 10,  // two touching blocks of one colour
    KeyCost = 3,          // each key release a move takes
    ToppedOutValue = -1000000000,
};

// A generator of the search's own, so that no copy knows the colours still to come.
constexpr std::uint32_t GuessSeed = 0x2545F491u;
// A chain that has not ended after this many ticks is one the search stops following.
constexpr int SettleTickLimit = 4000;

bool isBlock(std::int32_t cell) {
    return cell > 0;
}

void count(const MatchEvents& events, Outcome& outcome) {
    for (const MatchEvent& event : events) {
        switch (event.kind) {
        case MatchEventKind::ClearBegan:
            ++outcome.links;
            outcome.attacks += chainAttacks(event.chain) ? 1 : 0;
            break;
        case MatchEventKind::HeightsReported:
            outcome.attacks += chainAttacks(event.chain) ? 1 : 0;
            break;
        case MatchEventKind::ToppedOut:
            outcome.toppedOut = true;
            break;
        }
    }
}

// Runs the ticks of the fall, the clears and the forced rises until the well is at rest.
void settle(Outcome& outcome, MatchEvents& events) {
    Match& m = outcome.after;
    for (int t = 0; t < SettleTickLimit && m.result == MatchResult::None &&
                    (m.clearTimer > 0 || m.falling > 0 || m.pendingRises > 0);
         ++t) {
        gameTick(m, events);
        count(events, outcome);
        events.clear();
    }
}

void press(Outcome& outcome, PlayKey key, MatchEvents& events) {
    playKey(outcome.after, key, events);
    count(events, outcome);
    events.clear();
    settle(outcome, events);
}

// Rows worth rotating: those holding a block whose cells are not all alike.
std::vector<CpuMove> candidateMoves(const Match& match, int maxTurns) {
    std::vector<CpuMove> moves;
    for (int r = 0; r <= TopWellRow; ++r) {
        bool anyBlock = false;
        bool allAlike = true;
        std::int32_t first = isBlock(match.cells[0][r]) ? match.cells[0][r] : 0;
        for (int c = 0; c < WellColumns; ++c) {
            std::int32_t cell = isBlock(match.cells[c][r]) ? match.cells[c][r] : 0;
            anyBlock = anyBlock || cell != 0;
            allAlike = allAlike && cell == first;
        }
        if (!anyBlock || allAlike) {
            continue;
        }
        for (int t = 1; t <= maxTurns && t <= WellColumns / 2; ++t) {
            moves.push_back({CpuMove::Kind::Rotate, r, -t});
            if (t < WellColumns / 2) {
                moves.push_back({CpuMove::Kind::Rotate, r, t});
            }
        }
    }
    return moves;
}

// The chain one more move sets off from this well, at its best: what a quiet well promises.
std::int64_t chainPotential(const Match& match, int maxTurns) {
    std::int64_t best = 0;
    for (const CpuMove& move : candidateMoves(match, maxTurns)) {
        Outcome next = playMove(match, move);
        if (next.toppedOut || next.links < 2) {
            continue;
        }
        best = std::max(best, next.attacks * AttackValue + (next.links - 1) * ExtraLinkValue);
    }
    return best;
}

bool blockInTopRow(const Match& match) {
    for (int c = 0; c < WellColumns; ++c) {
        if (isBlock(match.cells[c][TopWellRow])) {
            return true;
        }
    }
    return false;
}

struct Line {
    CpuMove first;
    Outcome outcome;
    std::int64_t value = 0;
};

Outcome joined(const Outcome& first, const Outcome& second) {
    Outcome both = second;
    both.links += first.links;
    both.attacks += first.attacks;
    both.points += first.points;
    both.keys += first.keys;
    both.toppedOut = both.toppedOut || first.toppedOut;
    return both;
}

} // namespace

Outcome playMove(const Match& from, const CpuMove& move) {
    Outcome outcome;
    outcome.after = from;
    Match& m = outcome.after;
    MatchEvents events;
    switch (move.kind) {
    case CpuMove::Kind::Stay:
        return outcome;
    case CpuMove::Kind::Rotate: {
        outcome.keys = std::abs(m.cursor - move.row) + std::abs(move.turns);
        m.cursor = move.row;
        PlayKey key = move.turns < 0 ? PlayKey::Left : PlayKey::Right;
        // A clear ends the move: the turns after it are a move of their own, on a new well.
        for (int t = 0;
             t < std::abs(move.turns) && m.result == MatchResult::None && outcome.links == 0; ++t) {
            press(outcome, key, events);
        }
        break;
    }
    case CpuMove::Kind::Raise:
        outcome.keys = m.cursor + 1;
        m.cursor = 0;
        press(outcome, PlayKey::Down, events);
        break;
    }
    // The quiet tick after the last fall ends the chain, so that the next move starts afresh.
    if (m.result == MatchResult::None && m.chain != 1) {
        gameTick(m, events);
        count(events, outcome);
    }
    outcome.points = static_cast<std::int64_t>(m.score) - from.score;
    return outcome;
}

std::int64_t scoreOutcome(const Outcome& outcome, const SearchSettings& settings) {
    if (outcome.toppedOut) {
        return ToppedOutValue;
    }
    const Match& m = outcome.after;
    std::int64_t value = outcome.points - outcome.keys * KeyCost;
    if (settings.valueChains) {
        value += outcome.attacks * AttackValue;
        value += std::max(0, outcome.links - 1) * ExtraLinkValue;
    }
    int tallest = 0;
    int blocks = 0;
    int neighbours = 0;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r <= TopWellRow; ++r) {
            std::int32_t cell = m.cells[c][r];
            if (!isBlock(cell)) {
                continue;
            }
            ++blocks;
            tallest = std::max(tallest, r + 1);
            neighbours += c + 1 < WellColumns && m.cells[c + 1][r] == cell;
            neighbours += r + 1 <= TopWellRow && m.cells[c][r + 1] == cell;
        }
    }
    value -= blocks * BlockCost + std::int64_t{tallest} * tallest * TallestCost;
    value += neighbours * NeighbourValue;
    if (tallest > 10) {
        value -= (tallest - 10) * NearTopCost;
    }
    if (tallest > TopWellRow) {
        value -= LastRowCost;
    }
    return value;
}

Decision bestMove(const Match& match, const SearchSettings& settings) {
    if (match.result != MatchResult::None) {
        return {};
    }
    Match root = match;
    seedRandom(root, GuessSeed);

    const bool withPotential = settings.potentialWidth > 0 && settings.valueChains;
    std::int64_t stillValue = scoreOutcome(playMove(root, {}), settings);
    if (withPotential) {
        stillValue += chainPotential(root, settings.maxTurns) / 2;
    }
    std::vector<Line> lines;
    for (const CpuMove& move : candidateMoves(root, settings.maxTurns)) {
        Line line{move, playMove(root, move), 0};
        line.value = scoreOutcome(line.outcome, settings);
        lines.push_back(line);
    }
    auto better = [](const Line& a, const Line& b) { return a.value > b.value; };
    std::stable_sort(lines.begin(), lines.end(), better);

    if (settings.depth >= 2) {
        int width = std::min<int>(settings.beamWidth, static_cast<int>(lines.size()));
        for (int i = 0; i < width; ++i) {
            Line& line = lines[i];
            // A well left one rise from topping out gets no second move: the rise may come first.
            if (line.outcome.toppedOut || blockInTopRow(line.outcome.after)) {
                continue;
            }
            const Outcome first = line.outcome;
            for (const CpuMove& second : candidateMoves(first.after, settings.maxTurns)) {
                Outcome both = joined(first, playMove(first.after, second));
                std::int64_t value = scoreOutcome(both, settings);
                if (value > line.value) {
                    line.value = value;
                    line.outcome = both;
                }
            }
        }
        std::stable_sort(lines.begin(), lines.end(), better);
    }
    if (withPotential) {
        int width = std::min<int>(settings.potentialWidth, static_cast<int>(lines.size()));
        for (int i = 0; i < width; ++i) {
            if (!lines[i].outcome.toppedOut) {
                lines[i].value += chainPotential(lines[i].outcome.after, settings.maxTurns) / 2;
            }
        }
        std::stable_sort(lines.begin(), lines.end(), better);
    }

    if (!lines.empty() && lines.front().value > stillValue) {
        return {lines.front().first, lines.front().value};
    }
    int tallest = 0;
    for (int h : wellHeights(root)) {
        tallest = std::max(tallest, h);
    }
    if (tallest < settings.raiseBelow) {
        return {{CpuMove::Kind::Raise, 0, 0}, stillValue};
    }
    return {{}, stillValue};
}
