// Handles and constants that the game core shares with every front end, with the Windows values.
#pragma once

#include <cstdint>

// Opaque handles of the system: a window, the program's module, a drawing target handed to the
// shell for one paint or one tick. Each front end decides what they point at.
typedef void* WindowHandle;
typedef void* InstanceHandle;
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

// Window messages.
#ifndef WM_CREATE
#define WM_CREATE 0x0001
#endif
#ifndef WM_DESTROY
#define WM_DESTROY 0x0002
#endif
#ifndef WM_PAINT
#define WM_PAINT 0x000F
#endif
#ifndef WM_KEYDOWN
#define WM_KEYDOWN 0x0100
#endif
#ifndef WM_KEYUP
#define WM_KEYUP 0x0101
#endif
#ifndef WM_COMMAND
#define WM_COMMAND 0x0111
#endif
#ifndef WM_TIMER
#define WM_TIMER 0x0113
#endif
#ifndef WM_USER
#define WM_USER 0x0400
#endif

// Dialog results.
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

// Virtual-key codes of the keys the game uses.
#ifndef VK_RETURN
#define VK_RETURN 0x0D
#endif
#ifndef VK_ESCAPE
#define VK_ESCAPE 0x1B
#endif
#ifndef VK_SPACE
#define VK_SPACE 0x20
#endif
#ifndef VK_LEFT
#define VK_LEFT 0x25
#endif
#ifndef VK_UP
#define VK_UP 0x26
#endif
#ifndef VK_RIGHT
#define VK_RIGHT 0x27
#endif
#ifndef VK_DOWN
#define VK_DOWN 0x28
#endif
#ifndef VK_F1
#define VK_F1 0x70
#endif
#ifndef VK_F2
#define VK_F2 0x71
#endif
#ifndef VK_F3
#define VK_F3 0x72
#endif

// Socket events of the asynchronous-select model (low 16 bits of a notification's lParam).
#ifndef FD_READ
#define FD_READ 0x01
#endif
#ifndef FD_WRITE
#define FD_WRITE 0x02
#endif
#ifndef FD_ACCEPT
#define FD_ACCEPT 0x08
#endif
#ifndef FD_CONNECT
#define FD_CONNECT 0x10
#endif
#ifndef FD_CLOSE
#define FD_CLOSE 0x20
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

// The game's own messages and menu commands.
enum : unsigned {
    ServerSocketEvent = WM_USER + 1, // notifications of the server's sockets
    ClientSocketEvent = WM_USER + 2, // notifications of the client's socket
};

enum : unsigned {
    IDM_SINGLE = 40001,
    IDM_WAIT = 40002,
    IDM_END_WAIT = 40003,
    IDM_CONNECT = 40004,
    IDM_DISCONNECT = 40005,
    IDM_ABOUT = 40006,
    IDM_EXIT = 40007,
};

// Resource ids: the menu, the About box, the client and server settings dialogs, the icon, and the
// controls of the settings dialogs.
enum : int {
    IDR_MAIN_MENU = 101,
    IDD_ABOUT = 103,
    IDD_CLIENT_SETTINGS = 104,
    IDD_SERVER_SETTINGS = 105,
    IDI_GAME_ICON = 106,
    IDC_HOST_EDIT = 1000,
    IDC_PORT_EDIT = 1001,
};

// The back buffer's size; the outer size of the main window is the same.
enum : int { FrameWidth = 550, FrameHeight = 380 };
