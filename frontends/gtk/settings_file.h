// The Linux program's settings file, $XDG_CONFIG_HOME/vorlix/settings.ini (~/.config/vorlix/ by
// default), read and written with GLib's key-file reader; the core checks what it holds.
#pragma once

#include "seam/settings.h"

#include <string>
#include <vector>

// The file's path in the user's configuration folder.
std::string settingsFilePath();
// The settings the file gives: those of a first start when it is missing, unreadable or of no
// sense, and then one line in the log says why; a value out of range is left out alone and said.
// Each line of the log is added to log.
Settings loadSettingsFile(const std::string& path, std::vector<std::string>& log);
// Writes the settings to the file whole or not at all (a new file renamed over the old), making
// its folder if need be; false with a line for the log when it could not.
bool storeSettingsFile(const std::string& path, const Settings& settings, std::string& problem);
