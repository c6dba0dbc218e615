// The pad's inputs to actions, with the playing pad chosen by its first press.
#include "game/pad_actions.h"

namespace {

enum : int {
    ButtonInputs = static_cast<int>(PadButton::Other),
    StickLeft = ButtonInputs,
    StickRight,
    StickUp,
    StickDown,
    InputCount
};

// The action of each input, or none: the buttons in PadButton's order, then the stick.
struct InputAction {
    bool acts;
    Action action;
};
constexpr InputAction InputActions[InputCount] = {
    {true, Action::ChooseLevel},  // South
    {true, Action::Leave},        // East
    {false, Action::RowUp},       // West
    {false, Action::RowUp},       // North
    {false, Action::RowUp},       // Back
    {false, Action::RowUp},       // Guide
    {true, Action::BackToLevels}, // Start
    {true, Action::RowUp},        // DpadUp
    {true, Action::RowDown},      // DpadDown
    {true, Action::RotateLeft},   // DpadLeft
    {true, Action::RotateRight},  // DpadRight
    {true, Action::RotateLeft},   // StickLeft
    {true, Action::RotateRight},  // StickRight
    {true, Action::RowUp},        // StickUp
    {true, Action::RowDown},      // StickDown
};

constexpr std::uint32_t bitOf(int input) {
    return std::uint32_t{1} << input;
}

} // namespace

bool PadActions::press(std::int32_t pad, int input) {
    if (!InputActions[input].acts) {
        return false;
    }
    if (playingPad_ == NoPad) {
        playingPad_ = pad;
    }
    if (pad == playingPad_) {
        held_ |= bitOf(input);
    }
    return false;
}

bool PadActions::release(std::int32_t pad, int input, Action* action) {
    if (pad != playingPad_ || (held_ & bitOf(input)) == 0) {
        return false;
    }
    held_ &= ~bitOf(input);
    *action = InputActions[input].action;
    return true;
}

bool PadActions::onEvent(const PadEvent& event, Action* action) {
    switch (event.kind) {
    case PadEvent::Kind::Added:
        return false;
    case PadEvent::Kind::Removed:
        // What the unplugged pad held does nothing; the next pad to press plays.
        if (event.pad == playingPad_) {
            playingPad_ = NoPad;
            held_ = 0;
        }
        return false;
    case PadEvent::Kind::ButtonDown:
        return event.button != PadButton::Other && press(event.pad, static_cast<int>(event.button));
    case PadEvent::Kind::ButtonUp:
        return event.button != PadButton::Other &&
               release(event.pad, static_cast<int>(event.button), action);
    case PadEvent::Kind::AxisMotion:
        break;
    }
    if (event.axis == PadAxis::Other) {
        return false;
    }
    int negative = event.axis == PadAxis::LeftX ? StickLeft : StickUp;
    int positive = event.axis == PadAxis::LeftX ? StickRight : StickDown;
    int value = event.value;
    // One motion can swing the stick from one side to the other: the side it left acts, and the
    // side it reached is held.
    bool acted = false;
    if (value > -PadStickReleasedAt) {
        acted = release(event.pad, negative, action);
    }
    if (value < PadStickReleasedAt) {
        acted = release(event.pad, positive, action) || acted;
    }
    if (value <= -PadStickPushedAt) {
        press(event.pad, negative);
    } else if (value >= PadStickPushedAt) {
        press(event.pad, positive);
    }
    return acted;
}
