// The computer opponent at the keys: when it looks, when it searches, and which key it releases.
#include "cpu/player.h"

#include <cstring>

namespace {

// From one a beginner beats to one that sets up chains on purpose.
const Strength Strengths[StrengthCount] = {
    {"1", 2, 1000, 200, {1, 0, 0, 1, false, 0}},
    {"2", 4, 450, 50, {1, 0, 6, 4, true, 0}},
    {"3", 10, 100, 10, {2, 64, 8, 4, true, 0}},
};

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

} // namespace

const Strength& strength(int number) {
    return number >= 1 && number <= StrengthCount ? Strengths[number - 1] : Strengths[0];
}

CpuPlayer::CpuPlayer(const Strength& strength, std::uint32_t seed)
    : strength_(strength), random_(seed) {}

bool CpuPlayer::sameWell(const Match& match) const {
    return match.cursor == expectedCursor_ &&
           std::memcmp(match.cells, expected_, sizeof expected_) == 0;
}

void CpuPlayer::expectAfter(const Match& match, PlayKey key) {
    Match after = match;
    MatchEvents events;
    playKey(after, key, events);
    std::memcpy(expected_, after.cells, sizeof expected_);
    expectedCursor_ = after.cursor;
}

std::optional<PlayKey> CpuPlayer::next(const Match& match, long long nowMs) {
    if (match.result != MatchResult::None || match.clearTimer > 0 || match.falling > 0) {
        // Nothing to do until the well is at rest again, which it then looks at afresh.
        expectedCursor_ = -1;
        planned_ = false;
        return std::nullopt;
    }
    if (!sameWell(match)) {
        changedAt_ = nowMs;
        planned_ = false;
        std::memcpy(expected_, match.cells, sizeof expected_);
        expectedCursor_ = match.cursor;
    }
    if (nowMs - changedAt_ < strength_.reactionMs ||
        nowMs - lastKeyAt_ < 1000 / strength_.keysPerSecond) {
        return std::nullopt;
    }
    if (!planned_) {
        plan_ = bestMove(match, strength_.search).move;
        planned_ = true;
        ++searches_;
    }
    std::optional<PlayKey> key = keyFor(plan_, match.cursor);
    if (!key) {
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
    expectAfter(match, *key);
    lastKeyAt_ = nowMs;
    ++keys_;
    return key;
}
