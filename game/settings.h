// The settings file's contents in the game's terms: its entries (group, key, value) to a Settings
// value and back, each value checked on its own, and the program's own reader and writer of the
// file's text for a front end without a key-file library. The front ends read and write the file.
#pragma once

#include "seam/settings.h"

#include <string>
#include <string_view>
#include <vector>

struct SettingEntry {
    std::string group;
    std::string key;
    std::string value;

    bool operator==(const SettingEntry&) const = default;
};

// The settings the entries give, over those of a first start: each known entry with a sensible
// value is taken, a later entry over an earlier one; one out of range or of no sense is left out
// and said in a line of notes. Keys and groups the game does not know are passed over.
Settings settingsFromEntries(const std::vector<SettingEntry>& entries,
                             std::vector<std::string>& notes);
// Every setting as the entries of the file, by group.
std::vector<SettingEntry> entriesOfSettings(const Settings& settings);

// A whole decimal number of at most five digits from low to high, or -1: how the command line and
// the settings file read their numbers.
long wholeNumberIn(std::string_view text, long low, long high);
// Whether the text is printable ASCII that fits the host box: what the dialog's host is kept as.
bool isSettingsHost(std::string_view text);
// Whether the text is a port, 1 to 65535 in decimal digits.
bool isSettingsPort(std::string_view text);

// The file's text, in the format of the desktop's key files: "[group]" lines, "key=value" lines
// under them, "#" comments and blank lines; a line feed or a carriage return and line feed ends a
// line. False, with the reason, for a text of any other shape (binary junk, a line cut short, a key
// before the first group, a zero byte).
bool readSettingsText(std::string_view text, std::vector<SettingEntry>& entries,
                      std::string& problem);
std::string settingsText(const std::vector<SettingEntry>& entries);
// The comment the written file begins with.
extern const char SettingsFileComment[];
