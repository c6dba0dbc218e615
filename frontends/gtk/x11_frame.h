// Puts the parts of the frame image that changed straight into the main window's X window,
// outside GTK's paint cycle, at the window's scale factor, so a frame reaches the display in one
// request that carries only what changed.
#pragma once

#include "view/frame_span.h"

#include <gtk/gtk.h>

#include <memory>

class X11Frame {
  public:
    X11Frame();
    ~X11Frame();
    X11Frame(const X11Frame&) = delete;
    X11Frame& operator=(const X11Frame&) = delete;

    // Puts the spans of the 550 x 380 image at the top-left corner of the frame area, each frame
    // pixel a square of the window's scale factor; false, with nothing sent, where it cannot: not
    // an X display, a window not shown, or a visual other than 24-bit red-green-blue.
    //
    // Where the display shares memory with the program (MIT-SHM), the spans are copied (scaled)
    // into a shared image and put in one request clipped to them, so the X server copies only
    // the changed pixels, nothing goes through the socket, and no other client sees a frame half
    // put; elsewhere each span is one image request of its own pixels.
    bool put(GtkWidget* frameArea, cairo_surface_t* image, const FrameSpan* spans, int count);
    // Lets go of the X resources kept for the window (its graphics context, the shared image).
    void release();

  private:
    // The X display, window, graphics context and shared image last put to; the X headers stay
    // in x11_frame.cpp, as their macros clash with the game's names.
    struct Target;
    std::unique_ptr<Target> target_;
};
