// The GTK front end's side of the Host: the timer, quitting, repaints, presenting the frame, the
// tick count and the nested loops.
#include "frontends/gtk/gtk_front_end.h"
#include "frontends/gtk/settings_file.h"
#include "frontends/posix/clock.h"
#include "seam/types.h"

#include <glib-unix.h>

#include <cmath>

namespace {

void warnOfReplays(const std::string& text) {
    g_printerr("vorlix: %s\n", text.c_str());
}

std::unique_ptr<PosixRouter> makeRouter() {
#ifdef VORLIX_HAS_ROUTER
    return std::make_unique<PosixRouter>(runRouterWorker);
#else
    return nullptr;
#endif
}

} // namespace

GtkFrontEnd::GtkFrontEnd()
    : replays_(playerReplayFolder(), PlayerReplaysKept, warnOfReplays), router_(makeRouter()),
      session_(*this, sockets_, router_.get()) {
    session_.setReplayShelf(&replays_);
    for (int i = 0; i < CommandCount; ++i) {
        commandTargets_[i] = CommandTarget{this, static_cast<Command>(i)};
    }
    // A settings file that cannot be read is never fatal: the game starts with its own settings.
    settingsPath_ = settingsFilePath();
    std::vector<std::string> log;
    session_.useSettings(loadSettingsFile(settingsPath_, log));
    for (const std::string& line : log) {
        g_printerr("vorlix: settings: %s\n", line.c_str());
    }
    createMainWindow();
    cairo_surface_flush(frameImage_);
    auto* shown = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(frameImage_));
    int stride = cairo_image_surface_get_stride(frameImage_) / static_cast<int>(sizeof *shown);
    // An image that could not be made has no pixels: the painter then draws into memory of its
    // own, and nothing reaches the window.
    painter_ = shown != nullptr ? std::make_unique<FramePainter>(shown, stride)
                                : std::make_unique<FramePainter>();
    if (router_ && router_->descriptor() >= 0) {
        routerSource_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT, router_->descriptor(), G_IO_IN,
                                           onRouterSource, this, nullptr);
    }
}

GtkFrontEnd::~GtkFrontEnd() {
#if VORLIX_GAMEPAD
    gamepads_.reset();
#endif
    watch_.reset();
    socketLoop_.stop();
    removeSources();
    if (windowAlive_) {
        windowAlive_ = false;
        gtk_widget_destroy(window_);
    }
    x11Frame_.release();
    painter_.reset();
    if (frameImage_ != nullptr) {
        cairo_surface_destroy(frameImage_);
    }
    if (frameLog_ != nullptr) {
        std::fclose(frameLog_);
    }
}

void GtkFrontEnd::removeSources() {
    for (guint* source : {&timerSource_, &repaintSource_}) {
        if (*source != 0) {
            g_source_remove(*source);
            *source = 0;
        }
    }
    for (CommandTarget& target : commandTargets_) {
        while (g_source_remove_by_user_data(&target)) {
        }
    }
}

void GtkFrontEnd::showAndPaintOnce() {
    gtk_widget_show_all(window_);
    long long deadline = monotonicMilliseconds() + 2000;
    while (!firstFrameDrawn_ && !quitting_ && monotonicMilliseconds() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
#if VORLIX_GAMEPAD
    // A pad acts as the keys do: only on the main window while it has the focus, never while a
    // box or dialog is up.
    gamepads_ = std::make_unique<GtkGamepads>([this](Action action) {
        if (windowAlive_ && gtk_window_is_active(GTK_WINDOW(window_)) &&
            gtk_widget_get_sensitive(window_) && nestedLoops_.size() <= 1) {
            // A replay being watched takes a pad's actions only once the player has taken it
            // over; the pad has no part in its speed and pauses.
            if (watch_ == nullptr) {
                session_.onActionRelease(action);
            } else if (watch_->controlled()) {
                watch_->session().onActionRelease(action);
                afterWatchInput();
            }
            repaintIfRequested();
        }
    });
#endif
}

bool GtkFrontEnd::startPracticeOpponent(StartOptions& options) {
    int port = opponent_.start(options.strength);
    if (port == 0) {
        return false;
    }
    g_snprintf(options.port, sizeof options.port, "%d", port);
    return true;
}

void GtkFrontEnd::practiceFromMenu(int strength) {
    if (!Session::practiceCanStart(session_.state())) {
        return;
    }
    const int port = opponent_.start(strength);
    if (port == 0) {
        showMessageBox(PracticeFailedText, "ERROR");
        return;
    }
    char portText[8];
    g_snprintf(portText, sizeof portText, "%d", port);
    session_.connectToPractice(portText, strength);
}

void GtkFrontEnd::storeSettings(const Settings& settings) {
    std::string problem;
    if (!storeSettingsFile(settingsPath_, settings, problem)) {
        g_printerr("vorlix: settings: %s\n", problem.c_str());
    }
}

int GtkFrontEnd::run() {
    bool never = false;
    runNestedLoop(&never);
    // The only way out of the loop is quit(), whose exit code is 0.
    return 0;
}

void GtkFrontEnd::paintFrameImage(cairo_t* cr, int width, int height) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Only a maximized window has room around the frame; it shows the black background there.
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (width > FrameWidth) {
        cairo_rectangle(cr, FrameWidth, 0, width - FrameWidth, height);
    }
    if (height > FrameHeight) {
        cairo_rectangle(cr, 0, FrameHeight, FrameWidth, height - FrameHeight);
    }
    cairo_fill(cr);
    cairo_set_source_surface(cr, frameImage_, 0, 0);
    // On a display with a scale factor each frame pixel is a sharp square of device pixels.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, FrameWidth, FrameHeight);
    cairo_fill(cr);
}

// Draws the rows through GTK's paint cycle of the frame area's window, at once.
void GtkFrontEnd::drawImageNow(const FrameSpan* spans, int count) {
    GdkWindow* surface = gtk_widget_get_window(frameArea_);
    if (surface == nullptr || !gtk_widget_get_mapped(frameArea_)) {
        return;
    }
    GtkAllocation place;
    gtk_widget_get_allocation(frameArea_, &place);
    // A widget without a window of its own draws at its place in its parent's.
    int x = gtk_widget_get_has_window(frameArea_) ? 0 : place.x;
    int y = gtk_widget_get_has_window(frameArea_) ? 0 : place.y;
    // From the first changed row to the last, across the whole area.
    int top = spans[0].top;
    cairo_rectangle_int_t changed{x, y + top, place.width, spans[count - 1].bottom - top};
    cairo_region_t* region = cairo_region_create_rectangle(&changed);
    GdkDrawingContext* context = gdk_window_begin_draw_frame(surface, region);
    cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
    cairo_translate(cr, x, y);
    paintFrameImage(cr, place.width, place.height);
    gdk_window_end_draw_frame(surface, context);
    cairo_region_destroy(region);
}

// Queues a draw of every span of the frame just drawn that the draw under way does not reach
// the window with: its clip (an expose of a part of the window, while a box opens or closes)
// covers only what GTK was asked to paint, and the next tick finds nothing changed to show.
void GtkFrontEnd::queueSpansOutside(cairo_t* cr, const FrameSpan* spans, int count) {
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_region_t* shown = cairo_region_create();
    if (clip->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < clip->num_rectangles; ++i) {
            const cairo_rectangle_t& part = clip->rectangles[i];
            // Only the whole pixels inside the clip count as shown.
            int left = static_cast<int>(std::ceil(part.x));
            int top = static_cast<int>(std::ceil(part.y));
            int right = static_cast<int>(std::floor(part.x + part.width));
            int bottom = static_cast<int>(std::floor(part.y + part.height));
            if (left < right && top < bottom) {
                cairo_rectangle_int_t whole{left, top, right - left, bottom - top};
                cairo_region_union_rectangle(shown, &whole);
            }
        }
    }
    cairo_rectangle_list_destroy(clip);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t span{spans[i].left, spans[i].top, spans[i].right - spans[i].left,
                                   spans[i].bottom - spans[i].top};
        if (cairo_region_contains_rectangle(shown, &span) != CAIRO_REGION_OVERLAP_IN) {
            gtk_widget_queue_draw_area(frameArea_, span.x, span.y, span.width, span.height);
        }
    }
    cairo_region_destroy(shown);
}

// Shows the frame just drawn into the image: the back buffer is the image itself, so nothing is
// copied. A draw's frame is shown by the draw itself, within its clip; cr is that draw's.
void GtkFrontEnd::present(PresentWay way, cairo_t* cr) {
    if (frameImage_ == nullptr || painter_ == nullptr ||
        reinterpret_cast<const unsigned char*>(painter_->pixels()) !=
            cairo_image_surface_get_data(frameImage_)) {
        return;
    }
    // Cairo keeps what it has sent of the image to the display until it hears the pixels changed.
    cairo_surface_mark_dirty(frameImage_);
    FrameSpan spans[MaxFrameSpans];
    int count = painter_->frameDamage(spans);
    if (count == 0) {
        return;
    }
    logFrame();
    if (way == PresentWay::InDraw) {
        queueSpansOutside(cr, spans, count);
        return;
    }
    if (firstFrameDrawn_ && x11Frame_.put(frameArea_, frameImage_, spans, count)) {
        return;
    }
    if (way == PresentWay::AfterTick) {
        tickFramePending_ = true;
        gtk_widget_queue_draw(frameArea_);
    } else {
        drawImageNow(spans, count);
    }
}

gboolean GtkFrontEnd::drawFrameArea(GtkWidget* widget, cairo_t* cr, gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    if (!self.tickFramePending_ && self.windowAlive_) {
        self.painter_->draw(self.shown().frameInputs());
        self.present(PresentWay::InDraw, cr);
    }
    self.tickFramePending_ = false;
    self.paintFrameImage(cr, gtk_widget_get_allocated_width(widget),
                         gtk_widget_get_allocated_height(widget));
    self.firstFrameDrawn_ = true;
    return TRUE;
}

gboolean GtkFrontEnd::repaintNow(gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    self.repaintSource_ = 0;
    if (self.windowAlive_) {
        self.painter_->draw(self.shown().frameInputs());
        self.present(PresentWay::AtOnce);
    }
    return G_SOURCE_REMOVE;
}

void GtkFrontEnd::repaintIfRequested() {
    if (repaintSource_ != 0) {
        g_source_remove(repaintSource_);
        repaintNow(this);
    }
}

void GtkFrontEnd::requestRepaint() {
    if (windowAlive_ && repaintSource_ == 0) {
        repaintSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, repaintNow, this, nullptr);
    }
}

// Each frame shows the state after its tick; a tick that leaves everything the frame is drawn
// from as it was presents nothing, as the window already shows that frame.
void GtkFrontEnd::presentFrame() {
    if (windowAlive_ && painter_->drawIfChanged(shown().frameInputs())) {
        present(PresentWay::AfterTick);
    }
}

gboolean GtkFrontEnd::onTimerSource(gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    if (self.windowAlive_ && self.sessionTimer_) {
        self.session_.onTick();
    }
    if (self.windowAlive_ && self.watch_ != nullptr) {
        const bool wasPaused = self.watch_->paused();
        self.watch_->onTimer();
        self.logPauseOf(wasPaused);
        self.afterWatchInput();
    }
    return G_SOURCE_CONTINUE;
}

void GtkFrontEnd::startTimer(unsigned milliseconds) {
    sessionTimer_ = true;
    timerPeriod_ = milliseconds;
    // A Session that asks anew restarts the period from now.
    if (timerSource_ != 0) {
        g_source_remove(timerSource_);
        timerSource_ = 0;
    }
    runTimerAsNeeded();
}

void GtkFrontEnd::stopTimer() {
    sessionTimer_ = false;
    runTimerAsNeeded();
}

// One timer for the Session and a replay being watched: it runs while either needs it.
void GtkFrontEnd::runTimerAsNeeded() {
    const bool needed = sessionTimer_ || (watch_ != nullptr && watch_->wantsTicks());
    // A window that has gone runs no timer, as a destroyed window's timer is never set.
    if (needed && windowAlive_ && timerSource_ == 0) {
        // GLib schedules the next period from the tick just handled: a late tick is not made up.
        timerSource_ = g_timeout_add(timerPeriod_, onTimerSource, this);
    } else if (!needed && timerSource_ != 0) {
        g_source_remove(timerSource_);
        timerSource_ = 0;
    }
}

std::uint32_t GtkFrontEnd::tickCount() {
    // Wraps after 49.7 days, as the system's tick count does.
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(monotonicMilliseconds()));
}

void GtkFrontEnd::quit() {
    if (!windowAlive_) {
        return;
    }
    windowAlive_ = false;
    if (timerSource_ != 0) {
        g_source_remove(timerSource_);
        timerSource_ = 0;
    }
    quitting_ = true;
    wakeNestedLoops();
    // No socket event or router answer is handed to the Session after its window has gone.
    socketLoop_.stop();
    if (routerSource_ != 0) {
        g_source_remove(routerSource_);
        routerSource_ = 0;
    }
    GtkWidget* widget = window_;
    window_ = nullptr;
    menuBar_ = nullptr;
    frameArea_ = nullptr;
    gtk_widget_destroy(widget);
    x11Frame_.release();
    painter_.reset();
    cairo_surface_destroy(frameImage_);
    frameImage_ = nullptr;
}

gboolean GtkFrontEnd::onRouterSource(gint, GIOCondition, gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    while (self.windowAlive_ && self.router_->deliverNext()) {
    }
    return G_SOURCE_CONTINUE;
}

void GtkFrontEnd::runNestedLoop(const bool* done) {
    if (quitting_ || *done) {
        return;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    nestedLoops_.push_back(loop);
    while (!quitting_ && !*done) {
        g_main_loop_run(loop);
    }
    nestedLoops_.pop_back();
    g_main_loop_unref(loop);
}

void GtkFrontEnd::wakeNestedLoops() {
    for (GMainLoop* loop : nestedLoops_) {
        g_main_loop_quit(loop);
    }
}
