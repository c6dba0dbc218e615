// The versus rules on one player's match.
#include "rules/versus.h"

void takeForcedRise(Match& match) {
    if (match.pendingRises < INT32_MAX) {
        ++match.pendingRises;
    }
}

void winByPeerLoss(Match& match) {
    // Once a result is set gameTick returns early, so a running timer would never reach its end
    // unless zeroed here.
    match.clearTimer = 0;
    match.result = MatchResult::YouWin;
}

void loseToPeer(Match& match) {
    match.result = MatchResult::YouLose;
}

void endClear(Match& match) {
    match.clearTimer = 0;
}
