// One 50 ms step of a running match: the clear animation, falling, forced and timed rises.
#include "rules/match.h"

namespace {

enum : int { ClearAnimationTicks = 8, RisesPerSpeedUp = 10 };

} // namespace

void gameTick(Match& match, MatchEvents& events) {
    if (match.result != MatchResult::None) {
        return;
    }
    if (match.clearTimer > 0) {
        ++match.clearTimer;
        if (match.clearTimer > ClearAnimationTicks) {
            match.clearTimer = 0;
            removeClearedBlocks(match);
        }
        return;
    }
    if (match.falling > 0) {
        gravityStep(match, events);
        return;
    }
    if (match.pendingRises > 0) {
        riseOneRow(match, events);
        --match.pendingRises;
        return;
    }
    // A quiet tick: the only place a chain ends and the only ticks that count down.
    match.chain = 1;
    --match.riseCountdown;
    if (match.riseCountdown > 0) {
        return;
    }
    riseOneRow(match, events);
    ++match.risesSinceSpeedUp;
    if (match.risesSinceSpeedUp >= RisesPerSpeedUp) {
        // The shorter interval first applies to the countdown the next rise starts.
        --match.riseInterval;
        if (match.riseInterval < match.minRiseInterval) {
            match.riseInterval = match.minRiseInterval;
        }
        match.risesSinceSpeedUp = 0;
    }
}
