// The connection of the command line: F2 or F3 pressed with the dialog's answers given, the
// dialog not shown, and the answer not left over for a later dialog.
#include "net/loopback_peer.h"
#include "platform/start_connection.h"
#include "shell/connection.h"
#include "shell_fixture.h"

#include <cstdio>
#include <string>

namespace {

StartOptions optionsFor(StartConnection connection, const char* host, const std::string& port) {
    StartOptions options;
    options.connection = connection;
    std::snprintf(options.host, sizeof options.host, "%s", host);
    std::snprintf(options.port, sizeof options.port, "%s", port.c_str());
    return options;
}

TEST_F(ShellTest, ServeListensOnThePortAsF2AndItsAnswerDo) {
    const std::uint16_t port = freePort();
    openStartConnection(session(), headlessWindow(),
                        optionsFor(StartConnection::Serve, "", std::to_string(port)), 0);
    EXPECT_EQ(headlessServerDialogsShown(), 0);
    EXPECT_EQ(session().mode, PlayMode::Server);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"server waiting...", "start tcp server",
                                                    "socket OK", "bind OK", "listen OK"}));
    RawSocket peer = rawConnect(port);
    ASSERT_GE(peer.fd, 0);
    EXPECT_TRUE(pumpUntil([] { return session().screen == Screen::LevelSelect; }, 5000));
}

TEST_F(ShellTest, ConnectAndPracticeConnectAsF3AndItsAnswersDo) {
    for (StartConnection connection : {StartConnection::Connect, StartConnection::Practice}) {
        SCOPED_TRACE(connection == StartConnection::Connect ? "connect" : "practice");
        std::uint16_t port = 0;
        RawSocket listener = rawListen(&port);
        // Practice goes to the opponent's port on this machine, whatever the options name.
        StartOptions options = connection == StartConnection::Connect
                                   ? optionsFor(connection, "127.0.0.1", std::to_string(port))
                                   : optionsFor(connection, "example.invalid", "1");
        openStartConnection(session(), headlessWindow(), options, port);
        EXPECT_EQ(headlessClientDialogsShown(), 0);
        EXPECT_EQ(session().mode, PlayMode::Client);
        EXPECT_EQ(session().screen, Screen::LevelSelect);
        RawSocket accepted = rawAccept(listener, 5000);
        EXPECT_GE(accepted.fd, 0);
        EXPECT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 5000));
        closeClient(session());
        headlessReset();
        headlessStart();
    }
}

TEST_F(ShellTest, TheTitleOpensNothingAndNoAnswerIsLeftForALaterDialog) {
    std::vector<unsigned char> before = snapshot();
    openStartConnection(session(), headlessWindow(), StartOptions{}, 0);
    EXPECT_EQ(snapshot(), before);
    // F3 now shows its dialog, which the script cancels.
    headlessKey(Key::F3);
    EXPECT_EQ(headlessClientDialogsShown(), 1);
    EXPECT_EQ(session().screen, Screen::Title);
}

} // namespace
