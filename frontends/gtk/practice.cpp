// Practice against the computer: the opponent program started beside this one on a free
// loopback port, ended when this program ends.
#include "platform/gtk/gtk_internal.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum : int { ListeningWithinMs = 10000 };

GPid opponent = 0;

void endOpponent() {
    if (opponent > 0) {
        kill(opponent, SIGTERM);
        waitpid(opponent, nullptr, 0);
        opponent = 0;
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

int startPracticeOpponent(int strength) {
    std::string program = ownFolder() + "/vorlix-cpu";
    std::string strengthText = std::to_string(strength);
    char* argv[] = {program.data(),
                    const_cast<char*>("--serve"),
                    const_cast<char*>("0"),
                    const_cast<char*>("--once"),
                    const_cast<char*>("--strength"),
                    strengthText.data(),
                    nullptr};
    gint output = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &opponent, nullptr, &output, nullptr, &error)) {
        g_printerr("vorlix: cannot start %s: %s\n", program.c_str(), error->message);
        g_error_free(error);
        opponent = 0;
        return 0;
    }
    std::atexit(endOpponent);
    int port = readListeningPort(output);
    close(output);
    if (port == 0) {
        g_printerr("vorlix: %s did not start listening\n", program.c_str());
        endOpponent();
    }
    return port;
}
