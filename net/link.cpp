// One side's versus link over the socket interface it is given.
#include "net/link.h"

#include <optional>
#include <string>

namespace {

bool isOpen(SocketHandle socket) {
    return socket != 0 && socket != INVALID_SOCKET;
}

LinkEvent eventOf(LinkEventKind kind, SocketSide side, SocketHandle socket) {
    LinkEvent event;
    event.kind = kind;
    event.side = side;
    event.socket = socket;
    return event;
}

LinkEvent failure(SocketSide side, SocketHandle socket, LinkStep step, int code) {
    LinkEvent event = eventOf(LinkEventKind::Failed, side, socket);
    event.step = step;
    event.code = code;
    return event;
}

// The host's addresses in the order a connect tries them: IPv6 first, then the families taking
// turns, each family's in the order the system gave, all on the port.
HostAddresses connectOrder(const HostAddresses& found, std::uint16_t port) {
    HostAddresses ordered;
    int next[2] = {0, 0}; // the next of each family to take: [0] IPv6, [1] IPv4
    const AddressFamily families[2] = {AddressFamily::IPv6, AddressFamily::IPv4};
    for (int turn = 0; ordered.count < found.count; turn = 1 - turn) {
        int& at = next[turn];
        while (at < found.count && found.address[at].family != families[turn]) {
            ++at;
        }
        if (at < found.count) {
            ordered.address[ordered.count] = found.address[at++];
            ordered.address[ordered.count++].port = port;
        }
    }
    return ordered;
}

// Whether a connect's failure says only that this machine has no way to the address's family
// (no IPv6 at all, or no route for it), and so nothing of the server.
bool saysNothingOfTheServer(int code) {
    return code == SocketError::FamilyNotSupported || code == SocketError::NetworkUnreachable ||
           code == SocketError::AddressNotAvailable || code == SocketError::NetworkDown;
}

// The host text with the brackets of an IPv6 address taken off: "[::1]" is "::1".
std::string withoutBrackets(const char* hostText) {
    std::string host = hostText != nullptr ? hostText : "";
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return host;
}

} // namespace

OutgoingQueue* Link::outgoingOf(SocketHandle socket) {
    for (OutgoingQueue& queue : outgoingQueues_) {
        if (queue.socket == socket && isOpen(socket)) {
            return &queue;
        }
    }
    return nullptr;
}

// Sends what the queue holds until it is empty or the socket would block; a Write event follows
// a send that would block. Any other failure leaves the bytes for the close that follows it.
void Link::flushQueue(OutgoingQueue* queue) {
    while (queue->sent < queue->bytes.size()) {
        int left = static_cast<int>(queue->bytes.size() - queue->sent);
        int sent = sockets_.send(queue->socket, queue->bytes.data() + queue->sent, left);
        if (sent <= 0) {
            break;
        }
        queue->sent += static_cast<std::size_t>(sent > left ? left : sent);
    }
    if (queue->sent < queue->bytes.size()) {
        // What went out is let go of at once: a peer that reads steadily but keeps the socket
        // nearly full never makes the queue hold more than it has not sent.
        queue->bytes.erase(queue->bytes.begin(),
                           queue->bytes.begin() + static_cast<std::ptrdiff_t>(queue->sent));
        queue->sent = 0;
        return;
    }
    *queue = OutgoingQueue{};
}

ReceiveBuffer* Link::bufferFor(SocketHandle socket) {
    ReceiveBuffer* unused = nullptr;
    for (ReceiveBuffer& buffer : receiveBuffers_) {
        if (buffer.reader.held() > 0 && buffer.socket == socket) {
            return &buffer;
        }
        if (buffer.reader.held() == 0 && unused == nullptr) {
            unused = &buffer;
        }
    }
    if (unused == nullptr) {
        // More connections with half a message each than the game ever has: the first slot's
        // tail is given up.
        unused = &receiveBuffers_[0];
        unused->reader.clear();
    }
    unused->socket = socket;
    return unused;
}

// Cancels the socket's notifications, shuts it down both ways and closes it, once: the handle is
// left INVALID_SOCKET so that no later close acts on it, or on whatever reuses its number.
void Link::closeHeldSocket(SocketHandle& socket) {
    if (!isOpen(socket)) {
        return;
    }
    SocketHandle closing = socket;
    socket = INVALID_SOCKET;
    sockets_.watch(closing, SocketSide::Server, nullptr);
    sockets_.shutdown(closing);
    sockets_.close(closing);
    forgetReceivedBytes(closing);
    OutgoingQueue* queue = outgoingOf(closing);
    if (queue != nullptr) {
        *queue = OutgoingQueue{};
    }
}

// Starts the socket library, makes the side's socket of the family into 'socket' (an IPv4 one
// where the system has no IPv6) and registers it for the side's notifications: the failure, if
// any. A failure after making the socket closes it.
std::optional<LinkEvent> Link::openWatched(SocketHandle& socket, SocketSide side,
                                           AddressFamily family) {
    if (sockets_.startup() != 0) {
        return failure(side, INVALID_SOCKET, LinkStep::Startup, 0);
    }
    if (isOpen(socket)) {
        // The game's own behaviour: a second start leaves the socket of the first open, and
        // nothing of it is heard again; it closes with the Link.
        sockets_.watch(socket, side, nullptr);
        leftOpen_.push_back(socket);
    }
    socket = sockets_.open(family);
    if (!isOpen(socket) && family == AddressFamily::IPv6 &&
        sockets_.lastError() == SocketError::FamilyNotSupported) {
        socket = sockets_.open(AddressFamily::IPv4);
    }
    if (!isOpen(socket)) {
        socket = INVALID_SOCKET;
        return failure(side, INVALID_SOCKET, LinkStep::MakeSocket, 0);
    }
    SocketHandle made = socket;
    if (sockets_.watch(socket, side, &watcher_) != 0) {
        int code = sockets_.lastError();
        closeHeldSocket(socket);
        return failure(side, made, LinkStep::Watch, code);
    }
    return std::nullopt;
}

Link::Link(Sockets& sockets, SocketWatcher& watcher) : sockets_(sockets), watcher_(watcher) {}

Link::~Link() {
    stopServer();
    closeClient();
    for (SocketHandle& socket : leftOpen_) {
        closeHeldSocket(socket);
    }
}

void Link::receive(std::vector<LinkEvent>& events) {
    if (holdsPeer(peerSocket_)) {
        receiveFrom(peerSocket_, events);
    }
}

void Link::receiveFrom(SocketHandle socket, std::vector<LinkEvent>& events) {
    const SocketSide side = socket == clientSocket_ ? SocketSide::Client : SocketSide::Server;
    ReceiveBuffer* buffer = bufferFor(socket);
    int received = sockets_.receive(socket, buffer->reader.readSpace(), MessageReader::ReadBytes);
    if (received < 0) {
        const int code = sockets_.lastError();
        // A read notification with nothing to read behind it (Winsock allows one) waits for the
        // next.
        if (code != SocketError::WouldBlock) {
            events.push_back(failure(side, socket, LinkStep::Receive, code));
        }
        return;
    }
    // A read of 0 bytes (the peer closing) or a short message is no message: only whole
    // messages are reported.
    std::vector<Message> messages;
    buffer->reader.received(received, messages);
    for (const Message& message : messages) {
        LinkEvent event = eventOf(LinkEventKind::Message, side, socket);
        event.message = message;
        events.push_back(event);
    }
}

LinkEvent Link::listen(std::uint16_t port, bool loopbackOnly) {
    const SocketSide side = SocketSide::Server;
    serverPort_ = port;
    // One IPv6 socket takes both families on every address; the loopback addresses are two.
    std::optional<LinkEvent> opened =
        openWatched(listenSocket_, side, loopbackOnly ? AddressFamily::IPv4 : AddressFamily::IPv6);
    if (opened) {
        return *opened;
    }
    SocketHandle made = listenSocket_;
    const int bound = loopbackOnly ? sockets_.bindLoopbackAddress(listenSocket_, port)
                                   : sockets_.bindAnyAddress(listenSocket_, port);
    if (bound != 0) {
        closeHeldSocket(listenSocket_);
        return failure(side, made, LinkStep::Bind, 0);
    }
    if (sockets_.listen(listenSocket_, 5) != 0) {
        closeHeldSocket(listenSocket_);
        return failure(side, made, LinkStep::Listen, 0);
    }
    if (port == 0) {
        // The system chose the port, on this very socket: no other server can take it meanwhile.
        serverPort_ = sockets_.localPort(listenSocket_);
    }
    if (loopbackOnly) {
        listenOnIPv6Loopback();
    }
    return eventOf(LinkEventKind::Listening, side, made);
}

// ::1 listens beside 127.0.0.1 on the same port; where the system has no IPv6, or that port of
// ::1 is taken, 127.0.0.1 serves alone, as it always could.
void Link::listenOnIPv6Loopback() {
    closeHeldSocket(loopbackIPv6Socket_);
    SocketHandle socket = sockets_.open(AddressFamily::IPv6);
    if (!isOpen(socket)) {
        return;
    }
    if (sockets_.watch(socket, SocketSide::Server, &watcher_) != 0 ||
        sockets_.bindLoopbackAddress(socket, serverPort_) != 0 || sockets_.listen(socket, 5) != 0) {
        closeHeldSocket(socket);
        return;
    }
    loopbackIPv6Socket_ = socket;
}

LinkEvent Link::connect(const char* hostText, std::uint16_t port) {
    const SocketSide side = SocketSide::Client;
    // The other attempts of a connect still under way go; its oldest is left open below.
    closeAttempts();
    std::optional<LinkEvent> opened = openWatched(clientSocket_, side, AddressFamily::IPv6);
    if (opened) {
        return *opened;
    }
    SocketHandle made = clientSocket_;
    HostAddresses found;
    const int got = sockets_.resolve(clientSocket_, withoutBrackets(hostText).c_str(), &found);
    if (got == 1) {
        return connectToAddresses(found, port);
    }
    int code = sockets_.lastError();
    if (got != 0 && code == SocketError::WouldBlock) {
        // The loop goes on while the system looks the host up; the Resolved event carries on.
        lookUpPort_ = port;
        return eventOf(LinkEventKind::LookingUp, side, made);
    }
    // A host that cannot be looked up is never connected to.
    closeClient();
    return failure(side, made, LinkStep::Resolve, code);
}

// Starts the connection to the host's addresses with the first of them, on the socket that
// looked the host up.
LinkEvent Link::connectToAddresses(const HostAddresses& found, std::uint16_t port) {
    const SocketHandle made = clientSocket_;
    toTry_ = connectOrder(found, port);
    nextToTry_ = 0;
    attemptError_ = 0;
    if (toTry_.count == 0) {
        closeClient();
        return failure(SocketSide::Client, made, LinkStep::Resolve, SocketError::HostNotFound);
    }
    LinkEvent outcome = attemptNext(made);
    if (outcome.kind != LinkEventKind::Failed) {
        peerSocket_ = clientSocket_;
    }
    return outcome;
}

// Starts connects to the next addresses until one is under way or made, or none is left: gives
// Connected when one was made at once, Connecting while any is under way, and Failed at the
// Connect step, with every socket closed, once all have failed. The first address is tried on
// the socket that looked the host up (an IPv6 socket reaches IPv4 addresses too), each later one
// on a socket of its own family. An attempt with more addresses after it wakes the Link after
// NextAddressDelayMs to start the next one meanwhile.
LinkEvent Link::attemptNext(SocketHandle made) {
    const SocketSide side = SocketSide::Client;
    while (nextToTry_ < toTry_.count) {
        const bool first = nextToTry_ == 0;
        const NetAddress address = toTry_.address[nextToTry_++];
        SocketHandle socket = first ? clientSocket_ : sockets_.open(address.family);
        if (!isOpen(socket)) {
            noteAttemptError(sockets_.lastError());
            continue;
        }
        keepAttempt(socket);
        attempts_.back().address = address;
        if (!first && sockets_.watch(socket, side, &watcher_) != 0) {
            noteAttemptError(sockets_.lastError());
            dropAttempt(socket);
            continue;
        }
        if (sockets_.connect(socket, address) == 0) {
            // Made at once: this one is the connection.
            attemptWon(socket);
            LinkEvent connected = eventOf(LinkEventKind::Connected, side, socket);
            connected.address = address;
            return connected;
        }
        const int code = sockets_.lastError();
        if (code == SocketError::WouldBlock) {
            if (nextToTry_ < toTry_.count) {
                sockets_.wakeAfter(socket, NextAddressDelayMs);
            }
            return eventOf(LinkEventKind::Connecting, side, made);
        }
        noteAttemptError(code);
        dropAttempt(socket);
    }
    if (!attempts_.empty()) {
        return eventOf(LinkEventKind::Connecting, side, made);
    }
    const int code = attemptError_;
    closeClient();
    return failure(side, made, LinkStep::Connect, code);
}

// The failure a connect shows is that of the address that failed last, unless that one says
// nothing of the server (this machine has no IPv6, or no route for it) and an earlier one did.
void Link::noteAttemptError(int code) {
    if (attemptError_ == 0 || !saysNothingOfTheServer(code) ||
        saysNothingOfTheServer(attemptError_)) {
        attemptError_ = code;
    }
}

void Link::keepAttempt(SocketHandle socket) {
    attempts_.push_back(Attempt{socket, NetAddress{}});
    if (attempts_.size() == 1) {
        clientSocket_ = socket;
    }
}

// Closes one attempt's socket; the oldest attempt left is the client socket, and the peer if the
// closed one was.
void Link::dropAttempt(SocketHandle socket) {
    for (std::size_t i = 0; i < attempts_.size(); ++i) {
        if (attempts_[i].socket == socket) {
            attempts_.erase(attempts_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    const bool wasClient = socket == clientSocket_;
    const bool wasPeer = socket == peerSocket_;
    SocketHandle closing = socket;
    closeHeldSocket(closing);
    if (wasClient) {
        clientSocket_ = attempts_.empty() ? INVALID_SOCKET : attempts_.front().socket;
    }
    if (wasPeer) {
        peerSocket_ = attempts_.empty() ? INVALID_SOCKET : clientSocket_;
    }
}

// Closes every attempt under way but the client socket, and forgets the addresses left to try.
void Link::closeAttempts() {
    for (Attempt& attempt : attempts_) {
        if (attempt.socket != clientSocket_) {
            closeHeldSocket(attempt.socket);
        }
    }
    attempts_.clear();
    toTry_.count = 0;
    nextToTry_ = 0;
}

// The attempt is the connection: the others are closed, and it is the client socket, and the peer
// where an attempt was.
void Link::attemptWon(SocketHandle socket) {
    const bool peerWasAttempt = peerSocket_ == clientSocket_ || isAttempt(peerSocket_);
    for (Attempt& attempt : attempts_) {
        if (attempt.socket == socket) {
            connectedAddress_ = attempt.address;
        } else {
            closeHeldSocket(attempt.socket);
        }
    }
    attempts_.clear();
    toTry_.count = 0;
    nextToTry_ = 0;
    clientSocket_ = socket;
    if (peerWasAttempt) {
        peerSocket_ = socket;
    }
}

bool Link::isAttempt(SocketHandle socket) const {
    for (const Attempt& attempt : attempts_) {
        if (attempt.socket == socket) {
            return true;
        }
    }
    return false;
}

bool Link::holds(const SocketEvent& event) const {
    if (!isOpen(event.socket)) {
        return false;
    }
    if (event.side == SocketSide::Server) {
        return event.socket == listenSocket_ || event.socket == loopbackIPv6Socket_ ||
               event.socket == acceptedSocket_;
    }
    return event.socket == clientSocket_ || isAttempt(event.socket);
}

void Link::onSocketEvent(const SocketEvent& event, std::vector<LinkEvent>& events) {
    if (!holds(event)) {
        return;
    }
    const SocketSide side = event.side;
    switch (event.kind) {
    case SocketEventKind::Read:
        receiveFrom(event.socket, events);
        break;
    case SocketEventKind::Write:
        if (OutgoingQueue* queue = outgoingOf(event.socket)) {
            flushQueue(queue);
        }
        break;
    case SocketEventKind::Accept: {
        if (side != SocketSide::Server) {
            break;
        }
        SocketHandle connection = sockets_.accept(
            event.socket == loopbackIPv6Socket_ ? loopbackIPv6Socket_ : listenSocket_);
        if (connection == INVALID_SOCKET) {
            events.push_back(failure(side, INVALID_SOCKET, LinkStep::Accept, sockets_.lastError()));
            break;
        }
        if (peerAccepted_ && isOpen(acceptedSocket_)) {
            // A second client is closed at once and the first game goes on.
            SocketHandle second = connection;
            closeHeldSocket(connection);
            events.push_back(eventOf(LinkEventKind::SecondClientClosed, side, second));
            break;
        }
        acceptedSocket_ = connection;
        peerAccepted_ = true;
        if (sockets_.watch(acceptedSocket_, side, &watcher_) != 0) {
            // The accepted connection is kept, unwatched, and is not the peer.
            events.push_back(failure(side, connection, LinkStep::WatchAccepted, 0));
            break;
        }
        peerSocket_ = acceptedSocket_;
        events.push_back(eventOf(LinkEventKind::Accepted, side, connection));
        break;
    }
    case SocketEventKind::Connect:
        if (side != SocketSide::Client) {
            break;
        }
        if (event.error == 0) {
            attemptWon(event.socket);
            LinkEvent connected = eventOf(LinkEventKind::Connected, side, event.socket);
            connected.address = connectedAddress_;
            events.push_back(connected);
        } else {
            // The connection under way is the peer, whichever of its attempts is the oldest.
            const bool peerWasClient = peerSocket_ == clientSocket_ || isAttempt(peerSocket_);
            noteAttemptError(event.error);
            dropAttempt(event.socket);
            LinkEvent next = attemptNext(event.socket);
            if (next.kind == LinkEventKind::Failed) {
                events.push_back(next);
            } else if (peerWasClient) {
                peerSocket_ = clientSocket_;
            }
        }
        break;
    case SocketEventKind::Timer:
        // The newest attempt is still under way: the next address is tried beside it. One made
        // at once is reported by its Connect event.
        if (side == SocketSide::Client && !attempts_.empty() &&
            event.socket == attempts_.back().socket && nextToTry_ < toTry_.count) {
            attemptNext(event.socket);
        }
        break;
    case SocketEventKind::Close:
        events.push_back(eventOf(LinkEventKind::Closed, side, event.socket));
        break;
    case SocketEventKind::Resolved:
        if (side != SocketSide::Client) {
            break;
        }
        events.push_back(eventOf(LinkEventKind::LookedUp, side, event.socket));
        if (event.error != 0) {
            closeClient();
            events.push_back(failure(side, event.socket, LinkStep::Resolve, event.error));
        } else {
            events.push_back(connectToAddresses(event.found, lookUpPort_));
        }
        break;
    default:
        break;
    }
}

void Link::send(const Message& message, std::vector<LinkEvent>& events) {
    std::uint8_t bytes[MaxMessageBytes];
    std::size_t count = encode(message, bytes);
    send(bytes, static_cast<int>(count), events);
}

void Link::send(const void* bytes, int count, std::vector<LinkEvent>& events) {
    // Only a connection to the peer carries messages; a handle closed since sends nothing.
    const SocketHandle socket = peerSocket_;
    if (!holdsPeer(socket) || count <= 0) {
        return;
    }
    const SocketSide side = socket == acceptedSocket_ ? SocketSide::Server : SocketSide::Client;
    const unsigned char* message = static_cast<const unsigned char*>(bytes);
    OutgoingQueue* queue = outgoingOf(socket);
    int sent = 0;
    if (queue == nullptr) {
        sent = sockets_.send(socket, message, count);
        if (sent >= count) {
            return;
        }
        if (sent == SOCKET_ERROR && sockets_.lastError() != SocketError::WouldBlock) {
            // The connection is broken; its close is reported by a Close event.
            return;
        }
        sent = sent < 0 ? 0 : sent;
        for (OutgoingQueue& free : outgoingQueues_) {
            if (queue == nullptr && free.socket == INVALID_SOCKET) {
                queue = &free;
            }
        }
        if (queue == nullptr) {
            events.push_back(eventOf(LinkEventKind::QueueOverflow, side, socket));
            return;
        }
        queue->socket = socket;
    }
    queue->bytes.insert(queue->bytes.end(), message + sent, message + count);
    if (queue->bytes.size() - queue->sent > OutgoingBound) {
        events.push_back(eventOf(LinkEventKind::QueueOverflow, side, socket));
        return;
    }
    if (sent > 0) {
        // Part of the message went: the rest may go at once, or waits for a Write event.
        flushQueue(queue);
    }
}

std::size_t Link::outgoingBytesHeld() const {
    const SocketHandle socket = peerSocket_;
    for (const OutgoingQueue& queue : outgoingQueues_) {
        if (queue.socket == socket && isOpen(socket)) {
            return queue.bytes.size() - queue.sent;
        }
    }
    return 0;
}

std::size_t Link::outgoingBytesKept() const {
    for (const OutgoingQueue& queue : outgoingQueues_) {
        if (queue.socket == peerSocket_ && isOpen(peerSocket_)) {
            return queue.bytes.capacity();
        }
    }
    return 0;
}

void Link::stopServer() {
    closeHeldSocket(listenSocket_);
    closeHeldSocket(loopbackIPv6Socket_);
    closeAccepted();
}

void Link::closeAccepted() {
    if (peerAccepted_) {
        closeHeldSocket(acceptedSocket_);
    }
    peerAccepted_ = false;
}

void Link::closeClient() {
    closeAttempts();
    closeHeldSocket(clientSocket_);
}

bool Link::holdsPeer(SocketHandle socket) const {
    return isOpen(socket) && (socket == acceptedSocket_ || socket == clientSocket_);
}

void Link::forgetReceivedBytes(SocketHandle socket) {
    for (ReceiveBuffer& buffer : receiveBuffers_) {
        if (buffer.socket == socket) {
            buffer.reader.clear();
        }
    }
}
