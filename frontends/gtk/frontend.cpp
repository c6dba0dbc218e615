// The GTK front end's side of the core's contract: the timer, quitting, repaints, presenting the
// frame, the tick count, and the GLib watches that drive the POSIX socket layer.
#include "platform/frontend.h"
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/x11_frame.h"
#include "platform/main_window.h"
#include "platform/posix/async_sockets.h"
#include "platform/posix/clock.h"
#include "view/canvas.h"

#include <glib-unix.h>
#include <poll.h>

#include <deque>
#include <vector>

GtkFrontEnd frontEnd;

namespace {

// The one timer the game runs; its GLib source id is kept beside the game's own id.
struct RunningTimer {
    std::uintptr_t id;
    guint source;
};
RunningTimer runningTimer{0, 0};

bool quitting = false;
int quitCode = 0;
std::vector<GMainLoop*> nestedLoops;

// The targets handed to the shell say how presentFrame shows the frame: a tick's frame and a
// repaint the shell asked for go straight to the window, the parts that changed only, without
// waiting for GTK's next frame, so a key's effect shows at once; a draw's frame by that draw
// itself. Where the rows cannot go straight to the window, a tick's frame waits for a queued draw
// and a repaint is drawn through GTK at once.
enum PresentWay : int { AfterTick, InDraw, AtOnce };
PresentWay presentWays[] = {AfterTick, InDraw, AtOnce};

PaintTarget targetFor(PresentWay way) {
    return &presentWays[way];
}

guint repaintSource = 0;

void paintFrameImage(cairo_t* cr, int width, int height) {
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
    cairo_set_source_surface(cr, frontEnd.frameImage, 0, 0);
    // On a display with a scale factor each frame pixel is a sharp square of device pixels.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, FrameWidth, FrameHeight);
    cairo_fill(cr);
}

// Draws the rows through GTK's paint cycle of the frame area's window, at once.
void drawImageNow(const FrameSpan* spans, int count) {
    GtkWidget* area = frontEnd.frameArea;
    GdkWindow* surface = area != nullptr ? gtk_widget_get_window(area) : nullptr;
    if (surface == nullptr || !gtk_widget_get_mapped(area)) {
        return;
    }
    GtkAllocation place;
    gtk_widget_get_allocation(area, &place);
    // A widget without a window of its own draws at its place in its parent's.
    int x = gtk_widget_get_has_window(area) ? 0 : place.x;
    int y = gtk_widget_get_has_window(area) ? 0 : place.y;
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

gboolean repaintNow(gpointer) {
    repaintSource = 0;
    if (frontEnd.windowAlive) {
        onPaint(session(), targetFor(AtOnce));
    }
    return G_SOURCE_REMOVE;
}

} // namespace

void repaintIfRequested() {
    if (repaintSource != 0) {
        g_source_remove(repaintSource);
        repaintNow(nullptr);
    }
}

namespace {

gboolean onTimerSource(gpointer) {
    if (frontEnd.windowAlive) {
        onTimer(session(), targetFor(AfterTick));
    }
    return G_SOURCE_CONTINUE;
}

// Socket notifications wait here and are handed to the shell one by one, in the order they were
// posted; each is delivered by an idle of its own, so a message box opened by one handler still
// sees the next notifications in its nested loop.
struct PostedNotification {
    unsigned message;
    std::uintptr_t socket;
    std::intptr_t lParam;
};
std::deque<PostedNotification> postedNotifications;
guint deliverySource = 0;

gboolean deliverNotification(gpointer) {
    deliverySource = 0;
    if (postedNotifications.empty()) {
        return G_SOURCE_REMOVE;
    }
    PostedNotification next = postedNotifications.front();
    postedNotifications.pop_front();
    if (!postedNotifications.empty()) {
        deliverySource = g_idle_add_full(G_PRIORITY_DEFAULT, deliverNotification, nullptr, nullptr);
    }
    if (frontEnd.windowAlive) {
        onSocketEvent(session(), frontEnd.window,
                      socketEventOf(next.message, next.socket, next.lParam));
    }
    return G_SOURCE_REMOVE;
}

// One GLib watch per descriptor that the socket layer wants watched.
std::vector<guint> socketSources;

gboolean onSocketSource(gint descriptor, GIOCondition condition, gpointer) {
    // GLib's conditions carry poll()'s values.
    socketReady(descriptor, static_cast<short>(condition));
    return G_SOURCE_CONTINUE;
}

void rebuildSocketWatches() {
    for (guint source : socketSources) {
        g_source_remove(source);
    }
    socketSources.clear();
    SocketWatch watches[MaxSocketWatches];
    int count = currentSocketWatches(watches, MaxSocketWatches);
    for (int i = 0; i < count; ++i) {
        GIOCondition condition = static_cast<GIOCondition>(watches[i].pollEvents);
        socketSources.push_back(g_unix_fd_add_full(G_PRIORITY_DEFAULT, watches[i].descriptor,
                                                   condition, onSocketSource, nullptr, nullptr));
    }
}

} // namespace

std::uintptr_t startTimer(WindowHandle, std::uintptr_t id, unsigned milliseconds) {
    if (runningTimer.source != 0) {
        g_source_remove(runningTimer.source);
    }
    // GLib schedules the next period from the tick just handled: a late tick is not made up.
    runningTimer.source = g_timeout_add(milliseconds, onTimerSource, nullptr);
    runningTimer.id = id != 0 ? id : 1;
    return runningTimer.id;
}

void stopTimer(WindowHandle, std::uintptr_t id) {
    if (runningTimer.source != 0 && id == runningTimer.id) {
        g_source_remove(runningTimer.source);
        runningTimer = RunningTimer{0, 0};
    }
}

void postQuit(int exitCode) {
    if (quitting) {
        return;
    }
    quitting = true;
    quitCode = exitCode;
    wakeNestedLoops();
}

void destroyWindow(WindowHandle window) {
    if (!frontEnd.windowAlive || window != frontEnd.window) {
        return;
    }
    frontEnd.windowAlive = false;
    onDestroy(session(), window);
    postedNotifications.clear();
    GtkWidget* widget = frontEnd.window;
    frontEnd.window = nullptr;
    frontEnd.menuBar = nullptr;
    frontEnd.frameArea = nullptr;
    gtk_widget_destroy(widget);
    releaseFrameSpans();
    cairo_surface_destroy(frontEnd.frameImage);
    frontEnd.frameImage = nullptr;
}

void requestRepaint(WindowHandle window) {
    if (!frontEnd.windowAlive || window != frontEnd.window) {
        return;
    }
    if (repaintSource == 0) {
        repaintSource = g_idle_add_full(G_PRIORITY_DEFAULT, repaintNow, nullptr, nullptr);
    }
}

std::uint32_t* shownImagePixels(int* stride) {
    if (frontEnd.frameImage == nullptr || stride == nullptr) {
        return nullptr;
    }
    cairo_surface_flush(frontEnd.frameImage);
    *stride = cairo_image_surface_get_stride(frontEnd.frameImage) /
              static_cast<int>(sizeof(std::uint32_t));
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(frontEnd.frameImage));
}

void presentFrame(PaintTarget target, const Canvas* backBuffer) {
    const std::uint32_t* pixels = backBuffer != nullptr ? canvasPixels(backBuffer) : nullptr;
    if (target == nullptr || pixels == nullptr || frontEnd.frameImage == nullptr) {
        return;
    }
    // The back buffer is the image itself (shownImagePixels): nothing to copy.
    if (reinterpret_cast<const unsigned char*>(pixels) !=
        cairo_image_surface_get_data(frontEnd.frameImage)) {
        return;
    }
    // Cairo keeps what it has sent of the image to the display until it hears the pixels changed.
    cairo_surface_mark_dirty(frontEnd.frameImage);
    if (frontEnd.frameArea == nullptr) {
        return;
    }
    PresentWay way = *static_cast<const PresentWay*>(target);
    FrameSpan spans[MaxFrameSpans];
    int count = frameDamage(backBuffer, spans);
    if (way == InDraw || count == 0) {
        return;
    }
    if (frontEnd.firstFrameDrawn &&
        putFrameSpans(frontEnd.frameArea, frontEnd.frameImage, spans, count)) {
        return;
    }
    if (way == AfterTick) {
        frontEnd.tickFramePending = true;
        gtk_widget_queue_draw(frontEnd.frameArea);
    } else {
        drawImageNow(spans, count);
    }
}

std::uint32_t tickCount() {
    // Wraps after 49.7 days, as the system's tick count does.
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(monotonicMilliseconds()));
}

void postSocketNotification(WindowHandle window, unsigned message, std::uintptr_t socket,
                            std::intptr_t lParam) {
    if (!frontEnd.windowAlive || window != frontEnd.window) {
        return;
    }
    postedNotifications.push_back({message, socket, lParam});
    if (deliverySource == 0) {
        deliverySource = g_idle_add_full(G_PRIORITY_DEFAULT, deliverNotification, nullptr, nullptr);
    }
}

void socketWatchesChanged() {
    rebuildSocketWatches();
}

gboolean drawFrameArea(GtkWidget* widget, cairo_t* cr, gpointer) {
    if (!frontEnd.tickFramePending && frontEnd.windowAlive) {
        onPaint(session(), targetFor(InDraw));
    }
    frontEnd.tickFramePending = false;
    paintFrameImage(cr, gtk_widget_get_allocated_width(widget),
                    gtk_widget_get_allocated_height(widget));
    frontEnd.firstFrameDrawn = true;
    return TRUE;
}

void runNestedLoop(const bool* done) {
    if (quitting || *done) {
        return;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    nestedLoops.push_back(loop);
    while (!quitting && !*done) {
        g_main_loop_run(loop);
    }
    nestedLoops.pop_back();
    g_main_loop_unref(loop);
}

void wakeNestedLoops() {
    for (GMainLoop* loop : nestedLoops) {
        g_main_loop_quit(loop);
    }
}

bool quitRequested() {
    return quitting;
}

int frontEndExitCode() {
    return quitCode;
}
