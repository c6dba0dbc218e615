// One player's match: the well, its pace, colours, score and chain, and the rules that play it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

enum : int { WellColumns = 8, WellRows = 13, OverflowRow = 12, TopWellRow = 11 };

// A grid of the well, indexed (column, row): column 0 at the left, row 0 at the bottom, row 12 the
// overflow row above the well.
typedef std::int32_t Playfield[WellColumns][WellRows];

// How a match ended; None while it runs.
enum class MatchResult : std::int32_t { None = 0, GameOver = 1, YouWin = 2, YouLose = 3 };

struct LevelParameters {
    const char* name;
    std::int32_t colourCount;
    std::int32_t riseInterval;
    std::int32_t minRiseInterval;
};

enum : int { LevelCount = 5 };
extern const LevelParameters LevelTable[LevelCount];

// The largest score; a clear that would pass it leaves the score here.
inline constexpr std::int32_t MaxScore = 2147483647;
// The chain doubles with each clear while it is below this, and stays once it is not.
inline constexpr std::int32_t MaxDoublingChain = 1 << 30;

// A copyable value: two matches in one process play apart from each other. Every count is a
// 32-bit signed integer, as the game keeps them.
struct Match {
    Playfield cells{};   // -1 or 0 an empty cell, 1..6 a block of that colour
    Playfield marks{};   // 1 a block of a clearing group, more the anchor carrying its points
    Playfield visited{}; // the flood fill's scratch grid
    std::int32_t cursor = 0;
    std::int32_t level = 0;
    std::int32_t colourCount = 0;
    std::int32_t riseInterval = 0;
    std::int32_t minRiseInterval = 0;
    std::int32_t riseCountdown = 0;
    std::int32_t risesSinceSpeedUp = 0;
    std::int32_t pendingRises = 0; // forced rises owed to the opponent's clears
    std::int32_t chain = 0;
    std::int32_t score = 0;
    std::int32_t clearTimer = 0; // ticks into the clear animation, 0 when none runs
    std::int32_t falling = 0;
    MatchResult result = MatchResult::None;
    std::uint32_t randomState = 1; // the block colour generator, 1 until it is seeded
};

// What the outside must hear of, in the order it happened.
enum class MatchEventKind : std::int32_t {
    HeightsReported, // the well settled or rose: its column heights, score and chain
    ClearBegan,      // groups were found: the score with their points, the chain already doubled
    ToppedOut,       // a rise pushed a block out of the top row: the final score
};

struct MatchEvent {
    MatchEventKind kind;
    std::int32_t score;
    std::int32_t chain;
    std::array<std::int32_t, WellColumns> heights; // HeightsReported only
};

// The operations append their events here; the caller forwards and clears them.
using MatchEvents = std::vector<MatchEvent>;

// Levels and colours.
void startGame(Match& match);
void seedRandom(Match& match, std::uint32_t seed);
int nextRandom(Match& match);
double randomFraction(Match& match);
int randomColour(Match& match);

// The keys that act in play.
enum class PlayKey : std::int32_t { Up, Down, Left, Right };

// Moves, gravity and rising.
// What a release of the key does in play: Left and Right rotate the cursor's row and start the
// fall, Up and Down move the cursor, and Down on the bottom row raises the well instead, which
// carries the cursor up to row 1.
void playKey(Match& match, PlayKey key, MatchEvents& events);
void rotateRowLeft(Match& match, int row);
void rotateRowRight(Match& match, int row);
void gravityStep(Match& match, MatchEvents& events);
void riseOneRow(Match& match, MatchEvents& events);
// How many blocks stand without a gap from row 0 up in each column.
std::array<std::int32_t, WellColumns> wellHeights(const Match& match);

// Matching and scoring.
int floodCount(Match& match, int colour, int column, int row);
void removeClearedBlocks(Match& match);
void findMatches(Match& match, MatchEvents& events);

// One 50 ms step of a running match; a match with a result does nothing.
void gameTick(Match& match, MatchEvents& events);
