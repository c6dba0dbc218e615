// What the Windows program hands the shell to show a frame on: the window's device context, and
// whether the whole frame must be shown there (a paint of the window) or only the parts the frame
// drew anew (a tick, whose window already shows the frame before).
#pragma once

#include <windows.h>

struct FrameTarget {
    HDC context;
    bool wholeFrame;
};
