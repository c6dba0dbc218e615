// The Windows program's settings file, %APPDATA%\vorlix\settings.ini, read with the program's own
// reader of the key-file format (game/settings.h) and written whole or not at all.
#pragma once

#include "seam/settings.h"

#include <string>
#include <vector>

// The file's path, empty where the system names no application data folder.
std::wstring settingsFilePath();
// The settings the file gives, those of a first start when it is missing, unreadable or of no
// sense (one line in the log says why); a value out of range is left out alone and said.
Settings loadSettingsFile(const std::wstring& path, std::vector<std::string>& log);
// Writes a new file beside the old and moves it over the old one (MoveFileExW), making the folder
// if need be; false with a line for the log when it could not.
bool storeSettingsFile(const std::wstring& path, const Settings& settings, std::string& problem);
