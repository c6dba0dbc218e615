// Screens, modes and keys: what each key release does on each screen, and the flow actions of
// the menu with their guards on the mode.
#include "shell/flow.h"

#include "net/connection.h"
#include "net/wire.h"
#include "platform/types.h"
#include "rules/match.h"
#include "shell/event_log.h"
#include "shell/game_state.h"

namespace {

enum : int { LastLevel = LevelCount - 1 };

void chooseServer() {
    game.mode = Server;
    game.opponentLevel = -1;
    openServerDialog();
}

void chooseClient() {
    game.mode = Client;
    game.opponentLevel = -1;
    openClientDialog();
}

void onTitleKey(unsigned virtualKey) {
    // The game's own behaviour: the F-keys act in any mode and leave a listening server or an
    // open client socket as they are.
    switch (virtualKey) {
    case VK_F1:
        startSinglePlay();
        break;
    case VK_F2:
        chooseServer();
        break;
    case VK_F3:
        chooseClient();
        break;
    default:
        break;
    }
}

void onLevelSelectKey(unsigned virtualKey) {
    switch (virtualKey) {
    case VK_ESCAPE:
        if (game.mode == Client) {
            closeClient();
        } else if (game.mode == Server) {
            stopServer();
        }
        game.screen = Title;
        break;
    case VK_SPACE:
        game.match.level = game.match.cursor;
        if (game.mode == Single) {
            startGame();
            game.screen = Playing;
        } else {
            sendLevelChosen();
        }
        break;
    case VK_UP:
        // The game's own behaviour: a cursor left above the last level by a connection counts
        // down from where it is.
        game.match.cursor = game.match.cursor - 1 < 0 ? LastLevel : game.match.cursor - 1;
        break;
    case VK_DOWN:
        game.match.cursor = game.match.cursor + 1 > LastLevel ? 0 : game.match.cursor + 1;
        break;
    default:
        break;
    }
}

void onPlayingKey(unsigned virtualKey) {
    PlayKey key = PlayKey::Up;
    switch (virtualKey) {
    case VK_LEFT:
        key = PlayKey::Left;
        break;
    case VK_RIGHT:
        key = PlayKey::Right;
        break;
    case VK_UP:
        key = PlayKey::Up;
        break;
    case VK_DOWN:
        key = PlayKey::Down;
        break;
    default:
        return;
    }
    MatchEvents events;
    playKey(game.match, key, events);
    forwardMatchEvents(events);
}

void onWaitingKey(unsigned virtualKey) {
    // Mended: once the connection had gone, this screen had no key and no menu command that led
    // away from it; Esc now goes back to the title, which the screen tells the player.
    if (virtualKey == VK_ESCAPE && game.mode == Single) {
        game.screen = Title;
    }
}

void onFinishedKey(unsigned virtualKey) {
    if (virtualKey != VK_RETURN) {
        return;
    }
    if (game.mode != Single) {
        sendBackToSelect(game.peerSocket);
    }
    returnToLevelSelect();
}

} // namespace

void onKeyUp(unsigned virtualKey, int isKeyDown) {
    if (isKeyDown) {
        return;
    }
    // A release during the clear animation is dropped, on every screen, not kept for later.
    if (game.match.clearTimer > 0) {
        return;
    }
    switch (game.screen) {
    case Title:
        onTitleKey(virtualKey);
        break;
    case LevelSelect:
        onLevelSelectKey(virtualKey);
        break;
    case Playing:
        onPlayingKey(virtualKey);
        break;
    case WaitingForOpponent:
        onWaitingKey(virtualKey);
        break;
    case Finished:
        onFinishedKey(virtualKey);
        break;
    default:
        break;
    }
}

void startSinglePlay() {
    game.match.cursor = 2; // "NORMAL"
    game.screen = LevelSelect;
    game.mode = Single;
}

void returnToLevelSelect() {
    game.screen = LevelSelect;
    game.match.cursor = game.match.level;
    game.opponentLevel = -1;
    // Mended: leaving a game in the middle of a clear animation left clearTimer running with no
    // tick to end it, and every key was dropped from then on; it ends here as at a top-out.
    game.match.clearTimer = 0;
    clearLog();
}

void runFlowCommand(unsigned commandId) {
    switch (commandId) {
    case IDM_SINGLE:
        if (game.mode == None) {
            logEvent("single play");
            startSinglePlay();
        }
        break;
    case IDM_WAIT:
        if (game.mode == None) {
            chooseServer();
        }
        break;
    case IDM_END_WAIT:
        if (game.mode == Server) {
            stopServer();
            game.mode = Single;
        }
        break;
    case IDM_CONNECT:
        if (game.mode == None) {
            chooseClient();
        }
        break;
    case IDM_DISCONNECT:
        if (game.mode == Client) {
            closeClient();
            game.mode = Single;
        }
        break;
    default:
        break;
    }
}
