// Two matches playing each other over the wire codec, as the versus game joins them.
#include "cpu/duel.h"

#include "net/codec.h"
#include "net/match_messages.h"
#include "rules/versus.h"

#include <algorithm>
#include <bit>

namespace {

enum : int { TickMs = 50 };

struct Wire {
    MessageReader reader;
    std::vector<std::uint8_t> bytes; // sent and not yet read by the other side
};

struct Table {
    DuelSide& side;
    Wire& out;
    int links = 0;      // of the chain under way
    bool keyed = false; // whether a key of the player set it off

    void send(const Message& message) {
        std::uint8_t buffer[MaxMessageBytes];
        std::size_t count = encode(message, buffer);
        out.bytes.insert(out.bytes.end(), buffer, buffer + count);
    }
    void sendLost() {
        send(lostMessage(side.match.score));
        send(lostMessage(side.match.score));
        side.match.result = MatchResult::YouLose;
    }
    void endChain() {
        if (links > 0) {
            side.chains.push_back(links);
            if (keyed) {
                side.keyedChains.push_back(links);
            }
        }
        links = 0;
        keyed = false;
    }
    // What the versus game makes of the match's events, with the chains counted as they go.
    void forward(MatchEvents& events, bool fromKey = false) {
        for (const MatchEvent& event : events) {
            if (event.kind == MatchEventKind::ClearBegan) {
                if (event.chain == 2) {
                    endChain();
                    keyed = fromKey;
                }
                if (event.chain >= 2) {
                    links = std::bit_width(static_cast<std::uint32_t>(event.chain)) - 1;
                }
            }
            for (const Message& message : versusMessagesOf(event, side.match)) {
                send(message);
            }
            if (event.kind == MatchEventKind::ToppedOut) {
                loseToPeer(side.match);
            }
        }
        events.clear();
    }
    void takeRise() {
        std::int32_t owed = side.match.pendingRises;
        takeForcedRise(side.match);
        side.forcedRisesTaken += side.match.pendingRises - owed;
    }
    // What a received message does to this side, as the versus link has it.
    void handle(const Message& message) {
        switch (message.kind) {
        case MessageKind::ScoreReport:
            if (chainAttacks(message.chain)) {
                takeRise();
            }
            break;
        case MessageKind::Lost:
            winByPeerLoss(side.match);
            send(scoreReportMessage(side.match.score, side.match.chain));
            break;
        case MessageKind::Heights:
            if (side.match.result != MatchResult::None) {
                sendLost();
            }
            break;
        case MessageKind::Attack:
            takeRise();
            break;
        default:
            break;
        }
    }
};

void deliver(Wire& from, Table& to) {
    std::vector<Message> messages;
    from.reader.feed(from.bytes.data(), from.bytes.size(), messages);
    from.bytes.clear();
    for (const Message& message : messages) {
        to.handle(message);
    }
}

} // namespace

std::optional<PlayKey> RandomKeys::operator()(const Match&, long long nowMs) {
    if (nowMs - lastKeyAt_ < intervalMs_) {
        return std::nullopt;
    }
    lastKeyAt_ = nowMs;
    return static_cast<PlayKey>(random_() % 4);
}

DuelResult playDuel(DuelSide (&sides)[2], long long tickLimit) {
    Wire wires[2];
    Table tables[2] = {{sides[0], wires[0]}, {sides[1], wires[1]}};
    for (DuelSide& side : sides) {
        side.match = Match{};
        seedRandom(side.match, side.seed);
        side.match.level = side.level;
        startGame(side.match);
        side.keys = 0;
        side.forcedRisesTaken = 0;
        side.chains.clear();
        side.keyedChains.clear();
    }
    MatchEvents events;
    DuelResult result;
    auto running = [&] {
        return sides[0].match.result == MatchResult::None &&
               sides[1].match.result == MatchResult::None;
    };
    for (; result.ticks < tickLimit && running(); ++result.ticks) {
        const long long now = result.ticks * TickMs;
        for (Table& table : tables) {
            Match& match = table.side.match;
            if (match.result != MatchResult::None) {
                continue;
            }
            std::optional<PlayKey> key = table.side.player(match, now);
            // A release during the clear animation is dropped, as the game drops it.
            if (key && match.clearTimer == 0) {
                playKey(match, *key, events);
                ++table.side.keys;
                table.forward(events, true);
            }
            gameTick(match, events);
            if (match.chain == 1) {
                table.endChain();
            }
            table.forward(events);
        }
        deliver(wires[0], tables[1]);
        deliver(wires[1], tables[0]);
    }
    // The last messages in flight: the loser's Lost and the winner's answer.
    for (int round = 0; round < 3; ++round) {
        deliver(wires[0], tables[1]);
        deliver(wires[1], tables[0]);
    }
    for (int i = 0; i < 2; ++i) {
        tables[i].endChain();
        sides[i].result = sides[i].match.result;
    }
    if (sides[0].result == MatchResult::YouWin && sides[1].result == MatchResult::YouLose) {
        result.winner = 0;
    } else if (sides[1].result == MatchResult::YouWin && sides[0].result == MatchResult::YouLose) {
        result.winner = 1;
    }
    return result;
}
