// Sockets on POSIX in the asynchronous-select model: every socket the game opens is kept in a
// small table with the events it is registered for, and the front end's loop reports readiness
// (socketReady), which is turned into the notifications the versus link expects.
//
// A handle is the descriptor in its low 32 bits and the number of the socket's opening above
// them: the system hands a closed descriptor's number to the next socket, and a notification
// still queued for the old socket then names a handle that nothing holds, instead of the new one.
// Interrupted calls are retried here and never reported.
#include "platform/sockets.h"

#include "platform/frontend.h"
#include "platform/host_names.h"
#include "platform/posix/async_sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum SocketPhase : int {
    Fresh,      // created, neither listening nor connected
    Listening,  // accepting connections
    Connecting, // a non-blocking connect is under way
    Connected,  // carries data
    Failed,     // a connect failed: nothing more is reported
};

struct SocketEntry {
    int descriptor; // -1: the slot is free
    unsigned generation;
    int phase;
    WindowHandle window;
    unsigned message;
    long events;
    // Each notification is posted once until the call that re-enables it, as Winsock does.
    bool readPosted;   // until the next receive
    bool acceptPosted; // until the next accept
    bool closePosted;  // once for good
    bool writeWanted;  // after a connect, an accept or a send that would block
};

SocketEntry sockets[MaxSocketWatches];
bool tableReady = false;
int lastError = 0;
unsigned openings = 0; // sockets opened so far: every handle's upper half differs

struct ErrnoCode {
    int errnoValue;
    int winsockCode;
};

const ErrnoCode errnoCodes[] = {
    {EINTR, SocketError::Interrupted},
    {EBADF, SocketError::BadHandle},
    {EACCES, SocketError::AccessDenied},
    {EPERM, SocketError::AccessDenied},
    {EFAULT, SocketError::BadAddress},
    {EINVAL, SocketError::Invalid},
    {EMFILE, SocketError::TooManySockets},
    {ENFILE, SocketError::TooManySockets},
    {EAGAIN, SocketError::WouldBlock},
    {EWOULDBLOCK, SocketError::WouldBlock},
    {EINPROGRESS, SocketError::InProgress},
    {EALREADY, SocketError::AlreadyUnderWay},
    {ENOTSOCK, SocketError::NotASocket},
    {EADDRINUSE, SocketError::AddressInUse},
    {EADDRNOTAVAIL, SocketError::AddressNotAvailable},
    {ENETDOWN, SocketError::NetworkDown},
    {ENETUNREACH, SocketError::NetworkUnreachable},
    {ECONNABORTED, SocketError::ConnectionAborted},
    {ECONNRESET, SocketError::ConnectionReset},
    {EPIPE, SocketError::ConnectionReset},
    {ENOBUFS, SocketError::NoBuffers},
    {ENOMEM, SocketError::NoBuffers},
    {EISCONN, SocketError::AlreadyConnected},
    {ENOTCONN, SocketError::NotConnected},
    {ETIMEDOUT, SocketError::TimedOut},
    {ECONNREFUSED, SocketError::ConnectionRefused},
    {EHOSTUNREACH, SocketError::HostUnreachable},
};

int winsockCodeOf(int errnoValue) {
    for (const ErrnoCode& code : errnoCodes) {
        if (code.errnoValue == errnoValue) {
            return code.winsockCode;
        }
    }
    return SocketError::Invalid;
}

// Records the Winsock code of errno and gives the failure result of the operation.
int failWithErrno() {
    lastError = winsockCodeOf(errno);
    return SOCKET_ERROR;
}

void prepareTable() {
    if (tableReady) {
        return;
    }
    for (SocketEntry& entry : sockets) {
        entry = SocketEntry{};
        entry.descriptor = -1;
    }
    tableReady = true;
}

SocketEntry* entryOf(int descriptor) {
    prepareTable();
    if (descriptor < 0) {
        return nullptr;
    }
    for (SocketEntry& entry : sockets) {
        if (entry.descriptor == descriptor) {
            return &entry;
        }
    }
    return nullptr;
}

SocketHandle handleOf(const SocketEntry& entry) {
    return (static_cast<SocketHandle>(entry.generation) << 32) |
           static_cast<SocketHandle>(static_cast<unsigned>(entry.descriptor));
}

SocketEntry* entryOfHandle(SocketHandle socket) {
    if (socket == INVALID_SOCKET || (socket & 0xFFFFFFFFu) > 0x7fffffffu) {
        return nullptr;
    }
    SocketEntry* entry = entryOf(static_cast<int>(socket & 0xFFFFFFFFu));
    if (entry == nullptr || handleOf(*entry) != socket) {
        return nullptr;
    }
    return entry;
}

// The entry of a socket the game holds; a handle this layer did not open fails as Winsock does.
SocketEntry* knownSocket(SocketHandle socket) {
    SocketEntry* entry = entryOfHandle(socket);
    if (entry == nullptr) {
        lastError = SocketError::NotASocket;
    }
    return entry;
}

// What the loop has to watch a socket for now; 0 leaves it out of the watch set.
short pollEventsOf(const SocketEntry& entry) {
    if (entry.descriptor < 0 || entry.events == 0) {
        return 0;
    }
    short wanted = 0;
    switch (entry.phase) {
    case Listening:
        if ((entry.events & FD_ACCEPT) != 0 && !entry.acceptPosted) {
            wanted |= POLLIN;
        }
        break;
    case Connecting:
        wanted |= POLLOUT;
        break;
    case Connected:
        if (!entry.closePosted) {
            // Data and the peer's close are both told by reading, so while a read is owed
            // neither is looked for; the close is seen once the data before it has been read.
            if (!entry.readPosted && (entry.events & (FD_READ | FD_CLOSE)) != 0) {
                wanted |= POLLIN;
            }
            if (entry.writeWanted && (entry.events & FD_WRITE) != 0) {
                wanted |= POLLOUT;
            }
        }
        break;
    default:
        break;
    }
    return wanted;
}

// Runs a change of an entry's flags and tells the front end when its watches must follow.
struct WatchChange {
    SocketEntry* entry;
    short before;
};

WatchChange beginChange(SocketEntry* entry) {
    return WatchChange{entry, entry != nullptr ? pollEventsOf(*entry) : short(0)};
}

void endChange(const WatchChange& change) {
    short after = change.entry != nullptr ? pollEventsOf(*change.entry) : short(0);
    if (after != change.before) {
        socketWatchesChanged();
    }
}

// Sockets are never handed out on descriptors 0 to 2: those belong to the standard streams, and 0
// is also what an unused handle of the game state holds.
int keepAboveStandardStreams(int descriptor) {
    if (descriptor < 0 || descriptor >= 3) {
        return descriptor;
    }
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    close(descriptor);
    errno = saved;
    return moved;
}

// Puts a new descriptor into the table; false (descriptor closed, SocketError::TooManySockets) when
// it is full.
SocketEntry* adopt(int descriptor, int phase) {
    prepareTable();
    for (SocketEntry& entry : sockets) {
        if (entry.descriptor < 0) {
            entry = SocketEntry{};
            entry.descriptor = descriptor;
            entry.generation = ++openings;
            entry.phase = phase;
            return &entry;
        }
    }
    close(descriptor);
    lastError = SocketError::TooManySockets;
    return nullptr;
}

void setNonBlocking(int descriptor) {
    int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
        fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    }
}

bool isNonBlocking(int descriptor) {
    int flags = fcntl(descriptor, F_GETFL, 0);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// The game's messages are a few bytes each, sent in pairs (Heights then ScoreReport, Lost twice):
// without this the second of a pair waited for the first one's acknowledgement.
void sendWithoutDelay(int descriptor) {
    int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::intptr_t selectReply(long event, int error) {
    return static_cast<std::intptr_t>((static_cast<unsigned long>(error & 0xFFFF) << 16) |
                                      static_cast<unsigned long>(event & 0xFFFF));
}

} // namespace

int socketStartup() {
    prepareTable();
    return 0;
}

SocketHandle openTcpSocket() {
    int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    descriptor = keepAboveStandardStreams(descriptor);
    if (descriptor < 0) {
        failWithErrno();
        return INVALID_SOCKET;
    }
    SocketEntry* entry = adopt(descriptor, Fresh);
    if (entry == nullptr) {
        return INVALID_SOCKET;
    }
    sendWithoutDelay(descriptor);
    return handleOf(*entry);
}

int selectSocketEvents(SocketHandle socket, WindowHandle window, unsigned message, long events) {
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    WatchChange change = beginChange(entry);
    setNonBlocking(entry->descriptor);
    entry->window = window;
    entry->message = message;
    entry->events = events;
    // A new registration reports again whatever holds now, as Winsock does.
    entry->readPosted = false;
    entry->acceptPosted = false;
    entry->closePosted = false;
    entry->writeWanted = entry->phase == Connected;
    endChange(change);
    return 0;
}

int watchSocket(SocketHandle socket, WindowHandle window, SocketSide side) {
    SideWatch watch = sideWatchOf(side);
    return selectSocketEvents(socket, window, watch.message, watch.events);
}

int unwatchSocket(SocketHandle socket, WindowHandle window) {
    return selectSocketEvents(socket, window, 0, 0);
}

namespace {

// Binds to the IPv4 address (host byte order) on the port.
int bindTo(SocketHandle socket, std::uint32_t hostAddress, std::uint16_t port) {
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    // A restarted server takes its port again at once, without waiting out old connections.
    int reuse = 1;
    setsockopt(entry->descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostAddress);
    address.sin_port = htons(port);
    if (bind(entry->descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return failWithErrno();
    }
    return 0;
}

} // namespace

int bindAnyAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, INADDR_ANY, port);
}

int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, INADDR_LOOPBACK, port);
}

int startListening(SocketHandle socket, int backlog) {
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    if (listen(entry->descriptor, backlog) != 0) {
        return failWithErrno();
    }
    WatchChange change = beginChange(entry);
    entry->phase = Listening;
    endChange(change);
    return 0;
}

SocketHandle acceptConnection(SocketHandle socket) {
    SocketEntry* listener = knownSocket(socket);
    if (listener == nullptr) {
        return INVALID_SOCKET;
    }
    WatchChange change = beginChange(listener);
    listener->acceptPosted = false;
    endChange(change);

    int descriptor = -1;
    do {
        descriptor = accept4(listener->descriptor, nullptr, nullptr, SOCK_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    descriptor = keepAboveStandardStreams(descriptor);
    if (descriptor < 0) {
        failWithErrno();
        return INVALID_SOCKET;
    }
    // The accepted socket takes over the listener's mode and registration, as under Winsock.
    bool nonBlocking = isNonBlocking(listener->descriptor);
    WindowHandle window = listener->window;
    unsigned message = listener->message;
    long events = listener->events;
    SocketEntry* entry = adopt(descriptor, Connected);
    if (entry == nullptr) {
        return INVALID_SOCKET;
    }
    if (nonBlocking) {
        setNonBlocking(descriptor);
    }
    sendWithoutDelay(descriptor);
    SocketHandle handle = handleOf(*entry);
    if (events != 0) {
        selectSocketEvents(handle, window, message, events);
    }
    return handle;
}

int resolveHost(const char* hostText, std::uint32_t* address) {
    if (hostText == nullptr || hostText[0] == '\0' || host_names::isInvalidName(hostText)) {
        lastError = SocketError::HostNotFound;
        return 0;
    }
    if (host_names::isLoopbackName(hostText)) {
        *address = host_names::loopbackAddress();
        return 1;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostText, nullptr, &hints, &found) != 0 || found == nullptr) {
        lastError = SocketError::HostNotFound;
        return 0;
    }
    bool stored = false;
    for (addrinfo* item = found; item != nullptr && !stored; item = item->ai_next) {
        if (item->ai_family == AF_INET && item->ai_addr != nullptr) {
            *address = reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr.s_addr;
            stored = true;
        }
    }
    freeaddrinfo(found);
    if (!stored) {
        lastError = SocketError::HostNotFound;
        return 0;
    }
    return 1;
}

int connectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    WatchChange change = beginChange(entry);
    int result =
        connect(entry->descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    int saved = errno;
    if (result == 0) {
        // Even a connect that completes at once is reported with FD_CONNECT.
        entry->phase = Connecting;
    } else if (saved == EINPROGRESS || saved == EINTR) {
        // An interrupted connect goes on in the background, as one under way does.
        entry->phase = Connecting;
        lastError =
            SocketError::WouldBlock; // what a non-blocking connect under way gives on Winsock
        result = SOCKET_ERROR;
    } else {
        entry->phase = Failed;
        lastError = winsockCodeOf(saved);
        result = SOCKET_ERROR;
    }
    endChange(change);
    return result;
}

int sendBytes(SocketHandle socket, const void* bytes, int count) {
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    ssize_t sent = -1;
    do {
        sent = send(entry->descriptor, bytes, static_cast<std::size_t>(count), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        int saved = errno;
        if (saved == EAGAIN || saved == EWOULDBLOCK) {
            WatchChange change = beginChange(entry);
            entry->writeWanted = true;
            endChange(change);
        }
        errno = saved;
        return failWithErrno();
    }
    return static_cast<int>(sent);
}

int receiveBytes(SocketHandle socket, void* bytes, int capacity) {
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    WatchChange change = beginChange(entry);
    entry->readPosted = false;
    endChange(change);
    ssize_t received = -1;
    do {
        received = recv(entry->descriptor, bytes, static_cast<std::size_t>(capacity), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        return failWithErrno();
    }
    return static_cast<int>(received);
}

int shutdownSocket(SocketHandle socket) {
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    if (shutdown(entry->descriptor, SHUT_RDWR) != 0) {
        return failWithErrno();
    }
    return 0;
}

int closeSocket(SocketHandle socket) {
    // Only descriptors this layer opened are closed: a stale handle never closes someone else's.
    SocketEntry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    bool watched = pollEventsOf(*entry) != 0;
    int descriptor = entry->descriptor;
    entry->descriptor = -1;
    entry->events = 0;
    close(descriptor);
    if (watched) {
        socketWatchesChanged();
    }
    return 0;
}

int lastSocketError() {
    return lastError;
}

int currentSocketWatches(SocketWatch* watches, int capacity) {
    prepareTable();
    int count = 0;
    for (const SocketEntry& entry : sockets) {
        short wanted = pollEventsOf(entry);
        if (wanted != 0 && count < capacity) {
            watches[count].descriptor = entry.descriptor;
            watches[count].pollEvents = wanted;
            ++count;
        }
    }
    return count;
}

void socketReady(int descriptor, short pollRevents) {
    SocketEntry* entry = entryOf(descriptor);
    if (entry == nullptr || entry->events == 0 || pollRevents == 0) {
        return;
    }
    // Work out every notification first, then post them: a handler may close the socket.
    struct Pending {
        long event;
        int error;
    } pending[2];
    int count = 0;
    const short readable = POLLIN | POLLHUP | POLLERR;
    WatchChange change = beginChange(entry);
    switch (entry->phase) {
    case Listening:
        if ((pollRevents & readable) != 0 && (entry->events & FD_ACCEPT) != 0 &&
            !entry->acceptPosted) {
            entry->acceptPosted = true;
            pending[count++] = {FD_ACCEPT, 0};
        }
        break;
    case Connecting:
        if ((pollRevents & (POLLOUT | POLLHUP | POLLERR)) != 0) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) {
                entry->phase = Connected;
                entry->writeWanted = true;
                pending[count++] = {FD_CONNECT, 0};
            } else {
                entry->phase = Failed;
                pending[count++] = {FD_CONNECT, winsockCodeOf(error)};
            }
        }
        break;
    case Connected:
        if ((pollRevents & readable) != 0 && !entry->readPosted && !entry->closePosted) {
            char probe;
            ssize_t peeked = -1;
            do {
                peeked = recv(descriptor, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            } while (peeked < 0 && errno == EINTR);
            if (peeked > 0) {
                // Stops watching for data until the game has read, even if it never asked for
                // FD_READ, so the loop does not spin on unread bytes.
                entry->readPosted = true;
                pending[count++] = {FD_READ, 0};
            } else if (peeked == 0) {
                entry->closePosted = true;
                pending[count++] = {FD_CLOSE, 0};
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                entry->closePosted = true;
                pending[count++] = {FD_CLOSE, winsockCodeOf(errno)};
            }
        }
        if ((pollRevents & POLLOUT) != 0 && entry->writeWanted && !entry->closePosted) {
            entry->writeWanted = false;
            pending[count++] = {FD_WRITE, 0};
        }
        break;
    default:
        break;
    }
    endChange(change);

    SocketHandle handle = handleOf(*entry);
    for (int i = 0; i < count; ++i) {
        // A handler run by an earlier notification may have closed or re-registered the socket.
        if (handleOf(*entry) != handle || entry->descriptor != descriptor ||
            (entry->events & pending[i].event) == 0) {
            continue;
        }
        postSocketNotification(entry->window, entry->message, handle,
                               selectReply(pending[i].event, pending[i].error));
    }
}
