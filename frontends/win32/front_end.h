// The Windows front end: the main window with its class and window procedure, the image it shows
// and the painter drawing into it, the 50 ms timer, the dialogs and boxes of the resources, the
// Windows Sockets layer, and the Session they run.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include "frontends/replays/replay_folder.h"
#include "frontends/win32/frame_target.h"
#include "cpu/practice_seat.h"
#include "frontends/win32/router.h"
#include "frontends/win32/sockets.h"
#include "game/replay_watch.h"
#include "game/session.h"
#include "seam/host.h"
#include "view/frame_painter.h"

#include <cstdint>
#include <memory>
#include <string>

// The main window's title and class name, and the caption of the program's own boxes.
inline constexpr char MainWindowName[] = "VORLIX K/8";
// What the player is told when the practice opponent could not be started.
inline constexpr char PracticeFailedText[] =
    "practice ERROR: the computer opponent could not be started";

class Win32FrontEnd final : public Host {
  public:
    explicit Win32FrontEnd(HINSTANCE instance);
    ~Win32FrontEnd();
    Win32FrontEnd(const Win32FrontEnd&) = delete;
    Win32FrontEnd& operator=(const Win32FrontEnd&) = delete;

    // Registers the window class and makes the main window, sized for its monitor's scale and
    // not yet shown; false when it could not be made.
    bool createMainWindow();
    HWND mainWindow() const { return window_; }
    Session& session() { return session_; }
    // Starts the computer opponent inside the program for --practice, serving on a free
    // loopback port that it writes into the options; false when it could not listen.
    bool startPracticeOpponent(StartOptions& options);
    // The practice menu: where the Connect command would act, starts the computer opponent at
    // the strength and connects to it, or tells in a box that it could not be started.
    void practiceFromMenu(int strength);
    // Watches the replay file in the window in place of the game, or shows a box that names the
    // file and its fault and changes nothing else.
    void watchReplay(const ReplayPath& file);

    void startTimer(unsigned milliseconds) override;
    void stopTimer() override;
    void requestRepaint() override;
    void presentFrame() override;
    void showAboutBox() override;
    bool runServerDialog(char* portText, int portCapacity) override;
    bool runClientDialog(char* hostText, int hostCapacity, char* portText,
                         int portCapacity) override;
    void showMessageBox(const char* text, const char* caption) override;
    bool runKeysDialog(KeyBindings& bindings) override;
    void storeSettings(const Settings& settings) override;
    void quit() override;
    std::uint32_t tickCount() override;

  private:
    // The image the window shows: a top-down 32-bit DIB section, its words 0x00RRGGBB as the
    // canvas lays them, selected into a memory device context that frames are copied to the
    // window from. Null pixels when the system gave none.
    struct FrameImage {
        FrameImage();
        ~FrameImage();
        FrameImage(const FrameImage&) = delete;
        FrameImage& operator=(const FrameImage&) = delete;

        HDC context = nullptr;
        HBITMAP section = nullptr;
        HGDIOBJ previous = nullptr;
        std::uint32_t* pixels = nullptr;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void onTimer(HWND window);
    // The computer opponent's next key between two ticks, at its own time.
    void onPracticeTick();
    void schedulePracticeKey();
    void onPracticeKey();
    int startPracticeSeat(int strength);
    // The block marks item is ticked while the marks are on.
    void showBlockMarksSwitch();
    void onPaint(HWND window);
    // Asks for another paint of every span of the frame just drawn that lies outside the region
    // the paint reached (all of them when that region is not known).
    void invalidateSpansOutside(HWND window, HRGN painted);
    // Copies the painter's last frame to the target: the whole frame, or the box around the
    // spans it drew anew.
    void showFrame(const FrameTarget& target);

    // Replays (replays.cpp): the Session the window shows (a replay's while one is watched), the
    // menu's replays items, and the end of a watch.
    Session& shown();
    bool onReplayCommand(WPARAM id);
    // Replays are watched between games, never over one under way.
    bool mayWatchReplay();
    void chooseReplay();
    void afterWatchInput();
    void runTimerAsNeeded();
    void showReplayError(const std::wstring& file, const std::string& fault);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    // The settings file, read when the main window is made.
    std::wstring settingsPath_;
    UINT_PTR timer_ = 0;
    // The device context of the tick under way, which its frame is shown on.
    const FrameTarget* tickTarget_ = nullptr;
    FrameImage image_;
    FramePainter painter_;
    // The router outlives the Session, which removes its mapping as it goes (the router then
    // waits for the removal to finish). None where the program was built without the libraries.
    std::unique_ptr<Win32Router> router_;
    WinsockSockets sockets_;
    // The player's replays, where the Sessions keep their games; it outlives them.
    ReplayFolder replays_;
    Session session_;
    // The computer opponent of practice, over the same sockets; it goes before the Session.
    std::unique_ptr<PracticeSeat> practice_;
    // The replay being watched, shown in place of the Session's game.
    std::unique_ptr<ReplayWatch> watch_;
    // The Session asked for the timer, of this period.
    bool sessionTimer_ = false;
    unsigned timerPeriod_ = 50;
    std::string shownTitle_ = MainWindowName;
};
