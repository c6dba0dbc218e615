// The fake peer's raw loopback sockets, with every wait bounded.
#include "loopback_peer.h"

#include "frontends/posix/clock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

// Writes each field as four bytes, lowest first: 300 becomes 2C 01 00 00 and -1 becomes FF FF FF
// FF. The unsigned copy makes the shifts plain for negative values.
Bytes wireMessage(std::initializer_list<std::int32_t> fields) {
    Bytes bytes;
    for (std::int32_t field : fields) {
        std::uint32_t bits = static_cast<std::uint32_t>(field);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The descriptor held so far is closed first, and the source is left with -1 so that only one of
// the two closes it. Without the self check, a move onto itself would close the socket.
RawSocket& RawSocket::operator=(RawSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

RawSocket::~RawSocket() {
    close();
}

// Can be called again: -1 marks a socket already closed or never opened.
void RawSocket::close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

long long monotonicMs() {
    return monotonicMilliseconds();
}

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

RawSocket boundSocket(std::uint16_t* port) {
    RawSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Port 0 lets the system pick a free one, and getsockname() reads back which. On failure the
    // result has fd -1 and *port is left as it was.
    sockaddr_in address = loopback(0);
    if (bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        socket.close();
        return socket;
    }
    socklen_t length = sizeof address;
    getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return socket;
}

int leftUntil(long long deadline) {
    long long left = deadline - monotonicMs();
    // Never negative, since poll() takes a negative timeout as no limit.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

RawSocket rawListen(std::uint16_t* port) {
    RawSocket socket = boundSocket(port);
    if (socket.fd >= 0 && listen(socket.fd, 5) != 0) {
        socket.close();
    }
    return socket;
}

RawSocket rawRefusingPort(std::uint16_t* port) {
    // Bound but not listening, so connects to it are refused. The caller has to keep the socket,
    // or the port is free for others.
    return boundSocket(port);
}

std::uint16_t freePort() {
    std::uint16_t port = 0;
    // The returned socket is closed at the end of this statement, which frees the port again. The
    // result is 0 if the bind failed.
    boundSocket(&port);
    return port;
}

bool waitReadable(int fd, int timeoutMs) {
    pollfd watch{fd, POLLIN, 0};
    // True also for a hangup or an error, which the next recv() then tells; false on a timeout or
    // when poll() fails.
    return poll(&watch, 1, timeoutMs) > 0;
}

RawSocket rawAccept(const RawSocket& listener, int timeoutMs) {
    if (!waitReadable(listener.fd, timeoutMs)) {
        return RawSocket();
    }
    return RawSocket(accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
}

RawSocket rawConnect(std::uint16_t port) {
    RawSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(port);
    if (connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        socket.close();
    }
    return socket;
}

void rawSend(const RawSocket& socket, const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE that
        // would end the process.
        ssize_t now = send(socket.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(now);
    }
}

Bytes rawReceive(const RawSocket& socket, std::size_t count, int timeoutMs) {
    Bytes bytes;
    // One deadline for all the reads together, so bytes that trickle in do not extend the wait.
    long long deadline = monotonicMs() + timeoutMs;
    while (bytes.size() < count && waitReadable(socket.fd, leftUntil(deadline))) {
        std::uint8_t chunk[256];
        // Takes no more than asked for, so later bytes stay for the next call: of 300, at most 256
        // and then 44.
        std::size_t wanted = std::min(sizeof chunk, count - bytes.size());
        ssize_t got = recv(socket.fd, chunk, wanted, MSG_DONTWAIT);
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

Bytes rawReceiveAll(const RawSocket& socket, int timeoutMs) {
    Bytes bytes;
    long long deadline = monotonicMs() + timeoutMs;
    // Runs until the other side closes, an error or the deadline; a connection left open costs the
    // whole timeout.
    while (waitReadable(socket.fd, leftUntil(deadline))) {
        std::uint8_t chunk[256];
        ssize_t got = recv(socket.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

bool rawSeesClose(const RawSocket& socket, int timeoutMs) {
    long long deadline = monotonicMs() + timeoutMs;
    while (waitReadable(socket.fd, leftUntil(deadline))) {
        std::uint8_t chunk[256];
        ssize_t got = recv(socket.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        // Waiting data is read and dropped. An end of stream or an error such as a reset counts as
        // the close, while EAGAIN only means nothing was there after all.
        if (got == 0 || (got < 0 && errno != EAGAIN)) {
            return true;
        }
    }
    return false;
}
