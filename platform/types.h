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

// The socket layer's error codes that the game looks at or shows in its boxes ("connect ERROR
// 10061"), with the numbers Windows gives them.
namespace SocketError {
inline constexpr int Interrupted = 10004;
inline constexpr int BadHandle = 10009;
inline constexpr int AccessDenied = 10013;
inline constexpr int BadAddress = 10014;
inline constexpr int Invalid = 10022;
inline constexpr int TooManySockets = 10024;
inline constexpr int WouldBlock = 10035;
inline constexpr int InProgress = 10036;
inline constexpr int AlreadyUnderWay = 10037;
inline constexpr int NotASocket = 10038;
inline constexpr int AddressInUse = 10048;
inline constexpr int AddressNotAvailable = 10049;
inline constexpr int NetworkDown = 10050;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionAborted = 10053;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NoBuffers = 10055;
inline constexpr int AlreadyConnected = 10056;
inline constexpr int NotConnected = 10057;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostUnreachable = 10065;
inline constexpr int HostNotFound = 11001;
} // namespace SocketError

// The messages that carry socket notifications to the main window: the first two after the
// system's own (WM_USER + 1 and + 2 on Windows).
enum : unsigned {
    ServerSocketEvent = 0x0401, // notifications of the server's sockets
    ClientSocketEvent = 0x0402, // notifications of the client's socket
};

// The back buffer's size; the outer size of the main window is the same.
enum : int { FrameWidth = 550, FrameHeight = 380 };
