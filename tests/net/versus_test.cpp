// Two real copies in two processes play each other over loopback: connecting, choosing levels
// in either order, chains that cost the other side rises, one side topping out, Enter taking
// both back to level selection, and a copy that leaves the other playing alone.
#include "child_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The screens from the level selection that led into the game onwards; a client that tried
// before the server listened shows its return to the title before that.
std::vector<int> screensOfTheGame(const std::string& printed) {
    std::vector<int> screens = valuesOf(printed, "screen");
    auto playing = std::find(screens.begin(), screens.end(), 2);
    if (playing == screens.end()) {
        return screens;
    }
    auto lastSelect = std::find(std::make_reverse_iterator(playing), screens.rend(), 1);
    if (lastSelect == screens.rend()) {
        return screens;
    }
    return std::vector<int>(lastSelect.base() - 1, screens.end());
}

// The line printed first of the two, or npos for either missing.
bool printedBefore(const std::string& printed, const std::string& first,
                   const std::string& second) {
    std::size_t a = printed.find(first + "\n");
    std::size_t b = printed.find(second + "\n", a == std::string::npos ? 0 : a);
    return a != std::string::npos && b != std::string::npos;
}

// A server and a client on a fresh port, each with its own options, played to their end.
struct PlayedPair {
    Process server;
    Process client;
};

PlayedPair playPair(const std::string& serverLevelAndTime,
                    const std::vector<std::string>& serverOptions,
                    const std::string& clientLevelAndTime,
                    const std::vector<std::string>& clientOptions) {
    const std::string port = std::to_string(freePort());
    std::vector<std::string> serverArguments{"server", port};
    std::vector<std::string> clientArguments{"client", "127.0.0.1", port};
    std::istringstream serverWords(serverLevelAndTime);
    std::istringstream clientWords(clientLevelAndTime);
    for (std::string word; serverWords >> word;) {
        serverArguments.push_back(word);
    }
    for (std::string word; clientWords >> word;) {
        clientArguments.push_back(word);
    }
    serverArguments.insert(serverArguments.end(), serverOptions.begin(), serverOptions.end());
    clientArguments.insert(clientArguments.end(), clientOptions.begin(), clientOptions.end());
    PlayedPair pair{spawn(VORLIX_PEER_PROGRAM, serverArguments),
                    spawn(VORLIX_PEER_PROGRAM, clientArguments)};
    if (pair.server.pid > 0 && pair.client.pid > 0) {
        runToEnd({&pair.server, &pair.client}, 30000);
    }
    return pair;
}

// Both processes ran, reached their game and left by themselves.
bool bothPlayedAndLeft(const PlayedPair& pair) {
    return pair.server.pid > 0 && pair.client.pid > 0 && pair.server.exitCode == 0 &&
           pair.client.exitCode == 0;
}

struct GameCase {
    const char* name;
    std::vector<std::string> serverOptions;
    std::vector<std::string> clientOptions;
    std::vector<int> serverScreens;
    std::vector<int> clientScreens;
};

TEST(Versus, TwoCopiesPlayAGameToItsEndAndReturnToLevelSelection) {
    // The server raises its three-colour well as fast as it can, which makes chains, and
    // presses Enter once its game has ended; the client plays on at the hardest level.
    const GameCase cases[] = {
        {"server chooses first",
         {"--rise-every", "1", "--enter-after", "10", "--linger", "30"},
         {"--choose-after", "20", "--linger", "40"},
         {1, 5, 2, 10, 1},
         {1, 2, 10, 1}},
        {"client chooses first",
         {"--rise-every", "1", "--enter-after", "10", "--linger", "30", "--choose-after", "20"},
         {"--linger", "40"},
         {1, 2, 10, 1},
         {1, 5, 2, 10, 1}},
    };
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedPair pair = playPair("0 20", c.serverOptions, "4 20", c.clientOptions);
        const Process& server = pair.server;
        const Process& client = pair.client;
        SCOPED_TRACE("server printed:\n" + server.out() + "client printed:\n" + client.out());
        ASSERT_TRUE(bothPlayedAndLeft(pair));
        EXPECT_EQ(screensOfTheGame(server.out()), c.serverScreens);
        EXPECT_EQ(screensOfTheGame(client.out()), c.clientScreens);
        std::vector<int> results = valuesOf(server.out(), "result");
        std::vector<int> clientResults = valuesOf(client.out(), "result");
        results.insert(results.end(), clientResults.begin(), clientResults.end());
        std::sort(results.begin(), results.end());
        EXPECT_EQ(results, (std::vector<int>{2, 3})) << "one side won, the other lost";
        std::vector<int> forced = valuesOf(client.out(), "forced");
        ASSERT_EQ(forced.size(), 1u);
        EXPECT_GT(forced[0], 0) << "the server's chains raised the client's well";
    }
}

struct LeavingCase {
    const char* name;
    bool serverLeaves;
};

TEST(Versus, ACopyThatLeavesLeavesTheOtherPlayingAlone) {
    const LeavingCase cases[] = {{"server leaves", true}, {"client leaves", false}};
    for (const LeavingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The one that stays raises its well until it tops out on its own.
        const std::vector<std::string> leaving{"--quit-after", "20"};
        const std::vector<std::string> staying{"--rise-every", "3"};
        PlayedPair pair = playPair("4 15", c.serverLeaves ? leaving : staying, "4 15",
                                   c.serverLeaves ? staying : leaving);
        const Process& server = pair.server;
        const Process& client = pair.client;
        SCOPED_TRACE("server printed:\n" + server.out() + "client printed:\n" + client.out());
        ASSERT_TRUE(bothPlayedAndLeft(pair));
        const std::string& stayed = c.serverLeaves ? client.out() : server.out();
        const std::string& left = c.serverLeaves ? server.out() : client.out();
        EXPECT_EQ(valuesOf(left, "screen").back(), 2) << "left in the middle of its game";
        // The one left behind turns to single play in the same game and ends it as a game over.
        EXPECT_TRUE(printedBefore(stayed, "screen 2", "mode 1"));
        EXPECT_TRUE(printedBefore(stayed, "mode 1", "screen 10"));
        EXPECT_EQ(valuesOf(stayed, "result"), (std::vector<int>{1}));
    }
}

} // namespace
