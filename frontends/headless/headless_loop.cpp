// The headless front end's loop: socket readiness from poll(), and the settings dialogs that
// answer from a script while ticks and socket notifications go on under them.
#include "platform/frontend.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"
#include "platform/posix/async_sockets.h"
#include "platform/posix/clock.h"
#include "platform/start_connection.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

namespace {

// One wait on the watched descriptors; hands what it saw to the socket layer.
void pollOnce(int timeoutMs) {
    SocketWatch watches[MaxSocketWatches];
    int count = currentSocketWatches(watches, MaxSocketWatches);
    pollfd descriptors[MaxSocketWatches];
    for (int i = 0; i < count; ++i) {
        descriptors[i] = {watches[i].descriptor, watches[i].pollEvents, 0};
    }
    if (poll(descriptors, static_cast<nfds_t>(count), timeoutMs) <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (descriptors[i].revents != 0) {
            socketReady(descriptors[i].fd, descriptors[i].revents);
        }
    }
}

int millisecondsLeft(long long deadline) {
    long long left = deadline - monotonicMilliseconds();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Takes the next scripted answer and runs the dialog's nested loop; IDCANCEL when none is left.
DialogAnswer openDialog() {
    DialogAnswer answer{IDCANCEL, "", "", 0, 0};
    headlessTakeDialogAnswer(&answer);
    for (int i = 0; i < answer.ticksWhileOpen; ++i) {
        headlessTick();
    }
    if (answer.pumpMsWhileOpen > 0) {
        long long deadline = monotonicMilliseconds() + answer.pumpMsWhileOpen;
        while (millisecondsLeft(deadline) > 0) {
            headlessPump(millisecondsLeft(deadline));
        }
    }
    return answer;
}

void copyText(char* target, int capacity, const std::string& text) {
    if (capacity <= 0) {
        return;
    }
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

} // namespace

int headlessPump(int timeoutMs) {
    long long deadline = monotonicMilliseconds() + timeoutMs;
    int delivered = headlessDeliverPending();
    while (delivered == 0) {
        int left = millisecondsLeft(deadline);
        pollOnce(left);
        delivered += headlessDeliverPending();
        if (left == 0) {
            break;
        }
    }
    return delivered;
}

bool headlessPumpUntil(bool (*done)(), int timeoutMs) {
    long long deadline = monotonicMilliseconds() + timeoutMs;
    while (!done()) {
        int left = millisecondsLeft(deadline);
        if (left == 0) {
            return done();
        }
        headlessPump(std::min(left, 10));
    }
    return true;
}

int runServerDialog(char* portText, int portCapacity) {
    if (takeStartAnswer(nullptr, 0, portText, portCapacity)) {
        return IDOK; // answered from the command line, and not shown
    }
    headlessCountDialog(true);
    DialogAnswer answer = openDialog();
    if (answer.result != IDOK) {
        return IDCANCEL;
    }
    copyText(portText, portCapacity, answer.first);
    return IDOK;
}

int runClientDialog(char* hostText, int hostCapacity, char* portText, int portCapacity) {
    if (takeStartAnswer(hostText, hostCapacity, portText, portCapacity)) {
        return IDOK; // answered from the command line, and not shown
    }
    headlessCountDialog(false);
    DialogAnswer answer = openDialog();
    if (answer.result != IDOK) {
        return IDCANCEL;
    }
    copyText(hostText, hostCapacity, answer.first);
    copyText(portText, portCapacity, answer.second);
    return IDOK;
}
