// The Windows program's replays: the menu's replays items (the newest, or one chosen from the
// system's open-file dialog), watching a replay in the window in place of the game, and the
// window's title meanwhile.
#include "frontends/win32/front_end.h"

#include <commdlg.h>

#include "frontends/win32/resource_ids.h"
#include "frontends/win32/wide_text.h"

#include <vector>

Session& Win32FrontEnd::shown() {
    return watch_ != nullptr ? watch_->session() : session_;
}

bool Win32FrontEnd::mayWatchReplay() {
    return mayWatchReplayOver(shown().state());
}

void Win32FrontEnd::afterWatchInput() {
    if (watch_ != nullptr && watch_->ended()) {
        // The game the window showed before comes back as it is.
        watch_.reset();
        requestRepaint();
    }
    runTimerAsNeeded();
    const std::string title = watch_ != nullptr ? watch_->title() : std::string(MainWindowName);
    if (title != shownTitle_ && window_ != nullptr) {
        shownTitle_ = title;
        SetWindowTextW(window_, wide(title.c_str()).c_str());
    }
}

void Win32FrontEnd::showReplayError(const std::wstring& file, const std::string& fault) {
    // The box's text is the game's Shift-JIS: the file's name as code page 932 has it.
    std::vector<char> name(file.size() * 2 + 1);
    narrowInto(file.c_str(), name.data(), static_cast<int>(name.size()));
    const std::string text = std::string("replay ERROR: ") + name.data() + ": " + fault;
    showMessageBox(text.c_str(), "ERROR");
}

void Win32FrontEnd::watchReplay(const ReplayPath& file) {
    Replay replay;
    std::string fault;
    if (!openReplayFile(file, replay, fault)) {
        showReplayError(file, fault);
        return;
    }
    watch_.reset();
    watch_ = std::make_unique<ReplayWatch>(*this, sockets_, std::move(replay), &replays_,
                                           session_.settings());
    afterWatchInput();
    requestRepaint();
}

void Win32FrontEnd::chooseReplay() {
    makeReplayFolder(replays_.folder());
    const std::wstring& folder = replays_.folder();
    wchar_t file[MAX_PATH * 4] = {};
    static const wchar_t filter[] = L"replays (*.vxr)\0*.vxr\0\0";
    OPENFILENAMEW open = {};
    open.lStructSize = sizeof open;
    open.hwndOwner = window_;
    open.lpstrFilter = filter;
    open.lpstrFile = file;
    open.nMaxFile = sizeof file / sizeof file[0];
    open.lpstrInitialDir = folder.c_str();
    open.lpstrTitle = L"replays";
    open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // The game's timer and sockets go on in the dialog's own loop.
    if (GetOpenFileNameW(&open) && window_ != nullptr && mayWatchReplay()) {
        watchReplay(ReplayPath(file));
    }
}

bool Win32FrontEnd::onReplayCommand(WPARAM id) {
    if (id != IDM_REPLAY_NEWEST && id != IDM_REPLAY_CHOOSE) {
        return false;
    }
    if (!mayWatchReplay()) {
        return true;
    }
    if (id == IDM_REPLAY_CHOOSE) {
        chooseReplay();
        return true;
    }
    std::vector<ReplayPath> kept = replays_.replays();
    if (kept.empty()) {
        showReplayError(replays_.folder(), "no replay is kept there");
        return true;
    }
    watchReplay(kept.front());
    return true;
}
