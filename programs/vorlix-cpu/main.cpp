// vorlix-cpu: the computer opponent as a program of its own. It plays one side of a versus game
// over TCP, as server or as client, game after game, through the headless front end: the same
// game core as the desktop program, with the computer at the keys instead of a person.
#include "cpu/at_the_screens.h"
#include "cpu/player.h"
#include "frontends/headless/headless.h"
#include "frontends/posix/clock.h"
#include "frontends/replays/replay_folder.h"
#include "frontends/posix/posix_router.h"
#include "game/router.h"
#include "game/session.h"

#include <iconv.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <utility>

namespace {

enum : int {
    TickMs = 50,
    LingerMs = 500,            // the last messages leave before the program does
    FirstPeerWithinMs = 60000, // --once: a server nobody connects to gives up
};

const char Usage[] =
    "usage: vorlix-cpu --serve [PORT] [options]\n"
    "       vorlix-cpu --connect HOST[:PORT] [options]\n"
    "Plays one side of a versus game of VORLIX K/8 as the computer, game after game.\n"
    "  --serve [PORT]       waits for the other player on PORT (default 50000); 0 picks a free\n"
    "                       port on the loopback addresses, listens there alone (out of other\n"
    "                       machines' reach) and prints it as \"listening PORT\"\n"
    "  --connect HOST[:PORT] connects to the player waiting on HOST (default port 50000); an\n"
    "                       IPv6 address with a port in brackets: [2001:db8::1]:50000\n"
    "  --strength S         1 (a beginner beats it) to 5 (the strongest); default 3\n"
    "  --level L            the level it chooses, 0 (Super EASY) to 4 (Super HARD); default 2\n"
    "  --games N            leaves after N games (default: plays on)\n"
    "  --once               a server that leaves when its one connection closes\n"
    "  --no-router          a server never asks the home router to forward its port\n"
    "  --seed N             the seed of its colours and its slips (default: the clock)\n"
    "  --replays DIR        keeps the replay of every game it plays in DIR, made when\n"
    "                       missing; none go\n"
    "  --help               this text\n"
    "A server on every address asks the home router to forward its port and prints where\n"
    "another machine reaches it, as a line \"router ...\" and, with a global IPv6 address, a\n"
    "line \"IPv6 ...\".\n"
    "Exit status: 0 after its games, 1 when a connection is refused or lost, 2 for bad\n"
    "arguments. A server whose player leaves waits for the next one.\n";

struct Options {
    bool server = false;
    std::string host;
    std::string port = "50000";
    int strength = DefaultStrength;
    int level = 2;
    long long games = 0;
    bool once = false;
    long long seed = -1;
    // --serve 0: the free port is one of the loopback address, and only it listens there.
    bool loopbackOnly = false;
    std::string replays;
    bool noRouter = false;
};

// The folder replays go to: made before the headless program, so it outlives the Session, which
// keeps a game under way as the program ends.
std::optional<ReplayFolder> replayFolder;

long long nowMs() {
    return monotonicMilliseconds();
}



bool readNumber(const char* text, long long low, long long high, long long* value) {
    char* end = nullptr;
    *value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && *value >= low && *value <= high;
}

// Reads the arguments; on a fault names it and returns false.
bool parseOptions(int argc, char** argv, Options* options, bool* help) {
    bool side = false;
    for (int at = 1; at < argc; ++at) {
        std::string name = argv[at];
        const char* value = at + 1 < argc ? argv[at + 1] : nullptr;
        long long number = 0;
        if (name == "--help") {
            *help = true;
            return true;
        } else if (name == "--serve" && !side) {
            options->server = side = true;
            if (value != nullptr && value[0] != '-') {
                if (!readNumber(value, 0, 65535, &number)) {
                    std::fprintf(stderr, "vorlix-cpu: not a port: %s\n", value);
                    return false;
                }
                options->port = value;
                ++at;
            }
        } else if (name == "--connect" && !side && value != nullptr) {
            side = true;
            const HostAndPort target = splitHostAndPort(value);
            options->host = target.valid ? std::string(target.host) : std::string();
            if (target.valid && target.hasPort) {
                options->port = std::string(target.port);
                if (!readNumber(options->port.c_str(), 1, 65535, &number)) {
                    std::fprintf(stderr, "vorlix-cpu: not a port: %s\n", options->port.c_str());
                    return false;
                }
            }
            if (options->host.empty()) {
                std::fprintf(stderr, "vorlix-cpu: no host in %s\n", value);
                return false;
            }
            ++at;
        } else if ((name == "--strength" || name == "--level" || name == "--games" ||
                    name == "--seed") &&
                   value != nullptr) {
            long long low = name == "--strength" ? 1 : 0;
            long long high = 0xFFFFFFFFLL;
            if (name == "--strength") {
                high = StrengthCount;
            } else if (name == "--level") {
                high = LevelCount - 1;
            }
            if (!readNumber(value, low, high, &number)) {
                std::fprintf(stderr, "vorlix-cpu: bad value for %s: %s\n", name.c_str(), value);
                return false;
            }
            if (name == "--strength") {
                options->strength = static_cast<int>(number);
            } else if (name == "--level") {
                options->level = static_cast<int>(number);
            } else if (name == "--games") {
                options->games = number;
            } else {
                options->seed = number;
            }
            ++at;
        } else if (name == "--replays" && value != nullptr && value[0] != '\0') {
            options->replays = value;
            ++at;
        } else if (name == "--once") {
            options->once = true;
        } else if (name == "--no-router") {
            options->noRouter = true;
        } else {
            std::fprintf(stderr, "vorlix-cpu: unknown or incomplete argument: %s\n", name.c_str());
            return false;
        }
    }
    if (!side) {
        std::fprintf(stderr, "vorlix-cpu: --serve or --connect is needed\n");
        return false;
    }
    return true;
}

void say(const char* format, long long value) {
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

// One of the game's Shift-JIS texts as UTF-8 for the terminal, as the window converts them for
// GTK; a byte that is no character of the code page shows as "?".
std::string utf8FromShiftJis(const std::string& text) {
    std::string utf8;
    iconv_t convert = iconv_open("UTF-8", "CP932");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        for (char byte : text) {
            utf8 += static_cast<unsigned char>(byte) < 0x80 ? byte : '?';
        }
        return utf8;
    }
    std::string bytes = text;
    char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char out[256];
        char* at = out;
        std::size_t outLeft = sizeof out;
        const std::size_t done = iconv(convert, &in, &inLeft, &at, &outLeft);
        const int error = errno;
        utf8.append(out, static_cast<std::size_t>(at - out));
        if (done == static_cast<std::size_t>(-1) && error != E2BIG) {
            // A byte that starts no character, or half of one at the end.
            utf8 += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(convert);
    return utf8;
}

// Error boxes the game showed since the last look, on stderr; whether there was one.
bool reportBoxes(std::size_t* reported) {
    const std::vector<RecordedBox>& boxes = headlessMessageBoxes();
    bool any = false;
    for (; *reported < boxes.size(); ++*reported) {
        std::fprintf(stderr, "vorlix-cpu: %s: %s\n",
                     utf8FromShiftJis(boxes[*reported].caption).c_str(),
                     utf8FromShiftJis(boxes[*reported].text).c_str());
        any = true;
    }
    return any;
}

// Starts the program and opens this side's connection as F2 or F3 and their dialogs do.
void openConnection(const Options& options) {
    StartOptions start;
    start.connection = options.server ? StartConnection::Serve : StartConnection::Connect;
    std::snprintf(start.host, sizeof start.host, "%s", options.host.c_str());
    std::snprintf(start.port, sizeof start.port, "%s", options.port.c_str());
    start.serveOnLoopbackOnly = options.loopbackOnly;
    start.noRouter = options.noRouter;
    // A server that plays on keeps its listening socket for the program's whole life: the port is
    // never free between two players, for another program to take.
    start.keepListening = options.server && !options.once;
    headlessStart(static_cast<std::uint32_t>(options.seed >= 0 ? options.seed : nowMs()), start);
    if (replayFolder) {
        headlessSession().setReplayShelf(&*replayFolder);
    }
}

bool isOpenHandle(SocketHandle socket) {
    return socket != 0 && socket != INVALID_SOCKET;
}

// The server listens no more: a server of one connection once it closed, any other never.
bool serverGone(const Options& options) {
    return options.server && !isOpenHandle(headlessSession().link().listenSocket());
}

// Where another machine reaches the server, as soon as the router has answered: once for each
// time the server starts listening.
void sayAddress(bool* said) {
    const SessionState& game = headlessSession().state();
    if (*said || !game.routerAnswered) {
        return;
    }
    *said = true;
    const RouterAnswer& answer = game.routerAnswer;
    char address[48];
    formatAddress4(answer.externalAddress, address, sizeof address);
    if (answer.outcome != RouterOutcome::Mapped) {
        std::printf("router none: port %u is not reachable from outside; forward it by hand on "
                    "the router\n",
                    answer.port);
    } else {
        const char* way = answer.way == RouterWay::NatPmp ? "NAT-PMP" : "UPnP";
        if (isPublicAddress(answer.externalAddress)) {
            std::printf("router %s: reachable at %s:%u\n", way, address, answer.externalPort);
        } else {
            std::printf("router %s: the router's address %s is not public; forward port %u by "
                        "hand on the router in front of it\n",
                        way, address, answer.externalPort);
        }
    }
    if (hasAddress6(answer.globalAddress6)) {
        formatAddress6(answer.globalAddress6, address, sizeof address);
        std::printf("IPv6: reachable at [%s]:%u\n", address, answer.port);
    }
    std::fflush(stdout);
}

volatile sig_atomic_t stopAsked = 0;

void askToStop(int) {
    stopAsked = 1;
}

// The router of a server, made before its first Session and gone after the last, which removed
// the mapping; a server asked to stop (SIGTERM, SIGINT) ends as after its games, so that the
// router forgets the port at once rather than when the lease lapses.
class RouterInUse {
  public:
    void use(std::unique_ptr<PosixRouter> router) {
        router_ = std::move(router);
        headlessUseRouter(router_.get());
        signal(SIGTERM, askToStop);
        signal(SIGINT, askToStop);
    }
    ~RouterInUse() {
        if (router_) {
            headlessReset();
            headlessUseRouter(nullptr);
        }
    }

  private:
    std::unique_ptr<PosixRouter> router_;
};

bool listening() {
    return std::strstr(headlessSession().state().logText, "listen OK") != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parseOptions(argc, argv, &options, &help)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Whoever started it may stop reading what it prints; the games go on.
    signal(SIGPIPE, SIG_IGN);
    // --serve 0: the system chooses the port as the server binds it, so that no other server
    // can take it in between, and only the loopback address listens there.
    if (options.server && options.port == "0") {
        options.loopbackOnly = true;
    }
    const std::uint32_t seed =
        static_cast<std::uint32_t>(options.seed >= 0 ? options.seed : nowMs());

    if (!options.replays.empty()) {
        replayFolder.emplace(options.replays, 0, [](const std::string& text) {
            std::fprintf(stderr, "vorlix-cpu: %s\n", text.c_str());
        });
    }
    RouterInUse router;
#ifdef VORLIX_HAS_ROUTER
    if (options.server && !options.loopbackOnly && !options.noRouter) {
        router.use(std::make_unique<PosixRouter>(runRouterWorker));
    }
#endif
    bool addressSaid = false;
    std::size_t boxesReported = 0;
    openConnection(options);
    if (reportBoxes(&boxesReported) || (options.server && !listening())) {
        return 1;
    }
    if (options.server) {
        say("listening %lld", static_cast<long long>(headlessSession().link().serverPort()));
    }

    // Its keys are released as the window's are, each followed by what it set off.
    ComputerAtTheScreens computer(headlessSession(), strength(options.strength), seed,
                                  options.level, headlessKey);
    computer.begin(nowMs());
    long long gamesPlayed = 0;
    bool everConnected = false;
    long long nextTick = nowMs() + TickMs;
    const long long startedAt = nowMs();
    for (;;) {
        if (stopAsked != 0) {
            return 0; // the mapping is removed on the way out
        }
        while (nowMs() < nextTick && stopAsked == 0) {
            // Its keys come at their own times between the ticks, as a person's do.
            const long long keyAt = computer.keyDueAt();
            const bool keyDue = keyAt > nowMs() && keyAt < nextTick;
            headlessPump(static_cast<int>((keyDue ? keyAt : nextTick) - nowMs()));
            sayAddress(&addressSaid);
            if (keyDue && nowMs() >= keyAt && nowMs() < nextTick) {
                computer.onKeyTime(nowMs());
            }
        }
        // A loop held up (the process stopped, the machine busy) goes on at the game's pace from
        // now: ticks it missed are not made up in a burst.
        nextTick = std::max(nextTick + TickMs, nowMs() + TickMs / 2);
        headlessTick();
        const SessionState& game = headlessSession().state();
        const long long now = nowMs();
        const bool connected = options.server ? headlessSession().link().peerAccepted()
                                              : game.mode == PlayMode::Client;
        everConnected = everConnected || (connected && game.screen != Screen::Title);
        if (reportBoxes(&boxesReported) && !options.server) {
            return 1; // a refused connection, or a socket error on the way
        }
        // Each game that ended since the last look has its line, even when its player left and
        // the next one came before this tick, and the screen shows none of it.
        for (; gamesPlayed < static_cast<long long>(game.gamesEnded); ++gamesPlayed) {
            say("result %lld", static_cast<long long>(game.match.result));
        }
        computer.see(now);
        const bool allPlayed = options.games > 0 && gamesPlayed >= options.games;
        // A server of one connection closes its server with it, as the game's server does: a
        // player who came and went between two ticks ends it as surely as one who played.
        if (!connected && (everConnected || serverGone(options))) {
            if (allPlayed) {
                return 0;
            }
            std::fprintf(stderr, "vorlix-cpu: the connection closed\n");
            if (!options.server) {
                return 1;
            }
            if (options.once) {
                return 0;
            }
            if (serverGone(options)) {
                std::fprintf(stderr, "vorlix-cpu: the server listens no more\n");
                return 1;
            }
            // The Session waits for the next player on the socket it has listened on all along.
            everConnected = false;
            continue;
        }
        if (options.once && !everConnected && now - startedAt > FirstPeerWithinMs) {
            std::fprintf(stderr, "vorlix-cpu: nobody connected\n");
            return 1;
        }
        // After its last game the result stays on screen a moment, and the program leaves before
        // the computer would press Enter on it.
        if (allPlayed && game.screen == Screen::Finished &&
            now - computer.screenSince() >= LingerMs) {
            return 0;
        }
        computer.act(now, connected);
    }
}
