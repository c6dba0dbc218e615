// The Windows program: WinMain reads the command line, makes the front end and its main window,
// shows it, starts the Session and runs the message loop.
#include <windows.h>
#include <winsock2.h>

#include <shellapi.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "frontends/win32/front_end.h"
#include "frontends/win32/wide_text.h"
#include "game/options.h"

namespace {

// The replay file the command line names, as the system gave it: after --replay, or alone with
// its extension. Empty when there is none.
std::wstring wideReplayFile() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring file;
    for (int i = 1; arguments != nullptr && i < count && file.empty(); ++i) {
        std::wstring argument = arguments[i];
        if (argument == L"--replay" && i + 1 < count) {
            file = arguments[i + 1];
        } else if (argument.size() > 4 && argument.ends_with(L".vxr")) {
            file = argument;
        }
    }
    if (arguments != nullptr) {
        LocalFree(arguments);
    }
    return file;
}

// The command line as the game's Shift-JIS, read from the system's UTF-16 one, so that what was
// typed reaches the game whatever the system's code page.
StartOptions readWideCommandLine() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return readCommandLine(__argc, __argv);
    }
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        // A UTF-16 unit gives at most two bytes of Shift-JIS.
        int capacity = 2 * lstrlenW(arguments[i]) + 1;
        std::string text(static_cast<std::size_t>(capacity), '\0');
        narrowInto(arguments[i], text.data(), capacity);
        texts.push_back(text.c_str());
    }
    LocalFree(arguments);
    std::vector<const char*> argv;
    for (const std::string& text : texts) {
        argv.push_back(text.c_str());
    }
    return readCommandLine(count, argv.data());
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    // A windowed program has no console to print to: the help, the version and a usage error show
    // in a message box, as Windows programs started with options from a shortcut or Run do.
    StartOptions options = readWideCommandLine();
    if (options.action != StartAction::Play) {
        UINT icon = options.exitCode == 0 ? MB_ICONINFORMATION : MB_ICONERROR;
        MessageBoxW(nullptr, wide(options.text).c_str(), wide(MainWindowName).c_str(),
                    MB_OK | icon);
        return options.exitCode;
    }

    Win32FrontEnd frontEnd(instance);
    // With no window there is nothing to show or to end the loop.
    if (!frontEnd.createMainWindow()) {
        return 1;
    }
    // --practice without a strength plays the one the settings keep.
    if (!options.strengthGiven) {
        options.strength = frontEnd.session().settings().practiceStrength;
    }
    ShowWindow(frontEnd.mainWindow(), showCommand);
    UpdateWindow(frontEnd.mainWindow());
    // Practice plays the computer opponent inside the program; one that cannot serve is told in
    // a box over the title screen, as a failed connection is, and the game goes on there.
    const bool practiceFailed = options.connection == StartConnection::Practice &&
                                !frontEnd.startPracticeOpponent(options);
    if (practiceFailed) {
        options.connection = StartConnection::None;
    }
    frontEnd.session().start(options);
    if (practiceFailed) {
        frontEnd.showMessageBox(PracticeFailedText, "ERROR");
    }
    if (options.replayFile[0] != '\0') {
        // The path as the system gave it, which the game's Shift-JIS may not hold whole.
        std::wstring file = wideReplayFile();
        frontEnd.watchReplay(file.empty() ? wide(options.replayFile) : file);
    }

    // GetMessageW gives 0 on the quit message and -1 on an error: the loop ends on both.
    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
