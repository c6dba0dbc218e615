// Moves tried on copies of a match with the real rules, scored, and the best one chosen.
#include "cpu/search.h"

#include "rules/versus.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The values of the search, in points of the game's own score.
enum : std::int64_t {
    AttackValue = 4000,   // one forced rise for the other side
    ExtraLinkValue = 500, // a link past the first
    TallestCost = 4,      // the square of the tallest column
    NearTopCost = 20000,  // each row the tallest column stands above the tenth
    LastRowCost = 200000, // a block in the top row: the next rise tops the well out
    NeighbourValue = 10,  // two touching blocks of one colour
    ColumnCost = 6,       // the square of each column's height
    StepCost = 8,         // each row of difference between neighbouring columns
    ToppedOutValue = -1000000000,
};

// A player that times its attacks fires any chain once its own well is this tall; a well raised by
// hand stays this much lower than the other.
enum : int { DangerHeight = 9, LowerBy = 2 };
// The promise of a chain counts half, or whole for a player that holds its chains; a rise that
// does not top the other well out loses this share of its value beyond its whole, for the rows of
// random colours it feeds the other well.
enum : int { FiredPotentialPercent = 50, FeedingPercent = -50 };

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

int tallestOf(const Match& match) {
    int tallest = 0;
    for (int h : wellHeights(match)) {
        tallest = std::max(tallest, h);
    }
    return tallest;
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

// How the attacks of a line and the chain its last well promises count now.
struct Weights {
    bool timed = false;    // attacks count by what they do to the other well
    int opponentTallest = 0;
    bool ownInDanger = false;
    int potentialPercent = FiredPotentialPercent;
};

// A player that times its attacks knows that every forced rise puts a row of random colours into
// the other well, and that in a tall well such rows set off chains of their own that come back as
// rises: the rises that top the other well out count twice, any count whole when its own well is
// in danger, and others half. One that holds its chains keeps a ready one for its promise until
// then.
Weights weightsFor(const Match& match, const SearchSettings& settings,
                   const Situation& situation) {
    Weights weights;
    if (!settings.timesAttacks || !situation.versus) {
        return weights;
    }
    weights.timed = true;
    weights.opponentTallest = situation.opponentTallest;
    weights.ownInDanger = tallestOf(match) >= DangerHeight || match.pendingRises > 0;
    weights.potentialPercent =
        settings.holdsChains && !weights.ownInDanger ? 100 : FiredPotentialPercent;
    return weights;
}

std::int64_t weighed(const Outcome& outcome, const SearchSettings& settings,
                     const Weights& weights) {
    std::int64_t value = scoreOutcome(outcome, settings);
    if (!weights.timed || !settings.valueChains || outcome.toppedOut || outcome.attacks == 0 ||
        weights.ownInDanger) {
        return value;
    }
    const std::int64_t attacks = outcome.attacks * AttackValue;
    if (weights.opponentTallest + outcome.attacks >= OverflowRow) {
        return value + attacks; // the rises that top it out count twice
    }
    return value - attacks * (100 + FeedingPercent) / 100;
}

} // namespace

void candidateMoves(const Match& match, const SearchSettings& settings,
                    std::vector<CpuMove>& moves) {
    moves.clear();
    for (int r = 0; r <= TopWellRow; ++r) {
        if (settings.rowReach > 0 && std::abs(r - match.cursor) > settings.rowReach) {
            continue;
        }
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
        for (int t = 1; t <= settings.maxTurns && t <= WellColumns / 2; ++t) {
            moves.push_back({CpuMove::Kind::Rotate, r, -t});
            if (t < WellColumns / 2) {
                moves.push_back({CpuMove::Kind::Rotate, r, t});
            }
        }
    }
}

std::int64_t chainPotential(const Match& match, int maxTurns) {
    SearchSettings all;
    all.maxTurns = maxTurns;
    std::vector<CpuMove> moves;
    candidateMoves(match, all, moves);
    std::int64_t best = 0;
    for (const CpuMove& move : moves) {
        Outcome next = playMove(match, move);
        if (next.toppedOut || next.links < 2) {
            continue;
        }
        best = std::max(best, next.attacks * AttackValue + (next.links - 1) * ExtraLinkValue);
    }
    return best;
}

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
    // The quiet tick after the last fall ends the chain, so that the next move starts afresh; it
    // brings the timed rise no closer, as keeping still would not.
    if (m.result == MatchResult::None && m.chain != 1) {
        ++m.riseCountdown;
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
    std::int64_t value = outcome.points - outcome.keys * settings.keyCost;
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
    value -= blocks * settings.blockCost + std::int64_t{tallest} * tallest * TallestCost;
    value += neighbours * NeighbourValue;
    // A low, even well: each column's height squared, and the steps between neighbours.
    const std::array<std::int32_t, WellColumns> heights = wellHeights(m);
    for (int c = 0; c < WellColumns; ++c) {
        value -= ColumnCost * heights[c] * heights[c];
        if (c > 0) {
            value -= StepCost * std::abs(heights[c] - heights[c - 1]);
        }
    }
    if (tallest > 10) {
        value -= (tallest - 10) * NearTopCost;
    }
    if (tallest > TopWellRow) {
        value -= LastRowCost;
    }
    return value;
}

Decision bestMove(const Match& match, const SearchSettings& settings,
                  const Situation& situation) {
    if (match.result != MatchResult::None) {
        return {};
    }
    Match root = match;
    seedRandom(root, GuessSeed);
    const Weights weights = weightsFor(root, settings, situation);

    const bool withPotential = settings.potentialWidth > 0 && settings.valueChains;
    auto promise = [&](const Match& well) {
        return chainPotential(well, settings.maxTurns) * weights.potentialPercent / 100;
    };
    std::int64_t stillValue = weighed(playMove(root, {}), settings, weights);
    if (withPotential) {
        stillValue += promise(root);
    }
    std::vector<CpuMove> moves;
    candidateMoves(root, settings, moves);
    std::vector<Line> lines;
    lines.reserve(moves.size());
    for (const CpuMove& move : moves) {
        Line line{move, playMove(root, move), 0};
        line.value = weighed(line.outcome, settings, weights);
        lines.push_back(line);
    }
    auto better = [](const Line& a, const Line& b) { return a.value > b.value; };
    std::stable_sort(lines.begin(), lines.end(), better);

    if (settings.depth >= 2) {
        int width = std::min<int>(settings.beamWidth, static_cast<int>(lines.size()));
        SearchSettings everywhere = settings;
        everywhere.rowReach = 0;
        for (int i = 0; i < width; ++i) {
            Line& line = lines[i];
            // A well left one rise from topping out gets no second move: the rise may come first.
            if (line.outcome.toppedOut || blockInTopRow(line.outcome.after)) {
                continue;
            }
            const Outcome first = line.outcome;
            candidateMoves(first.after, everywhere, moves);
            for (const CpuMove& second : moves) {
                Outcome both = joined(first, playMove(first.after, second));
                std::int64_t value = weighed(both, settings, weights);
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
                lines[i].value += promise(lines[i].outcome.after);
            }
        }
        std::stable_sort(lines.begin(), lines.end(), better);
    }

    if (!lines.empty() && lines.front().value > stillValue) {
        return {lines.front().first, lines.front().value};
    }
    // Nothing helps: a low, quiet well is raised by hand for more to build with, in versus only
    // while it stays lower than the other well.
    const int own = tallestOf(root);
    if (own < settings.raiseBelow && root.pendingRises == 0 && !situation.opponentAttacking &&
        (!situation.versus || own + LowerBy < situation.opponentTallest)) {
        return {{CpuMove::Kind::Raise, 0, 0}, stillValue};
    }
    return {{}, stillValue};
}
