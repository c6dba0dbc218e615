// Fuzz target of the receive path: an arbitrary byte stream from the peer, cut into reads of
// arbitrary sizes (some of them failing, some finding nothing), reaches a Session on every screen
// and mode through its Link, over the loopback network of the fakes with a scripted Host. The
// game's own rules, versus handlers and event log run behind it.
//
// Input: byte 0 picks the screen, the mode and the level; then records of one length byte and
// that many bytes of stream, each record one send of the peer and the read it is met by. The
// length 255 is a read that fails, the length 0 a notification with nothing behind it.
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"
#include "tests/session_probe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const std::uint16_t Port = 50000;

// The peer: it reads whatever the Session answers, so that nothing piles up.
class Peer final : public SocketWatcher {
  public:
    explicit Peer(FakeSockets& net) : net_(net) {}
    void onSocketEvent(const SocketEvent& event) override {
        if (event.kind == SocketEventKind::Read) {
            std::uint8_t bytes[1024];
            while (net_.receive(event.socket, bytes, sizeof bytes) > 0) {
            }
        }
    }

  private:
    FakeSockets& net_;
};

void checkInvariants(const Session& session, const FakeSockets& net) {
    const SessionState& state = session.state();
    for (int c = 0; c < WellColumns; ++c) {
        if (state.opponentHeights[c] < 0 || state.opponentHeights[c] > WellRows) {
            std::abort();
        }
    }
    if (state.match.pendingRises < 0 || std::memchr(state.logText, '\0', LogTextSize) == nullptr ||
        net.callsOnClosedHandles() != 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    FakeSockets net;
    ScriptedHost host;
    Peer peer(net);
    Session session(host, net);

    // The Session serves, and the peer's connection is accepted as the loop would deliver it.
    if (SessionProbe::link(session).listen(Port, true).kind != LinkEventKind::Listening) {
        std::abort();
    }
    const SocketHandle remote = net.open(AddressFamily::IPv4);
    net.watch(remote, SocketSide::Client, &peer);
    net.connect(remote, ipv4Address(127, 0, 0, 1, Port));
    net.deliverAll();
    const SocketHandle accepted = session.link().peerSocket();
    if (accepted != net.peerOf(remote)) {
        std::abort();
    }

    static const Screen screens[] = {Screen::Title, Screen::LevelSelect, Screen::Playing,
                                     Screen::WaitingForOpponent, Screen::Finished};
    SessionState& state = SessionProbe::state(session);
    state.screen = screens[data[0] % 5];
    // PlayMode::Single, PlayMode::Server or PlayMode::Client.
    state.mode = static_cast<PlayMode>(1 + (data[0] / 5) % 3);
    state.match.level = data[0] % 5;
    state.opponentLevel = -1;
    SessionProbe::startGame(session);

    std::size_t at = 1;
    while (at < size) {
        std::size_t length = data[at++];
        const SocketEvent read{SocketSide::Server, accepted, SocketEventKind::Read, 0};
        if (length == 255) {
            net.failNext(FakeSockets::Op::Receive, SocketError::ConnectionReset);
            session.onSocketEvent(read);
        } else if (length == 0) {
            session.onSocketEvent(read);
        } else {
            length = length < size - at ? length : size - at;
            net.send(remote, data + at, static_cast<int>(length));
            at += length;
        }
        net.deliverAll();
        checkInvariants(session, net);
    }
    return 0;
}
