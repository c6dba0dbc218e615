// The computer opponent inside the desktop program: its Session, its host, and what it does.
#include "cpu/practice_seat.h"

#include <cstring>

namespace {

enum : int {
    PracticeLevel = 2, // the level it chooses: NORMAL
};

} // namespace

PracticeSeat::PracticeSeat(Sockets& sockets, int strength, std::uint32_t seed)
    : session_(*this, sockets), clockMs_(seed),
      computer_(session_, ::strength(strength), seed, PracticeLevel) {}

int PracticeSeat::start(long long nowMs) {
    StartOptions options;
    options.connection = StartConnection::Serve;
    std::strcpy(options.port, "0");
    options.serveOnLoopbackOnly = true;
    session_.start(options);
    computer_.begin(nowMs);
    if (ended_ || std::strstr(session_.state().logText, "listen OK") == nullptr) {
        ended_ = true;
        return 0;
    }
    return session_.link().serverPort();
}

long long PracticeSeat::keyDueAt() const {
    return ended_ ? -1 : computer_.keyDueAt();
}

void PracticeSeat::onKeyTime(long long nowMs) {
    if (!ended_) {
        computer_.onKeyTime(nowMs);
    }
}

void PracticeSeat::onTick(long long nowMs) {
    if (ended_) {
        return;
    }
    clockMs_ = nowMs;
    session_.onTick();
    const bool connected = session_.link().peerAccepted();
    if (connected_ && !connected) {
        // The player left: the seat serves nobody else.
        ended_ = true;
        return;
    }
    connected_ = connected;
    computer_.see(nowMs);
    computer_.act(nowMs, connected);
}
