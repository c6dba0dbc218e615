// One 50 ms step of a running game: the clear animation, falling, forced and timed rises.
#include "rules/game_state.h"
#include "rules/rules.h"

enum : int { ClearAnimationTicks = 8, RisesPerSpeedUp = 10 };

void gameTick() {
    if (game.screen != Playing) {
        return;
    }
    if (game.clearTimer > 0) {
        ++game.clearTimer;
        if (game.clearTimer > ClearAnimationTicks) {
            game.clearTimer = 0;
            removeClearedBlocks();
        }
        return;
    }
    if (game.falling > 0) {
        gravityStep();
        return;
    }
    if (game.pendingRises > 0) {
        riseOneRow();
        --game.pendingRises;
        return;
    }
    // A quiet tick: the only place a chain ends and the only ticks that count down.
    game.chain = 1;
    --game.riseCountdown;
    if (game.riseCountdown > 0) {
        return;
    }
    riseOneRow();
    ++game.risesSinceSpeedUp;
    if (game.risesSinceSpeedUp >= RisesPerSpeedUp) {
        // The shorter interval first applies to the countdown the next rise starts.
        --game.riseInterval;
        if (game.riseInterval < game.minRiseInterval) {
            game.riseInterval = game.minRiseInterval;
        }
        game.risesSinceSpeedUp = 0;
    }
}
