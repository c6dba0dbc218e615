// The headless front end itself: back to program start, scripted dialogs that let the game go on
// under them, and message boxes kept as the raw bytes the game showed.
#include "shell_fixture.h"

#include "platform/frontend.h"
#include "platform/posix/async_sockets.h"
#include "platform/sockets.h"
#include "rules/match.h"
#include "shell/flow.h"

#include <string>

// Checks the headless front end that other tests rely on. Dialog answers are queued first and used
// up one per dialog, message boxes are kept for reading back, and posted notifications wait until
// headlessPump handles them. The tests therefore queue or post first, then run the dialog or the
// pump, and only then look at the session and the counters. A reset must empty all of this as well
// as the session.
TEST_F(ShellTest, ResetReturnsToProgramStart) {
    startSinglePlay(session());
    session().match.score = 900;
    session().logText[0] = 'x';
    session().match.randomState = 99;
    showMessageBox("text", "ERROR");
    headlessCommand(Command::About);
    // Left unused on purpose: if the reset kept it, the dialog at the end would return IDOK.
    headlessAnswerDialog({IDOK, "1", "", 0, 0});

    headlessReset();
    EXPECT_FALSE(headlessWindowOpen());
    // Taken before the session is replaced by a new one, so the whole reset state can be compared
    // with a fresh start.
    std::vector<unsigned char> reset = snapshot();
    session() = Session{};
    EXPECT_EQ(reset, snapshot()) << "a session as the program starts it";
    EXPECT_EQ(session().screen, Screen::Title);
    EXPECT_EQ(session().logText[0], '\0');
    EXPECT_EQ(session().match.score, 0);
    EXPECT_EQ(session().match.randomState, 1u);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(headlessAboutBoxesShown(), 0);
    char port[8] = "keep";
    EXPECT_EQ(runServerDialog(port, sizeof port), IDCANCEL) << "the answer given went too";
}

TEST_F(ShellTest, DialogsAnswerFromTheScriptInOrder) {
    headlessAnswerDialog({IDOK, "50001", "", 0, 0});
    headlessAnswerDialog({IDCANCEL, "ignored", "ignored", 0, 0});
    // Both texts are too long for their buffers: the 8 bytes of host take seven characters and the
    // terminator, the 4 of shortPort take three.
    headlessAnswerDialog({IDOK, "a-long-host-name", "123456", 0, 0});
    headlessAnswerDialog({IDOK, "localhost", "50000", 0, 0});

    char port[16] = "before";
    EXPECT_EQ(runServerDialog(port, sizeof port), IDOK);
    EXPECT_STREQ(port, "50001");

    char host[8] = "host";
    std::strcpy(port, "port");
    EXPECT_EQ(runClientDialog(host, sizeof host, port, sizeof port), IDCANCEL);
    EXPECT_STREQ(host, "host") << "Cancel leaves the texts alone";
    EXPECT_STREQ(port, "port");

    // At most capacity - 1 bytes are copied, and the copy is terminated.
    char shortPort[4];
    EXPECT_EQ(runClientDialog(host, sizeof host, shortPort, sizeof shortPort), IDOK);
    EXPECT_STREQ(host, "a-long-");
    EXPECT_STREQ(shortPort, "123");

    EXPECT_EQ(runClientDialog(host, sizeof host, port, sizeof port), IDOK);
    EXPECT_STREQ(host, "localho");
    EXPECT_STREQ(port, "50000");

    std::strcpy(port, "kept");
    EXPECT_EQ(runServerDialog(port, sizeof port), IDCANCEL) << "no answer left cancels";
    EXPECT_STREQ(port, "kept");
    // Cancelled dialogs count as well, including the last one, which had no answer left.
    EXPECT_EQ(headlessServerDialogsShown(), 2);
    EXPECT_EQ(headlessClientDialogsShown(), 3);
}

TEST_F(ShellTest, TheGameGoesOnUnderAnOpenDialog) {
    playSingleGame();
    session().match.riseCountdown = 3;
    // The 3 is the number of ticks run while the dialog is open. They use up the countdown of 3,
    // so the well rises once and takes the cursor from row 0 to row 1.
    headlessAnswerDialog({IDCANCEL, "", "", 3, 0});
    char port[8] = "";
    runServerDialog(port, sizeof port);
    EXPECT_EQ(session().match.riseCountdown, session().match.riseInterval)
        << "the third tick raised the well";
    EXPECT_EQ(session().match.cursor, 1);
}

TEST_F(ShellTest, MessageBoxesKeepTheRawShiftJisBytes) {
    showMessageBox("接続中...", "ERROR");
    showMessageBox("socket recv ERROR 10054", "ERROR");
    ASSERT_EQ(headlessMessageBoxes().size(), 2u);
    EXPECT_EQ(headlessMessageBoxes()[0].caption, "ERROR");
    // Each of the three characters is two bytes in Shift_JIS, so six bytes come before the dots.
    EXPECT_EQ(headlessMessageBoxes()[0].text, std::string("\x90\xda\x91\xb1\x92\x86..."));
    EXPECT_EQ(headlessMessageBoxes()[1].text, "socket recv ERROR 10054");
    headlessClearMessageBoxes();
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

TEST_F(ShellTest, PostedNotificationsWaitForTheLoopAndComeInOrder) {
    session().mode = PlayMode::Client;
    session().link.clientSocket = openTcpSocket();
    postSocketNotification(headlessWindow(), ClientSocketEvent, session().link.clientSocket,
                           FD_CONNECT);
    postSocketNotification(headlessWindow(), ClientSocketEvent, session().link.clientSocket,
                           FD_CLOSE);
    EXPECT_EQ(session().mode, PlayMode::Client)
        << "a posted notification is not handled inside the post";
    EXPECT_STREQ(session().logText, "");
    // Empties the count of repaint requests, so that the 2 expected below come from the pump
    // alone.
    headlessTakeRepaintRequests();

    EXPECT_EQ(headlessPump(0), 2);
    EXPECT_STREQ(session().logText,
                 "message: socket connected\nmessage : socket closed\nsocket closed.\n");
    EXPECT_EQ(session().mode, PlayMode::Single);
    EXPECT_EQ(headlessTakeRepaintRequests(), 2);
    EXPECT_EQ(headlessPump(0), 0);
}
