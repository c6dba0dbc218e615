// The keys of the game's actions: which action a key does, assigning a key to an action with the
// refusal of a key another action has, and the names the keys and actions are shown and stored by.
#pragma once

#include "seam/input.h"
#include "seam/settings.h"

#include <string>
#include <string_view>

// The action the key does, false when it does none.
bool actionOfKey(const KeyBindings& bindings, Key key, Action* action);

// Gives the action the key, unless another action has it: then the bindings stay as they are,
// *holder is that action and the result is false. The key the action has already is accepted.
bool assignKey(KeyBindings& bindings, Action action, Key key, Action* holder);

// assignKey, and what the keys dialog says of it: "rotate left: A", or "refused: A is the key of
// rotate left".
std::string assignKeyAndSay(KeyBindings& bindings, Action action, Key key);

// The name a key is written and shown with ("Left", "A", "7", "F5", "PageUp"), and the key of a
// name; keyOfName is exact about case.
const char* keyName(Key key);
bool keyOfName(std::string_view name, Key* key);

// The action's key in the settings file ("rotate_left") and its words in the keys dialog
// ("rotate left").
const char* actionSettingName(Action action);
const char* actionWords(Action action);
