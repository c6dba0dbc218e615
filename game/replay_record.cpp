// The recorder of the game under way.
#include "game/replay_record.h"

void ReplayRecorder::begin(const ReplayStart& start) {
    replay_ = Replay{};
    replay_.start = start;
    active_ = true;
    readRecorded_ = false;
    // A game can begin in the middle of a read, between beginRead and endRead. This flag then
    // sends the rest of that read's messages to startRead, as they belong to the start and not to
    // a later event.
    inStartRead_ = readOpen_;
    ticks_ = 0;
    sends_ = 0;
}

// Stamps the event with the ticks counted so far: 0 before the first tick(), 3 after the third.
// The reference holds only until the next add, which may move the vector's elements, so callers
// fill it at once.
ReplayEvent& ReplayRecorder::add(ReplayEventKind kind) {
    ReplayEvent& event = replay_.events.emplace_back();
    event.kind = kind;
    event.tick = ticks_;
    return event;
}

void ReplayRecorder::key(Key key) {
    if (active_) {
        add(ReplayEventKind::Key).key = key;
    }
}

void ReplayRecorder::beginRead() {
    readOpen_ = true;
    readRecorded_ = false;
}

void ReplayRecorder::message(const Message& message) {
    if (!active_ || !readOpen_) {
        return;
    }
    std::uint8_t bytes[MaxMessageBytes];
    const std::size_t count = encode(message, bytes);
    if (inStartRead_) {
        replay_.start.startRead.insert(replay_.start.startRead.end(), bytes, bytes + count);
        return;
    }
    // The read's first message opens the event, so a read that brings none leaves no empty event.
    // Two messages in one read give one event with their bytes joined in order.
    if (!readRecorded_) {
        add(ReplayEventKind::Received);
        readRecorded_ = true;
    }
    // The read's event has to be the last one still, so no other event may be added between two
    // messages of a read.
    std::vector<std::uint8_t>& kept = replay_.events.back().bytes;
    kept.insert(kept.end(), bytes, bytes + count);
}

void ReplayRecorder::endRead() {
    readOpen_ = false;
    readRecorded_ = false;
    inStartRead_ = false;
}

void ReplayRecorder::link(const std::vector<LinkEvent>& events) {
    if (!active_) {
        return;
    }
    std::vector<ReplayLinkEvent> kept;
    for (const LinkEvent& event : events) {
        ReplayLinkEvent one;
        if (replayLinkEventOf(event, one)) {
            kept.push_back(one);
        }
    }
    // A notification holding only reports the file has no code for, such as Message, adds no
    // event.
    if (!kept.empty()) {
        add(ReplayEventKind::Connection).link = std::move(kept);
    }
}

void ReplayRecorder::command(Command command) {
    if (active_) {
        add(ReplayEventKind::Command).command = command;
    }
}

void ReplayRecorder::peerLost(std::uint32_t sendIndex) {
    if (active_) {
        add(ReplayEventKind::PeerLost).sendIndex = sendIndex;
    }
}

void ReplayRecorder::takeControl() {
    if (active_) {
        add(ReplayEventKind::TakeControl);
    }
}

Replay ReplayRecorder::finish(ReplayEnding ending, std::int32_t finalScore) {
    active_ = false;
    replay_.ending = ending;
    replay_.endTick = ticks_;
    replay_.finalScore = finalScore;
    // A moved-from Replay has no promised contents, so a fresh one takes its place and replay()
    // gives an empty recording until the next begin.
    Replay done = std::move(replay_);
    replay_ = Replay{};
    return done;
}

bool replayLinkEventOf(const LinkEvent& event, ReplayLinkEvent& kept) {
    switch (event.kind) {
    case LinkEventKind::Accepted:
        kept.kind = ReplayLinkKind::Accepted;
        break;
    case LinkEventKind::SecondClientClosed:
        kept.kind = ReplayLinkKind::SecondClientClosed;
        break;
    case LinkEventKind::Connected:
        kept.kind = ReplayLinkKind::Connected;
        break;
    case LinkEventKind::Closed:
        kept.kind = ReplayLinkKind::Closed;
        break;
    case LinkEventKind::Failed:
        kept.kind = ReplayLinkKind::Failed;
        break;
    case LinkEventKind::LookedUp:
        kept.kind = ReplayLinkKind::LookedUp;
        break;
    case LinkEventKind::Connecting:
        kept.kind = ReplayLinkKind::Connecting;
        break;
    default:
        return false;
    }
    // Server is kept as 0 and the other side as 1; linkEventOf reads 0 as Server and anything else
    // as Client. The socket is not kept, so linkEventOf gets one from its caller.
    kept.side = event.side == SocketSide::Server ? 0 : 1;
    kept.step = static_cast<std::uint8_t>(event.step);
    kept.code = event.code;
    return true;
}

LinkEvent linkEventOf(const ReplayLinkEvent& kept, SocketHandle socket) {
    LinkEvent event;
    switch (kept.kind) {
    case ReplayLinkKind::Accepted:
        event.kind = LinkEventKind::Accepted;
        break;
    case ReplayLinkKind::SecondClientClosed:
        event.kind = LinkEventKind::SecondClientClosed;
        break;
    case ReplayLinkKind::Connected:
        event.kind = LinkEventKind::Connected;
        break;
    case ReplayLinkKind::Closed:
        event.kind = LinkEventKind::Closed;
        break;
    case ReplayLinkKind::Failed:
        event.kind = LinkEventKind::Failed;
        break;
    case ReplayLinkKind::LookedUp:
        event.kind = LinkEventKind::LookedUp;
        break;
    case ReplayLinkKind::Connecting:
        event.kind = LinkEventKind::Connecting;
        break;
    }
    event.side = kept.side == 0 ? SocketSide::Server : SocketSide::Client;
    event.socket = socket;
    event.step = static_cast<LinkStep>(kept.step);
    event.code = kept.code;
    return event;
}
