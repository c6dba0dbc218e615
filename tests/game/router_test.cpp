// The router and the waiting server: when the Session asks for the port to be forwarded and gives
// the mapping back, what the router's answer writes in the log and under the title, and the
// addresses as the player reads them.
#include "game/router.h"
#include "game/session.h"
#include "tests/fakes/fake_router.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Call = FakeRouter::Call;
// Calls are compared whole, port included, so a removal is expected with port 0.
const Call Removal{Call::Kind::Remove, 0};
Call request(std::uint16_t port) {
    return Call{Call::Kind::Request, port};
}

// Cuts the text at each newline and leaves the newline out, so "a\nb\n" gives {"a", "b"} and an
// empty text gives no lines. The text must end its last line with a newline, as the log and the
// address text do.
std::vector<std::string> linesOf(const char* text) {
    std::vector<std::string> lines;
    std::string all(text);
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A program with a router behind it, on the fake network.
struct Program {
    // The network comes from the test, because a server and a client must share one to meet. It
    // has to outlive the Program, which keeps only references to it. The Session starts here, so
    // start options have to be passed in, while settings can still be changed afterwards.
    explicit Program(FakeSockets& network, StartOptions options = StartOptions{})
        : session(std::make_unique<Session>(host, network, &router)) {
        session->start(options);
    }
    // F2 and the server dialog's OK with the port.
    void serve(const char* port = "50000") {
        // The answer has to be waiting before the key is released, because the dialog opens and
        // closes inside onKeyRelease.
        host.answerDialog({true, "", port, {}});
        session->onKeyRelease(Key::F2);
    }
    const SessionState& state() const { return session->state(); }

    // The order matters: the Session uses the host and the router, so they are built before it and
    // destroyed after it. A Session that ends while it serves still calls the router to remove the
    // mapping.
    ScriptedHost host;
    FakeRouter router;
    // Held by pointer so that a test can destroy the Session alone and then still read the
    // router's calls.
    std::unique_ptr<Session> session;
};

// The first row is the plain server that does ask. Each other row changes one condition and
// expects no call at all, so a failing row points at the condition that was not respected.
TEST(RouterRequest, OnlyAServerListeningOnEveryAddressAsksForItsPort) {
    const struct {
        const char* name;
        bool noRouter;
        bool switchedOff; // the settings' [features] router
        bool loopbackOnly;
        bool client;
        bool cancel;
        bool portTaken;
        std::vector<Call> calls;
    } cases[] = {
        {"a server", false, false, false, false, false, false, {request(50123)}},
        {"--no-router", true, false, false, false, false, false, {}},
        {"the router switched off", false, true, false, false, false, false, {}},
        {"the practice opponent's server", false, false, true, false, false, false, {}},
        {"a client", false, false, false, true, false, false, {}},
        {"a cancelled server dialog", false, false, false, false, true, false, {}},
        {"a server that cannot listen", false, false, false, false, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSockets network;
        StartOptions options;
        options.noRouter = c.noRouter;
        options.serveOnLoopbackOnly = c.loopbackOnly;
        Program program(network, options);
        Settings settings;
        // The switch reaches the Session after start() but before the key that opens the dialog,
        // so it has to be obeyed when the server begins to listen, not only at start-up.
        settings.router = !c.switchedOff;
        program.session->useSettings(settings);
        if (c.client) {
            program.host.answerDialog({true, "localhost", "50123", {}});
            program.session->onKeyRelease(Key::F3);
        } else if (c.cancel) {
            program.host.answerDialog({false, "", "", {}});
            program.session->onKeyRelease(Key::F2);
        } else {
            if (c.portTaken) {
                // Only the next bind fails, and that is the server's own, so the Session never
                // gets as far as listening and has no port to forward.
                network.failNext(FakeSockets::Op::BindAny, SocketError::AddressInUse);
            }
            program.serve("50123");
        }
        EXPECT_EQ(program.router.calls(), c.calls);
        std::vector<std::string> log = linesOf(program.state().logText);
        const bool asked = !c.calls.empty();
        // Comparing the two truths checks both directions: the search line ends the log when a
        // request was made, and does not end it when none was. The test for an empty log guards
        // back().
        EXPECT_EQ(!log.empty() && log.back() == "router search...", asked);
        if (asked) {
            // The request follows the listening server's last line.
            ASSERT_GE(log.size(), 2u);
            // The assertion above keeps this index in range. Finding "listen OK" just before the
            // search line shows that the port is asked for only once the server really listens.
            EXPECT_EQ(log[log.size() - 2], "listen OK");
        }
    }
}

// The Session is built here without its third argument, the router. The whole log is compared, so
// a search line or any other extra line would fail, and the title's address text must stay empty.
TEST(RouterRequest, ASessionWithoutARouterWritesWhatTheGameAlwaysWrote) {
    FakeSockets network;
    ScriptedHost host;
    Session session(host, network);
    session.start();
    host.answerDialog({true, "", "50000", {}});
    session.onKeyRelease(Key::F2);
    EXPECT_EQ(linesOf(session.state().logText),
              (std::vector<std::string>{"server waiting...", "start tcp server", "socket OK",
                                        "bind OK", "listen OK"}));
    EXPECT_EQ(session.frameInputs().addressText[0], '\0');
}

// Every way the server ends gives the mapping back, once, and the address goes from the title.
TEST(RouterRemoval, EveryEndOfTheServerRemovesTheMapping) {
    const struct {
        const char* name;
        bool withClient;
        // A plain function pointer is enough because the lambdas capture nothing. Each gets both
        // programs and the network, so the end can come from either side.
        void (*end)(Program& server, Program& client, FakeSockets& network);
    } cases[] = {
        {"the menu's end of waiting", false,
         [](Program& server, Program&, FakeSockets&) {
             server.session->onCommand(Command::EndWait);
         }},
        {"Esc on level selection", true,
         [](Program& server, Program&, FakeSockets&) {
             server.session->onKeyRelease(Key::Escape);
         }},
        {"the client leaving", true,
         [](Program&, Program& client, FakeSockets& network) {
             // The server learns that its client has left only from a socket event, so nothing is
             // removed until the network delivers it.
             client.session->onCommand(Command::Disconnect);
             network.deliverAll();
         }},
        {"the window closing", false,
         [](Program& server, Program&, FakeSockets&) { server.session.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSockets network;
        Program server(network);
        Program client(network);
        server.serve();
        // The mapping is answered before the server ends, so there is a shown address and a set
        // routerAnswered for the end to clear. Without this the checks after the end would pass on
        // a Session that clears nothing.
        RouterAnswer answer;
        answer.outcome = RouterOutcome::Mapped;
        answer.way = RouterWay::Upnp;
        answer.externalPort = 50000;
        answer.externalAddress[0] = 5;
        ASSERT_TRUE(server.router.answer(answer));
        if (c.withClient) {
            client.host.answerDialog({true, "localhost", "50000", {}});
            client.session->onKeyRelease(Key::F3);
            network.deliverAll();
            // Level selection shows that the client was accepted. Without that, Esc and the
            // client's leaving would be tested on a server that is still waiting.
            ASSERT_EQ(server.state().screen, Screen::LevelSelect);
            // The accepted client leaves the mapping as it is: the server still runs.
            ASSERT_EQ(server.router.calls(), std::vector<Call>{request(50000)});
        }
        c.end(server, client, network);
        // The exact list also catches a second removal, for instance one made when the client
        // leaves and another for the same end of the server.
        EXPECT_EQ(server.router.calls(), (std::vector<Call>{request(50000), Removal}));
        if (server.session) {
            EXPECT_EQ(server.session->frameInputs().addressText[0], '\0');
            EXPECT_FALSE(server.state().routerAnswered);
        }
    }
}

TEST(RouterRemoval, ServingAgainReplacesTheMappingAndALateAnswerIsDropped) {
    FakeSockets network;
    Program server(network);
    server.serve("50000");
    // Kept before the second request is made, since lastRequest() would then give the newer
    // number.
    const std::uint32_t first = server.router.lastRequest();
    server.session->onCommand(Command::EndWait);
    server.session->onKeyRelease(Key::F2); // mode Single: F2 on the title serves again
    // The F2 above leaves the calls as they were. The new request comes only with the next F2,
    // whose dialog is answered with port 50001.
    EXPECT_EQ(server.router.calls(), (std::vector<Call>{request(50000), Removal}));
    server.host.answerDialog({true, "", "50001", {}});
    server.session->onKeyRelease(Key::F2);
    EXPECT_EQ(server.router.calls(), (std::vector<Call>{request(50000), Removal, request(50001)}));

    // The answer to the first request reaches the Session after the second was made.
    const std::string logBefore = server.state().logText;
    RouterAnswer late;
    // Handed straight to the Session so that the test can choose the request number. With the
    // current number, NoRouter would write "router not found" and set routerAnswered. With the
    // first one, the log, the flag and the address text must stay as they are.
    late.request = first;
    late.outcome = RouterOutcome::NoRouter;
    server.session->onRouterAnswer(late);
    EXPECT_EQ(server.state().logText, logBefore);
    EXPECT_FALSE(server.state().routerAnswered);
    EXPECT_EQ(server.state().addressText[0], '\0');
}

// Fills only the IPv4 part of a successful answer. The request number and the IPv6 address keep
// their defaults.
RouterAnswer mapped(RouterWay way, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                    std::uint16_t externalPort) {
    RouterAnswer answer;
    answer.outcome = RouterOutcome::Mapped;
    answer.way = way;
    answer.externalPort = externalPort;
    answer.externalAddress[0] = a;
    answer.externalAddress[1] = b;
    answer.externalAddress[2] = c;
    answer.externalAddress[3] = d;
    return answer;
}

// Takes the answer by value and returns the changed copy, so it can wrap either a mapped answer or
// a default one. The bytes read as 2001:db8::5.
RouterAnswer withIpv6(RouterAnswer answer) {
    const std::uint8_t address[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                      0,    0,    0,    0,    0, 0, 0, 0x05};
    std::memcpy(answer.globalAddress6, address, sizeof address);
    return answer;
}

// The port shown with the IPv4 address is the router's external one: 50007 in the NAT-PMP row,
// although the server listens on 50000. A non-public address is shown without a port, since a
// friend cannot reach it. The IPv6 line in the "no router" row still ends in 50000 though its
// answer sets no port, so that port is the server's own.
TEST(RouterAnswerShown, TheLogAndTheTitleSayWhereAFriendReachesTheServer) {
    const struct {
        const char* name;
        RouterAnswer answer;
        std::vector<std::string> logged; // after "router search..."
        std::vector<std::string> shown;  // under the title
    } cases[] = {
        {"UPnP, a public address",
         mapped(RouterWay::Upnp, 81, 2, 69, 160, 50000),
         {"router UPnP OK", "public 81.2.69.160:50000"},
         {"接続先 81.2.69.160:50000"}},
        {"NAT-PMP, another external port",
         mapped(RouterWay::NatPmp, 81, 2, 69, 160, 50007),
         {"router NAT-PMP OK", "public 81.2.69.160:50007"},
         {"接続先 81.2.69.160:50007"}},
        {"carrier-grade NAT",
         mapped(RouterWay::Upnp, 100, 64, 0, 9, 50000),
         {"router UPnP OK", "not public: 100.64.0.9"},
         {"外部アドレス 100.64.0.9 は非公開: 外のルータでポート転送を"}},
        {"a router behind another at home",
         mapped(RouterWay::NatPmp, 192, 168, 178, 2, 50000),
         {"router NAT-PMP OK", "not public: 192.168.178.2"},
         {"外部アドレス 192.168.178.2 は非公開: 外のルータでポート転送を"}},
        {"no router",
         RouterAnswer{},
         {"router not found"},
         {"ルータ応答なし: 外から届くには手でポート転送を"}},
        {"no router, but a global IPv6 address",
         withIpv6(RouterAnswer{}),
         {"router not found", "IPv6 2001:db8::5"},
         {"ルータ応答なし: 外から届くには手でポート転送を", "接続先 [2001:db8::5]:50000"}},
        {"both",
         withIpv6(mapped(RouterWay::Upnp, 81, 2, 69, 160, 50000)),
         {"router UPnP OK", "public 81.2.69.160:50000", "IPv6 2001:db8::5"},
         {"接続先 81.2.69.160:50000", "接続先 [2001:db8::5]:50000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSockets network;
        Program server(network);
        server.serve();
        // Empties the count left by serving, so that the check at the end sees only the repaint
        // the answer asks for.
        server.host.takeRepaints();
        ASSERT_TRUE(server.router.answer(c.answer));
        std::vector<std::string> log = linesOf(server.state().logText);
        std::vector<std::string> expected = {"server waiting...", "start tcp server",
                                             "socket OK",         "bind OK",
                                             "listen OK",         "router search..."};
        expected.insert(expected.end(), c.logged.begin(), c.logged.end());
        EXPECT_EQ(log, expected);
        EXPECT_EQ(linesOf(server.session->frameInputs().addressText), c.shown);
        // The flag means that an answer came, not that it was good: it is set in the "no router"
        // rows too.
        EXPECT_TRUE(server.state().routerAnswered);
        EXPECT_EQ(server.state().routerAnswer.externalPort, c.answer.externalPort);
        EXPECT_EQ(server.host.takeRepaints(), 1);
    }
}

TEST(RouterAddresses, OnlyAddressesTheInternetRoutesToArePublic) {
    const struct {
        std::uint8_t address[4];
        bool isPublic;
    } cases[] = {
        {{0, 1, 2, 3}, false},         {{9, 255, 255, 255}, true},    {{10, 0, 0, 1}, false},
        {{11, 0, 0, 0}, true},         {{100, 63, 255, 255}, true},   {{100, 64, 0, 0}, false},
        {{100, 127, 255, 255}, false}, {{100, 128, 0, 0}, true},      {{127, 0, 0, 1}, false},
        {{169, 254, 1, 1}, false},     {{172, 15, 255, 255}, true},   {{172, 16, 0, 0}, false},
        {{172, 31, 255, 255}, false},  {{172, 32, 0, 0}, true},       {{192, 0, 0, 9}, false},
        {{192, 0, 1, 1}, true},        {{192, 0, 2, 1}, false},       {{192, 168, 1, 1}, false},
        {{192, 169, 0, 0}, true},      {{198, 17, 255, 255}, true},   {{198, 18, 0, 1}, false},
        {{198, 19, 255, 255}, false},  {{198, 20, 0, 1}, true},       {{198, 51, 100, 7}, false},
        {{203, 0, 113, 7}, false},     {{203, 0, 114, 7}, true},      {{223, 255, 255, 255}, true},
        {{224, 0, 0, 1}, false},       {{255, 255, 255, 255}, false},
    };
    for (const auto& c : cases) {
        char text[16];
        formatAddress4(c.address, text, sizeof text);
        EXPECT_EQ(isPublicAddress(c.address), c.isPublic) << text;
    }
}

// The rows fix which zero groups become "::". The longest run wins, as in 2001:db8:1:0:1::1. Of
// two equal runs the first is taken, as in 2001:db8::1:0:0:1. A single zero group stays "0", in
// the middle or at the end, and a run that reaches the end leaves the text ending in "::".
TEST(RouterAddresses, IPv6AddressesAreWrittenInTheirShortestForm) {
    const struct {
        std::uint8_t address[16];
        const char* text;
    } cases[] = {
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8:1:0:1::1"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8::1:0:0:1"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1"},
        {{0x2a, 0x02, 0x12, 0x34, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xfe, 0xdc, 0xba,
          0x98},
         "2a02:1234:abcd:ef01:2345:6789:fedc:ba98"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0}, "2001:db8:1:2:3:4:5:0"},
        {{0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "2001::"},
    };
    for (const auto& c : cases) {
        char text[48];
        // The returned length leaves out the terminator.
        EXPECT_EQ(formatAddress6(c.address, text, sizeof text), std::strlen(c.text));
        EXPECT_STREQ(text, c.text);
    }
    // A short buffer takes what fits and its terminator.
    char shortText[6];
    // Six bytes hold five characters and the terminator, so "2a02:1234:..." is cut to "2a02:".
    formatAddress6(cases[4].address, shortText, sizeof shortText);
    EXPECT_STREQ(shortText, "2a02:");
}

} // namespace
