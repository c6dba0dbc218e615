// The shell's side of the main window: every front end hands the window's events to these
// handlers and none re-implements them.
#pragma once

#include "platform/sockets.h"
#include "platform/types.h"
#include "shell/input.h"

#include <cstdint>

struct Session;

// The window was created: the start state, the text font, the 550 x 380 back buffer and the
// 50 ms timer id 1.
void onCreate(Session& session, WindowHandle window);
// The window is being destroyed: releases the drawing resources, stops the timer and asks to
// quit with code 0.
void onDestroy(Session& session, WindowHandle window);
// A paint: one frame into the target, nothing else.
void onPaint(Session& session, PaintTarget target);
// A timer notification, whatever its id: one game tick, then one frame into the target when the
// tick changed what it shows.
void onTimer(Session& session, PaintTarget target);
// A key of the game pressed (which does nothing) or released; keys the game does not use are
// never handed over.
void onKeyDown(Session& session, WindowHandle window, Key key);
void onKeyRelease(Session& session, WindowHandle window, Key key);
// A menu command.
void onCommand(Session& session, WindowHandle window, Command command);
// A notification of one of the link's sockets, then a repaint.
void onSocketEvent(Session& session, WindowHandle window, const SocketEvent& event);
// Start-up after the window has been shown and painted once: seeds the colours from the tick count.
void onStarted(Session& session);
