// The X11 side of presenting frames: an XImage header over the cairo image's own pixels, and a
// graphics context on the native window that holds the frame area.
#include "frontends/gtk/x11_frame.h"

#include <algorithm>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

struct X11Frame::Target {
    Display* display = nullptr;
    Window window = 0;
    GC context = nullptr;
};
#else
struct X11Frame::Target {};
#endif

namespace {

#ifdef GDK_WINDOWING_X11
// The native window that holds the widget's pixels and the widget's place in it.
GdkWindow* nativeWindowOf(GtkWidget* widget, int* x, int* y) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr) {
        return nullptr;
    }
    double left = 0;
    double top = 0;
    if (!gtk_widget_get_has_window(widget)) {
        GtkAllocation place;
        gtk_widget_get_allocation(widget, &place);
        left = place.x;
        top = place.y;
    }
    while (window != nullptr && !gdk_window_has_native(window)) {
        gdk_window_coords_to_parent(window, left, top, &left, &top);
        window = gdk_window_get_parent(window);
    }
    *x = static_cast<int>(left);
    *y = static_cast<int>(top);
    return window;
}

bool plainVisual(GdkWindow* window) {
    GdkVisual* visual = gdk_window_get_visual(window);
    guint32 red = 0;
    guint32 green = 0;
    guint32 blue = 0;
    gdk_visual_get_red_pixel_details(visual, &red, nullptr, nullptr);
    gdk_visual_get_green_pixel_details(visual, &green, nullptr, nullptr);
    gdk_visual_get_blue_pixel_details(visual, &blue, nullptr, nullptr);
    return gdk_visual_get_depth(visual) == 24 && red == 0xFF0000 && green == 0x00FF00 &&
           blue == 0x0000FF;
}
#endif

} // namespace

X11Frame::X11Frame() : target_(std::make_unique<Target>()) {}

X11Frame::~X11Frame() {
    release();
}

bool X11Frame::put(GtkWidget* frameArea, cairo_surface_t* image, const FrameSpan* spans,
                   int count) {
#ifdef GDK_WINDOWING_X11
    if (frameArea == nullptr || image == nullptr || !gtk_widget_is_drawable(frameArea) ||
        !GDK_IS_X11_DISPLAY(gtk_widget_get_display(frameArea))) {
        return false;
    }
    int x = 0;
    int y = 0;
    GdkWindow* native = nativeWindowOf(frameArea, &x, &y);
    if (native == nullptr || gdk_window_get_scale_factor(native) != 1 || !plainVisual(native)) {
        return false;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(native));
    Window window = GDK_WINDOW_XID(native);
    if (target_->window != window || target_->display != display) {
        release();
        target_->display = display;
        target_->window = window;
        target_->context = XCreateGC(display, window, 0, nullptr);
    }
    // The image's rows as cairo keeps them: native-endian 0x00RRGGBB words.
    XImage header{};
    header.width = cairo_image_surface_get_width(image);
    header.height = cairo_image_surface_get_height(image);
    header.format = ZPixmap;
    header.data = reinterpret_cast<char*>(cairo_image_surface_get_data(image));
    header.byte_order = G_BYTE_ORDER == G_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
    header.bitmap_unit = 32;
    header.bitmap_bit_order = header.byte_order;
    header.bitmap_pad = 32;
    header.depth = 24;
    header.bytes_per_line = cairo_image_surface_get_stride(image);
    header.bits_per_pixel = 32;
    header.red_mask = 0xFF0000;
    header.green_mask = 0x00FF00;
    header.blue_mask = 0x0000FF;
    if (header.data == nullptr || !XInitImage(&header)) {
        return false;
    }
    GtkAllocation place;
    gtk_widget_get_allocation(frameArea, &place);
    // One request for the whole frame, so that no other client (a screenshot, a compositor) sees
    // a frame half put: the box around every span.
    if (count <= 0) {
        return true;
    }
    FrameSpan box = boxAround(spans, count);
    int right = std::min(box.right, place.width);
    int bottom = std::min(box.bottom, place.height);
    if (box.left < right && box.top < bottom) {
        XPutImage(display, window, target_->context, &header, box.left, box.top, x + box.left,
                  y + box.top, static_cast<unsigned>(right - box.left),
                  static_cast<unsigned>(bottom - box.top));
    }
    XFlush(display);
    return true;
#else
    (void)frameArea;
    (void)image;
    (void)spans;
    (void)count;
    return false;
#endif
}

void X11Frame::release() {
#ifdef GDK_WINDOWING_X11
    if (target_->context != nullptr) {
        XFreeGC(target_->display, target_->context);
    }
    *target_ = Target{};
#endif
}
