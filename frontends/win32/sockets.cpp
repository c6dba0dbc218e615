// The versus link's socket operations on Windows Sockets 1.1, with WSAAsyncSelect's notifications
// handed to the watcher of each socket.
#include "frontends/win32/sockets.h"

#include "frontends/host_names.h"
#include "frontends/win32/select_events.h"

static_assert(ServerSocketMessage == WM_USER + 1 && ClientSocketMessage == WM_USER + 2 &&
              ForgottenSocketMessage == WM_USER + 3);
static_assert(FD_READ == 0x01 && FD_WRITE == 0x02 && FD_ACCEPT == 0x08 && FD_CONNECT == 0x10 &&
              FD_CLOSE == 0x20);

namespace {

// Windows Sockets 1.1 names no value for shutting both directions down; 2 is SD_BOTH.
const int ShutdownBoth = 2;

// The game's messages are a few bytes each, sent in pairs (Heights then ScoreReport, Lost twice):
// without this the second of a pair waits for the first one's acknowledgement.
void sendWithoutDelay(SOCKET socket) {
    if (socket != INVALID_SOCKET) {
        BOOL on = TRUE;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    }
}

// Binds to the IPv4 address (host byte order) on the port.
int bindTo(SocketHandle socket, u_long hostAddress, std::uint16_t port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostAddress);
    address.sin_port = htons(port);
    return bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// Whether the connected socket's two ends are one address and port: a connect to a port in the
// system's range of local ports, where nothing listens, can meet itself.
bool connectedToItself(SOCKET socket) {
    sockaddr_in local = {};
    sockaddr_in peer = {};
    int localLength = sizeof local;
    int peerLength = sizeof peer;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        return false;
    }
    return local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

} // namespace

void WinsockSockets::dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == LookupMessage) {
        answerLookup(wParam, lParam);
        return;
    }
    if (message == ClientSocketMessage && WSAGETSELECTEVENT(lParam) == FD_CONNECT &&
        WSAGETSELECTERROR(lParam) == 0 && connectedToItself(static_cast<SOCKET>(wParam))) {
        // Refused as if nothing listened: no copy of the game plays against itself.
        lParam = WSAMAKESELECTREPLY(FD_CONNECT, WSAECONNREFUSED);
    }
    watchers_.deliver(message, wParam, lParam);
}

void WinsockSockets::answerLookup(WPARAM task, LPARAM lParam) {
    for (std::size_t i = 0; i < lookups_.size(); ++i) {
        if (reinterpret_cast<WPARAM>(lookups_[i].task) != task) {
            continue;
        }
        Lookup lookup = std::move(lookups_[i]);
        lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
        SocketEvent event{SocketSide::Client, lookup.socket, SocketEventKind::Resolved,
                          static_cast<int>(HIWORD(lParam)), 0};
        const hostent* host = reinterpret_cast<const hostent*>(lookup.answer.data());
        if (event.error == 0 &&
            (host->h_addrtype != AF_INET || host->h_length != 4 || host->h_addr_list == nullptr ||
             host->h_addr_list[0] == nullptr)) {
            event.error = WSAHOST_NOT_FOUND;
        }
        if (event.error == 0) {
            // The address list holds network-order bytes; copied as they are.
            CopyMemory(&event.address, host->h_addr_list[0], 4);
        }
        if (SocketWatcher* watcher = watchers_.watcherOf(lookup.socket)) {
            watcher->onSocketEvent(event);
        }
        return;
    }
}

void WinsockSockets::forget(SocketHandle socket) {
    // A lookup of the socket is abandoned with it.
    for (std::size_t i = 0; i < lookups_.size();) {
        if (lookups_[i].socket == socket) {
            WSACancelAsyncRequest(lookups_[i].task);
            lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (!watchers_.forget(socket)) {
        return;
    }
    // The mark goes behind every notification Winsock queued for the socket; posting it must not
    // change the error code the caller reads next.
    int error = WSAGetLastError();
    if (window_ == nullptr || PostMessageW(window_, ForgottenSocketMessage, socket, 0) == FALSE) {
        watchers_.markNotPosted(socket);
    }
    WSASetLastError(error);
}

int WinsockSockets::startup() {
    WSADATA data;
    return WSAStartup(0x0101, &data);
}

SocketHandle WinsockSockets::open() {
    SOCKET made = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sendWithoutDelay(made);
    return made;
}

int WinsockSockets::watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) {
    if (watcher == nullptr) {
        // No events cancels every notification; those already queued are drained.
        int result = WSAAsyncSelect(socket, window_, 0, 0);
        forget(socket);
        return result;
    }
    SideWatch watch = sideWatchOf(side);
    int result = WSAAsyncSelect(socket, window_, watch.message, watch.events);
    if (result == 0) {
        watchers_.record(socket, watcher);
    }
    return result;
}

int WinsockSockets::bindAnyAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, INADDR_ANY, port);
}

int WinsockSockets::bindLoopbackAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, INADDR_LOOPBACK, port);
}

int WinsockSockets::listen(SocketHandle socket, int backlog) {
    return ::listen(socket, backlog);
}

SocketHandle WinsockSockets::accept(SocketHandle socket) {
    SOCKET accepted = ::accept(socket, nullptr, nullptr);
    if (accepted != INVALID_SOCKET) {
        sendWithoutDelay(accepted);
        watchers_.handOn(socket, accepted);
    }
    return accepted;
}

int WinsockSockets::resolve(SocketHandle socket, const char* hostText, std::uint32_t* address) {
    if (hostText == nullptr || hostText[0] == '\0' || host_names::isInvalidName(hostText)) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return 0;
    }
    if (host_names::isLoopbackName(hostText)) {
        *address = host_names::loopbackAddress();
        return 1;
    }
    // A dotted address needs no lookup (inet_addr gives all ones for what is none, and for the
    // one address written so).
    const unsigned long dotted = inet_addr(hostText);
    if (dotted != INADDR_NONE || lstrcmpA(hostText, "255.255.255.255") == 0) {
        *address = static_cast<std::uint32_t>(dotted);
        return 1;
    }
    Lookup lookup{nullptr, socket, std::vector<char>(MAXGETHOSTSTRUCT)};
    lookup.task = WSAAsyncGetHostByName(window_, LookupMessage, hostText, lookup.answer.data(),
                                        static_cast<int>(lookup.answer.size()));
    if (lookup.task == nullptr) {
        return 0;
    }
    lookups_.push_back(std::move(lookup));
    WSASetLastError(WSAEWOULDBLOCK);
    return SOCKET_ERROR;
}

std::uint16_t WinsockSockets::localPort(SocketHandle socket) {
    sockaddr_in local = {};
    int length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

int WinsockSockets::connect(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

int WinsockSockets::send(SocketHandle socket, const void* bytes, int count) {
    return ::send(socket, static_cast<const char*>(bytes), count, 0);
}

int WinsockSockets::receive(SocketHandle socket, void* bytes, int capacity) {
    return recv(socket, static_cast<char*>(bytes), capacity, 0);
}

int WinsockSockets::shutdown(SocketHandle socket) {
    return ::shutdown(socket, ShutdownBoth);
}

int WinsockSockets::close(SocketHandle socket) {
    int result = closesocket(socket);
    forget(socket);
    return result;
}

int WinsockSockets::lastError() {
    return WSAGetLastError();
}
