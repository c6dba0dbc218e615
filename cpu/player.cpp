// The computer opponent at the keys: when it looks, when it searches, and which key it releases.
#include "cpu/player.h"

#include "rules/versus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

enum : int {
    TickMs = 50,
    // A report with an attacking chain that no other report follows for this long is taken for
    // a chain that has ended: a well at rest sends no report.
    AttackingForMs = 3000,
    // A key while blocks fall comes at least this share of a look after the well began to move.
    LookAtFallPercent = 50,
};

// From one a beginner beats to one that builds chains on purpose and keeps them going by hand.
// Pace: least gap, median gap, its spread, a repeated key's share, median look, its spread, and
// the extra look after a surprise; then its slips, its search and its craft while its chain runs
// (turns that report, turns that keep the chain going, the second link, turns in a fall).
// clang-format off
const Strength Strengths[StrengthCount] = {
    {"1", {280, 500, 0.35, 85, 800, 0.40, 500}, 50, {1, 0, 0, 4, false, 0, 6, false, 10, 3}, {}},
    {"2", {200, 420, 0.32, 80, 700, 0.35, 420}, 30, {1, 0, 0, 4, true, 0, 0, false},
     {true, false, true, true}},
    {"3", {150, 240, 0.30, 80, 400, 0.35, 300}, 15, {1, 0, 6, 4, true, 3, 0, false},
     {true, true, true, true}},
    {"4", {85, 150, 0.28, 75, 280, 0.30, 210}, 8, {2, 24, 8, 4, true, 4, 0, true, 10, 40, true},
     {true, true, true, true}},
    {"5", {60, 100, 0.25, 75, 190, 0.30, 140}, 3, {2, 48, 12, 4, true, 4, 0, true},
     {true, true, true, true}},
};
// clang-format on

// A generator of the player's own for the well it expects: the colours still to come are not
// known, and no timed rise falls inside a fall or a clear.
constexpr std::uint32_t ExpectSeed = 0x6C078965u;
constexpr int SettleTickLimit = 4000;

// The next key of a move from the cursor where it is; none for Stay.
std::optional<PlayKey> keyFor(const CpuMove& move, int cursor) {
    switch (move.kind) {
    case CpuMove::Kind::Stay:
        return std::nullopt;
    case CpuMove::Kind::Raise:
        return PlayKey::Down;
    case CpuMove::Kind::Rotate:
        if (cursor < move.row) {
            return PlayKey::Up;
        }
        if (cursor > move.row) {
            return PlayKey::Down;
        }
        return move.turns < 0 ? PlayKey::Left : PlayKey::Right;
    }
    return std::nullopt;
}

int tallestOf(const Match& match) {
    int tallest = 0;
    for (std::int32_t h : wellHeights(match)) {
        tallest = std::max<int>(tallest, h);
    }
    return tallest;
}

// What a turn of a row does at once: only the report of the heights, or a fall, or a clear.
enum class Turn { Quiet = 1, Falls = 2, Clears = 3 };

Turn turnOf(const Match& match, int row, PlayKey key) {
    Match after = match;
    MatchEvents events;
    after.cursor = row;
    playKey(after, key, events);
    if (after.clearTimer > 0) {
        return Turn::Clears;
    }
    return after.falling > 0 ? Turn::Falls : Turn::Quiet;
}

// A copy of the match that knows no colours to come and owes no rises.
Match guessed(const Match& match) {
    Match copy = match;
    seedRandom(copy, ExpectSeed);
    copy.pendingRises = 0;
    return copy;
}

// The links a falling well sets off until it is at rest, after the key if one is given.
int linksAhead(const Match& match, std::optional<PlayKey> key) {
    Match m = guessed(match);
    MatchEvents events;
    if (key) {
        playKey(m, *key, events);
    }
    for (int t = 0; t < SettleTickLimit && m.result == MatchResult::None &&
                    (m.falling > 0 || m.clearTimer > 0);
         ++t) {
        gameTick(m, events);
    }
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const MatchEvent& e) {
        return e.kind == MatchEventKind::ClearBegan;
    }));
}

// The well once its fall ends, or as the next clear begins.
Match atRest(const Match& match) {
    Match m = guessed(match);
    MatchEvents events;
    for (int t = 0;
         t < SettleTickLimit && m.result == MatchResult::None && m.falling > 0 && m.clearTimer == 0;
         ++t) {
        gameTick(m, events);
        events.clear();
    }
    return m;
}

} // namespace

const Strength& strength(int number) {
    return number >= 1 && number <= StrengthCount ? Strengths[number - 1] : Strengths[0];
}

CpuPlayer::CpuPlayer(const Strength& strength, std::uint32_t seed)
    : CpuPlayer(strength, seed, nullptr) {}

CpuPlayer::CpuPlayer(const Strength& strength, std::uint32_t seed, MoveChooser chooser)
    : strength_(strength), chooser_(std::move(chooser)), random_(seed),
      clock_(strength.pace, seed ^ 0x5BD1E995u) {}

bool CpuPlayer::sameWell(const Match& match) const {
    return match.cursor == expectedCursor_ &&
           std::memcmp(match.cells, expected_, sizeof expected_) == 0;
}

bool CpuPlayer::risenByOne(const Match& match) const {
    for (int c = 0; c < WellColumns; ++c) {
        if (std::memcmp(&match.cells[c][1], &expected_[c][0],
                        sizeof(std::int32_t) * (WellRows - 1)) != 0) {
            return false;
        }
    }
    return match.cursor == std::min<int>(expectedCursor_ + 1, TopWellRow);
}

void CpuPlayer::lookAt(const Match& match, long long nowMs) {
    if (expectedCursor_ < 0) {
        // The first look at a game.
        planned_ = false;
        clock_.wellChanged(nowMs, false);
    } else if (risenByOne(match)) {
        // A rise: the timed one it counted towards is no surprise, and the move it was making
        // goes on one row higher; a forced one is, and it thinks again.
        const bool timed = countdownSeen_ <= (nowMs - lookedAt_) / TickMs + 1;
        if (timed && planned_ && plan_.kind == CpuMove::Kind::Rotate && plan_.row < TopWellRow) {
            ++plan_.row;
        } else {
            planned_ = false;
        }
        clock_.wellChanged(nowMs, !timed);
    } else {
        // Its own raise brings colours it could not know; anything else is a surprise.
        planned_ = false;
        clock_.wellChanged(nowMs, !raised_);
    }
    raised_ = false;
    std::memcpy(expected_, match.cells, sizeof expected_);
    expectedCursor_ = match.cursor;
}

bool CpuPlayer::expectAfter(const Match& match, PlayKey key) {
    Match after = guessed(match);
    MatchEvents events;
    playKey(after, key, events);
    for (int t = 0; t < SettleTickLimit && after.result == MatchResult::None &&
                    (after.clearTimer > 0 || after.falling > 0);
         ++t) {
        gameTick(after, events);
    }
    std::memcpy(expected_, after.cells, sizeof expected_);
    expectedCursor_ = after.cursor;
    return std::any_of(events.begin(), events.end(), [](const MatchEvent& event) {
        return event.kind == MatchEventKind::ClearBegan;
    });
}

Situation CpuPlayer::situationOf(const OpponentView& opponent, long long nowMs) {
    if (opponent.chain != opponentChain_) {
        opponentChain_ = opponent.chain;
        opponentChainSince_ = nowMs;
    }
    Situation situation;
    situation.versus = opponent.versus;
    for (std::int32_t h : opponent.heights) {
        situation.opponentTallest = std::max<int>(situation.opponentTallest, h);
    }
    situation.opponentAttacking =
        chainAttacks(opponent.chain) && nowMs - opponentChainSince_ < AttackingForMs;
    return situation;
}

std::optional<PlayKey> CpuPlayer::next(const Match& match, const OpponentView& opponent,
                                       long long nowMs) {
    const Situation situation = situationOf(opponent, nowMs);
    if (match.result != MatchResult::None) {
        return std::nullopt;
    }
    if ((match.clearTimer > 0 || match.falling > 0) && movingSince_ < 0) {
        movingSince_ = nowMs;
    }
    if (match.clearTimer > 0) {
        // Nothing to do until the well is at rest again: the game drops keys while a clear shows.
        busy_ = true;
        return std::nullopt;
    }
    if (match.falling > 0) {
        busy_ = true;
        if (std::optional<PlayKey> key = fallKey(match, nowMs)) {
            return released(match, *key, nowMs);
        }
        return std::nullopt;
    }
    movingSince_ = -1;
    if (expectedCursor_ < 0 || !sameWell(match)) {
        lookAt(match, nowMs);
    }
    busy_ = false;
    lookedAt_ = nowMs;
    countdownSeen_ = match.riseCountdown;
    if (std::optional<PlayKey> key = chainKey(match, situation, nowMs)) {
        return released(match, *key, nowMs);
    }
    if (!clock_.ready(nowMs)) {
        return std::nullopt;
    }
    if (!planned_) {
        if (nowMs < nextSearchAt_) {
            return std::nullopt;
        }
        plan_ = chooser_ ? chooser_(match, situation)
                         : bestMove(match, strength_.search, situation).move;
        planned_ = true;
        ++searches_;
    }
    std::optional<PlayKey> key = keyFor(plan_, match.cursor);
    if (!key) {
        // Nothing worth doing: it looks again a while later, as the other side may have changed.
        planned_ = false;
        nextSearchAt_ = nowMs + strength_.pace.reactionMs;
        return std::nullopt;
    }
    if (static_cast<int>(random_() % 1000) < strength_.slipsPerThousand) {
        // A slip: another play key than the planned one, and a fresh look at the well after it.
        key = static_cast<PlayKey>(random_() % 4);
        planned_ = false;
    } else if (*key == PlayKey::Left || *key == PlayKey::Right) {
        plan_.turns += plan_.turns < 0 ? 1 : -1;
        planned_ = plan_.turns != 0;
    }
    return released(match, *key, nowMs);
}

std::optional<PlayKey> CpuPlayer::released(const Match& match, PlayKey key, long long nowMs) {
    if (key == PlayKey::Down && match.cursor == 0) {
        raised_ = true;
        planned_ = false;
        ++raises_;
    }
    if (expectAfter(match, key)) {
        // A clear ends the move: the turns after it are a move of their own, on a new well.
        planned_ = false;
    }
    if (raised_) {
        // The colours of the new row are not known: the look after it sees them.
        expected_[0][0] = -2;
    }
    clock_.keyReleased(nowMs, lastKey_ == key);
    lastKey_ = key;
    ++keys_;
    return key;
}

bool CpuPlayer::chainCraftAllowed(const Match& match, long long nowMs) const {
    // Its chain runs (the first link has cleared) and a prepared key's time has come.
    return match.chain >= 2 && nowMs >= clock_.preparedAt();
}

std::optional<PlayKey> CpuPlayer::chainKey(const Match& match, const Situation& situation,
                                           long long nowMs) {
    const ChainCraft& craft = strength_.craft;
    if (!chainCraftAllowed(match, nowMs)) {
        return std::nullopt;
    }
    if (!chainAttacks(match.chain)) {
        // The first link has fallen: a clear before the quiet tick doubles the chain.
        if (craft.secondLink) {
            for (PlayKey key : {PlayKey::Left, PlayKey::Right}) {
                if (turnOf(match, match.cursor, key) == Turn::Clears) {
                    ++chainKeys_;
                    return key;
                }
            }
        }
        return std::nullopt;
    }
    // Alone a turn that only reports sends nothing: only turns that go on with the chain count.
    if (!craft.exchange || (!situation.versus && !craft.keepsChains)) {
        return std::nullopt;
    }
    // While the other chain runs, each rise sent comes back: a race the lower well wins.
    if (situation.opponentAttacking && tallestOf(match) >= situation.opponentTallest) {
        return std::nullopt;
    }
    if (!craft.keepsChains) {
        // The nearest row whose turn changes nothing but the report.
        for (int distance = 0; distance <= TopWellRow; ++distance) {
            for (int row : {match.cursor - distance, match.cursor + distance}) {
                if (row < 0 || row > TopWellRow ||
                    turnOf(match, row, PlayKey::Left) != Turn::Quiet) {
                    continue;
                }
                ++chainKeys_;
                if (row == match.cursor) {
                    return PlayKey::Left;
                }
                return row > match.cursor ? PlayKey::Up : PlayKey::Down;
            }
        }
        return std::nullopt;
    }
    // The turn that does most for the chain, nearest the cursor: one that clears, then one that
    // makes blocks fall, then a quiet one.
    int bestRow = match.cursor;
    PlayKey bestKey = PlayKey::Left;
    Turn bestTurn = Turn::Quiet;
    int best = -1;
    for (int row = 0; row <= TopWellRow; ++row) {
        for (PlayKey key : {PlayKey::Left, PlayKey::Right}) {
            const Turn turn = turnOf(match, row, key);
            const int worth =
                static_cast<int>(turn) * (TopWellRow + 1) - std::abs(row - match.cursor);
            if (worth > best) {
                best = worth;
                bestRow = row;
                bestKey = key;
                bestTurn = turn;
            }
        }
    }
    if (!situation.versus && bestTurn == Turn::Quiet) {
        return std::nullopt;
    }
    if (bestRow == match.cursor) {
        ++chainKeys_;
        return bestKey;
    }
    if (match.pendingRises > 0) {
        // No quiet tick comes while rises are owed: there is time to get to the row.
        ++chainKeys_;
        return bestRow > match.cursor ? PlayKey::Up : PlayKey::Down;
    }
    // The quiet tick comes before the cursor could get there: the best turn where it is.
    const Turn left = turnOf(match, match.cursor, PlayKey::Left);
    const Turn right = turnOf(match, match.cursor, PlayKey::Right);
    if (!situation.versus && left == Turn::Quiet && right == Turn::Quiet) {
        return std::nullopt;
    }
    ++chainKeys_;
    return right > left ? PlayKey::Right : PlayKey::Left;
}

std::optional<PlayKey> CpuPlayer::fallKey(const Match& match, long long nowMs) {
    const ChainCraft& craft = strength_.craft;
    if ((!craft.turnsInFall && !craft.secondLink) || !chainCraftAllowed(match, nowMs) ||
        nowMs - movingSince_ < strength_.pace.reactionMs * LookAtFallPercent / 100) {
        return std::nullopt;
    }
    if (craft.turnsInFall) {
        const int links = linksAhead(match, std::nullopt);
        for (PlayKey key : {PlayKey::Left, PlayKey::Right}) {
            if (linksAhead(match, key) > links) {
                ++chainKeys_;
                return key;
            }
        }
    }
    if (craft.secondLink) {
        // The cursor goes to the nearest row that clears once the well is at rest.
        Match rest = atRest(match);
        if (rest.falling > 0 || rest.clearTimer > 0) {
            return std::nullopt;
        }
        for (int distance = 0; distance <= TopWellRow; ++distance) {
            for (int row : {match.cursor - distance, match.cursor + distance}) {
                if (row < 0 || row > TopWellRow) {
                    continue;
                }
                for (PlayKey key : {PlayKey::Left, PlayKey::Right}) {
                    if (turnOf(rest, row, key) != Turn::Clears) {
                        continue;
                    }
                    if (row == match.cursor) {
                        return std::nullopt; // there already
                    }
                    ++chainKeys_;
                    return row > match.cursor ? PlayKey::Up : PlayKey::Down;
                }
            }
        }
    }
    return std::nullopt;
}
