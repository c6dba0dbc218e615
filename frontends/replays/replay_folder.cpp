// A folder of replay files on the system's file system.
#include "frontends/replays/replay_folder.h"

#include "game/replay_file.h"
#include "game/replay_player.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Whether the name is one the folder gives: it begins with the date and time.
bool namedByTheFolder(const std::string& name) {
    static const char pattern[] = "dddd-dd-dd_dd-dd-dd_";
    if (name.size() < sizeof pattern - 1) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < sizeof pattern; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

bool isReplayFile(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && entry.path().extension() == ReplayFileExtension;
}

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

} // namespace

std::string replayFileName(int year, int month, int day, int hour, int minute, int second,
                           const char* modeName, const char* levelName) {
    char name[160];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_%s_%s%s", year, month, day,
                  hour, minute, second, modeName, levelName, ReplayFileExtension);
    return name;
}

ReplayFolder::ReplayFolder(fs::path folder, std::size_t keepAtMost, Warn warn)
    : folder_(std::move(folder)), keepAtMost_(keepAtMost), warn_(std::move(warn)) {}

void ReplayFolder::warnOnce(const std::string& text) {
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
    std::error_code error;
    fs::create_directories(folder_, error);
    const std::tm now = localNow();
    const std::string base =
        replayFileName(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
                       now.tm_sec, modeName, levelName);
    // Games that end within one second (a tournament's) each get a name of their own.
    fs::path target = folder_ / base;
    for (int n = 2; fs::exists(target, error) && n < 1000; ++n) {
        target = folder_ / (base.substr(0, base.size() - (sizeof ReplayFileExtension - 1)) + "_" +
                            std::to_string(n) + ReplayFileExtension);
    }
    fs::path part = target;
    part += ".part";
    bool written = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
            out.close();
            written = !out.fail();
        }
    }
    if (written) {
        fs::rename(part, target, error);
        written = !error;
    }
    if (!written) {
        fs::remove(part, error);
        warnOnce("a replay could not be kept in " + folder_.string() +
                 " (the folder cannot be written, or the disk is full); the game goes on");
        return;
    }
    if (keepAtMost_ == 0) {
        return;
    }
    std::vector<fs::path> named;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
        if (isReplayFile(entry) && namedByTheFolder(entry.path().filename().string())) {
            named.push_back(entry.path());
        }
    }
    if (named.size() <= keepAtMost_) {
        return;
    }
    std::sort(named.begin(), named.end());
    for (std::size_t i = 0; i + keepAtMost_ < named.size(); ++i) {
        fs::remove(named[i], error);
    }
}

std::vector<fs::path> ReplayFolder::replays() const {
    std::vector<fs::path> named;
    std::vector<fs::path> others;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
        if (isReplayFile(entry)) {
            (namedByTheFolder(entry.path().filename().string()) ? named : others)
                .push_back(entry.path());
        }
    }
    std::sort(named.rbegin(), named.rend());
    std::sort(others.begin(), others.end());
    named.insert(named.end(), others.begin(), others.end());
    return named;
}

fs::path playerReplayFolder() {
#ifdef _WIN32
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local != nullptr && *local != L'\0') {
        return fs::path(local) / L"vorlix" / L"replays";
    }
    return {};
#else
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return fs::path(data) / "vorlix" / "replays";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return fs::path(home) / ".local" / "share" / "vorlix" / "replays";
    }
    return {};
#endif
}

bool readFileBytes(const fs::path& file, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& reason) {
    std::error_code error;
    if (fs::is_directory(file, error)) {
        reason = "it is a folder";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char chunk[65536];
    while (bytes.size() <= limit && in) {
        in.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    if (in.bad()) {
        reason = "it cannot be read";
        return false;
    }
    return true;
}

bool openReplayFile(const fs::path& file, Replay& replay, std::string& fault) {
    std::vector<std::uint8_t> bytes;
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
