// Screens, modes and keys: what each key release does on each screen, and the flow actions of
// the menu with their guards on the mode.
#include "shell/flow.h"

#include "rules/match.h"
#include "shell/connection.h"
#include "shell/event_log.h"
#include "shell/session.h"
#include "shell/versus.h"

namespace {

enum : int { LastLevel = LevelCount - 1 };

void chooseServer(Session& session) {
    session.mode = PlayMode::Server;
    session.opponentLevel = -1;
    openServerDialog(session);
}

void chooseClient(Session& session) {
    session.mode = PlayMode::Client;
    session.opponentLevel = -1;
    openClientDialog(session);
}

void onTitleKey(Session& session, Key key) {
    // The game's own behaviour: the F-keys act in any mode and leave a listening server or an
    // open client socket as they are.
    switch (key) {
    case Key::F1:
        startSinglePlay(session);
        break;
    case Key::F2:
        chooseServer(session);
        break;
    case Key::F3:
        chooseClient(session);
        break;
    default:
        break;
    }
}

void onLevelSelectKey(Session& session, Key key) {
    switch (key) {
    case Key::Escape:
        if (session.mode == PlayMode::Client) {
            closeClient(session);
        } else if (session.mode == PlayMode::Server) {
            stopServer(session);
        }
        session.screen = Screen::Title;
        break;
    case Key::Space:
        session.match.level = session.match.cursor;
        if (session.mode == PlayMode::Single) {
            startGame(session);
            session.screen = Screen::Playing;
        } else {
            sendLevelChosen(session);
        }
        break;
    case Key::Up:
        // The game's own behaviour: a cursor left above the last level by a connection counts
        // down from where it is.
        session.match.cursor = session.match.cursor - 1 < 0 ? LastLevel : session.match.cursor - 1;
        break;
    case Key::Down:
        session.match.cursor = session.match.cursor + 1 > LastLevel ? 0 : session.match.cursor + 1;
        break;
    default:
        break;
    }
}

void onPlayingKey(Session& session, Key key) {
    PlayKey playedKey = PlayKey::Up;
    switch (key) {
    case Key::Left:
        playedKey = PlayKey::Left;
        break;
    case Key::Right:
        playedKey = PlayKey::Right;
        break;
    case Key::Up:
        playedKey = PlayKey::Up;
        break;
    case Key::Down:
        playedKey = PlayKey::Down;
        break;
    default:
        return;
    }
    MatchEvents events;
    playKey(session.match, playedKey, events);
    forwardMatchEvents(session, events);
}

void onWaitingKey(Session& session, Key key) {
    // Once the connection has gone (the mode is back to single play), Esc leads back to the
    // title, and the screen says so; otherwise nothing would lead away from it.
    if (key == Key::Escape && session.mode == PlayMode::Single) {
        session.screen = Screen::Title;
    }
}

void onFinishedKey(Session& session, Key key) {
    if (key != Key::Enter) {
        return;
    }
    if (session.mode != PlayMode::Single) {
        sendBackToSelect(session, session.link.peerSocket);
    }
    returnToLevelSelect(session);
}

} // namespace

void onKeyUp(Session& session, Key key) {
    // A release during the clear animation is dropped, on every screen, not kept for later.
    if (session.match.clearTimer > 0) {
        return;
    }
    switch (session.screen) {
    case Screen::Title:
        onTitleKey(session, key);
        break;
    case Screen::LevelSelect:
        onLevelSelectKey(session, key);
        break;
    case Screen::Playing:
        onPlayingKey(session, key);
        break;
    case Screen::WaitingForOpponent:
        onWaitingKey(session, key);
        break;
    case Screen::Finished:
        onFinishedKey(session, key);
        break;
    default:
        break;
    }
}

void startSinglePlay(Session& session) {
    session.match.cursor = 2; // "NORMAL"
    session.screen = Screen::LevelSelect;
    session.mode = PlayMode::Single;
}

void returnToLevelSelect(Session& session) {
    session.screen = Screen::LevelSelect;
    session.match.cursor = session.match.level;
    session.opponentLevel = -1;
    // A clear animation under way ends here as at a top-out: no tick would end it off the
    // playing screen, and every key would be dropped.
    session.match.clearTimer = 0;
    clearLog(session);
}

void runFlowCommand(Session& session, Command command) {
    switch (command) {
    case Command::Single:
        if (session.mode == PlayMode::None) {
            logEvent(session, "single play");
            startSinglePlay(session);
        }
        break;
    case Command::Wait:
        if (session.mode == PlayMode::None) {
            chooseServer(session);
        }
        break;
    case Command::EndWait:
        if (session.mode == PlayMode::Server) {
            stopServer(session);
            session.mode = PlayMode::Single;
        }
        break;
    case Command::Connect:
        if (session.mode == PlayMode::None) {
            chooseClient(session);
        }
        break;
    case Command::Disconnect:
        if (session.mode == PlayMode::Client) {
            closeClient(session);
            session.mode = PlayMode::Single;
        }
        break;
    default:
        break;
    }
}
