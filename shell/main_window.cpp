// The shell side of the main window: start-up and shut-down of the drawing resources and the
// timer, and the routing of every window message to the game.
#include "shell/main_window.h"

#include "net/connection.h"
#include "platform/canvas.h"
#include "platform/frontend.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "shell/flow.h"
#include "view/view.h"

#include <climits>

namespace {

enum : unsigned { TimerIdentifier = 1, TickMilliseconds = 50 };

// A key code or command id is the whole message parameter: one too wide for it names nothing.
unsigned wholeParameter(std::uintptr_t wParam) {
    return wParam <= UINT_MAX ? static_cast<unsigned>(wParam) : 0;
}

} // namespace

void onCreate(WindowHandle window) {
    game.screen = Title;
    game.mode = None;
    game.textFont = createTextFont();
    int stride = 0;
    std::uint32_t* shown = shownImagePixels(&stride);
    game.backBufferBitmap = shown != nullptr
                                ? createBitmapOn(shown, FrameWidth, FrameHeight, stride)
                                : createBitmap(FrameWidth, FrameHeight);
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

// Each frame shows the state after its tick; a tick that leaves everything the frame is drawn
// from as it was presents nothing, as the window already shows that frame.
void onTimer(PaintTarget target) {
    gameTick();
    if (frameInputsChanged()) {
        renderFrame(target);
    }
}

void onKeyDown(WindowHandle, unsigned virtualKey) {
    onKeyUp(virtualKey, 1);
}

// The repaint shows a key's effect at once instead of at the next tick.
void onKeyRelease(WindowHandle window, unsigned virtualKey) {
    onKeyUp(virtualKey, 0);
    requestRepaint(window);
}

int onCommand(WindowHandle window, unsigned commandId) {
    switch (commandId) {
    case IDM_SINGLE:
    case IDM_WAIT:
    case IDM_END_WAIT:
    case IDM_CONNECT:
    case IDM_DISCONNECT:
        runFlowCommand(commandId);
        requestRepaint(window);
        return 1;
    case IDM_ABOUT:
        showAboutBox(game.mainWindow);
        return 1;
    case IDM_EXIT:
        destroyWindow(window);
        return 1;
    default:
        return 0;
    }
}

void onSocketNotification(WindowHandle window, unsigned message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    if (message == ServerSocketEvent) {
        onServerSocketEvent(wParam, lParam);
    } else if (message == ClientSocketEvent) {
        onClientSocketEvent(wParam, lParam);
    } else {
        return;
    }
    requestRepaint(window);
}

int dispatchWindowMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                          std::intptr_t lParam, PaintTarget target) {
    switch (message) {
    case WM_CREATE:
        onCreate(window);
        return 1;
    case WM_DESTROY:
        onDestroy(window);
        return 1;
    case WM_PAINT:
        onPaint(target);
        return 1;
    case WM_KEYDOWN:
        onKeyDown(window, wholeParameter(wParam));
        return 1;
    case WM_KEYUP:
        onKeyRelease(window, wholeParameter(wParam));
        return 1;
    case WM_COMMAND:
        return onCommand(window, wholeParameter(wParam));
    case WM_TIMER:
        // Every timer message is one tick, whatever its id; the default handling follows.
        onTimer(target);
        return 0;
    case ServerSocketEvent:
    case ClientSocketEvent:
        onSocketNotification(window, message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

void onStarted() {
    seedRandom(tickCount());
}
