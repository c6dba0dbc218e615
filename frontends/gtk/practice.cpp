// Practice against the computer: the opponent program started beside this one on a free
// loopback port, ended when this program ends.
#include "frontends/gtk/practice.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum : int { ListeningWithinMs = 10000 };

// The opponent that an exit() ends, where no destructor runs; atexit takes no user data, so the
// one running opponent is found here.
PracticeOpponent* runningOpponent = nullptr;

void endRunningOpponent() {
    if (runningOpponent != nullptr) {
        runningOpponent->end();
    }
}

// The folder of the running program's own file.
std::string ownFolder() {
    char* self = g_file_read_link("/proc/self/exe", nullptr);
    if (self == nullptr) {
        return ".";
    }
    char* folder = g_path_get_dirname(self);
    std::string result = folder;
    g_free(folder);
    g_free(self);
    return result;
}

// Reads the opponent's first line, "listening PORT", within the time.
int readListeningPort(int output) {
    std::string line;
    gint64 deadline = g_get_monotonic_time() / 1000 + ListeningWithinMs;
    while (line.find('\n') == std::string::npos) {
        gint64 left = deadline - g_get_monotonic_time() / 1000;
        pollfd watch{output, POLLIN, 0};
        if (left <= 0 || poll(&watch, 1, static_cast<int>(left)) <= 0) {
            return 0;
        }
        char chunk[64];
        ssize_t got = read(output, chunk, sizeof chunk);
        if (got <= 0) {
            return 0;
        }
        line.append(chunk, static_cast<std::size_t>(got));
    }
    int port = 0;
    return std::sscanf(line.c_str(), "listening %d", &port) == 1 ? port : 0;
}

} // namespace

PracticeOpponent::~PracticeOpponent() {
    end();
    if (runningOpponent == this) {
        runningOpponent = nullptr;
    }
}

void PracticeOpponent::end() {
    if (process_ > 0) {
        kill(process_, SIGTERM);
        waitpid(process_, nullptr, 0);
        process_ = 0;
    }
}

int PracticeOpponent::start(int strength) {
    end();
    std::string program = ownFolder() + "/vorlix-cpu";
    std::string strengthText = std::to_string(strength);
    char serve[] = "--serve";
    char anyPort[] = "0";
    char once[] = "--once";
    char strengthOption[] = "--strength";
    char* argv[] = {program.data(),      serve,  anyPort, once, strengthOption,
                    strengthText.data(), nullptr};
    gint output = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &process_, nullptr, &output, nullptr, &error)) {
        g_printerr("vorlix: cannot start %s: %s\n", program.c_str(), error->message);
        g_error_free(error);
        process_ = 0;
        return 0;
    }
    if (runningOpponent == nullptr) {
        std::atexit(endRunningOpponent);
    }
    runningOpponent = this;
    int port = readListeningPort(output);
    close(output);
    if (port == 0) {
        g_printerr("vorlix: %s did not start listening\n", program.c_str());
        end();
    }
    return port;
}
