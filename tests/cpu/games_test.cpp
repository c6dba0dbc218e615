// The computer opponent's program plays whole games over loopback: against vorlix_peer and
// against itself, as server and as client, each game ending with one winner; its arguments and
// its connections' faults end it with the status they call for.
#include "cpu_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text of the program as the UTF-8 bytes a terminal shows.
std::string utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

TEST(CpuGames, AgainstTheTestPeerAsServerAndAsClient) {
    // The peer raises its well every few ticks at the hardest level, so the game is short.
    const std::vector<std::string> peerOptions{"--rise-every", "15", "--seed", "7"};
    for (bool cpuServes : {true, false}) {
        SCOPED_TRACE(cpuServes ? "the computer serves" : "the computer connects");
        Process cpu;
        Process peer;
        std::vector<std::string> cpuOptions{"--level", "4", "--strength", "3",
                                            "--games", "1", "--seed",     "11"};
        std::vector<std::string> peerArguments;
        if (cpuServes) {
            int port = startCpuServer(cpu, cpuOptions);
            ASSERT_NE(port, 0) << cpu.err();
            peerArguments = {"client", "127.0.0.1", std::to_string(port), "4", "90"};
        } else {
            std::string port = std::to_string(freePort());
            peerArguments = {"server", port, "4", "90"};
            peer = spawn(VORLIX_PEER_PROGRAM, peerArguments);
            usleep(300000); // the peer's server opens within its first tick
            cpuOptions.insert(cpuOptions.begin(), {"--connect", "127.0.0.1:" + port});
            cpu = spawn(VORLIX_CPU_PROGRAM, cpuOptions);
        }
        if (cpuServes) {
            peerArguments.insert(peerArguments.end(), peerOptions.begin(), peerOptions.end());
            peer = spawn(VORLIX_PEER_PROGRAM, peerArguments);
        }
        runToEnd({&cpu, &peer}, GameTimeoutMs);
        EXPECT_EQ(cpu.exitCode, 0) << cpu.err();
        EXPECT_EQ(peer.exitCode, 0);
        std::vector<int> cpuResults = valuesOf(cpu.out(), "result");
        std::vector<int> peerResults = valuesOf(peer.out(), "result");
        ASSERT_EQ(cpuResults.size(), 1u) << cpu.out();
        ASSERT_EQ(peerResults.size(), 1u) << peer.out();
        expectOneWinner(cpuResults[0], peerResults[0]);
    }
}

// The computer's loopback server listens on ::1 beside 127.0.0.1: a client that names it in
// brackets, as a player writes an IPv6 address with its port, plays a game to one winner there.
TEST(CpuGames, AClientOfTheLoopbackServerOverIPv6) {
    Process server;
    int port =
        startCpuServer(server, {"--level", "4", "--strength", "3", "--games", "1", "--seed", "8"});
    ASSERT_NE(port, 0) << server.err();
    if (listeningAddresses(port, "/proc/net/tcp6").empty()) {
        GTEST_SKIP() << "this machine has no IPv6 loopback address";
    }
    Process client =
        spawn(VORLIX_CPU_PROGRAM, {"--connect", "[::1]:" + std::to_string(port), "--level", "4",
                                   "--strength", "1", "--games", "1", "--seed", "9"});
    runToEnd({&server, &client}, GameTimeoutMs);
    EXPECT_EQ(client.exitCode, 0) << client.err();
    std::vector<int> serverResults = valuesOf(server.out(), "result");
    std::vector<int> clientResults = valuesOf(client.out(), "result");
    ASSERT_EQ(serverResults.size(), 1u) << server.out() << server.err();
    ASSERT_EQ(clientResults.size(), 1u) << client.out() << client.err();
    expectOneWinner(serverResults[0], clientResults[0]);
}

TEST(CpuGames, AgainstItselfGameAfterGame) {
    // Two games: after the first, each side goes back to level selection and chooses again.
    Process server;
    int port =
        startCpuServer(server, {"--level", "4", "--strength", "3", "--games", "2", "--seed", "5"});
    ASSERT_NE(port, 0) << server.err();
    Process client =
        spawn(VORLIX_CPU_PROGRAM, {"--connect", "127.0.0.1:" + std::to_string(port), "--level", "4",
                                   "--strength", "1", "--games", "2", "--seed", "6"});
    runToEnd({&server, &client}, 2 * GameTimeoutMs);
    EXPECT_EQ(client.exitCode, 0) << client.err();
    std::vector<int> serverResults = valuesOf(server.out(), "result");
    std::vector<int> clientResults = valuesOf(client.out(), "result");
    ASSERT_EQ(serverResults.size(), 2u) << server.out() << server.err();
    ASSERT_EQ(clientResults.size(), 2u) << client.out() << client.err();
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE("game " + std::to_string(g + 1));
        expectOneWinner(serverResults[g], clientResults[g]);
    }
}

TEST(CpuGames, AServerWhosePlayerLeavesWaitsForTheNext) {
    Process cpu;
    int port = startCpuServer(cpu, {"--level", "4", "--games", "1", "--seed", "3"});
    ASSERT_NE(port, 0) << cpu.err();
    const std::string portText = std::to_string(port);
    // The first player leaves 20 ticks into its game; the second plays it to the end.
    Process leaving = spawn(VORLIX_PEER_PROGRAM,
                            {"client", "127.0.0.1", portText, "4", "30", "--quit-after", "20"});
    runToEnd({&leaving}, 30000);
    // It waits again, on the loopback address alone, once it has seen the player leave.
    for (int waited = 0; waited < 20000 && listeningAddresses(port).empty(); waited += 50) {
        usleep(50000);
    }
    EXPECT_EQ(listeningAddresses(port), std::vector<std::string>{"0100007F"});
    Process staying = spawn(VORLIX_PEER_PROGRAM,
                            {"client", "127.0.0.1", portText, "4", "90", "--rise-every", "15"});
    runToEnd({&cpu, &staying}, GameTimeoutMs);
    EXPECT_NE(cpu.err().find("vorlix-cpu: the connection closed"), std::string::npos) << cpu.err();
    EXPECT_EQ(cpu.exitCode, 0) << cpu.err();
    std::vector<int> cpuResults = valuesOf(cpu.out(), "result");
    std::vector<int> peerResults = valuesOf(staying.out(), "result");
    ASSERT_EQ(cpuResults.size(), 1u) << cpu.out();
    ASSERT_EQ(peerResults.size(), 1u) << staying.out();
    expectOneWinner(cpuResults[0], peerResults[0]);
}

TEST(CpuGames, AClientWhoseServerLeavesSaysSoAndEndsWithStatusOne) {
    const std::string port = std::to_string(freePort());
    Process server = spawn(VORLIX_PEER_PROGRAM, {"server", port, "4", "30", "--quit-after", "20"});
    usleep(300000); // the peer's server opens within its first tick
    Process cpu = spawn(VORLIX_CPU_PROGRAM, {"--connect", "127.0.0.1:" + port, "--level", "4"});
    runToEnd({&server, &cpu}, 30000);
    EXPECT_EQ(cpu.exitCode, 1);
    EXPECT_EQ(cpu.err(), "vorlix-cpu: the connection closed\n");
    EXPECT_TRUE(valuesOf(cpu.out(), "result").empty()) << "the game had no end";
}

TEST(CpuProgram, FaultsEndItWithTheirStatusAndSayWhy) {
    std::uint16_t refusing = 0;
    RawSocket refuser = rawRefusingPort(&refusing);
    std::uint16_t held = 0;
    RawSocket holder = rawListen(&held);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string saysOnStderr;
    };
    const Case cases[] = {
        {"no side", {"--level", "2"}, 2, "vorlix-cpu: --serve or --connect is needed\n"},
        {"an unknown argument",
         {"--serve", "--fast"},
         2,
         "vorlix-cpu: unknown or incomplete argument: --fast\n"},
        {"a strength out of range",
         {"--serve", "--strength", "6"},
         2,
         "vorlix-cpu: bad value for --strength: 6\n"},
        {"a level out of range",
         {"--connect", "localhost", "--level", "5"},
         2,
         "vorlix-cpu: bad value for --level: 5\n"},
        {"a port that is no number",
         {"--connect", "localhost:fifty"},
         2,
         "vorlix-cpu: not a port: fifty\n"},
        {"a refused connection",
         {"--connect", "127.0.0.1:" + std::to_string(refusing)},
         1,
         "vorlix-cpu: ERROR: connect ERROR 10061\n"},
        // The game's Shift-JIS text reaches the terminal as UTF-8.
        {"a port another program listens on",
         {"--serve", std::to_string(held)},
         1,
         utf8(u8"vorlix-cpu: ERROR: socket Bindエラー\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process cpu = spawn(VORLIX_CPU_PROGRAM, c.arguments);
        runToEnd({&cpu}, 20000);
        EXPECT_EQ(cpu.exitCode, c.exitCode);
        EXPECT_EQ(cpu.err().substr(0, c.saysOnStderr.size()), c.saysOnStderr);
    }
    Process help = spawn(VORLIX_CPU_PROGRAM, {"--help"});
    runToEnd({&help}, 20000);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out().rfind("usage: vorlix-cpu --serve [PORT] [options]\n", 0), 0u);
}

} // namespace
