// The server and client connections: the settings dialogs, listening, accepting, connecting and
// closing, with the log lines and error boxes the player sees on the way.
#include "game/session.h"

#include "game/settings.h"
#include "rules/versus.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

enum : int { ServerPortTextSize = 64, ErrorTextSize = 64 };

void copyText(const char* text, char* target, int capacity) {
    if (capacity <= 0) {
        return;
    }
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(capacity - 1)) {
        length = static_cast<std::size_t>(capacity - 1);
    }
    std::memcpy(target, text, length);
    target[length] = '\0';
}

} // namespace

// A failing step shows its box before it writes its log line, as the game does. The box runs a
// nested loop in which the player may start a new server or connection, so the Link closes what it
// failed on, and the game's state is set, before the box.
void Session::showError(const char* text) {
    beforeNestedLoop();
    host_.showMessageBox(text, "ERROR");
}

void Session::showErrorCode(const char* format, int code) {
    char text[ErrorTextSize];
    std::snprintf(text, sizeof text, format, code);
    showError(text);
}

// Entering level selection through a new connection ends any clear animation of a game that was
// under way, as the return to level selection does.
void Session::enterLevelSelect() {
    state_.screen = Screen::LevelSelect;
    // A clear animation left running would keep every key dropped for good.
    endClear(state_.match);
}

void Session::onAcceptEvent(const LinkEvent& event) {
    logEvent("message : accept");
    logEvent("server session start");
    switch (event.kind) {
    case LinkEventKind::Failed:
        if (event.step == LinkStep::Accept) {
            showErrorCode("socket accept ERROR %d", event.code);
            logEvent("accept error");
        } else {
            logEvent("accept!");
            showError(" WSAAsyncSelect Set ERROR");
        }
        break;
    case LinkEventKind::SecondClientClosed:
        logEvent("second client closed");
        break;
    default:
        logEvent("accept!");
        enterLevelSelect();
        break;
    }
}

// What the Link reports of a server or client socket's notification, as the player sees it.
void Session::applyLinkEvents(const std::vector<LinkEvent>& events) {
    for (const LinkEvent& event : events) {
        switch (event.kind) {
        case LinkEventKind::Message:
            // A read reports only its messages, or its failure.
            handleReceived(events);
            return;
        case LinkEventKind::Accepted:
        case LinkEventKind::SecondClientClosed:
            onAcceptEvent(event);
            break;
        case LinkEventKind::Connected:
            logEvent("message: socket connected");
            logConnectedAddress(event.address);
            break;
        case LinkEventKind::LookedUp:
            // What follows is how the connection started once its host was known, as a
            // connection to a host known at once starts.
            if (&event != &events.back()) {
                finishConnect(*(&event + 1));
            }
            return;
        case LinkEventKind::Closed:
            if (event.side == SocketSide::Server) {
                logEvent("message : client closed");
                endServedConnection();
            } else {
                logEvent("message : socket closed");
                closeClient();
                state_.mode = PlayMode::Single;
            }
            break;
        case LinkEventKind::Failed:
            if (event.step == LinkStep::Receive) {
                handleReceived(events);
                return;
            }
            if (event.step == LinkStep::Connect) {
                // An attempt that ends in an error (a refused or unreachable server) takes the
                // client back to the title screen, still in client mode, to try again.
                state_.screen = Screen::Title;
                showErrorCode("connect ERROR %d", event.code);
                logEvent("error4");
            } else {
                onAcceptEvent(event);
            }
            break;
        default:
            break;
        }
    }
}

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

void Session::openServerDialog() {
    if (link_.peerAccepted()) {
        return;
    }
    clearLog();
    logEvent("server waiting...");
    char portText[ServerPortTextSize] = "";
    if (askServerPort(portText, ServerPortTextSize)) {
        startServer(parsePortText(portText));
    }
}

bool Session::startServer(std::uint16_t port) {
    logEvent("start tcp server");
    LinkEvent event = link_.listen(port, serveOnLoopbackOnly_);
    if (event.kind != LinkEventKind::Failed) {
        logEvent("socket OK");
        logEvent("bind OK");
        logEvent("listen OK");
        askRouter();
        return true;
    }
    switch (event.step) {
    case LinkStep::Startup:
        showError("スタートアップエラー");
        break;
    case LinkStep::MakeSocket:
        showError("socketメイクエラー");
        break;
    case LinkStep::Watch:
        logEvent("socket OK");
        showErrorCode("WSAAsyncSelect Set ERROR %d", event.code);
        break;
    case LinkStep::Bind:
        logEvent("socket OK");
        showError("socket Bindエラー");
        break;
    default:
        logEvent("socket OK");
        logEvent("bind OK");
        showError("socket listenエラー");
        break;
    }
    return false;
}

void Session::stopServer() {
    releaseRouterMapping();
    link_.stopServer();
    replayPeerClosed(PlayMode::Server);
    logEvent("server exit.");
}

// The served client is gone: it closed, or stopped reading. The game closes its server with it; a
// server that keeps listening closes that connection alone and waits on, as one just started.
void Session::endServedConnection() {
    if (!keepListening_) {
        stopServer();
        state_.mode = PlayMode::Single;
        return;
    }
    link_.closeAccepted();
    state_.screen = Screen::Title;
    state_.mode = PlayMode::Server;
    state_.opponentLevel = -1;
    logEvent("server waiting...");
}

void Session::openClientDialog() {
    clearLog();
    logEvent("接続中...");
    if (askClientAddress(clientHostText_, DialogTextSize, clientPortText_, DialogTextSize)) {
        connectToServer(clientHostText_, clientPortText_);
    }
}

bool Session::connectToServer(const char* hostText, const char* portText) {
    logEvent("start session.");
    LinkEvent event = link_.connect(hostText, parsePortText(portText));
    if (event.kind == LinkEventKind::LookingUp) {
        // The game goes on while the host is looked up; the menu's disconnect abandons it.
        return true;
    }
    return finishConnect(event);
}

bool Session::finishConnect(const LinkEvent& event) {
    if (event.kind == LinkEventKind::Failed) {
        switch (event.step) {
        case LinkStep::Startup:
            showError("スタートアップエラー");
            logEvent("error1");
            break;
        case LinkStep::MakeSocket:
            showError("socketメイクエラー");
            logEvent("error2");
            break;
        case LinkStep::Watch:
            showErrorCode("WSAAsyncSelect Set ERROR %d", event.code);
            logEvent("error3");
            break;
        case LinkStep::Resolve:
            showErrorCode("host not found ERROR %d", event.code);
            logEvent("host not found");
            break;
        default:
            logEvent(" socket4-1");
            showErrorCode("connect ERROR %d", event.code);
            logEvent("error4");
            break;
        }
        return false;
    }
    logEvent(event.kind == LinkEventKind::Connecting ? " socket4-1" : "socket connected.");
    if (event.kind == LinkEventKind::Connected) {
        logConnectedAddress(event.address);
    }
    logEvent("start session - exit");
    enterLevelSelect();
    return true;
}

// The address of the host's that answered, as "connected to [2001:db8::1]:50000".
void Session::logConnectedAddress(const NetAddress& address) {
    char text[ErrorTextSize] = "connected to ";
    const std::size_t prefix = std::strlen(text);
    addressText(address, text + prefix, sizeof text - prefix);
    logEvent(text);
}

void Session::closeClient() {
    link_.closeClient();
    replayPeerClosed(PlayMode::Client);
    logEvent("socket closed.");
}

void Session::sendMessage(const Message& message) {
    const std::uint32_t sendIndex = recorder_.countSend();
    bool serving = link_.peerSocket() == link_.acceptedSocket();
    if (replayPeer_.replaying) {
        // A replay sends nothing; a send the recorded peer did not take ends its connection here.
        serving = state_.mode == PlayMode::Server;
        bool lost = false;
        for (std::uint32_t at : replayPeer_.lostAtSends) {
            lost = lost || (at == sendIndex && replayPeer_.held);
        }
        if (!lost) {
            return;
        }
    } else {
        std::vector<LinkEvent> events;
        link_.send(message, events);
        if (events.empty()) {
            return;
        }
    }
    if (recorder_.active()) {
        recorder_.peerLost(sendIndex);
    }
    // A peer that has stopped reading: its connection ends as if it had closed it.
    logEvent("send queue full: peer lost");
    if (serving) {
        endServedConnection();
    } else {
        closeClient();
        state_.mode = PlayMode::Single;
    }
}

bool Session::askServerPort(char* portText, int portCapacity) {
    if (startAnswerGiven_) {
        // Answered from the command line, and not shown.
        startAnswerGiven_ = false;
        copyText(startAnswer_.port, portText, portCapacity);
        return true;
    }
    // The dialog shows the port last typed into it; an answer that is a port is the next one.
    copyText(settings_.serverPort, portText, portCapacity);
    beforeNestedLoop();
    if (!host_.runServerDialog(portText, portCapacity)) {
        return false;
    }
    if (isSettingsPort(portText)) {
        Settings changed = settings_;
        copyText(portText, changed.serverPort, sizeof changed.serverPort);
        changeSettings(changed);
    }
    return true;
}

bool Session::askClientAddress(char* hostText, int hostCapacity, char* portText, int portCapacity) {
    if (startAnswerGiven_) {
        startAnswerGiven_ = false;
        copyText(startAnswer_.host, hostText, hostCapacity);
        copyText(startAnswer_.port, portText, portCapacity);
        return true;
    }
    // The dialog shows the host and port last typed into it; each answer that is a host or a
    // port is the next one.
    copyText(settings_.host, hostText, hostCapacity);
    copyText(settings_.clientPort, portText, portCapacity);
    beforeNestedLoop();
    if (!host_.runClientDialog(hostText, hostCapacity, portText, portCapacity)) {
        return false;
    }
    Settings changed = settings_;
    if (isSettingsHost(hostText)) {
        copyText(hostText, changed.host, sizeof changed.host);
    }
    if (isSettingsPort(portText)) {
        copyText(portText, changed.clientPort, sizeof changed.clientPort);
    }
    changeSettings(changed);
    return true;
}
