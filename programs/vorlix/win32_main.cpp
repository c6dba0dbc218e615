// The Windows program: WinMain, the main window's class and window, and its window procedure,
// which hands every message to the shell.
#include <windows.h>
#include <winsock.h>

#include <stdlib.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

#include "platform/main_window.h"
#include "platform/start_connection.h"
#include "platform/types.h"
#include "platform/win32/frame_target.h"
#include "platform/win32/input.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/select_events.h"
#include "platform/win32/window_scale.h"
#include "shell/options.h"
#include "shell/session.h"

namespace {

const char WindowName[] = "VORLIX K/8";

// Caption, system menu, minimize and maximize boxes, and no sizing border.
const DWORD MainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
static_assert(MainWindowStyle == 0x00CB0000);
static_assert(ServerSocketEvent == WM_USER + 1 && ClientSocketEvent == WM_USER + 2);

// The game, owned by WinMain; the window procedure reaches it here.
Session* theSession = nullptr;

Session& session() {
    return *theSession;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        onCreate(session(), window);
        return 0;
    case WM_DESTROY:
        onDestroy(session(), window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        FrameTarget target{BeginPaint(window, &paint), true};
        onPaint(session(), &target);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_TIMER: {
        // One tick and one frame straight to the window, then the default handling.
        FrameTarget target{GetDC(window), false};
        onTimer(session(), &target);
        ReleaseDC(window, target.context);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI: the frame's new whole factor sets the window's size.
        fitWindowToScale(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        // Keys the game does not use are the game's all the same: nothing else handles them.
        Key key;
        if (keyOfVirtualKey(wParam, &key)) {
            if (message == WM_KEYDOWN) {
                onKeyDown(session(), window, key);
            } else {
                onKeyRelease(session(), window, key);
            }
        }
        return 0;
    }
    case WM_COMMAND: {
        Command command;
        if (!commandOfMenuId(wParam, &command)) {
            return DefWindowProcA(window, message, wParam, lParam);
        }
        onCommand(session(), window, command);
        return 0;
    }
    case ServerSocketEvent:
    case ClientSocketEvent:
        onSocketEvent(session(), window, socketEventOf(message, wParam, lParam));
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        // Keys with Alt held, and F10, come as system keys and belong to the system.
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    // A windowed program has no console to print to: the help, the version and a usage error show
    // in a message box, as Windows programs started with options from a shortcut or Run do.
    StartOptions options = readCommandLine(__argc, __argv);
    if (options.action == StartAction::Play && options.connection == StartConnection::Practice) {
        // The computer opponent's program runs on POSIX systems only.
        MessageBoxA(nullptr,
                    "vorlix: --practice needs the computer opponent, vorlix-cpu, which "
                    "runs on Linux.\nConnect to one there with --connect HOST[:PORT].",
                    WindowName, MB_OK | MB_ICONERROR);
        return 2;
    }
    if (options.action != StartAction::Play) {
        UINT icon = options.exitCode == 0 ? MB_ICONINFORMATION : MB_ICONERROR;
        MessageBoxA(nullptr, options.text, WindowName, MB_OK | icon);
        return options.exitCode;
    }
    static Session game;
    theSession = &game;

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_GAME_ICON));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
    windowClass.lpszClassName = WindowName;
    RegisterClassA(&windowClass);

    // WM_CREATE runs inside this call, before mainWindow is known.
    HWND window =
        CreateWindowExA(0, WindowName, WindowName, MainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        FrameWidth, FrameHeight, nullptr, nullptr, instance, nullptr);
    session().mainWindow = window;
    fitWindowToScale(window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    onStarted(session());
    openStartConnection(session(), window, options, 0);

    // GetMessageA gives 0 on the quit message and -1 on an error: the loop ends on both.
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
