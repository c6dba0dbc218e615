// Two matches playing each other over the wire codec, as the versus game joins them.
#include "cpu/duel.h"

#include "net/codec.h"
#include "net/match_messages.h"
#include "rules/versus.h"

#include <algorithm>
#include <bit>

namespace {

// The players are asked for a key every KeyStepMs, so that their keys keep their own times
// between the game's 50 ms ticks.
enum : int { TickMs = 50, KeyStepMs = 10 };

// What the other side's messages tell of it, as the Session keeps it.
void hearOpponent(OpponentView& view, const Message& message) {
    if (message.kind == MessageKind::Heights) {
        for (int c = 0; c < WellColumns; ++c) {
            view.heights[c] = message.heights[c];
        }
    } else if (message.kind == MessageKind::ScoreReport) {
        view.chain = message.chain;
    }
}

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
        hearOpponent(side.opponent, message);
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

DuelPlayer cpuAtTheKeys(const std::shared_ptr<CpuPlayer>& player) {
    return [player](const Match& match, const OpponentView& opponent, long long nowMs) {
        return player->next(match, opponent, nowMs);
    };
}

std::optional<PlayKey> RandomKeys::operator()(const Match&, const OpponentView&, long long nowMs) {
    if (nowMs - lastKeyAt_ < intervalMs_) {
        return std::nullopt;
    }
    lastKeyAt_ = nowMs;
    return static_cast<PlayKey>(random_() % 4);
}

namespace {

void prepare(DuelSide& side, bool versus) {
    side.match = Match{};
    seedRandom(side.match, side.seed);
    side.match.level = side.level;
    startGame(side.match);
    side.keys = 0;
    side.manualRaises = 0;
    side.forcedRisesTaken = 0;
    side.chains.clear();
    side.keyedChains.clear();
    side.keyGapsMs.clear();
    side.opponent = OpponentView{};
    side.opponent.versus = versus;
}

// The keys a side's player releases in the step of the game's clock that begins at nowMs.
void askForKey(Table& table, long long nowMs, long long& lastKeyAt, MatchEvents& events) {
    DuelSide& side = table.side;
    Match& match = side.match;
    if (match.result != MatchResult::None) {
        return;
    }
    std::optional<PlayKey> key = side.player(match, side.opponent, nowMs);
    // A release during the clear animation is dropped, as the game drops it.
    if (!key || match.clearTimer != 0) {
        return;
    }
    side.manualRaises += *key == PlayKey::Down && match.cursor == 0;
    if (side.keys > 0) {
        side.keyGapsMs.push_back(static_cast<int>(nowMs - lastKeyAt));
    }
    lastKeyAt = nowMs;
    playKey(match, *key, events);
    ++side.keys;
    table.forward(events, true);
}

void tick(Table& table, MatchEvents& events) {
    Match& match = table.side.match;
    if (match.result != MatchResult::None) {
        return;
    }
    gameTick(match, events);
    if (match.chain == 1) {
        table.endChain();
    }
    table.forward(events);
}

} // namespace

DuelResult playDuel(DuelSide (&sides)[2], long long tickLimit) {
    Wire wires[2];
    Table tables[2] = {{sides[0], wires[0]}, {sides[1], wires[1]}};
    for (DuelSide& side : sides) {
        prepare(side, true);
    }
    MatchEvents events;
    DuelResult result;
    long long lastKeyAt[2] = {0, 0};
    auto running = [&] {
        return sides[0].match.result == MatchResult::None &&
               sides[1].match.result == MatchResult::None;
    };
    for (; result.ticks < tickLimit && running(); ++result.ticks) {
        const long long now = result.ticks * TickMs;
        for (long long at = now; at < now + TickMs; at += KeyStepMs) {
            for (int i = 0; i < 2; ++i) {
                askForKey(tables[i], at, lastKeyAt[i], events);
            }
        }
        for (Table& table : tables) {
            tick(table, events);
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

long long playAlone(DuelSide& side, long long tickLimit) {
    Wire wire;
    Table table{side, wire};
    prepare(side, false);
    MatchEvents events;
    long long lastKeyAt = 0;
    long long ticks = 0;
    for (; ticks < tickLimit && side.match.result == MatchResult::None; ++ticks) {
        const long long now = ticks * TickMs;
        for (long long at = now; at < now + TickMs; at += KeyStepMs) {
            askForKey(table, at, lastKeyAt, events);
        }
        tick(table, events);
        wire.bytes.clear();
    }
    table.endChain();
    side.result = side.match.result;
    return ticks;
}
