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
        // A server of the test's, waiting where the name leads.
        listener = network.open(AddressFamily::IPv4);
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

} // namespace
