// A pad's buttons and stick as actions: which input gives which action, that each acts on its
// release, the stick's dead zone and hysteresis, and the playing pad chosen by its first press.
#include "game/pad_actions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Kind = PadEvent::Kind;

PadEvent button(std::int32_t pad, PadButton which, bool down) {
    PadEvent event;
    event.kind = down ? Kind::ButtonDown : Kind::ButtonUp;
    event.pad = pad;
    event.button = which;
    return event;
}

PadEvent axis(std::int32_t pad, PadAxis which, int value) {
    PadEvent event;
    event.kind = Kind::AxisMotion;
    event.pad = pad;
    event.axis = which;
    event.value = static_cast<std::int16_t>(value);
    return event;
}

PadEvent plug(std::int32_t pad, Kind kind) {
    PadEvent event;
    event.kind = kind;
    event.pad = pad;
    return event;
}

// The actions a run of events gives, in order.
std::vector<Action> actionsOf(PadActions& pad, const std::vector<PadEvent>& events) {
    std::vector<Action> actions;
    for (const PadEvent& event : events) {
        Action action;
        if (pad.onEvent(event, &action)) {
            actions.push_back(action);
        }
    }
    return actions;
}

std::vector<PadEvent> click(std::int32_t pad, PadButton which) {
    return {button(pad, which, true), button(pad, which, false)};
}

TEST(PadActions, EachButtonActsOnItsReleaseAsItsKeyDoes) {
    const struct {
        PadButton button;
        bool acts;
        Action action;
    } cases[] = {
        {PadButton::DpadUp, true, Action::RowUp},
        {PadButton::DpadDown, true, Action::RowDown},
        {PadButton::DpadLeft, true, Action::RotateLeft},
        {PadButton::DpadRight, true, Action::RotateRight},
        {PadButton::South, true, Action::ChooseLevel},
        {PadButton::East, true, Action::Leave},
        {PadButton::Start, true, Action::BackToLevels},
        {PadButton::West, false, {}},
        {PadButton::North, false, {}},
        {PadButton::Back, false, {}},
        {PadButton::Guide, false, {}},
        {PadButton::Other, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        PadActions pad;
        Action action;
        EXPECT_FALSE(pad.onEvent(button(3, c.button, true), &action)) << "a press does nothing";
        EXPECT_EQ(pad.onEvent(button(3, c.button, false), &action), c.acts);
        if (c.acts) {
            EXPECT_EQ(action, c.action);
        }
        // A button that does nothing claims no pad.
        EXPECT_EQ(pad.playingPad(), c.acts ? 3 : PadActions::NoPad);
    }
}

TEST(PadActions, TheStickActsWhenItComesBackPastItsDeadZone) {
    const struct {
        const char* name;
        std::vector<PadEvent> events;
        std::vector<Action> actions;
    } cases[] = {
        {"left, back to the centre",
         {axis(1, PadAxis::LeftX, -32768), axis(1, PadAxis::LeftX, 0)},
         {Action::RotateLeft}},
        {"right, down, up, each back",
         {axis(1, PadAxis::LeftX, 32767), axis(1, PadAxis::LeftX, 0),
          axis(1, PadAxis::LeftY, 20000), axis(1, PadAxis::LeftY, -100),
          axis(1, PadAxis::LeftY, -20000), axis(1, PadAxis::LeftY, 100)},
         {Action::RotateRight, Action::RowDown, Action::RowUp}},
        {"held while between the two thresholds, however it wobbles",
         {axis(1, PadAxis::LeftX, -PadStickPushedAt), axis(1, PadAxis::LeftX, -PadStickReleasedAt),
          axis(1, PadAxis::LeftX, -PadStickPushedAt + 1), axis(1, PadAxis::LeftX, -9000),
          axis(1, PadAxis::LeftX, -PadStickReleasedAt + 1)},
         {Action::RotateLeft}},
        {"drift inside the push never holds",
         {axis(1, PadAxis::LeftX, PadStickPushedAt - 1), axis(1, PadAxis::LeftX, 0),
          axis(1, PadAxis::LeftY, -(PadStickPushedAt - 1)), axis(1, PadAxis::LeftY, 0)},
         {}},
        {"a swing from one side to the other acts for the side it left",
         {axis(1, PadAxis::LeftX, -30000), axis(1, PadAxis::LeftX, 30000),
          axis(1, PadAxis::LeftX, 0)},
         {Action::RotateLeft, Action::RotateRight}},
        {"the other axes do nothing",
         {axis(1, PadAxis::Other, 32767), axis(1, PadAxis::Other, 0)},
         {}},
        {"the d-pad and the stick held together act each on its own release",
         {button(1, PadButton::DpadUp, true), axis(1, PadAxis::LeftY, 30000),
          button(1, PadButton::DpadUp, false), axis(1, PadAxis::LeftY, 0)},
         {Action::RowUp, Action::RowDown}},
        {"a release without its press does nothing",
         {button(1, PadButton::South, false), axis(1, PadAxis::LeftX, 0)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PadActions pad;
        EXPECT_EQ(actionsOf(pad, c.events), c.actions);
    }
}

TEST(PadActions, TheFirstPadToPressPlaysUntilItIsUnplugged) {
    PadActions pad;
    std::vector<PadEvent> events = {plug(1, Kind::Added), plug(2, Kind::Added)};
    // Pad 2's stick drifts inside its dead zone: that claims nothing.
    events.push_back(axis(2, PadAxis::LeftX, 5000));
    for (const PadEvent& e : click(1, PadButton::DpadDown)) {
        events.push_back(e);
    }
    // Pad 2 presses while pad 1 plays, and pad 1 holds a button as it is unplugged.
    events.push_back(button(2, PadButton::DpadUp, true));
    events.push_back(button(1, PadButton::DpadLeft, true));
    EXPECT_EQ(actionsOf(pad, events), std::vector<Action>{Action::RowDown});
    EXPECT_EQ(pad.playingPad(), 1);

    events = {plug(1, Kind::Removed)};
    EXPECT_EQ(actionsOf(pad, events), std::vector<Action>{});
    EXPECT_EQ(pad.playingPad(), PadActions::NoPad);

    // Pad 2's release of the press made while pad 1 played is not taken; its next press is.
    events = {button(2, PadButton::DpadUp, false)};
    for (const PadEvent& e : click(2, PadButton::South)) {
        events.push_back(e);
    }
    // Pad 1 plugged in again has a new number; it is ignored now.
    events.push_back(plug(3, Kind::Added));
    for (const PadEvent& e : click(3, PadButton::Start)) {
        events.push_back(e);
    }
    EXPECT_EQ(actionsOf(pad, events), std::vector<Action>{Action::ChooseLevel});
    EXPECT_EQ(pad.playingPad(), 2);
    // The unplugging of a pad that does not play changes nothing.
    events = {plug(3, Kind::Removed)};
    for (const PadEvent& e : click(2, PadButton::Start)) {
        events.push_back(e);
    }
    EXPECT_EQ(actionsOf(pad, events), std::vector<Action>{Action::BackToLevels});
    EXPECT_EQ(pad.playingPad(), 2);
}

} // namespace
