// The replay folder's file operations on Windows, through the system's wide functions: paths are
// UTF-16, as the system names files whatever its code page.
#include "frontends/replays/replay_folder.h"

#include <windows.h>

#include <cstdlib>

namespace {

std::string utf8Of(const std::wstring& text) {
    // A length of -1 makes the size include the terminator: "abc" gives 4, and the last resize
    // trims it to 3. When the conversion fails the size is 0, and the one-character string is
    // trimmed to an empty one.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    }
    out.resize(out.size() - 1);
    return out;
}

// The inverse of utf8Of, with the same two calls, one to measure and one to convert, and the same
// trimming of the terminator.
std::wstring wideOf(const std::string& utf8) {
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? static_cast<std::size_t>(size) : 1, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), size);
    }
    out.resize(out.size() - 1);
    return out;
}

// The two common errors get the wording that strerror gives on Linux; others show their number.
std::string reasonOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    default:
        return "it cannot be read (error " + std::to_string(error) + ")";
    }
}

} // namespace

ReplayPath playerReplayFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    // An empty path makes keep warn and store nothing.
    if (local == nullptr || *local == L'\0') {
        return {};
    }
    return std::wstring(local) + L"\\vorlix\\replays";
}

bool makeReplayFolder(const ReplayPath& folder) {
    // Either separator ends a prefix. For "C:\a\b" the calls are for "C:", "C:\a" and "C:\a\b";
    // those that fail, as for the drive or a folder already there, are ignored, and the attributes
    // read afterwards decide.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == L'\\' || folder[at] == L'/') {
            CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        }
    }
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

ReplayPath inReplayFolder(const ReplayPath& folder, const std::string& name) {
    return folder + L"\\" + wideOf(name);
}

std::string shownReplayPath(const ReplayPath& path) {
    return utf8Of(path);
}

bool readFileBytes(const ReplayPath& file, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& reason) {
    // CreateFileW without backup semantics refuses a folder with access denied, so folders are
    // recognised first to give the true reason.
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "it is a folder";
        return false;
    }
    // Sharing only reads makes the open fail while another program holds the file open for
    // writing.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = reasonOf(GetLastError());
        return false;
    }
    bytes.clear();
    std::uint8_t chunk[65536];
    DWORD got = 0;
    // As the limit is tested between chunks, the result may exceed it by up to 65536 bytes, which
    // shows the caller that the file is too large.
    while (bytes.size() <= limit) {
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
            // The error is read before CloseHandle, which could replace it.
            reason = reasonOf(GetLastError());
            CloseHandle(handle);
            return false;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseHandle(handle);
    return true;
}

namespace replay_files {

LocalTime localNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // SYSTEMTIME holds the full year and months from 1, so nothing needs adjusting.
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

bool exists(const ReplayPath& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool writeNew(const ReplayPath& path, const std::uint8_t* bytes, std::size_t count) {
    // CREATE_ALWAYS empties a leftover of the same name, and the share mode of 0 keeps others from
    // opening the file while it is written.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::size_t written = 0;
    while (written < count) {
        DWORD put = 0;
        // Each write asks for 1 MiB at most, which fits a DWORD whatever the count: 2.5 MiB goes
        // as 1, 1 and 0.5.
        DWORD ask = count - written > 1u << 20 ? 1u << 20 : static_cast<DWORD>(count - written);
        if (!WriteFile(handle, bytes + written, ask, &put, nullptr) || put == 0) {
            break;
        }
        written += put;
    }
    // The data is flushed to the disk before keep renames the file, and a failed flush counts as a
    // failed write.
    const bool flushed = FlushFileBuffers(handle) != 0;
    CloseHandle(handle);
    return written == count && flushed;
}

bool renameOver(const ReplayPath& from, const ReplayPath& to) {
    // Without this flag the move fails when the target exists.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void remove(const ReplayPath& path) {
    DeleteFileW(path.c_str());
}

std::vector<std::string> fileNames(const ReplayPath& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileW has already filled in the first entry, so the body runs before FindNextFileW
    // is asked. "." and ".." drop out as folders.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(utf8Of(found.cFileName));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

} // namespace replay_files
