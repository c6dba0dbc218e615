// The shell side of the main window: start-up and shut-down of the drawing resources and the
// timer, and the routing of every window message to the game.
#include "platform/main_window.h"

#include "platform/frontend.h"
#include "rules/match.h"
#include "shell/connection.h"
#include "shell/flow.h"
#include "shell/session.h"
#include "view/canvas.h"
#include "view/view.h"

namespace {

enum : unsigned { TimerIdentifier = 1, TickMilliseconds = 50 };

} // namespace

void onCreate(Session& session, WindowHandle window) {
    session.screen = Screen::Title;
    session.mode = PlayMode::None;
    session.textFont = createTextFont();
    int stride = 0;
    std::uint32_t* shown = shownImagePixels(&stride);
    session.backBufferBitmap = shown != nullptr
                                   ? createBitmapOn(shown, FrameWidth, FrameHeight, stride)
                                   : createBitmap(FrameWidth, FrameHeight);
    session.backBufferDC = createMemoryCanvas();
    session.previousBitmap = selectBitmap(session.backBufferDC, session.backBufferBitmap);
    if (session.timerId == 0) {
        session.timerId = startTimer(window, TimerIdentifier, TickMilliseconds);
    }
}

void onDestroy(Session& session, WindowHandle window) {
    deleteFont(session.textFont);
    selectBitmap(session.backBufferDC, session.previousBitmap);
    deleteBitmap(session.backBufferBitmap);
    deleteCanvas(session.backBufferDC);
    session.textFont = nullptr;
    session.backBufferBitmap = nullptr;
    session.previousBitmap = nullptr;
    session.backBufferDC = nullptr;
    if (session.timerId != 0) {
        stopTimer(window, session.timerId);
        session.timerId = 0;
    }
    postQuit(0);
}

namespace {

// One frame of the session into the back buffer, shown on the target.
void showFrame(Session& session, PaintTarget target) {
    if (session.backBufferDC == nullptr) {
        return;
    }
    renderFrame(session, session.backBufferDC);
    session.drawnFrame = frameInputsOf(session);
    session.anyFrameDrawn = true;
    presentFrame(target, session.backBufferDC);
}

} // namespace

void onPaint(Session& session, PaintTarget target) {
    showFrame(session, target);
}

// Each frame shows the state after its tick; a tick that leaves everything the frame is drawn
// from as it was presents nothing, as the window already shows that frame.
void onTimer(Session& session, PaintTarget target) {
    gameTick(session);
    if (frameInputsChanged(session)) {
        showFrame(session, target);
    }
}

// Every key acts on its release; a press, auto-repeated or not, does nothing.
void onKeyDown(Session&, WindowHandle, Key) {}

// The repaint shows a key's effect at once instead of at the next tick.
void onKeyRelease(Session& session, WindowHandle window, Key key) {
    onKeyUp(session, key);
    requestRepaint(window);
}

void onCommand(Session& session, WindowHandle window, Command command) {
    switch (command) {
    case Command::Single:
    case Command::Wait:
    case Command::EndWait:
    case Command::Connect:
    case Command::Disconnect:
        runFlowCommand(session, command);
        requestRepaint(window);
        break;
    case Command::About:
        showAboutBox(session.mainWindow);
        break;
    case Command::Exit:
        destroyWindow(window);
        break;
    }
}

void onSocketEvent(Session& session, WindowHandle window, const SocketEvent& event) {
    if (event.side == SocketSide::Server) {
        onServerSocketEvent(session, event);
    } else {
        onClientSocketEvent(session, event);
    }
    requestRepaint(window);
}

void onStarted(Session& session) {
    seedRandom(session.match, tickCount());
}
