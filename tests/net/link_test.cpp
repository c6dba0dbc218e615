// The Link alone over a scripted socket layer: what it reports of an accept, a refused connect,
// the peer's close, a message cut across reads and a queue past its bound, and which sockets it
// closed before it reported.
#include "net/link.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// What the scripted layer does and did.
struct FakeSockets {
    std::deque<SocketHandle> madeSockets;   // what openTcpSocket hands out, in order
    std::deque<SocketHandle> acceptedPeers; // what acceptConnection hands out
    int connectResult = 0;
    int lastError = 0;
    std::deque<std::string> reads; // one receive call each
    int sendCapacity = 1 << 30;    // bytes sendBytes still takes before it would block
    std::vector<unsigned char> wire;
    std::vector<SocketHandle> closed;
};

FakeSockets fake;

} // namespace

int socketStartup() {
    return 0;
}
SocketHandle openTcpSocket() {
    SocketHandle socket = fake.madeSockets.front();
    fake.madeSockets.pop_front();
    return socket;
}
int watchSocket(SocketHandle, WindowHandle, SocketSide) {
    return 0;
}
int unwatchSocket(SocketHandle, WindowHandle) {
    return 0;
}
int bindAnyAddress(SocketHandle, std::uint16_t) {
    return 0;
}
int bindLoopbackAddress(SocketHandle, std::uint16_t) {
    return 0;
}
int startListening(SocketHandle, int) {
    return 0;
}
SocketHandle acceptConnection(SocketHandle) {
    SocketHandle socket = fake.acceptedPeers.front();
    fake.acceptedPeers.pop_front();
    return socket;
}
int resolveHost(const char*, std::uint32_t* address) {
    *address = 0x0100007f;
    return 1;
}
int connectSocket(SocketHandle, std::uint32_t, std::uint16_t) {
    return fake.connectResult;
}
int sendBytes(SocketHandle, const void* bytes, int count) {
    int taken = count < fake.sendCapacity ? count : fake.sendCapacity;
    if (taken == 0) {
        fake.lastError = SocketError::WouldBlock;
        return SOCKET_ERROR;
    }
    fake.sendCapacity -= taken;
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    fake.wire.insert(fake.wire.end(), at, at + taken);
    return taken;
}
int receiveBytes(SocketHandle, void* bytes, int capacity) {
    std::string read = fake.reads.front();
    fake.reads.pop_front();
    int count = static_cast<int>(read.size()) < capacity ? static_cast<int>(read.size()) : capacity;
    std::memcpy(bytes, read.data(), static_cast<std::size_t>(count));
    return count;
}
int shutdownSocket(SocketHandle) {
    return 0;
}
int closeSocket(SocketHandle socket) {
    fake.closed.push_back(socket);
    return 0;
}
int lastSocketError() {
    return fake.lastError;
}

namespace {

const SocketHandle Listener = 5;
const SocketHandle Client = 6;
const SocketHandle Peer = 9;
const SocketHandle SecondPeer = 10;
const std::array<std::int32_t, HeightFields> Rising = {1, 2, 3, 4, 5, 6, 7, 8};

std::string bytesOf(const Message& message) {
    std::uint8_t bytes[MaxMessageBytes];
    std::size_t count = encode(message, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

LinkEvent expected(LinkEventKind kind, SocketSide side, SocketHandle socket, LinkStep step = {},
                   int code = 0, Message message = {}) {
    LinkEvent event;
    event.kind = kind;
    event.side = side;
    event.socket = socket;
    event.step = step;
    event.code = code;
    event.message = message;
    return event;
}

struct LinkCase {
    const char* name;
    // Runs the case on a new link and fake layer, appending what the link reported.
    void (*run)(Link& link, std::vector<LinkEvent>& events);
    std::vector<LinkEvent> reported;
    std::vector<SocketHandle> closed;
    SocketHandle peer;
};

Link& listening(Link& link) {
    fake.madeSockets = {Listener};
    EXPECT_EQ(link.listen().kind, LinkEventKind::Listening);
    return link;
}

void accept(Link& link, std::vector<LinkEvent>& events) {
    fake.acceptedPeers = {Peer, SecondPeer};
    listening(link).onSocketEvent({SocketSide::Server, Listener, SocketEventKind::Accept, 0},
                                  events);
    link.onSocketEvent({SocketSide::Server, Listener, SocketEventKind::Accept, 0}, events);
}

void connectRefused(Link& link, std::vector<LinkEvent>& events) {
    fake.madeSockets = {Client};
    fake.connectResult = SOCKET_ERROR;
    fake.lastError = SocketError::WouldBlock;
    events.push_back(link.connect("127.0.0.1", 4000));
    link.onSocketEvent(
        {SocketSide::Client, Client, SocketEventKind::Connect, SocketError::ConnectionRefused},
        events);
    // The refused attempt's socket is no longer held: a late notification of it is dropped.
    link.onSocketEvent({SocketSide::Client, Client, SocketEventKind::Read, 0}, events);
}

void peerClose(Link& link, std::vector<LinkEvent>& events) {
    fake.madeSockets = {Client};
    fake.connectResult = 0;
    events.push_back(link.connect("127.0.0.1", 4000));
    link.onSocketEvent({SocketSide::Client, Client, SocketEventKind::Close, 0}, events);
}

void messageSplitAcrossReads(Link& link, std::vector<LinkEvent>& events) {
    fake.acceptedPeers = {Peer};
    std::string bytes = bytesOf(scoreReportMessage(120, 3)) + bytesOf(heightsMessage(Rising));
    fake.reads = {bytes.substr(0, 3), bytes.substr(3, 9), bytes.substr(12)};
    listening(link).onSocketEvent({SocketSide::Server, Listener, SocketEventKind::Accept, 0},
                                  events);
    for (int read = 0; read < 3; ++read) {
        link.onSocketEvent({SocketSide::Server, Peer, SocketEventKind::Read, 0}, events);
    }
}

void queuePastItsBound(Link& link, std::vector<LinkEvent>& events) {
    fake.acceptedPeers = {Peer};
    listening(link).onSocketEvent({SocketSide::Server, Listener, SocketEventKind::Accept, 0},
                                  events);
    fake.sendCapacity = 5;
    std::string bytes = bytesOf(heightsMessage({}));
    std::size_t messages = OutgoingBound / bytes.size() + 1;
    for (std::size_t sent = 0; sent < messages && events.size() == 1; ++sent) {
        link.send(Peer, bytes.data(), static_cast<int>(bytes.size()), events);
    }
    // The link reports the overflow and leaves the close to its owner.
    EXPECT_GT(link.outgoingBytesHeld(Peer), OutgoingBound);
}

TEST(LinkTest, EachCaseReportsItsEventsAndClosesOnlyWhatItFailedOn) {
    const LinkCase cases[] = {
        {"accept, then a second client while the first plays",
         accept,
         {expected(LinkEventKind::Accepted, SocketSide::Server, Peer),
          expected(LinkEventKind::SecondClientClosed, SocketSide::Server, SecondPeer)},
         {SecondPeer},
         Peer},
        {"connect refused",
         connectRefused,
         {expected(LinkEventKind::Connecting, SocketSide::Client, Client),
          expected(LinkEventKind::Failed, SocketSide::Client, Client, LinkStep::Connect,
                   SocketError::ConnectionRefused)},
         {Client},
         INVALID_SOCKET},
        {"peer close",
         peerClose,
         {expected(LinkEventKind::Connected, SocketSide::Client, Client),
          expected(LinkEventKind::Closed, SocketSide::Client, Client)},
         {},
         Client},
        {"two messages split across three reads",
         messageSplitAcrossReads,
         {expected(LinkEventKind::Accepted, SocketSide::Server, Peer),
          expected(LinkEventKind::Message, SocketSide::Server, Peer, {}, 0,
                   scoreReportMessage(120, 3)),
          expected(LinkEventKind::Message, SocketSide::Server, Peer, {}, 0,
                   heightsMessage(Rising))},
         {},
         Peer},
        {"queue past its bound",
         queuePastItsBound,
         {expected(LinkEventKind::Accepted, SocketSide::Server, Peer),
          expected(LinkEventKind::QueueOverflow, SocketSide::Server, Peer)},
         {},
         Peer},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeSockets{};
        Link link;
        std::vector<LinkEvent> events;
        c.run(link, events);
        EXPECT_EQ(events, c.reported);
        EXPECT_EQ(fake.closed, c.closed);
        EXPECT_EQ(link.peerSocket, c.peer);
    }
}

TEST(LinkTest, QueuedBytesGoOutInOrderOnTheWriteEvent) {
    fake = FakeSockets{};
    fake.acceptedPeers = {Peer};
    Link link;
    std::vector<LinkEvent> events;
    listening(link).onSocketEvent({SocketSide::Server, Listener, SocketEventKind::Accept, 0},
                                  events);
    std::string bytes = bytesOf(levelChosenMessage(2)) + bytesOf(lostMessage(77));
    fake.sendCapacity = 3;
    link.send(Peer, bytes.data(), 12, events);
    link.send(Peer, bytes.data() + 12, static_cast<int>(bytes.size()) - 12, events);
    EXPECT_EQ(link.outgoingBytesHeld(Peer), bytes.size() - 3);
    fake.sendCapacity = 1 << 30;
    link.onSocketEvent({SocketSide::Server, Peer, SocketEventKind::Write, 0}, events);
    EXPECT_EQ(link.outgoingBytesHeld(Peer), 0u);
    EXPECT_EQ(std::string(fake.wire.begin(), fake.wire.end()), bytes);
    EXPECT_EQ(events.size(), 1u);
}

} // namespace
