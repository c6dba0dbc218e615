// A folder of replay files: naming, keeping the newest, listing and opening them, over the few
// file operations each system gives (replay_folder_posix.cpp, replay_folder_win32.cpp).
#include "frontends/replays/replay_folder.h"

#include "game/replay_player.h"

#include <algorithm>
#include <cstdio>

namespace {

// Whether the name is one the folder gives: it begins with the date and time.
bool namedByTheFolder(const std::string& name) {
    // Each 'd' stands for one digit and every other character for itself. The array also holds the
    // terminating zero, hence the - 1 here and the i + 1 in the loop.
    static const char pattern[] = "dddd-dd-dd_dd-dd-dd_";
    if (name.size() < sizeof pattern - 1) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < sizeof pattern; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        // Only the shape is checked, not the ranges: "9999-99-99_99-99-99_x.vxr" passes as well.
        if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// The name must be longer than the extension, so a file called by the bare extension is no replay.
// The match is exact in case.
bool isReplayName(const std::string& name) {
    const std::string extension = ReplayFileExtension;
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

} // namespace

// Zero padding gives every field a fixed width, so sorting names as text sorts them by time; keep
// and replays both rest on this.
std::string replayFileName(int year, int month, int day, int hour, int minute, int second,
                           const char* modeName, const char* levelName) {
    char name[160];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_%s_%s%s", year, month, day,
                  hour, minute, second, modeName, levelName, ReplayFileExtension);
    return name;
}

ReplayFolder::ReplayFolder(ReplayPath folder, std::size_t keepAtMost, Warn warn)
    : folder_(std::move(folder)), keepAtMost_(keepAtMost), warn_(std::move(warn)) {}

void ReplayFolder::warnOnce(const std::string& text) {
    // An empty warn_ is skipped, as calling an empty std::function throws.
    if (!warned_ && warn_) {
        warned_ = true;
        warn_(text);
    }
}

void ReplayFolder::keep(const char* modeName, const char* levelName, const std::uint8_t* bytes,
                        std::size_t count) {
    if (folder_.empty()) {
        warnOnce("replays are not kept: no folder for them is known");
        return;
    }
    // The result can be ignored: if the folder is still missing, writeNew fails below and the
    // warning is given there.
    makeReplayFolder(folder_);
    const replay_files::LocalTime now = replay_files::localNow();
    const std::string base = replayFileName(now.year, now.month, now.day, now.hour, now.minute,
                                            now.second, modeName, levelName);
    // Games that end within one second (a tournament's) each get a name of their own, numbered
    // so that the names still sort in the order the games ended.
    const std::string stem = base.substr(0, base.size() - (sizeof ReplayFileExtension - 1));
    // The first name goes unnumbered and the next is "_0002": "..._normal.vxr", then
    // "..._normal_0002.vxr". '.' sorts before '_', and four digits keep _0010 after _0009.
    std::string name = base;
    for (int n = 2; replay_files::exists(inReplayFolder(folder_, name)) && n < 10000; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "_%04d", n);
        name = stem + number + ReplayFileExtension;
    }
    const ReplayPath target = inReplayFolder(folder_, name);
    // A name ending in ".part" fails isReplayName, so an unfinished file is neither listed nor
    // counted.
    const ReplayPath part = inReplayFolder(folder_, name + ".part");
    // The rename is tried only after a complete write; if either fails, the partial file is
    // removed.
    if (!replay_files::writeNew(part, bytes, count) || !replay_files::renameOver(part, target)) {
        replay_files::remove(part);
        warnOnce("a replay could not be kept in " + shownReplayPath(folder_) +
                 " (the folder cannot be written, or the disk is full); the game goes on");
        return;
    }
    if (keepAtMost_ == 0) {
        return;
    }
    std::vector<std::string> named;
    for (const std::string& file : replay_files::fileNames(folder_)) {
        // Files the folder did not name are neither counted nor deleted.
        if (isReplayName(file) && namedByTheFolder(file)) {
            named.push_back(file);
        }
    }
    if (named.size() <= keepAtMost_) {
        return;
    }
    std::sort(named.begin(), named.end());
    // The sort put the oldest first. With 203 names and 200 to keep, i runs over 0, 1 and 2, and
    // those three go.
    for (std::size_t i = 0; i + keepAtMost_ < named.size(); ++i) {
        replay_files::remove(inReplayFolder(folder_, named[i]));
    }
}

std::vector<ReplayPath> ReplayFolder::replays() const {
    std::vector<std::string> named;
    std::vector<std::string> others;
    for (const std::string& file : replay_files::fileNames(folder_)) {
        if (isReplayName(file)) {
            (namedByTheFolder(file) ? named : others).push_back(file);
        }
    }
    // Sorting through reverse iterators leaves the greatest name, the newest, in front; the others
    // follow in plain alphabetical order.
    std::sort(named.rbegin(), named.rend());
    std::sort(others.begin(), others.end());
    named.insert(named.end(), others.begin(), others.end());
    std::vector<ReplayPath> paths;
    for (const std::string& file : named) {
        paths.push_back(inReplayFolder(folder_, file));
    }
    return paths;
}

bool openReplayFile(const ReplayPath& file, Replay& replay, std::string& fault) {
    std::vector<std::uint8_t> bytes;
    // A file over the limit still reads successfully, with more than MaxReplayBytes bytes, and
    // goes on to openReplay.
    if (!readFileBytes(file, MaxReplayBytes, bytes, fault)) {
        return false;
    }
    ReplayReadResult result = openReplay(bytes.data(), bytes.size(), replay);
    if (result.fault != ReplayFault::None) {
        fault = replayFaultText(result);
        return false;
    }
    return true;
}
