// The Linux desktop program: start-up as the game's entry does it, then the GTK main loop.
#include "platform/gtk/gtk_internal.h"
#include "shell/game_state.h"
#include "shell/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace {

long long monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for the first frame to be drawn, the way the window is painted once before the game is
// seeded; a display that never draws the window does not hold the start up for long.
void paintOnce() {
    long long deadline = monotonicMs() + 2000;
    while (!frontEnd.firstFrameDrawn && !quitRequested() && monotonicMs() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
}

// How the program starts: on the title, or already waiting or connecting as F2 or F3 with their
// dialogs answered.
struct StartOptions {
    enum class Way { Title, Serve, Connect, Practice } way = Way::Title;
    std::string host = "localhost";
    std::string port = "50000";
    int strength = 2;
};

bool isNumberIn(const char* text, long low, long high) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// Reads --practice [STRENGTH], --serve [PORT] and --connect HOST[:PORT]; false for anything else.
bool readStartOptions(int argc, char** argv, StartOptions* options) {
    if (argc == 1) {
        return true;
    }
    std::string name = argv[1];
    const char* value = argc > 2 ? argv[2] : nullptr;
    if (argc > 3) {
        return false;
    }
    if (name == "--practice") {
        options->way = StartOptions::Way::Practice;
        if (value != nullptr) {
            if (!isNumberIn(value, 1, 3)) {
                return false;
            }
            options->strength = std::atoi(value);
        }
        return true;
    }
    if (name == "--serve") {
        options->way = StartOptions::Way::Serve;
        if (value != nullptr) {
            if (!isNumberIn(value, 1, 65535)) {
                return false;
            }
            options->port = value;
        }
        return true;
    }
    if (name == "--connect" && value != nullptr) {
        options->way = StartOptions::Way::Connect;
        std::string target = value;
        std::size_t colon = target.rfind(':');
        options->host = target.substr(0, colon);
        if (colon != std::string::npos) {
            options->port = target.substr(colon + 1);
            if (!isNumberIn(options->port.c_str(), 1, 65535)) {
                return false;
            }
        }
        return !options->host.empty();
    }
    return false;
}

// A key pressed and released on the main window, as the player presses it.
void pressKey(GtkWidget* window, unsigned virtualKey) {
    onKeyDown(window, virtualKey);
    onKeyRelease(window, virtualKey);
}

// Opens the connection the options ask for, as F2 or F3 with those answers; false when the
// practice opponent could not be started.
bool openStartConnection(GtkWidget* window, const StartOptions& options) {
    switch (options.way) {
    case StartOptions::Way::Title:
        return true;
    case StartOptions::Way::Serve:
        presetAnswer = {true, "", options.port};
        pressKey(window, VK_F2);
        return true;
    case StartOptions::Way::Connect:
        presetAnswer = {true, options.host, options.port};
        pressKey(window, VK_F3);
        return true;
    case StartOptions::Way::Practice: {
        int port = startPracticeOpponent(options.strength);
        if (port == 0) {
            return false;
        }
        presetAnswer = {true, "127.0.0.1", std::to_string(port)};
        pressKey(window, VK_F3);
        return true;
    }
    }
    return true;
}

} // namespace

// Nothing of the command line reaches GTK: the game reads its own options.
int main(int argc, char** argv) {
    StartOptions options;
    if (!readStartOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: vorlix [--practice [STRENGTH] | --serve [PORT] | "
                             "--connect HOST[:PORT]]\n"
                             "  STRENGTH of the computer opponent: 1 (a beginner beats it), 2, "
                             "or 3 (plays chains)\n");
        return 2;
    }
    int gtkArgc = 0;
    char** gtkArgv = nullptr;
    // A fixed name for the desktop to match the window with its entry and icon.
    g_set_prgname("vorlix");
    g_set_application_name("VORLIX K/8");
    if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
        const char* display = g_getenv("DISPLAY");
        g_printerr("vorlix: cannot open the display %s\n", display != nullptr ? display : "(none)");
        return 1;
    }
    GtkWidget* window = createMainWindow();
    onCreate(window);
    game.mainWindow = window;
    gtk_widget_show_all(window);
    paintOnce();
    onStarted();
    if (!openStartConnection(window, options)) {
        return 1;
    }
    bool never = false;
    runNestedLoop(&never);
    return frontEndExitCode();
}
