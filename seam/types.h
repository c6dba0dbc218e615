// The plain values that cross the seam between the game core and its front ends: socket handles,
// the socket layer's results and error codes with the numbers Windows gives them, and the frame's
// size.
#pragma once

#include <cstdint>

// A socket as the link holds it: a Winsock SOCKET on Windows, a descriptor (with the number of its
// opening above it) on POSIX.
typedef std::uintptr_t SocketHandle;

// The socket layer's results keep the names and values that the Windows headers give them. The
// Win32 front end includes the real headers first, so each one is defined here only where it is
// missing.
#ifndef INVALID_SOCKET
#define INVALID_SOCKET (~(SocketHandle)0)
#endif
#ifndef SOCKET_ERROR
#define SOCKET_ERROR (-1)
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
inline constexpr int FamilyNotSupported = 10047;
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

// The frame's size; the outer size of the main window is the same.
enum : int { FrameWidth = 550, FrameHeight = 380 };
