// Where the Windows front end shows a frame: the window's device context, and whether the whole
// frame goes there (a paint of the window) or only the box around what the frame drew anew (a
// tick, whose window already shows the frame before).
#pragma once

#include <windows.h>

struct FrameTarget {
    HDC context;
    bool wholeFrame;
};
