// The desktop programs' command line, and the dialog answers it gives F2 and F3.
#include "shell/start_options.h"

#include "shell/main_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the desktop command line and carries its connection settings to the dialogs that would
// otherwise ask for them. The options are parsed first; opening the connection then stores one
// answer in startAnswer and simulates the F2 or F3 key. A settings dialog that runs during that
// key press takes the answer, which can be used once. The answer must therefore be stored before
// the key is pressed, and it is withdrawn as soon as the press returns.
struct StartAnswer {
    bool given = false;
    std::string host;
    std::string port;
};

StartAnswer startAnswer;

// The whole text must be a decimal number: strtol stopping at the start rejects an empty text, and
// stopping before the terminator rejects 80x. Both bounds are included.
bool isNumberIn(const char* text, long low, long high) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// The capacity counts the terminator and must be at least 1; a capacity of 4 cuts 50000 to 500.
void copyText(const std::string& text, char* target, int capacity) {
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// The release is what triggers the key's action, so the press alone would open nothing.
void pressKey(WindowHandle window, unsigned virtualKey) {
    onKeyDown(window, virtualKey);
    onKeyRelease(window, virtualKey);
}

} // namespace

// Options already stored stay changed when a later check fails, so the caller should use them only
// after a true result.
bool readStartOptions(int argc, char** argv, bool withPractice, StartOptions* options) {
    if (argc <= 1) {
        return true;
    }
    if (argc > 3) {
        return false;
    }
    const std::string name = argv[1];
    const char* value = argc > 2 ? argv[2] : nullptr;
    if (name == "--practice" && withPractice) {
        options->way = StartOptions::Way::Practice;
        if (value != nullptr) {
            if (!isNumberIn(value, 1, 3)) {
                return false;
            }
            // The range check above has already limited the value to 1 to 3, so atoi cannot fail
            // or overflow here.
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
        const std::string target = value;
        // The last colon splits host from port: example:6000 gives example and 6000. Without a
        // colon, substr takes the whole text as the host and the port keeps its default. A colon
        // with nothing after it fails the number check.
        const std::size_t colon = target.rfind(':');
        options->host = target.substr(0, colon);
        if (colon != std::string::npos) {
            options->port = target.substr(colon + 1);
            if (!isNumberIn(options->port.c_str(), 1, 65535)) {
                return false;
            }
        }
        // A target such as :6000 has a port but no host and is refused.
        return !options->host.empty();
    }
    return false;
}

const char* startOptionsUsage(bool withPractice) {
    return withPractice
               ? "usage: vorlix [--practice [STRENGTH] | --serve [PORT] | --connect HOST[:PORT]]\n"
                 "  STRENGTH of the computer opponent: 1 (a beginner beats it), 2 (default), or 3 "
                 "(plays chains)\n"
               : "usage: vorlix [--serve [PORT] | --connect HOST[:PORT]]\n";
}

void openStartConnection(WindowHandle window, const StartOptions& options, int practicePort) {
    switch (options.way) {
    case StartOptions::Way::Title:
        break;
    case StartOptions::Way::Serve:
        startAnswer = {true, "", options.port};
        pressKey(window, VK_F2);
        break;
    case StartOptions::Way::Connect:
        startAnswer = {true, options.host, options.port};
        pressKey(window, VK_F3);
        break;
    case StartOptions::Way::Practice:
        // Practice connects as a client to this machine, using the port passed in rather than
        // options.port.
        startAnswer = {true, "127.0.0.1", std::to_string(practicePort)};
        pressKey(window, VK_F3);
        break;
    }
    // An answer no dialog took is not left for a later one.
    startAnswer.given = false;
}

bool takeStartAnswer(char* hostText, int hostCapacity, char* portText, int portCapacity) {
    if (!startAnswer.given) {
        return false;
    }
    // Cleared on taking, so a dialog opened later in the same run is shown as usual.
    startAnswer.given = false;
    // A null hostText means the dialog asks for a port only; portText is written in either case
    // and must not be null.
    if (hostText != nullptr) {
        copyText(startAnswer.host, hostText, hostCapacity);
    }
    copyText(startAnswer.port, portText, portCapacity);
    return true;
}
