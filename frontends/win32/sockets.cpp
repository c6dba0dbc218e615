// The versus link's socket operations on Windows Sockets 1.1, with WSAAsyncSelect's notifications
// handed to the watcher of each socket.
#include "frontends/win32/sockets.h"

#include "frontends/host_names.h"
#include "frontends/socket_addresses.h"
#include "frontends/win32/select_events.h"

#include <cstring>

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

// Binds to every address of the family, or to its loopback address, on the port.
int bindTo(SocketHandle socket, int family, bool loopback, std::uint16_t port) {
    sockaddr_storage address = {};
    const int length = socket_addresses::localAddressOf(family, loopback, port, &address);
    return bind(socket, reinterpret_cast<const sockaddr*>(&address), length);
}

// A lookup's work on its thread, and its answer, which the main window's LookupMessage carries
// back; whoever holds it last deletes it.
struct LookupJob {
    HWND window;
    unsigned long long request;
    char* host;
    int error;
    HostAddresses found;
};

DWORD WINAPI lookUp(void* parameter) {
    LookupJob* job = static_cast<LookupJob*>(parameter);
    if (!socket_addresses::addressesOf(job->host, false, &job->found)) {
        job->error = WSAHOST_NOT_FOUND;
    }
    delete[] job->host;
    job->host = nullptr;
    if (PostMessageA(job->window, LookupMessage, 0, reinterpret_cast<LPARAM>(job)) == FALSE) {
        delete job; // the window is gone
    }
    return 0;
}

} // namespace

void WinsockSockets::dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == LookupMessage) {
        answerLookup(lParam);
        return;
    }
    if (message == WM_TIMER) {
        wakeUp(wParam);
        return;
    }
    if (message == ClientSocketMessage && WSAGETSELECTEVENT(lParam) == FD_CONNECT &&
        WSAGETSELECTERROR(lParam) == 0 &&
        socket_addresses::connectedToItself(static_cast<SOCKET>(wParam))) {
        // Refused as if nothing listened: no copy of the game plays against itself.
        lParam = WSAMAKESELECTREPLY(FD_CONNECT, WSAECONNREFUSED);
    }
    watchers_.deliver(message, wParam, lParam);
}

void WinsockSockets::answerLookup(LPARAM answer) {
    LookupJob* job = reinterpret_cast<LookupJob*>(answer);
    for (std::size_t i = 0; i < lookups_.size(); ++i) {
        if (lookups_[i].request != job->request) {
            continue;
        }
        const SocketHandle socket = lookups_[i].socket;
        lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
        SocketEvent event{SocketSide::Client, socket, SocketEventKind::Resolved, job->error,
                          job->found};
        if (SocketWatcher* watcher = watchers_.watcherOf(socket)) {
            watcher->onSocketEvent(event);
        }
        break;
    }
    delete job;
}

// A wake-up's WM_TIMER may already wait in the queue when its timer is killed (KillTimer leaves it
// there): every identifier of the wake-ups stays the sockets', and one no longer waiting is
// dropped.
bool WinsockSockets::ownsTimer(UINT_PTR identifier) const {
    return identifier >= FirstWakeUpTimer;
}

void WinsockSockets::wakeUp(UINT_PTR identifier) {
    for (std::size_t i = 0; i < wakeUps_.size(); ++i) {
        if (wakeUps_[i].timer != identifier) {
            continue;
        }
        const SocketHandle socket = wakeUps_[i].socket;
        wakeUps_.erase(wakeUps_.begin() + static_cast<std::ptrdiff_t>(i));
        if (window_ != nullptr) {
            KillTimer(window_, identifier);
        }
        const Known* known = knownOf(socket);
        if (SocketWatcher* watcher = watchers_.watcherOf(socket); watcher && known) {
            watcher->onSocketEvent(SocketEvent{known->side, socket, SocketEventKind::Timer, 0});
        }
        return;
    }
}

void WinsockSockets::forget(SocketHandle socket) {
    // A lookup of the socket is abandoned with it (its answer, when it comes, is nobody's), and
    // so is its wake-up.
    for (std::size_t i = 0; i < lookups_.size();) {
        if (lookups_[i].socket == socket) {
            lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (std::size_t i = 0; i < wakeUps_.size();) {
        if (wakeUps_[i].socket == socket) {
            if (window_ != nullptr) {
                KillTimer(window_, wakeUps_[i].timer);
            }
            wakeUps_.erase(wakeUps_.begin() + static_cast<std::ptrdiff_t>(i));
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

SocketHandle WinsockSockets::open(AddressFamily family) {
    const int systemFamily = family == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
    SOCKET made = ::socket(systemFamily, SOCK_STREAM, IPPROTO_TCP);
    if (made == INVALID_SOCKET) {
        return made;
    }
    if (systemFamily == AF_INET6) {
        // Both families on one socket; Windows makes IPv6 sockets IPv6 alone unless told.
        DWORD off = 0;
        setsockopt(made, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off),
                   sizeof off);
    }
    sendWithoutDelay(made);
    known_.push_back(Known{made, systemFamily, SocketSide::Server});
    return made;
}

const WinsockSockets::Known* WinsockSockets::knownOf(SocketHandle socket) const {
    for (const Known& known : known_) {
        if (known.socket == socket) {
            return &known;
        }
    }
    return nullptr;
}

int WinsockSockets::familyOf(SocketHandle socket) const {
    const Known* known = knownOf(socket);
    return known != nullptr ? known->family : AF_INET;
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
        for (Known& known : known_) {
            if (known.socket == socket) {
                known.side = side;
            }
        }
    }
    return result;
}

int WinsockSockets::bindAnyAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, familyOf(socket), false, port);
}

int WinsockSockets::bindLoopbackAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, familyOf(socket), true, port);
}

int WinsockSockets::listen(SocketHandle socket, int backlog) {
    return ::listen(socket, backlog);
}

SocketHandle WinsockSockets::accept(SocketHandle socket) {
    SOCKET accepted = ::accept(socket, nullptr, nullptr);
    if (accepted != INVALID_SOCKET) {
        const Known* listener = knownOf(socket);
        known_.push_back(Known{accepted, familyOf(socket),
                               listener != nullptr ? listener->side : SocketSide::Server});
        sendWithoutDelay(accepted);
        watchers_.handOn(socket, accepted);
    }
    return accepted;
}

int WinsockSockets::resolve(SocketHandle socket, const char* hostText, HostAddresses* found) {
    if (hostText == nullptr || hostText[0] == '\0' || host_names::isInvalidName(hostText)) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return 0;
    }
    if (host_names::isLoopbackName(hostText)) {
        *found = host_names::loopbackAddresses();
        return 1;
    }
    // An address of either family needs no lookup.
    if (socket_addresses::addressesOf(hostText, true, found)) {
        return 1;
    }
    const std::size_t length = std::strlen(hostText);
    LookupJob* job = new LookupJob{window_, ++lookupsStarted_, new char[length + 1], 0, {}};
    std::memcpy(job->host, hostText, length + 1);
    HANDLE thread = CreateThread(nullptr, 0, lookUp, job, 0, nullptr);
    if (thread == nullptr) {
        delete[] job->host;
        delete job;
        WSASetLastError(WSAENOBUFS);
        return SOCKET_ERROR;
    }
    CloseHandle(thread);
    lookups_.push_back(Lookup{job->request, socket});
    WSASetLastError(WSAEWOULDBLOCK);
    return SOCKET_ERROR;
}

std::uint16_t WinsockSockets::localPort(SocketHandle socket) {
    sockaddr_storage local = {};
    int length = sizeof local;
    NetAddress address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        !socket_addresses::addressOf(reinterpret_cast<sockaddr*>(&local), &address)) {
        return 0;
    }
    return address.port;
}

int WinsockSockets::connect(SocketHandle socket, const NetAddress& address) {
    sockaddr_storage peer = {};
    const int length = socket_addresses::systemAddressOf(address, familyOf(socket), &peer);
    if (length == 0) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return SOCKET_ERROR;
    }
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), length);
}

int WinsockSockets::wakeAfter(SocketHandle socket, unsigned milliseconds) {
    if (window_ == nullptr) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    for (std::size_t i = 0; i < wakeUps_.size(); ++i) {
        if (wakeUps_[i].socket == socket) {
            KillTimer(window_, wakeUps_[i].timer);
            wakeUps_.erase(wakeUps_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    const UINT_PTR timer = nextTimer_++;
    if (SetTimer(window_, timer, milliseconds, nullptr) == 0) {
        WSASetLastError(WSAENOBUFS);
        return SOCKET_ERROR;
    }
    wakeUps_.push_back(WakeUp{timer, socket});
    return 0;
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
    for (std::size_t i = 0; i < known_.size(); ++i) {
        if (known_[i].socket == socket) {
            known_.erase(known_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return result;
}

int WinsockSockets::lastError() {
    return WSAGetLastError();
}
