// The messages a match's events become in versus play.
#include "net/match_messages.h"

// Fills a fixed pair of messages from one event and returns it by value; count limits what
// iteration sees, so a kind matching no case gives an empty range.
EventMessages versusMessagesOf(const MatchEvent& event, const Match& match) {
    EventMessages out;
    switch (event.kind) {
    case MatchEventKind::HeightsReported:
        out.messages[0] = heightsMessage(event.heights);
        out.messages[1] = scoreReportMessage(event.score, event.chain);
        out.count = 2;
        break;
    case MatchEventKind::ClearBegan:
        out.messages[0] = scoreReportMessage(event.score, event.chain);
        out.count = 1;
        break;
    case MatchEventKind::ToppedOut:
        // Unlike the reports, this reads the match and not the event, so converting late could
        // give a different score.
        out.messages[0] = lostMessage(match.score);
        out.messages[1] = lostMessage(match.score);
        out.count = 2;
        break;
    }
    return out;
}
