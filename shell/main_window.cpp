// The shell side of the main window: start-up and shut-down of the drawing resources and the
// timer, and the routing of every window message to the game.
#include "shell/main_window.h"

#include "net/connection.h"
#include "platform/canvas.h"
#include "platform/frontend.h"
#include "rules/match.h"
#include "shell/flow.h"
#include "shell/game_state.h"
#include "view/view.h"

namespace {

enum : unsigned { TimerIdentifier = 1, TickMilliseconds = 50 };

} // namespace

void onCreate(WindowHandle window) {
    game.screen = Screen::Title;
    game.mode = PlayMode::None;
    game.textFont = createTextFont();
    game.backBufferBitmap = createBitmap(FrameWidth, FrameHeight);
    game.backBufferDC = createMemoryCanvas();
    game.previousBitmap = selectBitmap(game.backBufferDC, game.backBufferBitmap);
    if (game.timerId == 0) {
        game.timerId = startTimer(window, TimerIdentifier, TickMilliseconds);
    }
}

void onDestroy(WindowHandle window) {
    deleteFont(game.textFont);
    selectBitmap(game.backBufferDC, game.previousBitmap);
    deleteBitmap(game.backBufferBitmap);
    deleteCanvas(game.backBufferDC);
    game.textFont = nullptr;
    game.backBufferBitmap = nullptr;
    game.previousBitmap = nullptr;
    game.backBufferDC = nullptr;
    if (game.timerId != 0) {
        stopTimer(window, game.timerId);
        game.timerId = 0;
    }
    postQuit(0);
}

void onPaint(PaintTarget target) {
    renderFrame(target);
}

// Each frame shows the state after its tick.
void onTimer(PaintTarget target) {
    gameTick();
    renderFrame(target);
}

// Every key acts on its release; a press, auto-repeated or not, does nothing.
void onKeyDown(WindowHandle, Key) {}

// The repaint shows a key's effect at once instead of at the next tick.
void onKeyRelease(WindowHandle window, Key key) {
    onKeyUp(key);
    requestRepaint(window);
}

void onCommand(WindowHandle window, Command command) {
    switch (command) {
    case Command::Single:
    case Command::Wait:
    case Command::EndWait:
    case Command::Connect:
    case Command::Disconnect:
        runFlowCommand(command);
        requestRepaint(window);
        break;
    case Command::About:
        showAboutBox(game.mainWindow);
        break;
    case Command::Exit:
        destroyWindow(window);
        break;
    }
}

void onSocketNotification(WindowHandle window, unsigned message, std::uintptr_t socket,
                          std::intptr_t lParam) {
    if (message == ServerSocketEvent) {
        onServerSocketEvent(socket, lParam);
    } else if (message == ClientSocketEvent) {
        onClientSocketEvent(socket, lParam);
    } else {
        return;
    }
    requestRepaint(window);
}

void onStarted() {
    seedRandom(game.match, tickCount());
}
