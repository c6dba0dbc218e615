// The server and client connections: the settings dialogs, listening, accepting, connecting and
// closing, with the log lines and error boxes the player sees on the way.
#include "net/connection.h"

#include "net/wire.h"
#include "platform/frontend.h"
#include "platform/sockets.h"
#include "rules/game_state.h"
#include "shell/event_log.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

enum : int { ServerPortTextSize = 64, ErrorTextSize = 64, OutgoingQueues = 4 };

// What a connection may hold back for a peer that reads slowly: about a minute of play. A peer
// that lets more pile up has stopped reading, and its connection is closed.
const std::size_t OutgoingBound = 64 * 1024;

const long ServerEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
const long ClientEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;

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

// The bytes of whole messages that a connection could not send yet, oldest first. A message is
// queued whole or sent whole, so the peer never sees one cut or out of order.
struct OutgoingQueue {
    SocketHandle socket = INVALID_SOCKET;
    std::vector<unsigned char> bytes;
    std::size_t sent = 0; // bytes at the front already handed to the socket
};

OutgoingQueue outgoingQueues[OutgoingQueues];

OutgoingQueue* outgoingOf(SocketHandle socket) {
    for (OutgoingQueue& queue : outgoingQueues) {
        if (queue.socket == socket && isOpen(socket)) {
            return &queue;
        }
    }
    return nullptr;
}

void forgetOutgoingBytes(SocketHandle socket) {
    OutgoingQueue* queue = outgoingOf(socket);
    if (queue != nullptr) {
        *queue = OutgoingQueue{};
    }
}

// Sends what the queue holds until it is empty or the socket would block; an FD_WRITE follows a
// send that would block. Any other failure leaves the bytes for the close that follows it.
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

bool isPeerConnection(SocketHandle socket) {
    return isOpen(socket) && (socket == game.acceptedSocket || socket == game.clientSocket);
}

// Cancels the socket's notifications, shuts it down both ways and closes it, once: the handle is
// left INVALID_SOCKET so that no later close acts on it, or on whatever reuses its number.
void closeHeldSocket(SocketHandle& socket, WindowHandle window, unsigned message) {
    if (!isOpen(socket)) {
        return;
    }
    SocketHandle closing = socket;
    socket = INVALID_SOCKET;
    selectSocketEvents(closing, window, message, 0);
    shutdownSocket(closing);
    closeSocket(closing);
    forgetReceivedBytes(closing);
    forgetOutgoingBytes(closing);
}

void closeListener() {
    closeHeldSocket(game.listenSocket, game.serverNotifyWindow, ServerSocketEvent);
}

void closeClientSocket() {
    closeHeldSocket(game.clientSocket, game.mainWindow, ClientSocketEvent);
}

// A peer that has stopped reading: its connection ends as if it had closed it.
void closeLostPeer(SocketHandle socket) {
    logEvent("send queue full: peer lost");
    if (socket == game.acceptedSocket) {
        stopServer();
    } else {
        closeClient();
    }
    game.mode = Single;
}

// Closes the socket of a connection attempt that failed after it had been handed to the game.
void abandonConnectAttempt() {
    if (game.peerSocket == game.clientSocket) {
        game.peerSocket = INVALID_SOCKET;
    }
    closeClientSocket();
}

// Entering level selection through a new connection ends any clear animation of a game that was
// under way, as the return to level selection does.
void enterLevelSelect(SocketHandle connection) {
    game.peerSocket = connection;
    game.screen = LevelSelect;
    // A clear animation left running would keep every key dropped for good.
    game.clearTimer = 0;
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

int openServerDialog() {
    if (game.peerAccepted > 0) {
        return 0;
    }
    clearLog();
    logEvent("server waiting...");
    game.serverNotifyWindow = game.mainWindow;
    char portText[ServerPortTextSize] = "";
    if (runServerDialog(portText, ServerPortTextSize) == IDOK) {
        game.serverPort = parsePortText(portText);
        startServer();
    }
    return 1;
}

int startServer() {
    logEvent("start tcp server");
    if (socketStartup() != 0) {
        showError("スタートアップエラー");
        return 0;
    }
    game.listenSocket = openTcpSocket();
    if (!isOpen(game.listenSocket)) {
        game.listenSocket = INVALID_SOCKET;
        showError("socketメイクエラー");
        return 0;
    }
    logEvent("socket OK");
    // A start that fails after making its socket closes it.
    if (selectSocketEvents(game.listenSocket, game.serverNotifyWindow, ServerSocketEvent,
                           ServerEvents) != 0) {
        int code = lastSocketError();
        closeListener();
        showErrorCode("WSAAsyncSelect Set ERROR %d", code);
        return 0;
    }
    if (bindAnyAddress(game.listenSocket, game.serverPort) != 0) {
        closeListener();
        showError("socket Bindエラー");
        return 0;
    }
    logEvent("bind OK");
    if (startListening(game.listenSocket, 5) != 0) {
        closeListener();
        showError("socket listenエラー");
        return 0;
    }
    logEvent("listen OK");
    return 1;
}

int onServerSocketEvent(SocketHandle socket, std::intptr_t lParam) {
    // A notification can still be queued for a socket closed since: it names nothing held now.
    if (!isOpen(socket) || (socket != game.listenSocket && socket != game.acceptedSocket)) {
        return 0;
    }
    switch (lParam & 0xFFFF) {
    case FD_READ:
        receiveMessage(socket);
        break;
    case FD_WRITE:
        flushOutgoing(socket);
        break;
    case FD_ACCEPT:
        logEvent("message : accept");
        acceptPeer();
        break;
    case FD_CLOSE:
        logEvent("message : client closed");
        stopServer();
        game.mode = Single;
        break;
    default:
        break;
    }
    return 1;
}

int acceptPeer() {
    logEvent("server session start");
    SocketHandle connection = acceptConnection(game.listenSocket);
    if (connection == INVALID_SOCKET) {
        int code = lastSocketError();
        logEvent("accept error");
        showErrorCode("socket accept ERROR %d", code);
        return 0;
    }
    if (game.peerAccepted == 1 && isOpen(game.acceptedSocket)) {
        // A second client is closed at once and the first game goes on.
        closeHeldSocket(connection, game.serverNotifyWindow, ServerSocketEvent);
        logEvent("second client closed");
        return 0;
    }
    game.acceptedSocket = connection;
    logEvent("accept!");
    game.peerAccepted = 1;
    if (selectSocketEvents(game.acceptedSocket, game.serverNotifyWindow, ServerSocketEvent,
                           ServerEvents) != 0) {
        showError(" WSAAsyncSelect Set ERROR");
        return 0;
    }
    enterLevelSelect(game.acceptedSocket);
    return 1;
}

int closeAccepted() {
    if (game.peerAccepted != 1) {
        return 0;
    }
    closeHeldSocket(game.acceptedSocket, game.serverNotifyWindow, ServerSocketEvent);
    return 1;
}

int stopServer() {
    // A stop with no server running (a cancelled dialog, a failed start, a second stop) leaves
    // closed handles alone.
    closeListener();
    closeAccepted();
    game.peerAccepted = 0;
    logEvent("server exit.");
    return 1;
}

int openClientDialog() {
    clearLog();
    logEvent("接続中...");
    int result =
        runClientDialog(game.clientHostText, DialogTextSize, game.clientPortText, DialogTextSize);
    if (result == IDOK) {
        connectToServer(game.clientHostText, game.clientPortText);
    }
    return result;
}

int connectToServer(const char* hostText, const char* portText) {
    logEvent("start session.");
    if (socketStartup() != 0) {
        showError("スタートアップエラー");
        logEvent("error1");
        return 0;
    }
    game.clientSocket = openTcpSocket();
    if (!isOpen(game.clientSocket)) {
        game.clientSocket = INVALID_SOCKET;
        logEvent("error2");
        showError("socketメイクエラー");
        return 0;
    }
    if (selectSocketEvents(game.clientSocket, game.mainWindow, ClientSocketEvent, ClientEvents) !=
        0) {
        int code = lastSocketError();
        closeClientSocket();
        logEvent("error3");
        showErrorCode("WSAAsyncSelect Set ERROR %d", code);
        return 0;
    }
    std::uint32_t address = 0;
    if (resolveHost(hostText, &address) == 0) {
        // A host that cannot be looked up is never connected to.
        int code = lastSocketError();
        closeClientSocket();
        logEvent("host not found");
        showErrorCode("host not found ERROR %d", code);
        return 0;
    }
    std::uint16_t port = parsePortText(portText);
    if (connectSocket(game.clientSocket, address, port) != 0) {
        int code = lastSocketError();
        logEvent(" socket4-1");
        if (code != WSAEWOULDBLOCK) {
            closeClientSocket();
            logEvent("error4");
            showErrorCode("connect ERROR %d", code);
            return 0;
        }
    } else {
        logEvent("socket connected.");
    }
    logEvent("start session - exit");
    enterLevelSelect(game.clientSocket);
    return 1;
}

int onClientSocketEvent(SocketHandle socket, std::intptr_t lParam) {
    // A notification can still be queued for a socket closed since: it names nothing held now.
    if (!isOpen(socket) || socket != game.clientSocket) {
        return 0;
    }
    switch (lParam & 0xFFFF) {
    case FD_READ:
        receiveMessage(socket);
        break;
    case FD_WRITE:
        flushOutgoing(socket);
        break;
    case FD_CONNECT: {
        int error = static_cast<int>((lParam >> 16) & 0xFFFF);
        if (error == 0) {
            logEvent("message: socket connected");
        } else {
            // An attempt that ends in an error (a refused or unreachable server) takes the
            // client back to the title screen, still in client mode, to try again.
            abandonConnectAttempt();
            logEvent("error4");
            game.screen = Title;
            showErrorCode("connect ERROR %d", error);
        }
        break;
    }
    case FD_CLOSE:
        logEvent("message : socket closed");
        closeClient();
        game.mode = Single;
        break;
    default:
        break;
    }
    return 1;
}

int closeClient() {
    closeClientSocket();
    logEvent("socket closed.");
    return 1;
}

void sendMessage(SocketHandle socket, const void* bytes, int count) {
    // Only a connection to the peer carries messages; a handle closed since sends nothing.
    if (!isPeerConnection(socket) || count <= 0) {
        return;
    }
    const unsigned char* message = static_cast<const unsigned char*>(bytes);
    OutgoingQueue* queue = outgoingOf(socket);
    int sent = 0;
    if (queue == nullptr) {
        sent = sendBytes(socket, message, count);
        if (sent >= count) {
            return;
        }
        if (sent == SOCKET_ERROR && lastSocketError() != WSAEWOULDBLOCK) {
            // The connection is broken; its close is reported by FD_CLOSE.
            return;
        }
        sent = sent < 0 ? 0 : sent;
        for (OutgoingQueue& free : outgoingQueues) {
            if (queue == nullptr && free.socket == INVALID_SOCKET) {
                queue = &free;
            }
        }
        if (queue == nullptr) {
            closeLostPeer(socket);
            return;
        }
        queue->socket = socket;
    }
    queue->bytes.insert(queue->bytes.end(), message + sent, message + count);
    if (queue->bytes.size() - queue->sent > OutgoingBound) {
        closeLostPeer(socket);
        return;
    }
    if (sent > 0) {
        // Part of the message went: the rest may go at once, or waits for FD_WRITE.
        flushQueue(queue);
    }
}

void flushOutgoing(SocketHandle socket) {
    OutgoingQueue* queue = outgoingOf(socket);
    if (queue != nullptr) {
        flushQueue(queue);
    }
}

std::size_t outgoingBytesHeld(SocketHandle socket) {
    OutgoingQueue* queue = outgoingOf(socket);
    return queue != nullptr ? queue->bytes.size() - queue->sent : 0;
}
