// A host name the system takes time to look up never holds the game up: ticks, keys and boxes go
// on meanwhile, the connection starts once the name is known, with the log lines and boxes of one
// whose host was known at once, and the menu's disconnect abandons the attempt.
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string logOf(const Session& session) {
    return session.state().logText;
}

struct LookupRig {
    LookupRig() : session(host, network) {
        session.start();
        // A server of the test's on both families, waiting where the name leads.
        listener = network.open(AddressFamily::IPv6);
        network.watch(listener, SocketSide::Server, &serverSide);
        network.bindAnyAddress(listener, 50000);
        network.listen(listener, 5);
    }
    struct Quiet final : SocketWatcher {
        void onSocketEvent(const SocketEvent&) override {}
    };
    // F3 to the name, answered from the dialog.
    void connectTo(const char* name) {
        host.answerDialog({true, name, "50000", {}});
        session.onKeyRelease(Key::F3);
        network.deliverAll();
    }

    FakeSockets network;
    ScriptedHost host;
    Session session;
    Quiet serverSide;
    SocketHandle listener = INVALID_SOCKET;
};

TEST(HostLookup, TheGameGoesOnWhileAHostIsLookedUp) {
    LookupRig rig;
    HostAddresses friendAddresses;
    friendAddresses.add(ipv4Address(192, 168, 0, 10));
    rig.network.addHost("friend.example", friendAddresses);
    rig.connectTo("friend.example");
    EXPECT_EQ(logOf(rig.session), "接続中...\nstart session.\n");
    EXPECT_EQ(rig.session.state().screen, Screen::Title);
    EXPECT_EQ(rig.session.state().mode, PlayMode::Client);
    EXPECT_EQ(rig.network.lookupsWaiting(), 1u);

    // A resolver that does not answer: the game ticks, takes keys and opens the About box.
    const int frames = rig.host.framesPresented();
    for (int i = 0; i < 100; ++i) {
        rig.session.onTick();
        rig.network.deliverAll();
    }
    EXPECT_EQ(rig.host.framesPresented(), frames + 100);
    rig.session.onCommand(Command::About);
    EXPECT_EQ(rig.host.aboutBoxes(), 1);
    EXPECT_TRUE(rig.host.boxes().empty());

    // The answer comes: the connection starts as one to an address known at once would.
    EXPECT_EQ(rig.network.answerLookups(), 1);
    rig.network.deliverAll();
    EXPECT_EQ(logOf(rig.session), "接続中...\nstart session.\n socket4-1\nstart session - exit\n"
                                  "message: socket connected\nconnected to 192.168.0.10:50000\n");
    EXPECT_EQ(rig.session.state().screen, Screen::LevelSelect);
    EXPECT_TRUE(rig.host.boxes().empty());
}

TEST(HostLookup, ANameNotFoundLaterShowsItsBoxThenItsLine) {
    LookupRig rig;
    rig.connectTo("nobody.example");
    rig.network.answerLookups();
    rig.network.deliverAll();
    ASSERT_EQ(rig.host.boxes().size(), 1u);
    EXPECT_EQ(rig.host.boxes()[0].text, "host not found ERROR 11001");
    EXPECT_EQ(logOf(rig.session), "接続中...\nstart session.\nhost not found\n");
    EXPECT_EQ(rig.session.state().screen, Screen::Title);
    EXPECT_EQ(rig.session.link().clientSocket(), INVALID_SOCKET);
}

TEST(HostLookup, TheMenusDisconnectAbandonsALookup) {
    LookupRig rig;
    HostAddresses friendAddresses;
    friendAddresses.add(ipv4Address(192, 168, 0, 10));
    rig.network.addHost("friend.example", friendAddresses);
    rig.connectTo("friend.example");
    rig.session.onCommand(Command::Disconnect);
    EXPECT_EQ(rig.session.state().mode, PlayMode::Single);
    EXPECT_EQ(rig.network.answerLookups(), 0) << "the lookup went with its socket";
    rig.network.deliverAll();
    EXPECT_EQ(logOf(rig.session), "接続中...\nstart session.\nsocket closed.\n");
    EXPECT_EQ(rig.session.state().screen, Screen::Title);

    // A new attempt from the title works as the first.
    rig.connectTo("friend.example");
    EXPECT_EQ(rig.network.answerLookups(), 1);
    rig.network.deliverAll();
    EXPECT_EQ(rig.session.state().screen, Screen::LevelSelect);
    EXPECT_TRUE(rig.host.boxes().empty());
}

// A host of several addresses: the game hears of its connect once, when one answers (the log
// tells which) or when all have failed (one box, with the code of the last that said something of
// the server, and the log lines of a refused connect).
TEST(HostLookup, AHostOfSeveralAddressesIsConnectedOnceOrFailsOnce) {
    const NetAddress v6 = ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 5});
    const NetAddress v4 = ipv4Address(192, 0, 2, 5);
    const struct {
        const char* name;
        int v6Code;
        int v4Code;
        const char* box;
        const char* lastLine;
    } cases[] = {
        {"the IPv6 address fails, the IPv4 one answers", SocketError::HostUnreachable, 0, nullptr,
         "connected to 192.0.2.5:50000\n"},
        {"the IPv6 address answers", 0, SocketError::ConnectionRefused, nullptr,
         "connected to [2001:db8::5]:50000\n"},
        {"both fail", SocketError::ConnectionRefused, SocketError::NetworkUnreachable,
         "connect ERROR 10061", "error4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupRig rig;
        HostAddresses addresses;
        addresses.add(v4);
        addresses.add(v6);
        rig.network.addHost("far.example", addresses);
        rig.network.scriptAddress(v6, c.v6Code, 100);
        rig.network.scriptAddress(v4, c.v4Code, 0);
        rig.connectTo("far.example");
        rig.network.answerLookups();
        rig.network.deliverAll();
        for (int ms = 0; ms < 1000; ms += 10) {
            rig.network.advance(10);
            rig.network.deliverAll();
        }
        const std::string log = logOf(rig.session);
        const std::string start = "接続中...\nstart session.\n socket4-1\nstart session - exit\n";
        if (c.box == nullptr) {
            EXPECT_TRUE(rig.host.boxes().empty());
            EXPECT_EQ(log, start + "message: socket connected\n" + c.lastLine);
            EXPECT_EQ(rig.session.state().screen, Screen::LevelSelect);
        } else {
            ASSERT_EQ(rig.host.boxes().size(), 1u);
            EXPECT_EQ(rig.host.boxes()[0].text, c.box);
            EXPECT_EQ(log, start + c.lastLine);
            EXPECT_EQ(rig.session.state().screen, Screen::Title);
        }
    }
}

} // namespace
