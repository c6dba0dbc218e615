// Sockets on POSIX in the asynchronous-select model: every socket the game opens is kept in a
// small table with its side, its watcher and the events it is watched for, and the front end's
// loop reports readiness (socketReady), which becomes SocketEvents posted for the watcher.
//
// A handle is the descriptor in its low 32 bits and the number of the socket's opening above
// them: the system hands a closed descriptor's number to the next socket, and a handle kept from
// the old socket then names nothing, instead of the new one.
#include "frontends/posix/posix_sockets.h"

#include "frontends/host_names.h"
#include "frontends/socket_addresses.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

using socket_addresses::addressesOf;
using socket_addresses::addressOf;
using socket_addresses::connectedToItself;
using socket_addresses::localAddressOf;
using socket_addresses::systemAddressOf;

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000ll + now.tv_nsec;
}

enum SocketPhase : int {
    Fresh,      // created, neither listening nor connected
    Listening,  // accepting connections
    Connecting, // a non-blocking connect is under way
    Connected,  // carries data
    Failed,     // a connect failed: nothing more is reported
};

// Where the system tells a peer's close apart from data (Linux's POLLRDHUP), data with no close
// behind it is posted as a Read without looking at it first; only a close, or data before one,
// is peeked at.
#ifdef POLLRDHUP
constexpr short PeerClosed = POLLRDHUP;
#else
constexpr short PeerClosed = 0;
#endif

unsigned bitOf(SocketEventKind kind) {
    return 1u << static_cast<unsigned>(kind);
}

// What each side's sockets are told of: a server's of reads, writes, accepts and closes; the
// client's of reads, writes, its connect and its close.
unsigned eventsOfSide(SocketSide side) {
    unsigned both = bitOf(SocketEventKind::Read) | bitOf(SocketEventKind::Write) |
                    bitOf(SocketEventKind::Close);
    const unsigned timer = bitOf(SocketEventKind::Timer);
    if (side == SocketSide::Server) {
        return both | timer | bitOf(SocketEventKind::Accept);
    }
    return both | timer | bitOf(SocketEventKind::Connect) | bitOf(SocketEventKind::Resolved);
}

// What a lookup thread hands back to the loop, whole, through the layer's channel.
struct LookupAnswer {
    unsigned long long request;
    int error;
    HostAddresses found;
};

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
    {EAFNOSUPPORT, SocketError::FamilyNotSupported},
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

// Sockets are never handed out on descriptors 0 to 2: those belong to the standard streams, and 0
// is also what an unused handle of the game state holds.
int keepAboveStandardStreams(int descriptor) {
    if (descriptor < 0 || descriptor >= 3) {
        return descriptor;
    }
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    ::close(descriptor);
    errno = saved;
    return moved;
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

} // namespace

struct PosixSockets::Entry {
    int descriptor = -1; // -1: the slot is free
    unsigned generation = 0;
    int family = AF_INET;
    int phase = Fresh;
    SocketSide side = SocketSide::Server;
    SocketWatcher* watcher = nullptr;
    unsigned events = 0; // bitOf(kind) of each event the watcher is told of; 0: not watched
    // Each event is posted once until the call that enables it again, as Winsock does.
    bool readPosted = false;   // until the next receive
    bool acceptPosted = false; // until the next accept
    bool closePosted = false;  // once for good
    bool writeWanted = false;  // after a connect, an accept or a send that would block

    SocketHandle handle() const {
        return (static_cast<SocketHandle>(generation) << 32) |
               static_cast<SocketHandle>(static_cast<unsigned>(descriptor));
    }

    bool wants(SocketEventKind kind) const { return (events & bitOf(kind)) != 0; }

    // What the loop has to watch the socket for now; 0 leaves it out of the watch set.
    short pollEvents() const {
        if (descriptor < 0 || events == 0) {
            return 0;
        }
        short wanted = 0;
        switch (phase) {
        case Listening:
            if (wants(SocketEventKind::Accept) && !acceptPosted) {
                wanted |= POLLIN;
            }
            break;
        case Connecting:
            wanted |= POLLOUT;
            break;
        case Connected:
            if (!closePosted) {
                // Data and the peer's close are both told by reading, so while a read is owed
                // neither is looked for; the close is seen once the data before it has been read.
                if (!readPosted &&
                    (wants(SocketEventKind::Read) || wants(SocketEventKind::Close))) {
                    wanted |= POLLIN | PeerClosed;
                }
                if (writeWanted && wants(SocketEventKind::Write)) {
                    wanted |= POLLOUT;
                }
            }
            break;
        default:
            break;
        }
        return wanted;
    }

    // Takes the side, watcher and events; a new watch reports again whatever holds now, as
    // Winsock does.
    void watchFor(SocketSide newSide, SocketWatcher* newWatcher) {
        side = newSide;
        watcher = newWatcher;
        events = newWatcher != nullptr ? eventsOfSide(newSide) : 0;
        readPosted = false;
        acceptPosted = false;
        closePosted = false;
        writeWanted = phase == Connected;
    }
};

// The lookups' way back to the loop: a socket pair whose reading end the loop watches. Each lookup
// thread keeps the channel alive as long as it runs, so that the layer may go first.
struct PosixSockets::LookupChannel {
    int ends[2] = {-1, -1}; // [0] read by the loop, [1] written by the threads

    LookupChannel() {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            setNonBlocking(ends[0]);
        }
    }
    ~LookupChannel() {
        for (int end : ends) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }
};

PosixSockets::PosixSockets() : entries_(new Entry[MaxWatches]) {}

PosixSockets::~PosixSockets() {
    for (int i = 0; i < MaxWatches; ++i) {
        if (entries_[i].descriptor >= 0) {
            ::close(entries_[i].descriptor);
        }
    }
    if (timer_ >= 0) {
        ::close(timer_);
    }
    delete[] entries_;
}

PosixSockets::Entry* PosixSockets::entryOf(int descriptor) const {
    if (descriptor < 0) {
        return nullptr;
    }
    for (int i = 0; i < MaxWatches; ++i) {
        if (entries_[i].descriptor == descriptor) {
            return &entries_[i];
        }
    }
    return nullptr;
}

PosixSockets::Entry* PosixSockets::entryOfHandle(SocketHandle socket) const {
    if (socket == INVALID_SOCKET || (socket & 0xFFFFFFFFu) > 0x7fffffffu) {
        return nullptr;
    }
    Entry* entry = entryOf(static_cast<int>(socket & 0xFFFFFFFFu));
    if (entry == nullptr || entry->handle() != socket) {
        return nullptr;
    }
    return entry;
}

// The entry of a socket the game holds; a handle this layer did not open fails as Winsock does.
PosixSockets::Entry* PosixSockets::knownSocket(SocketHandle socket) {
    Entry* entry = entryOfHandle(socket);
    if (entry == nullptr) {
        lastError_ = SocketError::NotASocket;
    }
    return entry;
}

// Puts a new descriptor into the table; null (the descriptor closed, SocketError::TooManySockets)
// when it is full.
PosixSockets::Entry* PosixSockets::adopt(int descriptor, int phase) {
    for (int i = 0; i < MaxWatches; ++i) {
        Entry& entry = entries_[i];
        if (entry.descriptor < 0) {
            entry = Entry{};
            entry.descriptor = descriptor;
            entry.generation = ++openings_;
            entry.phase = phase;
            return &entry;
        }
    }
    ::close(descriptor);
    lastError_ = SocketError::TooManySockets;
    return nullptr;
}

void PosixSockets::dropPosted(SocketHandle socket) {
    std::erase_if(posted_,
                  [socket](const Posted& posted) { return posted.event.socket == socket; });
}

void PosixSockets::notifyWatchesChanged() {
    if (listener_ != nullptr) {
        listener_->watchesChanged();
    }
}

void PosixSockets::watchesFollow(const Entry& entry, short before) {
    if (entry.pollEvents() != before) {
        notifyWatchesChanged();
    }
}

int PosixSockets::failWithErrno() {
    lastError_ = winsockCodeOf(errno);
    return SOCKET_ERROR;
}

int PosixSockets::startup() {
    return 0;
}

SocketHandle PosixSockets::open(AddressFamily family) {
    const int systemFamily = family == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
    int descriptor = socket(systemFamily, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    descriptor = keepAboveStandardStreams(descriptor);
    if (descriptor < 0) {
        failWithErrno();
        return INVALID_SOCKET;
    }
    if (systemFamily == AF_INET6) {
        // Both families on one socket, whatever the system's default (net.ipv6.bindv6only).
        int off = 0;
        setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    Entry* entry = adopt(descriptor, Fresh);
    if (entry == nullptr) {
        return INVALID_SOCKET;
    }
    entry->family = systemFamily;
    sendWithoutDelay(descriptor);
    return entry->handle();
}

int PosixSockets::watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    short before = entry->pollEvents();
    setNonBlocking(entry->descriptor);
    entry->watchFor(side, watcher);
    if (watcher == nullptr) {
        dropPosted(socket);
        abandonLookups(socket);
        cancelWakeUp(socket);
    }
    watchesFollow(*entry, before);
    return 0;
}

// Binds to every address of the socket's family, or to its loopback address, on the port.
int PosixSockets::bindTo(SocketHandle socket, bool loopback, std::uint16_t port) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    // A restarted server takes its port again at once, without waiting out old connections. The
    // reuse is asked for before binding a fixed port, and only after the system has chosen one
    // for port 0, so that the choice is never a port another server holds.
    int reuse = 1;
    if (port != 0) {
        setsockopt(entry->descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    sockaddr_storage address{};
    const socklen_t length = localAddressOf(entry->family, loopback, port, &address);
    if (bind(entry->descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        return failWithErrno();
    }
    if (port == 0) {
        setsockopt(entry->descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    return 0;
}

int PosixSockets::bindAnyAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, false, port);
}

int PosixSockets::bindLoopbackAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, true, port);
}

int PosixSockets::listen(SocketHandle socket, int backlog) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    if (::listen(entry->descriptor, backlog) != 0) {
        return failWithErrno();
    }
    short before = entry->pollEvents();
    entry->phase = Listening;
    watchesFollow(*entry, before);
    return 0;
}

SocketHandle PosixSockets::accept(SocketHandle socket) {
    Entry* listener = knownSocket(socket);
    if (listener == nullptr) {
        return INVALID_SOCKET;
    }
    short before = listener->pollEvents();
    listener->acceptPosted = false;
    watchesFollow(*listener, before);

    int descriptor = -1;
    do {
        descriptor = accept4(listener->descriptor, nullptr, nullptr, SOCK_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    descriptor = keepAboveStandardStreams(descriptor);
    if (descriptor < 0) {
        failWithErrno();
        return INVALID_SOCKET;
    }
    // The accepted socket takes over the listener's mode and watch, as under Winsock.
    bool nonBlocking = isNonBlocking(listener->descriptor);
    SocketSide side = listener->side;
    SocketWatcher* watcher = listener->watcher;
    bool watched = listener->events != 0;
    const int family = listener->family;
    Entry* entry = adopt(descriptor, Connected);
    if (entry == nullptr) {
        return INVALID_SOCKET;
    }
    entry->family = family;
    if (nonBlocking) {
        setNonBlocking(descriptor);
    }
    sendWithoutDelay(descriptor);
    if (watched) {
        watch(entry->handle(), side, watcher);
    }
    return entry->handle();
}

int PosixSockets::resolve(SocketHandle socket, const char* hostText, HostAddresses* found) {
    if (hostText == nullptr || hostText[0] == '\0' || host_names::isInvalidName(hostText)) {
        lastError_ = SocketError::HostNotFound;
        return 0;
    }
    if (host_names::isLoopbackName(hostText)) {
        *found = host_names::loopbackAddresses();
        return 1;
    }
    if (addressesOf(hostText, true, found)) {
        return 1;
    }
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    if (!lookups_) {
        lookups_ = std::make_shared<LookupChannel>();
    }
    if (lookups_->ends[1] < 0) {
        lastError_ = SocketError::NoBuffers;
        return SOCKET_ERROR;
    }
    // The system's resolver may take any time, or never answer: it runs off the loop.
    const unsigned long long request = ++lookupsStarted_;
    pendingLookups_.push_back(PendingLookup{request, socket});
    std::thread([channel = lookups_, request, host = std::string(hostText)] {
        LookupAnswer answer{request, 0, {}};
        if (!addressesOf(host.c_str(), false, &answer.found)) {
            answer.error = SocketError::HostNotFound;
        }
        ssize_t sent = -1;
        do {
            sent = ::send(channel->ends[1], &answer, sizeof answer, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
    }).detach();
    if (pendingLookups_.size() == 1) {
        notifyWatchesChanged();
    }
    lastError_ = SocketError::WouldBlock;
    return SOCKET_ERROR;
}

// The wake-ups share one timer descriptor among the watches, set to the earliest of them.
int PosixSockets::wakeAfter(SocketHandle socket, unsigned milliseconds) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    if (timer_ < 0) {
        timer_ =
            keepAboveStandardStreams(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
        if (timer_ < 0) {
            return failWithErrno();
        }
    }
    const bool first = wakeUps_.empty();
    std::erase_if(wakeUps_, [socket](const WakeUp& wakeUp) { return wakeUp.socket == socket; });
    wakeUps_.push_back(WakeUp{socket, monotonicNanoseconds() + milliseconds * 1000000ll});
    setTimer();
    if (first) {
        notifyWatchesChanged();
    }
    return 0;
}

void PosixSockets::setTimer() {
    long long earliest = 0;
    for (const WakeUp& wakeUp : wakeUps_) {
        if (earliest == 0 || wakeUp.due < earliest) {
            earliest = wakeUp.due;
        }
    }
    // Zero would disarm the timer: a time already past fires at once.
    itimerspec when{};
    earliest = earliest > 0 ? earliest : 1;
    when.it_value.tv_sec = static_cast<time_t>(earliest / 1000000000ll);
    when.it_value.tv_nsec = static_cast<long>(earliest % 1000000000ll);
    if (wakeUps_.empty()) {
        when.it_value = timespec{};
    }
    timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void PosixSockets::cancelWakeUp(SocketHandle socket) {
    const std::size_t before = wakeUps_.size();
    std::erase_if(wakeUps_, [socket](const WakeUp& wakeUp) { return wakeUp.socket == socket; });
    if (wakeUps_.size() != before) {
        setTimer();
        if (wakeUps_.empty()) {
            notifyWatchesChanged();
        }
    }
}

void PosixSockets::wakeDueSockets() {
    std::uint64_t expirations = 0;
    while (::read(timer_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    const long long now = monotonicNanoseconds();
    std::vector<WakeUp> due;
    for (const WakeUp& wakeUp : wakeUps_) {
        if (wakeUp.due <= now) {
            due.push_back(wakeUp);
        }
    }
    std::sort(due.begin(), due.end(),
              [](const WakeUp& a, const WakeUp& b) { return a.due < b.due; });
    std::erase_if(wakeUps_, [now](const WakeUp& wakeUp) { return wakeUp.due <= now; });
    setTimer();
    if (wakeUps_.empty()) {
        notifyWatchesChanged();
    }
    for (const WakeUp& wakeUp : due) {
        Entry* entry = entryOfHandle(wakeUp.socket);
        if (entry != nullptr && entry->wants(SocketEventKind::Timer)) {
            post(entry->watcher,
                 SocketEvent{entry->side, wakeUp.socket, SocketEventKind::Timer, 0});
        }
    }
}

std::uint16_t PosixSockets::localPort(SocketHandle socket) {
    Entry* entry = knownSocket(socket);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    NetAddress address;
    if (entry == nullptr ||
        getsockname(entry->descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        !addressOf(reinterpret_cast<sockaddr*>(&local), &address)) {
        return 0;
    }
    return address.port;
}

void PosixSockets::abandonLookups(SocketHandle socket) {
    const std::size_t before = pendingLookups_.size();
    std::erase_if(pendingLookups_,
                  [socket](const PendingLookup& lookup) { return lookup.socket == socket; });
    if (before != 0 && pendingLookups_.empty()) {
        notifyWatchesChanged();
    }
}

void PosixSockets::takeLookupAnswers() {
    LookupAnswer answer{};
    ssize_t got = 0;
    while ((got = ::recv(lookups_->ends[0], &answer, sizeof answer, MSG_DONTWAIT)) ==
           static_cast<ssize_t>(sizeof answer)) {
        for (std::size_t i = 0; i < pendingLookups_.size(); ++i) {
            if (pendingLookups_[i].request != answer.request) {
                continue;
            }
            SocketHandle socket = pendingLookups_[i].socket;
            pendingLookups_.erase(pendingLookups_.begin() + static_cast<std::ptrdiff_t>(i));
            Entry* entry = entryOfHandle(socket);
            if (entry != nullptr && entry->wants(SocketEventKind::Resolved)) {
                post(entry->watcher, SocketEvent{entry->side, socket, SocketEventKind::Resolved,
                                                 answer.error, answer.found});
            }
            if (pendingLookups_.empty()) {
                notifyWatchesChanged();
            }
            break;
        }
    }
}

int PosixSockets::connect(SocketHandle socket, const NetAddress& address) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    sockaddr_storage target{};
    const socklen_t length = systemAddressOf(address, entry->family, &target);
    if (length == 0) {
        lastError_ = SocketError::FamilyNotSupported;
        return SOCKET_ERROR;
    }
    short before = entry->pollEvents();
    int result = ::connect(entry->descriptor, reinterpret_cast<const sockaddr*>(&target), length);
    int saved = errno;
    if (result == 0) {
        // Even a connect that completes at once is reported with a Connect event.
        entry->phase = Connecting;
    } else if (saved == EINPROGRESS || saved == EINTR) {
        // An interrupted connect goes on in the background, as one under way does; Winsock gives
        // WouldBlock for a non-blocking connect under way.
        entry->phase = Connecting;
        lastError_ = SocketError::WouldBlock;
        result = SOCKET_ERROR;
    } else {
        entry->phase = Failed;
        lastError_ = winsockCodeOf(saved);
        result = SOCKET_ERROR;
    }
    watchesFollow(*entry, before);
    return result;
}

int PosixSockets::send(SocketHandle socket, const void* bytes, int count) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    ssize_t sent = -1;
    do {
        sent = ::send(entry->descriptor, bytes, static_cast<std::size_t>(count), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        int saved = errno;
        if (saved == EAGAIN || saved == EWOULDBLOCK) {
            short before = entry->pollEvents();
            entry->writeWanted = true;
            watchesFollow(*entry, before);
        }
        errno = saved;
        return failWithErrno();
    }
    return static_cast<int>(sent);
}

int PosixSockets::receive(SocketHandle socket, void* bytes, int capacity) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    short before = entry->pollEvents();
    entry->readPosted = false;
    watchesFollow(*entry, before);
    ssize_t received = -1;
    do {
        received = recv(entry->descriptor, bytes, static_cast<std::size_t>(capacity), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        return failWithErrno();
    }
    return static_cast<int>(received);
}

int PosixSockets::shutdown(SocketHandle socket) {
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    if (::shutdown(entry->descriptor, SHUT_RDWR) != 0) {
        return failWithErrno();
    }
    return 0;
}

int PosixSockets::close(SocketHandle socket) {
    // Only descriptors this layer opened are closed: a stale handle never closes someone else's.
    Entry* entry = knownSocket(socket);
    if (entry == nullptr) {
        return SOCKET_ERROR;
    }
    bool watched = entry->pollEvents() != 0;
    int descriptor = entry->descriptor;
    *entry = Entry{};
    ::close(descriptor);
    dropPosted(socket);
    abandonLookups(socket);
    cancelWakeUp(socket);
    if (watched) {
        notifyWatchesChanged();
    }
    return 0;
}

int PosixSockets::lastError() {
    return lastError_;
}

int PosixSockets::currentWatches(Watch* watches, int capacity) const {
    int count = 0;
    if (!pendingLookups_.empty() && lookups_ && lookups_->ends[0] >= 0 && count < capacity) {
        watches[count++] = Watch{lookups_->ends[0], POLLIN};
    }
    if (!wakeUps_.empty() && timer_ >= 0 && count < capacity) {
        watches[count++] = Watch{timer_, POLLIN};
    }
    for (int i = 0; i < MaxWatches; ++i) {
        short wanted = entries_[i].pollEvents();
        if (wanted != 0 && count < capacity) {
            watches[count].descriptor = entries_[i].descriptor;
            watches[count].pollEvents = wanted;
            ++count;
        }
    }
    return count;
}

void PosixSockets::socketReady(int descriptor, short pollRevents) {
    if (lookups_ && descriptor == lookups_->ends[0] && descriptor >= 0) {
        takeLookupAnswers();
        return;
    }
    if (descriptor == timer_ && descriptor >= 0) {
        wakeDueSockets();
        return;
    }
    Entry* entry = entryOf(descriptor);
    if (entry == nullptr || entry->events == 0 || pollRevents == 0) {
        return;
    }
    struct Pending {
        SocketEventKind kind;
        int error;
    } pending[2];
    int count = 0;
    const short readable = POLLIN | POLLHUP | POLLERR | PeerClosed;
    short before = entry->pollEvents();
    switch (entry->phase) {
    case Listening:
        if ((pollRevents & readable) != 0 && entry->wants(SocketEventKind::Accept) &&
            !entry->acceptPosted) {
            entry->acceptPosted = true;
            pending[count++] = {SocketEventKind::Accept, 0};
        }
        break;
    case Connecting:
        if ((pollRevents & (POLLOUT | POLLHUP | POLLERR)) != 0) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0 && connectedToItself(descriptor)) {
                // Refused as if nothing listened: no copy of the game plays against itself.
                error = ECONNREFUSED;
            }
            if (error == 0) {
                entry->phase = Connected;
                entry->writeWanted = true;
                pending[count++] = {SocketEventKind::Connect, 0};
            } else {
                entry->phase = Failed;
                pending[count++] = {SocketEventKind::Connect, winsockCodeOf(error)};
            }
        }
        break;
    case Connected:
        if ((pollRevents & readable) != 0 && !entry->readPosted && !entry->closePosted) {
            char probe;
            ssize_t peeked = 1;
            if (PeerClosed == 0 || (pollRevents & (PeerClosed | POLLHUP | POLLERR)) != 0) {
                do {
                    peeked = recv(descriptor, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
                } while (peeked < 0 && errno == EINTR);
            }
            if (peeked > 0) {
                // Stops watching for data until the game has read, even when its watcher is not
                // told of reads, so the loop does not spin on unread bytes.
                entry->readPosted = true;
                pending[count++] = {SocketEventKind::Read, 0};
            } else if (peeked == 0) {
                entry->closePosted = true;
                pending[count++] = {SocketEventKind::Close, 0};
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                entry->closePosted = true;
                pending[count++] = {SocketEventKind::Close, winsockCodeOf(errno)};
            }
        }
        if ((pollRevents & POLLOUT) != 0 && entry->writeWanted && !entry->closePosted) {
            entry->writeWanted = false;
            pending[count++] = {SocketEventKind::Write, 0};
        }
        break;
    default:
        break;
    }
    watchesFollow(*entry, before);

    for (int i = 0; i < count; ++i) {
        if (entry->wants(pending[i].kind)) {
            post(entry->watcher,
                 SocketEvent{entry->side, entry->handle(), pending[i].kind, pending[i].error});
        }
    }
}

bool PosixSockets::deliverNext() {
    if (posted_.empty()) {
        return false;
    }
    // Taken off the queue first: the watcher may post, close or watch again.
    Posted next = posted_.front();
    posted_.pop_front();
    if (next.watcher != nullptr) {
        next.watcher->onSocketEvent(next.event);
    }
    return true;
}

void PosixSockets::post(SocketWatcher* watcher, const SocketEvent& event) {
    posted_.push_back(Posted{watcher, event});
    if (listener_ != nullptr) {
        listener_->eventPosted();
    }
}
