// The Linux desktop front end: the GTK main window with its menu, keys and frame image, the boxes
// with their nested loops, the GLib loop over the POSIX sockets, and the Session it drives.
#pragma once

#include "frontends/gtk/gamepad_source.h"
#include "frontends/gtk/glib_socket_loop.h"
#include "frontends/gtk/practice.h"
#include "frontends/gtk/x11_frame.h"
#include "frontends/posix/posix_router.h"
#include "frontends/posix/posix_sockets.h"
#include "frontends/replays/replay_folder.h"
#include "game/options.h"
#include "game/replay_watch.h"
#include "game/session.h"
#include "seam/host.h"
#include "seam/input.h"
#include "view/frame_painter.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class GtkFrontEnd final : public Host {
  public:
    // Builds the main window with its menu, frame area, keys and icon, and the Session over this
    // Host and the POSIX sockets; nothing is shown yet. GTK must be initialised.
    GtkFrontEnd();
    ~GtkFrontEnd();
    GtkFrontEnd(const GtkFrontEnd&) = delete;
    GtkFrontEnd& operator=(const GtkFrontEnd&) = delete;

    // Shows the main window and waits for its first frame to be drawn, the way the window is
    // painted once before the game is seeded; a display that never draws the window does not
    // hold the start up for long.
    void showAndPaintOnce();
    // Starts the computer opponent for --practice and writes its port into the options; false
    // when it could not start.
    bool startPracticeOpponent(StartOptions& options);
    // The practice menu: where the Connect command would act, starts the computer opponent at
    // the strength and connects to it, or tells in a box that it could not be started.
    void practiceFromMenu(int strength);
    Session& session() { return session_; }
    // Watches the replay file in the window in place of the game, or shows a box that names the
    // file and its fault and changes nothing else.
    void watchReplay(const char* path);
    // Runs the main loop until the program quits; returns its exit code.
    int run();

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

    // The boxes' nested loops: each runs until its *done is set or the program quits; a box that
    // ends wakes them so that they look at their flags again.
    void runNestedLoop(const bool* done);
    void wakeNestedLoops();
    // Gives the main window back the keys and commands that the About box took from it.
    void enableMainWindow();

  private:
    // How a drawn frame reaches the window: a tick's frame and a repaint the Session asked for go
    // straight to the window, the parts that changed only, without waiting for GTK's next frame,
    // so a key's effect shows at once; a draw's frame by that draw itself, and by a draw queued
    // for what it changed outside that draw's clip. Where the rows cannot go straight to the
    // window, a tick's frame waits for a queued draw and a repaint is drawn through GTK at once.
    enum class PresentWay { AfterTick, InDraw, AtOnce };

    // What a menu item and a posted command carry through GLib: the front end and the command.
    struct CommandTarget {
        GtkFrontEnd* frontEnd;
        Command command;
    };
    static constexpr int CommandCount = static_cast<int>(Command::BlockMarks) + 1;
    // What an item of the practice menu carries: the front end and the strength.
    struct PracticeTarget {
        GtkFrontEnd* frontEnd;
        int strength;
    };

    // The main window (main_window.cpp).
    void createMainWindow();
    GtkWidget* createMenuBar();
    GtkWidget* newMenuItem(const char* shiftJisText, const Command* command);
    void postCommand(Command command);
    static gboolean onKeyEvent(GtkWidget*, GdkEventKey* event, gpointer data);
    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean deliverCommand(gpointer data);
    static void onMenuItemActivate(GtkMenuItem*, gpointer data);
    GtkWidget* createPracticeMenuItem();
    static void onPracticeItemActivate(GtkMenuItem*, gpointer data);
    static gboolean deliverPractice(gpointer data);
    static gboolean onBarItemPress(GtkWidget*, GdkEventButton* event, gpointer);
    static gboolean onBarItemRelease(GtkWidget* item, GdkEventButton* event, gpointer data);

    // Frames and the timer (gtk_front_end.cpp).
    void present(PresentWay way, cairo_t* cr = nullptr);
    void queueSpansOutside(cairo_t* cr, const FrameSpan* spans, int count);
    void paintFrameImage(cairo_t* cr, int width, int height);
    void drawImageNow(const FrameSpan* spans, int count);
    // Draws the repaint the Session asked for now rather than when the main loop is next idle: a
    // key's frame goes out from the key's own handler.
    void repaintIfRequested();
    void removeSources();
    static gboolean drawFrameArea(GtkWidget* widget, cairo_t* cr, gpointer data);
    static gboolean repaintNow(gpointer data);
    static gboolean onTimerSource(gpointer data);
    static gboolean onRouterSource(gint descriptor, GIOCondition condition, gpointer data);

    // Replays (replays.cpp): the Session the window shows (a replay's while one is watched), the
    // menu's replays items, and the end of a watch.
    Session& shown();
    GtkWidget* createReplaysMenu();
    // Replays are watched between games, never over one under way.
    bool mayWatchReplay();
    void watchNewestReplay();
    void chooseReplay();
    void afterWatchInput();
    void runTimerAsNeeded();
    void showTitle();
    static void onNewestReplay(GtkMenuItem*, gpointer data);
    static void onChooseReplay(GtkMenuItem*, gpointer data);
    // The tests' frame log: each new picture with the tick of the game shown, and each pause a
    // watch made by itself.
    FILE* frameLog();
    void logFrame();
    void logPauseOf(bool wasPaused);

    // The settings dialogs as resources 104 and 105 lay them out (dialogs.cpp).
    bool runSettingsDialog(const char* caption, char* hostText, int hostCapacity, char* portText,
                           int portCapacity);

    GtkWidget* window_ = nullptr;    // the main window
    GtkWidget* menuBar_ = nullptr;   // menu 101
    GtkWidget* frameArea_ = nullptr; // shows the 550 x 380 frame at its top-left corner
    GtkWidget* blockMarksItem_ = nullptr;
    // The settings file, read before the window is made.
    std::string settingsPath_;
    cairo_surface_t* frameImage_ = nullptr;
    bool windowAlive_ = false;
    // A tick presented a fresh frame that the next draw shows as it is.
    bool tickFramePending_ = false;
    bool firstFrameDrawn_ = false;
    bool quitting_ = false;
    std::vector<GMainLoop*> nestedLoops_;

    guint timerSource_ = 0;
    guint repaintSource_ = 0;
    CommandTarget commandTargets_[CommandCount];
    PracticeTarget practiceTargets_[PracticeStrengths];

    X11Frame x11Frame_;
    PracticeOpponent opponent_;
    // The frames are drawn straight into frameImage_, which outlives the painter.
    std::unique_ptr<FramePainter> painter_;
    // The Session holds sockets of the layer, which outlives it; the loop that watches them goes
    // after the Session, which closes them. The router outlives the Session too, which removes
    // its mapping as it goes (the router then waits for the removal to finish); there is none
    // where the program was built without the libraries.
    PosixSockets sockets_;
    GlibSocketLoop socketLoop_{sockets_};
    // The player's replays, where the Sessions keep their games; it outlives them.
    ReplayFolder replays_;
    std::unique_ptr<PosixRouter> router_;
    guint routerSource_ = 0;
    Session session_;
    // The replay being watched, shown in place of the Session's game.
    std::unique_ptr<ReplayWatch> watch_;
    // The Session asked for the timer, of this period.
    bool sessionTimer_ = false;
    unsigned timerPeriod_ = 50;
    std::string shownTitle_ = "VORLIX K/8";
#if VORLIX_GAMEPAD
    // The gamepads, taken once the window shows; they go before the Session they act on.
    std::unique_ptr<GtkGamepads> gamepads_;
#endif
    FILE* frameLog_ = nullptr;
    bool frameLogLooked_ = false;
};

// The game's key of a key event, false for a key it does not know or one pressed with Alt.
bool gameKeyOf(const GdkEventKey* event, Key* key);

// A Shift-JIS byte string as UTF-8 for GTK (g_free the result); bytes it cannot convert show as
// "?".
char* utf8FromShiftJis(const char* bytes);
// A widget's UTF-8 text back into the game's Shift-JIS, at most capacity - 1 bytes and never half a
// double-byte character, always terminated.
void shiftJisFromUtf8(const char* utf8, char* target, int capacity);
