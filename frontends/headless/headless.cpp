// The headless front end: the window, its timer, keys, commands, paints, message boxes and the
// About box, with no display; the shell's own handlers do all the work.
#include "platform/headless/headless.h"

#include "platform/frontend.h"
#include "platform/headless/headless_internal.h"
#include "platform/main_window.h"
#include "platform/posix/async_sockets.h"
#include "shell/session.h"
#include "view/canvas.h"

#include <cstring>
#include <deque>
#include <utility>

namespace {

// The one session of the tests and tools that run the program headless.
Session theSession;

Session& session() {
    return theSession;
}

int windowObject;
int paintTargetObject;

struct QueuedNotification {
    WindowHandle window;
    unsigned message;
    std::uintptr_t socket;
    std::intptr_t lParam;
};

bool windowAlive = false;
bool quitPosted = false;
int quitCode = 0;
std::uint32_t startTickCount = 1;
std::uintptr_t runningTimer = 0;
int repaintRequests = 0;
bool paintPending = false;
int aboutBoxes = 0;
WindowHandle aboutOwner = nullptr;
std::vector<RecordedBox> messageBoxes;
std::vector<std::uint32_t> frame(static_cast<std::size_t>(FrameWidth) * FrameHeight, 0);
bool framePresented = false; // the frame holds something other than 0
std::deque<QueuedNotification> queue;
bool delivering = false;
std::deque<DialogAnswer> answers;
std::function<void()> whileNextBox;
int serverDialogs = 0;
int clientDialogs = 0;

void paint() {
    onPaint(session(), &paintTargetObject);
}

} // namespace

int headlessDeliverPending() {
    // A handler that posts while another notification is being handled only queues it: the loop
    // below reaches it next, in order, as a window's message queue would.
    if (delivering) {
        return 0;
    }
    delivering = true;
    int delivered = 0;
    while (windowAlive && !queue.empty()) {
        QueuedNotification next = queue.front();
        queue.pop_front();
        onSocketEvent(session(), &windowObject,
                      socketEventOf(next.message, next.socket, next.lParam));
        ++delivered;
    }
    if (windowAlive && paintPending) {
        paintPending = false;
        paint();
    }
    delivering = false;
    return delivered;
}

bool headlessTakeDialogAnswer(DialogAnswer* answer) {
    if (answers.empty()) {
        return false;
    }
    *answer = answers.front();
    answers.pop_front();
    return true;
}

void headlessCountDialog(bool server) {
    ++(server ? serverDialogs : clientDialogs);
}

// The front-end operations of the core.

std::uintptr_t startTimer(WindowHandle, std::uintptr_t id, unsigned) {
    runningTimer = id;
    return id;
}

void stopTimer(WindowHandle, std::uintptr_t id) {
    if (runningTimer == id) {
        runningTimer = 0;
    }
}

void postQuit(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
}

void destroyWindow(WindowHandle window) {
    if (!windowAlive || window != &windowObject) {
        return;
    }
    onDestroy(session(), &windowObject);
    windowAlive = false;
    queue.clear();
    paintPending = false;
}

void requestRepaint(WindowHandle window) {
    if (window == &windowObject) {
        ++repaintRequests;
        paintPending = true;
    }
}

// The frames are copied out, so that tests read the last frame presented.
std::uint32_t* shownImagePixels(int*) {
    return nullptr;
}

void presentFrame(PaintTarget, const Canvas* backBuffer) {
    const std::uint32_t* pixels = backBuffer ? canvasPixels(backBuffer) : nullptr;
    if (!pixels) {
        return;
    }
    framePresented = true;
    // The window's client area clips what lies outside the frame's own size.
    int width = canvasWidth(backBuffer) < FrameWidth ? canvasWidth(backBuffer) : FrameWidth;
    int height = canvasHeight(backBuffer) < FrameHeight ? canvasHeight(backBuffer) : FrameHeight;
    for (int y = 0; y < height; ++y) {
        std::memcpy(&frame[static_cast<std::size_t>(y) * FrameWidth],
                    pixels + static_cast<std::size_t>(y) * canvasWidth(backBuffer),
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    }
}

std::uint32_t tickCount() {
    return startTickCount;
}

void showAboutBox(WindowHandle owner) {
    ++aboutBoxes;
    aboutOwner = owner;
}

void showMessageBox(const char* text, const char* caption) {
    messageBoxes.push_back({caption ? caption : "", text ? text : ""});
    std::function<void()> action;
    action.swap(whileNextBox);
    if (action) {
        action();
    }
}

void postSocketNotification(WindowHandle window, unsigned message, std::uintptr_t socket,
                            std::intptr_t lParam) {
    if (window == &windowObject) {
        queue.push_back({window, message, socket, lParam});
    }
}

// The poll loop reads the watches afresh before every wait.
void socketWatchesChanged() {}

// The API for tests and tools.

namespace {

void resetToProgramStart() {
    if (windowAlive) {
        destroyWindow(&windowObject);
    }
    session() = Session{};
    quitPosted = false;
    quitCode = 0;
    startTickCount = 1;
    runningTimer = 0;
    repaintRequests = 0;
    paintPending = false;
    aboutBoxes = 0;
    aboutOwner = nullptr;
    messageBoxes.clear();
    if (framePresented) {
        std::fill(frame.begin(), frame.end(), 0u);
        framePresented = false;
    }
    queue.clear();
    serverDialogs = 0;
    clientDialogs = 0;
}

} // namespace

void headlessReset() {
    resetToProgramStart();
    answers.clear();
    whileNextBox = nullptr;
}

void headlessStart(std::uint32_t tickCountAtStart) {
    resetToProgramStart();
    startTickCount = tickCountAtStart;
    windowAlive = true;
    onCreate(session(), &windowObject);
    session().mainWindow = &windowObject;
    paint();
    onStarted(session());
}

void headlessClose() {
    destroyWindow(&windowObject);
}
bool headlessQuit() {
    return quitPosted;
}
int headlessQuitCode() {
    return quitCode;
}
bool headlessWindowOpen() {
    return windowAlive;
}
WindowHandle headlessWindow() {
    return &windowObject;
}
std::uintptr_t headlessRunningTimer() {
    return runningTimer;
}

void headlessTick(int count) {
    for (int i = 0; i < count && windowAlive; ++i) {
        headlessDeliverPending();
        onTimer(session(), &paintTargetObject);
    }
    headlessDeliverPending();
}

void headlessKeyDown(Key key) {
    if (windowAlive) {
        onKeyDown(session(), &windowObject, key);
        headlessDeliverPending();
    }
}

void headlessKeyUp(Key key) {
    if (windowAlive) {
        onKeyRelease(session(), &windowObject, key);
        headlessDeliverPending();
    }
}

void headlessKey(Key key) {
    headlessKeyDown(key);
    headlessKeyUp(key);
}

void headlessCommand(Command command) {
    if (windowAlive) {
        onCommand(session(), &windowObject, command);
        headlessDeliverPending();
    }
}

const std::vector<RecordedBox>& headlessMessageBoxes() {
    return messageBoxes;
}
void headlessClearMessageBoxes() {
    messageBoxes.clear();
}
void headlessWhileNextBoxOpen(std::function<void()> action) {
    whileNextBox = std::move(action);
}
int headlessAboutBoxesShown() {
    return aboutBoxes;
}
WindowHandle headlessAboutBoxOwner() {
    return aboutOwner;
}

int headlessTakeRepaintRequests() {
    int taken = repaintRequests;
    repaintRequests = 0;
    return taken;
}

const std::vector<std::uint32_t>& headlessFrame() {
    return frame;
}

std::uint32_t headlessPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= FrameWidth || y >= FrameHeight) {
        return 0;
    }
    return frame[static_cast<std::size_t>(y) * FrameWidth + x];
}

Session& headlessSession() {
    return theSession;
}

void headlessAnswerDialog(const DialogAnswer& answer) {
    answers.push_back(answer);
}
void headlessClearDialogAnswers() {
    answers.clear();
}
int headlessServerDialogsShown() {
    return serverDialogs;
}
int headlessClientDialogsShown() {
    return clientDialogs;
}
