// Fuzz target of the receive path: an arbitrary byte stream, cut into reads of arbitrary sizes
// (some of them empty or failing), is handed to receiveMessage on every screen and mode. The
// game's own rules and event log run behind it; the socket layer and the front end are played
// by this file.
//
// Input: byte 0 picks the screen and mode; then records of one length byte and that many bytes
// of stream, each record one read. The length 255 is a failed read.
#include "platform/frontend.h"
#include "platform/sockets.h"
#include "rules/match.h"
#include "shell/connection.h"
#include "shell/event_log.h"
#include "shell/flow.h"
#include "shell/session.h"
#include "shell/versus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const std::uint8_t* nextRead = nullptr;
std::size_t nextReadSize = 0;
bool nextReadFails = false;
const SocketHandle Peer = 7;

// The session the received messages act on.
Session theSession;

Session& session() {
    return theSession;
}

} // namespace

// The socket layer: reads come from the fuzzer's input, sends go nowhere.
int receiveBytes(SocketHandle socket, void* bytes, int capacity) {
    if (socket != Peer || capacity < 0) {
        std::abort();
    }
    if (nextReadFails) {
        return SOCKET_ERROR;
    }
    std::size_t count = nextReadSize < static_cast<std::size_t>(capacity)
                            ? nextReadSize
                            : static_cast<std::size_t>(capacity);
    std::memcpy(bytes, nextRead, count);
    return static_cast<int>(count);
}
void sendMessage(Session&, SocketHandle, const void*, int) {}
int lastSocketError() {
    return SocketError::WouldBlock;
}
// The rest of the socket layer is never reached from the receive path.
int socketStartup() {
    std::abort();
}
SocketHandle openTcpSocket() {
    std::abort();
}
int watchSocket(SocketHandle, WindowHandle, SocketSide) {
    std::abort();
}
int unwatchSocket(SocketHandle, WindowHandle) {
    std::abort();
}
int bindAnyAddress(SocketHandle, std::uint16_t) {
    std::abort();
}
int bindLoopbackAddress(SocketHandle, std::uint16_t) {
    std::abort();
}
int startListening(SocketHandle, int) {
    std::abort();
}
SocketHandle acceptConnection(SocketHandle) {
    std::abort();
}
int resolveHost(const char*, std::uint32_t*) {
    std::abort();
}
int connectSocket(SocketHandle, std::uint32_t, std::uint16_t) {
    std::abort();
}
int sendBytes(SocketHandle, const void*, int) {
    std::abort();
}
int shutdownSocket(SocketHandle) {
    std::abort();
}
int closeSocket(SocketHandle) {
    std::abort();
}

// The front end, and the connections that the flow's other keys would open or close: the
// receive path reaches only the flow's return to level selection.
void showMessageBox(const char*, const char*) {}
int openServerDialog(Session&) {
    return 0;
}
int openClientDialog(Session&) {
    return 0;
}
int stopServer(Session&) {
    return 1;
}
int closeClient(Session&) {
    return 1;
}

// The event log's drawing is never reached from here.
void setTextColour(Canvas*, std::uint32_t) {}
void drawText(Canvas*, int, int, const char*, int) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const Screen screens[] = {Screen::Title, Screen::LevelSelect, Screen::Playing,
                                     Screen::WaitingForOpponent, Screen::Finished};
    session() = Session{};
    forgetReceivedBytes(session(), Peer);
    session().screen = screens[data[0] % 5];
    // PlayMode::Single, PlayMode::Server or PlayMode::Client.
    session().mode = static_cast<PlayMode>(1 + (data[0] / 5) % 3);
    session().match.level = data[0] % 5;
    session().opponentLevel = -1;
    session().link.peerSocket = Peer;
    startGame(session());

    std::size_t at = 1;
    while (at < size) {
        std::size_t length = data[at++];
        nextReadFails = length == 255;
        if (nextReadFails) {
            length = 0;
        }
        nextRead = data + at;
        nextReadSize = length < size - at ? length : size - at;
        at += nextReadSize;
        receiveMessage(session(), Peer);

        for (int c = 0; c < WellColumns; ++c) {
            if (session().opponentHeights[c] < 0 || session().opponentHeights[c] > WellRows) {
                std::abort();
            }
        }
        if (session().match.pendingRises < 0 ||
            std::memchr(session().logText, '\0', LogTextSize) == nullptr) {
            std::abort();
        }
    }
    return 0;
}
