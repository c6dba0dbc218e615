// One side's versus link: its sockets, the texts its dialogs last gave, and the receive buffers
// and outgoing queues of its connections.
#pragma once

#include "net/codec.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum : int { DialogTextSize = 1024, ReceiveBuffers = 4, OutgoingQueues = 4 };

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

// The socket handles start at 0, and no socket is ever 0 (descriptors below 3 are never sockets,
// Winsock never hands out 0), so 0 means "never opened"; a closed one is INVALID_SOCKET.
struct Link {
    SocketHandle peerSocket = 0; // the connection messages go to: the accepted or the client one
    SocketHandle clientSocket = 0;
    SocketHandle listenSocket = 0;
    SocketHandle acceptedSocket = 0;
    std::int32_t peerAccepted = 0;
    std::uint16_t serverPort = 0;
    WindowHandle serverNotifyWindow = nullptr;
    char clientHostText[DialogTextSize] = {};
    char clientPortText[DialogTextSize] = {};
    ReceiveBuffer receiveBuffers[ReceiveBuffers];
    OutgoingQueue outgoingQueues[OutgoingQueues];
};
