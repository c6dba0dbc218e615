// Two matches play each other in one process over the wire codec, with no socket: each side's
// events become messages, their bytes reach the other side in reads cut anyhow, and the received
// messages act on the other match as the versus link has them act.
#include "net/codec.h"
#include "net/match_messages.h"
#include "rules/match.h"

#include "../rules/well_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Plays two matches against each other in one process and checks that both end with the same
// story. In each step a side may press a key, then ticks; its events become messages, encoded into
// its outbox and also kept in a list. A slice of random length from each outbox then goes to the
// other side's reader, and every message completed there acts on that side's match, which may
// queue a reply. The loop runs until both sides have a result and no byte is left in an outbox or
// a reader, since only then can the lists of sent and received messages be compared.
struct Side {
    Match match;
    MessageReader reader;
    std::vector<std::uint8_t> outbox; // bytes sent and not yet read by the other side
    std::vector<Message> sent;
    std::vector<Message> received;
    std::int32_t opponentScore = 0;
    std::array<std::int32_t, HeightFields> opponentHeights{};
    int forcedRisesTaken = 0;
    int toppedOutAtStep = -1;

    void send(const Message& message) {
        std::uint8_t bytes[MaxMessageBytes];
        std::size_t count = encode(message, bytes);
        outbox.insert(outbox.end(), bytes, bytes + count);
        sent.push_back(message);
    }

    // The loss goes out as two equal messages. The receiver handles each one, so it answers with
    // two score reports; a score report draws no reply, and so the exchange dies out.
    void sendLost() {
        send(lostMessage(match.score));
        send(lostMessage(match.score));
        match.result = MatchResult::YouLose;
    }

    // What the versus game makes of a match's events.
    void forward(MatchEvents& events, int step) {
        for (const MatchEvent& event : events) {
            for (const Message& message : versusMessagesOf(event, match)) {
                send(message);
            }
            if (event.kind == MatchEventKind::ToppedOut) {
                toppedOutAtStep = step;
                match.result = MatchResult::YouLose;
            }
        }
        // Both sides share one event list, so events left in it would be forwarded again, as the
        // other side's.
        events.clear();
    }

    void handle(const Message& message) {
        received.push_back(message);
        switch (message.kind) {
        case MessageKind::ScoreReport:
            opponentScore = message.value;
            // The length beyond 2 does not matter: a chain of 2 costs nothing, while 3 and 8 each
            // cost one rise.
            if (message.chain > 2) {
                ++match.pendingRises;
                ++forcedRisesTaken;
            }
            break;
        case MessageKind::Lost:
            match.clearTimer = 0;
            opponentScore = message.value;
            match.result = MatchResult::YouWin;
            send(scoreReportMessage(match.score, match.chain));
            break;
        case MessageKind::Heights:
            for (int c = 0; c < HeightFields; ++c) {
                opponentHeights[c] = std::clamp<std::int32_t>(message.heights[c], 0, WellRows);
            }
            // Heights arriving after this side has its result are answered with the loss.
            if (match.result != MatchResult::None) {
                sendLost();
            }
            break;
        default:
            break;
        }
    }
};

// Hands the other side a read of a random length from the front of this side's outbox.
void deliver(Side& from, Side& to, std::mt19937& cutter) {
    // The cutter is drawn from only when bytes are waiting, so the cuts depend on the seed and on
    // the traffic.
    if (from.outbox.empty()) {
        return;
    }
    // The draw is 0 to 49 and is capped by what waits: with 30 bytes queued, a draw of 41 hands
    // over 30. A draw of 0 delivers nothing in this step.
    std::size_t count = std::min<std::size_t>(from.outbox.size(), cutter() % 50);
    std::vector<Message> messages;
    to.reader.feed(from.outbox.data(), count, messages);
    from.outbox.erase(from.outbox.begin(),
                      from.outbox.begin() + static_cast<std::ptrdiff_t>(count));
    for (const Message& message : messages) {
        to.handle(message);
    }
}

int sentWithChainAboveTwo(const Side& side) {
    return static_cast<int>(std::count_if(side.sent.begin(), side.sent.end(), [](const Message& m) {
        return m.kind == MessageKind::ScoreReport && m.chain > 2;
    }));
}

class TwoMatches : public ::testing::TestWithParam<unsigned> {};

TEST_P(TwoMatches, PlayToOneWinnerWithEveryMessageArrivingWhole) {
    unsigned seed = GetParam();
    Side sides[2];
    std::mt19937 players[2] = {std::mt19937(seed), std::mt19937(seed + 1000)};
    std::mt19937 cutter(seed * 7 + 3);
    for (int i = 0; i < 2; ++i) {
        seedRandom(sides[i].match, seed * 2 + static_cast<unsigned>(i));
        sides[i].match.level = static_cast<int>((seed + static_cast<unsigned>(i)) % LevelCount);
        startGame(sides[i].match);
    }
    MatchEvents events;
    int step = 0;
    // Results alone are not enough to stop on: a reply may still wait in an outbox, or half a
    // message in a reader.
    auto settled = [&] {
        return sides[0].match.result != MatchResult::None &&
               sides[1].match.result != MatchResult::None && sides[0].outbox.empty() &&
               sides[1].outbox.empty() && sides[0].reader.held() == 0 &&
               sides[1].reader.held() == 0;
    };
    while (!settled()) {
        ASSERT_LT(step, 400000) << "the game should end";
        for (int i = 0; i < 2; ++i) {
            Side& side = sides[i];
            // The player's generator is drawn from only while its match is undecided and no clear
            // runs. Ticks go on after the result.
            if (side.match.result == MatchResult::None && side.match.clearTimer == 0 &&
                players[i]() % 3 == 0) {
                pressRandomKey(side.match, players[i], events);
                side.forward(events, step);
            }
            gameTick(side.match, events);
            side.forward(events, step);
        }
        deliver(sides[0], sides[1], cutter);
        deliver(sides[1], sides[0], cutter);
        ++step;
    }

    const Side& a = sides[0];
    const Side& b = sides[1];
    EXPECT_EQ(a.received, b.sent) << "every message of b reached a whole and in order";
    EXPECT_EQ(b.received, a.sent) << "every message of a reached b whole and in order";
    EXPECT_EQ(a.forcedRisesTaken, sentWithChainAboveTwo(b));
    EXPECT_EQ(b.forcedRisesTaken, sentWithChainAboveTwo(a));
    EXPECT_EQ(a.opponentScore, b.match.score);
    EXPECT_EQ(b.opponentScore, a.match.score);
    ASSERT_TRUE(a.toppedOutAtStep >= 0 || b.toppedOutAtStep >= 0);
    if (a.toppedOutAtStep >= 0 && b.toppedOutAtStep >= 0 &&
        a.toppedOutAtStep == b.toppedOutAtStep) {
        // The game's own: two wells topping out on one tick each take the other's loss as a win.
        EXPECT_EQ(a.match.result, MatchResult::YouWin);
        EXPECT_EQ(b.match.result, MatchResult::YouWin);
        return;
    }
    // The equal-step case has returned above, so one side's topping out decides the game here.
    const Side& loser = a.toppedOutAtStep >= 0 ? a : b;
    const Side& winner = &loser == &a ? b : a;
    EXPECT_EQ(loser.match.result, MatchResult::YouLose);
    EXPECT_EQ(winner.match.result, MatchResult::YouWin);
    EXPECT_EQ(winner.toppedOutAtStep, -1);
    EXPECT_EQ(winner.opponentHeights, wellHeights(loser.match))
        << "the winner's outline is the loser's last well";
    RecordProperty("steps", step);
    RecordProperty("forcedRises", a.forcedRisesTaken + b.forcedRisesTaken);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoMatches, ::testing::Values(1u, 2u, 3u, 17u, 2026u));

} // namespace
