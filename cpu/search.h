// The computer opponent's search: moves tried on copies of a match with the real rules, and the
// outcomes scored by attack, points, the chain a well promises and the danger of topping out.
#pragma once

#include "rules/match.h"

#include <cstdint>
#include <vector>

// One move as a person makes it: the cursor to a row, then that row rotated some turns (negative
// to the left, positive to the right); or the well raised by hand; or nothing at all.
struct CpuMove {
    enum class Kind { Stay, Rotate, Raise };
    Kind kind = Kind::Stay;
    int row = 0;
    int turns = 0;

    friend bool operator==(const CpuMove&, const CpuMove&) = default;
};

// How far and how wide a strength looks, and what it looks for.
struct SearchSettings {
    int depth = 1;           // moves in a line: 1, or 2 for a move set up by the first
    int beamWidth = 0;       // first moves a second move is tried on
    int potentialWidth = 0;  // lines whose last well is scored by the chain one more move sets off
    int maxTurns = 4;        // rotations tried each way (4 to the left, 3 to the right at most)
    bool valueChains = true; // links past the first, each a forced rise for the other side
    int raiseBelow = 0;      // raises the well by hand, when low and quiet, below this height
    int rowReach = 0;        // rows above and below the cursor it looks at; 0 the whole well
    bool timesAttacks = false; // weighs its rises by what they do to the other well
    int blockCost = 10;        // the cost of every block standing in the well
    int keyCost = 40;          // the cost of each key a move takes: time the rises do not give
    bool holdsChains = false;  // with timesAttacks: keeps a ready chain for its promise
};

// What the player knows of the other side when it decides, from the messages it has received.
struct Situation {
    bool versus = false;
    int opponentTallest = 0;        // the tallest column of its last reported heights
    bool opponentAttacking = false; // its last report carried a chain that attacks
};

// What a line of moves brings, counted from the events of the real rules.
struct Outcome {
    Match after;
    int links = 0;   // clears set off, the first of a chain included
    int attacks = 0; // reports with a chain above 2: forced rises for the other side
    std::int64_t points = 0;
    int keys = 0;
    bool toppedOut = false;
};

struct Decision {
    CpuMove move;
    std::int64_t value = 0;
};

// Plays the move on a copy: every turn is one key release followed by the fall, the clears and
// the chain it sets off, and a quiet tick that ends the chain.
Outcome playMove(const Match& from, const CpuMove& move);
// The score of an outcome as the search ranks it.
std::int64_t scoreOutcome(const Outcome& outcome, const SearchSettings& settings);
// The best chain one more move sets off from this well, as the value of its attacks and links:
// what a quiet well promises.
std::int64_t chainPotential(const Match& match, int maxTurns);
// The rows worth rotating, and the rotations tried on each, within the settings' reach.
void candidateMoves(const Match& match, const SearchSettings& settings,
                    std::vector<CpuMove>& moves);
// The best move for the match; Stay when no move scores above keeping still. The search does not
// know the colours still to come: its copies draw new rows from a generator of their own.
Decision bestMove(const Match& match, const SearchSettings& settings,
                  const Situation& situation = Situation{});
