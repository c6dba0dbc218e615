// Screens, modes and keys: what each key release does on each screen, by the action the key is
// bound to, and the flow actions of the menu with their guards on the mode.
#include "game/session.h"

#include "rules/match.h"
#include "rules/versus.h"

namespace {

enum : int { LastLevel = LevelCount - 1 };

} // namespace

void Session::chooseServer() {
    state_.mode = PlayMode::Server;
    state_.opponentLevel = -1;
    openServerDialog();
}

void Session::chooseClient() {
    state_.mode = PlayMode::Client;
    state_.opponentLevel = -1;
    openClientDialog();
}

void Session::onTitleAction(Action action) {
    // The game's own behaviour: the F-keys act in any mode and leave a listening server or an
    // open client socket as they are.
    switch (action) {
    case Action::SinglePlay:
        startSinglePlay();
        break;
    case Action::WaitForPlayer:
        chooseServer();
        break;
    case Action::ConnectToPlayer:
        chooseClient();
        break;
    default:
        break;
    }
}

void Session::onLevelSelectAction(Action action) {
    switch (action) {
    case Action::Leave:
        if (state_.mode == PlayMode::Client) {
            closeClient();
        } else if (state_.mode == PlayMode::Server) {
            stopServer();
        }
        state_.screen = Screen::Title;
        break;
    case Action::ChooseLevel:
        state_.match.level = state_.match.cursor;
        if (state_.mode == PlayMode::Single) {
            startGame();
            state_.screen = Screen::Playing;
        } else {
            sendLevelChosen();
        }
        break;
    case Action::RowUp:
        // The game's own behaviour: a cursor left above the last level by a connection counts
        // down from where it is.
        state_.match.cursor = state_.match.cursor - 1 < 0 ? LastLevel : state_.match.cursor - 1;
        break;
    case Action::RowDown:
        state_.match.cursor = state_.match.cursor + 1 > LastLevel ? 0 : state_.match.cursor + 1;
        break;
    default:
        break;
    }
}

void Session::onPlayingAction(Action action) {
    PlayKey playedKey = PlayKey::Up;
    switch (action) {
    case Action::RotateLeft:
        playedKey = PlayKey::Left;
        break;
    case Action::RotateRight:
        playedKey = PlayKey::Right;
        break;
    case Action::RowUp:
        playedKey = PlayKey::Up;
        break;
    case Action::RowDown:
        playedKey = PlayKey::Down;
        break;
    default:
        return;
    }
    // Kept by the action's own key of the game, whatever key the player's bindings gave it.
    recorder_.key(KeyBindings{}.keyOf(action));
    MatchEvents events;
    playKey(state_.match, playedKey, events);
    forwardMatchEvents(events);
}

void Session::onWaitingAction(Action action) {
    // Once the connection has gone (the mode is back to single play), Esc leads back to the
    // title, and the screen says so; otherwise nothing would lead away from it.
    if (action == Action::Leave && state_.mode == PlayMode::Single) {
        state_.screen = Screen::Title;
    }
}

void Session::onFinishedAction(Action action) {
    if (action != Action::BackToLevels) {
        return;
    }
    if (state_.mode != PlayMode::Single) {
        sendBackToSelect();
    }
    returnToLevelSelect();
}

void Session::onActionUp(Action action) {
    // A release during the clear animation is dropped, on every screen, not kept for later.
    if (state_.match.clearTimer > 0) {
        return;
    }
    switch (state_.screen) {
    case Screen::Title:
        onTitleAction(action);
        break;
    case Screen::LevelSelect:
        onLevelSelectAction(action);
        break;
    case Screen::Playing:
        onPlayingAction(action);
        break;
    case Screen::WaitingForOpponent:
        onWaitingAction(action);
        break;
    case Screen::Finished:
        onFinishedAction(action);
        break;
    default:
        break;
    }
}

void Session::startSinglePlay() {
    state_.match.cursor = 2; // "NORMAL"
    state_.screen = Screen::LevelSelect;
    state_.mode = PlayMode::Single;
}

void Session::returnToLevelSelect() {
    state_.screen = Screen::LevelSelect;
    state_.match.cursor = state_.match.level;
    state_.opponentLevel = -1;
    // A clear animation under way ends here as at a top-out.
    endClear(state_.match);
    clearLog();
}

void Session::runFlowCommand(Command command) {
    switch (command) {
    case Command::Single:
        if (state_.mode == PlayMode::None) {
            logEvent("single play");
            startSinglePlay();
        }
        break;
    case Command::Wait:
        if (state_.mode == PlayMode::None) {
            chooseServer();
        }
        break;
    case Command::EndWait:
        if (state_.mode == PlayMode::Server) {
            stopServer();
            state_.mode = PlayMode::Single;
        }
        break;
    case Command::Connect:
        if (state_.mode == PlayMode::None) {
            chooseClient();
        }
        break;
    case Command::Disconnect:
        if (state_.mode == PlayMode::Client) {
            closeClient();
            state_.mode = PlayMode::Single;
        }
        break;
    default:
        break;
    }
}
