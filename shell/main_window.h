// The shell's side of the main window: every front end hands the window's events to these
// handlers and none re-implements them.
#pragma once

#include "platform/types.h"

#include <cstdint>

// WM_CREATE: the start state, the text font, the 550 x 380 back buffer and the 50 ms timer id 1.
void onCreate(WindowHandle window);
// WM_DESTROY: releases the drawing resources, stops the timer and asks to quit with code 0.
void onDestroy(WindowHandle window);
// WM_PAINT: one frame into the target, nothing else.
void onPaint(PaintTarget target);
// WM_TIMER: one game tick, then one frame into the target when the tick changed what it shows.
void onTimer(PaintTarget target);
// WM_KEYDOWN and WM_KEYUP with the Windows virtual-key code.
void onKeyDown(WindowHandle window, unsigned virtualKey);
void onKeyRelease(WindowHandle window, unsigned virtualKey);
// WM_COMMAND with the command id; returns 1 when handled, 0 when the front end must give it the
// default handling (any id outside IDM_SINGLE .. IDM_EXIT).
int onCommand(WindowHandle window, unsigned commandId);
// ServerSocketEvent and ClientSocketEvent: the socket in wParam, the event in lParam's low word.
void onSocketNotification(WindowHandle window, unsigned message, std::uintptr_t wParam,
                          std::intptr_t lParam);
// The portable window procedure: routes one message to the handlers above. Returns 1 when the
// message is fully handled, 0 when the front end must also give it the default handling.
int dispatchWindowMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                          std::intptr_t lParam, PaintTarget target);
// Start-up after the window has been shown and painted once: seeds the colours from the tick count.
void onStarted();
