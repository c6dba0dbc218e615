// vorlix_peer: one side of a versus game without a display, for tests that play two copies
// against each other. It runs the headless front end in real time (50 ms ticks, sockets pumped
// between them), chooses its level once on level selection and reports what happens on stdout.
//
//   vorlix_peer server PORT LEVEL [SECONDS] [options]
//   vorlix_peer client HOST PORT LEVEL [SECONDS] [options]
//
// Prints "screen N" on every change of screen, "mode N" on every change of mode, and on leaving
// "forced N" (forced rises the peer caused) and "result N". Exits 0 once its game has started
// and then ended (or SECONDS, default 20, passed), 1 if it never reached the game. Options:
//   --seed N         tick count the colours are seeded from (default: the clock)
//   --choose-after N ticks to wait on level selection before choosing (default 0)
//   --rise-every N   presses Down every N ticks in play, raising the well once on row 0
//   --enter-after N  presses Enter N ticks after the game ended
//   --linger N       stays N ticks after the game ended before leaving (default 0)
//   --quit-after N   leaves N ticks after its game started, as if the window were closed
#include "frontends/headless/headless.h"
#include "frontends/posix/clock.h"
#include "game/session.h"
#include "../support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace {


long long nowMs() {
    return monotonicMilliseconds();
}

struct Options {
    bool server = false;
    std::string host;
    std::string port;
    int level = 0;
    int seconds = 20;
    long long seed = -1;
    int chooseAfter = 0;
    int riseEvery = 0;
    int enterAfter = -1;
    int linger = 0;
    int quitAfter = -1;
};

int usage() {
    std::fprintf(stderr, "usage: vorlix_peer server PORT LEVEL [SECONDS] [options]\n"
                         "       vorlix_peer client HOST PORT LEVEL [SECONDS] [options]\n");
    return 2;
}

bool readNumber(const char* text, long long* value) {
    char* end = nullptr;
    *value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

bool parseOptions(int argc, char** argv, Options* options) {
    int at = 1;
    if (argc < 2) {
        return false;
    }
    std::string side = argv[at++];
    if (side == "server" && argc >= 4) {
        options->server = true;
    } else if (side == "client" && argc >= 5) {
        options->host = argv[at++];
    } else {
        return false;
    }
    options->port = argv[at++];
    long long number = 0;
    if (!readNumber(argv[at++], &number) || number < 0 || number > 4) {
        return false;
    }
    options->level = static_cast<int>(number);
    if (at < argc && argv[at][0] != '-') {
        if (!readNumber(argv[at++], &number) || number <= 0) {
            return false;
        }
        options->seconds = static_cast<int>(number);
    }
    while (at + 1 < argc) {
        std::string name = argv[at];
        if (!readNumber(argv[at + 1], &number)) {
            return false;
        }
        int value = static_cast<int>(number);
        if (name == "--seed") {
            options->seed = number;
        } else if (name == "--choose-after") {
            options->chooseAfter = value;
        } else if (name == "--rise-every") {
            options->riseEvery = value;
        } else if (name == "--enter-after") {
            options->enterAfter = value;
        } else if (name == "--linger") {
            options->linger = value;
        } else if (name == "--quit-after") {
            options->quitAfter = value;
        } else {
            return false;
        }
        at += 2;
    }
    return at == argc;
}

void say(const char* what, int value) {
    std::printf("%s %d\n", what, value);
    std::fflush(stdout);
}

// Prints every change of screen and mode since the last look, so that none is missed between
// a socket notification and the keys pressed after it.
struct Watched {
    Screen screen = Screen::Title;
    PlayMode mode = PlayMode::None;
    void look() {
        if (state().screen != screen) {
            screen = state().screen;
            say("screen", static_cast<int>(screen));
        }
        if (state().mode != mode) {
            mode = state().mode;
            say("mode", static_cast<int>(mode));
        }
    }
};

// Opens the settings dialog of this side and answers it with OK.
void openConnection(const Options& options) {
    if (options.server) {
        headlessAnswerDialog({DialogOk, options.port, ""});
        headlessKey(Key::F2);
    } else {
        headlessAnswerDialog({DialogOk, options.host, options.port});
        headlessKey(Key::F3);
    }
}

bool connected(const Options& options) {
    return options.server ? link().peerAccepted() == 1
                          : std::strstr(state().logText, "message: socket connected") != nullptr;
}

// Moves the level cursor to the level with the keys, then chooses it.
void chooseLevel(int level) {
    for (int i = 0; i < 6 && state().match.cursor != level; ++i) {
        headlessKey(Key::Down);
    }
    headlessKey(Key::Space);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        return usage();
    }
    headlessStart(static_cast<std::uint32_t>(options.seed >= 0 ? options.seed : nowMs()));
    Watched watched;
    openConnection(options);
    watched.look();

    bool chosen = false;
    bool started = false;
    int ticksOnLevelSelect = 0;
    long long tick = 0;
    long long startedAt = -1;
    long long endedAt = -1;
    long long forced = 0;
    const long long begin = nowMs();
    const long long deadline = begin + options.seconds * 1000LL;

    for (;;) {
        const long long nextTick = begin + (tick + 1) * 50;
        if (nextTick > deadline) {
            break;
        }
        while (nowMs() < nextTick) {
            int before = state().match.pendingRises;
            headlessPump(static_cast<int>(nextTick - nowMs()));
            if (state().match.pendingRises > before) {
                forced += state().match.pendingRises - before;
            }
            watched.look();
        }
        headlessTick();
        ++tick;
        watched.look();

        if (!options.server && state().screen == Screen::Title && !started && tick % 10 == 0) {
            openConnection(options); // the server may not be listening yet
            watched.look();
        }
        if (state().screen == Screen::LevelSelect && !chosen && connected(options)) {
            if (ticksOnLevelSelect++ >= options.chooseAfter) {
                chooseLevel(options.level);
                chosen = true;
                watched.look();
            }
        }
        if (state().screen == Screen::Playing && !started) {
            started = true;
            startedAt = tick;
        }
        if (state().screen == Screen::Playing && options.riseEvery > 0 &&
            state().match.clearTimer == 0 && tick % options.riseEvery == 0) {
            headlessKey(Key::Down);
            watched.look();
        }
        if (started && endedAt < 0 && state().screen != Screen::Playing) {
            endedAt = tick;
        }
        if (endedAt >= 0 && tick == endedAt + options.enterAfter &&
            state().screen == Screen::Finished) {
            headlessKey(Key::Enter);
        }
        watched.look();
        if (options.quitAfter >= 0 && started && tick >= startedAt + options.quitAfter) {
            break;
        }
        if (endedAt >= 0 && tick >= endedAt + options.linger &&
            tick >= endedAt + options.enterAfter) {
            break;
        }
    }
    // What went wrong on the way, for whoever reads the run: the texts of the error boxes.
    for (const RecordedBox& box : headlessMessageBoxes()) {
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    }
    say("forced", static_cast<int>(forced));
    say("result", static_cast<int>(state().match.result));
    // The connection is left open for the system to close, as the game does when it ends.
    return started ? 0 : 1;
}
