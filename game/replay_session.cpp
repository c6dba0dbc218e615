// The Session's replays: the recording of every game from its start to its end, kept on the
// shelf, and the playing of a recorded game's events in place of the player's and the peer's.
#include "game/session.h"

#include "game/key_bindings.h"
#include "game/options.h"

#include <cstdio>
#include <string>

namespace {

// The socket a replayed report names: no socket the link holds.
constexpr SocketHandle ReplaySocket = 1;

const char* modeName(PlayMode mode) {
    switch (mode) {
    case PlayMode::Server:
        return "server";
    case PlayMode::Client:
        return "client";
    default:
        return "single";
    }
}

// The range is checked before LevelTable is indexed; a level outside it is named by its number, so
// LevelCount + 1 still gives a usable name.
std::string levelName(std::int32_t level) {
    if (level < 0 || level >= LevelCount) {
        return "level-" + std::to_string(level);
    }
    std::string name;
    for (const char* at = LevelTable[level].name; *at != '\0'; ++at) {
        const char c = *at;
        // Only ASCII capitals and spaces change, so "Deep Sea" would become "deep-sea"; other
        // bytes stay as they are.
        name += c == ' ' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return name;
}

} // namespace

void Session::onWindowClosed() {
    if (recorder_.active()) {
        finishRecording(ReplayEnding::WindowClosed);
    }
}

void Session::beginRecording() {
    // The recorder's begin drops what it holds, so a recording still open is finished first, as a
    // game that was left.
    if (recorder_.active()) {
        finishRecording(ReplayEnding::Left);
    }
    ReplayStart start;
    start.programVersion = GameVersion;
    start.mode = state_.mode == PlayMode::None ? PlayMode::Single : state_.mode;
    const Match& match = state_.match;
    start.level = match.level;
    // startReplay puts this value back through seedRandom before it calls startGame, so it has to
    // be read before the new game draws a random number; otherwise the replay would draw others.
    start.seed = match.randomState;
    start.opponentLevel = state_.opponentLevel;
    start.chain = match.chain;
    start.clearTimer = match.clearTimer;
    start.falling = match.falling;
    start.minRiseInterval = match.minRiseInterval;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            // Only marks that are not zero are listed. startReplay writes them over a fresh
            // SessionState and leaves the other cells alone.
            if (match.marks[c][r] != 0) {
                start.marks.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r),
                                       match.marks[c][r]});
            }
        }
    }
    recorder_.begin(start);
}

// Closes the recording once a handler has taken the screen away from Playing. Only the Finished
// screen has a result to tell: a win, a loss, or else ToppedOut; another screen means the game was
// left.
void Session::afterHandler() {
    if (!recorder_.active() || state_.screen == Screen::Playing) {
        return;
    }
    ReplayEnding ending = ReplayEnding::Left;
    if (state_.screen == Screen::Finished) {
        switch (state_.match.result) {
        case MatchResult::YouWin:
            ending = ReplayEnding::Won;
            break;
        case MatchResult::YouLose:
            ending = ReplayEnding::Lost;
            break;
        default:
            ending = ReplayEnding::ToppedOut;
            break;
        }
    }
    finishRecording(ending);
}

void Session::finishRecording(ReplayEnding ending) {
    // Mode and level are read first because finish empties the recorder. They are those of the
    // start: a game begun as Client and then continued alone is still shelved as "client".
    const PlayMode mode = recorder_.replay().start.mode;
    const std::int32_t level = recorder_.replay().start.level;
    Replay replay = recorder_.finish(ending, state_.match.score);
    // The recorder has been finished by now whatever this decides, so a game that is not to be
    // kept still leaves it inactive.
    if (shelf_ == nullptr || !replayPeer_.keep || !settings_.replays) {
        return;
    }
    std::vector<std::uint8_t> bytes = writeReplay(replay);
    shelf_->keep(modeName(mode), levelName(level).c_str(), bytes.data(), bytes.size());
}

// A replay has no real connection, so the held flag answers for the link and the socket is not
// looked at.
bool Session::peerHeld(SocketHandle socket) const {
    return replayPeer_.replaying ? replayPeer_.held : link_.holdsPeer(socket);
}

void Session::replayPeerClosed(PlayMode side) {
    if (replayPeer_.replaying && replayPeer_.held && state_.mode == side) {
        replayPeer_.held = false;
    }
}

void Session::startReplay(const Replay& replay) {
    if (recorder_.active()) {
        finishRecording(ReplayEnding::Left);
    }
    const ReplayStart& start = replay.start;
    state_ = SessionState{};
    state_.mode = start.mode;
    state_.opponentLevel = start.opponentLevel;
    Match& match = state_.match;
    match.level = start.level;
    // The state has to be complete before startGame below, the random numbers above all, since the
    // recorded start was taken before the game drew any.
    seedRandom(match, start.seed);
    match.chain = start.chain;
    match.clearTimer = start.clearTimer;
    match.falling = start.falling;
    match.minRiseInterval = start.minRiseInterval;
    for (const ReplayMark& mark : start.marks) {
        match.marks[mark.column][mark.row] = mark.value;
    }
    replayPeer_ = ReplayPeer{};
    replayPeer_.replaying = true;
    replayPeer_.held = start.mode != PlayMode::Single;
    // A game being replayed is not put on the shelf again; takeReplayControl replaces this whole
    // struct when the player takes over.
    replayPeer_.keep = false;
    // Lost peers are gathered ahead because they take effect at a numbered send, not at the
    // event's place in the list; replayEvent therefore skips them.
    for (const ReplayEvent& event : replay.events) {
        if (event.kind == ReplayEventKind::PeerLost) {
            replayPeer_.lostAtSends.push_back(event.sendIndex);
        }
    }
    // The game may have begun with a message whose read held more.
    recorder_.beginRead();
    startGame();
    state_.screen = Screen::Playing;
    handleMessagesOfRead(replayedMessages(start.startRead));
    recorder_.endRead();
    host_.requestRepaint();
    afterHandler();
}

// The reader lives for one call, so the bytes of each read are decoded by themselves and nothing
// is carried to the next. The side follows state_.mode, which has to be set before the call.
std::vector<LinkEvent> Session::replayedMessages(const std::vector<std::uint8_t>& bytes) const {
    MessageReader reader;
    std::vector<Message> messages;
    reader.feed(bytes.data(), bytes.size(), messages);
    std::vector<LinkEvent> events;
    for (const Message& message : messages) {
        LinkEvent one;
        one.kind = LinkEventKind::Message;
        one.side = state_.mode == PlayMode::Client ? SocketSide::Client : SocketSide::Server;
        one.socket = ReplaySocket;
        one.message = message;
        events.push_back(one);
    }
    return events;
}

void Session::replayEvent(const ReplayEvent& event) {
    switch (event.kind) {
    case ReplayEventKind::Key: {
        // The file names the action by the game's own key, whatever the bindings are now.
        Action action;
        if (actionOfKey(KeyBindings{}, event.key, &action)) {
            // Key and Command go through the Session's own handlers and return, without the
            // repaint and afterHandler that the cases ending in break share below.
            onActionRelease(action);
        }
        return;
    }
    case ReplayEventKind::Command:
        onCommand(event.command);
        return;
    case ReplayEventKind::Received: {
        const std::vector<LinkEvent> events = replayedMessages(event.bytes);
        if (!events.empty()) {
            handleReceived(events);
        }
        break;
    }
    case ReplayEventKind::Connection: {
        std::vector<LinkEvent> events;
        for (const ReplayLinkEvent& kept : event.link) {
            events.push_back(linkEventOf(kept, ReplaySocket));
        }
        // Recorded before they are applied, so that whatever the handling records comes after its
        // cause.
        recorder_.link(events);
        applyLinkEvents(events);
        break;
    }
    case ReplayEventKind::TakeControl:
        continueAlone();
        break;
    case ReplayEventKind::PeerLost:
        // Played by the send it names.
        return;
    }
    host_.requestRepaint();
    afterHandler();
}

// Shared by a recorded TakeControl event, after which the replay goes on, and by
// takeReplayControl, after which it does not. Only the latter clears the replaying flag.
void Session::continueAlone() {
    recorder_.takeControl();
    replayPeer_.held = false;
    // The well, score, chain and pace go on as they are; the peer is no more.
    state_.mode = PlayMode::Single;
}

void Session::takeReplayControl() {
    if (!replayPeer_.replaying || state_.screen != Screen::Playing) {
        return;
    }
    continueAlone();
    // Drops the replaying flag and the lost sends still to come, so that peerHeld asks the link
    // again.
    replayPeer_ = ReplayPeer{};
    host_.requestRepaint();
}
