// The Session with settings: the versus dialogs open with the last texts typed and keep them, keys
// act through their bindings and actions come in without keys, and the menu's keys dialog and
// block marks switch change the settings the Host keeps.
#include "game/key_bindings.h"
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"
#include "tests/session_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The settings are given before start(), the way a front end passes on what it loaded. With no
// argument the Rig has the first start's settings.
struct Rig {
    explicit Rig(const Settings& settings = Settings{}) : session(host, network) {
        session.useSettings(settings);
        session.start();
    }
    // The title's F3 or F2 with its dialog answered, the attempt then left to fail on the title.
    void openDialog(Key key, ScriptedHost::DialogAnswer answer) {
        // The answer is queued first because the key's release opens the dialog at once.
        // Delivering the network's events finishes the attempt, and the screen is then set to
        // Title by hand, so that the next F2 or F3 opens a dialog again.
        host.answerDialog(std::move(answer));
        session.onKeyRelease(key);
        network.deliverAll();
        SessionProbe::state(session).screen = Screen::Title;
    }

    // The network and the host come before the Session, which is built on them and must be
    // destroyed first.
    FakeSockets network;
    ScriptedHost host;
    Session session;
};

TEST(SettingsSession, EachDialogOpensWithTheLastTextsAnsweredWithOk) {
    Rig rig;
    rig.openDialog(Key::F3, {true, "192.0.2.1", "4000", {}});
    EXPECT_EQ(rig.host.dialogHostShown(), "localhost");
    EXPECT_EQ(rig.host.dialogPortShown(), "50000");
    ASSERT_EQ(rig.host.storedSettings().size(), 1u);
    EXPECT_STREQ(rig.host.storedSettings()[0].host, "192.0.2.1");
    EXPECT_STREQ(rig.host.storedSettings()[0].clientPort, "4000");
    EXPECT_STREQ(rig.host.storedSettings()[0].serverPort, "50000");

    // Each row's name says what its shown texts prove about the answers before it, while its own
    // answer shows its effect in later rows. The second row answers 4100 and stores a second time,
    // the third shows the client's port still 4000, and the fourth opens with 4100. The stored
    // column is a running total, so it stays at 2 when "two words" and "port" are refused.
    const struct {
        const char* name;
        Key key;
        ScriptedHost::DialogAnswer answer;
        const char* hostShown;
        const char* portShown;
        std::size_t stored;
    } steps[] = {
        {"the client's answer", Key::F3, {false, "", "", {}}, "192.0.2.1", "4000", 1},
        {"a cancelled dialog keeps nothing", Key::F2, {true, "", "4100", {}}, "", "50000", 2},
        {"the server's port is its own",
         Key::F3,
         {true, "two words", "port", {}},
         "192.0.2.1",
         "4000",
         2},
        {"texts of no host and no port are not kept", Key::F2, {false, "", "", {}}, "", "4100", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        rig.openDialog(step.key, step.answer);
        EXPECT_EQ(rig.host.dialogHostShown(), step.hostShown);
        EXPECT_EQ(rig.host.dialogPortShown(), step.portShown);
        EXPECT_EQ(rig.host.storedSettings().size(), step.stored);
    }
    EXPECT_STREQ(rig.session.settings().serverPort, "4100");
    EXPECT_STREQ(rig.session.settings().host, "192.0.2.1");
}

TEST(SettingsSession, TheSettingsTheFrontEndLoadedFillTheFirstDialogs) {
    Settings loaded;
    std::strcpy(loaded.host, "example.org");
    std::strcpy(loaded.clientPort, "4001");
    std::strcpy(loaded.serverPort, "4002");
    Rig rig(loaded);
    // Both dialogs are cancelled, so anything stored could only come from the loading itself.
    rig.openDialog(Key::F3, {false, "", "", {}});
    EXPECT_EQ(rig.host.dialogHostShown(), "example.org");
    EXPECT_EQ(rig.host.dialogPortShown(), "4001");
    rig.openDialog(Key::F2, {false, "", "", {}});
    EXPECT_EQ(rig.host.dialogPortShown(), "4002");
    EXPECT_TRUE(rig.host.storedSettings().empty()) << "loading is no change to keep";
}

// A game of the same seed in two Sessions: one with the game's own keys, one with rotate-left on
// A, each played to the same well with its own key.
TEST(SettingsSession, ARemappedKeyDoesItsActionAndTheOldKeyNothing) {
    Settings remapped;
    Action holder;
    // The call needs somewhere to write the holder, but only its success matters here.
    ASSERT_TRUE(assignKey(remapped.keys, Action::RotateLeft, Key::A, &holder));
    Rig own;
    Rig mine(remapped);
    for (Rig* rig : {&own, &mine}) {
        rig->session.onKeyRelease(Key::F1);
        rig->session.onKeyRelease(Key::Space);
        // Until the well has risen and no clear runs, when a key acts.
        for (int tick = 0; tick < 120 || rig->session.state().match.clearTimer > 0; ++tick) {
            ASSERT_LT(tick, 400);
            rig->session.onTick();
        }
        ASSERT_EQ(rig->session.state().screen, Screen::Playing);
        // On the bottom row, which the rises have filled.
        SessionProbe::state(rig->session).match.cursor = 0;
    }
    // The two games must match before the keys differ, otherwise the equal states at the end would
    // prove nothing.
    ASSERT_EQ(std::memcmp(&own.session.state(), &mine.session.state(), sizeof(SessionState)), 0);

    const SessionState before = mine.session.state();
    mine.session.onKeyRelease(Key::Left);
    EXPECT_EQ(std::memcmp(&before, &mine.session.state(), sizeof before), 0)
        << "Left no longer rotates";
    own.session.onKeyRelease(Key::Left);
    mine.session.onKeyRelease(Key::A);
    // The state must have changed as well as match the other game, or two keys that both do
    // nothing would pass.
    EXPECT_NE(std::memcmp(&before, &mine.session.state(), sizeof before), 0);
    EXPECT_EQ(std::memcmp(&own.session.state(), &mine.session.state(), sizeof(SessionState)), 0);
}

TEST(SettingsSession, AnActionComesInAsItsKeysReleaseAndIsDroppedDuringAClear) {
    Rig rig;
    rig.host.takeRepaints();
    rig.session.onActionRelease(Action::SinglePlay);
    EXPECT_EQ(rig.session.state().screen, Screen::LevelSelect);
    EXPECT_EQ(rig.session.state().mode, PlayMode::Single);
    EXPECT_EQ(rig.host.takeRepaints(), 1);
    rig.session.onActionRelease(Action::RowDown);
    EXPECT_EQ(rig.session.state().match.cursor, 3);

    // The clear is set by hand, without a real one in the well. The same action is refused with
    // the timer at 3 and obeyed at 0, so the timer alone makes the difference.
    SessionProbe::state(rig.session).match.clearTimer = 3;
    rig.session.onActionRelease(Action::Leave);
    EXPECT_EQ(rig.session.state().screen, Screen::LevelSelect);
    SessionProbe::state(rig.session).match.clearTimer = 0;
    rig.session.onActionRelease(Action::Leave);
    EXPECT_EQ(rig.session.state().screen, Screen::Title);
}

TEST(SettingsSession, TheKeysDialogChangesTheBindingsOnlyWhenItClosesWithThem) {
    Rig rig;
    // No answer is scripted for this first dialog, so it opens, is counted and leaves nothing to
    // store.
    rig.session.onCommand(Command::Keys);
    EXPECT_EQ(rig.host.keysDialogs(), 1);
    EXPECT_TRUE(rig.host.storedSettings().empty());

    KeyBindings opened;
    // Enter is tried first and K only if assignKey refuses it. The K expected below shows that
    // Enter was refused and that the refusal did not spoil the bindings for a second try.
    // Returning true closes the dialog with the new bindings.
    rig.host.answerKeysDialog([&opened](KeyBindings& bindings) {
        opened = bindings;
        Action holder;
        return assignKey(bindings, Action::ChooseLevel, Key::Enter, &holder) ||
               assignKey(bindings, Action::ChooseLevel, Key::K, &holder);
    });
    rig.session.onCommand(Command::Keys);
    // The dialog starts from the bindings in force, which are still the defaults.
    EXPECT_EQ(opened, KeyBindings{});
    ASSERT_EQ(rig.host.storedSettings().size(), 1u);
    EXPECT_EQ(rig.host.storedSettings()[0].keys.keyOf(Action::ChooseLevel), Key::K);
    EXPECT_EQ(rig.session.settings().keys.keyOf(Action::ChooseLevel), Key::K);

    rig.session.onKeyRelease(Key::F1);
    rig.session.onKeyRelease(Key::Space);
    // Space chose the level under the default bindings. It has to do nothing now that K has taken
    // its place.
    EXPECT_EQ(rig.session.state().screen, Screen::LevelSelect);
    rig.session.onKeyRelease(Key::K);
    EXPECT_EQ(rig.session.state().screen, Screen::Playing);
}

TEST(SettingsSession, TheBlockMarksSwitchTurnsTheMarksOfEveryFrameOnAndOff) {
    Rig rig;
    EXPECT_FALSE(rig.session.frameInputs().blockMarks);
    rig.host.takeRepaints();
    // The marks start switched off, so the first command turns them on and the second off again.
    for (bool on : {true, false}) {
        rig.session.onCommand(Command::BlockMarks);
        EXPECT_EQ(rig.session.frameInputs().blockMarks, on);
        EXPECT_EQ(rig.host.takeRepaints(), 1);
        ASSERT_FALSE(rig.host.storedSettings().empty());
        EXPECT_EQ(rig.host.storedSettings().back().blockMarks, on);
    }
    // One store for each switch, and none from start-up or from reading the frame's inputs.
    EXPECT_EQ(rig.host.storedSettings().size(), 2u);
}

} // namespace
