// A folder of replay files, as the shelf the Session keeps its finished games on: each file named
// by the local date and time it was kept, the mode and the level, the newest of them kept up to a
// count; and the player's own folder of replays, on Linux and on Windows.
#pragma once

#include "game/replay_file.h"
#include "seam/replay_shelf.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A path as the system names files: UTF-8 bytes on POSIX, UTF-16 on Windows.
#ifdef _WIN32
using ReplayPath = std::wstring;
#else
using ReplayPath = std::string;
#endif

// How many of the player's own replays are kept.
inline constexpr std::size_t PlayerReplaysKept = 200;

class ReplayFolder final : public ReplayShelf {
  public:
    // Tells of a failure to keep a replay, once for the folder's life.
    using Warn = std::function<void(const std::string&)>;

    // keepAtMost 0 keeps every replay; otherwise the oldest of those this folder names go once
    // there are more.
    ReplayFolder(ReplayPath folder, std::size_t keepAtMost, Warn warn);

    // Writes the file beside its final name and renames it there, so a full disk leaves no cut
    // replay under a replay's name. The folder is made when missing.
    void keep(const char* modeName, const char* levelName, const std::uint8_t* bytes,
              std::size_t count) override;

    const ReplayPath& folder() const { return folder_; }
    // The replay files in the folder, newest first by their names; those the folder did not name
    // (a friend's, copied in) after them.
    std::vector<ReplayPath> replays() const;

  private:
    void warnOnce(const std::string& text);

    ReplayPath folder_;
    std::size_t keepAtMost_;
    Warn warn_;
    bool warned_ = false;
};

// The player's folder of replays: $XDG_DATA_HOME/vorlix/replays (~/.local/share/vorlix/replays
// when that is unset or not absolute) on Linux, %LOCALAPPDATA%\vorlix\replays on Windows; empty
// when neither it nor the home folder is known.
ReplayPath playerReplayFolder();
// Makes the folder and those above it that are missing; whether it is there now.
bool makeReplayFolder(const ReplayPath& folder);
// The folder's path and a name in it.
ReplayPath inReplayFolder(const ReplayPath& folder, const std::string& name);
// The path as the game's texts show it (UTF-8).
std::string shownReplayPath(const ReplayPath& path);

// A file's bytes, up to limit + 1 of them (more is too large to be what was asked for); false,
// with the system's reason, when it cannot be read.
bool readFileBytes(const ReplayPath& file, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& reason);
// Reads the file and opens it as a replay (read, and checked to play to its end): true with the
// replay, or false with the fault in a few words ("the file is cut short", the system's reason).
bool openReplayFile(const ReplayPath& file, Replay& replay, std::string& fault);

// The name the folder gives a replay kept at that moment: "2026-12-20_21-45-03_single_normal.vxr".
std::string replayFileName(int year, int month, int day, int hour, int minute, int second,
                           const char* modeName, const char* levelName);

// What each system gives the folder (replay_folder_posix.cpp, replay_folder_win32.cpp).
namespace replay_files {
struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime localNow();
bool exists(const ReplayPath& path);
// Writes the bytes into a new file of the path, in full, or leaves none there.
bool writeNew(const ReplayPath& path, const std::uint8_t* bytes, std::size_t count);
bool renameOver(const ReplayPath& from, const ReplayPath& to);
void remove(const ReplayPath& path);
// The names of the plain files in the folder.
std::vector<std::string> fileNames(const ReplayPath& folder);
} // namespace replay_files
