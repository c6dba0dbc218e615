// The folder the player's replays are kept in: the names it gives, the newest kept up to its
// count with a friend's files left alone, games ended within one second each under a name of its
// own in their order, a folder that cannot be written said once while the game goes on, and files
// read back or refused with the system's reason.
#include "frontends/replays/replay_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ReplayFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlix-replays-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

    void touch(const std::string& path, const std::string& text = "x") {
        std::ofstream(path) << text;
    }
    std::vector<std::string> names(const ReplayFolder& folder) {
        std::vector<std::string> found;
        for (const ReplayPath& path : folder.replays()) {
            found.push_back(path.substr(path.rfind('/') + 1));
        }
        return found;
    }
    static std::string dated(int second, const char* rest = "_single_normal.vxr") {
        char name[64];
        std::snprintf(name, sizeof name, "2020-01-01_00-00-%02d%s", second, rest);
        return name;
    }

    std::string root_;
};

TEST(ReplayFileName, IsTheDateTimeModeAndLevel) {
    EXPECT_EQ(replayFileName(2026, 12, 3, 4, 5, 6, "server", "super-hard"),
              "2026-12-03_04-05-06_server_super-hard.vxr");
}

TEST_F(ReplayFolderTest, TheNewestAreKeptUpToItsCountAndAFriendsFilesStay) {
    const std::string folder = root_ + "/deep/replays";
    ASSERT_TRUE(makeReplayFolder(folder));
    for (int second = 0; second < 5; ++second) {
        touch(folder + "/" + dated(second));
    }
    touch(folder + "/from-a-friend.vxr");
    touch(folder + "/notes.txt");
    int warnings = 0;
    ReplayFolder shelf(folder, 3, [&](const std::string&) { ++warnings; });
    const std::uint8_t bytes[] = {'V', 'X', 'R', 'P', 1};
    shelf.keep("single", "normal", bytes, sizeof bytes);
    std::vector<std::string> kept = names(shelf);
    ASSERT_EQ(kept.size(), 4u);
    // Newest first: the one just kept (named by today), then the two newest of 2020; a file the
    // folder did not name is listed after them and never removed.
    EXPECT_EQ(kept[1], dated(4));
    EXPECT_EQ(kept[2], dated(3));
    EXPECT_EQ(kept[3], "from-a-friend.vxr");
    EXPECT_NE(kept[0].find("_single_normal.vxr"), std::string::npos);
    EXPECT_EQ(access((folder + "/notes.txt").c_str(), F_OK), 0);
    EXPECT_EQ(warnings, 0);
    std::vector<std::uint8_t> read;
    std::string reason;
    ASSERT_TRUE(readFileBytes(folder + "/" + kept[0], 100, read, reason));
    EXPECT_EQ(read, std::vector<std::uint8_t>(bytes, bytes + sizeof bytes));
}

TEST_F(ReplayFolderTest, GamesEndedWithinOneSecondKeepTheirOrderUnderNamesOfTheirOwn) {
    ReplayFolder shelf(root_, 0, nullptr);
    for (std::uint8_t game = 0; game < 12; ++game) {
        shelf.keep("client", "easy", &game, 1);
    }
    std::vector<ReplayPath> kept = shelf.replays();
    ASSERT_EQ(kept.size(), 12u);
    // Newest first: within a second the numbers count up, so the last game kept comes first.
    // Games that straddle a second are in order too.
    std::vector<std::uint8_t> order;
    for (const ReplayPath& path : kept) {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        ASSERT_TRUE(readFileBytes(path, 10, bytes, reason));
        order.push_back(bytes.at(0));
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], 11 - i) << kept[i];
    }
}

TEST_F(ReplayFolderTest, AFolderThatCannotBeWrittenIsSaidOnceAndKeepsNothing) {
    touch(root_ + "/a-file");
    std::vector<std::string> said;
    ReplayFolder shelf(root_ + "/a-file/replays", 200,
                       [&](const std::string& text) { said.push_back(text); });
    const std::uint8_t byte = 1;
    shelf.keep("single", "hard", &byte, 1);
    shelf.keep("single", "hard", &byte, 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "a replay could not be kept in " + root_ +
                           "/a-file/replays (the folder cannot be written, or the disk is "
                           "full); the game goes on");
    EXPECT_TRUE(shelf.replays().empty());
}

TEST_F(ReplayFolderTest, AFileThatCannotBeReadGivesTheReason) {
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {root_ + "/missing.vxr", "No such file or directory"},
        {root_, "it is a folder"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        EXPECT_FALSE(readFileBytes(c.path, 10, bytes, reason)) << c.path;
        EXPECT_EQ(reason, c.reason);
    }
    // A file larger than asked for gives one byte more than the limit, and no more.
    touch(root_ + "/large", std::string(200000, 'x'));
    std::vector<std::uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(readFileBytes(root_ + "/large", 10, bytes, reason));
    EXPECT_GT(bytes.size(), 10u);
    EXPECT_LE(bytes.size(), 10u + 65536u);
}

TEST(PlayerReplayFolder, FollowsTheDataHomeOrTheHomeFolder) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string savedData = data != nullptr ? data : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    const struct {
        const char* data;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/d", "/h", "/d/vorlix/replays"},
        {"relative", "/h", "/h/.local/share/vorlix/replays"},
        {nullptr, "/h", "/h/.local/share/vorlix/replays"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        c.data != nullptr ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
        c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(playerReplayFolder(), c.folder);
    }
    data != nullptr ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    home != nullptr ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

} // namespace
