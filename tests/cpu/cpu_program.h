// The computer opponent's program as its tests start it and face it: a server on a free loopback
// port, the addresses a port listens on, and a raw peer that speaks the wire format to it.
#pragma once

#include "child_processes.h"
#include "net/codec.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

enum : int { ResultYouWin = 2, ResultYouLose = 3, GameTimeoutMs = 100000 };

// A socket listening at a port, from the kernel's table of TCP sockets: its address as the table
// writes it ("0100007F" for 127.0.0.1, "00000000" for every address; from "/proc/net/tcp6"
// "00000000000000000000000001000000" for ::1) and its inode, which tells one socket from another
// made later on the same port.
struct Listener {
    std::string address;
    unsigned long inode = 0;
};

inline std::vector<Listener> listenersAt(int port, const char* path = "/proc/net/tcp") {
    std::ifstream table(path);
    std::string line;
    std::getline(table, line);
    std::vector<Listener> listeners;
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", static_cast<unsigned>(port));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const std::size_t colon = local.find(':');
        if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portHex) {
            listeners.push_back({local.substr(0, colon), inode});
        }
    }
    return listeners;
}

// The addresses this machine listens on at the port (IPv4, or IPv6 from "/proc/net/tcp6").
inline std::vector<std::string> listeningAddresses(int port, const char* path = "/proc/net/tcp") {
    std::vector<std::string> addresses;
    for (const Listener& listener : listenersAt(port, path)) {
        addresses.push_back(listener.address);
    }
    return addresses;
}

// A computer opponent serving on a free loopback port, once it listens there alone (out of other
// machines' reach); 0 if it never listened.
inline int startCpuServer(Process& server, const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"--serve", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    server = spawn(VORLIX_CPU_PROGRAM, arguments);
    readUntil({&server}, 10000, [](const std::vector<Process*>& p) {
        return !valuesOf(p[0]->out(), "listening").empty();
    });
    std::vector<int> ports = valuesOf(server.out(), "listening");
    if (ports.empty()) {
        return 0;
    }
    EXPECT_EQ(listeningAddresses(ports[0]), std::vector<std::string>{"0100007F"});
    // ::1 beside it where the machine has IPv6, and never every IPv6 address.
    const std::vector<std::string> ipv6 = listeningAddresses(ports[0], "/proc/net/tcp6");
    EXPECT_TRUE(ipv6.empty() ||
                ipv6 == std::vector<std::string>{"00000000000000000000000001000000"});
    return ports[0];
}

// The one winner of a game whose two sides printed these results.
inline void expectOneWinner(int a, int b) {
    EXPECT_TRUE((a == ResultYouWin && b == ResultYouLose) ||
                (a == ResultYouLose && b == ResultYouWin))
        << "results " << a << " and " << b;
}

// The other side of one connection with the program, played by the test: it sends messages built
// by hand and reads the program's messages whole, as the game's own reader cuts them, keeping all
// of them in order.
class WirePeer {
  public:
    explicit WirePeer(RawSocket socket) : socket_(std::move(socket)) {}

    bool connected() const { return socket_.fd >= 0; }
    // Whether the program closed the connection.
    bool closedByProgram() const { return closed_; }
    void send(const Bytes& bytes) { rawSend(socket_, bytes); }
    void close() { socket_.close(); }

    // Every message received so far, oldest first.
    const std::vector<Message>& received() const { return received_; }
    // How many of the messages received since the first `from` are of the kind.
    int count(MessageKind kind, std::size_t from = 0) const {
        int n = 0;
        for (std::size_t m = from; m < received_.size(); ++m) {
            n += received_[m].kind == kind ? 1 : 0;
        }
        return n;
    }

    // Reads what comes within the time, up to the program's close.
    void readFor(int timeoutMs) {
        const long long deadline = monotonicMs() + timeoutMs;
        while (readOnce(deadline)) {
        }
    }
    // Reads until a message of the kind comes after those received so far; false when the time
    // is up or the connection closed first.
    bool readUntil(MessageKind kind, int timeoutMs) {
        const long long deadline = monotonicMs() + timeoutMs;
        const int before = count(kind);
        while (count(kind) == before) {
            if (!readOnce(deadline)) {
                return false;
            }
        }
        return true;
    }

  private:
    // One wait for the socket and one read; false when the time is up or the connection ended.
    bool readOnce(long long deadline) {
        if (closed_ || socket_.fd < 0) {
            return false;
        }
        const long long left = deadline - monotonicMs();
        if (left <= 0 || !waitReadable(socket_.fd, static_cast<int>(left))) {
            return false;
        }
        const ssize_t got =
            recv(socket_.fd, reader_.readSpace(), MessageReader::ReadBytes, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        reader_.received(static_cast<int>(got), received_);
        return true;
    }

    RawSocket socket_;
    MessageReader reader_;
    std::vector<Message> received_;
    bool closed_ = false;
};
