// The key bindings: the actions' keys, the refusal of a key in use, and the names of keys and
// actions.
#include "game/key_bindings.h"

#include <iterator>

namespace {

// By the order of Key.
const char* const keyNames[] = {
    "Enter",     "Escape",    "Space",       "Left",
    "Up",        "Right",     "Down",        "F1",
    "F2",        "F3",        "F4",          "F5",
    "F6",        "F7",        "F8",          "F9",
    "F11",       "F12",       "A",           "B",
    "C",         "D",         "E",           "F",
    "G",         "H",         "I",           "J",
    "K",         "L",         "M",           "N",
    "O",         "P",         "Q",           "R",
    "S",         "T",         "U",           "V",
    "W",         "X",         "Y",           "Z",
    "0",         "1",         "2",           "3",
    "4",         "5",         "6",           "7",
    "8",         "9",         "Tab",         "Backspace",
    "Insert",    "Delete",    "Home",        "End",
    "PageUp",    "PageDown",  "Shift",       "Control",
    "Minus",     "Equals",    "BracketLeft", "BracketRight",
    "Backslash", "Semicolon", "Quote",       "Grave",
    "Comma",     "Period",    "Slash",
};
// Catches a missing or extra name, but not two names in the wrong order. keyName and keyOfName
// both treat the position as the Key's value, so a new key needs its name at the matching place.
static_assert(std::size(keyNames) == KeyCount);

struct ActionNames {
    const char* setting;
    const char* words;
};

// By the order of Action.
const ActionNames actionNames[] = {
    {"row_up", "row up"},
    {"row_down", "row down"},
    {"rotate_left", "rotate left"},
    {"rotate_right", "rotate right"},
    {"choose_level", "choose level"},
    {"back_to_levels", "back to level selection after a game"},
    {"leave", "leave level selection or the waiting screen"},
    {"single_play", "title: single play"},
    {"wait", "title: wait for a connection"},
    {"connect", "title: connect to another"},
};
// Only the count is checked here, so a new action needs its row at its own enum position.
static_assert(std::size(actionNames) == ActionCount);

} // namespace

// Scans the actions in enum order and stops at the first match. *action is written only on
// success, so read it only after a true result.
bool actionOfKey(const KeyBindings& bindings, Key key, Action* action) {
    for (int i = 0; i < ActionCount; ++i) {
        if (bindings.keys[i] == key) {
            *action = static_cast<Action>(i);
            return true;
        }
    }
    return false;
}

bool assignKey(KeyBindings& bindings, Action action, Key key, Action* holder) {
    Action current;
    // The order of the two tests matters: current has no value until actionOfKey has returned
    // true.
    if (actionOfKey(bindings, key, &current) && current != action) {
        *holder = current;
        return false;
    }
    // The action's former key is overwritten, so it is free for another action from here on.
    bindings.keys[static_cast<int>(action)] = key;
    return true;
}

// holder is read only after a refusal, the one case in which assignKey fills it.
std::string assignKeyAndSay(KeyBindings& bindings, Action action, Key key) {
    Action holder;
    if (assignKey(bindings, action, key, &holder)) {
        return std::string(actionWords(action)) + ": " + keyName(key);
    }
    return std::string("refused: ") + keyName(key) + " is the key of " + actionWords(holder);
}

const char* keyName(Key key) {
    int index = static_cast<int>(key);
    // An index past the table gives "?", which is no key's name, so keyOfName does not turn it
    // back into a key.
    return index < KeyCount ? keyNames[index] : "?";
}

// The reverse of keyName by linear search; *key stays untouched when no name matches.
bool keyOfName(std::string_view name, Key* key) {
    for (int i = 0; i < KeyCount; ++i) {
        if (name == keyNames[i]) {
            *key = static_cast<Key>(i);
            return true;
        }
    }
    return false;
}

// The index is not checked, so the action must be a real one below ActionCount; the same holds for
// actionWords.
const char* actionSettingName(Action action) {
    return actionNames[static_cast<int>(action)].setting;
}

const char* actionWords(Action action) {
    return actionNames[static_cast<int>(action)].words;
}
