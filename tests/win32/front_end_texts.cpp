// Runs the Windows front end in this process and writes, in UTF-8, every text the system shows for
// it: the main window's title and menu, then each dialog and box as the game opens it (the About
// box, the server dialog and the ERROR box of a port in use, the client dialog and the ERROR box
// of a refused connection), and the Shift-JIS the settings dialogs hand back for boxes typed in.
// tests/win32/wine_smoke.py runs it under Wine and compares each line with the texts expected.
//
// A thread timer, which every nested loop dispatches, finds each dialog once it is shown, writes
// its caption and its visible controls, fills its boxes and presses its button.
//
// Usage: front_end_texts.exe TAKEN_PORT REFUSED_PORT
//   TAKEN_PORT: a loopback port some program listens on; REFUSED_PORT: one nothing listens on.

#include <windows.h>

#include "frontends/win32/front_end.h"
#include "frontends/win32/resource_ids.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

void write(const std::wstring& line) {
    std::wstring text = line + L"\n";
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(size - 1), &written,
              nullptr);
}

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Bytes as two hexadecimal digits each, separated by spaces.
std::wstring hexOf(const char* bytes) {
    std::wstring text;
    for (const char* at = bytes; *at != '\0'; ++at) {
        wchar_t digits[4];
        std::swprintf(digits, 4, L"%02x", static_cast<unsigned char>(*at));
        text += (at == bytes ? L"" : L" ") + std::wstring(digits);
    }
    return text;
}

// The menu as lines of kind, text and id: POPUP and its items up to END, MENUITEM, SEPARATOR.
void writeMenu(HMENU menu) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        item.dwTypeData = text;
        item.cch = 128;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
        if ((item.fType & MFT_SEPARATOR) != 0) {
            write(L"SEPARATOR");
        } else if (item.hSubMenu != nullptr) {
            write(L"POPUP\t" + std::wstring(text));
            writeMenu(item.hSubMenu);
            write(L"END");
        } else {
            write(L"MENUITEM\t" + std::wstring(text) + L"\t" + std::to_wstring(item.wID));
        }
    }
}

// What is done to a dialog once its texts are written: boxes filled, then a button pressed.
struct Answer {
    std::vector<std::pair<int, std::wstring>> boxes;
    int button;
};

struct Script {
    std::vector<Answer> answers;
    std::size_t next = 0;
    std::vector<HWND> seen;
};

Script script;

BOOL CALLBACK writeControl(HWND control, LPARAM) {
    if (IsWindowVisible(control)) {
        write(L"control\t" + classOf(control) + L"\t" +
              std::to_wstring(GetDlgCtrlID(control) & 0xFFFF) + L"\t" + textOf(control));
    }
    return TRUE;
}

BOOL CALLBACK answerDialog(HWND window, LPARAM) {
    if (!IsWindowVisible(window) || classOf(window) != L"#32770") {
        return TRUE;
    }
    for (HWND seen : script.seen) {
        if (seen == window) {
            return TRUE;
        }
    }
    script.seen.push_back(window);
    write(L"window\t" + textOf(window));
    EnumChildWindows(window, writeControl, 0);
    if (script.next >= script.answers.size()) {
        write(L"unexpected window");
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    const Answer& answer = script.answers[script.next++];
    for (const auto& [box, text] : answer.boxes) {
        SetDlgItemTextW(window, box, text.c_str());
    }
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(answer.button), 0);
    return TRUE;
}

void CALLBACK lookForDialogs(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), answerDialog, 0);
}

// Runs the loop until the step's dialogs have all been answered and closed, or 30 seconds pass.
void runStep(const wchar_t* name, std::vector<Answer> answers, const std::function<void()>& open) {
    write(L"step\t" + std::wstring(name));
    script.answers = std::move(answers);
    script.next = 0;
    open();
    DWORD start = GetTickCount();
    while (script.next < script.answers.size() && GetTickCount() - start < 30000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (script.next < script.answers.size()) {
        write(L"missing window");
    }
}

void releaseKey(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: front_end_texts.exe TAKEN_PORT REFUSED_PORT\n");
        return 2;
    }
    std::wstring takenPort = std::to_wstring(std::atoi(argv[1]));
    std::wstring refusedPort = std::to_wstring(std::atoi(argv[2]));

    Win32FrontEnd frontEnd(GetModuleHandleW(nullptr));
    if (!frontEnd.createMainWindow()) {
        write(L"no main window");
        return 1;
    }
    ShowWindow(frontEnd.mainWindow(), SW_SHOWNORMAL);
    frontEnd.session().start(StartOptions{});
    SetTimer(nullptr, 0, 100, lookForDialogs);

    write(L"step\tmain window");
    write(L"title\t" + textOf(frontEnd.mainWindow()));
    writeMenu(GetMenu(frontEnd.mainWindow()));

    HWND window = frontEnd.mainWindow();
    runStep(L"about", {{{}, IDOK}}, [&] { PostMessageW(window, WM_COMMAND, IDM_ABOUT, 0); });
    runStep(L"server on a port in use", {{{{IDC_PORT_EDIT, takenPort}}, IDOK}, {{}, IDOK}},
            [&] { releaseKey(window, VK_F2); });
    runStep(L"client refused",
            {{{{IDC_HOST_EDIT, L"127.0.0.1"}, {IDC_PORT_EDIT, refusedPort}}, IDOK}, {{}, IDOK}},
            [&] { releaseKey(window, VK_F3); });

    // What the settings dialogs hand back: the boxes' texts as Shift-JIS, cut to the capacity in
    // whole characters. ソ and 表 end in the byte of a backslash; ｷｬﾝｾﾙ are single bytes.
    struct Reading {
        const wchar_t* name;
        const wchar_t* host;
        const wchar_t* port;
        int hostCapacity;
        int portCapacity;
    };
    static const Reading readings[] = {
        {L"whole", L"ソフト表示ｷｬﾝｾﾙ", L"50001", 256, 6},
        {L"cut", L"1ソフ", L"ﾎﾟｰﾄ番号", 5, 6},
    };
    for (const Reading& reading : readings) {
        runStep(reading.name,
                {{{{IDC_HOST_EDIT, reading.host}, {IDC_PORT_EDIT, reading.port}}, IDOK}}, [&] {
                    // One byte past the capacity ends the buffer, so that a text left without its
                    // 0 shows as the x bytes after it.
                    std::vector<char> host(static_cast<std::size_t>(reading.hostCapacity) + 1, 'x');
                    std::vector<char> port(static_cast<std::size_t>(reading.portCapacity) + 1, 'x');
                    host.back() = port.back() = '\0';
                    bool ok = frontEnd.runClientDialog(host.data(), reading.hostCapacity,
                                                       port.data(), reading.portCapacity);
                    write(L"answered\t" + std::wstring(ok ? L"OK" : L"Cancel"));
                    write(L"host\t" + hexOf(host.data()));
                    write(L"port\t" + hexOf(port.data()));
                });
    }

    frontEnd.quit();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    write(L"end");
    return 0;
}
