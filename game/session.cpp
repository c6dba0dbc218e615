// The rules on the session's match, with their events forwarded as the game has them.
#include "shell/session.h"

#include "shell/event_log.h"
#include "shell/versus.h"

namespace {

// The events of one operation, forwarded once it has returned.
void forwardAndClear(Session& session, MatchEvents& events) {
    forwardMatchEvents(session, events);
    events.clear();
}

} // namespace

void forwardMatchEvents(Session& session, const MatchEvents& events) {
    for (const MatchEvent& event : events) {
        switch (event.kind) {
        case MatchEventKind::HeightsReported:
            reportHeightsOf(session, session.link.peerSocket, event.heights, event.score,
                            event.chain);
            break;
        case MatchEventKind::ClearBegan:
            sendScoreReportOf(session, session.link.peerSocket, event.score, event.chain);
            break;
        case MatchEventKind::ToppedOut:
            session.screen = Screen::Finished;
            sendLost(session, session.link.peerSocket);
            break;
        }
    }
}

void startGame(Session& session) {
    startGame(session.match);
    for (int c = 0; c < WellColumns; ++c) {
        session.opponentHeights[c] = 0;
    }
    session.opponentScore = 0;
    clearLog(session);
}

void gravityStep(Session& session) {
    MatchEvents events;
    gravityStep(session.match, events);
    forwardAndClear(session, events);
}

void riseOneRow(Session& session) {
    MatchEvents events;
    riseOneRow(session.match, events);
    forwardAndClear(session, events);
}

void findMatches(Session& session) {
    MatchEvents events;
    findMatches(session.match, events);
    forwardAndClear(session, events);
}

void gameTick(Session& session) {
    if (session.screen != Screen::Playing) {
        return;
    }
    MatchEvents events;
    gameTick(session.match, events);
    forwardAndClear(session, events);
}
