// The game's own vocabulary at the seam with the front ends: the keys it knows, the actions keys
// are bound to, and its menu commands. Each front end translates its system's key codes and menu
// ids into these.
#pragma once

#include <cstdint>

// The keys of the keyboard as the game knows them, by where they are: a letter is its key whatever
// Shift does to it. The first ten are the keys the game's own bindings use.
enum class Key : std::uint8_t {
    Enter,
    Escape,
    Space,
    Left,
    Up,
    Right,
    Down,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F11,
    F12,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Tab,
    Backspace,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Shift,
    Control,
    Minus,
    Equals,
    BracketLeft,
    BracketRight,
    Backslash,
    Semicolon,
    Quote,
    Grave,
    Comma,
    Period,
    Slash,
};
inline constexpr int KeyCount = static_cast<int>(Key::Slash) + 1;

// What a key released does, by its use in the game; the key bindings say which key does each, and
// another source of input (a gamepad) can give them directly.
enum class Action : std::uint8_t {
    RowUp,           // the row cursor up in play; the level above on level selection
    RowDown,         // the row cursor down in play, raising the well from the bottom row; the level
                     // below on level selection
    RotateLeft,      // the cursor's row one column to the left
    RotateRight,     // the cursor's row one column to the right
    ChooseLevel,     // plays the level under the cursor
    BackToLevels,    // back to level selection after a game
    Leave,           // level selection back to the title; the waiting screen once its connection
                     // has gone
    SinglePlay,      // the title's single play
    WaitForPlayer,   // the title's wait for another player, with its dialog
    ConnectToPlayer, // the title's connection to another player, with its dialog
};
inline constexpr int ActionCount = static_cast<int>(Action::ConnectToPlayer) + 1;

// The items of the start menu and the About item beside it; then the items added beside them: the
// keys dialog and the block marks switch.
enum class Command : std::uint8_t {
    Single,
    Wait,
    EndWait,
    Connect,
    Disconnect,
    About,
    Exit,
    Keys,
    BlockMarks
};
