// Handles and constants that the game core shares with every front end, with the Windows values.
#pragma once

#include <cstdint>

// Opaque handles of the system: a window and a drawing target handed to the
// shell for one paint or one tick. Each front end decides what they point at.
typedef void* WindowHandle;
typedef void* PaintTarget;

// A socket as the connections hold it: a Winsock SOCKET on Windows, a descriptor elsewhere.
typedef std::uintptr_t SocketHandle;

// The constants keep the names and values that the Windows headers give them. The Win32 front end
// includes the real headers first, so each one is defined here only where it is missing.
#ifndef INVALID_SOCKET
#define INVALID_SOCKET (~(SocketHandle)0)
#endif
#ifndef SOCKET_ERROR
#define SOCKET_ERROR (-1)
#endif

// Dialog results.
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

// Socket error codes, as the connections show them.
#ifndef WSAEINTR
#define WSAEINTR 10004
#endif
#ifndef WSAEBADF
#define WSAEBADF 10009
#endif
#ifndef WSAEACCES
#define WSAEACCES 10013
#endif
#ifndef WSAEFAULT
#define WSAEFAULT 10014
#endif
#ifndef WSAEINVAL
#define WSAEINVAL 10022
#endif
#ifndef WSAEMFILE
#define WSAEMFILE 10024
#endif
#ifndef WSAEWOULDBLOCK
#define WSAEWOULDBLOCK 10035
#endif
#ifndef WSAEINPROGRESS
#define WSAEINPROGRESS 10036
#endif
#ifndef WSAEALREADY
#define WSAEALREADY 10037
#endif
#ifndef WSAENOTSOCK
#define WSAENOTSOCK 10038
#endif
#ifndef WSAEADDRINUSE
#define WSAEADDRINUSE 10048
#endif
#ifndef WSAEADDRNOTAVAIL
#define WSAEADDRNOTAVAIL 10049
#endif
#ifndef WSAENETDOWN
#define WSAENETDOWN 10050
#endif
#ifndef WSAENETUNREACH
#define WSAENETUNREACH 10051
#endif
#ifndef WSAECONNABORTED
#define WSAECONNABORTED 10053
#endif
#ifndef WSAECONNRESET
#define WSAECONNRESET 10054
#endif
#ifndef WSAENOBUFS
#define WSAENOBUFS 10055
#endif
#ifndef WSAEISCONN
#define WSAEISCONN 10056
#endif
#ifndef WSAENOTCONN
#define WSAENOTCONN 10057
#endif
#ifndef WSAETIMEDOUT
#define WSAETIMEDOUT 10060
#endif
#ifndef WSAECONNREFUSED
#define WSAECONNREFUSED 10061
#endif
#ifndef WSAEHOSTUNREACH
#define WSAEHOSTUNREACH 10065
#endif
#ifndef WSAHOST_NOT_FOUND
#define WSAHOST_NOT_FOUND 11001
#endif

// The messages that carry socket notifications to the main window: the first two after the
// system's own (WM_USER + 1 and + 2 on Windows).
enum : unsigned {
    ServerSocketEvent = 0x0401, // notifications of the server's sockets
    ClientSocketEvent = 0x0402, // notifications of the client's socket
};

// The back buffer's size; the outer size of the main window is the same.
enum : int { FrameWidth = 550, FrameHeight = 380 };
