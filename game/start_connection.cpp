// The connection of the command line, opened as the keys and dialogs of the title open it.
#include "platform/start_connection.h"

#include "platform/main_window.h"

#include <cstdio>
#include <cstring>

namespace {

// The answer the next settings dialog gives; a plain buffer, as the command line's texts are.
struct StartAnswer {
    bool given = false;
    char host[sizeof StartOptions{}.host] = "";
    char port[sizeof StartOptions{}.port] = "";
};

StartAnswer startAnswer;

void copyText(const char* text, char* target, int capacity) {
    if (capacity <= 0) {
        return;
    }
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(capacity - 1)) {
        length = static_cast<std::size_t>(capacity - 1);
    }
    std::memcpy(target, text, length);
    target[length] = '\0';
}

void pressKey(Session& session, WindowHandle window, Key key) {
    onKeyDown(session, window, key);
    onKeyRelease(session, window, key);
}

} // namespace

void openStartConnection(Session& session, WindowHandle window, const StartOptions& options,
                         int practicePort) {
    startAnswer.given = true;
    copyText(options.host, startAnswer.host, sizeof startAnswer.host);
    copyText(options.port, startAnswer.port, sizeof startAnswer.port);
    switch (options.connection) {
    case StartConnection::None:
        break;
    case StartConnection::Serve:
        pressKey(session, window, Key::F2);
        break;
    case StartConnection::Connect:
        pressKey(session, window, Key::F3);
        break;
    case StartConnection::Practice:
        copyText("127.0.0.1", startAnswer.host, sizeof startAnswer.host);
        std::snprintf(startAnswer.port, sizeof startAnswer.port, "%d", practicePort);
        pressKey(session, window, Key::F3);
        break;
    }
    // An answer no dialog took is not left for a later one.
    startAnswer.given = false;
}

bool takeStartAnswer(char* hostText, int hostCapacity, char* portText, int portCapacity) {
    if (!startAnswer.given) {
        return false;
    }
    startAnswer.given = false;
    if (hostText != nullptr) {
        copyText(startAnswer.host, hostText, hostCapacity);
    }
    copyText(startAnswer.port, portText, portCapacity);
    return true;
}
