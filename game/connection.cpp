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

// A box runs a nested loop in which the player may start a new server or connection, so the Link
// closes what it failed on and the game's state is set first, and the box comes last.
void showError(const char* text) {
    showMessageBox(text, "ERROR");
}

void showErrorCode(const char* format, int code) {
    char text[ErrorTextSize];
    std::snprintf(text, sizeof text, format, code);
    showError(text);
}

// Entering level selection through a new connection ends any clear animation of a game that was
// under way, as the return to level selection does.
void enterLevelSelect(Session& session) {
    session.screen = Screen::LevelSelect;
    // A clear animation left running would keep every key dropped for good.
    session.match.clearTimer = 0;
}

void onAcceptEvent(Session& session, const LinkEvent& event) {
    logEvent(session, "message : accept");
    logEvent(session, "server session start");
    switch (event.kind) {
    case LinkEventKind::Failed:
        if (event.step == LinkStep::Accept) {
            logEvent(session, "accept error");
            showErrorCode("socket accept ERROR %d", event.code);
        } else {
            logEvent(session, "accept!");
            showError(" WSAAsyncSelect Set ERROR");
        }
        break;
    case LinkEventKind::SecondClientClosed:
        logEvent(session, "second client closed");
        break;
    default:
        logEvent(session, "accept!");
        enterLevelSelect(session);
        break;
    }
}

// What the Link reports of a server or client socket's notification, as the player sees it.
void applyLinkEvents(Session& session, const std::vector<LinkEvent>& events) {
    for (const LinkEvent& event : events) {
        switch (event.kind) {
        case LinkEventKind::Message:
            // A read reports only its messages, or its failure.
            handleReceived(session, events);
            return;
        case LinkEventKind::Accepted:
        case LinkEventKind::SecondClientClosed:
            onAcceptEvent(session, event);
            break;
        case LinkEventKind::Connected:
            logEvent(session, "message: socket connected");
            break;
        case LinkEventKind::Closed:
            if (event.side == SocketSide::Server) {
                logEvent(session, "message : client closed");
                stopServer(session);
            } else {
                logEvent(session, "message : socket closed");
                closeClient(session);
            }
            session.mode = PlayMode::Single;
            break;
        case LinkEventKind::Failed:
            if (event.step == LinkStep::Receive) {
                handleReceived(session, events);
                return;
            }
            if (event.step == LinkStep::Connect) {
                // An attempt that ends in an error (a refused or unreachable server) takes the
                // client back to the title screen, still in client mode, to try again.
                logEvent(session, "error4");
                session.screen = Screen::Title;
                showErrorCode("connect ERROR %d", event.code);
            } else {
                onAcceptEvent(session, event);
            }
            break;
        default:
            break;
        }
    }
}

int onSocketEvent(Session& session, const SocketEvent& event) {
    if (!session.link.holds(event)) {
        return 0;
    }
    std::vector<LinkEvent> events;
    session.link.onSocketEvent(event, events);
    applyLinkEvents(session, events);
    return 1;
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
    LinkEvent event = session.link.listen();
    if (event.kind != LinkEventKind::Failed) {
        logEvent(session, "socket OK");
        logEvent(session, "bind OK");
        logEvent(session, "listen OK");
        return 1;
    }
    switch (event.step) {
    case LinkStep::Startup:
        showError("スタートアップエラー");
        break;
    case LinkStep::MakeSocket:
        showError("socketメイクエラー");
        break;
    case LinkStep::Watch:
        logEvent(session, "socket OK");
        showErrorCode("WSAAsyncSelect Set ERROR %d", event.code);
        break;
    case LinkStep::Bind:
        logEvent(session, "socket OK");
        showError("socket Bindエラー");
        break;
    default:
        logEvent(session, "socket OK");
        logEvent(session, "bind OK");
        showError("socket listenエラー");
        break;
    }
    return 0;
}

int onServerSocketEvent(Session& session, const SocketEvent& event) {
    return onSocketEvent(session, event);
}

int stopServer(Session& session) {
    session.link.stopServer();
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
    session.link.clientNotifyWindow = session.mainWindow;
    LinkEvent event = session.link.connect(hostText, parsePortText(portText));
    if (event.kind == LinkEventKind::Failed) {
        switch (event.step) {
        case LinkStep::Startup:
            showError("スタートアップエラー");
            logEvent(session, "error1");
            break;
        case LinkStep::MakeSocket:
            logEvent(session, "error2");
            showError("socketメイクエラー");
            break;
        case LinkStep::Watch:
            logEvent(session, "error3");
            showErrorCode("WSAAsyncSelect Set ERROR %d", event.code);
            break;
        case LinkStep::Resolve:
            logEvent(session, "host not found");
            showErrorCode("host not found ERROR %d", event.code);
            break;
        default:
            logEvent(session, " socket4-1");
            logEvent(session, "error4");
            showErrorCode("connect ERROR %d", event.code);
            break;
        }
        return 0;
    }
    logEvent(session, event.kind == LinkEventKind::Connecting ? " socket4-1" : "socket connected.");
    logEvent(session, "start session - exit");
    enterLevelSelect(session);
    return 1;
}

int onClientSocketEvent(Session& session, const SocketEvent& event) {
    return onSocketEvent(session, event);
}

int closeClient(Session& session) {
    session.link.clientNotifyWindow = session.mainWindow;
    session.link.closeClient();
    logEvent(session, "socket closed.");
    return 1;
}

void sendMessage(Session& session, SocketHandle socket, const void* bytes, int count) {
    std::vector<LinkEvent> events;
    session.link.send(socket, bytes, count, events);
    if (events.empty()) {
        return;
    }
    // A peer that has stopped reading: its connection ends as if it had closed it.
    logEvent(session, "send queue full: peer lost");
    if (socket == session.link.acceptedSocket) {
        stopServer(session);
    } else {
        closeClient(session);
    }
    session.mode = PlayMode::Single;
}

std::size_t outgoingBytesHeld(Session& session, SocketHandle socket) {
    return session.link.outgoingBytesHeld(socket);
}
