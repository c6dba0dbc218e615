// Fuzz target of the whole game core (the Session with its flow, versus handlers, connections,
// log, rules, Link and the view drawing its frames) under a scripted Host, over the loopback
// network of the fakes, driven by a sequence of events: ticks, keys, menu commands, bytes from the
// peer, the peer's orderly close or reset, clients arriving, connect results, dialog answers,
// events while a dialog or box is open, sends that are cut short or would block, failing socket
// calls, host names looked up and answered late, hosts of several addresses of both families, some
// slow and some failing, the time that passes for the Link's wake-ups and those addresses, reads
// with nothing to read and the delivery of the notifications owed. The peer is played by this file
// on the same network: it listens for the Session's connects, connects to the Session's server,
// sends the bytes it is given and reads everything the Session sends it.
//
// It stops the run (abort) when a handle is used after it was closed, when the bytes the peer
// received are not whole messages of known kinds in the order sent, or when a game invariant
// breaks.
//
// Input: byte 0 seeds the colours (the tick count), picks the command line's connection (its
// top two bits) and whether a server keeps listening when its client leaves (the next bit, as
// the computer opponent's does); then records of an operation byte and an argument byte; "the peer
// sends" is followed by that many bytes.
#include "game/options.h"
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"
#include "view/frame_painter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void fail(const char*) {
    std::abort();
}

// The ports the dialogs are answered with: the Session's own server's, one the peer keeps bound
// without listening (a server cannot bind it and a client is refused), and the peer's listener's.
enum : std::uint16_t { ServerPort = 50000, BusyPort = 1, PeerPort = 50001 };
// Dialogs and boxes opened inside one another's nested loops, at most.
enum : int { MaxNesting = 16 };

std::int32_t fieldAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[at]) |
                                     (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
}

// One connection of the peer's, and everything the Session sent on it.
struct Connection {
    Connection(SocketHandle made, bool isConnected) : socket(made), connected(isConnected) {}

    SocketHandle socket = INVALID_SOCKET;
    bool connected = false; // accepted, or its connect succeeded
    bool open = true;       // the peer has not closed it
    std::vector<std::uint8_t> received;
    std::size_t checked = 0; // the bytes of whole messages checked so far
};

// The other side of every connection.
class Peer final : public SocketWatcher {
  public:
    explicit Peer(FakeSockets& net) : net_(net) {
        busy_ = net_.open(AddressFamily::IPv4);
        net_.bindLoopbackAddress(busy_, BusyPort);
        listen(true);
    }

    void listen(bool open) {
        if (open && listener_ == INVALID_SOCKET) {
            listener_ = net_.open(AddressFamily::IPv4);
            if (listener_ == INVALID_SOCKET) {
                return;
            }
            if (net_.watch(listener_, SocketSide::Server, this) != 0 ||
                net_.bindAnyAddress(listener_, PeerPort) != 0 || net_.listen(listener_, 5) != 0) {
                net_.close(listener_);
                listener_ = INVALID_SOCKET;
            }
        } else if (!open && listener_ != INVALID_SOCKET) {
            net_.close(listener_);
            listener_ = INVALID_SOCKET;
        }
    }

    void connectTo(std::uint16_t port) {
        SocketHandle socket = net_.open(AddressFamily::IPv4);
        if (socket == INVALID_SOCKET) {
            return;
        }
        connections_.emplace_back(socket, false);
        if (net_.watch(socket, SocketSide::Client, this) != 0 ||
            (net_.connect(socket, ipv4Address(127, 0, 0, 1, port)) != 0 &&
             net_.lastError() != SocketError::WouldBlock)) {
            close(connections_.back(), false);
        }
    }

    // The newest connection that is made and still open.
    Connection* newest() {
        for (auto c = connections_.rbegin(); c != connections_.rend(); ++c) {
            if (c->open && c->connected) {
                return &*c;
            }
        }
        return nullptr;
    }

    void send(Connection& connection, const std::uint8_t* bytes, std::size_t count) {
        net_.send(connection.socket, bytes, static_cast<int>(count));
    }

    void close(Connection& connection, bool reset) {
        drain(connection);
        check(connection, nullptr);
        connection.open = false;
        if (reset) {
            net_.reset(connection.socket);
        } else {
            net_.shutdown(connection.socket);
            net_.close(connection.socket);
        }
    }

    void onSocketEvent(const SocketEvent& event) override {
        if (event.socket == listener_) {
            if (event.kind == SocketEventKind::Accept) {
                SocketHandle accepted = net_.accept(listener_);
                if (accepted == INVALID_SOCKET) {
                    return;
                }
                // A connect of the peer's own that settled against its own listener, whether or
                // not the peer has closed that end since: the peer plays the Session's other side
                // only, and lets both ends go.
                for (Connection& own : connections_) {
                    if (own.socket == net_.peerOf(accepted)) {
                        if (own.open) {
                            own.open = false;
                            net_.close(own.socket);
                        }
                        net_.close(accepted);
                        return;
                    }
                }
                connections_.emplace_back(accepted, true);
            }
            return;
        }
        Connection* connection = find(event.socket);
        if (connection == nullptr) {
            fail("an event of a socket the peer has closed");
        }
        switch (event.kind) {
        case SocketEventKind::Connect:
            if (event.error == 0) {
                connection->connected = true;
            } else {
                close(*connection, false);
            }
            break;
        case SocketEventKind::Read:
            drain(*connection);
            break;
        case SocketEventKind::Close:
            // The Session closed its end: the peer closes its own, as a program would.
            close(*connection, false);
            break;
        default:
            break;
        }
    }

    // Reads what every open connection holds and checks what the Session has sent so far.
    void checkAll(const Session& session) {
        for (Connection& connection : connections_) {
            if (connection.open) {
                drain(connection);
                check(connection, &session);
            }
        }
    }

  private:
    Connection* find(SocketHandle socket) {
        for (Connection& connection : connections_) {
            if (connection.socket == socket && connection.open) {
                return &connection;
            }
        }
        return nullptr;
    }

    void drain(Connection& connection) {
        if (!connection.open || !connection.connected) {
            return;
        }
        std::uint8_t bytes[1024];
        int count = 0;
        while ((count = net_.receive(connection.socket, bytes, sizeof bytes)) > 0) {
            connection.received.insert(connection.received.end(), bytes, bytes + count);
        }
    }

    // The bytes received must be whole wire messages of known kinds, one after another. What is
    // left over is the start of one message: the rest is still queued by the Session's Link, or
    // the Session's end was closed (session null: the connection is ending).
    void check(Connection& connection, const Session* session) {
        const std::vector<std::uint8_t>& bytes = connection.received;
        std::size_t& at = connection.checked;
        while (bytes.size() - at >= 4) {
            std::size_t size = 0;
            switch (fieldAt(bytes, at)) {
            case 4:
            case 8:
            case 32:
                size = 8;
                break;
            case 256:
                size = 12;
                if (at + 12 <= bytes.size() && fieldAt(bytes, at + 4) < 0) {
                    fail("a negative score sent");
                }
                break;
            case 1024:
                size = 36;
                break;
            default:
                fail("a message cut or out of order");
            }
            if (bytes.size() - at < size) {
                break;
            }
            at += size;
        }
        // A read that failed part way leaves the rest for the next drain.
        if (session == nullptr || at == bytes.size() || net_.unread(connection.socket) != 0) {
            return;
        }
        const SocketHandle sessionEnd = net_.peerOf(connection.socket);
        if (net_.isOpen(sessionEnd) && sessionEnd == session->link().peerSocket() &&
            session->link().outgoingBytesHeld() == 0) {
            fail("part of a message sent and the rest never queued");
        }
    }

    FakeSockets& net_;
    SocketHandle busy_ = INVALID_SOCKET;
    SocketHandle listener_ = INVALID_SOCKET;
    std::vector<Connection> connections_;
};

// One run of the program: the network it and its peer are on, its Host, and its Session. The
// program's end takes its sockets with it, and the peer starts again with the next program.
struct Program {
    FakeSockets net;
    ScriptedHost host;
    Peer peer{net};
    std::unique_ptr<Session> session;

    explicit Program(std::uint8_t start) {
        // Connects wait for the input to settle them, and so do lookups of names other than
        // addresses: one found on this machine, one never found, and one of three addresses, of
        // which the IPv6 one answers late and one IPv4 one fails after a while.
        net.holdConnects(true);
        HostAddresses friendAddresses;
        friendAddresses.add(ipv4Address(127, 0, 0, 1));
        net.addHost("friend.example", friendAddresses);
        const NetAddress slow = ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1});
        const NetAddress failing = ipv4Address(192, 0, 2, 1);
        net.scriptAddress(slow, 0, 400);
        net.scriptAddress(failing, SocketError::TimedOut, 300);
        HostAddresses farAddresses;
        farAddresses.add(failing);
        farAddresses.add(slow);
        farAddresses.add(ipv4Address(127, 0, 0, 2));
        net.addHost("far.example", farAddresses);
        host.setTickCount(start);
        session = std::make_unique<Session>(host, net);
        StartOptions options;
        options.connection = static_cast<StartConnection>(start >> 6);
        options.keepListening = (start & 0x20) != 0;
        session->start(options);
    }
    ~Program() {
        // The Session goes first: its Link closes what it holds through the network.
        session.reset();
    }
};

std::unique_ptr<Program> program;
FramePainter* painter = nullptr;

void checkInvariants() {
    const Session& session = *program->session;
    const SessionState& state = session.state();
    for (int c = 0; c < WellColumns; ++c) {
        if (state.opponentHeights[c] < 0 || state.opponentHeights[c] > WellRows) {
            fail("an opponent height outside the well");
        }
    }
    if (state.match.pendingRises < 0 || state.match.score < 0 || state.match.chain < 0 ||
        state.match.chain > (1 << 30)) {
        fail("a count out of its range");
    }
    if (std::memchr(state.logText, '\0', LogTextSize) == nullptr) {
        fail("the log has lost its end");
    }
    if (session.link().outgoingBytesHeld() > OutgoingBound) {
        fail("the outgoing queue passed its bound");
    }
    if (program->host.timerRunning() != (state.screen == Screen::Playing)) {
        fail("the timer runs off the Playing screen, or stands still on it");
    }
    if (program->net.callsOnClosedHandles() != 0) {
        fail("a handle used after it was closed");
    }
    program->peer.checkAll(session);
}

// The frames the Session asked for are drawn, as a front end draws them.
void drawAskedForFrames() {
    if (program->host.takeRepaints() + program->host.takeFramesPresented() > 0) {
        painter->drawIfChanged(program->session->frameInputs());
    }
}

// The operations the input is read as.
const std::uint8_t* input = nullptr;
std::size_t inputSize = 0;
std::size_t at = 0;
int nesting = 0;

void runOperations(int count);

// Runs the next operations inside a dialog's or box's nested loop.
std::function<void()> nestedOperations(int count) {
    return [count] {
        if (nesting < MaxNesting) {
            ++nesting;
            runOperations(count);
            --nesting;
        }
    };
}

void runOne() {
    // Once the program is ending, a nested loop runs nothing more.
    if (nesting > 0 && program->host.quitRequested()) {
        return;
    }
    if (at + 2 > inputSize) {
        at = inputSize;
        return;
    }
    const std::uint8_t operation = input[at] % 16;
    const std::uint8_t argument = input[at + 1];
    at += 2;
    static const Key keys[] = {Key::F1, Key::F2,   Key::F3,   Key::Escape, Key::Space,
                               Key::Up, Key::Down, Key::Left, Key::Right,  Key::Enter};
    Session& session = *program->session;
    FakeSockets& net = program->net;
    Peer& peer = program->peer;
    Connection* connected = peer.newest();
    const SocketHandle sessionPeer = session.link().peerSocket();
    switch (operation) {
    case 0:
        for (int tick = 0; tick < 1 + argument % 8; ++tick) {
            session.onTick();
            drawAskedForFrames();
        }
        break;
    case 1:
        session.onKeyRelease(keys[argument % 10]);
        break;
    case 2:
        session.onCommand(static_cast<Command>(argument % 7));
        break;
    case 3: {
        std::size_t length = argument;
        if (length > inputSize - at) {
            length = inputSize - at;
        }
        if (connected != nullptr) {
            peer.send(*connected, input + at, length);
        }
        at += length;
        break;
    }
    case 4:
    case 5:
        if (connected != nullptr) {
            peer.close(*connected, operation == 5);
        }
        break;
    case 6:
        peer.connectTo(session.link().serverPort());
        break;
    case 7:
        // The peer's listener is there or not when the connects under way settle.
        peer.listen(argument % 3 != 0);
        net.completeConnects();
        break;
    case 8: {
        static const char* const hosts[] = {"127.0.0.1",      "nowhere.invalid", "friend.example",
                                            "nobody.example", "far.example",     "[::1]"};
        static const char* const ports[] = {"50000", "1", "50001"};
        ScriptedHost::DialogAnswer answer;
        answer.ok = argument % 4 != 0;
        answer.host = hosts[(((argument >> 2) % 2) + 2 * ((argument >> 6) & 3)) % 6];
        answer.port = ports[(argument >> 3) % 3];
        if (argument >> 5 != 0) {
            answer.whileOpen = nestedOperations(argument >> 5);
        }
        program->host.answerDialog(answer);
        break;
    }
    case 9:
        program->host.whileNextBoxOpen(nestedOperations(1 + argument % 4));
        break;
    case 10: {
        static const std::size_t rooms[] = {FakeSockets::Unlimited, 1, 0};
        std::size_t room = rooms[argument % 3];
        if (room == 1) {
            room = 1 + (argument >> 2) % 16;
        }
        net.setSendRoom(sessionPeer, room);
        break;
    }
    case 11:
        net.setSendRoom(sessionPeer, FakeSockets::Unlimited);
        break;
    case 12: {
        // A notification with nothing behind it, as a system may give.
        const SocketSide side =
            sessionPeer == session.link().clientSocket() ? SocketSide::Client : SocketSide::Server;
        session.onSocketEvent({side, sessionPeer, SocketEventKind::Read, 0});
        break;
    }
    case 13:
        if (argument < 128) {
            for (int event = 0; event < 1 + argument % 8 && net.deliver(); ++event) {
                drawAskedForFrames();
            }
        } else {
            net.deliverAll(10000);
        }
        break;
    case 14: {
        using Op = FakeSockets::Op;
        static const Op ops[] = {Op::Startup,      Op::Open,   Op::Watch,   Op::BindAny,
                                 Op::BindLoopback, Op::Listen, Op::Accept,  Op::Resolve,
                                 Op::Connect,      Op::Send,   Op::Receive, Op::WakeAfter};
        static const int codes[] = {SocketError::ConnectionReset,  SocketError::NoBuffers,
                                    SocketError::Invalid,          SocketError::NetworkDown,
                                    SocketError::AddressInUse,     SocketError::HostNotFound,
                                    SocketError::ConnectionAborted};
        net.failNext(ops[argument % 12], codes[(argument >> 4) % 7]);
        break;
    }
    case 15:
        if (argument < 128) {
            // The lookups under way are answered, late, whatever happened meanwhile.
            net.answerLookups();
        } else {
            // Time passes: up to a second, for the wake-ups and the slow addresses.
            net.advance(static_cast<unsigned>(argument - 128) * 8);
        }
        break;
    default:
        break;
    }
    drawAskedForFrames();
    checkInvariants();
    if (nesting == 0 && program->host.quitRequested()) {
        // The program has ended: it starts again, with nothing left open.
        program.reset();
        program = std::make_unique<Program>(argument);
        painter->invalidate();
    }
}

void runOperations(int count) {
    for (int i = 0; i < count && at < inputSize; ++i) {
        runOne();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FramePainter framePainter;
    painter = &framePainter;
    painter->invalidate();
    input = data;
    inputSize = size;
    at = size > 0 ? 1 : 0;
    nesting = 0;
    program = std::make_unique<Program>(size > 0 ? data[0] : 1);
    drawAskedForFrames();
    while (at < inputSize) {
        runOne();
    }
    program.reset();
    return 0;
}
