// The computer opponent's tournament: the ladder of strengths, each against every other, the
// strongest against a three-move beam search with a chain detector at strength 3's pace, the
// weakest against a beginner and against the timed rise alone; then each strength alone. Games in
// one process over the wire codec, faster than real time. For each pairing it prints the first
// side's win rate with its 95 % interval, and for each side the chains of three or more links a
// minute, the key gaps (median, and the 10th to 90th percentile) and the manual raises a game.
//
//   cpu_tournament [GAMES] [THREADS] [LEVEL...]   (defaults: 100 games, 4 threads, levels 1 2 4)
#include "bench/beam_player.h"
#include "cpu/duel.h"
#include "cpu/player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

enum : int { Beam = 10, Beginner = 11, Idle = 12 };
// Twenty minutes of play: a game still running then counts for neither side.
constexpr long long TickLimit = 20 * 60 * 20;
// Play alone lasts until the well tops out or five minutes have passed.
constexpr long long AloneTickLimit = 5 * 60 * 20;

// The beam plays at strength 3's pace with no slips; the beginner is a one-move greedy player at
// a key every 300 ms and 400 ms to react, as a person after ten minutes of the game.
const Strength& beamPace() {
    static const Strength pace = [] {
        Strength s = strength(3);
        s.name = "beam";
        s.slipsPerThousand = 0;
        s.craft = {}; // a search and nothing else
        return s;
    }();
    return pace;
}

const Strength& beginner() {
    static const Strength s = {
        "beginner", {300, 300, 0.0, 100, 400, 0.0, 0}, 0, {1, 0, 0, 4, false, 0, 0, false}, {}};
    return s;
}

DuelPlayer makePlayer(int who, std::uint32_t seed) {
    if (who == Idle) {
        return [](const Match&, const OpponentView&, long long) -> std::optional<PlayKey> {
            return std::nullopt;
        };
    }
    if (who == Beam) {
        return cpuAtTheKeys(std::make_shared<CpuPlayer>(
            beamPace(), seed,
            [](const Match& match, const Situation&) { return beamMove(match, BeamSettings{}); }));
    }
    return cpuAtTheKeys(
        std::make_shared<CpuPlayer>(who == Beginner ? beginner() : strength(who), seed));
}

std::string nameOf(int who) {
    switch (who) {
    case Beam:
        return "beam";
    case Beginner:
        return "beginner";
    case Idle:
        return "idle";
    default:
        return strength(who).name;
    }
}

struct Pairing {
    int a;
    int b;
    int level;
};

// What one side did over the games of a pairing.
struct SideTally {
    int wins = 0;
    long long longChains = 0;      // three or more links
    long long keyedLongChains = 0; // of those, the ones its own keys set off
    int longest = 0;
    long long raises = 0;
    std::vector<int> gaps;
};

struct Tally {
    SideTally sides[2];
    int undecided = 0;
    long long ticks = 0;
};

void addSide(const DuelSide& side, SideTally& tally) {
    for (int links : side.chains) {
        tally.longChains += links >= 3;
        tally.longest = std::max(tally.longest, links);
    }
    for (int links : side.keyedChains) {
        tally.keyedLongChains += links >= 3;
    }
    tally.raises += side.manualRaises;
    tally.gaps.insert(tally.gaps.end(), side.keyGapsMs.begin(), side.keyGapsMs.end());
}

// Game g of a pairing; the sides change places every other game.
void playGame(const Pairing& pairing, int g, Tally& tally) {
    const bool swapped = g % 2 == 1;
    const int who[2] = {swapped ? pairing.b : pairing.a, swapped ? pairing.a : pairing.b};
    DuelSide sides[2];
    // Both sides get the same colours in the two games of a pair.
    const std::uint32_t colours = static_cast<std::uint32_t>((g / 2) * 7919 + pairing.level);
    for (int i = 0; i < 2; ++i) {
        sides[i].level = pairing.level;
        sides[i].seed = colours + static_cast<std::uint32_t>((i ^ swapped) * 104729);
        sides[i].player = makePlayer(who[i], static_cast<std::uint32_t>(g * 31 + i) ^ 0x9E3779B9u);
    }
    DuelResult result = playDuel(sides, TickLimit);
    for (int i = 0; i < 2; ++i) {
        const int slot = (i == 0) != swapped ? 0 : 1; // 0 for pairing.a
        tally.sides[slot].wins += result.winner == i;
        addSide(sides[i], tally.sides[slot]);
    }
    tally.undecided += result.winner < 0;
    tally.ticks = result.ticks;
}

// Wilson's 95 % interval of a rate.
void interval(int wins, int games, double* low, double* high) {
    const double z = 1.96;
    const double n = games;
    const double p = wins / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    *low = std::max(0.0, centre - half);
    *high = std::min(1.0, centre + half);
}

int percentile(std::vector<int>& values, int percent) {
    if (values.empty()) {
        return 0;
    }
    std::size_t at = values.size() * static_cast<std::size_t>(percent) / 100;
    at = std::min(at, values.size() - 1);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

std::string pace(SideTally& side) {
    if (side.gaps.empty()) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d (%d-%d)", percentile(side.gaps, 50),
                  percentile(side.gaps, 10), percentile(side.gaps, 90));
    return text;
}

template <typename Job> void runAll(std::size_t count, int threads, Job job) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++) {
                job(i);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void printPairings(const std::vector<Pairing>& pairings, std::vector<Tally>& tallies, int games) {
    std::printf("%-10s %-8s %-8s %5s %-20s %4s | %-10s %-10s | %-8s %-8s | %-15s %-15s | %-6s "
                "%-6s\n",
                "level", "A", "B", "games", "A wins (95 %)", "none", "A 3+/min", "B 3+/min",
                "A long", "B long", "A gap ms", "B gap ms", "A rais", "B rais");
    for (std::size_t p = 0; p < pairings.size(); ++p) {
        Tally sum;
        double minutes = 0;
        for (int g = 0; g < games; ++g) {
            Tally& t = tallies[p * games + g];
            for (int i = 0; i < 2; ++i) {
                SideTally& to = sum.sides[i];
                const SideTally& from = t.sides[i];
                to.wins += from.wins;
                to.longChains += from.longChains;
                to.longest = std::max(to.longest, from.longest);
                to.raises += from.raises;
                to.gaps.insert(to.gaps.end(), from.gaps.begin(), from.gaps.end());
            }
            sum.undecided += t.undecided;
            minutes += t.ticks / 1200.0;
        }
        double low = 0;
        double high = 0;
        interval(sum.sides[0].wins, games, &low, &high);
        char wins[32];
        std::snprintf(wins, sizeof wins, "%3.0f %% (%2.0f-%3.0f)", 100.0 * sum.sides[0].wins / games,
                      100 * low, 100 * high);
        std::printf("%-10s %-8s %-8s %5d %-20s %4d | %-10.2f %-10.2f | %-8d %-8d | %-15s %-15s | "
                    "%-6.1f %-6.1f\n",
                    LevelTable[pairings[p].level].name, nameOf(pairings[p].a).c_str(),
                    nameOf(pairings[p].b).c_str(), games, wins, sum.undecided,
                    sum.sides[0].longChains / minutes, sum.sides[1].longChains / minutes,
                    sum.sides[0].longest, sum.sides[1].longest, pace(sum.sides[0]).c_str(),
                    pace(sum.sides[1]).c_str(), static_cast<double>(sum.sides[0].raises) / games,
                    static_cast<double>(sum.sides[1].raises) / games);
    }
}

void printAlone(const std::vector<int>& levels, int games, int threads) {
    struct Alone {
        SideTally side;
        double minutes = 0;
    };
    std::vector<std::pair<int, int>> runs; // strength, level
    for (int level : levels) {
        for (int s = 1; s <= StrengthCount; ++s) {
            runs.push_back({s, level});
        }
    }
    std::vector<Alone> alone(runs.size() * static_cast<std::size_t>(games));
    runAll(alone.size(), threads, [&](std::size_t i) {
        const auto [s, level] = runs[i / games];
        DuelSide side;
        side.level = level;
        side.seed = static_cast<std::uint32_t>(i * 2654435761u + 1);
        side.player = makePlayer(s, static_cast<std::uint32_t>(i) ^ 0x85EBCA6Bu);
        alone[i].minutes = playAlone(side, AloneTickLimit) / 1200.0;
        addSide(side, alone[i].side);
    });
    std::printf("\nalone, up to 5 minutes a game, %d games each\n", games);
    std::printf("%-10s %-8s %-10s %-12s %-6s %-15s %-12s %s\n", "level", "strength", "3+/min",
                "keyed 3+/min", "long", "gap ms", "raises/game", "minutes played");
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SideTally sum;
        double minutes = 0;
        for (int g = 0; g < games; ++g) {
            const Alone& a = alone[r * games + g];
            sum.longChains += a.side.longChains;
            sum.keyedLongChains += a.side.keyedLongChains;
            sum.longest = std::max(sum.longest, a.side.longest);
            sum.raises += a.side.raises;
            sum.gaps.insert(sum.gaps.end(), a.side.gaps.begin(), a.side.gaps.end());
            minutes += a.minutes;
        }
        std::printf("%-10s %-8s %-10.2f %-12.2f %-6d %-15s %-12.1f %.2f\n",
                    LevelTable[runs[r].second].name, strength(runs[r].first).name,
                    sum.longChains / minutes, sum.keyedLongChains / minutes, sum.longest,
                    pace(sum).c_str(),
                    static_cast<double>(sum.raises) / games, minutes / games);
    }
}

} // namespace

int main(int argc, char** argv) {
    int games = argc > 1 ? std::atoi(argv[1]) : 100;
    int threads = argc > 2 ? std::atoi(argv[2]) : 4;
    std::vector<int> levels;
    for (int at = 3; at < argc; ++at) {
        levels.push_back(std::atoi(argv[at]));
    }
    if (levels.empty()) {
        levels = {1, 2, 4};
    }
    bool fine = games > 0 && threads > 0;
    for (int level : levels) {
        fine = fine && level >= 0 && level < LevelCount;
    }
    if (!fine) {
        std::fprintf(stderr, "usage: cpu_tournament [GAMES] [THREADS] [LEVEL...]\n");
        return 2;
    }
    std::vector<Pairing> pairings;
    for (int level : levels) {
        for (int a = 1; a <= StrengthCount; ++a) {
            for (int b = a + 1; b <= StrengthCount; ++b) {
                pairings.push_back({b, a, level});
            }
        }
        pairings.push_back({StrongestStrength, Beam, level});
        pairings.push_back({3, Beam, level});
        pairings.push_back({Beginner, 1, level});
        pairings.push_back({1, Idle, level});
    }
    std::vector<Tally> tallies(pairings.size() * static_cast<std::size_t>(games));
    runAll(tallies.size(), threads, [&](std::size_t i) {
        playGame(pairings[i / games], static_cast<int>(i % games), tallies[i]);
    });
    printPairings(pairings, tallies, games);
    printAlone(levels, std::max(10, games / 5), threads);
    return 0;
}
