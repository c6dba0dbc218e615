// The settings file on Windows: read whole and checked by the core, written to a new file that
// then replaces the old in one move.
#include "frontends/win32/settings_file.h"

#include "game/settings.h"

#include <windows.h>

#include <cstdlib>

namespace {

// A settings file is a few hundred bytes: anything far larger is no settings file.
constexpr DWORD MaxFileBytes = 64 * 1024;

std::string errorText(DWORD code) {
    return "system error " + std::to_string(code);
}

} // namespace

// An unset APPDATA and an empty one both give an empty path, which loading and storing each test
// before they touch the disk.
std::wstring settingsFilePath() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') {
        return {};
    }
    return std::wstring(appData) + L"\\vorlix\\settings.ini";
}

Settings loadSettingsFile(const std::wstring& path, std::vector<std::string>& log) {
    if (path.empty()) {
        log.push_back("no application data folder; the game's own settings are used");
        return Settings{};
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        log.push_back(std::string("settings.ini: ") + (missing ? "none yet" : errorText(code)) +
                      "; the game's own settings are used");
        return Settings{};
    }
    // One byte over the limit is asked for, so that an oversized file gives itself away without a
    // size query: 65536 bytes read are accepted, 65537 are refused.
    std::string text(MaxFileBytes + 1, '\0');
    DWORD read = 0;
    BOOL readOk = ReadFile(file, text.data(), MaxFileBytes + 1, &read, nullptr);
    // Taken before CloseHandle, which may replace it; it means something only when ReadFile
    // failed.
    DWORD code = GetLastError();
    CloseHandle(file);
    std::vector<SettingEntry> entries;
    std::string problem;
    if (!readOk) {
        problem = errorText(code);
    } else if (read > MaxFileBytes) {
        problem = "it is far larger than a settings file";
    } else {
        // Cuts the buffer's unused zero bytes, which the reader would otherwise get as text.
        text.resize(read);
        readSettingsText(text, entries, problem);
    }
    // Entries read before the problem are dropped with it, whereas the notes below only go to the
    // log and the settings are still used.
    if (!problem.empty()) {
        log.push_back("settings.ini: " + problem + "; the game's own settings are used");
        return Settings{};
    }
    std::vector<std::string> notes;
    Settings settings = settingsFromEntries(entries, notes);
    for (const std::string& note : notes) {
        log.push_back("settings.ini: " + note);
    }
    return settings;
}

bool storeSettingsFile(const std::wstring& path, const Settings& settings, std::string& problem) {
    if (path.empty()) {
        problem = "no application data folder: the settings are not kept";
        return false;
    }
    // CreateDirectoryW makes the last folder alone, so its parent has to exist; a folder already
    // there is no failure.
    std::wstring folder = path.substr(0, path.rfind(L'\\'));
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        problem = "its folder cannot be made: " + errorText(GetLastError());
        return false;
    }
    std::string text = settingsText(entriesOfSettings(settings));
    std::wstring fresh = path + L".new";
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = "settings.ini not written: " + errorText(GetLastError());
        return false;
    }
    DWORD written = 0;
    // The steps stop at the first failure, and a short write counts as one. The flush puts the
    // bytes on disk before the move gives them the real name.
    BOOL wrote = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                 written == text.size() && FlushFileBuffers(file);
    DWORD code = GetLastError();
    CloseHandle(file);
    // The handle has to be closed by now: it was opened without sharing and would block the move.
    if (!wrote || !MoveFileExW(fresh.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // A failed move leaves its code in GetLastError, a failed write in the code saved before
        // CloseHandle; either is read before DeleteFileW can change it.
        problem = "settings.ini not written: " + errorText(wrote ? GetLastError() : code);
        DeleteFileW(fresh.c_str());
        return false;
    }
    return true;
}
