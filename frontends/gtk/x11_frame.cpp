// The X11 side of presenting frames: the changed spans of the cairo image, scaled to the window's
// factor, through a shared-memory image in one clipped request, or as one image request each.
#include "frontends/gtk/x11_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

// Everything tied to one window on one display at one scale factor. put fills it in and starts
// afresh when any of those three changes; release returns it to these defaults, where null marks
// what there is nothing to free.
struct X11Frame::Target {
    Display* display = nullptr;
    Window window = 0;
    GC context = nullptr;
    // No real factor is 0, as put uses at least 1, so the first put always sets the target up.
    int scale = 0;
    // The shared image of the window's size in device pixels, when the display takes one.
    bool sharedTried = false;
    // The shared image and the server's attachment both depend on this record, so it has to stay
    // in place as long as shared is set.
    XShmSegmentInfo segment{};
    XImage* shared = nullptr;
    // Without shared memory: the scaled frame, for a scale factor above 1.
    std::vector<std::uint32_t> scaled;
};
#else
// Empty, so that the constructor and the owning pointer need no condition of their own in a build
// without X11.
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
    // A widget without a window of its own draws into its parent's, so its allocation is its
    // offset there; one with a window starts at 0,0.
    if (!gtk_widget_get_has_window(widget)) {
        GtkAllocation place;
        gtk_widget_get_allocation(widget, &place);
        left = place.x;
        top = place.y;
    }
    // Only a native window has an X id to draw to. Each step up restates the position in the
    // parent's coordinates: 0,25 in a child window placed at 3,4 becomes 3,29.
    while (window != nullptr && !gdk_window_has_native(window)) {
        gdk_window_coords_to_parent(window, left, top, &left, &top);
        window = gdk_window_get_parent(window);
    }
    *x = static_cast<int>(left);
    *y = static_cast<int>(top);
    return window;
}

// The pixel words go to the server unconverted, so the window must take them exactly as cairo lays
// them out. A window of depth 32, for one, is refused, since its top byte would count as alpha.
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

// An image header over rows of native-endian 0x00RRGGBB words, as cairo keeps them.
bool describe(XImage* header, char* data, int width, int height, int stride) {
    *header = XImage{};
    header->width = width;
    header->height = height;
    header->format = ZPixmap;
    header->data = data;
    // The words are in this machine's order; Xlib swaps them when the server's order differs.
    header->byte_order = G_BYTE_ORDER == G_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
    header->bitmap_unit = 32;
    header->bitmap_bit_order = header->byte_order;
    header->bitmap_pad = 32;
    header->depth = 24;
    header->bytes_per_line = stride;
    header->bits_per_pixel = 32;
    header->red_mask = 0xFF0000;
    header->green_mask = 0x00FF00;
    header->blue_mask = 0x0000FF;
    // XInitImage fills in the header's functions and fails on fields that do not fit together. The
    // header only borrows data, so it is never passed to XDestroyImage.
    return data != nullptr && XInitImage(header);
}

// Copies the span of the image into the target rows, each pixel a scale x scale square.
void copyScaled(const std::uint8_t* from, int fromStride, std::uint8_t* to, int toStride,
                const FrameSpan& span, int scale) {
    const int width = span.right - span.left;
    for (int y = span.top; y < span.bottom; ++y) {
        // Strides count bytes, so the row is found on a byte pointer before the column is added in
        // pixels.
        const auto* source = reinterpret_cast<const std::uint32_t*>(
                                 from + static_cast<std::ptrdiff_t>(y) * fromStride) +
                             span.left;
        auto* first = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y * scale) *
                                                                toStride) +
                      span.left * scale;
        if (scale == 1) {
            std::memcpy(first, source, static_cast<std::size_t>(width) * sizeof *source);
            continue;
        }
        // Builds the top row of the squares: at scale 3 the pixels A B become AAABBB, and the loop
        // below repeats that row in the two rows under it.
        for (int x = 0; x < width; ++x) {
            std::fill_n(first + x * scale, scale, source[x]);
        }
        for (int copy = 1; copy < scale; ++copy) {
            std::memcpy(reinterpret_cast<std::uint8_t*>(first) +
                            static_cast<std::ptrdiff_t>(copy) * toStride,
                        first, static_cast<std::size_t>(width * scale) * sizeof *first);
        }
    }
}

// Makes the shared image of the size; null where the display cannot share memory with the program
// (another machine's display, or no MIT-SHM).
XImage* makeSharedImage(Display* display, Visual* visual, int width, int height,
                        XShmSegmentInfo* segment) {
    if (!XShmQueryExtension(display)) {
        return nullptr;
    }
    // Created without data, because the segment's size depends on the bytes_per_line chosen here.
    XImage* image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, segment,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) {
        return nullptr;
    }
    segment->shmid =
        shmget(IPC_PRIVATE,
               static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height),
               IPC_CREAT | 0600);
    if (segment->shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    // shmat reports failure as -1, not null, hence the comparisons below.
    segment->shmaddr = image->data = static_cast<char*>(shmat(segment->shmid, nullptr, 0));
    segment->readOnly = True;
    GdkDisplay* gdkDisplay = gdk_x11_lookup_xdisplay(display);
    bool attached = false;
    if (segment->shmaddr != reinterpret_cast<char*>(-1)) {
        // A refused attach arrives later as an X error, which would normally end the program.
        // XSync makes the server answer while the trap is set, and also before the segment is
        // marked for removal.
        gdk_x11_display_error_trap_push(gdkDisplay);
        XShmAttach(display, segment);
        XSync(display, False);
        attached = gdk_x11_display_error_trap_pop(gdkDisplay) == 0;
    }
    // The segment goes once both sides have let go of it.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment->shmaddr != reinterpret_cast<char*>(-1)) {
            shmdt(segment->shmaddr);
        }
        image->data = nullptr;
        XDestroyImage(image);
        *segment = XShmSegmentInfo{};
        return nullptr;
    }
    return image;
}
#endif

} // namespace

// The target exists from the start, so put and release use it without a null check.
X11Frame::X11Frame() : target_(std::make_unique<Target>()) {}

// After a successful setup this still talks to the X server, so the display has to be open until
// then.
X11Frame::~X11Frame() {
    release();
}

// Spans are in the image's own pixels, with right and bottom exclusive. False means that nothing
// was sent and the caller has to present the frame another way; true includes the case of nothing
// to draw.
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
    if (native == nullptr || !plainVisual(native)) {
        return false;
    }
    const int scale = std::max(1, gdk_window_get_scale_factor(native));
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(native));
    Window window = GDK_WINDOW_XID(native);
    // The buffers are sized from the image and the scale at the first put after this reset. The
    // image's size is not compared, so it must stay the same for one window.
    if (target_->window != window || target_->display != display || target_->scale != scale) {
        release();
        target_->display = display;
        target_->window = window;
        target_->scale = scale;
        target_->context = XCreateGC(display, window, 0, nullptr);
    }
    auto* pixels = reinterpret_cast<std::uint8_t*>(cairo_image_surface_get_data(image));
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    if (pixels == nullptr) {
        return false;
    }
    // Tried once for each target: after a failure, later frames go straight to the plain requests
    // below instead of repeating the attempt.
    if (!target_->sharedTried) {
        target_->sharedTried = true;
        target_->shared =
            makeSharedImage(display, GDK_VISUAL_XVISUAL(gdk_window_get_visual(native)),
                            width * scale, height * scale, &target_->segment);
    }
    GtkAllocation place;
    gtk_widget_get_allocation(frameArea, &place);
    // The spans inside the frame area, in device pixels of the window.
    XRectangle parts[MaxFrameSpans];
    // kept holds the spans in image pixels for copying, parts the same spans at the same index in
    // window device pixels.
    FrameSpan kept[MaxFrameSpans];
    int partCount = 0;
    for (int i = 0; i < count && i < MaxFrameSpans; ++i) {
        FrameSpan span{spans[i].left, spans[i].top, std::min(spans[i].right, place.width),
                       std::min(spans[i].bottom, place.height)};
        // Clipping can empty a span: in an area 100 wide, 90 to 120 becomes 90 to 100, while 110
        // to 120 becomes 110 to 100 and is dropped.
        if (span.left < span.right && span.top < span.bottom) {
            kept[partCount] = span;
            // With the area at 0,25 and scale 2, the span from 10,5 to 30,15 becomes 40 x 20
            // device pixels at 20,60.
            parts[partCount] =
                XRectangle{static_cast<short>((x + span.left) * scale),
                           static_cast<short>((y + span.top) * scale),
                           static_cast<unsigned short>((span.right - span.left) * scale),
                           static_cast<unsigned short>((span.bottom - span.top) * scale)};
            ++partCount;
        }
    }
    if (partCount == 0) {
        return true;
    }

    if (XImage* shared = target_->shared) {
        // No wait for the X server to have read the last put (a wake-up for every frame): a server
        // that lags that far shows pixels of this frame early, and this frame's own put follows
        // them, so the window always ends on the last frame drawn.
        for (int i = 0; i < partCount; ++i) {
            copyScaled(pixels, stride, reinterpret_cast<std::uint8_t*>(shared->data),
                       shared->bytes_per_line, kept[i], scale);
        }
        // One request covers all the spans. Between them the shared image may hold older pixels,
        // which the clip rectangles keep off the window.
        const FrameSpan box = boxAround(kept, partCount);
        XSetClipRectangles(display, target_->context, 0, 0, parts, partCount, Unsorted);
        // The source position is within the image alone; the destination adds the frame area's
        // place in the window. False asks for no completion event.
        XShmPutImage(display, window, target_->context, shared, box.left * scale, box.top * scale,
                     (x + box.left) * scale, (y + box.top) * scale,
                     static_cast<unsigned>((box.right - box.left) * scale),
                     static_cast<unsigned>((box.bottom - box.top) * scale), False);
        XFlush(display);
        return true;
    }

    XImage header;
    if (scale == 1) {
        if (!describe(&header, reinterpret_cast<char*>(pixels), width, height, stride)) {
            return false;
        }
    } else {
        const int scaledStride = width * scale * static_cast<int>(sizeof(std::uint32_t));
        // Pixels outside the spans may be left from earlier frames; only the kept rectangles are
        // sent, so they are not seen.
        target_->scaled.resize(static_cast<std::size_t>(width * scale) *
                               static_cast<std::size_t>(height * scale));
        auto* scaled = reinterpret_cast<std::uint8_t*>(target_->scaled.data());
        for (int i = 0; i < partCount; ++i) {
            copyScaled(pixels, stride, scaled, scaledStride, kept[i], scale);
        }
        if (!describe(&header, reinterpret_cast<char*>(scaled), width * scale, height * scale,
                      scaledStride)) {
            return false;
        }
    }
    for (int i = 0; i < partCount; ++i) {
        XPutImage(display, window, target_->context, &header, kept[i].left * scale,
                  kept[i].top * scale, parts[i].x, parts[i].y, parts[i].width, parts[i].height);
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

// Uses the stored display, so put calls it before storing a new one. The reset at the end makes a
// second call do nothing.
void X11Frame::release() {
#ifdef GDK_WINDOWING_X11
    if (target_->shared != nullptr) {
        XShmDetach(target_->display, &target_->segment);
        // Waits until the server has handled the detach before the memory is unmapped here.
        XSync(target_->display, False);
        shmdt(target_->segment.shmaddr);
        // The mapping is gone by now, so the image must not keep a pointer into it.
        target_->shared->data = nullptr;
        XDestroyImage(target_->shared);
    }
    if (target_->context != nullptr) {
        XFreeGC(target_->display, target_->context);
    }
    *target_ = Target{};
#endif
}
