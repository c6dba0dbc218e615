// The GTK program's replays: the menu's replays items (the newest, or one chosen from a file
// chooser), watching a replay in the window in place of the game, and the window's title meanwhile.
#include "frontends/gtk/gtk_front_end.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

Session& GtkFrontEnd::shown() {
    return watch_ != nullptr ? watch_->session() : session_;
}

bool GtkFrontEnd::mayWatchReplay() {
    return mayWatchReplayOver(shown().state());
}

void GtkFrontEnd::showTitle() {
    std::string title = watch_ != nullptr ? watch_->title() : std::string("VORLIX K/8");
    if (title != shownTitle_ && window_ != nullptr) {
        shownTitle_ = title;
        gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    }
}

void GtkFrontEnd::afterWatchInput() {
    if (watch_ != nullptr && watch_->ended()) {
        // The game the window showed before comes back as it is.
        watch_.reset();
        requestRepaint();
    }
    runTimerAsNeeded();
    showTitle();
}

void GtkFrontEnd::watchReplay(const char* path) {
    Replay replay;
    std::string fault;
    if (!openReplayFile(path, replay, fault)) {
        // The box's text is the game's Shift-JIS; the file's name comes as the system shows it.
        char* shownName = g_filename_display_name(path);
        std::string utf8 = std::string("replay ERROR: ") + shownName + ": " + fault;
        g_free(shownName);
        std::vector<char> text(utf8.size() * 2 + 1);
        shiftJisFromUtf8(utf8.c_str(), text.data(), static_cast<int>(text.size()));
        showMessageBox(text.data(), "ERROR");
        return;
    }
    watch_.reset();
    watch_ = std::make_unique<ReplayWatch>(*this, sockets_, std::move(replay), &replays_,
                                           session_.settings());
    // The desktop tests' pauses, beside their frame log (below).
    if (const char* pauses = g_getenv("VORLIX_REPLAY_PAUSES")) {
        std::vector<std::uint32_t> ticks;
        char* end = nullptr;
        for (const char* at = pauses; *at != '\0'; at = *end == ',' ? end + 1 : end) {
            const unsigned long tick = std::strtoul(at, &end, 10);
            if (end == at) {
                break;
            }
            ticks.push_back(static_cast<std::uint32_t>(tick));
        }
        watch_->pauseAt(std::move(ticks));
        logPauseOf(false);
    }
    showTitle();
    requestRepaint();
}

void GtkFrontEnd::watchNewestReplay() {
    std::vector<ReplayPath> kept = replays_.replays();
    if (kept.empty()) {
        std::string utf8 =
            "replay ERROR: no replay is kept in " + shownReplayPath(replays_.folder());
        std::vector<char> text(utf8.size() * 2 + 1);
        shiftJisFromUtf8(utf8.c_str(), text.data(), static_cast<int>(text.size()));
        showMessageBox(text.data(), "ERROR");
        return;
    }
    watchReplay(kept.front().c_str());
}

void GtkFrontEnd::chooseReplay() {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        "replays", GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    makeReplayFolder(replays_.folder());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), replays_.folder().c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "replays (*.vxr)");
    gtk_file_filter_add_pattern(filter, "*.vxr");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // The game's ticks and sockets go on while the chooser is open.
    char* file = nullptr;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    }
    gtk_widget_destroy(chooser);
    if (file != nullptr && windowAlive_ && mayWatchReplay()) {
        watchReplay(file);
    }
    g_free(file);
}

void GtkFrontEnd::onNewestReplay(GtkMenuItem*, gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    if (self.windowAlive_ && self.mayWatchReplay()) {
        self.watchNewestReplay();
    }
}

void GtkFrontEnd::onChooseReplay(GtkMenuItem*, gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    if (self.windowAlive_ && self.mayWatchReplay()) {
        self.chooseReplay();
    }
}

GtkWidget* GtkFrontEnd::createReplaysMenu() {
    GtkWidget* item = newMenuItem("replays", nullptr);
    GtkWidget* menu = gtk_menu_new();
    GtkWidget* newest = newMenuItem("newest", nullptr);
    g_signal_connect(newest, "activate", G_CALLBACK(onNewestReplay), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), newest);
    GtkWidget* choose = newMenuItem("choose...", nullptr);
    g_signal_connect(choose, "activate", G_CALLBACK(onChooseReplay), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), choose);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    return item;
}

// The desktop tests read back which tick each screenshot shows from this log, and pause a replay
// on the ticks they compare (VORLIX_REPLAY_PAUSES): nothing is written unless VORLIX_FRAME_LOG
// names a file.
// The environment is read once, not on every frame.
FILE* GtkFrontEnd::frameLog() {
    if (!frameLogLooked_) {
        frameLogLooked_ = true;
        if (const char* path = g_getenv("VORLIX_FRAME_LOG")) {
            frameLog_ = std::fopen(path, "w");
        }
    }
    return frameLog_;
}

void GtkFrontEnd::logFrame() {
    if (frameLog() == nullptr) {
        return;
    }
    // The frame's pixels as a screenshot gives them: red, green and blue bytes, row by row.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(FrameWidth) * FrameHeight * 3);
    const std::uint32_t* pixels = painter_->pixels();
    const int stride = cairo_image_surface_get_stride(frameImage_) / 4;
    std::size_t at = 0;
    for (int y = 0; y < FrameHeight; ++y) {
        for (int x = 0; x < FrameWidth; ++x) {
            const std::uint32_t pixel = pixels[y * stride + x];
            rgb[at++] = static_cast<unsigned char>(pixel >> 16);
            rgb[at++] = static_cast<unsigned char>(pixel >> 8);
            rgb[at++] = static_cast<unsigned char>(pixel);
        }
    }
    gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA1, rgb.data(), rgb.size());
    const std::uint32_t tick = watch_ != nullptr ? watch_->tick() : session_.recorder().ticks();
    std::fprintf(frameLog_, "frame %u %s\n", static_cast<unsigned>(tick), sum);
    std::fflush(frameLog_);
    g_free(sum);
}

void GtkFrontEnd::logPauseOf(bool wasPaused) {
    if (watch_ != nullptr && watch_->paused() && !wasPaused && frameLog() != nullptr) {
        std::fprintf(frameLog_, "paused %u\n", static_cast<unsigned>(watch_->tick()));
        std::fflush(frameLog_);
    }
}
