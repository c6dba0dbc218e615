// The Windows program: WinMain reads the command line, makes the front end and its main window,
// shows it, starts the Session and runs the message loop.
#include <windows.h>
#include <winsock2.h>

#include <stdlib.h>

#include "frontends/win32/front_end.h"
#include "game/options.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    // A windowed program has no console to print to: the help, the version and a usage error show
    // in a message box, as Windows programs started with options from a shortcut or Run do.
    StartOptions options = readCommandLine(__argc, __argv);
    if (options.action == StartAction::Play && options.connection == StartConnection::Practice) {
        // The computer opponent's program runs on POSIX systems only.
        MessageBoxA(nullptr,
                    "vorlix: --practice needs the computer opponent, vorlix-cpu, which "
                    "runs on Linux.\nConnect to one there with --connect HOST[:PORT].",
                    MainWindowName, MB_OK | MB_ICONERROR);
        return 2;
    }
    if (options.action != StartAction::Play) {
        UINT icon = options.exitCode == 0 ? MB_ICONINFORMATION : MB_ICONERROR;
        MessageBoxA(nullptr, options.text, MainWindowName, MB_OK | icon);
        return options.exitCode;
    }

    Win32FrontEnd frontEnd(instance);
    // With no window there is nothing to show or to end the loop.
    if (!frontEnd.createMainWindow()) {
        return 1;
    }
    ShowWindow(frontEnd.mainWindow(), showCommand);
    UpdateWindow(frontEnd.mainWindow());
    frontEnd.session().start(options);

    // GetMessageA gives 0 on the quit message and -1 on an error: the loop ends on both.
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
