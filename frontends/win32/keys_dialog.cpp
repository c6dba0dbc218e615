// The Windows keys dialog (dialog 107): each action with a button that shows its key; a click on a
// button waits for the key to give it, taken when it is pressed unless another action has it,
// which the status line says; "defaults" gives back the game's own keys; OK and the close box
// close it.
#include "frontends/win32/front_end.h"

#include "frontends/win32/input.h"
#include "frontends/win32/resource_ids.h"
#include "frontends/win32/wide_text.h"
#include "game/key_bindings.h"

#include <string>

namespace {

struct KeysDialog {
    KeyBindings bindings;
    int waiting = -1; // the action whose button waits for a key
    WNDPROC buttonProc = nullptr;
};

KeysDialog* dialogOf(HWND dialog) {
    return reinterpret_cast<KeysDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void showKeys(HWND window, const KeysDialog& dialog) {
    for (int i = 0; i < ActionCount; ++i) {
        SetDlgItemTextW(
            window, IDC_FIRST_KEY + i,
            wide(i == dialog.waiting ? "press a key" : keyName(dialog.bindings.keys[i])).c_str());
    }
}

void say(HWND window, const std::string& text) {
    SetDlgItemTextW(window, IDC_KEYS_STATUS, wide(text.c_str()).c_str());
}

void takeKey(HWND window, KeysDialog& dialog, Key key) {
    say(window, assignKeyAndSay(dialog.bindings, static_cast<Action>(dialog.waiting), key));
    dialog.waiting = -1;
    showKeys(window, dialog);
}

// The key buttons take every key while one waits, before the dialog's own keys (Tab, Enter, Esc,
// the arrows) act.
LRESULT CALLBACK keyButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetParent(button);
    KeysDialog* dialog = dialogOf(window);
    if (dialog == nullptr) {
        return DefWindowProcW(button, message, wParam, lParam);
    }
    if (dialog->waiting >= 0) {
        Key key;
        if (message == WM_GETDLGCODE) {
            return DLGC_WANTALLKEYS;
        }
        if (message == WM_KEYDOWN && keyOfVirtualKey(wParam, &key)) {
            takeKey(window, *dialog, key);
            return 0;
        }
        if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_KEYUP) {
            return 0;
        }
    }
    return CallWindowProcW(dialog->buttonProc, button, message, wParam, lParam);
}

INT_PTR CALLBACK keysDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* dialog = reinterpret_cast<KeysDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        for (int i = 0; i < ActionCount; ++i) {
            HWND button = GetDlgItem(window, IDC_FIRST_KEY + i);
            dialog->buttonProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(keyButtonProc)));
        }
        showKeys(window, *dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        KeysDialog* dialog = dialogOf(window);
        int id = LOWORD(wParam);
        if (dialog == nullptr) {
            return FALSE;
        }
        if (id >= IDC_FIRST_KEY && id < IDC_FIRST_KEY + ActionCount) {
            int action = id - IDC_FIRST_KEY;
            // A second click on the waiting button leaves its key as it was.
            dialog->waiting = dialog->waiting == action ? -1 : action;
            say(window,
                dialog->waiting >= 0
                    ? "press the key for " + std::string(actionWords(static_cast<Action>(action)))
                    : "");
            showKeys(window, *dialog);
            return TRUE;
        }
        if (id == IDC_KEYS_DEFAULTS) {
            dialog->bindings = KeyBindings{};
            dialog->waiting = -1;
            say(window, "the game's own keys");
            showKeys(window, *dialog);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(window, IDOK);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

} // namespace

// Owned by the main window, which takes no keys or commands while it is open.
bool Win32FrontEnd::runKeysDialog(KeyBindings& bindings) {
    KeysDialog dialog{bindings};
    if (DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_KEYS), window_, keysDialogProc,
                        reinterpret_cast<LPARAM>(&dialog)) != IDOK) {
        return false;
    }
    const bool changed = !(dialog.bindings == bindings);
    bindings = dialog.bindings;
    return changed;
}
