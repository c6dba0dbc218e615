// The computer opponent as a player at the keys: given its match and the time, it decides which
// key to release next, at the pace and with the slips of its strength.
#pragma once

#include "cpu/search.h"
#include "rules/match.h"

#include <optional>
#include <random>

// How a strength plays: its pace, its reaction, how far it looks and how often it slips.
struct Strength {
    const char* name;
    int keysPerSecond;    // key releases a second at most
    int reactionMs;       // how long it looks at a well that changed before it acts
    int slipsPerThousand; // keys that go wrong: a random play key instead of the planned one
    SearchSettings search;
};

enum : int { StrengthCount = 3, StrongestStrength = StrengthCount };
// Strength n (1 the weakest, StrongestStrength the strongest); anything else gives the weakest.
const Strength& strength(int number);

class CpuPlayer {
  public:
    CpuPlayer(const Strength& strength, std::uint32_t seed);

    // The key to release now, if any, for the match as it stands at the time nowMs (any clock
    // that counts milliseconds). Nothing while the well falls or clears, until its reaction to
    // a change has passed, or faster than its pace allows.
    std::optional<PlayKey> next(const Match& match, long long nowMs);
    // How many times it has searched, and how many keys it has released.
    long long searches() const { return searches_; }
    long long keys() const { return keys_; }

  private:
    bool sameWell(const Match& match) const;
    void expectAfter(const Match& match, PlayKey key);

    const Strength& strength_;
    std::mt19937 random_;
    Playfield expected_{}; // the well as this player's last key leaves it
    int expectedCursor_ = -1;
    bool planned_ = false;
    CpuMove plan_;
    long long changedAt_ = 0;
    long long lastKeyAt_ = -1000000;
    long long searches_ = 0;
    long long keys_ = 0;
};
