// The computer opponent's tournament: every strength against every other and against a player
// of random keys at a person's pace, games in one process over the wire codec, on two levels.
// Prints each pairing's wins, chains and key releases a second.
//
//   cpu_tournament [GAMES] [LEVEL LEVEL] [THREADS]      (defaults: 20 games, levels 3 and 4, 4)
#include "cpu/duel.h"
#include "cpu/player.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

enum : int { RandomPlayer = 0, RandomKeysPerSecond = 4 };
// Twenty minutes of play: a game still running then counts for neither side.
constexpr long long TickLimit = 20 * 60 * 20;

struct Pairing {
    int a; // a strength, or RandomPlayer
    int b;
    int level;
};

struct Tally {
    int wins[2] = {0, 0};
    int undecided = 0;
    long long links[2] = {0, 0};
    long long chains[2] = {0, 0};
    int longest[2] = {0, 0};
    long long keys[2] = {0, 0};
    long long keyedLinks[2] = {0, 0};
    long long keyedChains[2] = {0, 0};
    long long ticks = 0;
};

DuelPlayer makePlayer(int who, std::uint32_t seed) {
    if (who == RandomPlayer) {
        return RandomKeys(RandomKeysPerSecond, seed);
    }
    auto player = std::make_shared<CpuPlayer>(strength(who), seed);
    return [player](const Match& match, long long nowMs) { return player->next(match, nowMs); };
}

const char* nameOf(int who) {
    return who == RandomPlayer ? "random" : strength(who).name;
}

// Game g of a pairing; the sides change places every other game.
void playGame(const Pairing& pairing, int g, Tally& tally) {
    const bool swapped = g % 2 == 1;
    const int who[2] = {swapped ? pairing.b : pairing.a, swapped ? pairing.a : pairing.b};
    DuelSide sides[2];
    for (int i = 0; i < 2; ++i) {
        std::uint32_t seed = static_cast<std::uint32_t>(g * 7919 + i * 104729 + pairing.level);
        sides[i].level = pairing.level;
        sides[i].seed = seed;
        sides[i].player = makePlayer(who[i], seed ^ 0x9E3779B9u);
    }
    DuelResult result = playDuel(sides, TickLimit);
    for (int i = 0; i < 2; ++i) {
        int slot = (i == 0) == !swapped ? 0 : 1; // 0 for pairing.a
        if (result.winner == i) {
            ++tally.wins[slot];
        }
        for (int links : sides[i].chains) {
            tally.links[slot] += links;
            tally.longest[slot] = std::max(tally.longest[slot], links);
        }
        tally.chains[slot] += static_cast<long long>(sides[i].chains.size());
        for (int links : sides[i].keyedChains) {
            tally.keyedLinks[slot] += links;
        }
        tally.keyedChains[slot] += static_cast<long long>(sides[i].keyedChains.size());
        tally.keys[slot] += sides[i].keys;
    }
    tally.undecided += result.winner < 0 ? 1 : 0;
    tally.ticks += result.ticks;
}

} // namespace

int main(int argc, char** argv) {
    int games = argc > 1 ? std::atoi(argv[1]) : 20;
    int levels[2] = {argc > 3 ? std::atoi(argv[2]) : 3, argc > 3 ? std::atoi(argv[3]) : 4};
    int threads = argc > 4 ? std::atoi(argv[4]) : 4;
    if (games <= 0 || threads <= 0 || levels[0] < 0 || levels[0] >= LevelCount || levels[1] < 0 ||
        levels[1] >= LevelCount) {
        std::fprintf(stderr, "usage: cpu_tournament [GAMES] [LEVEL LEVEL] [THREADS]\n");
        return 2;
    }
    std::vector<Pairing> pairings;
    for (int level : levels) {
        for (int a = 1; a <= StrengthCount; ++a) {
            for (int b = a + 1; b <= StrengthCount; ++b) {
                pairings.push_back({a, b, level});
            }
        }
        for (int a = 1; a <= StrengthCount; ++a) {
            pairings.push_back({a, RandomPlayer, level});
        }
    }
    std::vector<Tally> tallies(pairings.size() * static_cast<std::size_t>(games));
    std::atomic<std::size_t> nextGame{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = nextGame++; i < tallies.size(); i = nextGame++) {
                playGame(pairings[i / games], static_cast<int>(i % games), tallies[i]);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }

    // Chains: the average and longest links of every chain, and the average links of those the
    // side's own keys set off (the rest come from rises, forced or timed).
    std::printf("%-10s %-6s %-6s %5s %6s %6s %4s | %6s %6s %6s %6s %6s %6s | %6s %6s\n", "level",
                "A", "B", "games", "A wins", "B wins", "none", "A avg", "B avg", "A long", "B long",
                "A keys", "B keys", "A k/s", "B k/s");
    for (std::size_t p = 0; p < pairings.size(); ++p) {
        Tally sum;
        for (int g = 0; g < games; ++g) {
            const Tally& t = tallies[p * games + g];
            for (int i = 0; i < 2; ++i) {
                sum.wins[i] += t.wins[i];
                sum.links[i] += t.links[i];
                sum.chains[i] += t.chains[i];
                sum.longest[i] = std::max(sum.longest[i], t.longest[i]);
                sum.keys[i] += t.keys[i];
                sum.keyedLinks[i] += t.keyedLinks[i];
                sum.keyedChains[i] += t.keyedChains[i];
            }
            sum.undecided += t.undecided;
            sum.ticks += t.ticks;
        }
        double seconds = static_cast<double>(sum.ticks) * 0.05;
        auto average = [&](int i) {
            return sum.chains[i] > 0 ? static_cast<double>(sum.links[i]) / sum.chains[i] : 0.0;
        };
        auto keyed = [&](int i) {
            return sum.keyedChains[i] > 0
                       ? static_cast<double>(sum.keyedLinks[i]) / sum.keyedChains[i]
                       : 0.0;
        };
        std::printf("%-10s %-6s %-6s %5d %5.0f%% %5.0f%% %4d | %6.2f %6.2f %6d %6d %6.2f %6.2f | "
                    "%6.2f %6.2f\n",
                    LevelTable[pairings[p].level].name, nameOf(pairings[p].a),
                    nameOf(pairings[p].b), games, 100.0 * sum.wins[0] / games,
                    100.0 * sum.wins[1] / games, sum.undecided, average(0), average(1),
                    sum.longest[0], sum.longest[1], keyed(0), keyed(1), sum.keys[0] / seconds,
                    sum.keys[1] / seconds);
    }
    return 0;
}
