// The settings file through GLib's key files: its entries handed to the core to check, and the
// core's entries written back in one rename.
#include "frontends/gtk/settings_file.h"

#include "game/settings.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

std::string settingsFilePath() {
    gchar* path = g_build_filename(g_get_user_config_dir(), "vorlix", "settings.ini", nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

Settings loadSettingsFile(const std::string& path, std::vector<std::string>& log) {
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error)) {
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        log.push_back(path + (missing ? ": none yet" : std::string(": ") + error->message) +
                      "; the game's own settings are used");
        g_error_free(error);
        g_key_file_free(file);
        return Settings{};
    }
    std::vector<SettingEntry> entries;
    gchar** groups = g_key_file_get_groups(file, nullptr);
    for (gchar** group = groups; *group != nullptr; ++group) {
        gchar** keys = g_key_file_get_keys(file, *group, nullptr, nullptr);
        for (gchar** key = keys; keys != nullptr && *key != nullptr; ++key) {
            // The value as the file holds it: the core takes only plain ASCII, so no escape or
            // encoding of the key-file format applies.
            gchar* value = g_key_file_get_value(file, *group, *key, nullptr);
            entries.push_back({*group, *key, value != nullptr ? value : ""});
            g_free(value);
        }
        g_strfreev(keys);
    }
    g_strfreev(groups);
    g_key_file_free(file);
    std::vector<std::string> notes;
    Settings settings = settingsFromEntries(entries, notes);
    for (const std::string& note : notes) {
        log.push_back(path + ": " + note);
    }
    return settings;
}

bool storeSettingsFile(const std::string& path, const Settings& settings, std::string& problem) {
    gchar* folder = g_path_get_dirname(path.c_str());
    const bool folderMade = g_mkdir_with_parents(folder, 0700) == 0;
    const int folderError = errno;
    g_free(folder);
    if (!folderMade) {
        problem = path + ": its folder cannot be made: " + std::strerror(folderError);
        return false;
    }
    GKeyFile* file = g_key_file_new();
    g_key_file_set_comment(file, nullptr, nullptr, SettingsFileComment, nullptr);
    for (const SettingEntry& entry : entriesOfSettings(settings)) {
        g_key_file_set_value(file, entry.group.c_str(), entry.key.c_str(), entry.value.c_str());
    }
    // g_key_file_save_to_file writes a new file beside the old one and renames it over the old.
    GError* error = nullptr;
    const bool saved = g_key_file_save_to_file(file, path.c_str(), &error);
    if (!saved) {
        problem = path + ": not written: " + error->message;
        g_error_free(error);
    }
    g_key_file_free(file);
    return saved;
}
