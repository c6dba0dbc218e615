// The one definition of the game state, and the rules on its match with their events forwarded.
#include "shell/game_state.h"

#include "net/wire.h"
#include "shell/event_log.h"

// Owns the program's one game record and runs the match rules on it. Each wrapper for a rule that
// can raise events gives it a fresh event list, lets it finish changing game.match, then passes
// the events on in order to the peer socket; a top-out also moves the game to the finished screen.
GameState game;

namespace {

// The events of one operation, forwarded once it has returned.
void forwardAndClear(MatchEvents& events) {
    forwardMatchEvents(events);
    events.clear();
}

} // namespace

void forwardMatchEvents(const MatchEvents& events) {
    for (const MatchEvent& event : events) {
        switch (event.kind) {
        case MatchEventKind::HeightsReported:
            reportHeightsOf(game.peerSocket, event.heights, event.score, event.chain);
            break;
        case MatchEventKind::ClearBegan:
            sendScoreReportOf(game.peerSocket, event.score, event.chain);
            break;
        case MatchEventKind::ToppedOut:
            game.screen = Screen::Finished;
            sendLost(game.peerSocket);
            break;
        }
    }
}

void startGame() {
    startGame(game.match);
    // The opponent's heights and score restart with the player's match, while opponentLevel keeps
    // its value.
    for (int c = 0; c < WellColumns; ++c) {
        game.opponentHeights[c] = 0;
    }
    game.opponentScore = 0;
    clearLog();
}

void gravityStep() {
    MatchEvents events;
    gravityStep(game.match, events);
    forwardAndClear(events);
}

void riseOneRow() {
    MatchEvents events;
    riseOneRow(game.match, events);
    forwardAndClear(events);
}

void findMatches() {
    MatchEvents events;
    findMatches(game.match, events);
    forwardAndClear(events);
}

void gameTick() {
    // Off the playing screen a tick leaves the match untouched, so a running clear timer does not
    // count down there.
    if (game.screen != Screen::Playing) {
        return;
    }
    MatchEvents events;
    gameTick(game.match, events);
    forwardAndClear(events);
}
