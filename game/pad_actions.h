// A gamepad's buttons and stick as the game's actions: the d-pad and the left stick move and
// rotate, the south face button chooses, the east one leaves and Start goes back after a game.
// Each acts as the release of its key does, on the button's release or the stick's return. One
// pad plays: the first that presses, until it is unplugged; the others are ignored meanwhile.
#pragma once

#include "seam/input.h"

#include <cstdint>

// The buttons of a pad by where they sit, whatever their maker prints on them.
enum class PadButton : std::uint8_t {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Other,
};

// The axes the game reads; a pad's others are Other.
enum class PadAxis : std::uint8_t { LeftX, LeftY, Other };

struct PadEvent {
    enum class Kind : std::uint8_t { Added, Removed, ButtonDown, ButtonUp, AxisMotion };
    Kind kind = Kind::Added;
    // The pad's own number for as long as it stays plugged in; a pad plugged in again has a new
    // one.
    std::int32_t pad = 0;
    PadButton button = PadButton::Other;
    PadAxis axis = PadAxis::Other;
    // An axis from -32768 (left, up) to 32767 (right, down).
    std::int16_t value = 0;
};

// A stick pushed past PushedAt from the centre holds its direction; the direction is let go of,
// and acts, once the stick is back within ReleasedAt. Nearer the centre than ReleasedAt is the dead
// zone, in which a worn stick's drift neither holds, nor claims the game for its pad.
inline constexpr int PadStickPushedAt = 16000;
inline constexpr int PadStickReleasedAt = 8000;

class PadActions {
  public:
    // The action the event gives, if any: true with *action set on the release of a button or
    // stick direction whose press the playing pad made.
    bool onEvent(const PadEvent& event, Action* action);
    // The pad that plays, or NoPad before any has pressed and after it was unplugged.
    static constexpr std::int32_t NoPad = -1;
    std::int32_t playingPad() const { return playingPad_; }

  private:
    // One bit per input held by the playing pad: its buttons, then the stick's four directions.
    bool press(std::int32_t pad, int input);
    bool release(std::int32_t pad, int input, Action* action);

    std::int32_t playingPad_ = NoPad;
    std::uint32_t held_ = 0;
};
