// The settings file on Linux: each kind of file a player's folder may hold read through GLib's key
// files, a missing file, and writing whole or not at all, into a folder that may be read-only.
#include "frontends/gtk/settings_file.h"

#include <gtest/gtest.h>

#include "settings_files.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a new temporary folder, and path names vorlix/settings.ini beneath it. SetUp
// makes neither that subfolder nor the file, so a test starts with no settings at all until
// write() or storeSettingsFile() puts them there, and TearDown removes the whole tree.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GLib replaces the six X's with a unique ending and returns an allocated string, which is
        // copied into folder and must then be freed with g_free.
        gchar* made = g_dir_make_tmp("vorlix-settings-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        folder = made;
        g_free(made);
        path = folder + "/vorlix/settings.ini";
    }
    void TearDown() override {
        // A test may leave the subfolder at 0500, where rm could not remove the file inside. A
        // missing subfolder just makes chmod fail, which does no harm.
        chmod((folder + "/vorlix").c_str(), 0700);
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Makes the subfolder when it is missing and replaces the file's whole content. The length is
    // passed along, so a text holding zero bytes is written in full. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void write(const std::string& text) {
        g_mkdir_with_parents((folder + "/vorlix").c_str(), 0700);
        ASSERT_TRUE(g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                        nullptr));
    }
    std::string folder;
    std::string path;
};

TEST_F(SettingsFileTest, EachKindOfFileGivesWhatItHoldsThatMakesSenseAndSaysWhatItLeftOut) {
    for (const SettingsFileCase& c : settingsFileCases()) {
        SCOPED_TRACE(c.name);
        write(c.text);
        std::vector<std::string> log;
        // The case changes a default Settings, so a value it doesn't set is expected to keep its
        // default.
        Settings expected;
        c.expected(expected);
        EXPECT_EQ(loadSettingsFile(path, log), expected);
        // A file of no sense is one line; each value left out of one that reads is one.
        EXPECT_EQ(log.size(), c.readable ? c.notes : 1u);
        for (const std::string& line : log) {
            // With a start position of 0, rfind can only match at the beginning: 0 means the line
            // starts with the path, npos that it doesn't.
            EXPECT_EQ(line.rfind(path + ": ", 0), 0u) << line;
        }
    }
}

TEST_F(SettingsFileTest, AMissingFileGivesTheFirstStartsSettingsAndOneLine) {
    std::vector<std::string> log;
    EXPECT_EQ(loadSettingsFile(path, log), Settings{});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], path + ": none yet; the game's own settings are used");
}

TEST_F(SettingsFileTest, WrittenSettingsReadBackAndReplaceTheOldFileWhole) {
    Settings settings;
    std::strcpy(settings.host, "example.org");
    settings.keys.keys[static_cast<int>(Action::RotateLeft)] = Key::A;
    settings.blockMarks = true;
    std::string problem;
    // There is no subfolder yet, so this first store has to create it as well as the file that the
    // second one replaces.
    ASSERT_TRUE(storeSettingsFile(path, Settings{}, problem)) << problem;
    struct stat before = {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(storeSettingsFile(path, settings, problem)) << problem;
    struct stat after = {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // Writing into the old file would keep its inode. The new file exists beside the old one
    // before the rename, so the two numbers must differ.
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old";
    std::vector<std::string> log;
    EXPECT_EQ(loadSettingsFile(path, log), settings);
    EXPECT_TRUE(log.empty());
    // Nothing is left beside the file.
    GDir* dir = g_dir_open((folder + "/vorlix").c_str(), 0, nullptr);
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    // GLib leaves out "." and ".." and owns the returned name, hence the copy; a temporary file
    // left behind would show up as a second name.
    while (const gchar* name = g_dir_read_name(dir)) {
        names.push_back(name);
    }
    g_dir_close(dir);
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
}

TEST_F(SettingsFileTest, AFolderThatCannotBeWrittenLeavesTheOldFileAndSaysWhy) {
    const struct {
        const char* name;
        bool asRoot; // whether the case holds for a user who may write anywhere
        std::function<void(const std::string&)> block;
    } cases[] = {
        {"a read-only folder", false,
         [](const std::string& folder) { chmod((folder + "/vorlix").c_str(), 0500); }},
        {"a file where the folder would be", true,
         [](const std::string& folder) {
             std::string command = "rm -rf '" + folder + "/vorlix' && : > '" + folder + "/vorlix'";
             ASSERT_EQ(std::system(command.c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores the folder's permission bits, so the store would succeed in the read-only
        // case.
        if (geteuid() == 0 && !c.asRoot) {
            continue;
        }
        std::string problem;
        // The case before may have left the folder read-only, and rm needs write permission to
        // empty it.
        chmod((folder + "/vorlix").c_str(), 0700);
        std::string clean = "rm -rf '" + folder + "/vorlix'";
        ASSERT_EQ(std::system(clean.c_str()), 0);
        write("[view]\nblock_marks=true\n");
        c.block(folder);
        Settings settings;
        std::strcpy(settings.host, "example.org");
        EXPECT_FALSE(storeSettingsFile(path, settings, problem));
        EXPECT_EQ(problem.rfind(path + ": ", 0), 0u) << problem;
        std::vector<std::string> log;
        Settings kept = loadSettingsFile(path, log);
        // The file written above names no host, and in the second case no file can be opened at
        // all, so both give the default host; "example.org" would mean that the failed store got
        // through.
        EXPECT_STREQ(kept.host, "localhost");
    }
}

} // namespace
