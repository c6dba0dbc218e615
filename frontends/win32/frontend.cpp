// The Windows front end's operations for the game core: the timer, quitting, repaints, presenting
// frames, the tick count, the About box, the settings dialogs and the message boxes.
#include <windows.h>

#include "platform/frontend.h"
#include "platform/start_connection.h"
#include "platform/win32/frame_target.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/window_scale.h"
#include "view/canvas.h"

namespace {

// The image the window shows: a top-down 32-bit DIB section, its words 0x00RRGGBB as the canvas
// lays them, selected into a memory device context that the frames are copied to the window from.
HDC frameImageContext = nullptr;
std::uint32_t* frameImageBits = nullptr;

typedef UINT(WINAPI* DpiForWindow)(HWND);

// The program's own module, whose resources the boxes are made from.
HINSTANCE moduleInstance() {
    return GetModuleHandleA(nullptr);
}

// The caller's buffers that a settings dialog fills on OK; the server dialog has no host box.
struct DialogTexts {
    char* hostText;
    int hostCapacity;
    char* portText;
    int portCapacity;
};

const char DefaultHost[] = "localhost";
const char DefaultPort[] = "50000";

void readBox(HWND dialog, int control, char* text, int capacity) {
    if (text == nullptr || capacity <= 0) {
        return;
    }
    // WM_GETTEXT copies at most capacity - 1 bytes and always ends them with a 0.
    SendDlgItemMessageA(dialog, control, WM_GETTEXT, static_cast<WPARAM>(capacity),
                        reinterpret_cast<LPARAM>(text));
}

INT_PTR CALLBACK aboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    // The game's own: only OK (or Enter) closes the box; Esc and the close box send IDCANCEL,
    // which is left alone, so it stays open.
    if (message == WM_COMMAND && wParam == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* texts = reinterpret_cast<DialogTexts*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (texts->hostText != nullptr) {
            SetDlgItemTextA(dialog, IDC_HOST_EDIT, DefaultHost);
        }
        SetDlgItemTextA(dialog, IDC_PORT_EDIT, DefaultPort);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* texts = reinterpret_cast<DialogTexts*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK && texts != nullptr) {
            readBox(dialog, IDC_HOST_EDIT, texts->hostText, texts->hostCapacity);
            readBox(dialog, IDC_PORT_EDIT, texts->portText, texts->portCapacity);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// Runs a settings dialog with no owner, so the main window keeps its keys and menu; a dialog
// that could not be shown counts as cancelled.
int runSettingsDialog(int resource, DialogTexts* texts) {
    INT_PTR result = DialogBoxParamA(moduleInstance(), MAKEINTRESOURCEA(resource), nullptr,
                                     settingsDialogProc, reinterpret_cast<LPARAM>(texts));
    return result == IDOK ? IDOK : IDCANCEL;
}

} // namespace

std::uintptr_t startTimer(WindowHandle window, std::uintptr_t id, unsigned milliseconds) {
    return SetTimer(static_cast<HWND>(window), id, milliseconds, nullptr);
}

void stopTimer(WindowHandle window, std::uintptr_t id) {
    KillTimer(static_cast<HWND>(window), id);
}

void postQuit(int exitCode) {
    PostQuitMessage(exitCode);
}

void destroyWindow(WindowHandle window) {
    DestroyWindow(static_cast<HWND>(window));
}

// The frame covers the whole window it is drawn on, so nothing is erased first.
void requestRepaint(WindowHandle window) {
    InvalidateRect(static_cast<HWND>(window), nullptr, FALSE);
}

int frameScale(HWND window) {
    // Asked of user32 by name: systems without per-monitor DPI do not have it.
    static const DpiForWindow dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    UINT dpi = dpiForWindow != nullptr && window != nullptr ? dpiForWindow(window) : 96;
    return dpi >= 192 ? static_cast<int>(dpi / 96) : 1;
}

void fitWindowToScale(HWND window) {
    int scale = frameScale(window);
    SetWindowPos(window, nullptr, 0, 0, FrameWidth * scale, FrameHeight * scale,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::uint32_t* shownImagePixels(int* stride) {
    if (stride == nullptr) {
        return nullptr;
    }
    if (frameImageContext == nullptr) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = FrameWidth;
        info.bmiHeader.biHeight = -FrameHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC context = section != nullptr ? CreateCompatibleDC(nullptr) : nullptr;
        if (context == nullptr) {
            if (section != nullptr) {
                DeleteObject(section);
            }
            return nullptr;
        }
        // Kept for the program's life, as the window that shows it is.
        SelectObject(context, section);
        frameImageContext = context;
        frameImageBits = static_cast<std::uint32_t*>(bits);
    }
    *stride = FrameWidth;
    return frameImageBits;
}

void presentFrame(PaintTarget target, const Canvas* backBuffer) {
    const std::uint32_t* pixels = backBuffer != nullptr ? canvasPixels(backBuffer) : nullptr;
    // The back buffer is the DIB section itself (shownImagePixels).
    if (target == nullptr || pixels == nullptr || pixels != frameImageBits) {
        return;
    }
    const FrameTarget* frame = static_cast<const FrameTarget*>(target);
    HDC window = frame->context;
    // A tick's frame is the box around the spans it drew, blitted at once so that nothing sees
    // it half shown; a paint shows the whole frame.
    FrameSpan spans[MaxFrameSpans];
    int count = frameDamage(backBuffer, spans);
    FrameSpan box{0, 0, FrameWidth, FrameHeight};
    if (!frame->wholeFrame) {
        if (count == 0) {
            return;
        }
        box = boxAround(spans, count);
    }
    // The frame was written straight into the section's memory: GDI sees it once its own queued
    // work on the section is done.
    GdiFlush();
    int scale = frameScale(WindowFromDC(window));
    if (scale != 1) {
        SetStretchBltMode(window, COLORONCOLOR);
    }
    // From (0, 0); the window's device context clips it to the client area. A scaled frame keeps
    // every pixel a sharp square.
    int width = box.right - box.left;
    int height = box.bottom - box.top;
    if (scale == 1) {
        BitBlt(window, box.left, box.top, width, height, frameImageContext, box.left, box.top,
               SRCCOPY);
    } else {
        StretchBlt(window, box.left * scale, box.top * scale, width * scale, height * scale,
                   frameImageContext, box.left, box.top, width, height, SRCCOPY);
    }
}

std::uint32_t tickCount() {
    return GetTickCount();
}

void showAboutBox(WindowHandle owner) {
    DialogBoxParamA(moduleInstance(), MAKEINTRESOURCEA(IDD_ABOUT), static_cast<HWND>(owner),
                    aboutBoxProc, 0);
}

int runServerDialog(char* portText, int portCapacity) {
    if (takeStartAnswer(nullptr, 0, portText, portCapacity)) {
        return IDOK; // answered from the command line, and not shown
    }
    DialogTexts texts = {nullptr, 0, portText, portCapacity};
    return runSettingsDialog(IDD_SERVER_SETTINGS, &texts);
}

int runClientDialog(char* hostText, int hostCapacity, char* portText, int portCapacity) {
    if (takeStartAnswer(hostText, hostCapacity, portText, portCapacity)) {
        return IDOK; // answered from the command line, and not shown
    }
    DialogTexts texts = {hostText, hostCapacity, portText, portCapacity};
    return runSettingsDialog(IDD_CLIENT_SETTINGS, &texts);
}

void showMessageBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}
