// The headless front end: a Host with no display over the POSIX sockets, its window's queue and
// timer, scripted dialogs, recorded boxes and captured frames, and the poll() loop; the Session
// does all the game's work.
#include "frontends/headless/headless.h"

#include "frontends/posix/clock.h"
#include "frontends/posix/posix_router.h"
#include "frontends/posix/posix_sockets.h"
#include "game/session.h"
#include "view/canvas.h"
#include "view/frame_painter.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

namespace {

int millisecondsLeft(long long deadline) {
    long long left = deadline - monotonicMilliseconds();
    return left > 0 ? static_cast<int>(left) : 0;
}

void copyText(char* target, int capacity, const std::string& text) {
    if (capacity <= 0) {
        return;
    }
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// What the headless program keeps across its starts: the socket layer and the script of the
// dialogs, with what it recorded.
struct Recorder {
    PosixSockets sockets;
    PosixRouter* router = nullptr;
    bool windowAlive = false;
    bool quitPosted = false;
    int quitCode = 0;
    std::uint32_t startTickCount = 1;
    unsigned timerPeriod = 0;
    int repaintRequests = 0;
    bool paintPending = false;
    int aboutBoxes = 0;
    std::vector<RecordedBox> messageBoxes;
    std::vector<std::uint32_t> frame =
        std::vector<std::uint32_t>(static_cast<std::size_t>(FrameWidth) * FrameHeight, 0);
    bool framePresented = false; // the frame holds something other than 0
    int framesPresented = 0;
    bool delivering = false;
    std::deque<DialogAnswer> answers;
    std::function<void()> whileNextBox;
    int serverDialogs = 0;
    int clientDialogs = 0;
};

Recorder& recorder() {
    static Recorder theRecorder;
    return theRecorder;
}

int deliverPending();

// The program of one start: its Host, its frames and its Session, made when the window is created
// and gone at the reset.
class HeadlessProgram final : public Host {
  public:
    HeadlessProgram() : session_(*this, recorder().sockets, recorder().router) {}

    Session& session() { return session_; }

    void paint() {
        painter_.draw(session_.frameInputs());
        show();
    }

    void startTimer(unsigned milliseconds) override { recorder().timerPeriod = milliseconds; }
    void stopTimer() override { recorder().timerPeriod = 0; }

    void requestRepaint() override {
        ++recorder().repaintRequests;
        recorder().paintPending = true;
    }

    void presentFrame() override {
        if (painter_.drawIfChanged(session_.frameInputs())) {
            show();
        }
    }

    void showAboutBox() override { ++recorder().aboutBoxes; }

    bool runServerDialog(char* portText, int portCapacity) override {
        ++recorder().serverDialogs;
        DialogAnswer answer = openDialog();
        if (answer.result != DialogOk) {
            return false;
        }
        copyText(portText, portCapacity, answer.first);
        return true;
    }

    bool runClientDialog(char* hostText, int hostCapacity, char* portText,
                         int portCapacity) override {
        ++recorder().clientDialogs;
        DialogAnswer answer = openDialog();
        if (answer.result != DialogOk) {
            return false;
        }
        copyText(hostText, hostCapacity, answer.first);
        copyText(portText, portCapacity, answer.second);
        return true;
    }

    void showMessageBox(const char* text, const char* caption) override {
        recorder().messageBoxes.push_back({caption ? caption : "", text ? text : ""});
        std::function<void()> action;
        action.swap(recorder().whileNextBox);
        if (action) {
            action();
        }
    }

    void quit() override {
        Recorder& r = recorder();
        if (!r.windowAlive) {
            return;
        }
        r.windowAlive = false;
        r.timerPeriod = 0;
        r.paintPending = false;
        r.quitPosted = true;
        r.quitCode = 0;
    }

    std::uint32_t tickCount() override { return recorder().startTickCount; }

  private:
    // The frame just drawn, copied out so that tests read the last frame presented.
    void show() {
        Recorder& r = recorder();
        r.framePresented = true;
        ++r.framesPresented;
        const std::uint32_t* pixels = painter_.pixels();
        std::memcpy(r.frame.data(), pixels, r.frame.size() * sizeof(std::uint32_t));
    }

    // Takes the next scripted answer and runs the dialog's nested loop; cancelled when none is
    // left.
    static DialogAnswer openDialog() {
        DialogAnswer answer{DialogCancel, "", "", 0, 0};
        Recorder& r = recorder();
        if (!r.answers.empty()) {
            answer = r.answers.front();
            r.answers.pop_front();
        }
        for (int i = 0; i < answer.ticksWhileOpen; ++i) {
            headlessTick();
        }
        if (answer.pumpMsWhileOpen > 0) {
            long long deadline = monotonicMilliseconds() + answer.pumpMsWhileOpen;
            while (millisecondsLeft(deadline) > 0) {
                headlessPump(millisecondsLeft(deadline));
            }
        }
        return answer;
    }

    FramePainter painter_;
    Session session_;
};

std::unique_ptr<HeadlessProgram>& program() {
    // The recorder is made first, so that it outlives the program's sockets at exit.
    recorder();
    static std::unique_ptr<HeadlessProgram> theProgram;
    return theProgram;
}

// Hands the posted socket events and any asked-for paint to the program, oldest first, as the
// window's message loop would; returns how many socket events were delivered. A handler that
// posts while another event is being handled only queues it: the loop reaches it next, in order.
int deliverPending() {
    Recorder& r = recorder();
    if (r.delivering) {
        return 0;
    }
    r.delivering = true;
    int delivered = 0;
    while (r.windowAlive && r.sockets.deliverNext()) {
        ++delivered;
    }
    while (r.windowAlive && r.router != nullptr && r.router->deliverNext()) {
        ++delivered;
    }
    if (r.windowAlive && r.paintPending) {
        r.paintPending = false;
        program()->paint();
    }
    r.delivering = false;
    return delivered;
}

// One wait on the watched descriptors; hands what it saw to the socket layer.
void pollOnce(int timeoutMs) {
    PosixSockets::Watch watches[PosixSockets::MaxWatches];
    int count = recorder().sockets.currentWatches(watches, PosixSockets::MaxWatches);
    pollfd descriptors[PosixSockets::MaxWatches + 1];
    for (int i = 0; i < count; ++i) {
        descriptors[i] = {watches[i].descriptor, watches[i].pollEvents, 0};
    }
    // The router's answers are taken by deliverPending once it is readable.
    const int router = recorder().router != nullptr ? recorder().router->descriptor() : -1;
    const int watched = count + (router >= 0 ? 1 : 0);
    if (router >= 0) {
        descriptors[count] = {router, POLLIN, 0};
    }
    if (poll(descriptors, static_cast<nfds_t>(watched), timeoutMs) <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (descriptors[i].revents != 0) {
            recorder().sockets.socketReady(descriptors[i].fd, descriptors[i].revents);
        }
    }
}

void resetToProgramStart() {
    Recorder& r = recorder();
    // The Session closes every socket it holds as it goes.
    program().reset();
    r.windowAlive = false;
    r.quitPosted = false;
    r.quitCode = 0;
    r.startTickCount = 1;
    r.timerPeriod = 0;
    r.repaintRequests = 0;
    r.paintPending = false;
    r.aboutBoxes = 0;
    r.messageBoxes.clear();
    if (r.framePresented) {
        std::fill(r.frame.begin(), r.frame.end(), 0u);
        r.framePresented = false;
    }
    r.framesPresented = 0;
    r.serverDialogs = 0;
    r.clientDialogs = 0;
}

} // namespace

void headlessUseRouter(PosixRouter* router) {
    recorder().router = router;
}

void headlessReset() {
    resetToProgramStart();
    recorder().answers.clear();
    recorder().whileNextBox = nullptr;
}

void headlessStart(std::uint32_t tickCountAtStart, const StartOptions& options) {
    resetToProgramStart();
    Recorder& r = recorder();
    r.startTickCount = tickCountAtStart;
    r.windowAlive = true;
    program() = std::make_unique<HeadlessProgram>();
    program()->paint();
    program()->session().start(options);
    deliverPending();
}

void headlessClose() {
    if (program()) {
        program()->quit();
    }
}
bool headlessQuit() {
    return recorder().quitPosted;
}
int headlessQuitCode() {
    return recorder().quitCode;
}
bool headlessWindowOpen() {
    return recorder().windowAlive;
}
unsigned headlessTimerPeriod() {
    return recorder().timerPeriod;
}

void headlessTick(int count) {
    for (int i = 0; i < count && recorder().windowAlive; ++i) {
        deliverPending();
        program()->session().onTick();
    }
    deliverPending();
}

void headlessPaint() {
    if (recorder().windowAlive) {
        program()->paint();
    }
}

void headlessKeyDown(Key) {
    if (recorder().windowAlive) {
        deliverPending();
    }
}

void headlessKeyUp(Key key) {
    if (recorder().windowAlive) {
        program()->session().onKeyRelease(key);
        deliverPending();
    }
}

void headlessKey(Key key) {
    headlessKeyDown(key);
    headlessKeyUp(key);
}

void headlessCommand(Command command) {
    if (recorder().windowAlive) {
        program()->session().onCommand(command);
        deliverPending();
    }
}

int headlessPump(int timeoutMs) {
    long long deadline = monotonicMilliseconds() + timeoutMs;
    int delivered = deliverPending();
    while (delivered == 0) {
        int left = millisecondsLeft(deadline);
        pollOnce(left);
        delivered += deliverPending();
        if (left == 0) {
            break;
        }
    }
    return delivered;
}

bool headlessPumpUntil(bool (*done)(), int timeoutMs) {
    long long deadline = monotonicMilliseconds() + timeoutMs;
    while (!done()) {
        int left = millisecondsLeft(deadline);
        if (left == 0) {
            return done();
        }
        headlessPump(std::min(left, 10));
    }
    return true;
}

Session& headlessSession() {
    if (!program()) {
        // Before the first start: a program without a window, as at its creation.
        program() = std::make_unique<HeadlessProgram>();
    }
    return program()->session();
}

Host& headlessHost() {
    headlessSession();
    return *program();
}

PosixSockets& headlessSockets() {
    return recorder().sockets;
}

void headlessAnswerDialog(const DialogAnswer& answer) {
    recorder().answers.push_back(answer);
}
void headlessClearDialogAnswers() {
    recorder().answers.clear();
}
int headlessServerDialogsShown() {
    return recorder().serverDialogs;
}
int headlessClientDialogsShown() {
    return recorder().clientDialogs;
}

const std::vector<RecordedBox>& headlessMessageBoxes() {
    return recorder().messageBoxes;
}
void headlessClearMessageBoxes() {
    recorder().messageBoxes.clear();
}
void headlessWhileNextBoxOpen(std::function<void()> action) {
    recorder().whileNextBox = std::move(action);
}
int headlessAboutBoxesShown() {
    return recorder().aboutBoxes;
}

int headlessTakeRepaintRequests() {
    int taken = recorder().repaintRequests;
    recorder().repaintRequests = 0;
    return taken;
}

int headlessFramesPresented() {
    return recorder().framesPresented;
}

const std::vector<std::uint32_t>& headlessFrame() {
    return recorder().frame;
}

std::uint32_t headlessPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= FrameWidth || y >= FrameHeight) {
        return 0;
    }
    return recorder().frame[static_cast<std::size_t>(y) * FrameWidth + x];
}
