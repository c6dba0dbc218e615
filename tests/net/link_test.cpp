// The Link alone over the loopback network of the fakes, with the test as the other side: what it
// reports of accepts, connects, the peer's close, messages cut across reads, reads and sends that
// fail and a queue past its bound; which sockets it closes and how; which notifications it takes.
#include "net/link.h"
#include "tests/fakes/fake_sockets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

using Op = FakeSockets::Op;

// Failures print the events by their fields.
void PrintTo(const LinkEvent& event, std::ostream* out) {
    *out << "{kind " << static_cast<int>(event.kind) << ", side " << static_cast<int>(event.side)
         << ", socket " << event.socket << ", step " << static_cast<int>(event.step) << ", code "
         << event.code << ", message " << static_cast<int>(event.message.kind) << "}";
}

namespace {

const std::uint16_t Port = 50000;
// No case listens on this port; a listener here would turn the refused connect into an accepted
// one.
const std::uint16_t NobodyListens = 50999;
// The values all differ, so a height that is lost or lands in another place changes the message.
const std::array<std::int32_t, HeightFields> Rising = {1, 2, 3, 4, 5, 6, 7, 8};

// The count from encode() sets the length of the string, so zero bytes inside a message are kept
// and the unused end of the buffer is left out.
std::string bytesOf(const Message& message) {
    std::uint8_t bytes[MaxMessageBytes];
    std::size_t count = encode(message, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

// The Link under test with its watcher, which hands every delivered notification to the Link as
// the Session does and keeps what the Link reported.
class LinkRig final : public SocketWatcher {
  public:
    // The Link gets the rig as its watcher while reported is not built yet, so making a Link must
    // not deliver a notification.
    explicit LinkRig(FakeSockets& net) : link(net, *this) {}
    void onSocketEvent(const SocketEvent& event) override { link.onSocketEvent(event, reported); }

    Link link;
    // Filled in the order of delivery. What listen() and connect() return is not in it unless a
    // test pushes it, which is why no expected list below has a Listening event.
    std::vector<LinkEvent> reported;
};

// The other side of the Link's connections, played by the test over the same network: it
// accepts whatever comes to its listener and reads on demand.
class Remote final : public SocketWatcher {
  public:
    explicit Remote(FakeSockets& net) : net_(net) {}

    // Watched before it connects, so that the outcome is heard. The call returns before the other
    // side has been told: a test has to run deliverAll() before it looks for the accepted
    // connection.
    SocketHandle connectTo(std::uint16_t port) {
        SocketHandle socket = made(net_.open(AddressFamily::IPv4));
        net_.watch(socket, SocketSide::Client, this);
        net_.connect(socket, ipv4Address(127, 0, 0, 1, port));
        return socket;
    }
    SocketHandle listenOn(std::uint16_t port) {
        // On every address of both families, as the game's own server listens.
        SocketHandle socket = made(net_.open(AddressFamily::IPv6));
        // The watch comes before the listen, so the first client's Accept already finds this
        // watcher and is answered in onSocketEvent().
        net_.watch(socket, SocketSide::Server, this);
        net_.bindAnyAddress(socket, port);
        net_.listen(socket, 5);
        return socket;
    }
    void send(SocketHandle socket, const std::string& bytes) {
        // The bytes must go out in one call, for nothing here sends a remainder. The ASSERT leaves
        // only this helper when it fails; the test that called it runs on.
        ASSERT_EQ(net_.send(socket, bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
    }
    // Everything that has reached the socket so far.
    std::string read(SocketHandle socket) {
        std::string bytes;
        char chunk[256];
        int count = 0;
        // Stops at 0 and at an error alike, so an empty result does not tell a closed connection
        // from one with nothing waiting. More than 256 bytes are put together from several chunks.
        while ((count = net_.receive(socket, chunk, sizeof chunk)) > 0) {
            bytes.append(chunk, static_cast<std::size_t>(count));
        }
        return bytes;
    }
    void onSocketEvent(const SocketEvent& event) override {
        // Kept before it is acted on, so heard has every event in order, the Accept ones included.
        heard.push_back(event);
        if (event.kind == SocketEventKind::Accept) {
            accepted.push_back(made(net_.accept(event.socket)));
        }
    }
    // Stays true after the socket is closed, since nothing is taken out of own_. closedByLink()
    // needs that: it asks about sockets whose close is already in the log.
    bool owns(SocketHandle socket) const {
        for (SocketHandle own : own_) {
            if (own == socket) {
                return true;
            }
        }
        return false;
    }

    // In the order the clients came. It fills only while notifications are delivered, so the tests
    // check its size before they take the first one.
    std::vector<SocketHandle> accepted;
    std::vector<SocketEvent> heard;

  private:
    // Every handle the remote opens or accepts has to pass through here; one that did not would be
    // counted by closedByLink() as closed by the Link.
    SocketHandle made(SocketHandle socket) {
        own_.push_back(socket);
        return socket;
    }

    FakeSockets& net_;
    std::vector<SocketHandle> own_;
};

// The sockets the Link closed, in order (the remote's own closes left out).
std::vector<SocketHandle> closedByLink(const FakeSockets& net, const Remote& remote) {
    std::vector<SocketHandle> closed;
    for (const FakeSockets::Call& call : net.calls()) {
        // The log holds the closes of both sides, told apart by who owns the handle. A socket
        // closed twice would appear twice and fail the comparison.
        if (call.op == Op::Close && !remote.owns(call.socket)) {
            closed.push_back(call.socket);
        }
    }
    return closed;
}

// The sockets a case names, known once it has run; 0 is a handle never opened, INVALID_SOCKET a
// closed one.
enum Role : int { NeverOpened, Closed, Listener, Client, Peer, SecondPeer, Roles };

// The table fills this by position, so the order of the members matters. Those from step on have
// defaults, and a case names them only as far as the last one it needs.
struct Expected {
    LinkEventKind kind;
    SocketSide side;
    // A role and not a handle, because the table is written before any socket exists; the handle
    // is looked up in Network::named after the run.
    Role socket;
    LinkStep step = {};
    int code = 0;
    Message message = {};
    NetAddress address = {};
};

// Where the Link's connects to "localhost" go first.
const NetAddress LoopbackIPv6AtPort = ipv6Address({0, 0, 0, 0, 0, 0, 0, 1}, Port);

struct Network {
    // Must come first: remote and rig are built with a reference to it, and members are destroyed
    // in reverse, so the network is still there when the Link closes its sockets.
    FakeSockets net;
    Remote remote{net};
    LinkRig rig{net};
    // Indexed by Role. The first two entries are fixed; the others stay 0, the same as
    // NeverOpened, until the case fills them in, so a case must set each role its expectations
    // name.
    SocketHandle named[Roles] = {0, INVALID_SOCKET, 0, 0, 0, 0};
};

// The server side accepting the remote's connections as they are delivered.
void listening(Network& run) {
    // The Listening event is only returned and is checked here, not stored, so the first entry of
    // reported is the accept or its failure.
    ASSERT_EQ(run.rig.link.listen(Port, false).kind, LinkEventKind::Listening);
    run.named[Listener] = run.rig.link.listenSocket();
}

void accept(Network& run) {
    listening(run);
    SocketHandle first = run.remote.connectTo(Port);
    SocketHandle second = run.remote.connectTo(Port);
    // Both clients are waiting before anything is delivered, so one run brings both accepts: the
    // first becomes the peer, the second is accepted and closed again.
    run.net.deliverAll();
    run.named[Peer] = run.net.peerOf(first);
    run.named[SecondPeer] = run.net.peerOf(second);
    EXPECT_FALSE(run.net.isOpen(run.named[SecondPeer]));
    EXPECT_TRUE(run.net.isOpen(run.named[Peer]));
}

void connectRefused(Network& run) {
    LinkEvent started = run.rig.link.connect("127.0.0.1", NobodyListens);
    // connect() hands back its event and does not put it in reported, so it is pushed here, ahead
    // of the Failed event that the delivery adds.
    run.rig.reported.push_back(started);
    run.named[Client] = started.socket;
    run.net.deliverAll();
    // The refused attempt's socket is no longer held: a late notification of it is dropped.
    run.rig.onSocketEvent({SocketSide::Client, started.socket, SocketEventKind::Read, 0});
}

// A connect made at once is reported by connect() and again by its Connect event, which the
// socket layers give for it too.
void peerClose(Network& run) {
    run.remote.listenOn(Port);
    // Set before the connect, so that connect() itself returns Connected. Without it the result
    // would be Connecting, as in connectedThenRemoteResets().
    run.net.setConnectsCompleteAtOnce(true);
    LinkEvent made = run.rig.link.connect("localhost", Port);
    run.rig.reported.push_back(made);
    run.named[Client] = made.socket;
    run.net.deliverAll();
    ASSERT_EQ(run.remote.accepted.size(), 1u);
    // This close belongs to the remote and is not counted as the Link's. The Link reports Closed
    // on the next delivery but keeps its own socket open and still names it as the peer.
    run.net.close(run.remote.accepted[0]);
    run.net.deliverAll();
}

void messageSplitAcrossReads(Network& run) {
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    run.named[Peer] = run.net.peerOf(remote);
    std::string bytes = bytesOf(scoreReportMessage(120, 3)) + bytesOf(heightsMessage(Rising));
    // The cuts fall after byte 3 and byte 12, so the pieces are bytes 0 to 2, 3 to 11 and the
    // rest. The Link has to keep what is incomplete until the next read.
    for (std::string read : {bytes.substr(0, 3), bytes.substr(3, 9), bytes.substr(12)}) {
        run.remote.send(remote, read);
        // Delivered after each piece, so the pieces cannot merge in the socket; a result of 1
        // shows that each gave a single notification.
        EXPECT_EQ(run.net.deliverAll(), 1);
    }
}

void queuePastItsBound(Network& run) {
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    run.named[Peer] = run.net.peerOf(remote);
    // The peer's socket takes 5 more bytes and then no more, so what follows piles up in the
    // Link's queue.
    run.net.setSendRoom(run.named[Peer], 5);
    std::string bytes = bytesOf(heightsMessage({}));
    // The division rounds down, so one message more brings the total past the bound.
    std::size_t messages = OutgoingBound / bytes.size() + 1;
    // The accept is the one event already there, so a size of 1 means that nothing new was
    // reported. The loop ends at the overflow, before a further send could report again.
    for (std::size_t sent = 0; sent < messages && run.rig.reported.size() == 1; ++sent) {
        run.rig.link.send(bytes.data(), static_cast<int>(bytes.size()), run.rig.reported);
    }
    // The link reports the overflow and leaves the close to its owner.
    EXPECT_GT(run.rig.link.outgoingBytesHeld(), OutgoingBound);
    EXPECT_TRUE(run.net.isOpen(run.named[Peer]));
}

void receiveFails(Network& run) {
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    run.named[Peer] = run.net.peerOf(remote);
    run.remote.send(remote, bytesOf(lostMessage(7)));
    // Only one receive fails and the bytes stay in the socket. The same deliverAll() then brings a
    // read that gets them, so the Failed event must neither close the connection nor lose the
    // message.
    run.net.failNext(Op::Receive, SocketError::ConnectionAborted);
    run.net.deliverAll();
}

void acceptFails(Network& run) {
    listening(run);
    // The failure is used up by the first accept. The client goes on waiting and is taken by a
    // second accept within the same deliverAll(), so Failed comes before Accepted in the list.
    run.net.failNext(Op::Accept, SocketError::NoBuffers);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    run.named[Peer] = run.net.peerOf(remote);
}

void acceptedConnectionCannotBeWatched(Network& run) {
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    // Set after connectTo(), which watches its own socket and would otherwise use up the failure.
    // The next watch is then the Link's, for the connection it has accepted.
    run.net.failNext(Op::Watch, SocketError::NoBuffers);
    run.net.deliverAll();
    run.named[Peer] = run.net.peerOf(remote);
    // The connection counts as accepted and is held, while the table expects peerSocket() to be
    // still the handle never opened: only a watched connection becomes the peer.
    EXPECT_TRUE(run.rig.link.peerAccepted());
    EXPECT_EQ(run.rig.link.acceptedSocket(), run.named[Peer]);
}

void connectedThenRemoteResets(Network& run) {
    run.remote.listenOn(Port);
    LinkEvent started = run.rig.link.connect("localhost", Port);
    run.rig.reported.push_back(started);
    run.named[Client] = started.socket;
    run.net.deliverAll();
    ASSERT_EQ(run.remote.accepted.size(), 1u);
    // A reset is expected to be reported just like an orderly close: kind Closed, code 0, with the
    // Link's socket left open.
    run.net.reset(run.remote.accepted[0]);
    run.net.deliverAll();
}

// Each case runs on a Network of its own. Its roles are then turned into handles, and the reports,
// closes and peer are compared as a whole, so an extra event or one out of order fails as well.
TEST(LinkTest, EachCaseReportsItsEventsAndClosesOnlyWhatItFailedOn) {
    const struct {
        const char* name;
        void (*run)(Network& run);
        std::vector<Expected> reported;
        // The closes expected while the Link is still alive, in order. An empty list means that
        // the Link closed nothing by itself.
        std::vector<Role> closed;
        // What peerSocket() must give at the end: Closed stands for INVALID_SOCKET, left after a
        // refused connect, and NeverOpened for 0, when there was no peer at any time.
        Role peer;
    } cases[] = {
        {"accept, then a second client while the first plays",
         accept,
         {{LinkEventKind::Accepted, SocketSide::Server, Peer},
          {LinkEventKind::SecondClientClosed, SocketSide::Server, SecondPeer}},
         {SecondPeer},
         Peer},
        {"connect refused",
         connectRefused,
         {{LinkEventKind::Connecting, SocketSide::Client, Client},
          {LinkEventKind::Failed, SocketSide::Client, Client, LinkStep::Connect,
           SocketError::ConnectionRefused}},
         {Client},
         Closed},
        {"a connect made at once, then the peer's close",
         peerClose,
         {{LinkEventKind::Connected, SocketSide::Client, Client, {}, 0, {}, LoopbackIPv6AtPort},
          {LinkEventKind::Connected, SocketSide::Client, Client, {}, 0, {}, LoopbackIPv6AtPort},
          {LinkEventKind::Closed, SocketSide::Client, Client}},
         {},
         Client},
        {"a connect under way, then the peer's reset",
         connectedThenRemoteResets,
         {{LinkEventKind::Connecting, SocketSide::Client, Client},
          {LinkEventKind::Connected, SocketSide::Client, Client, {}, 0, {}, LoopbackIPv6AtPort},
          {LinkEventKind::Closed, SocketSide::Client, Client}},
         {},
         Client},
        {"two messages split across three reads",
         messageSplitAcrossReads,
         {{LinkEventKind::Accepted, SocketSide::Server, Peer},
          {LinkEventKind::Message, SocketSide::Server, Peer, {}, 0, scoreReportMessage(120, 3)},
          {LinkEventKind::Message, SocketSide::Server, Peer, {}, 0, heightsMessage(Rising)}},
         {},
         Peer},
        {"queue past its bound",
         queuePastItsBound,
         {{LinkEventKind::Accepted, SocketSide::Server, Peer},
          {LinkEventKind::QueueOverflow, SocketSide::Server, Peer}},
         {},
         Peer},
        {"a read that fails, and the next one that gets the bytes",
         receiveFails,
         {{LinkEventKind::Accepted, SocketSide::Server, Peer},
          {LinkEventKind::Failed, SocketSide::Server, Peer, LinkStep::Receive,
           SocketError::ConnectionAborted},
          {LinkEventKind::Message, SocketSide::Server, Peer, {}, 0, lostMessage(7)}},
         {},
         Peer},
        {"an accept that fails, and the next one that takes the waiting client",
         acceptFails,
         {{LinkEventKind::Failed, SocketSide::Server, Closed, LinkStep::Accept,
           SocketError::NoBuffers},
          {LinkEventKind::Accepted, SocketSide::Server, Peer}},
         {},
         Peer},
        {"an accepted connection that cannot be watched is kept, and is not the peer",
         acceptedConnectionCannotBeWatched,
         {{LinkEventKind::Failed, SocketSide::Server, Peer, LinkStep::WatchAccepted, 0}},
         {},
         NeverOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Network run;
        // An ASSERT that fails in here ends only the case's function; the comparisons below still
        // run, with the roles filled in so far.
        c.run(run);
        // Used only after the run, since named has no real handles before it.
        auto handle = [&run](Role role) { return run.named[role]; };
        std::vector<LinkEvent> reported;
        for (const Expected& e : c.reported) {
            LinkEvent event;
            event.kind = e.kind;
            event.side = e.side;
            event.socket = handle(e.socket);
            event.step = e.step;
            event.code = e.code;
            event.message = e.message;
            event.address = e.address;
            reported.push_back(event);
        }
        std::vector<SocketHandle> closed;
        for (Role role : c.closed) {
            closed.push_back(handle(role));
        }
        EXPECT_EQ(run.rig.reported, reported);
        // Compared while run is alive: its end closes the sockets still held, and those closes are
        // not what the case is about.
        EXPECT_EQ(closedByLink(run.net, run.remote), closed);
        EXPECT_EQ(run.rig.link.peerSocket(), handle(c.peer));
        EXPECT_EQ(run.net.callsOnClosedHandles(), 0);
    }
}

TEST(LinkTest, QueuedBytesGoOutInOrderOnTheWriteEvent) {
    Network run;
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    SocketHandle peer = run.net.peerOf(remote);
    std::string bytes = bytesOf(levelChosenMessage(2)) + bytesOf(lostMessage(77));
    // With room for 3 bytes, the first send of 12 gets 3 out and leaves 9 waiting. The second must
    // then queue up whole behind them, or its bytes would overtake the 9.
    run.net.setSendRoom(peer, 3);
    run.rig.link.send(bytes.data(), 12, run.rig.reported);
    run.rig.link.send(bytes.data() + 12, static_cast<int>(bytes.size()) - 12, run.rig.reported);
    EXPECT_EQ(run.rig.link.outgoingBytesHeld(), bytes.size() - 3);
    EXPECT_EQ(run.remote.read(remote), bytes.substr(0, 3));
    // A Write with room for part of the queue sends that part, and the rest waits again.
    run.net.setSendRoom(peer, 4);
    run.net.deliverAll();
    // 3 bytes went at first and 4 on this Write, so 7 are gone and the remote reads bytes 3 to 6.
    EXPECT_EQ(run.rig.link.outgoingBytesHeld(), bytes.size() - 7);
    EXPECT_EQ(run.remote.read(remote), bytes.substr(3, 4));
    run.net.setSendRoom(peer, FakeSockets::Unlimited);
    std::vector<SocketEvent> owedToPeer;
    // Looked at before deliverAll() takes the events away. Exactly one Write must be waiting for
    // the peer: with none, the rest of the queue would stay where it is.
    for (const SocketEvent& event : run.net.postedEvents()) {
        if (event.socket == peer) {
            owedToPeer.push_back(event);
        }
    }
    EXPECT_EQ(owedToPeer,
              (std::vector<SocketEvent>{{SocketSide::Server, peer, SocketEventKind::Write, 0}}));
    run.net.deliverAll();
    EXPECT_EQ(run.rig.link.outgoingBytesHeld(), 0u);
    EXPECT_EQ(run.remote.read(remote), bytes.substr(7));
    // Still only the accept: bytes that wait and go out later are not reported.
    EXPECT_EQ(run.rig.reported.size(), 1u);
}

// A peer that reads steadily but keeps the socket nearly full: many times the bound passes through
// the queue, and what it keeps in memory stays near what it has not sent.
TEST(LinkTest, TheQueueKeepsOnlyWhatItHasNotSent) {
    Network run;
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    SocketHandle peer = run.net.peerOf(remote);
    const std::string message = bytesOf(heightsMessage(Rising));
    std::size_t read = 0;
    std::size_t mostKept = 0;
    // No room at first, so the four messages of the first round are all queued.
    run.net.setSendRoom(peer, 0);
    for (int round = 0; round < 2000; ++round) {
        // Four messages a round, and room for a little less than that: the queue never drains.
        for (int i = 0; i < 4; ++i) {
            run.rig.link.send(message.data(), static_cast<int>(message.size()), run.rig.reported);
        }
        // One byte less than a round adds, so the rest grows by one byte each round: 1 after the
        // first, 2 after the second, about 2000 at the end. That is well under the 8 KiB allowed
        // below.
        run.net.setSendRoom(peer, 4 * message.size() - 1);
        run.net.deliverAll();
        read += run.remote.read(remote).size();
        // Taken after the delivery, when the sent part should be gone from memory. Held counts
        // what is unsent, kept what still takes up space.
        mostKept = std::max(mostKept, run.rig.link.outgoingBytesKept());
        ASSERT_LE(run.rig.link.outgoingBytesHeld(), OutgoingBound);
    }
    ASSERT_EQ(run.rig.reported.size(), 1u) << "only the accept: the bound was never passed";
    // Shows that bytes really flowed; a queue that stood still would say nothing about what is
    // dropped after sending. The product comes before the division, so the four fifths are not
    // rounded away.
    EXPECT_GT(read, 8 * OutgoingBound / 10) << "a good part of a bound went through";
    EXPECT_LT(mostKept, 8 * 1024u) << "what was sent is not kept";
}

TEST(LinkTest, AWholeMessageSentAtOnceIsNotQueued) {
    Network run;
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    // No send room is set, so the socket takes all of it at once. This form of send() encodes the
    // message itself, and the remote must read the same bytes that bytesOf() gives.
    run.rig.link.send(scoreReportMessage(300, 2), run.rig.reported);
    EXPECT_EQ(run.rig.link.outgoingBytesHeld(), 0u);
    EXPECT_EQ(run.remote.read(remote), bytesOf(scoreReportMessage(300, 2)));
}

TEST(LinkTest, ASendOnABrokenConnectionQueuesNothingAndReportsNothing) {
    Network run;
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    // Not delivered yet, so the Link still counts the connection as its peer when it sends, and
    // learns of the break from the failing send itself.
    run.net.close(remote);
    run.rig.link.send(lostMessage(5), run.rig.reported);
    EXPECT_EQ(run.rig.link.outgoingBytesHeld(), 0u);
    // Only the accept was reported; the close comes as its own notification.
    EXPECT_EQ(run.rig.reported.size(), 1u);
    run.net.deliverAll();
    ASSERT_EQ(run.rig.reported.size(), 2u);
    EXPECT_EQ(run.rig.reported[1].kind, LinkEventKind::Closed);
}

TEST(LinkTest, WithNoPeerNothingIsSentOrRead) {
    Network run;
    listening(run);
    run.rig.link.send(lostMessage(5), run.rig.reported);
    run.rig.link.receive(run.rig.reported);
    EXPECT_TRUE(run.rig.reported.empty());
    // The listener is the only socket there is; the counts show that it is not used in place of
    // the missing peer.
    EXPECT_EQ(run.net.callsOf(Op::Send, run.rig.link.listenSocket()), 0);
    EXPECT_EQ(run.net.callsOf(Op::Receive, run.rig.link.listenSocket()), 0);
}

TEST(LinkTest, ReceiveReadsThePeerConnection) {
    Network run;
    run.remote.listenOn(Port);
    run.rig.link.connect("localhost", Port);
    run.net.deliverAll();
    ASSERT_EQ(run.remote.accepted.size(), 1u);
    run.remote.send(run.remote.accepted[0], bytesOf(levelChosenMessage(4)));
    // Drops the Connected event that the delivery brought. The remote's bytes have been sent but
    // not delivered as a notification, so the message below can only come from the direct
    // receive().
    run.rig.reported.clear();
    run.rig.link.receive(run.rig.reported);
    ASSERT_EQ(run.rig.reported.size(), 1u);
    EXPECT_EQ(run.rig.reported[0].kind, LinkEventKind::Message);
    EXPECT_EQ(run.rig.reported[0].side, SocketSide::Client);
    EXPECT_EQ(run.rig.reported[0].message, levelChosenMessage(4));
}

// Which of listen() and connect() failed at which step, the code reported and whether the socket
// it made was closed; every earlier step ran.
TEST(LinkTest, AFailedListenOrConnectClosesTheSocketItMadeAndSaysWhere) {
    // code is what the fake fails with, reportedCode what the event must carry: the same for
    // watch, resolve and connect, and 0 for startup, making the socket, bind and listen.
    const struct {
        const char* name;
        bool connect;
        Op failing;
        int code;
        LinkStep step;
        int reportedCode;
        bool socketMade;
    } cases[] = {
        {"listen: startup", false, Op::Startup, SocketError::NetworkDown, LinkStep::Startup, 0,
         false},
        {"listen: socket", false, Op::Open, SocketError::TooManySockets, LinkStep::MakeSocket, 0,
         false},
        {"listen: watch", false, Op::Watch, SocketError::Invalid, LinkStep::Watch,
         SocketError::Invalid, true},
        {"listen: bind", false, Op::BindAny, SocketError::AddressInUse, LinkStep::Bind, 0, true},
        {"listen: listen", false, Op::Listen, SocketError::Invalid, LinkStep::Listen, 0, true},
        {"connect: startup", true, Op::Startup, SocketError::NetworkDown, LinkStep::Startup, 0,
         false},
        {"connect: socket", true, Op::Open, SocketError::TooManySockets, LinkStep::MakeSocket, 0,
         false},
        {"connect: watch", true, Op::Watch, SocketError::Invalid, LinkStep::Watch,
         SocketError::Invalid, true},
        {"connect: resolve", true, Op::Resolve, SocketError::HostNotFound, LinkStep::Resolve,
         SocketError::HostNotFound, true},
        {"connect: connect", true, Op::Connect, SocketError::NetworkUnreachable, LinkStep::Connect,
         SocketError::NetworkUnreachable, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Network run;
        // Asked for before the start, so that the handle is known even though the Link closes its
        // socket before it returns.
        const SocketHandle wouldBeMade = run.net.nextHandle();
        run.net.failNext(c.failing, c.code);
        LinkEvent event =
            c.connect ? run.rig.link.connect("127.0.0.1", Port) : run.rig.link.listen(Port, false);
        // Without a socket the event must carry INVALID_SOCKET, and the list of closes must be
        // empty.
        const SocketHandle made = c.socketMade ? wouldBeMade : INVALID_SOCKET;
        EXPECT_EQ(event.kind, LinkEventKind::Failed);
        EXPECT_EQ(event.side, c.connect ? SocketSide::Client : SocketSide::Server);
        EXPECT_EQ(event.step, c.step);
        EXPECT_EQ(event.code, c.reportedCode);
        EXPECT_EQ(event.socket, made);
        EXPECT_EQ(closedByLink(run.net, run.remote),
                  c.socketMade ? std::vector<SocketHandle>{made} : std::vector<SocketHandle>{});
        // Nothing is held after the failure; a socket library that never started left the
        // handle never opened.
        EXPECT_EQ(c.connect ? run.rig.link.clientSocket() : run.rig.link.listenSocket(),
                  c.step == LinkStep::Startup ? 0 : INVALID_SOCKET);
        // Where no socket was made this asks about INVALID_SOCKET, the very value the Link's own
        // handle may have by now. An empty place must not count as a match.
        EXPECT_FALSE(run.rig.link.holdsPeer(made));
        EXPECT_EQ(run.net.callsOnClosedHandles(), 0);
    }
}

TEST(LinkTest, AHostNameThatCannotBeLookedUpIsNeverConnectedTo) {
    Network run;
    LinkEvent event = run.rig.link.connect("nowhere.invalid", Port);
    EXPECT_EQ(event.step, LinkStep::Resolve);
    EXPECT_EQ(event.code, SocketError::HostNotFound);
    // The socket was made before the lookup, so the event names it, and the log can show that no
    // connect was tried on it.
    EXPECT_EQ(run.net.callsOf(Op::Connect, event.socket), 0);
}

TEST(LinkTest, TheServerBindsWhereItIsToldAndKeepsItsPort) {
    for (bool loopbackOnly : {false, true}) {
        SCOPED_TRACE(loopbackOnly ? "loopback only" : "every address");
        Network run;
        ASSERT_EQ(run.rig.link.listen(4321, loopbackOnly).kind, LinkEventKind::Listening);
        const SocketHandle listener = run.rig.link.listenSocket();
        EXPECT_EQ(run.net.callsOf(Op::BindLoopback, listener), loopbackOnly ? 1 : 0);
        EXPECT_EQ(run.net.callsOf(Op::BindAny, listener), loopbackOnly ? 0 : 1);
        EXPECT_EQ(run.rig.link.serverPort(), 4321);
        // The port is really the one listened on: a client reaches it.
        SocketHandle remote = run.remote.connectTo(4321);
        run.net.deliverAll();
        EXPECT_EQ(run.rig.link.peerSocket(), run.net.peerOf(remote));
    }
}

// A second listen or connect leaves the first one's socket open, as the game does, but nothing of
// it is heard again, and it closes with the Link.
TEST(LinkTest, ASecondStartLeavesTheFirstSocketOpenUntilTheLinkGoes) {
    // The network and the remote live outside the inner block, so the log can still be read after
    // the Link is gone.
    FakeSockets net;
    Remote remote(net);
    remote.listenOn(Port + 1);
    SocketHandle firstListener = 0;
    SocketHandle firstClient = 0;
    {
        LinkRig rig(net);
        ASSERT_EQ(rig.link.listen(Port, false).kind, LinkEventKind::Listening);
        firstListener = rig.link.listenSocket();
        // On another port, because the first listener stays open and keeps Port.
        ASSERT_EQ(rig.link.listen(Port + 2, false).kind, LinkEventKind::Listening);
        rig.link.connect("localhost", Port + 1);
        // Read before the second connect, after which clientSocket() no longer names this one.
        firstClient = rig.link.clientSocket();
        rig.link.connect("localhost", Port + 1);
        net.deliverAll();
        for (SocketHandle first : {firstListener, firstClient}) {
            EXPECT_TRUE(net.isOpen(first));
            // The second start stops the notifications of the first socket without closing it: one
            // Unwatch, and no Close until the Link goes.
            EXPECT_EQ(net.callsOf(Op::Unwatch, first), 1);
        }
        // A client of the first listener is never accepted by the Link.
        remote.connectTo(Port);
        net.deliverAll();
        EXPECT_FALSE(rig.link.peerAccepted());
    }
    EXPECT_FALSE(net.isOpen(firstListener));
    EXPECT_FALSE(net.isOpen(firstClient));
    EXPECT_EQ(net.callsOf(Op::Close, firstListener), 1);
    EXPECT_EQ(net.callsOnClosedHandles(), 0);
}

// Every held socket is closed by unwatching it, shutting it down and closing it, in that order
// and once, however often the stop is asked for; the Link's end closes what is left.
TEST(LinkTest, EachHeldSocketIsUnwatchedShutDownAndClosedOnce) {
    Network run;
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    const SocketHandle listener = run.rig.link.listenSocket();
    const SocketHandle accepted = run.rig.link.acceptedSocket();
    Remote other(run.net);
    other.listenOn(Port + 1);
    // A second Link on the same network, so that one log covers all three kinds of held socket:
    // listener, accepted and client.
    LinkRig clientRig(run.net);
    const SocketHandle client = clientRig.link.connect("localhost", Port + 1).socket;
    run.net.deliverAll();
    // Asked for twice on purpose, as is stopServer() below. The second call finds INVALID_SOCKET
    // and must not touch the network again.
    clientRig.link.closeClient();
    clientRig.link.closeClient();
    EXPECT_EQ(clientRig.link.clientSocket(), INVALID_SOCKET);
    run.rig.link.stopServer();
    run.rig.link.stopServer();
    EXPECT_FALSE(run.rig.link.peerAccepted());
    EXPECT_EQ(run.rig.link.listenSocket(), INVALID_SOCKET);
    EXPECT_EQ(run.rig.link.acceptedSocket(), INVALID_SOCKET);

    for (SocketHandle socket : {listener, accepted, client}) {
        SCOPED_TRACE(socket);
        std::vector<Op> last;
        for (const FakeSockets::Call& call : run.net.calls()) {
            if (call.socket == socket) {
                last.push_back(call.op);
            }
        }
        // Guards the step back by three from the end below, which needs at least three entries.
        ASSERT_GE(last.size(), 3u);
        EXPECT_EQ(std::vector<Op>(last.end() - 3, last.end()),
                  (std::vector<Op>{Op::Unwatch, Op::Shutdown, Op::Close}));
        EXPECT_EQ(run.net.callsOf(Op::Close, socket), 1);
    }
    EXPECT_EQ(run.net.callsOnClosedHandles(), 0);
    // The remote hears the close of its connection as an orderly one.
    run.net.deliverAll();
    ASSERT_FALSE(run.remote.heard.empty());
    EXPECT_EQ(run.remote.heard.back(),
              (SocketEvent{SocketSide::Client, remote, SocketEventKind::Close, 0}));

    // The second part leaves the stop out: a new network, and a Link that goes while it still
    // holds a listener and a client whose connect was not delivered yet.
    FakeSockets net;
    SocketHandle held[2] = {};
    {
        // Declared before the rig and so destroyed after it: the remote is still there to be told
        // when the Link closes its sockets.
        Remote remoteOfEnd(net);
        remoteOfEnd.listenOn(Port + 2);
        LinkRig ending(net);
        ending.link.listen(Port, false);
        ending.link.connect("localhost", Port + 2);
        held[0] = ending.link.listenSocket();
        held[1] = ending.link.clientSocket();
    }
    for (SocketHandle socket : held) {
        EXPECT_EQ(net.callsOf(Op::Close, socket), 1);
        EXPECT_FALSE(net.isOpen(socket));
    }
}

// A notification is taken only for a socket the Link holds on that side: one for a socket closed
// since, or named with the other side, does nothing.
TEST(LinkTest, NotificationsOfSocketsNotHeldOnThatSideAreDropped) {
    Network run;
    listening(run);
    SocketHandle remote = run.remote.connectTo(Port);
    run.net.deliverAll();
    const SocketHandle accepted = run.rig.link.acceptedSocket();
    const SocketHandle listener = run.rig.link.listenSocket();
    // Left undelivered, so there are bytes to read: a Link that took the wrongly named event would
    // make a receive, and the count below would show it.
    run.remote.send(remote, bytesOf(lostMessage(3)));
    const struct {
        const char* name;
        SocketEvent event;
        bool held;
    } cases[] = {
        {"the accepted connection", {SocketSide::Server, accepted, SocketEventKind::Read, 0}, true},
        {"the listener", {SocketSide::Server, listener, SocketEventKind::Accept, 0}, true},
        {"the accepted one named as the client's",
         {SocketSide::Client, accepted, SocketEventKind::Read, 0},
         false},
        {"a handle never opened", {SocketSide::Server, 0, SocketEventKind::Read, 0}, false},
        {"a closed handle", {SocketSide::Server, INVALID_SOCKET, SocketEventKind::Read, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run.rig.link.holds(c.event), c.held);
    }
    const int receivesBefore = run.net.callsOf(Op::Receive, accepted);
    // Handed to the rig directly, past the network, to have a notification that does not fit what
    // the Link holds.
    run.rig.onSocketEvent({SocketSide::Client, accepted, SocketEventKind::Read, 0});
    EXPECT_EQ(run.net.callsOf(Op::Receive, accepted), receivesBefore);

    run.rig.link.stopServer();
    const std::size_t reportedBefore = run.rig.reported.size();
    const int acceptsBefore = run.net.callsOf(Op::Accept, listener);
    // Both handles are closed by now. Neither event may be reported or lead to a call on a closed
    // handle, even though the Link held these very sockets a moment ago.
    run.rig.onSocketEvent({SocketSide::Server, listener, SocketEventKind::Accept, 0});
    run.rig.onSocketEvent({SocketSide::Server, accepted, SocketEventKind::Read, 0});
    EXPECT_EQ(run.rig.reported.size(), reportedBefore);
    EXPECT_EQ(run.net.callsOf(Op::Accept, listener), acceptsBefore);
    EXPECT_EQ(run.net.callsOnClosedHandles(), 0);
}

} // namespace
