// The server and client connections: the settings dialogs, listening, accepting, connecting and
// closing, with the log lines and error boxes the player sees on the way.
#include "shell/connection.h"

#include "platform/frontend.h"
#include "platform/sockets.h"
#include "shell/event_log.h"
#include "shell/session.h"
#include "shell/versus.h"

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
void closeHeldSocket(Session& session, SocketHandle& socket, WindowHandle window,
                     unsigned message) {
    if (!isOpen(socket)) {
        return;
    }
    selectSocketEvents(socket, window, message, 0);
    shutdownSocket(socket);
    closeSocket(socket);
    forgetReceivedBytes(session, socket);
    socket = INVALID_SOCKET;
}

void closeListener(Session& session) {
    closeHeldSocket(session, session.link.listenSocket, session.link.serverNotifyWindow,
                    ServerSocketEvent);
}

void closeClientSocket(Session& session) {
    closeHeldSocket(session, session.link.clientSocket, session.mainWindow, ClientSocketEvent);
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
    // Mended fault: a clear animation left running here kept every key dropped for good.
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
    // Mended fault: a start that failed after making its socket left that socket open.
    if (selectSocketEvents(session.link.listenSocket, session.link.serverNotifyWindow,
                           ServerSocketEvent, ServerEvents) != 0) {
        showErrorCode("WSAAsyncSelect Set ERROR %d", lastSocketError());
        closeListener(session);
        return 0;
    }
    if (bindAnyAddress(session.link.listenSocket, session.link.serverPort) != 0) {
        showError("socket Bindエラー");
        closeListener(session);
        return 0;
    }
    logEvent(session, "bind OK");
    if (startListening(session.link.listenSocket, 5) != 0) {
        showError("socket listenエラー");
        closeListener(session);
        return 0;
    }
    logEvent(session, "listen OK");
    return 1;
}

int onServerSocketEvent(Session& session, SocketHandle socket, std::intptr_t lParam) {
    switch (lParam & 0xFFFF) {
    case FD_READ:
        receiveMessage(session, socket);
        break;
    case FD_ACCEPT:
        logEvent(session, "message : accept");
        acceptPeer(session);
        break;
    case FD_CLOSE:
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
        showErrorCode("socket accept ERROR %d", lastSocketError());
        logEvent(session, "accept error");
        return 0;
    }
    if (session.link.peerAccepted == 1 && isOpen(session.link.acceptedSocket)) {
        // Mended fault: a second client used to take over the game while the first connection
        // stayed open; it is closed at once and the first game goes on.
        closeHeldSocket(session, connection, session.link.serverNotifyWindow, ServerSocketEvent);
        logEvent(session, "second client closed");
        return 0;
    }
    session.link.acceptedSocket = connection;
    logEvent(session, "accept!");
    session.link.peerAccepted = 1;
    if (selectSocketEvents(session.link.acceptedSocket, session.link.serverNotifyWindow,
                           ServerSocketEvent, ServerEvents) != 0) {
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
    closeHeldSocket(session, session.link.acceptedSocket, session.link.serverNotifyWindow,
                    ServerSocketEvent);
    return 1;
}

int stopServer(Session& session) {
    // Mended fault: a stop with no server running (a cancelled dialog, a failed start, a second
    // stop) closed whatever its stale handles named; closed handles are now left alone.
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
        showError("socketメイクエラー");
        logEvent(session, "error2");
        return 0;
    }
    if (selectSocketEvents(session.link.clientSocket, session.mainWindow, ClientSocketEvent,
                           ClientEvents) != 0) {
        showErrorCode("WSAAsyncSelect Set ERROR %d", lastSocketError());
        closeClientSocket(session);
        logEvent(session, "error3");
        return 0;
    }
    std::uint32_t address = 0;
    if (resolveHost(hostText, &address) == 0) {
        // Mended fault: a host that could not be resolved was connected to through an address
        // that was never there.
        showErrorCode("host not found ERROR %d", lastSocketError());
        closeClientSocket(session);
        logEvent(session, "host not found");
        return 0;
    }
    std::uint16_t port = parsePortText(portText);
    if (connectSocket(session.link.clientSocket, address, port) != 0) {
        int code = lastSocketError();
        logEvent(session, " socket4-1");
        if (code != WSAEWOULDBLOCK) {
            showErrorCode("connect ERROR %d", code);
            closeClientSocket(session);
            logEvent(session, "error4");
            return 0;
        }
    } else {
        logEvent(session, "socket connected.");
    }
    logEvent(session, "start session - exit");
    enterLevelSelect(session, session.link.clientSocket);
    return 1;
}

int onClientSocketEvent(Session& session, SocketHandle socket, std::intptr_t lParam) {
    switch (lParam & 0xFFFF) {
    case FD_READ:
        receiveMessage(session, socket);
        break;
    case FD_CONNECT: {
        int error = static_cast<int>((lParam >> 16) & 0xFFFF);
        if (error == 0) {
            logEvent(session, "message: socket connected");
        } else if (socket == session.link.clientSocket && isOpen(socket)) {
            // Mended fault: an attempt that ended in an error (a refused or unreachable server)
            // was logged as connected and left the client on level selection with a dead socket.
            // The client goes back to the title screen, still in client mode, to try again.
            showErrorCode("connect ERROR %d", error);
            abandonConnectAttempt(session);
            logEvent(session, "error4");
            session.screen = Screen::Title;
        }
        break;
    }
    case FD_CLOSE:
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
