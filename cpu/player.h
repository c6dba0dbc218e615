// The computer opponent as a player at the keys: given its match, what it has heard of the other
// side and the time, it decides which key to release next, at the pace and with the slips of its
// strength.
#pragma once

#include "cpu/pace.h"
#include "cpu/search.h"
#include "rules/match.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

// What a player does with keys it has ready while its own chain runs in versus, beyond the moves
// its search chooses. Until the quiet tick that ends a chain, every report of the well carries the
// chain and costs the other side a rise, and every clear is one more link; these keys come at a
// prepared key's pace, without a look between.
struct ChainCraft {
    // With the well at rest, a turn of a row: each such turn reports the heights.
    bool exchange = false;
    // Of those turns, one that clears or makes blocks fall, so that the chain goes on; while
    // rises are owed (no quiet tick comes) the cursor moves to the best row for it.
    bool keepsChains = false;
    // A clear right after the first link's fall: the cursor moved during the fall to the row
    // that clears once the well is at rest, and turned there; the chain doubles into an attack.
    bool secondLink = false;
    // A turn while blocks still fall that makes the fall set off one more link.
    bool turnsInFall = false;
};

// How a strength plays: its pace, how far it looks and how often it slips.
struct Strength {
    const char* name;
    Pace pace;
    int slipsPerThousand; // keys that go wrong: a random play key instead of the planned one
    SearchSettings search;
    ChainCraft craft;
};

enum : int { StrengthCount = 5, StrongestStrength = StrengthCount, DefaultStrength = 3 };
// Strength n (1 the weakest, StrongestStrength the strongest); anything else gives the weakest.
const Strength& strength(int number);

// What a versus game's messages have told of the other side: the heights of its well and the
// chain of its last score report. Nothing is known in play alone.
struct OpponentView {
    bool versus = false;
    std::array<std::int32_t, WellColumns> heights{};
    std::int32_t chain = 1;
};

// How a player chooses its next move; the strength's own search unless another is given.
using MoveChooser = std::function<CpuMove(const Match&, const Situation&)>;

class CpuPlayer {
  public:
    CpuPlayer(const Strength& strength, std::uint32_t seed);
    // Another way of choosing moves, played at this strength's pace and with its slips.
    CpuPlayer(const Strength& strength, std::uint32_t seed, MoveChooser chooser);

    // The key to release now, if any, for the match as it stands at the time nowMs (any clock
    // that counts milliseconds). Nothing while the well falls or clears, until its look at a
    // change has passed, or before its next key's time has come.
    std::optional<PlayKey> next(const Match& match, const OpponentView& opponent, long long nowMs);
    std::optional<PlayKey> next(const Match& match, long long nowMs) {
        return next(match, OpponentView{}, nowMs);
    }
    // The earliest time its next planned key may come: a loop that wakes then releases it on
    // time. Keys of the rise exchange come at the game's ticks.
    long long readyAt() const { return clock_.readyAt(); }
    // How many times it has searched, how many keys it has released, how many of them raised
    // the well by hand.
    long long searches() const { return searches_; }
    long long keys() const { return keys_; }
    long long raises() const { return raises_; }
    // Keys it released while its chain ran, beyond the moves its search chose.
    long long chainKeys() const { return chainKeys_; }

  private:
    bool sameWell(const Match& match) const;
    bool risenByOne(const Match& match) const;
    void lookAt(const Match& match, long long nowMs);
    // Whether the key sets off a clear.
    bool expectAfter(const Match& match, PlayKey key);
    Situation situationOf(const OpponentView& opponent, long long nowMs);
    bool chainCraftAllowed(const Match& match, long long nowMs) const;
    std::optional<PlayKey> chainKey(const Match& match, const Situation& situation,
                                    long long nowMs);
    std::optional<PlayKey> fallKey(const Match& match, long long nowMs);
    std::optional<PlayKey> released(const Match& match, PlayKey key, long long nowMs);

    const Strength& strength_;
    MoveChooser chooser_;
    std::mt19937 random_;
    KeyClock clock_;
    Playfield expected_{}; // the well as this player's last key leaves it once at rest
    int expectedCursor_ = -1;
    bool busy_ = false;   // the well fell or cleared since the last look
    bool raised_ = false; // its last key raised the well by hand
    bool planned_ = false;
    CpuMove plan_;
    long long lookedAt_ = 0;
    int countdownSeen_ = 0; // the timed rise's countdown at the last look
    long long nextSearchAt_ = 0;
    std::optional<PlayKey> lastKey_;
    std::int32_t opponentChain_ = 1;
    long long opponentChainSince_ = 0;
    long long searches_ = 0;
    long long keys_ = 0;
    long long raises_ = 0;
    long long chainKeys_ = 0;
    long long movingSince_ = -1; // when the well was first seen clearing or falling; -1 at rest
};
