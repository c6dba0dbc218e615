// One message's round trip through a running copy of the game beside a raw TCP echo, in the same
// run: the client sends a Lost (8 bytes), which the game answers on any screen with its
// ScoreReport (12 bytes); a child process answers the same 8 bytes with 12 raw bytes from a
// blocking loop. Both connections are loopback ones with TCP_NODELAY. The trips alternate one by
// one, so that both meet the same machine, and each round's medians and their ratio are printed.
//
//     round_trip PORT [ROUNDS [TRIPS]]     the game serving on 127.0.0.1:PORT (vorlix --serve PORT)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum : int { AskBytes = 8, AnswerBytes = 12 };

double nowMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void noDelay(int descriptor) {
    int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool readAll(int descriptor, unsigned char* bytes, int count) {
    int got = 0;
    while (got < count) {
        ssize_t n = recv(descriptor, bytes + got, static_cast<std::size_t>(count - got), 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<int>(n);
    }
    return true;
}

int connectTo(std::uint16_t port) {
    int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        return -1;
    }
    noDelay(descriptor);
    return descriptor;
}

// The raw echo: a child that answers every 8 bytes with 12 until its client leaves.
pid_t startEcho(std::uint16_t* port) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("round_trip: echo");
        std::exit(1);
    }
    *port = ntohs(address.sin_port);
    pid_t child = fork();
    if (child == 0) {
        int peer = accept(listener, nullptr, nullptr);
        noDelay(peer);
        unsigned char ask[AskBytes];
        unsigned char answer[AnswerBytes] = {};
        while (readAll(peer, ask, AskBytes)) {
            std::memcpy(answer, ask, AskBytes);
            if (send(peer, answer, AnswerBytes, MSG_NOSIGNAL) != AnswerBytes) {
                break;
            }
        }
        std::_Exit(0);
    }
    close(listener);
    return child;
}

// Microseconds of each trip.
bool trips(int descriptor, int count, std::vector<double>& times) {
    // A Lost with score 0, as the wire writes it: kind 8, then the score, little-endian.
    const unsigned char ask[AskBytes] = {8, 0, 0, 0, 0, 0, 0, 0};
    unsigned char answer[AnswerBytes];
    for (int i = 0; i < count; ++i) {
        const double begun = nowMicroseconds();
        if (send(descriptor, ask, AskBytes, MSG_NOSIGNAL) != AskBytes ||
            !readAll(descriptor, answer, AnswerBytes)) {
            return false;
        }
        times.push_back(nowMicroseconds() - begun);
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void spread(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-28s %8.2f / %8.2f / %8.2f\n", what, values.front(), values[values.size() / 2],
                values.back());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: round_trip PORT [ROUNDS [TRIPS]]\n");
        return 2;
    }
    const auto gamePort = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    const int count = argc > 3 ? std::atoi(argv[3]) : 2000;
    std::uint16_t echoPort = 0;
    pid_t echo = startEcho(&echoPort);
    int toEcho = connectTo(echoPort);
    int toGame = connectTo(gamePort);
    if (toEcho < 0 || toGame < 0) {
        std::fprintf(stderr, "round_trip: cannot connect\n");
        kill(echo, SIGKILL);
        return 1;
    }
    std::vector<double> warm;
    // The game accepts, then answers from level selection on.
    if (!trips(toGame, 200, warm) || !trips(toEcho, 200, warm)) {
        std::fprintf(stderr, "round_trip: no answer\n");
        kill(echo, SIGKILL);
        return 1;
    }
    std::vector<double> raw;
    std::vector<double> game;
    std::vector<double> ratio;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> echoTimes;
        std::vector<double> gameTimes;
        bool held = true;
        for (int i = 0; i < count && held; ++i) {
            held = (i + round) % 2 == 0
                       ? trips(toEcho, 1, echoTimes) && trips(toGame, 1, gameTimes)
                       : trips(toGame, 1, gameTimes) && trips(toEcho, 1, echoTimes);
        }
        if (!held) {
            std::fprintf(stderr, "round_trip: a connection ended\n");
            kill(echo, SIGKILL);
            return 1;
        }
        raw.push_back(median(echoTimes));
        game.push_back(median(gameTimes));
        ratio.push_back(game.back() / raw.back());
    }
    close(toGame);
    close(toEcho);
    waitpid(echo, nullptr, 0);
    std::printf("%d rounds of %d trips; each round's median, min / median / max over rounds\n",
                rounds, count);
    spread("raw echo (us)", raw);
    spread("through the game (us)", game);
    spread("ratio to the raw echo", ratio);
    return 0;
}
