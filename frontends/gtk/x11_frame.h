// Puts parts of the frame image straight into the main window's X window, outside GTK's paint
// cycle, so a frame reaches the display in one request for the part that changed.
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

    // Puts the box around the spans of the 550 x 380 image, at the top-left corner of the frame
    // area, in one request; false, with nothing sent, where it cannot: not an X display, a scale
    // factor other than 1, a window not shown, or a visual other than 24-bit red-green-blue.
    bool put(GtkWidget* frameArea, cairo_surface_t* image, const FrameSpan* spans, int count);
    // Lets go of the X resources kept for the window (its graphics context).
    void release();

  private:
    // The X display, window and graphics context last put to; the X headers stay in x11_frame.cpp,
    // as their macros clash with the game's names.
    struct Target;
    std::unique_ptr<Target> target_;
};
