// A server of the game in the router lab, as the desktop's F2 starts one, that keeps the game's
// pace while its router is asked and measures it: it ticks every 50 ms, pumps the loop between
// ticks, and once the router has answered prints how long the answer took, how many ticks ran
// meanwhile and how far apart they were (min / median / max), then the address line the game
// shows. With a lease (in seconds) and a time to hold, it asks for that lease and goes on serving
// that long after the answer, so that the lab sees the lease renewed, or lapse once it is killed.
//   router_probe PORT [LEASE_SECONDS HOLD_MS]
#include "frontends/headless/headless.h"
#include "frontends/posix/clock.h"
#include "frontends/posix/posix_router.h"
#include "game/session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum : int { TickMs = 50, GiveUpMs = 30000 };

// The address text's ASCII and a "?" for each double-byte character: enough to read the address.
std::string readable(const char* text) {
    std::string out;
    for (const char* at = text; *at != '\0'; ++at) {
        const unsigned char byte = static_cast<unsigned char>(*at);
        if (byte < 0x80) {
            out += *at == '\n' ? '|' : *at;
        } else {
            out += '?';
            if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
                ++at;
            }
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: router_probe PORT [LEASE_SECONDS HOLD_MS]\n");
        return 2;
    }
    RouterTimes times;
    long long holdMs = 0;
    if (argc == 4) {
        times.leaseSeconds = static_cast<unsigned>(std::atoi(argv[2]));
        holdMs = std::atoll(argv[3]);
    }
    PosixRouter router(runRouterWorker, times);
    headlessUseRouter(&router);
    StartOptions options;
    options.connection = StartConnection::Serve;
    std::snprintf(options.port, sizeof options.port, "%s", argv[1]);
    const long long asked = monotonicMilliseconds();
    headlessStart(1, options);
    std::vector<long long> ticks;
    long long nextTick = asked + TickMs;
    while (!headlessSession().state().routerAnswered &&
           monotonicMilliseconds() - asked < GiveUpMs) {
        while (monotonicMilliseconds() < nextTick) {
            headlessPump(static_cast<int>(nextTick - monotonicMilliseconds()));
        }
        ticks.push_back(monotonicMilliseconds());
        headlessTick();
        nextTick += TickMs;
    }
    const long long answered = monotonicMilliseconds() - asked;
    std::vector<long long> gaps;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        gaps.push_back(ticks[i] - ticks[i - 1]);
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("answer %lld ms ticks %zu", answered, ticks.size());
    if (!gaps.empty()) {
        std::printf(" apart %lld/%lld/%lld ms", gaps.front(), gaps[gaps.size() / 2], gaps.back());
    }
    std::printf("\nshown %s\n", readable(headlessSession().state().addressText).c_str());
    std::fflush(stdout);
    for (const long long until = monotonicMilliseconds() + holdMs;
         monotonicMilliseconds() < until;) {
        headlessPump(TickMs);
        headlessTick();
    }
    const bool answeredInTime = headlessSession().state().routerAnswered;
    headlessReset();
    headlessUseRouter(nullptr);
    return answeredInTime ? 0 : 1;
}
