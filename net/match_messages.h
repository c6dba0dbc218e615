// The messages a match's events become in versus play, for the two players in one process (the
// duel of cpu/ and the codec's tests); the session sends the same through its link.
#pragma once

#include "net/codec.h"
#include "rules/match.h"

// One event's messages, in the order they are sent.
struct EventMessages {
    Message messages[2];
    int count = 0;

    const Message* begin() const { return messages; }
    const Message* end() const { return messages + count; }
};

// Reported heights are Heights and a ScoreReport of the event's score and chain, a clear's report
// is a ScoreReport, and a top-out is Lost twice with the match's score as it is now.
EventMessages versusMessagesOf(const MatchEvent& event, const Match& match);
