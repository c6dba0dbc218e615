// A front end without a display, for tests and tools: one program of a Session under a Host with
// ticks on demand, scripted dialog answers, recorded message boxes and captured frames, over the
// POSIX sockets with a poll() loop. The functions below drive the process's one headless program.
#pragma once

#include "game/options.h"
#include "seam/input.h"
#include "seam/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Host;
class Session;
class PosixSockets;
class PosixRouter;

// The router the Session of every later start is given (null, as at program start: none). The
// loop watches its descriptor beside the sockets and delivers its answers as it delivers socket
// events. It must outlive those Sessions.
void headlessUseRouter(PosixRouter* router);
// Starts the program as the desktop front ends do, from program start (as headlessReset, but the
// dialog answers already given are kept): the window is created, painted once and the Session
// started with the options (the colours seeded with the given tick count, so runs can be
// repeated).
void headlessStart(std::uint32_t tickCountAtStart = 1, const StartOptions& options = StartOptions{});
// Destroys the window (as the close box does); headlessQuitCode() then holds the exit code.
void headlessClose();
bool headlessQuit();
int headlessQuitCode();
// Back to program start without a window: the Session gone with every socket it held, nothing
// recorded, no dialog answers left. Sockets the test opened are its own to close.
void headlessReset();
bool headlessWindowOpen();
// The Session the headless program runs, for tests and tools to drive and look at; the socket
// layer under it.
Session& headlessSession();
PosixSockets& headlessSockets();
// The program's Host, whose dialogs and boxes a test may open itself.
Host& headlessHost();
// The period of the timer that runs (0 when none does).
unsigned headlessTimerPeriod();

// One timer tick: the Session's tick, then its frame where it changed.
void headlessTick(int count = 1);
// A paint of the window: the whole frame drawn and shown.
void headlessPaint();
// A key press then its release; or each half alone (a press does nothing).
void headlessKey(Key key);
void headlessKeyDown(Key key);
void headlessKeyUp(Key key);
// A menu command.
void headlessCommand(Command command);

// Waits up to timeoutMs for socket readiness and delivers the notifications it means; returns how
// many notifications were delivered. headlessPumpUntil pumps until the predicate holds or the
// time is up (ticks are not run), and returns whether it held.
int headlessPump(int timeoutMs);
bool headlessPumpUntil(bool (*done)(), int timeoutMs);

// Answers for the next dialogs, in order. A dialog with no answer left is cancelled. While a
// dialog is "open" the given number of ticks and socket pumps run first, as under a nested loop.
enum : int { DialogOk = 1, DialogCancel = 2 };
struct DialogAnswer {
    int result;              // DialogOk or DialogCancel
    std::string first;       // server: the port text; client: the host text
    std::string second;      // client: the port text
    int ticksWhileOpen = 0;  // ticks run inside the dialog's nested loop
    int pumpMsWhileOpen = 0; // socket pumping inside the dialog's nested loop
};
void headlessAnswerDialog(const DialogAnswer& answer);
void headlessClearDialogAnswers();
// How many server and client settings dialogs have been opened.
int headlessServerDialogsShown();
int headlessClientDialogsShown();

struct RecordedBox {
    std::string caption;
    std::string text;
};
// Every message box shown so far, oldest first; the About boxes shown so far.
const std::vector<RecordedBox>& headlessMessageBoxes();
void headlessClearMessageBoxes();
// Runs the action inside the next message box, once it is shown and before it closes, as what the
// player does in the box's nested loop meanwhile (keys and dialogs on the main window).
void headlessWhileNextBoxOpen(std::function<void()> action);
int headlessAboutBoxesShown();
// Repaints asked for since the last call. An asked-for paint is carried out once the handler that
// asked has returned, as a window's queue would.
int headlessTakeRepaintRequests();

// How many frames have been presented to the window so far (paints and ticks that drew).
int headlessFramesPresented();
// The last frame presented to the window (FrameWidth x FrameHeight pixels, 0x00RRGGBB).
const std::vector<std::uint32_t>& headlessFrame();
std::uint32_t headlessPixel(int x, int y);
