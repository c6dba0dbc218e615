// The virtual-key codes and menu ids of the Windows program, translated into the game's keys
// and commands.
#include "frontends/win32/input.h"

#include "frontends/win32/resource_ids.h"

namespace {

struct KeyCode {
    std::uintptr_t virtualKey;
    Key key;
};

// The Windows values of VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT ... VK_DOWN and VK_F1 ... VK_F3.
const KeyCode keyCodes[] = {
    {0x0D, Key::Enter}, {0x1B, Key::Escape}, {0x20, Key::Space}, {0x25, Key::Left}, {0x26, Key::Up},
    {0x27, Key::Right}, {0x28, Key::Down},   {0x70, Key::F1},    {0x71, Key::F2},   {0x72, Key::F3},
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
};

} // namespace

// A code is the whole parameter: one with bits set above those of the code names nothing.
bool keyOfVirtualKey(std::uintptr_t virtualKey, Key* key) {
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
