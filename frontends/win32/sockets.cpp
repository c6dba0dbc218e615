// The versus link's socket operations on Windows Sockets 1.1: notifications come from
// WSAAsyncSelect as messages to the main window, so no loop of the game's own is needed.
#include <windows.h>
#include <winsock.h>

#include "platform/host_names.h"
#include "platform/sockets.h"
#include "platform/win32/select_events.h"

namespace {

// Windows Sockets 1.1 names no value for shutting both directions down; 2 is SD_BOTH.
const int ShutdownBoth = 2;

// The game's messages are a few bytes each, sent in pairs (Heights then ScoreReport, Lost twice):
// without this the second of a pair waits for the first one's acknowledgement.
void sendWithoutDelay(SOCKET socket) {
    if (socket != INVALID_SOCKET) {
        BOOL on = TRUE;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    }
}

} // namespace

int socketStartup() {
    WSADATA data;
    return WSAStartup(0x0101, &data);
}

SocketHandle openTcpSocket() {
    SOCKET made = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sendWithoutDelay(made);
    return made;
}

int watchSocket(SocketHandle socket, WindowHandle window, SocketSide side) {
    SideWatch watch = sideWatchOf(side);
    return WSAAsyncSelect(socket, static_cast<HWND>(window), watch.message, watch.events);
}

// No events cancels every notification.
int unwatchSocket(SocketHandle socket, WindowHandle window) {
    return WSAAsyncSelect(socket, static_cast<HWND>(window), 0, 0);
}

namespace {

// Binds to the IPv4 address (host byte order) on the port.
int bindTo(SocketHandle socket, u_long hostAddress, std::uint16_t port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostAddress);
    address.sin_port = htons(port);
    return bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

} // namespace

int bindAnyAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, INADDR_ANY, port);
}

int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, INADDR_LOOPBACK, port);
}

int startListening(SocketHandle socket, int backlog) {
    return listen(socket, backlog);
}

SocketHandle acceptConnection(SocketHandle socket) {
    SOCKET accepted = accept(socket, nullptr, nullptr);
    sendWithoutDelay(accepted);
    return accepted;
}

int resolveHost(const char* hostText, std::uint32_t* address) {
    if (hostText != nullptr && host_names::isLoopbackName(hostText)) {
        *address = host_names::loopbackAddress();
        return 1;
    }
    const hostent* host = gethostbyname(hostText);
    if (host == nullptr) {
        return 0;
    }
    if (host->h_addrtype != AF_INET || host->h_length != 4 || host->h_addr_list == nullptr ||
        host->h_addr_list[0] == nullptr) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return 0;
    }
    // The address list holds network-order bytes; copied as they are.
    CopyMemory(address, host->h_addr_list[0], 4);
    return 1;
}

int connectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    return connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

int sendBytes(SocketHandle socket, const void* bytes, int count) {
    return send(socket, static_cast<const char*>(bytes), count, 0);
}

int receiveBytes(SocketHandle socket, void* bytes, int capacity) {
    return recv(socket, static_cast<char*>(bytes), capacity, 0);
}

int shutdownSocket(SocketHandle socket) {
    return shutdown(socket, ShutdownBoth);
}

int closeSocket(SocketHandle socket) {
    return closesocket(socket);
}

int lastSocketError() {
    return WSAGetLastError();
}
