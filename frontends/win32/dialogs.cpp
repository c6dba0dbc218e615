// The Windows front end's dialogs and boxes, made from the program's resources: the About box,
// the server and client settings dialogs, and the message boxes. Each runs the system's nested
// loop, in which the main window's ticks, paints and socket notifications go on. Their texts go
// to and from the system in UTF-16, whatever its code page.
#include "frontends/win32/front_end.h"

#include "frontends/win32/resource_ids.h"
#include "frontends/win32/wide_text.h"

#include <vector>

namespace {

// The caller's buffers that a settings dialog fills on OK; the server dialog has no host box.
struct DialogTexts {
    char* hostText;
    int hostCapacity;
    char* portText;
    int portCapacity;
};

const char DefaultHost[] = "localhost";
const char DefaultPort[] = "50000";

// The box's text as Shift-JIS, at most capacity - 1 bytes of whole characters and a 0. Each
// UTF-16 unit gives at least one byte, so capacity - 1 units of the box are all that can fit.
void readBox(HWND dialog, int control, char* text, int capacity) {
    if (text == nullptr || capacity <= 0) {
        return;
    }
    std::vector<wchar_t> box(static_cast<std::size_t>(capacity), L'\0');
    GetDlgItemTextW(dialog, control, box.data(), capacity);
    narrowInto(box.data(), text, capacity);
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

// The dialog's texts come as the WM_INITDIALOG parameter and are kept in the dialog's user data.
INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* texts = reinterpret_cast<DialogTexts*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (texts->hostText != nullptr) {
            SetDlgItemTextW(dialog, IDC_HOST_EDIT, wide(DefaultHost).c_str());
        }
        SetDlgItemTextW(dialog, IDC_PORT_EDIT, wide(DefaultPort).c_str());
        return TRUE;
    }
    case WM_COMMAND: {
        auto* texts = reinterpret_cast<DialogTexts*>(GetWindowLongPtrW(dialog, DWLP_USER));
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
bool runSettingsDialog(HINSTANCE instance, int resource, DialogTexts* texts) {
    INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(resource), nullptr,
                                     settingsDialogProc, reinterpret_cast<LPARAM>(texts));
    return result == IDOK;
}

} // namespace

// Owned by the main window, which takes no keys or commands while it is open.
void Win32FrontEnd::showAboutBox() {
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUT), window_, aboutBoxProc, 0);
}

bool Win32FrontEnd::runServerDialog(char* portText, int portCapacity) {
    DialogTexts texts = {nullptr, 0, portText, portCapacity};
    return runSettingsDialog(instance_, IDD_SERVER_SETTINGS, &texts);
}

bool Win32FrontEnd::runClientDialog(char* hostText, int hostCapacity, char* portText,
                                    int portCapacity) {
    DialogTexts texts = {hostText, hostCapacity, portText, portCapacity};
    return runSettingsDialog(instance_, IDD_CLIENT_SETTINGS, &texts);
}

void Win32FrontEnd::showMessageBox(const char* text, const char* caption) {
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), MB_OK);
}
