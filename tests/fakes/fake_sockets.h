// An in-process loopback network behind the socket interface, for tests and fuzzers: one object
// is the whole network, and every Link or Session in the process that is given it reaches the
// others' listening sockets through it, each with its own watcher.
//
// What it models: a listening socket takes connections on its port, for the family and addresses
// it is bound to (an IPv6 socket bound to every address takes IPv4 too); connect() to a port
// nobody listens on for the address's family fails with a Connect event carrying
// SocketError::ConnectionRefused; a connected pair carries bytes in order, each send landing in
// the other end's receive buffer; a shutdown or close is seen by the other end as a Close event
// once the bytes before it have been read. Names resolve without a resolver: "localhost" and names
// under it (::1 and 127.0.0.1), and IPv4 and IPv6 addresses, are known at once (every address is
// this machine); names under "invalid" fail with SocketError::HostNotFound. The network keeps a
// clock of its own, which only advance() moves: wake-ups fall due on it, and so do connects to
// addresses scripted to answer late or to fail.
//
// Events are posted as the seam describes them (Read once until the next receive, Accept once
// until the next accept, Write once a connected socket can send and again once room comes after a
// send that would have blocked, Connect, Close once) and handed over only by deliver() and
// deliverAll(), never from inside a call. An event of a socket closed or watched anew since it
// was posted is never delivered. Handles count up from the first one and are never reused.
#pragma once

#include "seam/sockets.h"
#include "seam/types.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Test failures print an event by its fields.
void PrintTo(const SocketEvent& event, std::ostream* out);

class FakeSockets final : public Sockets {
  public:
    // The operations of the interface, as the record of calls names them. Watch with a null
    // watcher is recorded as Unwatch.
    enum class Op : std::uint8_t {
        Startup,
        Open,
        Watch,
        Unwatch,
        BindAny,
        BindLoopback,
        Listen,
        Accept,
        Resolve,
        Connect,
        WakeAfter,
        Send,
        Receive,
        Shutdown,
        Close,
    };
    struct Call {
        Op op;
        SocketHandle socket; // INVALID_SOCKET for Startup, Open and Resolve

        bool operator==(const Call&) const = default;
    };
    // A connect as it was called: the socket, the address and the network's time of the call.
    struct ConnectCall {
        SocketHandle socket;
        NetAddress address;
        unsigned at;

        bool operator==(const ConnectCall&) const = default;
    };
    // What a send may hand over when no limit was set.
    static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

    explicit FakeSockets(SocketHandle firstHandle = 3) : nextHandle_(firstHandle) {}
    FakeSockets(const FakeSockets&) = delete;
    FakeSockets& operator=(const FakeSockets&) = delete;

    int startup() override;
    SocketHandle open(AddressFamily family) override;
    int watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) override;
    int bindAnyAddress(SocketHandle socket, std::uint16_t port) override;
    int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) override;
    int listen(SocketHandle socket, int backlog) override;
    SocketHandle accept(SocketHandle socket) override;
    int resolve(SocketHandle socket, const char* hostText, HostAddresses* found) override;
    std::uint16_t localPort(SocketHandle socket) override;
    int connect(SocketHandle socket, const NetAddress& address) override;
    int wakeAfter(SocketHandle socket, unsigned milliseconds) override;
    int send(SocketHandle socket, const void* bytes, int count) override;
    int receive(SocketHandle socket, void* bytes, int capacity) override;
    int shutdown(SocketHandle socket) override;
    int close(SocketHandle socket) override;
    int lastError() override { return lastError_; }

    // Hands the oldest posted event to its watcher; false when none was waiting.
    bool deliver();
    // Delivers until none is waiting, or limit events were delivered (a pair of programs that
    // keep answering each other would go on for ever); returns how many were.
    int deliverAll(int limit = 100000);
    std::size_t posted() const { return posted_.size(); }
    // The events waiting, oldest first, for tests that look at what is owed before delivering.
    std::vector<SocketEvent> postedEvents() const;

    // The next call of the operation fails with the code: startup returns it, resolve returns 0,
    // open and accept INVALID_SOCKET, the others SOCKET_ERROR; lastError() gives the code. The
    // call is recorded and does nothing else.
    void failNext(Op op, int code);
    // How many bytes sends on the socket hand over from now on before they would block; a send
    // that finds no room fails with SocketError::WouldBlock and is owed a Write event, posted once
    // room is given again.
    void setSendRoom(SocketHandle socket, std::size_t bytes);
    // While set, a connect stays under way (sends on it fail with SocketError::NotConnected)
    // until completeConnects(), which settles each against the listeners there are by then.
    void holdConnects(bool hold) { holdConnects_ = hold; }
    void completeConnects();
    // A connect returns 0 at once instead of SocketError::WouldBlock (its Connect event still
    // follows), as a connect that completes at once does.
    void setConnectsCompleteAtOnce(bool atOnce) { connectAtOnce_ = atOnce; }
    // Names other than reserved ones and dotted addresses are looked up in the background: each
    // lookup waits, as a resolver that never answers keeps it, until answerLookups() posts its
    // Resolved event (the address given with addHost, or SocketError::HostNotFound). A lookup
    // of a socket closed or unwatched since is dropped. Returns how many were answered.
    void addHost(const std::string& name, const HostAddresses& addresses) {
        hosts_[name] = addresses;
    }
    int answerLookups();
    std::size_t lookupsWaiting() const { return lookups_.size(); }
    // Connects to the address (any port) settle once the milliseconds have passed on the
    // network's clock after the call, each with the code: 0 reaches the port's listener as any
    // address does (or is refused where none listens), another code is the Connect event's
    // failure. Milliseconds 0 settle as connects to other addresses do.
    void scriptAddress(const NetAddress& address, int code, unsigned milliseconds);
    // Moves the network's clock on by the milliseconds, posting, in the order they fall due, the
    // wake-ups and the settling of scripted connects that come due meanwhile.
    void advance(unsigned milliseconds);
    unsigned now() const { return now_; }
    // Whether the socket has a wake-up waiting, and when it falls due.
    bool wakeUpWaiting(SocketHandle socket, unsigned* due = nullptr) const;
    // A machine with no IPv6: opening an IPv6 socket fails with SocketError::FamilyNotSupported.
    void setWithoutIPv6(bool without) { withoutIPv6_ = without; }
    // Every connect called so far, in order.
    const std::vector<ConnectCall>& connects() const { return connects_; }
    // Closes the socket abortively: the other end loses what it had not read, and its receive
    // fails and its Close event carries SocketError::ConnectionReset.
    void reset(SocketHandle socket);

    // Every call made so far, in order, and how many named the operation and socket.
    const std::vector<Call>& calls() const { return calls_; }
    int callsOf(Op op, SocketHandle socket) const;
    // Calls that named a handle already closed: a held handle used after its close.
    int callsOnClosedHandles() const { return callsOnClosed_; }
    // Whether the socket is open, and the bytes that reached it and were not received yet.
    bool isOpen(SocketHandle socket) const;
    // The other end of the socket's connection; INVALID_SOCKET while it waits to be accepted,
    // or for a socket that was never connected.
    SocketHandle peerOf(SocketHandle socket) const;
    std::size_t unread(SocketHandle socket) const;
    // The handle the next open() or accept() gives.
    SocketHandle nextHandle() const { return nextHandle_; }

  private:
    enum class State : std::uint8_t { Fresh, Listening, Connecting, Connected, Failed };
    // What a bound socket takes of one family's addresses.
    enum class Reach : std::uint8_t { None, Loopback, Every };
    struct Socket {
        SocketHandle handle = INVALID_SOCKET; // INVALID_SOCKET while waiting to be accepted
        State state = State::Fresh;
        AddressFamily family = AddressFamily::IPv4;
        Reach reach[2] = {Reach::None, Reach::None}; // [0] IPv4, [1] IPv6
        bool open = true;
        SocketWatcher* watcher = nullptr;
        SocketSide side = SocketSide::Server;
        std::uint16_t port = 0;
        bool bound = false;
        int peer = -1; // the other end of a connection
        NetAddress connectTo;
        unsigned settleAt = 0; // a scripted connect settles at this time
        int settleCode = 0;    // with this code
        bool settleScripted = false;
        bool wakeUp = false; // a wake-up is waiting, due at wakeAt
        unsigned wakeAt = 0;
        std::deque<int> backlog; // ends waiting to be accepted
        std::deque<std::uint8_t> inbound;
        bool shutDown = false; // this end sends and receives no more
        bool peerGone = false; // the other end shut down or closed: no bytes come after these
        int resetCode = 0;     // the connection was reset: receives fail with this
        int connectError = -1; // a Connect event is owed with this code (0: connected)
        std::size_t sendRoom = Unlimited;
        bool readPosted = false;
        bool acceptPosted = false;
        bool closePosted = false;
        bool writeWanted = false;
    };
    struct Posted {
        int socket;
        SocketEvent event;
    };
    struct Lookup {
        int socket;
        std::string host;
    };

    // Records the call and gives the index of its open socket, or -1 with the last error set: a
    // scripted failure, or a handle that names no open socket (counted when it was closed).
    int begin(Op op, SocketHandle socket);
    // Records a call that names no socket; false with the last error set for a scripted failure.
    bool beginUnnamed(Op op);
    int fail(int code);
    int bindTo(Op op, SocketHandle socket, std::uint16_t port, bool loopback);
    void settleConnect(int index);
    void settleScripted(int index);
    // The socket closes: its queued events go, and the other end of its connection (or every
    // connection waiting in its backlog) hears of it, as a reset when resetCode is not 0.
    void closeIndex(int index, int resetCode);
    void dropPosted(int index);
    // Posts whatever the socket's state makes due now, as a poll of it would find.
    void refresh(int index);
    void post(int index, SocketEventKind kind, int error);

    std::vector<Socket> sockets_; // never shrinks: an index names one socket for good
    std::map<SocketHandle, int> byHandle_;
    std::deque<Posted> posted_;
    std::vector<Lookup> lookups_;
    std::map<std::string, HostAddresses> hosts_;
    struct Script {
        NetAddress address;
        int code;
        unsigned milliseconds;
    };
    std::vector<Script> scripts_;
    std::vector<ConnectCall> connects_;
    unsigned now_ = 0;
    bool withoutIPv6_ = false;
    std::map<Op, int> failures_;
    std::vector<Call> calls_;
    SocketHandle nextHandle_;
    std::uint16_t nextEphemeralPort_ = 49152;
    int lastError_ = 0;
    int callsOnClosed_ = 0;
    bool holdConnects_ = false;
    bool connectAtOnce_ = false;
};
