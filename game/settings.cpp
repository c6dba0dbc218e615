// The settings file's entries checked into the game's settings and written back from them, and the
// program's own reader and writer of the file's text.
#include "game/settings.h"

#include "game/key_bindings.h"

#include <cstring>

// Each line starts with a blank because settingsText puts a bare # in front of it. A line added
// here needs no # of its own, only the line feed that separates it from the next.
const char SettingsFileComment[] =
    " VORLIX K/8 settings, written by the game when a setting changes.\n"
    " [versus] host, server_port and client_port fill the versus dialogs; [practice] strength\n"
    " is 1 to 5; [keys] names each action's key; [view] block_marks and the [features]\n"
    " switches are true or false.";

namespace {

constexpr std::string_view Whitespace = " \t";

// The result is a view into the caller's text and lives no longer than that text does. Text of
// nothing but blanks and tabs gives an empty view.
std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(Whitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(Whitespace);
    return text.substr(first, last - first + 1);
}

// The match is exact, so "True" or "yes" is refused. On false the value is left untouched, which
// lets a bad entry keep the setting as it was.
bool booleanOf(std::string_view text, bool* value) {
    if (text == "true" || text == "1") {
        *value = true;
        return true;
    }
    if (text == "false" || text == "0") {
        *value = false;
        return true;
    }
    return false;
}

// Does not check the length: the text must be shorter than N so that the terminator fits. The
// callers pass only text that isSettingsHost or isSettingsPort has accepted.
template <std::size_t N> void copyInto(char (&target)[N], std::string_view text) {
    std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
}

// Quotes the value as the entry holds it, before trimming, and at most its first 40 bytes. Bytes
// outside printable ASCII become question marks.
void note(std::vector<std::string>& notes, const SettingEntry& entry, const char* why) {
    std::string line = "[" + entry.group + "] " + entry.key + " = '";
    // A value of binary junk is not copied into the log as it is.
    for (char c : entry.value.substr(0, 40)) {
        line += c >= ' ' && c <= '~' ? c : '?';
    }
    line += "' ";
    line += why;
    notes.push_back(std::move(line));
}

bool actionOfSettingName(std::string_view name, Action* action) {
    for (int i = 0; i < ActionCount; ++i) {
        if (name == actionSettingName(static_cast<Action>(i))) {
            *action = static_cast<Action>(i);
            return true;
        }
    }
    return false;
}

// A boolean setting of the file: its group, key and the member it sets.
struct Switch {
    const char* group;
    const char* key;
    bool Settings::*member;
};
const Switch switches[] = {
    {"view", "block_marks", &Settings::blockMarks},
    {"features", "router", &Settings::router},
    {"features", "replays", &Settings::replays},
};

// Takes the file's keys over the game's own where no two actions end with one key: an action
// whose key from the file another action also ends with is given the game's own key back, one at
// a time, until no key is shared.
void takeKeys(Settings& settings, const bool (&fromFile)[ActionCount],
              const SettingEntry* (&entryOf)[ActionCount], std::vector<std::string>& notes) {
    const KeyBindings own;
    // A key given back can collide with another action's key, so the search starts over after each
    // one. Say A, B and C have own keys 1, 2 and 3, and the file gives A=2 and B=3. B shares 3
    // with C and returns to 2; now A shares 2 with B and returns to 1. A reverted action is never
    // picked again, so ActionCount rounds are enough.
    for (int round = 0; round < ActionCount; ++round) {
        int reverted = -1;
        for (int i = 0; i < ActionCount && reverted < 0; ++i) {
            for (int j = 0; j < ActionCount && reverted < 0; ++j) {
                // Of two actions sharing a key, only one that has moved off its own key can give
                // way. A plain swap of two keys shares nothing and is kept.
                if (i != j && settings.keys.keys[i] == settings.keys.keys[j] &&
                    settings.keys.keys[i] != own.keys[i]) {
                    reverted = i;
                }
            }
        }
        if (reverted < 0) {
            return;
        }
        settings.keys.keys[reverted] = own.keys[reverted];
        if (fromFile[reverted]) {
            note(notes, *entryOf[reverted], "is another action's key: the game's own is kept");
        }
    }
}

} // namespace

long wholeNumberIn(std::string_view text, long low, long high) {
    // Five digits keep the value at 99999 or less, so it cannot overflow. Leading zeros count as
    // digits: "00080" is 80, while "000080" is refused.
    if (text.empty() || text.size() > 5) {
        return -1;
    }
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    // As -1 stands for failure, low has to be zero or more for the answer to be unambiguous.
    return value >= low && value <= high ? value : -1;
}

bool isSettingsHost(std::string_view text) {
    // A length equal to the box's size is refused too, which leaves room for the terminator
    // copyInto writes.
    if (text.empty() || text.size() >= sizeof Settings{}.host) {
        return false;
    }
    for (char c : text) {
        // The blank is refused along with the control characters, so a host with a gap inside it
        // does not pass.
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

bool isSettingsPort(std::string_view text) {
    return wholeNumberIn(text, 1, 65535) > 0;
}

Settings settingsFromEntries(const std::vector<SettingEntry>& entries,
                             std::vector<std::string>& notes) {
    Settings settings;
    bool keyFromFile[ActionCount] = {};
    // Points into entries, for the note takeKeys may write. When an action is named twice, the
    // later usable entry is the one quoted.
    const SettingEntry* keyEntry[ActionCount] = {};
    for (const SettingEntry& entry : entries) {
        std::string_view value = trimmed(entry.value);
        const std::string& group = entry.group;
        const std::string& key = entry.key;
        if (group == "versus" && key == "host") {
            if (isSettingsHost(value)) {
                copyInto(settings.host, value);
            } else {
                note(notes, entry, "is no host name or address: ignored");
            }
        } else if (group == "versus" && (key == "server_port" || key == "client_port")) {
            if (isSettingsPort(value)) {
                copyInto(key == "server_port" ? settings.serverPort : settings.clientPort, value);
            } else {
                note(notes, entry, "is no port from 1 to 65535: ignored");
            }
        } else if (group == "practice" && key == "strength") {
            long strength = wholeNumberIn(value, 1, PracticeStrengths);
            if (strength > 0) {
                settings.practiceStrength = static_cast<int>(strength);
            } else {
                note(notes, entry, "is no strength from 1 to 5: ignored");
            }
        } else if (group == "keys") {
            Action action;
            Key bound;
            // An unknown action name is passed over without a note, unlike a known action with an
            // unknown key.
            if (!actionOfSettingName(key, &action)) {
                continue;
            }
            if (keyOfName(value, &bound)) {
                settings.keys.keys[static_cast<int>(action)] = bound;
                keyFromFile[static_cast<int>(action)] = true;
                keyEntry[static_cast<int>(action)] = &entry;
            } else {
                note(notes, entry, "is no key the game knows: ignored");
            }
        } else {
            for (const Switch& item : switches) {
                // The order of the tests matters: booleanOf writes the member as it checks the
                // value, so it may run only once group and key have matched. An entry that matches
                // no row falls through silently.
                if (group == item.group && key == item.key &&
                    !booleanOf(value, &(settings.*item.member))) {
                    note(notes, entry, "is neither true nor false: ignored");
                }
            }
        }
    }
    // Shared keys are settled only after the last entry, because a swap looks like a clash while
    // just one half of it has been read.
    takeKeys(settings, keyFromFile, keyEntry, notes);
    return settings;
}

std::vector<SettingEntry> entriesOfSettings(const Settings& settings) {
    std::vector<SettingEntry> entries = {
        {"versus", "host", settings.host},
        {"versus", "server_port", settings.serverPort},
        {"versus", "client_port", settings.clientPort},
        {"practice", "strength", std::to_string(settings.practiceStrength)},
    };
    for (int i = 0; i < ActionCount; ++i) {
        entries.push_back(
            {"keys", actionSettingName(static_cast<Action>(i)), keyName(settings.keys.keys[i])});
    }
    for (const Switch& item : switches) {
        entries.push_back({item.group, item.key, settings.*item.member ? "true" : "false"});
    }
    return entries;
}

bool readSettingsText(std::string_view text, std::vector<SettingEntry>& entries,
                      std::string& problem) {
    // On a failure the entries read before the bad line remain, so they count only when the result
    // is true.
    entries.clear();
    if (text.find('\0') != std::string_view::npos) {
        problem = "it holds a zero byte";
        return false;
    }
    std::string group;
    bool inGroup = false;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // For a blank line the search gives npos, which substr would throw on; the minimum turns
        // it into the line's end and so into empty content.
        std::string_view content =
            line.substr(std::min(line.size(), line.find_first_not_of(Whitespace)));
        if (content.empty() || content.front() == '#') {
            continue;
        }
        // Tested before the search for an equals sign, so "[a=b]" is a group. "[]" names none and
        // is refused below.
        if (content.front() == '[' && content.back() == ']' && content.size() > 2) {
            group = std::string(content.substr(1, content.size() - 2));
            inGroup = true;
            continue;
        }
        // The first equals sign splits the line, so "a=b=c" is key "a" with value "b=c".
        std::size_t equals = content.find('=');
        if (equals == std::string_view::npos || trimmed(content.substr(0, equals)).empty()) {
            problem = "line " + std::to_string(lineNumber) +
                      " is neither a group, a key and its value nor a comment";
            return false;
        }
        if (!inGroup) {
            problem = "it does not begin with a group";
            return false;
        }
        std::string_view value = content.substr(equals + 1);
        // Only leading blanks go; trailing ones stay in the entry until settingsFromEntries trims
        // the value.
        value = value.substr(std::min(value.size(), value.find_first_not_of(Whitespace)));
        entries.push_back(
            {group, std::string(trimmed(content.substr(0, equals))), std::string(value)});
    }
    return true;
}

std::string settingsText(const std::vector<SettingEntry>& entries) {
    std::string text;
    std::string_view comment = SettingsFileComment;
    while (!comment.empty()) {
        std::size_t end = comment.find('\n');
        text += "#";
        text += comment.substr(0, end);
        text += "\n";
        comment = end == std::string_view::npos ? std::string_view{} : comment.substr(end + 1);
    }
    const std::string* group = nullptr;
    for (const SettingEntry& entry : entries) {
        // Compares with the previous entry only, so entries of one group must be adjacent to share
        // a single group line.
        if (group == nullptr || *group != entry.group) {
            text += "\n[" + entry.group + "]\n";
            group = &entry.group;
        }
        text += entry.key + "=" + entry.value + "\n";
    }
    return text;
}
