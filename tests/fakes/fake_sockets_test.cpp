// The loopback network of the fakes keeps the socket interface's contract, which the Link's and
// the Session's tests and the fuzzers rely on: names, connections and their bytes, each event
// posted once until the call that enables it again, nothing delivered from inside a call or for
// a socket closed since, and the scripted failures and limits.
#include "tests/fakes/fake_sockets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Op = FakeSockets::Op;

namespace {

// The tests also use Port + 1 to Port + 7. All of these stay below 49152, where the network's
// counter for ephemeral ports starts.
const std::uint16_t Port = 40000;
const AddressFamily IPv4 = AddressFamily::IPv4;
const AddressFamily IPv6 = AddressFamily::IPv6;

NetAddress loopback(std::uint16_t port) {
    return ipv4Address(127, 0, 0, 1, port);
}

// A watcher that keeps what it heard; it accepts nothing by itself.
struct Heard final : SocketWatcher {
    // Events are kept in the order of delivery and none is filtered out, so comparing the whole
    // vector also catches an event too many or one out of order.
    void onSocketEvent(const SocketEvent& event) override { events.push_back(event); }
    std::vector<SocketEvent> events;
};

// Leaves the addresses of the event at their default. A Resolved event that carries addresses is
// therefore built directly in the resolver test instead.
SocketEvent eventOf(SocketSide side, SocketHandle socket, SocketEventKind kind, int error = 0) {
    return SocketEvent{side, socket, kind, error};
}

// A listener and a client connected to it, the server's end accepted, with every event so far
// delivered and forgotten.
struct Pair {
    // The network keeps plain pointers to the two watchers below, so a Pair has to stay where it
    // was made. The deleted copy constructor of FakeSockets sees to that, as it makes Pair
    // impossible to copy or move.
    FakeSockets net;
    Heard server;
    Heard client;
    SocketHandle listener = INVALID_SOCKET;
    SocketHandle near = INVALID_SOCKET; // the client's socket
    SocketHandle far = INVALID_SOCKET;  // the accepted end

    // Listening comes before connecting, because the connect would be refused otherwise. The first
    // deliverAll() hands over Connect and Write to the client and Accept to the server; accept()
    // then makes the far end, whose own Write takes the second deliverAll(). With the default
    // first handle the listener is 3, near is 4 and far is 5.
    Pair() {
        listener = listenOn(Port);
        near = connectTo(Port);
        net.deliverAll();
        far = net.accept(listener);
        net.deliverAll();
        server.events.clear();
        client.events.clear();
    }
    // Results are not checked here, so a port already taken shows only later, in the events a test
    // expects. Sockets accepted from this listener report to the same server watcher, since an
    // accepted socket takes over the listener's watch.
    SocketHandle listenOn(std::uint16_t port) {
        SocketHandle socket = net.open(IPv4);
        net.watch(socket, SocketSide::Server, &server);
        net.bindLoopbackAddress(socket, port);
        net.listen(socket, 5);
        return socket;
    }
    // The result of connect() is dropped because the outcome normally comes as an event. connect()
    // is the last call made on the network, so a test can still read its code with lastError()
    // right after this returns.
    SocketHandle connectTo(std::uint16_t port) {
        SocketHandle socket = net.open(IPv4);
        net.watch(socket, SocketSide::Client, &client);
        net.connect(socket, loopback(port));
        return socket;
    }
    // Returns what the network took, which can be less than the whole text when the send room is
    // limited, or SOCKET_ERROR.
    int send(SocketHandle socket, const std::string& bytes) {
        return net.send(socket, bytes.data(), static_cast<int>(bytes.size()));
    }
    // An empty string stands for both a closed connection (0) and a failure (SOCKET_ERROR). Tests
    // that have to tell the two apart call net.receive() themselves.
    std::string receive(SocketHandle socket, int capacity = 256) {
        std::vector<char> bytes(static_cast<std::size_t>(capacity));
        int count = net.receive(socket, bytes.data(), capacity);
        return count > 0 ? std::string(bytes.data(), static_cast<std::size_t>(count)) : "";
    }
};

// Reserved names and addresses of both families are known at once, "invalid" names never; any
// other name is looked up in the background and answered by answerLookups(), with the addresses
// a test gave it.
TEST(FakeSocketsTest, NamesResolveWithoutAResolver) {
    // The three answers of resolve(): 1 with the addresses filled in, 0 for a name that fails, and
    // SOCKET_ERROR with WouldBlock for a lookup under way.
    enum Outcome { AtOnce, Never, Later };
    const NetAddress loopback6 = ipv6Address({0, 0, 0, 0, 0, 0, 0, 1});
    const NetAddress documentation = ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 7});
    const struct {
        const char* host;
        Outcome outcome;
        std::vector<NetAddress> addresses;
    } cases[] = {
        {"localhost", AtOnce, {loopback6, ipv4Address(127, 0, 0, 1)}},
        {"LocalHost.", AtOnce, {loopback6, ipv4Address(127, 0, 0, 1)}},
        {"game.localhost", AtOnce, {loopback6, ipv4Address(127, 0, 0, 1)}},
        {"127.0.0.1", AtOnce, {ipv4Address(127, 0, 0, 1)}},
        {"10.20.30.40", AtOnce, {ipv4Address(10, 20, 30, 40)}},
        {"::1", AtOnce, {loopback6}},
        {"2001:DB8::7", AtOnce, {documentation}},
        {"2001:db8:0:0:0:0:0:7", AtOnce, {documentation}},
        {"fd00:1:2:3:4:5:6::", AtOnce, {ipv6Address({0xfd00, 1, 2, 3, 4, 5, 6, 0})}},
        {"nowhere.invalid", Never, {}},
        {"invalid", Never, {}},
        {"", Never, {}},
        {"example.org", Later, {}},
        {"known.example", Later, {ipv4Address(192, 0, 2, 7)}},
        {"both.example", Later, {documentation, ipv4Address(192, 0, 2, 7)}},
        {"1.2.3", Later, {}},
        {"256.1.1.1", Later, {}},
        {"1.2.3.4.5", Later, {}},
        {"1::2::3", Later, {}},
        {"1:2:3:4:5:6:7:8:9", Later, {}},
        {"12345::1", Later, {}},
        {"[::1]", Later, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // Each case gets a network of its own, so hosts, waiting lookups and the last error do not
        // carry over from one name to the next.
        FakeSockets net;
        HostAddresses known;
        for (const NetAddress& address : c.addresses) {
            known.add(address);
        }
        // Only background names are registered. Names due at once have to resolve without
        // addHost(), and a background name with no addresses is left unknown so that its lookup
        // ends in HostNotFound.
        if (c.outcome == Later && known.count > 0) {
            net.addHost(c.host, known);
        }
        Heard watcher;
        SocketHandle socket = net.open(IPv6);
        net.watch(socket, SocketSide::Client, &watcher);
        HostAddresses found;
        const int result = net.resolve(socket, c.host, &found);
        switch (c.outcome) {
        case AtOnce:
            EXPECT_EQ(result, 1);
            EXPECT_EQ(found, known);
            break;
        case Never:
            EXPECT_EQ(result, 0);
            EXPECT_EQ(net.lastError(), SocketError::HostNotFound);
            break;
        case Later: {
            EXPECT_EQ(result, SOCKET_ERROR);
            EXPECT_EQ(net.lastError(), SocketError::WouldBlock);
            net.deliverAll();
            EXPECT_TRUE(watcher.events.empty()) << "nothing until the lookup is answered";
            EXPECT_EQ(net.answerLookups(), 1);
            net.deliverAll();
            // For a name nobody registered, known is empty, so the expected event carries
            // HostNotFound and no addresses.
            SocketEvent answer{SocketSide::Client, socket, SocketEventKind::Resolved,
                               known.count > 0 ? 0 : SocketError::HostNotFound, known};
            EXPECT_EQ(watcher.events, (std::vector<SocketEvent>{answer}));
            break;
        }
        }
    }
}

// A lookup of a socket that closes meanwhile is abandoned: nothing of it is delivered.
TEST(FakeSocketsTest, ALookupGoesWithItsSocket) {
    FakeSockets net;
    Heard watcher;
    SocketHandle socket = net.open(IPv6);
    net.watch(socket, SocketSide::Client, &watcher);
    HostAddresses found;
    // The lookup has to be under way at this point, or the close below would have nothing to
    // abandon.
    ASSERT_EQ(net.resolve(socket, "slow.example", &found), SOCKET_ERROR);
    net.close(socket);
    // A dropped lookup is not counted as answered, hence 0 although one was started.
    EXPECT_EQ(net.answerLookups(), 0);
    net.deliverAll();
    EXPECT_TRUE(watcher.events.empty());
}

// Follows one connection from listen to the last byte, checking the result of each call and the
// events between them. The steps are spelled out rather than taken from Pair, whose constructor
// discards these same events.
TEST(FakeSocketsTest, AConnectionIsAcceptedAndCarriesBytesInOrderBothWays) {
    FakeSockets net;
    Heard server;
    Heard client;
    SocketHandle listener = net.open(IPv4);
    ASSERT_EQ(net.watch(listener, SocketSide::Server, &server), 0);
    ASSERT_EQ(net.bindAnyAddress(listener, Port), 0);
    ASSERT_EQ(net.listen(listener, 5), 0);
    SocketHandle near = net.open(IPv4);
    net.watch(near, SocketSide::Client, &client);
    // SOCKET_ERROR with WouldBlock means the connect is under way; success or refusal follows in
    // the Connect event.
    ASSERT_EQ(net.connect(near, loopback(Port)), SOCKET_ERROR);
    EXPECT_EQ(net.lastError(), SocketError::WouldBlock);
    // Nothing is delivered from inside a call.
    EXPECT_TRUE(client.events.empty());
    EXPECT_TRUE(server.events.empty());
    net.deliverAll();
    // The client is connected, and may send, before the server has called accept(). Connect comes
    // ahead of Write, so a watcher learns of the connection before it is told to send.
    EXPECT_EQ(client.events, (std::vector<SocketEvent>{
                                 eventOf(SocketSide::Client, near, SocketEventKind::Connect),
                                 eventOf(SocketSide::Client, near, SocketEventKind::Write)}));
    EXPECT_EQ(server.events, (std::vector<SocketEvent>{
                                 eventOf(SocketSide::Server, listener, SocketEventKind::Accept)}));
    SocketHandle far = net.accept(listener);
    ASSERT_NE(far, INVALID_SOCKET);
    EXPECT_EQ(net.peerOf(near), far);
    EXPECT_EQ(net.peerOf(far), near);
    // The accepted socket took over the listener's watch.
    server.events.clear();
    net.deliverAll();
    EXPECT_EQ(server.events,
              (std::vector<SocketEvent>{eventOf(SocketSide::Server, far, SocketEventKind::Write)}));

    EXPECT_EQ(net.send(near, "abc", 3), 3);
    EXPECT_EQ(net.send(near, "de", 2), 2);
    EXPECT_EQ(net.send(far, "xyz", 3), 3);
    // Sends are not kept apart as messages: 3 and 2 bytes make 5 unread. The receive of 4 below
    // crosses from the first send into the second and leaves only the "e".
    EXPECT_EQ(net.unread(far), 5u);
    char bytes[8] = {};
    ASSERT_EQ(net.receive(far, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    ASSERT_EQ(net.receive(far, bytes, 8), 1);
    EXPECT_EQ(bytes[0], 'e');
    // An empty buffer on a live connection is WouldBlock, never 0, because 0 tells the receiver
    // that the other end has finished.
    EXPECT_EQ(net.receive(far, bytes, 8), SOCKET_ERROR);
    EXPECT_EQ(net.lastError(), SocketError::WouldBlock);
    ASSERT_EQ(net.receive(near, bytes, 8), 3);
    EXPECT_EQ(std::string(bytes, 3), "xyz");
}

TEST(FakeSocketsTest, ReadIsPostedOnceUntilTheNextReceive) {
    Pair pair;
    pair.send(pair.near, "ab");
    pair.send(pair.near, "cd");
    const SocketEvent read = eventOf(SocketSide::Server, pair.far, SocketEventKind::Read);
    // Two sends make one Read, as the second finds the first still unanswered by a receive.
    EXPECT_EQ(pair.net.postedEvents(), std::vector<SocketEvent>{read});
    pair.net.deliverAll();
    pair.send(pair.near, "ef");
    // Delivering the Read does not enable the next one; only a receive does. So "ef" arrives
    // without an event of its own.
    EXPECT_EQ(pair.net.posted(), 0u);
    // A receive that leaves bytes behind is followed by another Read; one that takes them all
    // is not.
    EXPECT_EQ(pair.receive(pair.far, 4), "abcd");
    // Four of the six bytes were taken, and the "ef" left behind is what makes this Read due.
    EXPECT_EQ(pair.net.postedEvents(), std::vector<SocketEvent>{read});
    pair.net.deliverAll();
    EXPECT_EQ(pair.receive(pair.far), "ef");
    EXPECT_EQ(pair.net.posted(), 0u);
    EXPECT_EQ(pair.server.events, (std::vector<SocketEvent>{read, read}));
}

TEST(FakeSocketsTest, ACloseIsSeenOnceAfterTheBytesBeforeIt) {
    // A shutdown and a close each end the stream, so running both checks that together they still
    // give a single Close event.
    for (bool shutDownFirst : {false, true}) {
        SCOPED_TRACE(shutDownFirst ? "shutdown, then close" : "close alone");
        Pair pair;
        pair.send(pair.near, "last");
        if (shutDownFirst) {
            EXPECT_EQ(pair.net.shutdown(pair.near), 0);
        }
        pair.net.close(pair.near);
        pair.net.deliverAll();
        const SocketEvent read = eventOf(SocketSide::Server, pair.far, SocketEventKind::Read);
        // The Close is held back while "last" is unread. A watcher that treats Close as the end
        // therefore does not lose the bytes before it.
        EXPECT_EQ(pair.server.events, std::vector<SocketEvent>{read});
        EXPECT_EQ(pair.receive(pair.far), "last");
        pair.net.deliverAll();
        EXPECT_EQ(pair.server.events,
                  (std::vector<SocketEvent>{
                      read, eventOf(SocketSide::Server, pair.far, SocketEventKind::Close)}));
        EXPECT_EQ(pair.receive(pair.far), "");
        char byte = 0;
        // The helper above returns an empty string for failures too, so the raw result is checked
        // here: 0, an orderly end, and it stays 0 on repeated calls.
        EXPECT_EQ(pair.net.receive(pair.far, &byte, 1), 0);
        // What is sent to a closed end breaks the connection.
        EXPECT_EQ(pair.send(pair.far, "x"), SOCKET_ERROR);
        EXPECT_EQ(pair.net.lastError(), SocketError::ConnectionReset);
        pair.net.deliverAll();
        // Still the Read and the Close from before: the failed send reports through its result and
        // does not post a second Close.
        EXPECT_EQ(pair.server.events.size(), 2u);
    }
}

TEST(FakeSocketsTest, AResetEndsTheConnectionWithItsCode) {
    Pair pair;
    pair.send(pair.near, "left");
    pair.net.reset(pair.near);
    EXPECT_FALSE(pair.net.isOpen(pair.near));
    EXPECT_EQ(pair.receive(pair.far), "left");
    char byte = 0;
    // After a reset, receive fails with the code, where an orderly close would give 0.
    EXPECT_EQ(pair.net.receive(pair.far, &byte, 1), SOCKET_ERROR);
    EXPECT_EQ(pair.net.lastError(), SocketError::ConnectionReset);
    pair.net.deliverAll();
    // The Read was posted by the send and stays queued although its bytes have been received
    // since. A watcher must therefore cope with a Read that finds nothing to take.
    EXPECT_EQ(pair.server.events, (std::vector<SocketEvent>{
                                      eventOf(SocketSide::Server, pair.far, SocketEventKind::Read),
                                      eventOf(SocketSide::Server, pair.far, SocketEventKind::Close,
                                              SocketError::ConnectionReset)}));
}

TEST(FakeSocketsTest, AConnectNobodyListensForIsRefusedByItsEvent) {
    Pair pair;
    SocketHandle lone = pair.connectTo(Port + 1);
    // Even a refused connect first reports that it is under way; the refusal itself comes only
    // with the event.
    EXPECT_EQ(pair.net.lastError(), SocketError::WouldBlock);
    pair.net.deliverAll();
    // A failed connect is not followed by a Write, as nothing can be sent on it. The socket stays
    // open, though, so the send below fails with NotConnected and not NotASocket.
    EXPECT_EQ(pair.client.events,
              (std::vector<SocketEvent>{eventOf(SocketSide::Client, lone, SocketEventKind::Connect,
                                                SocketError::ConnectionRefused)}));
    EXPECT_EQ(pair.send(lone, "x"), SOCKET_ERROR);
    EXPECT_EQ(pair.net.lastError(), SocketError::NotConnected);
}

TEST(FakeSocketsTest, AcceptIsPostedOnceUntilTheNextAcceptAndAClosedListenerResetsTheWaiting) {
    Pair pair;
    SocketHandle second = pair.connectTo(Port);
    SocketHandle third = pair.connectTo(Port);
    const SocketEvent accept = eventOf(SocketSide::Server, pair.listener, SocketEventKind::Accept);
    pair.net.deliverAll();
    // Two connections are waiting, yet only one Accept is posted until accept() is called.
    EXPECT_EQ(pair.server.events, std::vector<SocketEvent>{accept});
    SocketHandle accepted = pair.net.accept(pair.listener);
    // Waiting connections are accepted in the order they were made, so the first accept() gets the
    // other end of second and leaves third in the backlog.
    EXPECT_EQ(pair.net.peerOf(second), accepted);
    pair.net.deliverAll();
    // Another connection waits: Accept again, after the accepted socket's Write.
    EXPECT_EQ(pair.server.events,
              (std::vector<SocketEvent>{
                  accept, accept, eventOf(SocketSide::Server, accepted, SocketEventKind::Write)}));
    // Forgets the Connect and Write events of both clients, so that only what the closing listener
    // causes is compared below.
    pair.client.events.clear();
    pair.net.close(pair.listener);
    pair.net.deliverAll();
    EXPECT_EQ(pair.client.events,
              (std::vector<SocketEvent>{eventOf(SocketSide::Client, third, SocketEventKind::Close,
                                                SocketError::ConnectionReset)}));
    // Connections accepted before stay up.
    EXPECT_EQ(pair.send(second, "still"), 5);
    // Nothing is left to accept, and a closed listener accepts nothing.
    EXPECT_EQ(pair.net.accept(pair.listener), INVALID_SOCKET);
    EXPECT_EQ(pair.net.lastError(), SocketError::NotASocket);
}

TEST(FakeSocketsTest, AnEventOfASocketClosedOrWatchedAnewIsNeverDelivered) {
    Pair pair;
    // Puts a Read for the far end in the queue, which the close has to take out again.
    pair.send(pair.near, "a");
    pair.net.close(pair.far);
    // The Read owed to the closed end is gone; the other end hears of the close.
    EXPECT_EQ(
        pair.net.postedEvents(),
        (std::vector<SocketEvent>{eventOf(SocketSide::Client, pair.near, SocketEventKind::Close)}));

    Pair again;
    again.send(again.near, "a");
    // Unwatching removes the queued Read but not the byte itself, which is why a later watch can
    // report it again.
    again.net.watch(again.far, SocketSide::Server, nullptr);
    EXPECT_EQ(again.net.posted(), 0u);
    again.net.deliverAll();
    EXPECT_TRUE(again.server.events.empty());
    // A new watch reports what holds now, to its new watcher.
    Heard other;
    again.net.watch(again.far, SocketSide::Server, &other);
    again.net.deliverAll();
    EXPECT_EQ(other.events, (std::vector<SocketEvent>{
                                eventOf(SocketSide::Server, again.far, SocketEventKind::Read),
                                eventOf(SocketSide::Server, again.far, SocketEventKind::Write)}));
    // The earlier watcher hears nothing of the new watch, though both were given for the same
    // socket.
    EXPECT_TRUE(again.server.events.empty());
}

TEST(FakeSocketsTest, ASendBeyondTheRoomWouldBlockAndWriteFollowsOnceRoomComes) {
    Pair pair;
    pair.net.setSendRoom(pair.near, 3);
    // A send that fits in part succeeds with the part that fits: 3 of 5 bytes. Only the next one,
    // with no room left at all, would block.
    EXPECT_EQ(pair.send(pair.near, "abcde"), 3);
    EXPECT_EQ(pair.send(pair.near, "de"), SOCKET_ERROR);
    EXPECT_EQ(pair.net.lastError(), SocketError::WouldBlock);
    pair.net.deliverAll();
    // The Write is owed but not posted while there is no room, so a sender that waits for it does
    // not spin.
    EXPECT_TRUE(pair.client.events.empty());
    EXPECT_EQ(pair.receive(pair.far), "abc");
    pair.net.setSendRoom(pair.near, FakeSockets::Unlimited);
    pair.net.deliverAll();
    // Exactly one Write answers the blocked send, after which the sender goes on with the bytes
    // that were refused.
    EXPECT_EQ(pair.client.events, (std::vector<SocketEvent>{eventOf(SocketSide::Client, pair.near,
                                                                    SocketEventKind::Write)}));
    EXPECT_EQ(pair.send(pair.near, "de"), 2);
    EXPECT_EQ(pair.receive(pair.far), "de");
}

TEST(FakeSocketsTest, AHeldConnectSettlesAgainstTheListenersThereAreThen) {
    Pair pair;
    pair.net.holdConnects(true);
    // Nobody listens on either port when the two connects are made. Port + 2 gets a listener
    // before they settle and Port + 1 does not, so one succeeds and the other is refused.
    SocketHandle early = pair.connectTo(Port + 1);
    SocketHandle late = pair.connectTo(Port + 2);
    EXPECT_EQ(pair.send(early, "x"), SOCKET_ERROR);
    EXPECT_EQ(pair.net.lastError(), SocketError::NotConnected);
    pair.listenOn(Port + 2);
    pair.net.deliverAll();
    EXPECT_TRUE(pair.client.events.empty());
    pair.net.completeConnects();
    pair.net.deliverAll();
    // Held connects settle in the order they were called, so all of early's events come before
    // late's.
    EXPECT_EQ(pair.client.events, (std::vector<SocketEvent>{
                                      eventOf(SocketSide::Client, early, SocketEventKind::Connect,
                                              SocketError::ConnectionRefused),
                                      eventOf(SocketSide::Client, late, SocketEventKind::Connect),
                                      eventOf(SocketSide::Client, late, SocketEventKind::Write)}));
}

TEST(FakeSocketsTest, AConnectThatCompletesAtOnceSaysSoAndIsStillReported) {
    Pair pair;
    pair.net.setConnectsCompleteAtOnce(true);
    // A connect that succeeds at once returns 0 and still posts Connect and Write. One refused at
    // once fails from the call itself, and no event repeats the refusal.
    const struct {
        std::uint16_t port;
        int result;
        int error;
        std::vector<SocketEventKind> events;
    } cases[] = {
        {Port, 0, 0, {SocketEventKind::Connect, SocketEventKind::Write}},
        {Port + 1, SOCKET_ERROR, SocketError::ConnectionRefused, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        SocketHandle made = pair.net.open(IPv4);
        pair.net.watch(made, SocketSide::Client, &pair.client);
        pair.client.events.clear();
        ASSERT_EQ(pair.net.connect(made, loopback(c.port)), c.result);
        // The last error is compared only after a failed call, since a result of 0 promises
        // nothing about it.
        if (c.result != 0) {
            EXPECT_EQ(pair.net.lastError(), c.error);
        }
        pair.net.deliverAll();
        std::vector<SocketEventKind> kinds;
        for (const SocketEvent& event : pair.client.events) {
            EXPECT_EQ(event.socket, made);
            EXPECT_EQ(event.error, 0);
            kinds.push_back(event.kind);
        }
        EXPECT_EQ(kinds, c.events);
    }
}

TEST(FakeSocketsTest, APortIsBoundOnceWhileItsSocketIsOpen) {
    Pair pair;
    SocketHandle second = pair.net.open(IPv4);
    // The listener is bound to the loopback address and this socket asks for every address, but
    // the two overlap, so the port counts as taken.
    EXPECT_EQ(pair.net.bindAnyAddress(second, Port), SOCKET_ERROR);
    EXPECT_EQ(pair.net.lastError(), SocketError::AddressInUse);
    // Closing the listener frees the port at once, even though the connection accepted through it
    // is still open. The socket whose bind failed can then be bound after all.
    pair.net.close(pair.listener);
    EXPECT_EQ(pair.net.bindAnyAddress(second, Port), 0);
    EXPECT_EQ(pair.net.listen(second, 5), 0);
    // A socket that was never bound does not listen.
    SocketHandle unbound = pair.net.open(IPv4);
    EXPECT_EQ(pair.net.listen(unbound, 5), SOCKET_ERROR);
    EXPECT_EQ(pair.net.lastError(), SocketError::Invalid);
}

TEST(FakeSocketsTest, EachScriptedFailureHitsTheNextCallOfItsOperationOnly) {
    // A row added here needs its own branch in the switch below: the default branch leaves failed
    // false, so the first attempt of an operation without one fails the test.
    const struct {
        Op op;
        int code;
    } cases[] = {
        {Op::Startup, SocketError::NetworkDown},   {Op::Open, SocketError::TooManySockets},
        {Op::Watch, SocketError::Invalid},         {Op::BindAny, SocketError::AddressInUse},
        {Op::Listen, SocketError::Invalid},        {Op::Accept, SocketError::NoBuffers},
        {Op::Resolve, SocketError::HostNotFound},  {Op::Connect, SocketError::NetworkUnreachable},
        {Op::Send, SocketError::ConnectionReset},  {Op::Receive, SocketError::ConnectionAborted},
        {Op::Shutdown, SocketError::NotConnected}, {Op::Close, SocketError::BadHandle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        Pair pair;
        // Prepares what the second attempts need in order to succeed: an unread byte to receive, a
        // connection waiting to be accepted, and a fresh socket to bind, listen or connect with.
        pair.send(pair.near, "x");
        pair.connectTo(Port);
        SocketHandle fresh = pair.net.open(IPv4);
        // Set after all the preparation, so that the connect or open above does not use up the
        // scripted failure.
        pair.net.failNext(c.op, c.code);
        HostAddresses found;
        char byte = 0;
        // Each operation is called twice: the first call fails, the second does not.
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool failed = false;
            switch (c.op) {
            case Op::Startup:
                // startup() returns the error code itself, where the other calls return a fixed
                // failure value and leave the code to lastError().
                failed = pair.net.startup() == c.code;
                break;
            case Op::Open:
                failed = pair.net.open(IPv4) == INVALID_SOCKET;
                break;
            case Op::Watch:
                failed = pair.net.watch(pair.far, SocketSide::Server, &pair.server) != 0;
                break;
            case Op::BindAny:
                // The port differs between attempts, Port + 5 and then Port + 6, so each bind asks
                // for one that nothing else holds.
                failed = pair.net.bindAnyAddress(
                             fresh, static_cast<std::uint16_t>(Port + 5 + attempt)) != 0;
                break;
            case Op::Listen:
                // Listening needs a bound socket. The result is ignored because the second attempt
                // runs this on a socket that the first has already bound.
                pair.net.bindAnyAddress(fresh, Port + 7);
                failed = pair.net.listen(fresh, 5) != 0;
                break;
            case Op::Accept:
                // The failed accept must leave the waiting connection in the backlog, as the
                // second attempt takes that same one.
                failed = pair.net.accept(pair.listener) == INVALID_SOCKET;
                break;
            case Op::Resolve:
                // "localhost" is known at once, so no event has to be delivered and no open socket
                // is needed to hear the answer.
                failed = pair.net.resolve(INVALID_SOCKET, "localhost", &found) == 0;
                break;
            case Op::Connect:
                // Both attempts return SOCKET_ERROR, so the code decides: WouldBlock is a connect
                // under way, and anything else is the scripted failure.
                failed = pair.net.connect(fresh, loopback(Port)) == SOCKET_ERROR &&
                         pair.net.lastError() != SocketError::WouldBlock;
                break;
            case Op::Send:
                failed = pair.send(pair.near, "y") != 1;
                break;
            case Op::Receive:
                // The scripted failure must not consume the byte, since the second attempt has to
                // receive the "x" sent during preparation.
                failed = pair.net.receive(pair.far, &byte, 1) != 1;
                break;
            case Op::Shutdown:
                failed = pair.net.shutdown(pair.near) != 0;
                break;
            case Op::Close:
                // A close that fails leaves the socket open, which lets the second close succeed.
                failed = pair.net.close(pair.near) != 0;
                break;
            default:
                break;
            }
            EXPECT_EQ(failed, attempt == 0) << "attempt " << attempt;
            if (attempt == 0) {
                EXPECT_EQ(pair.net.lastError(), c.code);
            }
        }
    }
}

TEST(FakeSocketsTest, HandlesAreNeverReusedAndEveryCallIsRecorded) {
    FakeSockets net(100);
    EXPECT_EQ(net.nextHandle(), 100u);
    SocketHandle first = net.open(IPv4);
    net.close(first);
    SocketHandle second = net.open(IPv4);
    EXPECT_EQ(first, 100u);
    EXPECT_EQ(second, 101u);
    // Closing an open handle is not a use after its close; the count starts with the receive and
    // the second close below.
    EXPECT_EQ(net.callsOnClosedHandles(), 0);
    char byte = 0;
    EXPECT_EQ(net.receive(first, &byte, 1), SOCKET_ERROR);
    EXPECT_EQ(net.lastError(), SocketError::NotASocket);
    EXPECT_EQ(net.close(first), SOCKET_ERROR);
    EXPECT_EQ(net.callsOnClosedHandles(), 2);
    // A handle never handed out is no socket, and is not a closed one.
    EXPECT_EQ(net.close(7), SOCKET_ERROR);
    EXPECT_EQ(net.callsOnClosedHandles(), 2);
    net.watch(second, SocketSide::Client, nullptr);
    // Open is recorded with INVALID_SOCKET because no handle exists yet when it is called. Calls
    // that failed are recorded too, even the one on handle 7, and a watch without a watcher
    // appears as Unwatch.
    EXPECT_EQ(net.calls(), (std::vector<FakeSockets::Call>{{Op::Open, INVALID_SOCKET},
                                                           {Op::Close, first},
                                                           {Op::Open, INVALID_SOCKET},
                                                           {Op::Receive, first},
                                                           {Op::Close, first},
                                                           {Op::Close, 7},
                                                           {Op::Unwatch, second}}));
    EXPECT_EQ(net.callsOf(Op::Close, first), 2);
}

// Two watchers that answer each other's bytes for ever are stopped by the limit.
TEST(FakeSocketsTest, DeliverAllStopsAtItsLimit) {
    struct Echo final : SocketWatcher {
        FakeSockets* net = nullptr;
        void onSocketEvent(const SocketEvent& event) override {
            char byte = 0;
            // Reading the byte is what enables the next Read, and sending it back posts a Read at
            // the other end. One byte thus travels to and fro and the queue never runs dry.
            if (event.kind == SocketEventKind::Read && net->receive(event.socket, &byte, 1) == 1) {
                net->send(event.socket, &byte, 1);
            }
        }
    };
    Pair pair;
    Echo echo;
    echo.net = &pair.net;
    // Replaces the watchers set up by Pair. Each new watch also reports that the socket can send,
    // so two Write events, which Echo ignores, count towards the limit along with the Reads.
    pair.net.watch(pair.near, SocketSide::Client, &echo);
    pair.net.watch(pair.far, SocketSide::Server, &echo);
    pair.send(pair.near, "x");
    // The result equals the limit, and the event still waiting below shows that the limit ended
    // the delivery, not an empty queue.
    EXPECT_EQ(pair.net.deliverAll(50), 50);
    EXPECT_GT(pair.net.posted(), 0u);
}

} // namespace
