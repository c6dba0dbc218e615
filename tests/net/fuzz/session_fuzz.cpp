// Fuzz target of the whole program core (shell, flow, wire, connection, rules, view) under the
// headless front end, driven by a sequence of events: ticks, keys, menu commands, bytes arriving,
// the peer's orderly close or reset, accepts, connect results, dialog answers, and events that
// arrive while a box is open. This file plays the socket layer: it never reuses a handle and can
// make a send partial or have it would-block. It also plays the canvas, whose drawing calls do
// nothing, so that the frames the view composes on every tick and key cost little.
//
// It stops the run (abort) when a handle is used after it was closed, when the bytes a peer
// received are not whole messages in the order sent, or when a game invariant breaks.
//
// Input: records of an operation byte and an argument byte; "bytes arriving" is followed by
// that many bytes.
#include "platform/frontend.h"
#include "platform/headless/headless.h"
#include "platform/posix/async_sockets.h"
#include "platform/sockets.h"
#include "shell/connection.h"
#include "shell/session.h"
#include "view/canvas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

Session& session() {
    return headlessSession();
}

enum Phase { Fresh, Listening, Connecting, Connected, Failed };
enum SendMode { Whole, Partial, WouldBlock };

struct FakeSocket {
    SocketHandle handle = 0;
    bool open = true;
    Phase phase = Fresh;
    WindowHandle window = nullptr;
    unsigned message = 0;
    long events = 0;
    std::deque<std::uint8_t> inbound;
    bool peerClosed = false;
    bool reset = false;
    bool writeOwed = false;
    int acceptsWaiting = 0;
    std::vector<std::uint8_t> received; // what the peer has been sent, in order
};

std::vector<FakeSocket> sockets;
SocketHandle nextHandle = 1000; // grows for the whole run: no handle is ever handed out twice
int lastError = 0;
SendMode sendMode = Whole;
int partialLimit = 1;

[[noreturn]] void fail(const char*) {
    std::abort();
}

// The socket the handle names, or null for one never handed out; a closed one is a finding.
FakeSocket* find(SocketHandle handle) {
    for (FakeSocket& s : sockets) {
        if (s.handle == handle) {
            if (!s.open) {
                fail("a handle used after it was closed");
            }
            return &s;
        }
    }
    lastError = SocketError::NotASocket;
    return nullptr;
}

FakeSocket* newest(Phase phase) {
    for (auto s = sockets.rbegin(); s != sockets.rend(); ++s) {
        if (s->open && s->phase == phase) {
            return &*s;
        }
    }
    return nullptr;
}

void notify(FakeSocket* s, long event, int error = 0) {
    if (s != nullptr && (s->events & event) != 0) {
        postSocketNotification(s->window, s->message, s->handle,
                               static_cast<std::intptr_t>((error << 16) | event));
    }
}

SocketHandle adopt(Phase phase) {
    FakeSocket s;
    s.handle = nextHandle++;
    s.phase = phase;
    sockets.push_back(s);
    return s.handle;
}

// The bytes a peer received must be whole wire messages of known kinds, one after another; a
// connection closed with part of a message still queued leaves only that message's start.
std::int32_t fieldAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[at]) |
                                     (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
}

void checkReceived(const FakeSocket& s, bool closed) {
    std::size_t at = 0;
    const std::vector<std::uint8_t>& bytes = s.received;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            break;
        }
        std::int32_t kind = fieldAt(bytes, at);
        std::size_t size = 0;
        switch (kind) {
        case 4:
        case 8:
        case 32:
            size = 8;
            break;
        case 256:
            size = 12;
            if (at + 12 <= bytes.size() && fieldAt(bytes, at + 4) < 0) {
                fail("a negative score sent");
            }
            break;
        case 1024:
            size = 36;
            break;
        default:
            fail("a message cut or out of order");
        }
        if (bytes.size() - at < size) {
            break;
        }
        at += size;
    }
    // What is left is the start of one message: held back in the queue, or cut by a close.
    std::size_t left = bytes.size() - at;
    if (left > 0 && !closed && outgoingBytesHeld(session(), s.handle) == 0) {
        fail("part of a message sent and the rest never queued");
    }
}

void checkInvariants() {
    for (int c = 0; c < WellColumns; ++c) {
        if (session().opponentHeights[c] < 0 || session().opponentHeights[c] > WellRows) {
            fail("an opponent height outside the well");
        }
    }
    if (session().match.pendingRises < 0 || session().match.score < 0 ||
        session().match.chain < 0 || session().match.chain > (1 << 30)) {
        fail("a count out of its range");
    }
    if (std::memchr(session().logText, '\0', LogTextSize) == nullptr) {
        fail("the log has lost its end");
    }
    for (const FakeSocket& s : sockets) {
        if (s.open) {
            if (outgoingBytesHeld(session(), s.handle) > 64 * 1024) {
                fail("the outgoing queue passed its bound");
            }
            checkReceived(s, false);
        }
    }
}

// The operations the input is read as.
const std::uint8_t* input = nullptr;
std::size_t inputSize = 0;
std::size_t at = 0;

void runOperations(int count);

void runOne() {
    if (at + 2 > inputSize) {
        at = inputSize;
        return;
    }
    std::uint8_t operation = input[at] % 14;
    std::uint8_t argument = input[at + 1];
    at += 2;
    static const Key keys[] = {Key::F1, Key::F2,   Key::F3,   Key::Escape, Key::Space,
                               Key::Up, Key::Down, Key::Left, Key::Right,  Key::Enter};
    FakeSocket* connected = newest(Connected);
    switch (operation) {
    case 0:
        headlessTick(1 + argument % 8);
        break;
    case 1:
        headlessKey(keys[argument % 10]);
        break;
    case 2:
        headlessCommand(static_cast<Command>(argument % 7));
        if (!headlessWindowOpen()) {
            // The program has ended: it starts again, with nothing left open.
            closeClient(session());
            stopServer(session());
            headlessStart(argument);
        }
        break;
    case 3: {
        std::size_t length = argument;
        if (length > inputSize - at) {
            length = inputSize - at;
        }
        if (connected != nullptr) {
            connected->inbound.insert(connected->inbound.end(), input + at, input + at + length);
            notify(connected, FD_READ);
        }
        at += length;
        break;
    }
    case 4:
        if (connected != nullptr) {
            connected->peerClosed = true;
            notify(connected, FD_CLOSE);
        }
        break;
    case 5:
        if (connected != nullptr) {
            connected->reset = true;
            notify(connected, FD_CLOSE, SocketError::ConnectionReset);
        }
        break;
    case 6:
        if (FakeSocket* listener = newest(Listening)) {
            ++listener->acceptsWaiting;
            notify(listener, FD_ACCEPT);
        }
        break;
    case 7:
        if (FakeSocket* connecting = newest(Connecting)) {
            bool refused = argument % 3 == 0;
            connecting->phase = refused ? Failed : Connected;
            notify(connecting, FD_CONNECT, refused ? SocketError::ConnectionRefused : 0);
        }
        break;
    case 8: {
        static const char* const hosts[] = {"127.0.0.1", "nowhere.invalid"};
        static const char* const ports[] = {"50000", "1"};
        headlessAnswerDialog({argument % 4 == 0 ? IDCANCEL : IDOK, hosts[(argument >> 2) % 2],
                              ports[(argument >> 3) % 2], (argument >> 4) % 3, 0});
        if (argument % 4 == 3) {
            // The server dialog takes the port from its first box.
            headlessClearDialogAnswers();
            headlessAnswerDialog({IDOK, ports[(argument >> 3) % 2], "", (argument >> 4) % 3, 0});
        }
        break;
    }
    case 9: {
        int count = 1 + argument % 4;
        headlessWhileNextBoxOpen([count] { runOperations(count); });
        break;
    }
    case 10:
        sendMode = static_cast<SendMode>(argument % 3);
        partialLimit = 1 + (argument >> 2) % 16;
        break;
    case 11:
        sendMode = Whole;
        for (FakeSocket& s : sockets) {
            if (s.open && s.writeOwed) {
                s.writeOwed = false;
                notify(&s, FD_WRITE);
            }
        }
        break;
    case 12:
        // A notification with nothing behind it, as a system may give.
        if (connected != nullptr) {
            notify(connected, FD_READ);
        }
        break;
    case 13:
        headlessPump(0);
        break;
    default:
        break;
    }
    checkInvariants();
}

void runOperations(int count) {
    for (int i = 0; i < count && at < inputSize; ++i) {
        runOne();
    }
}

} // namespace

// The socket layer.
int socketStartup() {
    return 0;
}
SocketHandle openTcpSocket() {
    return adopt(Fresh);
}
int selectSocketEvents(SocketHandle socket, WindowHandle window, unsigned message, long events) {
    FakeSocket* s = find(socket);
    if (s == nullptr) {
        return SOCKET_ERROR;
    }
    s->window = window;
    s->message = message;
    s->events = events;
    return 0;
}
int watchSocket(SocketHandle socket, WindowHandle window, SocketSide side) {
    SideWatch watch = sideWatchOf(side);
    return selectSocketEvents(socket, window, watch.message, watch.events);
}
int unwatchSocket(SocketHandle socket, WindowHandle window) {
    return selectSocketEvents(socket, window, 0, 0);
}
int bindAnyAddress(SocketHandle socket, std::uint16_t port) {
    if (find(socket) == nullptr) {
        return SOCKET_ERROR;
    }
    if (port == 1) {
        lastError = SocketError::AddressInUse;
        return SOCKET_ERROR;
    }
    return 0;
}
int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) {
    return bindAnyAddress(socket, port);
}
int startListening(SocketHandle socket, int) {
    FakeSocket* s = find(socket);
    if (s == nullptr) {
        return SOCKET_ERROR;
    }
    s->phase = Listening;
    return 0;
}
SocketHandle acceptConnection(SocketHandle socket) {
    FakeSocket* s = find(socket);
    if (s == nullptr || s->acceptsWaiting == 0) {
        lastError = s == nullptr ? SocketError::NotASocket : SocketError::WouldBlock;
        return INVALID_SOCKET;
    }
    --s->acceptsWaiting;
    WindowHandle window = s->window;
    unsigned message = s->message;
    long events = s->events;
    SocketHandle accepted = adopt(Connected);
    sockets.back().window = window;
    sockets.back().message = message;
    sockets.back().events = events;
    return accepted;
}
int resolveHost(const char* hostText, std::uint32_t* address) {
    if (std::strstr(hostText, ".invalid") != nullptr) {
        lastError = SocketError::HostNotFound;
        return 0;
    }
    *address = 0x0100007f;
    return 1;
}
int connectSocket(SocketHandle socket, std::uint32_t, std::uint16_t) {
    FakeSocket* s = find(socket);
    if (s == nullptr) {
        return SOCKET_ERROR;
    }
    s->phase = Connecting;
    lastError = SocketError::WouldBlock;
    return SOCKET_ERROR;
}
int sendBytes(SocketHandle socket, const void* bytes, int count) {
    FakeSocket* s = find(socket);
    if (s == nullptr) {
        return SOCKET_ERROR;
    }
    if (s->phase != Connected || count <= 0) {
        lastError = SocketError::NotConnected;
        return SOCKET_ERROR;
    }
    int taken = count;
    if (sendMode == WouldBlock) {
        s->writeOwed = true;
        lastError = SocketError::WouldBlock;
        return SOCKET_ERROR;
    }
    if (sendMode == Partial && taken > partialLimit) {
        taken = partialLimit;
        // The next send of the same flush would block: the rest waits for FD_WRITE.
        sendMode = WouldBlock;
    }
    const std::uint8_t* from = static_cast<const std::uint8_t*>(bytes);
    s->received.insert(s->received.end(), from, from + taken);
    return taken;
}
int receiveBytes(SocketHandle socket, void* bytes, int capacity) {
    FakeSocket* s = find(socket);
    if (s == nullptr) {
        return SOCKET_ERROR;
    }
    if (s->inbound.empty()) {
        if (s->reset) {
            lastError = SocketError::ConnectionReset;
            return SOCKET_ERROR;
        }
        if (s->peerClosed) {
            return 0;
        }
        lastError = SocketError::WouldBlock;
        return SOCKET_ERROR;
    }
    int count = 0;
    std::uint8_t* to = static_cast<std::uint8_t*>(bytes);
    while (count < capacity && !s->inbound.empty()) {
        to[count++] = s->inbound.front();
        s->inbound.pop_front();
    }
    if (!s->inbound.empty()) {
        notify(s, FD_READ);
    }
    return count;
}
int shutdownSocket(SocketHandle socket) {
    return find(socket) != nullptr ? 0 : SOCKET_ERROR;
}
int closeSocket(SocketHandle socket) {
    FakeSocket* s = find(socket);
    if (s == nullptr) {
        return SOCKET_ERROR;
    }
    checkReceived(*s, true);
    s->open = false;
    return 0;
}
int lastSocketError() {
    return lastError;
}

// The canvas: every drawing call is taken and does nothing.
struct Canvas {
    std::uint32_t text = 0;
    const Font* font = nullptr;
    Bitmap* bitmap = nullptr;
};
struct Bitmap {
    int width;
    int height;
};
struct Font {
    int unused;
};

namespace {
const Font textFont{0};
} // namespace

Canvas* createMemoryCanvas() {
    return new Canvas;
}
void deleteCanvas(Canvas* canvas) {
    delete canvas;
}
Bitmap* createBitmap(int width, int height) {
    return new Bitmap{width, height};
}
Bitmap* createBitmapOn(std::uint32_t*, int width, int height, int) {
    return createBitmap(width, height);
}
void deleteBitmap(Bitmap* bitmap) {
    delete bitmap;
}
Bitmap* selectBitmap(Canvas* canvas, Bitmap* bitmap) {
    Bitmap* before = canvas->bitmap;
    canvas->bitmap = bitmap;
    return before;
}
const Font* createTextFont() {
    return &textFont;
}
void deleteFont(const Font*) {}
const Font* selectFont(Canvas* canvas, const Font* font) {
    const Font* before = canvas->font;
    canvas->font = font;
    return before;
}
const std::uint32_t* canvasPixels(const Canvas*) {
    return nullptr;
}
int canvasWidth(const Canvas* canvas) {
    return canvas->bitmap != nullptr ? canvas->bitmap->width : 0;
}
int canvasHeight(const Canvas* canvas) {
    return canvas->bitmap != nullptr ? canvas->bitmap->height : 0;
}
void setTextColour(Canvas* canvas, std::uint32_t rgb) {
    canvas->text = rgb;
}
std::uint32_t textColour(const Canvas* canvas) {
    return canvas->text;
}
void drawText(Canvas*, int, int, const char* bytes, int count) {
    if (count < 0 || (count > 0 && bytes == nullptr)) {
        fail("a text drawn with a bad length");
    }
}
void setPen(Canvas*, std::uint32_t) {}
void setBrush(Canvas*, std::uint32_t) {}
void drawRectangle(Canvas*, int, int, int, int) {}
void moveTo(Canvas*, int, int) {}
void lineTo(Canvas*, int, int) {}
void beginFrame(Canvas*) {}
void endFrame(Canvas*) {}
void invalidateCanvas(Canvas*) {}
int frameDamage(const Canvas*, FrameSpan*) {
    return 0;
}

// The headless loop's readiness: this layer posts its notifications itself.
int currentSocketWatches(SocketWatch*, int) {
    return 0;
}
void socketReady(int, short) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sockets.clear();
    sendMode = Whole;
    input = data;
    inputSize = size;
    at = 0;
    headlessReset();
    headlessStart(size > 0 ? data[0] : 1);
    at = size > 0 ? 1 : 0;
    while (at < inputSize) {
        runOne();
    }
    // Everything the game still holds is closed, so the next input starts from nothing.
    headlessWhileNextBoxOpen(nullptr);
    closeClient(session());
    stopServer(session());
    headlessReset();
    return 0;
}
