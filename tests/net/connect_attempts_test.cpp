// A client's connect to a host of several addresses, over the fakes' network and its clock: the
// addresses in the order they are tried (IPv6 first, the families taking turns), each started
// NextAddressDelayMs after the one before while that one is under way or at once when it fails,
// the first to connect kept and the others closed, and one failure, with the code that matters,
// once every address has failed. The server's side: every address of both families, or the
// loopback addresses alone, and IPv4 alone on a machine with no IPv6.
#include "net/link.h"
#include "tests/fakes/fake_sockets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Op = FakeSockets::Op;

const std::uint16_t Port = 50000;
const NetAddress V6a = ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0xa});
const NetAddress V6b = ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0xb});
const NetAddress V4a = ipv4Address(192, 0, 2, 10);
const NetAddress V4b = ipv4Address(192, 0, 2, 11);

NetAddress at(NetAddress address, std::uint16_t port = Port) {
    address.port = port;
    return address;
}

std::string textOf(const NetAddress& address) {
    char text[64];
    addressText(address, text, sizeof text);
    return text;
}

// A Link with what it reported, and a server of the test's on Port, on every address of both
// families, which takes every connection that reaches it.
struct Rig final : SocketWatcher {
    Rig() : link(net, *this) {}
    void onSocketEvent(const SocketEvent& event) override { link.onSocketEvent(event, reported); }

    void serve() {
        listener = net.open(AddressFamily::IPv6);
        if (listener == INVALID_SOCKET) {
            listener = net.open(AddressFamily::IPv4);
        }
        net.watch(listener, SocketSide::Server, &quiet);
        net.bindAnyAddress(listener, Port);
        net.listen(listener, 5);
    }
    // Connects to a host known by the name, whose addresses are these, once its lookup is
    // answered.
    LinkEvent connectTo(const std::vector<NetAddress>& addresses) {
        HostAddresses found;
        for (const NetAddress& address : addresses) {
            found.add(address);
        }
        net.addHost("far.example", found);
        LinkEvent started = link.connect("far.example", Port);
        EXPECT_EQ(started.kind, LinkEventKind::LookingUp);
        net.answerLookups();
        net.deliverAll();
        return started;
    }
    // The addresses connected to so far, with the time of each connect.
    std::vector<std::string> connects() const {
        std::vector<std::string> made;
        for (const FakeSockets::ConnectCall& call : net.connects()) {
            if (call.socket != listener) {
                made.push_back(std::to_string(call.at) + " " + textOf(call.address));
            }
        }
        return made;
    }
    // Lets the milliseconds pass, delivering what falls due at its time, as a loop would.
    void wait(unsigned milliseconds) {
        for (unsigned passed = 0; passed < milliseconds; ++passed) {
            net.advance(1);
            net.deliverAll();
        }
    }
    // What the game hears of the connect's end: Connected and Failed events.
    std::vector<LinkEvent> outcomes() const {
        std::vector<LinkEvent> found = reportedOf(LinkEventKind::Connected);
        for (const LinkEvent& event : reportedOf(LinkEventKind::Failed)) {
            found.push_back(event);
        }
        return found;
    }
    std::vector<LinkEvent> reportedOf(LinkEventKind kind) const {
        std::vector<LinkEvent> found;
        for (const LinkEvent& event : reported) {
            if (event.kind == kind) {
                found.push_back(event);
            }
        }
        return found;
    }
    int openClientSockets() const {
        int open = 0;
        for (const FakeSockets::ConnectCall& call : net.connects()) {
            open += net.isOpen(call.socket) ? 1 : 0;
        }
        return open;
    }

    struct Quiet final : SocketWatcher {
        void onSocketEvent(const SocketEvent&) override {}
    } quiet;
    FakeSockets net;
    Link link;
    std::vector<LinkEvent> reported;
    SocketHandle listener = INVALID_SOCKET;
};

// Addresses that never answer show the order and the pace of the attempts: IPv6 first, the
// families taking turns, one more every NextAddressDelayMs while the others are under way.
TEST(ConnectAttempts, AddressesAreTriedIPv6FirstFamiliesTakingTurnsOneDelayApart) {
    Rig rig;
    for (const NetAddress& address : {V4a, V4b, V6a, V6b}) {
        rig.net.scriptAddress(address, SocketError::TimedOut, 5000);
    }
    rig.connectTo({V4a, V4b, V6a, V6b});
    EXPECT_EQ(rig.connects(), (std::vector<std::string>{"0 [2001:db8::a]:50000"}));
    rig.wait(NextAddressDelayMs - 1);
    EXPECT_EQ(rig.connects().size(), 1u) << "nothing more before the delay";
    rig.wait(1);
    rig.wait(2 * NextAddressDelayMs);
    EXPECT_EQ(rig.connects(),
              (std::vector<std::string>{"0 [2001:db8::a]:50000", "250 192.0.2.10:50000",
                                        "500 [2001:db8::b]:50000", "750 192.0.2.11:50000"}));
    EXPECT_EQ(rig.openClientSockets(), 4) << "all four under way, side by side";
    EXPECT_TRUE(rig.outcomes().empty()) << "nothing to tell the game while any is under way";
}

// An address that fails starts the next one at once, without waiting out the delay.
TEST(ConnectAttempts, AFailureStartsTheNextAddressAtOnce) {
    Rig rig;
    rig.serve();
    rig.net.scriptAddress(V6a, SocketError::ConnectionRefused, 0);
    rig.connectTo({V6a, V4a});
    EXPECT_EQ(rig.connects(),
              (std::vector<std::string>{"0 [2001:db8::a]:50000", "0 192.0.2.10:50000"}));
    const std::vector<LinkEvent> connected = rig.reportedOf(LinkEventKind::Connected);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].address, at(V4a));
    EXPECT_TRUE(rig.reportedOf(LinkEventKind::Failed).empty());
    EXPECT_EQ(rig.link.clientSocket(), rig.net.connects()[1].socket);
    EXPECT_EQ(rig.link.peerSocket(), rig.link.clientSocket());
}

// The first to connect is the connection, even a later address's: the first address's connect,
// made later still, is closed before it comes, and nothing of it is heard.
TEST(ConnectAttempts, AnEarlierSecondConnectBeatsALateFirstOneWhichIsClosed) {
    Rig rig;
    rig.serve();
    rig.net.scriptAddress(V6a, 0, 1000);
    rig.net.scriptAddress(V4a, 0, 100);
    rig.connectTo({V6a, V4a});
    rig.wait(NextAddressDelayMs + 100);
    const SocketHandle first = rig.net.connects()[0].socket;
    const SocketHandle second = rig.net.connects()[1].socket;
    const std::vector<LinkEvent> connected = rig.reportedOf(LinkEventKind::Connected);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].socket, second);
    EXPECT_EQ(connected[0].address, at(V4a));
    EXPECT_FALSE(rig.net.isOpen(first)) << "the loser is closed";
    EXPECT_EQ(rig.link.clientSocket(), second);
    EXPECT_EQ(rig.link.peerSocket(), second);

    rig.wait(5000);
    EXPECT_EQ(rig.outcomes().size(), 1u) << "nothing more, the first's late connect included";
    EXPECT_EQ(rig.net.connects().size(), 2u) << "no address is tried once one has connected";
    EXPECT_EQ(rig.net.callsOnClosedHandles(), 0);
}

// Only when every address has failed is the connect's failure reported, once, with the code of
// the last to fail, unless that one says only that this machine cannot reach its family (no
// route, no IPv6) and an earlier one said something of the server.
TEST(ConnectAttempts, OneFailureOnceAllHaveFailedWithTheCodeThatMatters) {
    const int Refused = SocketError::ConnectionRefused;
    const int TimedOut = SocketError::TimedOut;
    const int NoRoute = SocketError::NetworkUnreachable;
    const int NoFamily = SocketError::FamilyNotSupported;
    const struct {
        const char* name;
        int v6;
        int v4;
        int shown;
    } cases[] = {
        {"both fail: the last one's", TimedOut, Refused, TimedOut},
        {"both fail, the other way round", Refused, TimedOut, Refused},
        {"refused, then no route for IPv6", NoRoute, Refused, Refused},
        {"no route for IPv4, then refused", Refused, NoRoute, Refused},
        {"timed out, then no IPv6", NoFamily, TimedOut, TimedOut},
        {"no route either way", NoRoute, NoRoute, NoRoute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.serve();
        rig.net.scriptAddress(V6a, c.v6, 400);
        rig.net.scriptAddress(V4a, c.v4, 100);
        rig.connectTo({V6a, V4a});
        // The IPv4 attempt starts at 250 and fails at 350, the IPv6 one at 400.
        rig.wait(1000);
        const std::vector<LinkEvent> failed = rig.reportedOf(LinkEventKind::Failed);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(rig.outcomes().size(), 1u);
        EXPECT_EQ(failed[0].step, LinkStep::Connect);
        EXPECT_EQ(failed[0].code, c.shown);
        EXPECT_EQ(rig.openClientSockets(), 0) << "every socket of the connect is closed";
        EXPECT_EQ(rig.link.clientSocket(), INVALID_SOCKET);
        EXPECT_EQ(rig.link.peerSocket(), INVALID_SOCKET);
    }
}

// Addresses that all fail at once, in the connect call itself, give the connect's own failure.
TEST(ConnectAttempts, AddressesThatAllFailAtOnceFailTheConnectCall) {
    Rig rig;
    rig.net.setConnectsCompleteAtOnce(true);
    LinkEvent event = rig.link.connect("localhost", Port);
    EXPECT_EQ(event.kind, LinkEventKind::Failed);
    EXPECT_EQ(event.step, LinkStep::Connect);
    EXPECT_EQ(event.code, SocketError::ConnectionRefused);
    EXPECT_EQ(rig.connects().size(), 2u) << "::1, then 127.0.0.1";
    EXPECT_EQ(rig.openClientSockets(), 0);
    EXPECT_EQ(rig.link.clientSocket(), INVALID_SOCKET);
}

// The disconnect of a connect under way closes every one of its attempts, and the addresses left
// are never tried.
TEST(ConnectAttempts, ClosingTheClientEndsEveryAttemptAndTheWaitForTheNext) {
    Rig rig;
    for (const NetAddress& address : {V6a, V4a, V6b}) {
        rig.net.scriptAddress(address, 0, 5000);
    }
    rig.connectTo({V6a, V4a, V6b});
    rig.wait(NextAddressDelayMs);
    ASSERT_EQ(rig.openClientSockets(), 2);
    rig.link.closeClient();
    EXPECT_EQ(rig.openClientSockets(), 0);
    rig.wait(10000);
    EXPECT_EQ(rig.connects().size(), 2u);
    EXPECT_TRUE(rig.outcomes().empty());
}

// An IPv6 address may be written in brackets, as in a URL, and a literal needs no lookup.
TEST(ConnectAttempts, AnIPv6AddressInBracketsIsTheAddress) {
    for (const char* host : {"[2001:db8::a]", "2001:db8::a"}) {
        SCOPED_TRACE(host);
        Rig rig;
        rig.serve();
        LinkEvent started = rig.link.connect(host, Port);
        EXPECT_EQ(started.kind, LinkEventKind::Connecting);
        rig.net.deliverAll();
        EXPECT_EQ(rig.connects(), (std::vector<std::string>{"0 [2001:db8::a]:50000"}));
        ASSERT_EQ(rig.reportedOf(LinkEventKind::Connected).size(), 1u);
    }
}

// On a machine with no IPv6 the client's socket is an IPv4 one: "localhost"'s ::1 fails at once
// and 127.0.0.1 is connected to.
TEST(ConnectAttempts, WithoutIPv6AnIPv6AddressFailsAtOnceForTheNext) {
    Rig rig;
    rig.net.setWithoutIPv6(true);
    rig.serve();
    LinkEvent started = rig.link.connect("localhost", Port);
    EXPECT_EQ(started.kind, LinkEventKind::Connecting);
    rig.net.deliverAll();
    EXPECT_EQ(rig.connects(), (std::vector<std::string>{"0 [::1]:50000", "0 127.0.0.1:50000"}));
    const std::vector<LinkEvent> connected = rig.reportedOf(LinkEventKind::Connected);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].address, ipv4Address(127, 0, 0, 1, Port));
}

// A server on every address is reached over both families; one on the loopback addresses alone
// over 127.0.0.1 and ::1 alone. On a machine with no IPv6 the server listens on IPv4.
TEST(ConnectAttempts, ServersListenOnTheFamiliesTheMachineHas) {
    const NetAddress loopback4 = ipv4Address(127, 0, 0, 1);
    const NetAddress loopback6 = ipv6Address({0, 0, 0, 0, 0, 0, 0, 1});
    const struct {
        const char* name;
        bool loopbackOnly;
        bool withoutIPv6;
        std::vector<NetAddress> reached;
        std::vector<NetAddress> refused;
    } cases[] = {
        {"every address", false, false, {loopback4, loopback6, V4a, V6a}, {}},
        {"loopback alone", true, false, {loopback4, loopback6}, {V4a, V6a}},
        {"every address, no IPv6", false, true, {loopback4, V4a}, {}},
        {"loopback alone, no IPv6", true, true, {loopback4}, {V4a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSockets net;
        net.setWithoutIPv6(c.withoutIPv6);
        struct Server final : SocketWatcher {
            explicit Server(FakeSockets& net) : link(net, *this) {}
            void onSocketEvent(const SocketEvent& event) override {
                link.onSocketEvent(event, reported);
            }
            Link link;
            std::vector<LinkEvent> reported;
        } server(net);
        ASSERT_EQ(server.link.listen(Port, c.loopbackOnly).kind, LinkEventKind::Listening);
        auto reaches = [&](const NetAddress& address) {
            SocketHandle socket = net.open(address.family);
            if (socket == INVALID_SOCKET) {
                return false;
            }
            struct Heard final : SocketWatcher {
                void onSocketEvent(const SocketEvent& event) override { events.push_back(event); }
                std::vector<SocketEvent> events;
            } heard;
            net.watch(socket, SocketSide::Client, &heard);
            net.connect(socket, at(address));
            net.deliverAll();
            const bool made = !heard.events.empty() &&
                              heard.events[0].kind == SocketEventKind::Connect &&
                              heard.events[0].error == 0;
            net.close(socket);
            net.deliverAll();
            return made;
        };
        for (const NetAddress& address : c.reached) {
            EXPECT_TRUE(reaches(address)) << textOf(address);
        }
        for (const NetAddress& address : c.refused) {
            EXPECT_FALSE(reaches(address)) << textOf(address);
        }
    }
}

} // namespace
