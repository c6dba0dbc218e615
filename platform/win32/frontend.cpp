// The Windows front end's operations for the game core: the timer, quitting, repaints, presenting
// frames, the tick count, the About box, the settings dialogs and the message boxes.
#include <windows.h>

#include "platform/frontend.h"
#include "platform/win32/resource_ids.h"
#include "view/canvas.h"

namespace {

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

void presentFrame(PaintTarget target, const Canvas* backBuffer) {
    const std::uint32_t* pixels = backBuffer != nullptr ? canvasPixels(backBuffer) : nullptr;
    if (target == nullptr || pixels == nullptr) {
        return;
    }
    int width = canvasWidth(backBuffer);
    int height = canvasHeight(backBuffer);
    // The canvas words are 0x00RRGGBB, rows top to bottom: a top-down 32-bit DIB as they lie.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // One copy at (0, 0); the window's device context clips it to the client area.
    StretchDIBits(static_cast<HDC>(target), 0, 0, width, height, 0, 0, width, height, pixels, &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

std::uint32_t tickCount() {
    return GetTickCount();
}

void showAboutBox(WindowHandle owner) {
    DialogBoxParamA(moduleInstance(), MAKEINTRESOURCEA(IDD_ABOUT), static_cast<HWND>(owner),
                    aboutBoxProc, 0);
}

int runServerDialog(char* portText, int portCapacity) {
    DialogTexts texts = {nullptr, 0, portText, portCapacity};
    return runSettingsDialog(IDD_SERVER_SETTINGS, &texts);
}

int runClientDialog(char* hostText, int hostCapacity, char* portText, int portCapacity) {
    DialogTexts texts = {hostText, hostCapacity, portText, portCapacity};
    return runSettingsDialog(IDD_CLIENT_SETTINGS, &texts);
}

void showMessageBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}
