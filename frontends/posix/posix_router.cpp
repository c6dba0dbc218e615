// The Router on POSIX: the router thread, its command queue and the channel of its answers.
#include "frontends/posix/posix_router.h"

#include "frontends/posix/clock.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs the blocking router work on a second thread and passes messages both ways through two
// queues under one lock. Requests and removals become commands, which the thread takes in
// waitForCommand. Its answers go into the other queue, each followed by a byte on a socket pair
// that wakes the front end's loop. deliverNext then passes them on in the loop's own turn.
PosixRouter::PosixRouter(RouterWork work, const RouterTimes& times) : work_(work), times_(times) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_) == 0) {
        fcntl(ends_[0], F_SETFL, fcntl(ends_[0], F_GETFL) | O_NONBLOCK);
    } else {
        ends_[0] = ends_[1] = -1;
    }
}

PosixRouter::~PosixRouter() {
    if (thread_.joinable()) {
        send(RouterCommand{RouterCommand::Kind::Stop, 0, 0});
        // The join comes before the ends are closed, because the thread may still write to
        // ends_[1] while it finishes.
        thread_.join();
    }
    for (int end : ends_) {
        if (end >= 0) {
            ::close(end);
        }
    }
}

void PosixRouter::send(const RouterCommand& command) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        commands_.push_back(command);
    }
    commandsWaiting_.notify_one();
}

std::uint32_t PosixRouter::requestMapping(std::uint16_t port, RouterWatcher* watcher) {
    const RouterCommand map = requests_.request(port, watcher);
    // Without the socket pair no thread starts, so the command below is queued but never taken.
    if (ends_[0] >= 0 && !thread_.joinable()) {
        // Asking takes seconds and blocks: it runs off the loop, started by the first request.
        thread_ = std::thread([this] { work_(*this, times_); });
    }
    send(map);
    return map.request;
}

void PosixRouter::removeMapping() {
    if (requests_.remove()) {
        send(RouterCommand{RouterCommand::Kind::Unmap, 0, 0});
    }
}

bool PosixRouter::deliverNext() {
    char drained[16];
    // The bytes only wake the loop and carry no data. With two answers waiting, one call may drain
    // both bytes yet deliver one answer, so the caller must repeat until false.
    while (ends_[0] >= 0 && ::read(ends_[0], drained, sizeof drained) > 0) {
    }
    for (;;) {
        RouterAnswer next;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (answers_.empty()) {
                return false;
            }
            next = answers_.front();
            answers_.pop_front();
        }
        // Called with the lock released: a watcher that asks for a mapping from here reaches send,
        // which takes the same non-recursive mutex.
        if (requests_.deliver(next)) {
            return true;
        }
    }
}

RouterCommand PosixRouter::waitForCommand(unsigned timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    commandsWaiting_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [this] { return !commands_.empty(); });
    if (commands_.empty()) {
        // A timeout gives a default-constructed command.
        return RouterCommand{};
    }
    RouterCommand command = commands_.front();
    commands_.pop_front();
    return command;
}

void PosixRouter::answer(const RouterAnswer& answer) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Queued before the byte is sent, so a loop woken by that byte finds the answer.
        answers_.push_back(answer);
    }
    const char byte = 1;
    ssize_t sent = -1;
    do {
        sent = ::send(ends_[1], &byte, 1, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
}

long long PosixRouter::nowMs() {
    return monotonicMilliseconds();
}

bool PosixRouter::globalAddress6(std::uint8_t (&address)[16]) {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool found = false;
    for (ifaddrs* at = interfaces; at != nullptr && !found; at = at->ifa_next) {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET6) {
            continue;
        }
        const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(at->ifa_addr);
        // Global unicast addresses are those of 2000::/3.
        if ((inet6->sin6_addr.s6_addr[0] & 0xE0) == 0x20) {
            std::memcpy(address, inet6->sin6_addr.s6_addr, sizeof address);
            found = true;
        }
    }
    freeifaddrs(interfaces);
    return found;
}
