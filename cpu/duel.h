// Two players in one process, each with its own match, joined by the wire codec and no socket:
// what each side's match reports becomes bytes, and the messages read from them act on the other
// side as the versus game has them act. For the tournament, the benchmarks and the tests.
#pragma once

#include "cpu/player.h"
#include "rules/match.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

// Asked for the key to release, with the match, what the other side's messages
// told of it, and the time of the game.
using DuelPlayer =
    std::function<std::optional<PlayKey>(const Match&, const OpponentView&, long long nowMs)>;

// A computer player at the keys of a duel.
DuelPlayer cpuAtTheKeys(const std::shared_ptr<CpuPlayer>& player);

// A player that releases a random play key at a steady pace, as a person who does not look.
class RandomKeys {
  public:
    RandomKeys(int keysPerSecond, std::uint32_t seed)
        : intervalMs_(1000 / keysPerSecond), random_(seed) {}
    std::optional<PlayKey> operator()(const Match& match, const OpponentView&, long long nowMs);

  private:
    int intervalMs_;
    std::mt19937 random_;
    long long lastKeyAt_ = -1000000;
};

struct DuelSide {
    int level = 0;
    std::uint32_t seed = 1; // the colours
    DuelPlayer player;
    // Filled in by the game.
    Match match;
    MatchResult result = MatchResult::None;
    long long keys = 0;
    long long manualRaises = 0;
    long long forcedRisesTaken = 0;
    std::vector<int> keyGapsMs;   // from each key to the next
    OpponentView opponent; // what its messages told of the other side
    std::vector<int> chains;      // links of every chain, in order
    std::vector<int> keyedChains; // links of the chains its own keys set off
};

struct DuelResult {
    int winner = -1; // 0 or 1; -1 when none came within the limit or both took the other's loss
    long long ticks = 0;
};

// Plays one game to its end or to tickLimit ticks. Each player is asked for a key every 10 ms of
// the game's clock, and its match ticks every 50 ms.
DuelResult playDuel(DuelSide (&sides)[2], long long tickLimit);
// Plays one side alone, as in play alone, to its top-out or to tickLimit ticks; returns the ticks.
long long playAlone(DuelSide& side, long long tickLimit);
