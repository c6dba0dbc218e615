// The server and client connections: the settings dialogs, listening, accepting, connecting and
// closing, with the log lines and error boxes the player sees on the way.
#include "shell/connection.h"

#include "platform/frontend.h"
#include "platform/sockets.h"
#include "shell/event_log.h"
#include "shell/session.h"
#include "shell/versus.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

enum : int { ServerPortTextSize = 64, ErrorTextSize = 64 };

// What a connection may hold back for a peer that reads slowly: about a minute of play. A peer
// that lets more pile up has stopped reading, and its connection is closed.
const std::size_t OutgoingBound = 64 * 1024;

// The socket handles of the game state start at 0 with everything else, and no socket is ever 0
// (descriptors below 3 are never sockets, Winsock never hands out 0), so 0 means "never opened".
// A socket is set to INVALID_SOCKET when it is closed or could not be made.
bool isOpen(SocketHandle socket) {
    return socket != 0 && socket != INVALID_SOCKET;
}

// A box runs a nested loop in which the player may start a new server or connection, so every
// failure path closes what it failed on and sets the game's state first, and shows its box last.
void showError(const char* text) {
    showMessageBox(text, "ERROR");
}

void showErrorCode(const char* format, int code) {
    char text[ErrorTextSize];
    std::snprintf(text, sizeof text, format, code);
    showError(text);
}

OutgoingQueue* outgoingOf(Session& session, SocketHandle socket) {
    for (OutgoingQueue& queue : session.link.outgoingQueues) {
        if (queue.socket == socket && isOpen(socket)) {
            return &queue;
        }
    }
    return nullptr;
}

void forgetOutgoingBytes(Session& session, SocketHandle socket) {
    OutgoingQueue* queue = outgoingOf(session, socket);
    if (queue != nullptr) {
        *queue = OutgoingQueue{};
    }
}

// Sends what the queue holds until it is empty or the socket would block; a Write event follows
// a send that would block. Any other failure leaves the bytes for the close that follows it.
void flushQueue(OutgoingQueue* queue) {
    while (queue->sent < queue->bytes.size()) {
        int left = static_cast<int>(queue->bytes.size() - queue->sent);
        int sent = sendBytes(queue->socket, queue->bytes.data() + queue->sent, left);
        if (sent <= 0) {
            return;
        }
        queue->sent += static_cast<std::size_t>(sent > left ? left : sent);
    }
    *queue = OutgoingQueue{};
}

bool isPeerConnection(Session& session, SocketHandle socket) {
    return isOpen(socket) &&
           (socket == session.link.acceptedSocket || socket == session.link.clientSocket);
}

// Cancels the socket's notifications, shuts it down both ways and closes it, once: the handle is
// left INVALID_SOCKET so that no later close acts on it, or on whatever reuses its number.
void closeHeldSocket(Session& session, SocketHandle& socket, WindowHandle window) {
    if (!isOpen(socket)) {
        return;
    }
    SocketHandle closing = socket;
    socket = INVALID_SOCKET;
    unwatchSocket(closing, window);
    shutdownSocket(closing);
    closeSocket(closing);
    forgetReceivedBytes(session, closing);
    forgetOutgoingBytes(session, closing);
}

void closeListener(Session& session) {
    closeHeldSocket(session, session.link.listenSocket, session.link.serverNotifyWindow);
}

void closeClientSocket(Session& session) {
    closeHeldSocket(session, session.link.clientSocket, session.mainWindow);
}

// A peer that has stopped reading: its connection ends as if it had closed it.
void closeLostPeer(Session& session, SocketHandle socket) {
    logEvent(session, "send queue full: peer lost");
    if (socket == session.link.acceptedSocket) {
        stopServer(session);
    } else {
        closeClient(session);
    }
    session.mode = PlayMode::Single;
}

// Closes the socket of a connection attempt that failed after it had been handed to the game.
void abandonConnectAttempt(Session& session) {
    if (session.link.peerSocket == session.link.clientSocket) {
        session.link.peerSocket = INVALID_SOCKET;
    }
    closeClientSocket(session);
}

// Entering level selection through a new connection ends any clear animation of a game that was
// under way, as the return to level selection does.
void enterLevelSelect(Session& session, SocketHandle connection) {
    session.link.peerSocket = connection;
    session.screen = Screen::LevelSelect;
    // A clear animation left running would keep every key dropped for good.
    session.match.clearTimer = 0;
}

} // namespace

std::uint16_t parsePortText(const char* text) {
    const char* at = text;
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\v' || *at == '\f' || *at == '\r') {
        ++at;
    }
    bool negative = false;
    if (*at == '+' || *at == '-') {
        negative = *at == '-';
        ++at;
    }
    // Unsigned arithmetic wraps at 32 bits as the game's reading of the number did.
    std::uint32_t value = 0;
    while (*at >= '0' && *at <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(*at - '0');
        ++at;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

int openServerDialog(Session& session) {
    if (session.link.peerAccepted > 0) {
        return 0;
    }
    clearLog(session);
    logEvent(session, "server waiting...");
    session.link.serverNotifyWindow = session.mainWindow;
    char portText[ServerPortTextSize] = "";
    if (runServerDialog(portText, ServerPortTextSize) == IDOK) {
        session.link.serverPort = parsePortText(portText);
        startServer(session);
    }
    return 1;
}

int startServer(Session& session) {
    logEvent(session, "start tcp server");
    if (socketStartup() != 0) {
        showError("スタートアップエラー");
        return 0;
    }
    session.link.listenSocket = openTcpSocket();
    if (!isOpen(session.link.listenSocket)) {
        session.link.listenSocket = INVALID_SOCKET;
        showError("socketメイクエラー");
        return 0;
    }
    logEvent(session, "socket OK");
    // A start that fails after making its socket closes it.
    if (watchSocket(session.link.listenSocket, session.link.serverNotifyWindow,
                    SocketSide::Server) != 0) {
        int code = lastSocketError();
        closeListener(session);
        showErrorCode("WSAAsyncSelect Set ERROR %d", code);
        return 0;
    }
    const int bound = session.serveOnLoopbackOnly
                          ? bindLoopbackAddress(session.link.listenSocket, session.link.serverPort)
                          : bindAnyAddress(session.link.listenSocket, session.link.serverPort);
    if (bound != 0) {
        closeListener(session);
        showError("socket Bindエラー");
        return 0;
    }
    logEvent(session, "bind OK");
    if (startListening(session.link.listenSocket, 5) != 0) {
        closeListener(session);
        showError("socket listenエラー");
        return 0;
    }
    logEvent(session, "listen OK");
    return 1;
}

int onServerSocketEvent(Session& session, const SocketEvent& event) {
    SocketHandle socket = event.socket;
    // A notification can still be queued for a socket closed since: it names nothing held now.
    if (!isOpen(socket) ||
        (socket != session.link.listenSocket && socket != session.link.acceptedSocket)) {
        return 0;
    }
    switch (event.kind) {
    case SocketEventKind::Read:
        receiveMessage(session, socket);
        break;
    case SocketEventKind::Write:
        flushOutgoing(session, socket);
        break;
    case SocketEventKind::Accept:
        logEvent(session, "message : accept");
        acceptPeer(session);
        break;
    case SocketEventKind::Close:
        logEvent(session, "message : client closed");
        stopServer(session);
        session.mode = PlayMode::Single;
        break;
    default:
        break;
    }
    return 1;
}

int acceptPeer(Session& session) {
    logEvent(session, "server session start");
    SocketHandle connection = acceptConnection(session.link.listenSocket);
    if (connection == INVALID_SOCKET) {
        int code = lastSocketError();
        logEvent(session, "accept error");
        showErrorCode("socket accept ERROR %d", code);
        return 0;
    }
    if (session.link.peerAccepted == 1 && isOpen(session.link.acceptedSocket)) {
        // A second client is closed at once and the first game goes on.
        closeHeldSocket(session, connection, session.link.serverNotifyWindow);
        logEvent(session, "second client closed");
        return 0;
    }
    session.link.acceptedSocket = connection;
    logEvent(session, "accept!");
    session.link.peerAccepted = 1;
    if (watchSocket(session.link.acceptedSocket, session.link.serverNotifyWindow,
                    SocketSide::Server) != 0) {
        showError(" WSAAsyncSelect Set ERROR");
        return 0;
    }
    enterLevelSelect(session, session.link.acceptedSocket);
    return 1;
}

int closeAccepted(Session& session) {
    if (session.link.peerAccepted != 1) {
        return 0;
    }
    closeHeldSocket(session, session.link.acceptedSocket, session.link.serverNotifyWindow);
    return 1;
}

int stopServer(Session& session) {
    // A stop with no server running (a cancelled dialog, a failed start, a second stop) leaves
    // closed handles alone.
    closeListener(session);
    closeAccepted(session);
    session.link.peerAccepted = 0;
    logEvent(session, "server exit.");
    return 1;
}

int openClientDialog(Session& session) {
    clearLog(session);
    logEvent(session, "接続中...");
    int result = runClientDialog(session.link.clientHostText, DialogTextSize,
                                 session.link.clientPortText, DialogTextSize);
    if (result == IDOK) {
        connectToServer(session, session.link.clientHostText, session.link.clientPortText);
    }
    return result;
}

int connectToServer(Session& session, const char* hostText, const char* portText) {
    logEvent(session, "start session.");
    if (socketStartup() != 0) {
        showError("スタートアップエラー");
        logEvent(session, "error1");
        return 0;
    }
    session.link.clientSocket = openTcpSocket();
    if (!isOpen(session.link.clientSocket)) {
        session.link.clientSocket = INVALID_SOCKET;
        logEvent(session, "error2");
        showError("socketメイクエラー");
        return 0;
    }
    if (watchSocket(session.link.clientSocket, session.mainWindow, SocketSide::Client) != 0) {
        int code = lastSocketError();
        closeClientSocket(session);
        logEvent(session, "error3");
        showErrorCode("WSAAsyncSelect Set ERROR %d", code);
        return 0;
    }
    std::uint32_t address = 0;
    if (resolveHost(hostText, &address) == 0) {
        // A host that cannot be looked up is never connected to.
        int code = lastSocketError();
        closeClientSocket(session);
        logEvent(session, "host not found");
        showErrorCode("host not found ERROR %d", code);
        return 0;
    }
    std::uint16_t port = parsePortText(portText);
    if (connectSocket(session.link.clientSocket, address, port) != 0) {
        int code = lastSocketError();
        logEvent(session, " socket4-1");
        if (code != WSAEWOULDBLOCK) {
            closeClientSocket(session);
            logEvent(session, "error4");
            showErrorCode("connect ERROR %d", code);
            return 0;
        }
    } else {
        logEvent(session, "socket connected.");
    }
    logEvent(session, "start session - exit");
    enterLevelSelect(session, session.link.clientSocket);
    return 1;
}

int onClientSocketEvent(Session& session, const SocketEvent& event) {
    SocketHandle socket = event.socket;
    // A notification can still be queued for a socket closed since: it names nothing held now.
    if (!isOpen(socket) || socket != session.link.clientSocket) {
        return 0;
    }
    switch (event.kind) {
    case SocketEventKind::Read:
        receiveMessage(session, socket);
        break;
    case SocketEventKind::Write:
        flushOutgoing(session, socket);
        break;
    case SocketEventKind::Connect: {
        int error = event.error;
        if (error == 0) {
            logEvent(session, "message: socket connected");
        } else {
            // An attempt that ends in an error (a refused or unreachable server) takes the
            // client back to the title screen, still in client mode, to try again.
            abandonConnectAttempt(session);
            logEvent(session, "error4");
            session.screen = Screen::Title;
            showErrorCode("connect ERROR %d", error);
        }
        break;
    }
    case SocketEventKind::Close:
        logEvent(session, "message : socket closed");
        closeClient(session);
        session.mode = PlayMode::Single;
        break;
    default:
        break;
    }
    return 1;
}

int closeClient(Session& session) {
    closeClientSocket(session);
    logEvent(session, "socket closed.");
    return 1;
}

void sendMessage(Session& session, SocketHandle socket, const void* bytes, int count) {
    // Only a connection to the peer carries messages; a handle closed since sends nothing.
    if (!isPeerConnection(session, socket) || count <= 0) {
        return;
    }
    const unsigned char* message = static_cast<const unsigned char*>(bytes);
    OutgoingQueue* queue = outgoingOf(session, socket);
    int sent = 0;
    if (queue == nullptr) {
        sent = sendBytes(socket, message, count);
        if (sent >= count) {
            return;
        }
        if (sent == SOCKET_ERROR && lastSocketError() != WSAEWOULDBLOCK) {
            // The connection is broken; its close is reported by a Close event.
            return;
        }
        sent = sent < 0 ? 0 : sent;
        for (OutgoingQueue& free : session.link.outgoingQueues) {
            if (queue == nullptr && free.socket == INVALID_SOCKET) {
                queue = &free;
            }
        }
        if (queue == nullptr) {
            closeLostPeer(session, socket);
            return;
        }
        queue->socket = socket;
    }
    queue->bytes.insert(queue->bytes.end(), message + sent, message + count);
    if (queue->bytes.size() - queue->sent > OutgoingBound) {
        closeLostPeer(session, socket);
        return;
    }
    if (sent > 0) {
        // Part of the message went: the rest may go at once, or waits for a Write event.
        flushQueue(queue);
    }
}

void flushOutgoing(Session& session, SocketHandle socket) {
    OutgoingQueue* queue = outgoingOf(session, socket);
    if (queue != nullptr) {
        flushQueue(queue);
    }
}

std::size_t outgoingBytesHeld(Session& session, SocketHandle socket) {
    OutgoingQueue* queue = outgoingOf(session, socket);
    return queue != nullptr ? queue->bytes.size() - queue->sent : 0;
}
