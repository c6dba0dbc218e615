// One side's versus link over the socket interface it is given.
#include "net/link.h"

#include <optional>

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

// Starts the socket library, makes the side's socket into 'socket' and registers it for the
// side's notifications: the failure, if any. A failure after making the socket closes it.
std::optional<LinkEvent> Link::openWatched(SocketHandle& socket, SocketSide side) {
    if (sockets_.startup() != 0) {
        return failure(side, INVALID_SOCKET, LinkStep::Startup, 0);
    }
    if (isOpen(socket)) {
        // The game's own behaviour: a second start leaves the socket of the first open, and
        // nothing of it is heard again; it closes with the Link.
        sockets_.watch(socket, side, nullptr);
        leftOpen_.push_back(socket);
    }
    socket = sockets_.open();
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
    std::optional<LinkEvent> opened = openWatched(listenSocket_, side);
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
    return eventOf(LinkEventKind::Listening, side, made);
}

LinkEvent Link::connect(const char* hostText, std::uint16_t port) {
    const SocketSide side = SocketSide::Client;
    std::optional<LinkEvent> opened = openWatched(clientSocket_, side);
    if (opened) {
        return *opened;
    }
    SocketHandle made = clientSocket_;
    std::uint32_t address = 0;
    const int found = sockets_.resolve(clientSocket_, hostText, &address);
    if (found == 1) {
        return connectTo(address, port);
    }
    int code = sockets_.lastError();
    if (found != 0 && code == SocketError::WouldBlock) {
        // The loop goes on while the system looks the host up; the Resolved event carries on.
        lookUpPort_ = port;
        return eventOf(LinkEventKind::LookingUp, side, made);
    }
    // A host that cannot be looked up is never connected to.
    closeClient();
    return failure(side, made, LinkStep::Resolve, code);
}

LinkEvent Link::connectTo(std::uint32_t address, std::uint16_t port) {
    const SocketSide side = SocketSide::Client;
    SocketHandle made = clientSocket_;
    LinkEventKind outcome = LinkEventKind::Connected;
    if (sockets_.connect(clientSocket_, address, port) != 0) {
        int code = sockets_.lastError();
        if (code != SocketError::WouldBlock) {
            closeClient();
            return failure(side, made, LinkStep::Connect, code);
        }
        outcome = LinkEventKind::Connecting;
    }
    peerSocket_ = clientSocket_;
    return eventOf(outcome, side, made);
}

bool Link::holds(const SocketEvent& event) const {
    if (!isOpen(event.socket)) {
        return false;
    }
    if (event.side == SocketSide::Server) {
        return event.socket == listenSocket_ || event.socket == acceptedSocket_;
    }
    return event.socket == clientSocket_;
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
        SocketHandle connection = sockets_.accept(listenSocket_);
        if (connection == INVALID_SOCKET) {
            events.push_back(
                failure(side, INVALID_SOCKET, LinkStep::Accept, sockets_.lastError()));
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
            events.push_back(eventOf(LinkEventKind::Connected, side, event.socket));
        } else {
            if (peerSocket_ == clientSocket_) {
                peerSocket_ = INVALID_SOCKET;
            }
            closeClient();
            events.push_back(failure(side, event.socket, LinkStep::Connect, event.error));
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
            events.push_back(connectTo(event.address, lookUpPort_));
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
    closeAccepted();
}

void Link::closeAccepted() {
    if (peerAccepted_) {
        closeHeldSocket(acceptedSocket_);
    }
    peerAccepted_ = false;
}

void Link::closeClient() {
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
