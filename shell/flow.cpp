// Screens, modes and keys: what each key release does on each screen, and the flow actions of
// the menu with their guards on the mode.
#include "shell/flow.h"

#include "net/connection.h"
#include "net/wire.h"
#include "rules/match.h"
#include "shell/event_log.h"
#include "shell/game_state.h"

namespace {

enum : int { LastLevel = LevelCount - 1 };

void chooseServer() {
    game.mode = PlayMode::Server;
    game.opponentLevel = -1;
    openServerDialog();
}

void chooseClient() {
    game.mode = PlayMode::Client;
    game.opponentLevel = -1;
    openClientDialog();
}

void onTitleKey(Key key) {
    // The game's own behaviour: the F-keys act in any mode and leave a listening server or an
    // open client socket as they are.
    switch (key) {
    case Key::F1:
        startSinglePlay();
        break;
    case Key::F2:
        chooseServer();
        break;
    case Key::F3:
        chooseClient();
        break;
    default:
        break;
    }
}

void onLevelSelectKey(Key key) {
    switch (key) {
    case Key::Escape:
        if (game.mode == PlayMode::Client) {
            closeClient();
        } else if (game.mode == PlayMode::Server) {
            stopServer();
        }
        game.screen = Screen::Title;
        break;
    case Key::Space:
        game.match.level = game.match.cursor;
        if (game.mode == PlayMode::Single) {
            startGame();
            game.screen = Screen::Playing;
        } else {
            sendLevelChosen();
        }
        break;
    case Key::Up:
        // The game's own behaviour: a cursor left above the last level by a connection counts
        // down from where it is.
        game.match.cursor = game.match.cursor - 1 < 0 ? LastLevel : game.match.cursor - 1;
        break;
    case Key::Down:
        game.match.cursor = game.match.cursor + 1 > LastLevel ? 0 : game.match.cursor + 1;
        break;
    default:
        break;
    }
}

void onPlayingKey(Key key) {
    switch (key) {
    case Key::Left:
        rotateRowLeft(game.match, game.match.cursor);
        gravityStep();
        break;
    case Key::Right:
        rotateRowRight(game.match, game.match.cursor);
        gravityStep();
        break;
    case Key::Up:
        game.match.cursor = game.match.cursor + 1 > TopWellRow ? TopWellRow : game.match.cursor + 1;
        break;
    case Key::Down:
        // Down on the bottom row raises the well instead, which carries the cursor up to row 1.
        if (game.match.cursor - 1 < 0) {
            game.match.cursor = 0;
            riseOneRow();
        } else {
            game.match.cursor = game.match.cursor - 1;
        }
        break;
    default:
        break;
    }
}

void onWaitingKey(Key key) {
    // Once the connection has gone (the mode is back to single play), Esc leads back to the
    // title, and the screen says so; otherwise nothing would lead away from it.
    if (key == Key::Escape && game.mode == PlayMode::Single) {
        game.screen = Screen::Title;
    }
}

void onFinishedKey(Key key) {
    if (key != Key::Enter) {
        return;
    }
    if (game.mode != PlayMode::Single) {
        sendBackToSelect(game.peerSocket);
    }
    returnToLevelSelect();
}

} // namespace

void onKeyUp(Key key) {
    // A release during the clear animation is dropped, on every screen, not kept for later.
    if (game.match.clearTimer > 0) {
        return;
    }
    switch (game.screen) {
    case Screen::Title:
        onTitleKey(key);
        break;
    case Screen::LevelSelect:
        onLevelSelectKey(key);
        break;
    case Screen::Playing:
        onPlayingKey(key);
        break;
    case Screen::WaitingForOpponent:
        onWaitingKey(key);
        break;
    case Screen::Finished:
        onFinishedKey(key);
        break;
    default:
        break;
    }
}

void startSinglePlay() {
    game.match.cursor = 2; // "NORMAL"
    game.screen = Screen::LevelSelect;
    game.mode = PlayMode::Single;
}

void returnToLevelSelect() {
    game.screen = Screen::LevelSelect;
    game.match.cursor = game.match.level;
    game.opponentLevel = -1;
    // A clear animation under way ends here as at a top-out: no tick would end it off the
    // playing screen, and every key would be dropped.
    game.match.clearTimer = 0;
    clearLog();
}

void runFlowCommand(Command command) {
    switch (command) {
    case Command::Single:
        if (game.mode == PlayMode::None) {
            logEvent("single play");
            startSinglePlay();
        }
        break;
    case Command::Wait:
        if (game.mode == PlayMode::None) {
            chooseServer();
        }
        break;
    case Command::EndWait:
        if (game.mode == PlayMode::Server) {
            stopServer();
            game.mode = PlayMode::Single;
        }
        break;
    case Command::Connect:
        if (game.mode == PlayMode::None) {
            chooseClient();
        }
        break;
    case Command::Disconnect:
        if (game.mode == PlayMode::Client) {
            closeClient();
            game.mode = PlayMode::Single;
        }
        break;
    default:
        break;
    }
}
