// The Windows front end's main window: its class and window procedure, which turn the window's
// messages into Session calls, the timer, the frames shown from the DIB section, the scale of
// the frame on the window's monitor, and quitting.
#include "frontends/win32/front_end.h"
#include "frontends/win32/settings_file.h"

#include "frontends/win32/input.h"
#include "frontends/win32/resource_ids.h"
#include "frontends/win32/select_events.h"
#include "frontends/win32/wide_text.h"
#include "frontends/win32/window_scale.h"
#include "view/frame_span.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// Caption, system menu, minimize and maximize boxes, and no sizing border.
const DWORD MainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
static_assert(MainWindowStyle == 0x00CB0000);

// The socket layer's wake-ups are numbered from 0x100 on.
enum : UINT_PTR { TimerIdentifier = 1, PracticeKeyTimer = 2, PracticeTickTimer = 3 };
static_assert(PracticeMenuItems == PracticeStrengths);

long long nowMs() {
    return static_cast<long long>(GetTickCount64());
}

typedef UINT(WINAPI* DpiForWindow)(HWND);

} // namespace

int frameScale(HWND window) {
    // Asked of user32 by name: systems without per-monitor DPI do not have it.
    static const DpiForWindow dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = dpiForWindow != nullptr && window != nullptr ? dpiForWindow(window) : 96;
    return dpi >= 192 ? static_cast<int>(dpi / 96) : 1;
}

void fitWindowToScale(HWND window) {
    int scale = frameScale(window);
    SetWindowPos(window, nullptr, 0, 0, FrameWidth * scale, FrameHeight * scale,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32FrontEnd::FrameImage::FrameImage() {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = FrameWidth;
    info.bmiHeader.biHeight = -FrameHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    context = section != nullptr ? CreateCompatibleDC(nullptr) : nullptr;
    if (context == nullptr) {
        if (section != nullptr) {
            DeleteObject(section);
            section = nullptr;
        }
        return;
    }
    previous = SelectObject(context, section);
    pixels = static_cast<std::uint32_t*>(bits);
}

Win32FrontEnd::FrameImage::~FrameImage() {
    if (context != nullptr) {
        SelectObject(context, previous);
        DeleteDC(context);
    }
    if (section != nullptr) {
        DeleteObject(section);
    }
}

// The painter draws straight into the DIB section, or into memory of its own when there is none
// (and then no frame reaches the window).
namespace {

std::unique_ptr<Win32Router> makeRouter() {
#ifdef VORLIX_HAS_ROUTER
    return std::make_unique<Win32Router>(runRouterWorker);
#else
    return nullptr;
#endif
}

} // namespace

Win32FrontEnd::Win32FrontEnd(HINSTANCE instance)
    : instance_(instance), painter_(image_.pixels, FrameWidth), router_(makeRouter()),
      replays_(playerReplayFolder(), PlayerReplaysKept,
               [](const std::string& text) {
                   // A windowed program's log is the debugger's output.
                   OutputDebugStringW(wide(("vorlix: " + text + "\n").c_str()).c_str());
               }),
      session_(*this, sockets_, router_.get()) {
    session_.setReplayShelf(&replays_);
}

// The watch and the Session go first, closing their sockets while the window (if any) and its
// image are still there.
Win32FrontEnd::~Win32FrontEnd() {
    watch_.reset();
}

bool Win32FrontEnd::createMainWindow() {
    // A settings file that cannot be read is never fatal: the game starts with its own settings.
    settingsPath_ = settingsFilePath();
    std::vector<std::string> log;
    session_.useSettings(loadSettingsFile(settingsPath_, log));
    for (const std::string& line : log) {
        std::fprintf(stderr, "vorlix: settings: %s\n", line.c_str());
    }
    // Wide throughout, so that the system shows the menu's and the title's texts as they are.
    const std::wstring name = wide(MainWindowName);
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_GAME_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    windowClass.lpszClassName = name.c_str();
    RegisterClassW(&windowClass);

    // WM_NCCREATE, inside this call, hands the window to the front end.
    HWND window =
        CreateWindowExW(0, name.c_str(), name.c_str(), MainWindowStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, FrameWidth, FrameHeight, nullptr, nullptr, instance_, this);
    if (window == nullptr) {
        return false;
    }
    fitWindowToScale(window);
    showBlockMarksSwitch();
    return true;
}

void Win32FrontEnd::showBlockMarksSwitch() {
    CheckMenuItem(GetMenu(window_), IDM_BLOCK_MARKS,
                  MF_BYCOMMAND | (session_.settings().blockMarks ? MF_CHECKED : MF_UNCHECKED));
}

void Win32FrontEnd::storeSettings(const Settings& settings) {
    std::string problem;
    if (!storeSettingsFile(settingsPath_, settings, problem)) {
        std::fprintf(stderr, "vorlix: settings: %s\n", problem.c_str());
    }
}

LRESULT CALLBACK Win32FrontEnd::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* frontEnd = static_cast<Win32FrontEnd*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frontEnd));
        frontEnd->window_ = window;
        frontEnd->sockets_.setWindow(window);
        if (frontEnd->router_) {
            frontEnd->router_->setWindow(window);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* frontEnd = reinterpret_cast<Win32FrontEnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A few messages (WM_GETMINMAXINFO) come before WM_NCCREATE.
    if (frontEnd == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return frontEnd->onMessage(window, message, wParam, lParam);
}

LRESULT Win32FrontEnd::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        if (timer_ != 0) {
            KillTimer(window, timer_);
            timer_ = 0;
        }
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Nothing reaches the front end from the window any more; the sockets' notifications
        // have nowhere to go.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        sockets_.setWindow(nullptr);
        if (router_) {
            router_->setWindow(nullptr);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT:
        onPaint(window);
        return 0;
    case WM_TIMER:
        if (wParam == PracticeKeyTimer) {
            onPracticeKey();
            return 0;
        }
        if (wParam == PracticeTickTimer) {
            onPracticeTick();
            return 0;
        }
        if (sockets_.ownsTimer(wParam)) {
            sockets_.dispatch(message, wParam, lParam);
            return 0;
        }
        onTimer(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI: the frame's new whole factor sets the window's size.
        fitWindowToScale(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        // Keys the game does not use are the game's all the same: nothing else handles them.
        // Every key acts on its release; a press, auto-repeated or not, does nothing.
        Key key;
        if (message == WM_KEYUP && keyOfVirtualKey(wParam, &key)) {
            if (watch_ != nullptr) {
                watch_->onKeyRelease(key);
                afterWatchInput();
            } else {
                session_.onKeyRelease(key);
            }
        }
        return 0;
    }
    case WM_COMMAND: {
        if (int strength = practiceStrengthOfMenuId(wParam)) {
            practiceFromMenu(strength);
            return 0;
        }
        Command command;
        if (onReplayCommand(wParam)) {
            return 0;
        }
        if (!commandOfMenuId(wParam, &command)) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        // The settings are the program's, whatever the window shows; while a replay is watched
        // the game's start menu waits, and once it is taken over the menu is the new game's.
        const bool setting = command == Command::Keys || command == Command::BlockMarks;
        if (watch_ == nullptr || setting) {
            session_.onCommand(command);
            if (watch_ != nullptr) {
                watch_->session().useSettings(session_.settings());
                requestRepaint();
            }
        } else if (watch_->controlled() || command == Command::About || command == Command::Exit) {
            watch_->session().onCommand(command);
        }
        if (command == Command::BlockMarks) {
            showBlockMarksSwitch();
        }
        return 0;
    }
    case ServerSocketMessage:
    case ClientSocketMessage:
        sockets_.dispatch(message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    case ForgottenSocketMessage:
    case LookupMessage:
        sockets_.dispatch(message, wParam, lParam);
        return 0;
    case RouterMessage:
        while (router_ && router_->deliverNext()) {
        }
        return 0;
    default:
        // Keys with Alt held, and F10, come as system keys and belong to the system.
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// One tick, whose frame goes straight to the window. A dialog opened inside it runs ticks of
// its own, so the tick around it gets its target back afterwards.
void Win32FrontEnd::onTimer(HWND window) {
    FrameTarget target{GetDC(window), false};
    const FrameTarget* outer = tickTarget_;
    tickTarget_ = &target;
    if (sessionTimer_) {
        session_.onTick();
    }
    if (watch_ != nullptr) {
        watch_->onTimer();
        afterWatchInput();
    }
    tickTarget_ = outer;
    ReleaseDC(window, target.context);
}

// The computer opponent's own tick: it chooses, plays and answers on every screen, whether the
// player's timer runs or not.
void Win32FrontEnd::onPracticeTick() {
    if (practice_ != nullptr) {
        practice_->onTick(nowMs());
    }
    // A seat whose player left is done; the next practice starts another.
    if (practice_ != nullptr && practice_->ended()) {
        practice_.reset();
        KillTimer(window_, PracticeTickTimer);
    }
    schedulePracticeKey();
}

void Win32FrontEnd::schedulePracticeKey() {
    if (window_ == nullptr) {
        return;
    }
    const long long due = practice_ != nullptr ? practice_->keyDueAt() : -1;
    const long long now = nowMs();
    // A key due within the coming tick gets a timer of its own; later ones wait for the tick.
    if (due < 0 || due >= now + 50) {
        KillTimer(window_, PracticeKeyTimer);
        return;
    }
    SetTimer(window_, PracticeKeyTimer, static_cast<UINT>(due > now ? due - now : 1), nullptr);
}

void Win32FrontEnd::onPracticeKey() {
    KillTimer(window_, PracticeKeyTimer);
    if (practice_ != nullptr) {
        practice_->onKeyTime(nowMs());
    }
}

int Win32FrontEnd::startPracticeSeat(int strength) {
    practice_.reset();
    practice_ = std::make_unique<PracticeSeat>(sockets_, strength,
                                               static_cast<std::uint32_t>(nowMs()));
    const int port = practice_->start(nowMs());
    if (port == 0) {
        practice_.reset();
    } else {
        SetTimer(window_, PracticeTickTimer, 50, nullptr);
    }
    return port;
}

bool Win32FrontEnd::startPracticeOpponent(StartOptions& options) {
    const int port = startPracticeSeat(options.strength);
    if (port == 0) {
        return false;
    }
    wsprintfA(options.port, "%d", port);
    return true;
}

void Win32FrontEnd::practiceFromMenu(int strength) {
    if (!Session::practiceCanStart(session_.state())) {
        return;
    }
    const int port = startPracticeSeat(strength);
    if (port == 0) {
        showMessageBox(PracticeFailedText, "ERROR");
        return;
    }
    char portText[8];
    wsprintfA(portText, "%d", port);
    session_.connectToPractice(portText, strength);
}

// A paint reaches only the window's update region, which is a part of it where a box closed over
// it or a part came back into view; what the frame drew anew outside that part is painted again,
// since the next tick finds nothing changed to show.
void Win32FrontEnd::onPaint(HWND window) {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    bool updateKnown = update != nullptr && GetUpdateRgn(window, update, FALSE) != ERROR;
    PAINTSTRUCT paint;
    FrameTarget target{BeginPaint(window, &paint), true};
    painter_.draw(shown().frameInputs());
    showFrame(target);
    EndPaint(window, &paint);
    invalidateSpansOutside(window, updateKnown ? update : nullptr);
    if (update != nullptr) {
        DeleteObject(update);
    }
}

void Win32FrontEnd::invalidateSpansOutside(HWND window, HRGN painted) {
    FrameSpan spans[MaxFrameSpans];
    int count = painter_.frameDamage(spans);
    int scale = frameScale(window);
    for (int i = 0; i < count; ++i) {
        RECT span{spans[i].left * scale, spans[i].top * scale, spans[i].right * scale,
                  spans[i].bottom * scale};
        bool covered = false;
        if (painted != nullptr) {
            HRGN spanRegion = CreateRectRgnIndirect(&span);
            HRGN left = CreateRectRgn(0, 0, 0, 0);
            covered = spanRegion != nullptr && left != nullptr &&
                      CombineRgn(left, spanRegion, painted, RGN_DIFF) == NULLREGION;
            if (spanRegion != nullptr) {
                DeleteObject(spanRegion);
            }
            if (left != nullptr) {
                DeleteObject(left);
            }
        }
        if (!covered) {
            InvalidateRect(window, &span, FALSE);
        }
    }
}

void Win32FrontEnd::showFrame(const FrameTarget& target) {
    // The back buffer is the DIB section itself.
    if (target.context == nullptr || image_.pixels == nullptr ||
        painter_.pixels() != image_.pixels) {
        return;
    }
    // A tick's frame is the box around the spans it drew, blitted at once so that nothing sees
    // it half shown; a paint shows the whole frame.
    FrameSpan spans[MaxFrameSpans];
    int count = painter_.frameDamage(spans);
    FrameSpan box{0, 0, FrameWidth, FrameHeight};
    if (!target.wholeFrame) {
        if (count == 0) {
            return;
        }
        box = boxAround(spans, count);
    }
    // The frame was written straight into the section's memory: GDI sees it once its own queued
    // work on the section is done.
    GdiFlush();
    HDC window = target.context;
    int scale = frameScale(WindowFromDC(window));
    if (scale != 1) {
        SetStretchBltMode(window, COLORONCOLOR);
    }
    // From (0, 0); the window's device context clips it to the client area. A scaled frame keeps
    // every pixel a sharp square.
    int width = box.right - box.left;
    int height = box.bottom - box.top;
    if (scale == 1) {
        BitBlt(window, box.left, box.top, width, height, image_.context, box.left, box.top,
               SRCCOPY);
    } else {
        StretchBlt(window, box.left * scale, box.top * scale, width * scale, height * scale,
                   image_.context, box.left, box.top, width, height, SRCCOPY);
    }
}

void Win32FrontEnd::startTimer(unsigned milliseconds) {
    sessionTimer_ = true;
    timerPeriod_ = milliseconds;
    // The same id again replaces the running timer, its period starting from now.
    timer_ = SetTimer(window_, TimerIdentifier, milliseconds, nullptr);
}

void Win32FrontEnd::stopTimer() {
    sessionTimer_ = false;
    runTimerAsNeeded();
}

// One timer for the Session and a replay being watched: it runs while either needs it. A WM_TIMER
// already queued may still come after it stops; its tick finds nothing to do.
void Win32FrontEnd::runTimerAsNeeded() {
    const bool needed = sessionTimer_ || (watch_ != nullptr && watch_->wantsTicks());
    if (needed && timer_ == 0 && window_ != nullptr) {
        timer_ = SetTimer(window_, TimerIdentifier, timerPeriod_, nullptr);
    } else if (!needed && timer_ != 0) {
        if (window_ != nullptr) {
            KillTimer(window_, timer_);
        }
        timer_ = 0;
    }
}

// The frame covers the whole window it is drawn on, so nothing is erased first.
void Win32FrontEnd::requestRepaint() {
    if (window_ != nullptr) {
        InvalidateRect(window_, nullptr, FALSE);
    }
}

// A tick's frame: drawn only when the tick changed what it is drawn from, and shown on the
// tick's device context (or the window's, for one asked for outside a tick).
void Win32FrontEnd::presentFrame() {
    if (!painter_.drawIfChanged(shown().frameInputs())) {
        return;
    }
    if (tickTarget_ != nullptr) {
        showFrame(*tickTarget_);
        return;
    }
    if (window_ == nullptr) {
        return;
    }
    FrameTarget target{GetDC(window_), false};
    showFrame(target);
    ReleaseDC(window_, target.context);
}

// WM_DESTROY stops the timer and posts the quit message with code 0.
void Win32FrontEnd::quit() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

std::uint32_t Win32FrontEnd::tickCount() {
    return GetTickCount();
}
