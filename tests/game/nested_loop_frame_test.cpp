// A dialog or box runs a nested loop in which the game's ticks show its frame; off the Playing
// screen no tick runs, so what the Session changed before the loop opened is shown as it opens,
// and during a game the ticks go on showing it as before.
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"
#include "tests/session_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct Rig {
    Rig() : session(host, network) { session.start(); }
    FakeSockets network;
    ScriptedHost host;
    Session session;
};

struct Opened {
    int framesBefore = -1; // frames presented once the loop is open, before its own events
    PlayMode mode = PlayMode::None;
    bool timerRunning = false;
};

} // namespace

TEST(NestedLoopFrame, ADialogOrBoxOffThePlayingScreenOpensOnTheFrameOfWhatLedToIt) {
    struct Case {
        const char* name;
        std::function<void(Rig&, std::function<void()>)> open;
        PlayMode modeShown;
    };
    const Case cases[] = {
        {"F2's server dialog, in server mode",
         [](Rig& rig, std::function<void()> inside) {
             rig.host.answerDialog({false, "", "", inside});
             rig.session.onKeyRelease(Key::F2);
         },
         PlayMode::Server},
        {"F3's client dialog, in client mode",
         [](Rig& rig, std::function<void()> inside) {
             rig.host.answerDialog({false, "", "", inside});
             rig.session.onKeyRelease(Key::F3);
         },
         PlayMode::Client},
        {"a failed listen's box, in server mode",
         [](Rig& rig, std::function<void()> inside) {
             rig.network.failNext(FakeSockets::Op::Listen, SocketError::AddressInUse);
             // What the dialog's own opening showed is not the box's.
             rig.host.answerDialog({true, "", "50000", [&rig] { rig.host.takeFramesPresented(); }});
             rig.host.whileNextBoxOpen(inside);
             rig.session.onKeyRelease(Key::F2);
         },
         PlayMode::Server},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_FALSE(rig.host.timerRunning());
        rig.host.takeFramesPresented();
        Opened opened;
        c.open(rig, [&] {
            opened.framesBefore = rig.host.takeFramesPresented();
            opened.mode = rig.session.frameInputs().mode;
            opened.timerRunning = rig.host.timerRunning();
        });
        EXPECT_EQ(opened.framesBefore, 1) << "the frame is shown once as the loop opens";
        EXPECT_EQ(opened.mode, c.modeShown);
        EXPECT_FALSE(opened.timerRunning);
    }
}

TEST(NestedLoopFrame, ABoxDuringAGameLeavesTheFramesToTheTicks) {
    Rig rig;
    rig.host.answerDialog({true, "", "50000", {}});
    rig.session.onKeyRelease(Key::F2);
    SessionProbe::state(rig.session).screen = Screen::Playing;
    rig.session.onTick();
    ASSERT_TRUE(rig.host.timerRunning());
    rig.host.takeFramesPresented();
    int framesInside = -1;
    bool timerInside = false;
    // A failing start of a second server, from the menu's F2 during the game.
    rig.network.failNext(FakeSockets::Op::Listen, SocketError::AddressInUse);
    rig.host.answerDialog({true, "", "50001", {}});
    rig.host.whileNextBoxOpen([&] {
        framesInside = rig.host.takeFramesPresented();
        timerInside = rig.host.timerRunning();
        rig.session.onTick();
    });
    SessionProbe::openServerDialog(rig.session);
    ASSERT_EQ(rig.host.boxes().size(), 1u);
    EXPECT_EQ(framesInside, 0);
    EXPECT_TRUE(timerInside);
    EXPECT_EQ(rig.host.takeFramesPresented(), 1) << "the tick inside the box showed its frame";
}
