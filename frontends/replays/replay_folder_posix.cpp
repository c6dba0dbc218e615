// The replay folder's file operations on POSIX: paths are bytes, as the system takes them.
#include "frontends/replays/replay_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

ReplayPath playerReplayFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Testing the first character also passes over a variable that is set but empty.
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/vorlix/replays";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/share/vorlix/replays";
    }
    return {};
}

bool makeReplayFolder(const ReplayPath& folder) {
    // Starting at 1 skips the leading slash. For "/home/a/x" the prefixes made are "/home",
    // "/home/a" and "/home/a/x"; failures are ignored, since most of these usually exist already.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/') {
            ::mkdir(folder.substr(0, at).c_str(), 0755);
        }
    }
    struct stat status;
    // This check alone decides the result. It follows links, so a link to a folder counts; an
    // empty path gives false.
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

ReplayPath inReplayFolder(const ReplayPath& folder, const std::string& name) {
    return folder + "/" + name;
}

std::string shownReplayPath(const ReplayPath& path) {
    return path;
}

bool readFileBytes(const ReplayPath& file, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& reason) {
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat status;
    // Opening a folder for reading succeeds on POSIX and only the read fails, so it is caught here
    // with a plainer reason.
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        reason = "it is a folder";
        return false;
    }
    bytes.clear();
    std::uint8_t chunk[65536];
    // The limit is tested between chunks, so the result may pass it by up to one chunk: with a
    // limit of 100000, two full reads give 131072 bytes. A size above the limit tells the caller
    // the file is too large.
    while (bytes.size() <= limit) {
        ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // The reason is taken before close, which may change errno.
            reason = std::strerror(errno);
            ::close(descriptor);
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(descriptor);
    return true;
}

namespace replay_files {

LocalTime localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 become 2026 and 12.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// lstat does not follow links, so even a dangling link counts as a name already taken.
bool exists(const ReplayPath& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

bool writeNew(const ReplayPath& path, const std::uint8_t* bytes, std::size_t count) {
    // O_TRUNC lets a leftover of the same name be written afresh. After a failure part way, the
    // partial file is left for keep to remove.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < count) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t put = ::write(descriptor, bytes + written, count - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        written += static_cast<std::size_t>(put);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    const bool closed = ::close(descriptor) == 0;
    return written == count && closed;
}

bool renameOver(const ReplayPath& from, const ReplayPath& to) {
    // rename replaces an existing target in one step; both paths lie in the same folder, hence on
    // one file system.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void remove(const ReplayPath& path) {
    ::unlink(path.c_str());
}

std::vector<std::string> fileNames(const ReplayPath& folder) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return names;
    }
    while (dirent* entry = ::readdir(directory)) {
        struct stat status;
        const std::string name = entry->d_name;
        // stat follows links, so a link to a plain file is listed, while "." and ".." drop out as
        // folders. The order is the directory's own; callers sort.
        if (::stat((folder + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            names.push_back(name);
        }
    }
    ::closedir(directory);
    return names;
}

} // namespace replay_files
