// The Session's handlers of the front end's events, its start-up, the frame it shows, and the
// rules on its match with their events forwarded as the game has them.
#include "game/session.h"

#include "game/key_bindings.h"

#include <cstdio>
#include <cstring>

namespace {

enum : unsigned { TickMilliseconds = 50 };

} // namespace

Session::Session(Host& host, Sockets& sockets, Router* router)
    : host_(host), link_(sockets, *this), router_(router) {}

// A game under way is kept as a replay ended by the closed window, and the router's mapping is
// given back.
Session::~Session() {
    onWindowClosed();
    releaseRouterMapping();
}

void Session::start(const StartOptions& options) {
    seedRandom(state_.match, host_.tickCount());
    serveOnLoopbackOnly_ = options.serveOnLoopbackOnly;
    routerAllowed_ = !options.noRouter;
    keepListening_ = options.keepListening;
    // The connection of the command line, opened as the keys and dialogs of the title open it.
    startAnswer_ = options;
    startAnswerGiven_ = true;
    switch (options.connection) {
    case StartConnection::None:
        break;
    case StartConnection::Serve:
        onActionRelease(Action::WaitForPlayer);
        break;
    case StartConnection::Connect:
        onActionRelease(Action::ConnectToPlayer);
        break;
    case StartConnection::Practice:
        // The front end started the computer opponent on this machine, on the options' port; a
        // strength the command line named is kept for the next practice.
        if (options.strengthGiven) {
            keepPracticeStrength(options.strength);
        }
        std::strcpy(startAnswer_.host, "127.0.0.1");
        onActionRelease(Action::ConnectToPlayer);
        break;
    }
    // An answer no dialog took is not left for a later one.
    startAnswerGiven_ = false;
    keepTimerToScreen();
}

void Session::keepTimerToScreen() {
    const bool needed = state_.screen == Screen::Playing;
    if (needed == timerRunning_) {
        return;
    }
    timerRunning_ = needed;
    if (needed) {
        host_.startTimer(TickMilliseconds);
    } else {
        host_.stopTimer();
    }
}

void Session::beforeNestedLoop() {
    keepTimerToScreen();
    if (!timerRunning_) {
        host_.presentFrame();
    }
}

void Session::keepPracticeStrength(int strength) {
    Settings kept = settings_;
    kept.practiceStrength = strength;
    changeSettings(kept);
}

void Session::connectToPractice(const char* port, int strength) {
    if (!practiceCanStart(state_)) {
        return;
    }
    keepPracticeStrength(strength);
    startAnswer_ = StartOptions{};
    startAnswer_.connection = StartConnection::Practice;
    std::strcpy(startAnswer_.host, "127.0.0.1");
    std::snprintf(startAnswer_.port, sizeof startAnswer_.port, "%s", port);
    startAnswerGiven_ = true;
    runFlowCommand(Command::Connect);
    startAnswerGiven_ = false;
    host_.requestRepaint();
}

// The repaint shows a key's effect at once instead of at the next tick.
void Session::onKeyRelease(Key key) {
    Action action;
    if (actionOfKey(settings_.keys, key, &action)) {
        onActionUp(action);
    }
    keepTimerToScreen();
    host_.requestRepaint();
    afterHandler();
}

void Session::onActionRelease(Action action) {
    onActionUp(action);
    keepTimerToScreen();
    host_.requestRepaint();
    afterHandler();
}

// Each frame shows the state after its tick; the Host shows nothing for a tick that left
// everything the frame is drawn from as it was.
void Session::onTick() {
    gameTick();
    keepTimerToScreen();
    host_.presentFrame();
    afterHandler();
}

void Session::onCommand(Command command) {
    switch (command) {
    case Command::Single:
    case Command::Wait:
    case Command::EndWait:
    case Command::Connect:
    case Command::Disconnect:
        if (recorder_.active()) {
            recorder_.command(command);
        }
        runFlowCommand(command);
        keepTimerToScreen();
        host_.requestRepaint();
        afterHandler();
        break;
    case Command::About:
        beforeNestedLoop();
        host_.showAboutBox();
        break;
    case Command::Exit:
        host_.quit();
        break;
    case Command::Keys:
        runKeysDialog();
        break;
    case Command::BlockMarks:
        switchBlockMarks();
        host_.requestRepaint();
        break;
    }
}

void Session::onSocketEvent(const SocketEvent& event) {
    // The Link drops an event of a socket it no longer holds, and reports nothing of it.
    std::vector<LinkEvent> events;
    link_.onSocketEvent(event, events);
    if (!events.empty() && events.front().kind != LinkEventKind::Message) {
        recorder_.link(events);
    }
    applyLinkEvents(events);
    keepTimerToScreen();
    host_.requestRepaint();
    afterHandler();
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
    std::memcpy(inputs.addressText, state_.addressText, sizeof inputs.addressText);
    inputs.blockMarks = settings_.blockMarks;
    return inputs;
}

void Session::useSettings(const Settings& settings) {
    settings_ = settings;
}

void Session::changeSettings(const Settings& settings) {
    if (settings == settings_) {
        return;
    }
    settings_ = settings;
    host_.storeSettings(settings_);
}

// The dialog edits a copy of the bindings, taken into the settings as they are once it closes.
void Session::runKeysDialog() {
    KeyBindings keys = settings_.keys;
    beforeNestedLoop();
    if (host_.runKeysDialog(keys)) {
        Settings changed = settings_;
        changed.keys = keys;
        changeSettings(changed);
    }
}

void Session::switchBlockMarks() {
    Settings changed = settings_;
    changed.blockMarks = !changed.blockMarks;
    changeSettings(changed);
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
    beginRecording();
    ::startGame(state_.match);
    for (int c = 0; c < WellColumns; ++c) {
        state_.opponentHeights[c] = 0;
    }
    state_.opponentScore = 0;
    state_.opponentChain = 1;
    clearLog();
}

void Session::gameTick() {
    if (state_.screen != Screen::Playing) {
        return;
    }
    if (recorder_.active()) {
        if (recorder_.ticks() >= MaxReplayTicks) {
            finishRecording(ReplayEnding::TooLong);
        } else {
            recorder_.tick();
        }
    }
    MatchEvents events;
    ::gameTick(state_.match, events);
    forwardMatchEvents(events);
}
