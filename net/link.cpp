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

OutgoingQueue* outgoingOf(Link& link, SocketHandle socket) {
    for (OutgoingQueue& queue : link.outgoingQueues) {
        if (queue.socket == socket && isOpen(socket)) {
            return &queue;
        }
    }
    return nullptr;
}

// Sends what the queue holds until it is empty or the socket would block; a Write event follows
// a send that would block. Any other failure leaves the bytes for the close that follows it.
void flushQueue(OutgoingQueue* queue) {
    while (queue->sent < queue->bytes.size()) {
        int left = static_cast<int>(queue->bytes.size() - queue->sent);
        int sent = sendBytes(queue->socket, queue->bytes.data() + queue->sent, left);
        if (sent <= 0) {
            return;
        }
        queue->sent += static_cast<std::size_t>(sent > left ? left : sent);
    }
    *queue = OutgoingQueue{};
}

ReceiveBuffer* bufferFor(Link& link, SocketHandle socket) {
    ReceiveBuffer* unused = nullptr;
    for (ReceiveBuffer& buffer : link.receiveBuffers) {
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
        unused = &link.receiveBuffers[0];
        unused->reader.clear();
    }
    unused->socket = socket;
    return unused;
}

// Cancels the socket's notifications, shuts it down both ways and closes it, once: the handle is
// left INVALID_SOCKET so that no later close acts on it, or on whatever reuses its number.
void closeHeldSocket(Link& link, SocketHandle& socket, WindowHandle window) {
    if (!isOpen(socket)) {
        return;
    }
    SocketHandle closing = socket;
    socket = INVALID_SOCKET;
    unwatchSocket(closing, window);
    shutdownSocket(closing);
    closeSocket(closing);
    link.forgetReceivedBytes(closing);
    OutgoingQueue* queue = outgoingOf(link, closing);
    if (queue != nullptr) {
        *queue = OutgoingQueue{};
    }
}

// Starts the socket library, makes the side's socket into 'socket' and registers it for the
// side's notifications: the failure, if any. A failure after making the socket closes it.
std::optional<LinkEvent> openWatched(Link& link, SocketHandle& socket, WindowHandle window,
                                     SocketSide side) {
    if (socketStartup() != 0) {
        return failure(side, INVALID_SOCKET, LinkStep::Startup, 0);
    }
    socket = openTcpSocket();
    if (!isOpen(socket)) {
        socket = INVALID_SOCKET;
        return failure(side, INVALID_SOCKET, LinkStep::MakeSocket, 0);
    }
    SocketHandle made = socket;
    if (watchSocket(socket, window, side) != 0) {
        int code = lastSocketError();
        closeHeldSocket(link, socket, window);
        return failure(side, made, LinkStep::Watch, code);
    }
    return std::nullopt;
}

} // namespace

void Link::receive(SocketHandle socket, std::vector<LinkEvent>& events) {
    const SocketSide side = socket == clientSocket ? SocketSide::Client : SocketSide::Server;
    ReceiveBuffer* buffer = bufferFor(*this, socket);
    int received = receiveBytes(socket, buffer->reader.readSpace(), MessageReader::ReadBytes);
    if (received < 0) {
        events.push_back(failure(side, socket, LinkStep::Receive, lastSocketError()));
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

LinkEvent Link::listen() {
    const SocketSide side = SocketSide::Server;
    std::optional<LinkEvent> opened = openWatched(*this, listenSocket, serverNotifyWindow, side);
    if (opened) {
        return *opened;
    }
    SocketHandle made = listenSocket;
    const int bound = serveOnLoopbackOnly ? bindLoopbackAddress(listenSocket, serverPort)
                                          : bindAnyAddress(listenSocket, serverPort);
    if (bound != 0) {
        closeHeldSocket(*this, listenSocket, serverNotifyWindow);
        return failure(side, made, LinkStep::Bind, 0);
    }
    if (startListening(listenSocket, 5) != 0) {
        closeHeldSocket(*this, listenSocket, serverNotifyWindow);
        return failure(side, made, LinkStep::Listen, 0);
    }
    return eventOf(LinkEventKind::Listening, side, made);
}

LinkEvent Link::connect(const char* hostText, std::uint16_t port) {
    const SocketSide side = SocketSide::Client;
    std::optional<LinkEvent> opened = openWatched(*this, clientSocket, clientNotifyWindow, side);
    if (opened) {
        return *opened;
    }
    SocketHandle made = clientSocket;
    std::uint32_t address = 0;
    if (resolveHost(hostText, &address) == 0) {
        // A host that cannot be looked up is never connected to.
        int code = lastSocketError();
        closeClient();
        return failure(side, made, LinkStep::Resolve, code);
    }
    LinkEventKind outcome = LinkEventKind::Connected;
    if (connectSocket(clientSocket, address, port) != 0) {
        int code = lastSocketError();
        if (code != SocketError::WouldBlock) {
            closeClient();
            return failure(side, made, LinkStep::Connect, code);
        }
        outcome = LinkEventKind::Connecting;
    }
    peerSocket = clientSocket;
    return eventOf(outcome, side, made);
}

bool Link::holds(const SocketEvent& event) const {
    if (!isOpen(event.socket)) {
        return false;
    }
    if (event.side == SocketSide::Server) {
        return event.socket == listenSocket || event.socket == acceptedSocket;
    }
    return event.socket == clientSocket;
}

void Link::onSocketEvent(const SocketEvent& event, std::vector<LinkEvent>& events) {
    if (!holds(event)) {
        return;
    }
    const SocketSide side = event.side;
    switch (event.kind) {
    case SocketEventKind::Read:
        receive(event.socket, events);
        break;
    case SocketEventKind::Write:
        if (OutgoingQueue* queue = outgoingOf(*this, event.socket)) {
            flushQueue(queue);
        }
        break;
    case SocketEventKind::Accept: {
        if (side != SocketSide::Server) {
            break;
        }
        SocketHandle connection = acceptConnection(listenSocket);
        if (connection == INVALID_SOCKET) {
            events.push_back(failure(side, INVALID_SOCKET, LinkStep::Accept, lastSocketError()));
            break;
        }
        if (peerAccepted == 1 && isOpen(acceptedSocket)) {
            // A second client is closed at once and the first game goes on.
            SocketHandle second = connection;
            closeHeldSocket(*this, connection, serverNotifyWindow);
            events.push_back(eventOf(LinkEventKind::SecondClientClosed, side, second));
            break;
        }
        acceptedSocket = connection;
        peerAccepted = 1;
        if (watchSocket(acceptedSocket, serverNotifyWindow, side) != 0) {
            // The accepted connection is kept, unwatched, and is not the peer.
            events.push_back(failure(side, connection, LinkStep::WatchAccepted, 0));
            break;
        }
        peerSocket = acceptedSocket;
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
            if (peerSocket == clientSocket) {
                peerSocket = INVALID_SOCKET;
            }
            closeClient();
            events.push_back(failure(side, event.socket, LinkStep::Connect, event.error));
        }
        break;
    case SocketEventKind::Close:
        events.push_back(eventOf(LinkEventKind::Closed, side, event.socket));
        break;
    default:
        break;
    }
}

void Link::send(SocketHandle socket, const void* bytes, int count, std::vector<LinkEvent>& events) {
    // Only a connection to the peer carries messages; a handle closed since sends nothing.
    if (!holdsPeer(socket) || count <= 0) {
        return;
    }
    const SocketSide side = socket == acceptedSocket ? SocketSide::Server : SocketSide::Client;
    const unsigned char* message = static_cast<const unsigned char*>(bytes);
    OutgoingQueue* queue = outgoingOf(*this, socket);
    int sent = 0;
    if (queue == nullptr) {
        sent = sendBytes(socket, message, count);
        if (sent >= count) {
            return;
        }
        if (sent == SOCKET_ERROR && lastSocketError() != SocketError::WouldBlock) {
            // The connection is broken; its close is reported by a Close event.
            return;
        }
        sent = sent < 0 ? 0 : sent;
        for (OutgoingQueue& free : outgoingQueues) {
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

std::size_t Link::outgoingBytesHeld(SocketHandle socket) const {
    for (const OutgoingQueue& queue : outgoingQueues) {
        if (queue.socket == socket && isOpen(socket)) {
            return queue.bytes.size() - queue.sent;
        }
    }
    return 0;
}

void Link::stopServer() {
    closeHeldSocket(*this, listenSocket, serverNotifyWindow);
    if (peerAccepted == 1) {
        closeHeldSocket(*this, acceptedSocket, serverNotifyWindow);
    }
    peerAccepted = 0;
}

void Link::closeClient() {
    closeHeldSocket(*this, clientSocket, clientNotifyWindow);
}

bool Link::holdsPeer(SocketHandle socket) const {
    return isOpen(socket) && (socket == acceptedSocket || socket == clientSocket);
}

void Link::forgetReceivedBytes(SocketHandle socket) {
    for (ReceiveBuffer& buffer : receiveBuffers) {
        if (buffer.socket == socket) {
            buffer.reader.clear();
        }
    }
}
