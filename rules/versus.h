// The versus rules on one player's match: what the opponent's messages do to it and whether a
// clear of one's own attacks. The Session, the computer's in-process duel and the view share them.
#pragma once

#include "rules/match.h"

#include <cstdint>

// Whether a clear with this chain (already doubled) makes the opponent's well rise by a row: the
// second and later links of a chain do.
inline bool chainAttacks(std::int32_t chain) {
    return chain > 2;
}

// The opponent's attack: one more forced rise owed, a flood of them never overflowing the count.
void takeForcedRise(Match& match);
// The opponent lost: this match wins, and a clear animation under way ends with it. The game's
// own behaviour: neither the screen nor the result is looked at first.
void winByPeerLoss(Match& match);
// This match's top-out as the opponent hears of it: it has lost.
void loseToPeer(Match& match);
// A clear animation under way ends, as leaving the playing screen ends it: no tick would end it
// off that screen, and every key would be dropped.
void endClear(Match& match);
