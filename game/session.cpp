// The Session's handlers of the front end's events, its start-up, the frame it shows, and the
// rules on its match with their events forwarded as the game has them.
#include "game/session.h"

#include <cstring>

namespace {

enum : unsigned { TickMilliseconds = 50 };

} // namespace

Session::Session(Host& host, Sockets& sockets) : host_(host), link_(sockets, *this) {}

void Session::start(const StartOptions& options) {
    host_.startTimer(TickMilliseconds);
    seedRandom(state_.match, host_.tickCount());
    serveOnLoopbackOnly_ = options.serveOnLoopbackOnly;
    keepListening_ = options.keepListening;
    // The connection of the command line, opened as the keys and dialogs of the title open it.
    startAnswer_ = options;
    startAnswerGiven_ = true;
    switch (options.connection) {
    case StartConnection::None:
        break;
    case StartConnection::Serve:
        onKeyRelease(Key::F2);
        break;
    case StartConnection::Connect:
        onKeyRelease(Key::F3);
        break;
    case StartConnection::Practice:
        // The front end started the computer opponent on this machine, on the options' port.
        std::strcpy(startAnswer_.host, "127.0.0.1");
        onKeyRelease(Key::F3);
        break;
    }
    // An answer no dialog took is not left for a later one.
    startAnswerGiven_ = false;
}

// The repaint shows a key's effect at once instead of at the next tick.
void Session::onKeyRelease(Key key) {
    onKeyUp(key);
    host_.requestRepaint();
}

// Each frame shows the state after its tick; the Host shows nothing for a tick that left
// everything the frame is drawn from as it was.
void Session::onTick() {
    gameTick();
    host_.presentFrame();
}

void Session::onCommand(Command command) {
    switch (command) {
    case Command::Single:
    case Command::Wait:
    case Command::EndWait:
    case Command::Connect:
    case Command::Disconnect:
        runFlowCommand(command);
        host_.requestRepaint();
        break;
    case Command::About:
        host_.showAboutBox();
        break;
    case Command::Exit:
        host_.quit();
        break;
    }
}

void Session::onSocketEvent(const SocketEvent& event) {
    // The Link drops an event of a socket it no longer holds, and reports nothing of it.
    std::vector<LinkEvent> events;
    link_.onSocketEvent(event, events);
    applyLinkEvents(events);
    host_.requestRepaint();
}

FrameInputs Session::frameInputs() const {
    FrameInputs inputs;
    inputs.screen = state_.screen;
    inputs.mode = state_.mode;
    inputs.cursor = state_.match.cursor;
    inputs.level = state_.match.level;
    inputs.opponentLevel = state_.opponentLevel;
    inputs.chain = state_.match.chain;
    inputs.score = state_.match.score;
    inputs.opponentScore = state_.opponentScore;
    inputs.clearTimer = state_.match.clearTimer;
    inputs.result = state_.match.result;
    std::memcpy(inputs.cells, state_.match.cells, sizeof inputs.cells);
    std::memcpy(inputs.marks, state_.match.marks, sizeof inputs.marks);
    std::memcpy(inputs.opponentHeights, state_.opponentHeights, sizeof inputs.opponentHeights);
    std::memcpy(inputs.logText, state_.logText, sizeof inputs.logText);
    return inputs;
}

void Session::forwardMatchEvents(const MatchEvents& events) {
    for (const MatchEvent& event : events) {
        switch (event.kind) {
        case MatchEventKind::HeightsReported:
            reportHeightsOf(event.heights, event.score, event.chain);
            break;
        case MatchEventKind::ClearBegan:
            sendScoreReportOf(event.score, event.chain);
            break;
        case MatchEventKind::ToppedOut:
            ++state_.gamesEnded;
            state_.screen = Screen::Finished;
            sendLost();
            break;
        }
    }
}

void Session::startGame() {
    ::startGame(state_.match);
    for (int c = 0; c < WellColumns; ++c) {
        state_.opponentHeights[c] = 0;
    }
    state_.opponentScore = 0;
    clearLog();
}

void Session::gameTick() {
    if (state_.screen != Screen::Playing) {
        return;
    }
    MatchEvents events;
    ::gameTick(state_.match, events);
    forwardMatchEvents(events);
}
