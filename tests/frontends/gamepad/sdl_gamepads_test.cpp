// The gamepads through SDL2's game-controller layer, with SDL's virtual joysticks in place of
// pads: a game played on a pad goes exactly as the same game played by its actions, a pad plugged
// in or out while the game runs is seen, and of two pads the first that presses plays.
#include "frontends/gamepad/sdl_gamepads.h"
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"
#include "tests/frontends/gamepad/virtual_pad.h"
#include "tests/session_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A Session driven by the pads, beside one driven by the actions the pads should give: both start
// from the same colours, so that any difference in what they were given shows in their states.
struct Rig {
    Rig() : padSession(padHost, network), actionSession(actionHost, network) {
        padSession.start();
        actionSession.start();
    }

    // Pumps the pads as the front end does and hands their actions to the pad's Session.
    std::vector<Action> pump() {
        std::vector<Action> actions;
        pads.pump(actions);
        for (Action action : actions) {
            padSession.onActionRelease(action);
        }
        return actions;
    }
    // A button pressed, pumped, released and pumped, as a player's press and release come.
    std::vector<Action> click(VirtualPad& pad, SDL_GameControllerButton button) {
        pad.hold(button, true);
        std::vector<Action> actions = pump();
        pad.hold(button, false);
        std::vector<Action> released = pump();
        actions.insert(actions.end(), released.begin(), released.end());
        return actions;
    }
    void expectSameGames(const char* step) {
        SCOPED_TRACE(step);
        const SessionState& pad = padSession.state();
        const SessionState& keys = actionSession.state();
        EXPECT_EQ(pad.screen, keys.screen);
        EXPECT_EQ(pad.match.cursor, keys.match.cursor);
        EXPECT_EQ(pad.match.level, keys.match.level);
        EXPECT_EQ(pad.match.score, keys.match.score);
        EXPECT_EQ(std::memcmp(pad.match.cells, keys.match.cells, sizeof pad.match.cells), 0);
    }

    SdlGamepads pads;
    FakeSockets network;
    ScriptedHost padHost;
    ScriptedHost actionHost;
    Session padSession;
    Session actionSession;
};

TEST(SdlGamepads, AGamePlayedOnTheDpadAndButtonsGoesAsItsActionsDo) {
    Rig rig;
    ASSERT_TRUE(rig.pads.ready()) << SDL_GetError();
    VirtualPad pad;
    rig.pads.devicesChanged();
    rig.pump();
    ASSERT_EQ(rig.pads.openPads(), 1);
    EXPECT_EQ(rig.pads.pumpInterval(), unsigned{SdlGamepads::PlayingMilliseconds});

    // The title is the keys' and the menu's: the pad starts nothing there.
    EXPECT_EQ(rig.click(pad, SDL_CONTROLLER_BUTTON_A), std::vector<Action>{Action::ChooseLevel});
    EXPECT_EQ(rig.padSession.state().screen, Screen::Title);
    rig.padSession.onActionRelease(Action::SinglePlay);
    rig.actionSession.onActionRelease(Action::SinglePlay);
    std::int32_t firstLevel = rig.padSession.state().match.cursor;

    const struct {
        const char* name;
        SDL_GameControllerButton button;
        Action action;
        Screen screen;
    } steps[] = {
        {"down on level selection", SDL_CONTROLLER_BUTTON_DPAD_DOWN, Action::RowDown,
         Screen::LevelSelect},
        {"down again", SDL_CONTROLLER_BUTTON_DPAD_DOWN, Action::RowDown, Screen::LevelSelect},
        {"up", SDL_CONTROLLER_BUTTON_DPAD_UP, Action::RowUp, Screen::LevelSelect},
        {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, Action::RowDown, Screen::LevelSelect},
        {"A chooses the level", SDL_CONTROLLER_BUTTON_A, Action::ChooseLevel, Screen::Playing},
        {"up in play", SDL_CONTROLLER_BUTTON_DPAD_UP, Action::RowUp, Screen::Playing},
        {"left rotates", SDL_CONTROLLER_BUTTON_DPAD_LEFT, Action::RotateLeft, Screen::Playing},
        {"right rotates", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Action::RotateRight, Screen::Playing},
        {"left again", SDL_CONTROLLER_BUTTON_DPAD_LEFT, Action::RotateLeft, Screen::Playing},
        {"down raises the well from the bottom row", SDL_CONTROLLER_BUTTON_DPAD_DOWN,
         Action::RowDown, Screen::Playing},
        {"Start does nothing before the game ends", SDL_CONTROLLER_BUTTON_START,
         Action::BackToLevels, Screen::Playing},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(rig.click(pad, step.button), std::vector<Action>{step.action}) << step.name;
        rig.actionSession.onActionRelease(step.action);
        rig.expectSameGames(step.name);
        EXPECT_EQ(rig.padSession.state().screen, step.screen) << step.name;
    }
    EXPECT_EQ(rig.padSession.state().match.level, (firstLevel + 2) % LevelCount);

    // The left stick plays as the d-pad does, once it is back from its push.
    pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(rig.pump(), std::vector<Action>{});
    pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(rig.pump(), std::vector<Action>{Action::RotateRight});
    rig.actionSession.onActionRelease(Action::RotateRight);
    rig.expectSameGames("the stick to the right and back");

    // After the game, Start goes back to level selection.
    SessionProbe::state(rig.padSession).screen = Screen::Finished;
    EXPECT_EQ(rig.click(pad, SDL_CONTROLLER_BUTTON_START),
              std::vector<Action>{Action::BackToLevels});
    EXPECT_EQ(rig.padSession.state().screen, Screen::LevelSelect);
}

TEST(SdlGamepads, PadsPluggedInAndOutWhileTheGameRunsAreSeen) {
    Rig rig;
    ASSERT_TRUE(rig.pads.ready()) << SDL_GetError();
    rig.pump();
    // With no pad there is nothing to pump for until the system sees a device come.
    EXPECT_EQ(rig.pads.openPads(), 0);
    EXPECT_EQ(rig.pads.pumpInterval(), 0u);

    rig.padSession.onActionRelease(Action::SinglePlay);
    rig.padSession.onActionRelease(Action::ChooseLevel);
    ASSERT_EQ(rig.padSession.state().screen, Screen::Playing);

    VirtualPad first;
    rig.pads.devicesChanged();
    EXPECT_EQ(rig.pads.pumpInterval(), unsigned{SdlGamepads::SettlingMilliseconds});
    rig.pump();
    EXPECT_EQ(rig.pads.openPads(), 1);
    std::int32_t cursor = rig.padSession.state().match.cursor;
    rig.click(first, SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(rig.padSession.state().match.cursor, cursor + 1);

    // A button held as its pad is unplugged does nothing, and with no pad left the pumping stops.
    first.hold(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    rig.pump();
    first.unplug();
    EXPECT_EQ(rig.pump(), std::vector<Action>{});
    EXPECT_EQ(rig.pads.openPads(), 0);
    EXPECT_EQ(rig.pads.playingPad(), PadActions::NoPad);
    // The pumps after the device change settle, then stop.
    EXPECT_EQ(rig.pads.pumpInterval(), SdlGamepads::SettlingMilliseconds);
    for (int i = 0; i < SdlGamepads::SettlingPumps; ++i) {
        rig.pump();
    }
    EXPECT_EQ(rig.pads.pumpInterval(), 0u);
    EXPECT_EQ(rig.padSession.state().match.cursor, cursor + 1);

    // A pad plugged in later plays on, in the same game.
    VirtualPad second;
    rig.pads.devicesChanged();
    rig.pump();
    EXPECT_EQ(rig.pads.openPads(), 1);
    EXPECT_EQ(rig.click(second, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
              std::vector<Action>{Action::RowDown});
    EXPECT_EQ(rig.padSession.state().match.cursor, cursor);
    EXPECT_EQ(rig.pads.playingPad(), second.instance());
    EXPECT_EQ(rig.padSession.state().screen, Screen::Playing);
}

TEST(SdlGamepads, OfTwoPadsTheFirstThatPressesPlaysUntilItIsUnplugged) {
    Rig rig;
    ASSERT_TRUE(rig.pads.ready()) << SDL_GetError();
    VirtualPad one;
    VirtualPad two;
    rig.pads.devicesChanged();
    rig.pump();
    ASSERT_EQ(rig.pads.openPads(), 2);
    rig.padSession.onActionRelease(Action::SinglePlay);
    std::int32_t firstLevel = rig.padSession.state().match.cursor;

    // Pad one's stick drifts within its dead zone; pad two presses first and plays.
    one.stick(SDL_CONTROLLER_AXIS_LEFTY, 6000);
    rig.pump();
    EXPECT_EQ(rig.click(two, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
              std::vector<Action>{Action::RowDown});
    EXPECT_EQ(rig.pads.playingPad(), two.instance());
    for (SDL_GameControllerButton button :
         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B}) {
        EXPECT_EQ(rig.click(one, button), std::vector<Action>{}) << button;
    }
    EXPECT_EQ(rig.padSession.state().screen, Screen::LevelSelect);
    EXPECT_EQ(rig.padSession.state().match.cursor, (firstLevel + 1) % LevelCount);

    // Once pad two is unplugged, pad one's next press plays.
    two.unplug();
    rig.pump();
    EXPECT_EQ(rig.pads.openPads(), 1);
    EXPECT_EQ(rig.click(one, SDL_CONTROLLER_BUTTON_A), std::vector<Action>{Action::ChooseLevel});
    EXPECT_EQ(rig.pads.playingPad(), one.instance());
    EXPECT_EQ(rig.padSession.state().screen, Screen::Playing);
    EXPECT_EQ(rig.padSession.state().match.level, (firstLevel + 1) % LevelCount);
}

} // namespace
