// The server and client connections: the settings dialogs, listening, accepting, connecting and
// closing, with the log lines and error boxes the player sees on the way.
#include "net/connection.h"

#include "net/wire.h"
#include "platform/frontend.h"
#include "platform/sockets.h"
#include "shell/event_log.h"
#include "shell/game_state.h"

#include <cstdio>

namespace {

enum : int { ServerPortTextSize = 64, ErrorTextSize = 64 };

const long ServerEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
const long ClientEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;

// The socket handles of the game state start at 0 with everything else, and no socket is ever 0
// (descriptors below 3 are never sockets, Winsock never hands out 0), so 0 means "never opened".
// A socket is set to INVALID_SOCKET when it is closed or could not be made.
bool isOpen(SocketHandle socket) {
    return socket != 0 && socket != INVALID_SOCKET;
}

void showError(const char* text) {
    showMessageBox(text, "ERROR");
}

void showErrorCode(const char* format, int code) {
    char text[ErrorTextSize];
    std::snprintf(text, sizeof text, format, code);
    showError(text);
}

// Cancels the socket's notifications, shuts it down both ways and closes it, once: the handle is
// left INVALID_SOCKET so that no later close acts on it, or on whatever reuses its number.
void closeHeldSocket(SocketHandle& socket, WindowHandle window, unsigned message) {
    if (!isOpen(socket)) {
        return;
    }
    selectSocketEvents(socket, window, message, 0);
    shutdownSocket(socket);
    closeSocket(socket);
    forgetReceivedBytes(socket);
    socket = INVALID_SOCKET;
}

void closeListener() {
    closeHeldSocket(game.listenSocket, game.serverNotifyWindow, ServerSocketEvent);
}

void closeClientSocket() {
    closeHeldSocket(game.clientSocket, game.mainWindow, ClientSocketEvent);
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
    game.screen = Screen::LevelSelect;
    // Mended fault: a clear animation left running here kept every key dropped for good.
    game.match.clearTimer = 0;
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
    // Mended fault: a start that failed after making its socket left that socket open.
    if (selectSocketEvents(game.listenSocket, game.serverNotifyWindow, ServerSocketEvent,
                           ServerEvents) != 0) {
        showErrorCode("WSAAsyncSelect Set ERROR %d", lastSocketError());
        closeListener();
        return 0;
    }
    if (bindAnyAddress(game.listenSocket, game.serverPort) != 0) {
        showError("socket Bindエラー");
        closeListener();
        return 0;
    }
    logEvent("bind OK");
    if (startListening(game.listenSocket, 5) != 0) {
        showError("socket listenエラー");
        closeListener();
        return 0;
    }
    logEvent("listen OK");
    return 1;
}

int onServerSocketEvent(SocketHandle socket, std::intptr_t lParam) {
    switch (lParam & 0xFFFF) {
    case FD_READ:
        receiveMessage(socket);
        break;
    case FD_ACCEPT:
        logEvent("message : accept");
        acceptPeer();
        break;
    case FD_CLOSE:
        logEvent("message : client closed");
        stopServer();
        game.mode = PlayMode::Single;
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
        showErrorCode("socket accept ERROR %d", lastSocketError());
        logEvent("accept error");
        return 0;
    }
    if (game.peerAccepted == 1 && isOpen(game.acceptedSocket)) {
        // Mended fault: a second client used to take over the game while the first connection
        // stayed open; it is closed at once and the first game goes on.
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
    // Mended fault: a stop with no server running (a cancelled dialog, a failed start, a second
    // stop) closed whatever its stale handles named; closed handles are now left alone.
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
        showError("socketメイクエラー");
        logEvent("error2");
        return 0;
    }
    if (selectSocketEvents(game.clientSocket, game.mainWindow, ClientSocketEvent, ClientEvents) !=
        0) {
        showErrorCode("WSAAsyncSelect Set ERROR %d", lastSocketError());
        closeClientSocket();
        logEvent("error3");
        return 0;
    }
    std::uint32_t address = 0;
    if (resolveHost(hostText, &address) == 0) {
        // Mended fault: a host that could not be resolved was connected to through an address
        // that was never there.
        showErrorCode("host not found ERROR %d", lastSocketError());
        closeClientSocket();
        logEvent("host not found");
        return 0;
    }
    std::uint16_t port = parsePortText(portText);
    if (connectSocket(game.clientSocket, address, port) != 0) {
        int code = lastSocketError();
        logEvent(" socket4-1");
        if (code != WSAEWOULDBLOCK) {
            showErrorCode("connect ERROR %d", code);
            closeClientSocket();
            logEvent("error4");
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
    switch (lParam & 0xFFFF) {
    case FD_READ:
        receiveMessage(socket);
        break;
    case FD_CONNECT: {
        int error = static_cast<int>((lParam >> 16) & 0xFFFF);
        if (error == 0) {
            logEvent("message: socket connected");
        } else if (socket == game.clientSocket && isOpen(socket)) {
            // Mended fault: an attempt that ended in an error (a refused or unreachable server)
            // was logged as connected and left the client on level selection with a dead socket.
            // The client goes back to the title screen, still in client mode, to try again.
            showErrorCode("connect ERROR %d", error);
            abandonConnectAttempt();
            logEvent("error4");
            game.screen = Screen::Title;
        }
        break;
    }
    case FD_CLOSE:
        logEvent("message : socket closed");
        closeClient();
        game.mode = PlayMode::Single;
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
