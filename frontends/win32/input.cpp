// The virtual-key codes and menu ids of the Windows program, translated into the game's keys
// and commands.
#include "frontends/win32/input.h"

#include "frontends/win32/resource_ids.h"

namespace {

struct KeyCode {
    std::uintptr_t virtualKey;
    Key key;
};

// The Windows values of VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT ... VK_DOWN and VK_F1 ... VK_F3;
// then VK_F4 ... VK_F9, VK_F11, VK_F12 (VK_F10 is the system's menu key, never a key message),
// VK_TAB, VK_BACK, VK_INSERT, VK_DELETE, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_SHIFT, VK_CONTROL
// and the punctuation keys VK_OEM_MINUS ... VK_OEM_2. Letters and digits are their characters.
const KeyCode keyCodes[] = {
    {0x0D, Key::Enter},       {0x1B, Key::Escape},       {0x20, Key::Space},
    {0x25, Key::Left},        {0x26, Key::Up},           {0x27, Key::Right},
    {0x28, Key::Down},        {0x70, Key::F1},           {0x71, Key::F2},
    {0x72, Key::F3},          {0x73, Key::F4},           {0x74, Key::F5},
    {0x75, Key::F6},          {0x76, Key::F7},           {0x77, Key::F8},
    {0x78, Key::F9},          {0x7A, Key::F11},          {0x7B, Key::F12},
    {0x09, Key::Tab},         {0x08, Key::Backspace},    {0x2D, Key::Insert},
    {0x2E, Key::Delete},      {0x24, Key::Home},         {0x23, Key::End},
    {0x21, Key::PageUp},      {0x22, Key::PageDown},     {0x10, Key::Shift},
    {0x11, Key::Control},     {0xBD, Key::Minus},        {0xBB, Key::Equals},
    {0xDB, Key::BracketLeft}, {0xDD, Key::BracketRight}, {0xDC, Key::Backslash},
    {0xBA, Key::Semicolon},   {0xDE, Key::Quote},        {0xC0, Key::Grave},
    {0xBC, Key::Comma},       {0xBE, Key::Period},       {0xBF, Key::Slash},
};

struct MenuCommand {
    std::uintptr_t id;
    Command command;
};

const MenuCommand menuCommands[] = {
    {IDM_SINGLE, Command::Single},
    {IDM_WAIT, Command::Wait},
    {IDM_END_WAIT, Command::EndWait},
    {IDM_CONNECT, Command::Connect},
    {IDM_DISCONNECT, Command::Disconnect},
    {IDM_ABOUT, Command::About},
    {IDM_EXIT, Command::Exit},
    {IDM_KEYS, Command::Keys},
    {IDM_BLOCK_MARKS, Command::BlockMarks},
};

} // namespace

// A code is the whole parameter: one with bits set above those of the code names nothing.
bool keyOfVirtualKey(std::uintptr_t virtualKey, Key* key) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        *key = static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(virtualKey - 'A'));
        return true;
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        *key = static_cast<Key>(static_cast<int>(Key::Digit0) + static_cast<int>(virtualKey - '0'));
        return true;
    }
    for (const KeyCode& code : keyCodes) {
        if (code.virtualKey == virtualKey) {
            *key = code.key;
            return true;
        }
    }
    return false;
}

int practiceStrengthOfMenuId(std::uintptr_t id) {
    return id > IDM_PRACTICE && id <= IDM_PRACTICE + PracticeMenuItems
               ? static_cast<int>(id - IDM_PRACTICE)
               : 0;
}

bool commandOfMenuId(std::uintptr_t id, Command* command) {
    for (const MenuCommand& entry : menuCommands) {
        if (entry.id == id) {
            *command = entry.command;
            return true;
        }
    }
    return false;
}
