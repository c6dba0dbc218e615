// One side's versus link: its sockets, and the receive buffers and outgoing queues of its
// connections. It does the socket work of listening, accepting,
// connecting, sending, receiving and closing, and reports what came of it as LinkEvent values;
// the Session turns them into log lines, boxes and screens.
#pragma once

#include "net/codec.h"
#include "seam/address.h"
#include "seam/sockets.h"
#include "seam/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

enum : int { ReceiveBuffers = 4, OutgoingQueues = 4 };

// The incomplete tail of one connection's reads.
struct ReceiveBuffer {
    SocketHandle socket = 0;
    MessageReader reader;
};

// The bytes of whole messages that a connection could not send yet, oldest first. A message is
// queued whole or sent whole, so the peer never sees one cut or out of order.
struct OutgoingQueue {
    SocketHandle socket = INVALID_SOCKET;
    std::vector<unsigned char> bytes;
    std::size_t sent = 0; // bytes at the front already handed to the socket
};

// The step of the link's work that a failure happened at. The steps of listen() and connect()
// run in this order, so a failure at one tells that every earlier step of the same call passed.
enum class LinkStep : std::uint8_t {
    Startup,
    MakeSocket,
    Watch, // registering the new listening or client socket for its notifications
    Bind,
    Listen,
    Resolve,
    Connect,
    Accept,
    WatchAccepted, // registering an accepted connection for its notifications
    Receive,
};

enum class LinkEventKind : std::uint8_t {
    Listening,          // listen() made, bound and opened its socket
    LookingUp,          // connect() is looking the host up; a LookedUp event ends it
    LookedUp,           // the host was looked up: what follows is what connect() goes on to
    Connecting,         // connect() is under way; a Connected or Failed event ends it
    Accepted,           // a client was accepted and is the peer now
    SecondClientClosed, // a client came while one is playing, and was closed at once
    Connected,          // the client's connection is made
    Closed,             // the peer closed the connection; the link still holds its sockets
    Failed,             // step and code tell where and why
    Message,            // a whole message arrived from the peer
    QueueOverflow,      // the peer stopped reading: the outgoing bytes passed their bound
};

struct LinkEvent {
    LinkEventKind kind = LinkEventKind::Failed;
    SocketSide side = SocketSide::Server;
    SocketHandle socket = INVALID_SOCKET;
    LinkStep step = LinkStep::Startup;
    int code = 0; // the socket layer's error code of a failure; 0 if it gave none
    Message message = {};
    NetAddress address = {}; // Connected: the address that answered

    bool operator==(const LinkEvent&) const = default;
};

// What a connection may hold back for a peer that reads slowly: about a minute of play. A peer
// that lets more pile up has stopped reading.
inline constexpr std::size_t OutgoingBound = 64 * 1024;

// How long a connect waits on one address before it tries the next one as well: the first to
// answer is kept, so a host whose first address never answers is still reached at once.
inline constexpr unsigned NextAddressDelayMs = 250;

// The socket handles start at 0, and no socket is ever 0 (descriptors below 3 are never sockets,
// Winsock never hands out 0), so 0 means "never opened"; a closed one is INVALID_SOCKET.
class Link {
  public:
    // Works through the sockets; the readiness of every socket it opens goes to the watcher, which
    // hands it back to onSocketEvent.
    Link(Sockets& sockets, SocketWatcher& watcher);
    // Closes whatever it still holds.
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Starts the server on the port, on the loopback addresses alone (127.0.0.1, and ::1 beside
    // it where the system has IPv6: out of other machines' reach, for the practice opponent) or
    // on every address of the machine, IPv6 and IPv4 (IPv4 alone where the system has no IPv6):
    // Listening, or Failed at the step that failed, with the socket it made closed.
    LinkEvent listen(std::uint16_t port, bool loopbackOnly);
    // Starts the client's connection to every address of the host in turn, IPv6 first and the
    // families taking turns, each one NextAddressDelayMs after the one before while that one is
    // under way, or at once when it fails; the first to connect is the connection and the others
    // are closed. Gives Connected at once, Connecting, or Failed at the step that failed, with the
    // sockets it made closed; a connect fails only when every address has. A made or started
    // connection is the peer. A host that takes the system time to look up gives LookingUp, and
    // the loop goes on: its Resolved event then reports LookedUp, followed by what connect()
    // gives after its lookup. An IPv6 address may be written in brackets, "[2001:db8::1]".
    LinkEvent connect(const char* hostText, std::uint16_t port);

    // Whether the notification names a socket the link holds for that side; one still queued for
    // a socket closed since names nothing held now, and is dropped.
    bool holds(const SocketEvent& event) const;
    // Does the work of a held socket's notification and appends what came of it: the messages
    // of a read (or its failure), an accept's outcome, the connect's outcome, the peer's close.
    // A failed connect closes the client socket first.
    void onSocketEvent(const SocketEvent& event, std::vector<LinkEvent>& events);

    // Sends one whole message to the peer's connection. What the socket cannot take now waits in
    // the connection's outgoing queue, in order, and goes out on the Write event. With no peer
    // connection open nothing is sent. Appends QueueOverflow when the queue passed its bound (or
    // none was free); the connection stays open for the caller to close.
    void send(const Message& message, std::vector<LinkEvent>& events);
    void send(const void* bytes, int count, std::vector<LinkEvent>& events);
    // The bytes waiting in the peer connection's outgoing queue, and the bytes the queue keeps in
    // memory for them.
    std::size_t outgoingBytesHeld() const;
    std::size_t outgoingBytesKept() const;
    // Reads what the peer connection has and appends its whole messages, or a Receive failure.
    void receive(std::vector<LinkEvent>& events);

    // Closes the listening socket and the accepted connection; a stop with no server running
    // leaves closed handles alone.
    void stopServer();
    // Closes the accepted connection alone: the listening socket stays open and the next client
    // it accepts is the peer.
    void closeAccepted();
    void closeClient();
    // Whether the socket is still one of the link's open peer connections.
    bool holdsPeer(SocketHandle socket) const;
    // Forgets the bytes kept from the connection's reads.
    void forgetReceivedBytes(SocketHandle socket);

    // What the link holds, for the game to look at: 0 never opened, INVALID_SOCKET closed.
    SocketHandle peerSocket() const { return peerSocket_; } // the accepted or the client one
    SocketHandle clientSocket() const { return clientSocket_; }
    SocketHandle listenSocket() const { return listenSocket_; }
    SocketHandle acceptedSocket() const { return acceptedSocket_; }
    // Whether a client was accepted and is still held (closed by stopServer only).
    bool peerAccepted() const { return peerAccepted_; }
    // The port the server was last started on; for port 0 the one the system chose.
    std::uint16_t serverPort() const { return serverPort_; }

  private:
    // One connect under way to one of the host's addresses.
    struct Attempt {
        SocketHandle socket;
        NetAddress address;
    };

    void receiveFrom(SocketHandle socket, std::vector<LinkEvent>& events);
    LinkEvent connectToAddresses(const HostAddresses& found, std::uint16_t port);
    LinkEvent attemptNext(SocketHandle made);
    void noteAttemptError(int code);
    void dropAttempt(SocketHandle socket);
    void keepAttempt(SocketHandle socket);
    void attemptWon(SocketHandle socket);
    void closeAttempts();
    bool isAttempt(SocketHandle socket) const;
    void listenOnIPv6Loopback();
    OutgoingQueue* outgoingOf(SocketHandle socket);
    ReceiveBuffer* bufferFor(SocketHandle socket);
    void flushQueue(OutgoingQueue* queue);
    void closeHeldSocket(SocketHandle& socket);
    std::optional<LinkEvent> openWatched(SocketHandle& socket, SocketSide side,
                                         AddressFamily family);

    Sockets& sockets_;
    SocketWatcher& watcher_;
    SocketHandle peerSocket_ = 0;
    SocketHandle clientSocket_ = 0;
    SocketHandle listenSocket_ = 0;
    SocketHandle acceptedSocket_ = 0;
    bool peerAccepted_ = false;
    std::uint16_t serverPort_ = 0;
    std::uint16_t lookUpPort_ = 0; // the port to connect to once the host is looked up
    // A loopback-only server's second listening socket, on ::1.
    SocketHandle loopbackIPv6Socket_ = 0;
    // The client's addresses in the order they are tried, the next one to try, the attempts
    // under way (oldest first; the oldest is clientSocket_), and the error a failure shows.
    HostAddresses toTry_;
    int nextToTry_ = 0;
    std::vector<Attempt> attempts_;
    int attemptError_ = 0;
    NetAddress connectedAddress_;
    // Sockets a second listen or connect left open, as the game leaves them.
    std::vector<SocketHandle> leftOpen_;
    ReceiveBuffer receiveBuffers_[ReceiveBuffers];
    OutgoingQueue outgoingQueues_[OutgoingQueues];
};
