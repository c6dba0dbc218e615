// The headless front end itself: back to program start, scripted dialogs that let the game go on
// under them, and message boxes kept as the raw bytes the game showed.
#include "../../game/game_fixture.h"

#include "frontends/posix/posix_sockets.h"
#include "net/loopback_peer.h"
#include "rules/match.h"
#include "seam/host.h"

#include <cstring>
#include <string>

// Changes the match, the log text, the message boxes, the About count and the dialog script, then
// expects one headlessReset() to undo them all.
TEST_F(SessionTest, ResetReturnsToProgramStart) {
    SessionProbe::startSinglePlay(session());
    state().match.score = 900;
    state().logText[0] = 'x';
    state().match.randomState = 99;
    headlessHost().showMessageBox("text", "ERROR");
    headlessCommand(Command::About);
    // No dialog takes this answer before the reset. Had it survived, the server dialog at the end
    // would return true and copy "1" over "keep".
    headlessAnswerDialog({DialogOk, "1", "", 0, 0});

    headlessReset();
    EXPECT_FALSE(headlessWindowOpen());
    const SessionState fresh{};
    // Comparing the bytes of the whole state covers fields added later without a check of their
    // own; padding bytes count too.
    EXPECT_EQ(std::memcmp(&session().state(), &fresh, sizeof fresh), 0)
        << "a session as the program starts it";
    EXPECT_EQ(link().listenSocket(), 0u);
    EXPECT_EQ(link().clientSocket(), 0u);
    EXPECT_EQ(state().screen, Screen::Title);
    EXPECT_EQ(state().logText[0], '\0');
    EXPECT_EQ(state().match.score, 0);
    EXPECT_EQ(state().match.randomState, 1u);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(headlessAboutBoxesShown(), 0);
    char port[8] = "keep";
    EXPECT_FALSE(headlessHost().runServerDialog(port, sizeof port)) << "the answer given went too";
}

// Server and client dialogs take their answers from one queue. A server dialog copies the first
// text into the port; a client dialog copies the first into the host and the second into the port.
TEST_F(SessionTest, DialogsAnswerFromTheScriptInOrder) {
    headlessAnswerDialog({DialogOk, "50001", "", 0, 0});
    // "ignored" fits both buffers whole, so a copy made despite the Cancel would be seen.
    headlessAnswerDialog({DialogCancel, "ignored", "ignored", 0, 0});
    headlessAnswerDialog({DialogOk, "a-long-host-name", "123456", 0, 0});
    headlessAnswerDialog({DialogOk, "localhost", "50000", 0, 0});

    char port[16] = "before";
    EXPECT_TRUE(headlessHost().runServerDialog(port, sizeof port));
    EXPECT_STREQ(port, "50001");

    char host[8] = "host";
    std::strcpy(port, "port");
    EXPECT_FALSE(headlessHost().runClientDialog(host, sizeof host, port, sizeof port));
    EXPECT_STREQ(host, "host") << "Cancel leaves the texts alone";
    EXPECT_STREQ(port, "port");

    // At most capacity - 1 bytes are copied, and the copy is terminated.
    char shortPort[4];
    EXPECT_TRUE(headlessHost().runClientDialog(host, sizeof host, shortPort, sizeof shortPort));
    EXPECT_STREQ(host, "a-long-");
    EXPECT_STREQ(shortPort, "123");

    // The same limit cuts "localhost" to seven characters for the 8-byte host, while the 16-byte
    // port takes "50000" whole.
    EXPECT_TRUE(headlessHost().runClientDialog(host, sizeof host, port, sizeof port));
    EXPECT_STREQ(host, "localho");
    EXPECT_STREQ(port, "50000");

    std::strcpy(port, "kept");
    EXPECT_FALSE(headlessHost().runServerDialog(port, sizeof port)) << "no answer left cancels";
    EXPECT_STREQ(port, "kept");
    // A dialog counts as shown however it ends: the server's two are the answered one and the one
    // without an answer, the client's three include the cancelled one.
    EXPECT_EQ(headlessServerDialogsShown(), 2);
    EXPECT_EQ(headlessClientDialogsShown(), 3);
}

TEST_F(SessionTest, TheGameGoesOnUnderAnOpenDialog) {
    playSingleGame();
    state().match.riseCountdown = 3;
    // The 3 is how many ticks the game runs while the dialog is open, even though the answer is
    // Cancel.
    headlessAnswerDialog({DialogCancel, "", "", 3, 0});
    char port[8] = "";
    headlessHost().runServerDialog(port, sizeof port);
    // Exactly three ticks give this value: after two the countdown would stand at 1, and a fourth
    // would already have taken one off the new interval.
    EXPECT_EQ(state().match.riseCountdown, state().match.riseInterval)
        << "the third tick raised the well";
    EXPECT_EQ(state().match.cursor, 1);
}

TEST_F(SessionTest, MessageBoxesKeepTheRawShiftJisBytes) {
    headlessHost().showMessageBox("接続中...", "ERROR");
    headlessHost().showMessageBox("socket recv ERROR 10054", "ERROR");
    ASSERT_EQ(headlessMessageBoxes().size(), 2u);
    EXPECT_EQ(headlessMessageBoxes()[0].caption, "ERROR");
    // The expected text is spelled as bytes, two for each of the three characters (90 DA, 91 B1,
    // 92 86), so it doesn't depend on how the compiler encodes literals. A hex escape takes in
    // every hex digit after it; here the dot ends the last one.
    EXPECT_EQ(headlessMessageBoxes()[0].text, std::string("\x90\xda\x91\xb1\x92\x86..."));
    EXPECT_EQ(headlessMessageBoxes()[1].text, "socket recv ERROR 10054");
    // Reading the boxes doesn't empty the list, so it has to be cleared explicitly.
    headlessClearMessageBoxes();
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

// The client socket comes from a real connect to a loopback listener, but its Connect and Close
// are posted by hand, so their order is fixed.
TEST_F(SessionTest, PostedNotificationsWaitForTheLoopAndComeInOrder) {
    std::uint16_t port = 0;
    RawSocket listener = rawListen(&port);
    state().mode = PlayMode::Client;
    ASSERT_TRUE(
        SessionProbe::connectToServer(session(), "127.0.0.1", std::to_string(port).c_str()));
    // The log is compared whole below, so what connecting wrote must go first.
    SessionProbe::clearLog(session());
    const SocketHandle client = link().clientSocket();
    headlessSockets().post(&session(),
                           SocketEvent{SocketSide::Client, client, SocketEventKind::Connect, 0});
    headlessSockets().post(&session(),
                           SocketEvent{SocketSide::Client, client, SocketEventKind::Close, 0});
    EXPECT_EQ(state().mode, PlayMode::Client)
        << "a posted notification is not handled inside the post";
    EXPECT_STREQ(state().logText, "");
    // Taking the requests resets their count, so the 2 expected after the pump comes from the two
    // handlers alone.
    headlessTakeRepaintRequests();

    // The pump returns how many events it delivered. Connect writes the first two log lines and
    // Close the last two, and Close also puts the mode back to Single.
    EXPECT_EQ(headlessPump(0), 2);
    EXPECT_EQ(std::string(state().logText),
              "message: socket connected\nconnected to 127.0.0.1:" + std::to_string(port) +
                  "\nmessage : socket closed\nsocket closed.\n");
    EXPECT_EQ(state().mode, PlayMode::Single);
    EXPECT_EQ(headlessTakeRepaintRequests(), 2);
    EXPECT_EQ(headlessPump(0), 0) << "nothing of the closed socket is delivered after its close";
}
