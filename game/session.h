// The game program: screens, modes, keys, menu commands, the event log, the versus handlers and
// the connections, over one Match and one Link. The front end owns it, gives it a Host and a
// socket interface, and drives it with its events.
#pragma once

#include "game/options.h"
#include "game/replay_file.h"
#include "game/replay_record.h"
#include "net/link.h"
#include "rules/match.h"
#include "seam/host.h"
#include "seam/input.h"
#include "seam/replay_shelf.h"
#include "seam/router.h"
#include "seam/settings.h"
#include "seam/sockets.h"
#include "view/frame_inputs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum : int { DialogTextSize = 1024 };

// What the Session plays and shows, as a value: a new one is the program at start.
struct SessionState {
    Screen screen = Screen::Title;
    PlayMode mode = PlayMode::None;
    std::int32_t opponentLevel = 0;
    std::int32_t opponentScore = 0;
    std::int32_t opponentHeights[WellColumns] = {};
    // The chain of the opponent's last score report: one above 2 while its chain attacks.
    std::int32_t opponentChain = 1;
    // The player's own match: the well, its cursor, pace, score, chain and colours. Its cursor is
    // the level menu's cursor too.
    Match match;
    // The event log: its lines, each ending in a line feed, as one zero-terminated string.
    char logText[LogTextSize] = {};
    // What the router said of the waiting server's port (routerAnswered), and the lines under
    // the title that tell the player where a friend reaches it.
    bool routerAnswered = false;
    RouterAnswer routerAnswer;
    char addressText[AddressTextSize] = {};
    // Games that went from play to their end, counted as each ends: a program that looks at the
    // state now and then learns of every end, whatever screens came and went meanwhile.
    std::uint32_t gamesEnded = 0;
};

class Session final : public SocketWatcher, public RouterWatcher {
  public:
    // With a router, a server that listens on every address asks it to forward its port.
    Session(Host& host, Sockets& sockets, Router* router = nullptr);
    // A game under way is kept as a replay ended by the closed window; the router's mapping is
    // given back, as the program ends or the window closes.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Start-up once the window has been shown and painted once: the colours seeded from the tick
    // count, then the connection the command line asks for, opened as F2 or F3 with their dialogs
    // answered from the options and not shown. The 50 ms timer runs only while a game is played:
    // every handler starts or stops it as the screen it leaves needs.
    void start(const StartOptions& options = StartOptions{});

    // Practice from the menu: connects to the computer opponent the front end started on this
    // machine's port at the strength, as the Connect command with its dialog answered does, and
    // only where that command acts (no connection and no play alone under way); then a repaint.
    // The settings keep the strength for the next practice. Whether it connects: the front end
    // starts no opponent when it would not.
    static bool practiceCanStart(const SessionState& state) { return state.mode == PlayMode::None; }
    void connectToPractice(const char* port, int strength);

    // What a key's release does on the current screen, by the action the settings' bindings give
    // it, then a repaint; presses, auto-repeated or not, do nothing, so a front end hands over
    // releases only.
    void onKeyRelease(Key key);
    // What the action does on the current screen, as the release of its key, then a repaint: the
    // way in for input that is no key (a gamepad).
    void onActionRelease(Action action);
    // One 50 ms step of the game, then the tick's frame.
    void onTick();
    // A menu command: the start menu's with their guards on the mode, then a repaint; About opens
    // its box; Exit quits.
    void onCommand(Command command);
    // A notification of one of the link's sockets, then a repaint; one for a socket the link no
    // longer holds does nothing else.
    void onSocketEvent(const SocketEvent& event) override;
    // What the router said of the server's port: the log lines and the address to give a friend,
    // then a repaint; an answer to a request given up since does nothing.
    void onRouterAnswer(const RouterAnswer& answer) override;

    // What a frame of the Session is drawn from now.
    FrameInputs frameInputs() const;
    // The settings the Session plays with: the key bindings, the block marks, the versus dialogs'
    // texts. useSettings takes them as the front end loaded them, without storing them back; a
    // change the Session makes itself (a dialog answered, a switch turned) it hands to the Host's
    // storeSettings.
    void useSettings(const Settings& settings);
    const Settings& settings() const { return settings_; }
    const SessionState& state() const { return state_; }
    const Link& link() const { return link_; }

    // Replays (replay_session.cpp). Every game is recorded from its start to its end; a finished
    // game's replay goes to the shelf, when there is one.
    void setReplayShelf(ReplayShelf* shelf) { shelf_ = shelf; }
    // The window is closing: a game under way is kept as a replay that ends here.
    void onWindowClosed();
    // Sets the Session to the moment the replay's game began, as a game that plays its recorded
    // events: its sends go nowhere, and its link reports are the recorded ones. Nothing is kept
    // of it unless the player takes control.
    void startReplay(const Replay& replay);
    // One recorded event, as the game met it, then a repaint.
    void replayEvent(const ReplayEvent& event);
    // The replay's game goes on from now as a single game of the player's, recorded and kept as
    // any game is, its replay holding what was played before.
    void takeReplayControl();
    bool replaying() const { return replayPeer_.replaying; }
    // The game under way so far, as its replay would have it.
    const ReplayRecorder& recorder() const { return recorder_; }

  private:
    // Tests set up positions and look inside through this.
    friend struct SessionProbe;

    // The rules on the match, with their events forwarded as the versus link and the screens
    // need them.
    void startGame();
    void gameTick();
    void forwardMatchEvents(const MatchEvents& events);
    // The timer runs while the Playing screen is up, the only screen that changes with time (its
    // ticks move the well and its clear animation), and is stopped on every other screen, which
    // changes only by keys, commands and socket events, each with its own repaint.
    void keepTimerToScreen();
    // Before a dialog or box opens its nested loop: the timer as the screen needs it, and the
    // frame the loop's first tick would have shown when no tick runs there.
    void beforeNestedLoop();

    // Screens, modes and keys (flow.cpp).
    void onActionUp(Action action);
    void onTitleAction(Action action);
    void onLevelSelectAction(Action action);
    void onPlayingAction(Action action);
    void onWaitingAction(Action action);
    void onFinishedAction(Action action);
    void chooseServer();
    void chooseClient();
    void startSinglePlay();
    void returnToLevelSelect();
    void runFlowCommand(Command command);
    // The menu's keys dialog and block marks switch, each a change of the settings.
    void runKeysDialog();
    void switchBlockMarks();
    void changeSettings(const Settings& settings);
    void keepPracticeStrength(int strength);

    // The wire messages (versus.cpp).
    void handleMessage(const Message& message);
    void handleReceived(const std::vector<LinkEvent>& events);
    // The messages of one read, in order, until one closes the connection or a failure.
    void handleMessagesOfRead(const std::vector<LinkEvent>& events);
    void receiveMessage();
    void sendMessage(const Message& message);
    void reportHeights();
    void reportHeightsOf(const std::array<std::int32_t, HeightFields>& heights, std::int32_t score,
                         std::int32_t chain);
    void sendScoreReport();
    void sendScoreReportOf(std::int32_t score, std::int32_t chain);
    void sendLost();
    void sendBackToSelect();
    void sendLevelChosen();

    // The connections (connection.cpp).
    void openServerDialog();
    bool startServer(std::uint16_t port);
    void stopServer();
    void endServedConnection();
    void openClientDialog();
    bool connectToServer(const char* hostText, const char* portText);
    // The log lines, boxes and screen of a connection's start, once its host is known.
    bool finishConnect(const LinkEvent& event);
    void logConnectedAddress(const NetAddress& address);
    void closeClient();
    void enterLevelSelect();
    void onAcceptEvent(const LinkEvent& event);
    void applyLinkEvents(const std::vector<LinkEvent>& events);
    void showError(const char* text);
    void showErrorCode(const char* format, int code);
    // The settings dialogs, answered from the command line's options when start() opens a
    // connection.
    bool askServerPort(char* portText, int portCapacity);
    bool askClientAddress(char* hostText, int hostCapacity, char* portText, int portCapacity);

    // Replays (replay_session.cpp).
    void beginRecording();
    // After a handler: a game that has ended is kept.
    void afterHandler();
    void finishRecording(ReplayEnding ending);
    // Whether the peer's connection is still open, as the game looks after each message.
    bool peerHeld(SocketHandle socket) const;
    // The replay's side of a connection closed by the game.
    void replayPeerClosed(PlayMode side);
    // A read of the recorded bytes, as the link reports it.
    std::vector<LinkEvent> replayedMessages(const std::vector<std::uint8_t>& bytes) const;
    // From here the game is a single game: recorded as taken over, its peer gone.
    void continueAlone();
    // The router's mapping of the server's port (router.cpp).
    void askRouter();
    void releaseRouterMapping();

    // The event log (event_log.cpp): the newest 14 lines of what the program is doing.
    void logEvent(const char* text);
    void clearLog();

    Host& host_;
    SessionState state_;
    Settings settings_;
    Link link_;
    // The texts the client dialog last gave.
    char clientHostText_[DialogTextSize] = {};
    char clientPortText_[DialogTextSize] = {};
    // The answer the next settings dialog gives instead of being shown, while start() opens the
    // command line's connection.
    bool startAnswerGiven_ = false;
    StartOptions startAnswer_;
    // The server listens on 127.0.0.1 alone (the practice opponent's).
    bool serveOnLoopbackOnly_ = false;
    bool timerRunning_ = false;

    ReplayRecorder recorder_;
    ReplayShelf* shelf_ = nullptr;
    // A replay being played: its peer, whose connection the recorded game held until it was
    // closed, and the sends that found the peer's queue full.
    struct ReplayPeer {
        bool replaying = false;
        bool held = false;
        bool keep = true; // what is recorded is kept: any game, and a replay taken over
        std::vector<std::uint32_t> lostAtSends;
    } replayPeer_;
    // The router asked to forward the server's port (none, or turned off by --no-router), and
    // the request it is answering or holds (0 for none).
    Router* router_ = nullptr;
    bool routerAllowed_ = true;
    std::uint32_t routerRequest_ = 0;
    // A server whose client leaves waits for the next on its listening socket.
    bool keepListening_ = false;
};

// Port text to port number, as both settings dialogs read it.
std::uint16_t parsePortText(const char* text);
