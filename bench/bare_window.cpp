// The least a GTK program can do for a key: a bare window that answers Down and Up by filling two
// rectangles straight into its X window, and wakes 20 times a second as the game's tick does, to
// do nothing (with --no-timer it never wakes by itself). bench/gtk_measure.py measures it beside
// the game, so the game's key release to its frame and its processor while idle are seen against
// what the display and the toolkit cost alone. It draws the game's level selection cursor where the
// game does (level 2 and 3 of the list, in cyan, below a white line of the title's band), and
// nothing else.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

constexpr int MenuHeight = 20; // the frame starts where the game's frame does below its menu bar
int level = 2;
GC context = nullptr;

void fill(Display* display, Window window, unsigned long colour, int x, int y, int width,
          int height) {
    XSetForeground(display, context, colour);
    XFillRectangle(display, window, context, x, MenuHeight + y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

void paintCursor(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Window id = GDK_WINDOW_XID(window);
    if (context == nullptr) {
        context = XCreateGC(display, id, 0, nullptr);
    }
    fill(display, id, 0x000000, 100, 140, 90, 60);
    fill(display, id, 0x00FFFF, 100, 100 + 20 * level, 90, 18);
    XFlush(display);
}

gboolean onKey(GtkWidget* widget, GdkEventKey* event, gpointer) {
    if (event->type == GDK_KEY_RELEASE &&
        (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_Up)) {
        level = event->keyval == GDK_KEY_Down ? 3 : 2;
        paintCursor(widget);
    }
    return TRUE;
}

gboolean onTick(gpointer) {
    return G_SOURCE_CONTINUE;
}

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 100, MenuHeight + 105, 80, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 1, 1);
    cairo_rectangle(cr, 100, MenuHeight + 100 + 20 * level, 90, 18);
    cairo_fill(cr);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    const bool timer = !(argc > 1 && g_strcmp0(argv[1], "--no-timer") == 0);
    // As the game does: no OpenGL, so that the window is the floor of the game's memory too.
    g_setenv("GDK_GL", "disable", FALSE);
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "VORLIX K/8");
    gtk_window_set_default_size(GTK_WINDOW(window), 550, 380 + MenuHeight);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), nullptr);
    g_signal_connect(window, "draw", G_CALLBACK(onDraw), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    if (timer) {
        g_timeout_add(50, onTick, nullptr);
    }
    gtk_main();
    return 0;
}
