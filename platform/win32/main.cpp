// The Windows program: WinMain, the main window's class and window, and its window procedure,
// which hands every message to the shell.
#include <windows.h>

#include <stdlib.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

#include "platform/types.h"
#include "platform/win32/window_scale.h"
#include "rules/game_state.h"
#include "shell/main_window.h"
#include "shell/options.h"

namespace {

const char WindowName[] = "VORLIX K/8";

// Caption, system menu, minimize and maximize boxes, and no sizing border.
const DWORD MainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
static_assert(MainWindowStyle == 0x00CB0000);

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC target = BeginPaint(window, &paint);
        dispatchWindowMessage(window, message, wParam, lParam, target);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_TIMER: {
        // One tick and one frame straight to the window, then the default handling.
        HDC target = GetDC(window);
        dispatchWindowMessage(window, message, wParam, lParam, target);
        ReleaseDC(window, target);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI: the frame's new whole factor sets the window's size.
        fitWindowToScale(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Keys with Alt held, and F10, belong to the system and never reach the game.
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        if (dispatchWindowMessage(window, message, wParam, lParam, nullptr) != 0) {
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    // A windowed program has no console to print to: the help, the version and a usage error show
    // in a message box, as Windows programs started with options from a shortcut or Run do.
    StartOptions options = readCommandLine(__argc, __argv);
    if (options.action != StartAction::Play) {
        UINT icon = options.exitCode == 0 ? MB_ICONINFORMATION : MB_ICONERROR;
        MessageBoxA(nullptr, options.text, WindowName, MB_OK | icon);
        return options.exitCode;
    }
    game.instance = instance;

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
    game.mainWindow = window;
    fitWindowToScale(window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    onStarted();

    // GetMessageA gives 0 on the quit message and -1 on an error: the loop ends on both.
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
