// Window classes and windows, the main thread's message queue, timers, capture, signals and the headless controls.
#include <csignal>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Cursors.h"
#include "platform/Desktop.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Surfaces.h"
#include "platform/SurfacesInternal.h"
#include "platform/Threads.h"
#include "platform/WindowLayerInternal.h"

namespace Platform
{

namespace
{

// What RegisterClass keeps under a class name. CreateWindowEx copies the procedure and style into
// each window's record, so unregistering a class later leaves windows already made working as
// before.
struct ClassRecord
{
    uint32_t style = 0;
    WNDPROC proc = nullptr;
    std::string icon;
};

// One per window, owned by gWindows. The handle given out is the owned Window's own address, and
// Find maps a handle back to its record with a linear search. needsPaint stands for any number of
// exposes or invalidations, which all become one WM_PAINT.
struct WindowRecord
{
    std::unique_ptr<Window> window;
    std::string className;
    WNDPROC proc = nullptr;
    uint32_t classStyle = 0;
    uint32_t style = 0;
    intptr_t userData = 0;
    bool messageOnly = false;
    bool minimized = false;
    bool maximized = false;
    bool needsPaint = false;
};

// A timer is keyed by (window, id). UpdateTimers sets pending when nextDue has passed, and
// PeekMessage clears it when it removes the WM_TIMER. Several missed intervals therefore still
// give a single tick.
struct TimerRecord
{
    HWND window = nullptr;
    uintptr_t id = 0;
    uint32_t interval = 0;
    uint32_t nextDue = 0;
    bool pending = false;
};

// Frame of a captioned window when the window manager cannot tell (and always headless).
constexpr int kHeadlessBorder = 4;

// std::less<> lets find and count take the name without building a second string.
std::map<std::string, ClassRecord, std::less<>> gClasses;
// Order matters: MainWindowHandle takes the first window that is not message-only, and TakeSignals
// falls back to the front one.
std::vector<std::unique_ptr<WindowRecord>> gWindows; // creation order
std::vector<TimerRecord> gTimers;

// PostMessage may come from any thread; everything else here is main-thread only.
std::mutex gQueueMutex;
// Posted and OS messages in arrival order. Paints and timer ticks are not in it; PeekMessage makes
// them up when nothing queued matches.
std::deque<MSG> gQueue;

// Indexed by virtual key and updated only when PeekMessage removes a key message. GetKeyState
// therefore reflects the messages already taken, not those still waiting.
std::array<bool, 256> gKeyDown{};
HWND gCapture = nullptr;
// Follows WM_ACTIVATEAPP as it is queued (see QueueOsMessage), not as it is dispatched.
HWND gForeground = nullptr;
// The time stamp of the last key or mouse message queued.
uint32_t gLastInputTick = 0;
// Set once SdlStartTextInput has run, so a second window does not start it again.
bool gTextInputStarted = false;
// Set while the main thread waits in MsgWaitForInput, so a post from another thread knows to wake it.
std::atomic<bool> gMainWaiting{false};

// Headless pointer: both coordinates in one atomic, since the cursor thread reads it while tests move it.
std::atomic<uint64_t> gHeadlessCursorBits{0};
// Whether the headless pointer is over the client area. Set by InjectMessage and
// SetHeadlessCursor; WindowFromPoint reads it.
bool gHeadlessOverWindow = false;

// x goes in the high 32 bits and y in the low. Negative values survive: (-5, 7) stores
// 0xFFFFFFFB00000007, and LoadHeadlessCursor casts each half back to int32.
void StoreHeadlessCursor(POINT p)
{
    gHeadlessCursorBits.store(uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y));
}

POINT LoadHeadlessCursor()
{
    const uint64_t bits = gHeadlessCursorBits.load();
    return POINT{int32_t(uint32_t(bits >> 32)), int32_t(uint32_t(bits))};
}

// Signals: set by the handlers, taken by the pump.
std::atomic<bool> gCloseSignal{false};
// Raised by SIGHUP; TakeSignals turns it into WM_ENDSESSION.
std::atomic<bool> gEndSessionSignal{false};
bool gSignalsInstalled = false;
// The actions in place before ours, put back by RemoveCloseSignals.
struct sigaction gOldTerm, gOldInt, gOldHup;

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need a lock-free flag");

// SIGTERM and SIGINT land here. The first sets the flag for TakeSignals to turn into WM_CLOSE.
extern "C" void OnCloseSignal(int sig)
{
    // A second signal before the first was taken means the program does not answer: end it the default way.
    if (gCloseSignal.exchange(true))
    {
        // The default action has to be restored first; otherwise raise would only come back into
        // this handler.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    // A box being shown holds the main thread: it ends, and the program goes on as after its default button.
    EndMessageBoxForSignal();
}

// SIGHUP never escalates: repeats only set the same flag again.
extern "C" void OnHangupSignal(int)
{
    gEndSessionSignal.store(true);
    EndMessageBoxForSignal();
}

// A null handle is never found, and neither is one whose window has been destroyed.
WindowRecord* Find(HWND window)
{
    if (!window) return nullptr;
    for (auto& record : gWindows)
        if (record->window.get() == window) return record.get();
    return nullptr;
}

// Key messages and mouse messages; these update the last-input tick.
bool IsMessageInput(uint32_t message)
{
    return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL);
}

// A null window matches every window, and a 0..0 filter matches every message.
bool Matches(const MSG& msg, HWND window, uint32_t filterMin, uint32_t filterMax)
{
    if (window && msg.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

POINT CurrentCursor()
{
    POINT p;
    GetCursorPos(&p);
    return p;
}

// front is used by TranslateMessage, so that a character comes out before anything already
// waiting.
void Append(const MSG& msg, bool front = false)
{
    std::lock_guard guard(gQueueMutex);
    if (front)
        gQueue.push_front(msg);
    else
        gQueue.push_back(msg);
}

// The time comes from GetTickCount. pt is left as MSG defaults it; the callers that need it fill
// it in.
MSG MakeMsg(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return msg;
}

// Goes through QueueOsMessage, not Append, so a made-up state message updates the same bookkeeping
// (foreground, minimized, position) as a real one.
void PostState(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = MakeMsg(window, message, wParam, lParam);
    msg.pt = CurrentCursor();
    QueueOsMessage(msg);
}

// Frame widths for a style: (left, top, right, bottom) to add around the client area.
RECT FrameOf(uint32_t style)
{
    if (style & WS_POPUP) return RECT{};
    // Only a style with every bit of WS_CAPTION set gets a frame; popups and the rest get none.
    if ((style & WS_CAPTION) != WS_CAPTION) return RECT{};
    // With SDL the frame is what the window manager reports for the main window, or nothing when
    // it cannot say.
    if (GetVideoBackend() == VideoBackend::Sdl)
    {
        HWND main = MainWindowHandle();
        int top = 0, left = 0, bottom = 0, right = 0;
        if (main && main->NativeHandle() && SdlFrameSize(main->NativeHandle(), top, left, bottom, right))
            return RECT{left, top, right, bottom};
        return RECT{};
    }
    // For example, a headless captionHeight of 20 gives left 4, top 24, right 4, bottom 4.
    const int caption = HeadlessDisplay().captionHeight;
    return RECT{kHeadlessBorder, kHeadlessBorder + caption, kHeadlessBorder, kHeadlessBorder};
}

bool Headless()
{
    return GetVideoBackend() == VideoBackend::Headless;
}

// Width and height are read from the right and bottom of the client rect.
void ClientSize(const Window& window, int& width, int& height)
{
    RECT r;
    window.GetClientRect(r);
    width = r.right;
    height = r.bottom;
}

// The subtraction wraps, so the compare still works across the tick counter's overflow. For
// example, now = 5 and nextDue = 0xFFFFFFF0 give 21, which is due. The next due time counts from
// now, so a late pump gets no burst of catch-up ticks.
void UpdateTimers()
{
    const uint32_t now = GetTickCount();
    for (TimerRecord& timer : gTimers)
    {
        if (int32_t(now - timer.nextDue) >= 0)
        {
            timer.pending = true;
            timer.nextDue = now + timer.interval;
        }
    }
}

// Both flags are left set until some window exists. When both are set, WM_ENDSESSION is queued
// before WM_CLOSE.
void TakeSignals()
{
    if (!gCloseSignal.load() && !gEndSessionSignal.load()) return;
    HWND target = MainWindowHandle();
    if (!target && !gWindows.empty()) target = gWindows.front()->window.get();
    // A signal that came before any window stays pending until there is one to tell.
    if (!target) return;
    const bool close = gCloseSignal.exchange(false);
    const bool endSession = gEndSessionSignal.exchange(false);
    if (endSession) Append(MakeMsg(target, WM_ENDSESSION, 1, 0));
    if (close) Append(MakeMsg(target, WM_CLOSE, 0, 0));
}

// Each notice is copied to every window, message-only ones included, in creation order.
void TakeBroadcasts()
{
    BroadcastMessage notice;
    while (PeekBroadcastMessage(notice))
    {
        for (auto& record : gWindows)
            Append(MakeMsg(record->window.get(), notice.message, notice.wParam, notice.lParam));
    }
}

// Virtual keys of 256 and above are not tracked.
void NoteKey(const MSG& msg)
{
    if (msg.wParam >= gKeyDown.size()) return;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) gKeyDown[msg.wParam] = true;
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) gKeyDown[msg.wParam] = false;
}

// Minimized and maximized are set together, so at most one is true through the callers here.
void SetMinimized(WindowRecord& record, bool minimized, bool maximized)
{
    record.minimized = minimized;
    record.maximized = maximized;
}

} // namespace

// ---- Internals shared with the SDL event source --------------------------------------------------------------------

HWND MainWindowHandle()
{
    // Message-only windows never count as the main window.
    for (auto& record : gWindows)
        if (!record->messageOnly) return record->window.get();
    return nullptr;
}

HWND WindowFromNative(void* native)
{
    if (!native) return nullptr;
    for (auto& record : gWindows)
        if (record->window->NativeHandle() == native) return record->window.get();
    return nullptr;
}

bool ClassWantsDoubleClicks(HWND window)
{
    WindowRecord* record = Find(window);
    return record && (record->classStyle & CS_DBLCLKS);
}

// The scale is at least 1. The logical and shown sizes are filled in only once the window has a
// positive shown size; otherwise MouseMapping's defaults stand.
MouseMapping MappingOf(HWND window)
{
    MouseMapping mapping;
    if (!window) return mapping;
    mapping.scale = std::max(1, window->Scale());
    mapping.offsetX = window->LetterboxOffset().x;
    mapping.offsetY = window->LetterboxOffset().y;
    if (window->ShownWidth() > 0 && window->ShownHeight() > 0)
    {
        mapping.logicalWidth = window->PictureWidth();
        mapping.logicalHeight = window->PictureHeight();
        mapping.shownWidth = window->ShownWidth();
        mapping.shownHeight = window->ShownHeight();
    }
    return mapping;
}

// Bookkeeping runs before the message is queued, so state such as foreground and position already
// holds when later code reads it, before dispatch.
void QueueOsMessage(const MSG& msg)
{
    WindowRecord* record = Find(msg.hwnd);
    if (IsMessageInput(msg.message)) gLastInputTick = msg.time;
    switch (msg.message)
    {
    case WM_PAINT:
        // Exposes collapse into one WM_PAINT, handed out when nothing else waits.
        if (record) record->needsPaint = true;
        // WM_PAINT never enters the queue. It only raises the flag, and PeekMessage hands it out
        // once nothing queued matches.
        return;
    case WM_SIZE:
        // SIZE_RESTORED, or any other value, clears both flags.
        if (record) SetMinimized(*record, msg.wParam == SIZE_MINIMIZED, msg.wParam == SIZE_MAXIMIZED);
        break;
    case WM_MOVE:
        if (record && !record->messageOnly)
        {
            // The lParam coordinates are signed, so positions left of or above the screen origin
            // are kept.
            WindowAccess::X(*record->window) = GET_X_LPARAM(msg.lParam);
            WindowAccess::Y(*record->window) = GET_Y_LPARAM(msg.lParam);
        }
        break;
    case WM_ACTIVATEAPP:
        // A deactivation clears the foreground only when it names the current foreground window.
        if (msg.wParam)
            gForeground = msg.hwnd;
        else if (gForeground == msg.hwnd)
            gForeground = nullptr;
        break;
    default:
        break;
    }
    Append(msg);
}

// ---- Classes and windows -------------------------------------------------------------------------------------------

bool RegisterClass(const WNDCLASS& windowClass)
{
    // An empty name, a null procedure or a name already registered is refused.
    if (windowClass.className.empty() || !windowClass.lpfnWndProc) return false;
    if (gClasses.count(windowClass.className)) return false;
    gClasses[windowClass.className] = ClassRecord{windowClass.style, windowClass.lpfnWndProc, windowClass.icon};
    return true;
}

// Windows already made keep the procedure and style copied from the class.
bool UnregisterClass(const std::string& className)
{
    return gClasses.erase(className) > 0;
}

// x, y, width and height describe the outer window; the frame is taken off to give the client
// area. For example, headless with a caption of 20, 640x480 at (0,0) gives a 632x452 client at
// (4,24). A window is message-only when it has zero size and no style bit besides WS_VISIBLE.
HWND CreateWindowEx(uint32_t, const std::string& className, const std::string& title, uint32_t style, int x, int y,
                    int width, int height, HWND, void*, void*, void*)
{
    auto cls = gClasses.find(className);
    if (cls == gClasses.end()) return nullptr;
    auto record = std::make_unique<WindowRecord>();
    record->className = className;
    record->proc = cls->second.proc;
    record->classStyle = cls->second.style;
    record->style = style;
    record->messageOnly = width == 0 && height == 0 && (style & ~WS_VISIBLE) == 0;
    if (record->messageOnly)
    {
        record->window = Window::CreateMessageOnly();
    }
    else
    {
        const RECT frame = FrameOf(style);
        record->window = Window::Create(title, x + frame.left, y + frame.top, width - frame.left - frame.right,
                                        height - frame.top - frame.bottom);
        if (!record->window) return nullptr;
        // Every backend answers SIGTERM and SIGINT with an orderly close (settings saved, a recorded demo
        // written), the headless one included: unattended runs are the ones most often ended by a signal.
        InstallCloseSignals();
        if (!Headless())
        {
            if (!gTextInputStarted)
            {
                SdlStartTextInput();
                gTextInputStarted = true;
            }
        }
    }
    HWND handle = record->window.get();
    // The record is in gWindows before Show runs, so anything queued for the new handle finds it.
    gWindows.push_back(std::move(record));
    if ((style & WS_VISIBLE) && !gWindows.back()->messageOnly) handle->Show(true);
    return handle;
}

// WM_DESTROY is sent while the record still exists. Afterwards every queued message, timer,
// capture and foreground reference to the handle is dropped.
bool DestroyWindow(HWND window)
{
    WindowRecord* record = Find(window);
    if (!record) return false;
    if (record->proc) record->proc(window, WM_DESTROY, 0, 0);
    // The procedure may have destroyed it already.
    auto it = std::find_if(gWindows.begin(), gWindows.end(), [&](auto& r) { return r->window.get() == window; });
    // The procedure may have called DestroyWindow itself, which leaves nothing to remove.
    if (it == gWindows.end()) return true;
    {
        std::lock_guard guard(gQueueMutex);
        gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(), [&](const MSG& m) { return m.hwnd == window; }),
                     gQueue.end());
    }
    gTimers.erase(std::remove_if(gTimers.begin(), gTimers.end(), [&](auto& t) { return t.window == window; }),
                  gTimers.end());
    if (gCapture == window) ReleaseCapture();
    if (gForeground == window) gForeground = nullptr;
    // The record is moved out first and destroyed at the end of the function, after it has left
    // gWindows. The Window's destructor thus runs with the list already consistent.
    std::unique_ptr<WindowRecord> dying = std::move(*it);
    gWindows.erase(it);
    return true;
}

bool IsWindow(HWND window)
{
    return Find(window) != nullptr;
}

// Only GWL_USERDATA and GWL_STYLE are kept. Any other index changes nothing and returns 0, as does
// an unknown window.
intptr_t SetWindowLong(HWND window, int index, intptr_t value)
{
    WindowRecord* record = Find(window);
    if (!record) return 0;
    intptr_t old = 0;
    if (index == GWL_USERDATA)
    {
        old = record->userData;
        record->userData = value;
    }
    else if (index == GWL_STYLE)
    {
        old = intptr_t(record->style);
        record->style = uint32_t(value);
    }
    return old;
}

intptr_t GetWindowLong(HWND window, int index)
{
    WindowRecord* record = Find(window);
    if (!record) return 0;
    if (index == GWL_USERDATA) return record->userData;
    if (index == GWL_STYLE) return intptr_t(record->style);
    return 0;
}

// Returns whether the window was visible before. The SDL calls are made only when the window has a
// native handle. Headless, the matching WM_SIZE and WM_ACTIVATEAPP are posted here instead.
bool ShowWindow(HWND window, int command)
{
    WindowRecord* record = Find(window);
    if (!record) return false;
    const bool wasVisible = window->IsVisible();
    if (record->messageOnly) return wasVisible;
    void* native = window->NativeHandle();
    int w = 0, h = 0;
    ClientSize(*window, w, h);
    const bool headless = Headless();
    switch (command)
    {
    case SW_HIDE:
        window->Show(false);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        if (!wasVisible) window->Show(true);
        // Minimizing an already minimized window posts nothing again.
        if (!record->minimized)
        {
            SetMinimized(*record, true, false);
            if (native) SdlMinimize(native);
            if (headless)
            {
                PostState(window, WM_SIZE, SIZE_MINIMIZED, 0);
                // Minimizing the foreground window also takes the foreground away from it, through
                // the posted deactivation.
                if (gForeground == window) PostState(window, WM_ACTIVATEAPP, 0, 0);
            }
        }
        break;
    case SW_SHOWMAXIMIZED:
        if (!wasVisible) window->Show(true);
        if (!record->maximized)
        {
            SetMinimized(*record, false, true);
            if (native) SdlMaximize(native);
            // Maximizing headless does not change the client size. WM_SIZE carries the current
            // size.
            if (headless) PostState(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w, h));
        }
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        if (!wasVisible) window->Show(true);
        if (record->minimized || record->maximized)
        {
            SetMinimized(*record, false, false);
            if (native) SdlRestore(native);
            if (headless) PostState(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
        }
        break;
    default: // SW_SHOW and the rest: show in the current state
        if (!wasVisible) window->Show(true);
        break;
    }
    return wasVisible;
}

// Returns true for any visible-or-not known window, whether or not anything changed. Headless
// activation is posted only for a visible, unminimized window that is not already foreground.
// Posting it sets gForeground at once through QueueOsMessage.
bool SetForegroundWindow(HWND window)
{
    WindowRecord* record = Find(window);
    if (!record || record->messageOnly) return false;
    if (window->NativeHandle()) SdlRaise(window->NativeHandle());
    if (Headless() && gForeground != window && window->IsVisible() && !record->minimized)
        PostState(window, WM_ACTIVATEAPP, 1, 0);
    return true;
}

HWND SetFocus(HWND window)
{
    // The previous foreground window, read before the change.
    HWND previous = gForeground;
    SetForegroundWindow(window);
    return previous;
}

HWND GetForegroundWindow()
{
    return gForeground;
}

bool IsIconic(HWND window)
{
    WindowRecord* record = Find(window);
    return record && record->minimized;
}

// rcNormalPosition is the window's current outer rect, whatever its state.
bool GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    WindowRecord* record = Find(window);
    if (!record || !placement) return false;
    *placement = WINDOWPLACEMENT{};
    placement->showCmd = !window->IsVisible() ? SW_HIDE
                         : record->minimized  ? SW_SHOWMINIMIZED
                         : record->maximized  ? SW_SHOWMAXIMIZED
                                              : SW_SHOWNORMAL;
    GetWindowRect(window, &placement->rcNormalPosition);
    return true;
}

bool GetClientRect(HWND window, RECT* rect)
{
    if (!Find(window) || !rect) return false;
    window->GetClientRect(*rect);
    return true;
}

bool ClientToScreen(HWND window, POINT* point)
{
    if (!Find(window) || !point) return false;
    window->ClientToScreen(*point);
    return true;
}

bool ScreenToClient(HWND window, POINT* point)
{
    if (!Find(window) || !point) return false;
    // The client origin on screen is subtracted from the point.
    POINT origin;
    window->ClientToScreen(origin);
    point->x -= origin.x;
    point->y -= origin.y;
    return true;
}

// The outer rect is the client area grown by the style's frame. Message-only windows have no
// frame.
bool GetWindowRect(HWND window, RECT* rect)
{
    WindowRecord* record = Find(window);
    if (!record || !rect) return false;
    POINT origin;
    window->ClientToScreen(origin);
    RECT client;
    window->GetClientRect(client);
    const RECT frame = record->messageOnly ? RECT{} : FrameOf(record->style);
    *rect = RECT{origin.x - frame.left, origin.y - frame.top, origin.x + client.right + frame.right,
                 origin.y + client.bottom + frame.bottom};
    return true;
}

// The menu flag and extended style are not looked at.
bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool, uint32_t)
{
    if (!rect) return false;
    const RECT frame = FrameOf(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return true;
}

// Coordinates are for the outer window. SWP_NOMOVE and SWP_NOSIZE keep the current outer position
// or size, and the other flags and the z-order handle are not used. WM_MOVE is posted only when
// the client origin has actually moved; no WM_SIZE is posted here.
bool SetWindowPos(HWND window, HWND, int x, int y, int width, int height, uint32_t flags)
{
    WindowRecord* record = Find(window);
    if (!record) return false;
    if (record->messageOnly) return true;
    RECT outer;
    GetWindowRect(window, &outer);
    if (flags & SWP_NOMOVE)
    {
        x = outer.left;
        y = outer.top;
    }
    if (flags & SWP_NOSIZE)
    {
        width = outer.right - outer.left;
        height = outer.bottom - outer.top;
    }
    const RECT frame = FrameOf(record->style);
    POINT before;
    window->ClientToScreen(before);
    window->MoveClient(x + frame.left, y + frame.top, width - frame.left - frame.right,
                       height - frame.top - frame.bottom);
    POINT after;
    window->ClientToScreen(after);
    if (after.x != before.x || after.y != before.y) PostState(window, WM_MOVE, 0, MAKELPARAM(after.x, after.y));
    return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint)
{
    const bool ok = SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (ok && repaint) InvalidateRect(window, nullptr, false);
    return ok;
}

bool SetWindowText(HWND window, const std::string& title)
{
    if (!Find(window)) return false;
    if (window->NativeHandle()) SdlSetTitle(window->NativeHandle(), title.c_str());
    return true;
}

bool SetWindowIcon(HWND window, const uint32_t* argb, int width, int height)
{
    // The icon must be between 1 and 1024 pixels on each side.
    if (!Find(window) || !argb || width <= 0 || height <= 0 || width > 1024 || height > 1024) return false;
    if (window->NativeHandle()) SdlSetIcon(window->NativeHandle(), argb, width, height);
    return true;
}

// The "device context" handed back is the window itself, and the paint rect is always the whole
// client area. The paint flag is cleared, so invalidations made during painting raise it again.
void* BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    WindowRecord* record = Find(window);
    if (!record) return nullptr;
    record->needsPaint = false;
    if (paint)
    {
        *paint = PAINTSTRUCT{};
        paint->hdc = window;
        window->GetClientRect(paint->rcPaint);
    }
    return window;
}

bool EndPaint(HWND window, const PAINTSTRUCT*)
{
    return Find(window) != nullptr;
}

// The rect and erase flag are ignored; the whole window is marked.
bool InvalidateRect(HWND window, const RECT*, bool)
{
    WindowRecord* record = Find(window);
    if (!record) return false;
    record->needsPaint = true;
    return true;
}

// Walks a snapshot of the handles, skipping any window destroyed by an earlier callback, and stops
// at the first callback that returns false.
bool EnumWindows(WNDENUMPROC callback, LPARAM lParam)
{
    if (!callback) return false;
    std::vector<HWND> handles;
    for (auto& record : gWindows) handles.push_back(record->window.get());
    for (HWND handle : handles)
        if (Find(handle) && !callback(handle, lParam)) return false;
    return true;
}

// ---- Timers --------------------------------------------------------------------------------------------------------

uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t intervalMs, void*)
{
    if (!Find(window)) return 0;
    // Intervals below 10 ms become 10. Setting an existing (window, id) again restarts it and
    // drops any pending tick.
    intervalMs = std::max<uint32_t>(intervalMs, 10);
    const uint32_t due = GetTickCount() + intervalMs;
    for (TimerRecord& timer : gTimers)
    {
        if (timer.window == window && timer.id == id)
        {
            timer = TimerRecord{window, id, intervalMs, due, false};
            return id;
        }
    }
    gTimers.push_back(TimerRecord{window, id, intervalMs, due, false});
    return id;
}

bool KillTimer(HWND window, uintptr_t id)
{
    auto it = std::find_if(gTimers.begin(), gTimers.end(), [&](auto& t) { return t.window == window && t.id == id; });
    if (it == gTimers.end()) return false;
    gTimers.erase(it);
    return true;
}

// ---- The pump ------------------------------------------------------------------------------------------------------

bool PeekMessage(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax, uint32_t removeFlags)
{
    // Order of delivery: the first queued message that matches, then one paint, then one timer
    // tick. Paints and ticks therefore wait behind all queued messages of the same filter. Signals
    // and timers are looked at on every call; broadcasts only when askOs is true.
    if (!msg) return false;
    // The other instances' sockets are read when the window system is asked: at most every few milliseconds.
    bool askOs = true;
    if (!Headless())
    {
        PumpPendingPresents();
        askOs = SdlPollEvents();
    }
    TakeSignals();
    if (askOs) TakeBroadcasts();
    UpdateTimers();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    {
        std::lock_guard guard(gQueueMutex);
        for (auto it = gQueue.begin(); it != gQueue.end(); ++it)
        {
            // Messages skipped by the filter stay in place, in order, for a later call.
            if (!Matches(*it, window, filterMin, filterMax)) continue;
            *msg = *it;
            if (remove)
            {
                gQueue.erase(it);
                // Key state changes only when a key message is removed, not when it is only
                // peeked.
                NoteKey(*msg);
            }
            return true;
        }
    }
    for (auto& record : gWindows)
    {
        // Paints come in window creation order, one per call.
        MSG paint = MakeMsg(record->window.get(), WM_PAINT, 0, 0);
        if (!record->needsPaint || !Matches(paint, window, filterMin, filterMax)) continue;
        paint.pt = CurrentCursor();
        *msg = paint;
        if (remove) record->needsPaint = false;
        return true;
    }
    for (TimerRecord& timer : gTimers)
    {
        MSG tick = MakeMsg(timer.window, WM_TIMER, timer.id, 0);
        if (!timer.pending || !Matches(tick, window, filterMin, filterMax)) continue;
        tick.pt = CurrentCursor();
        *msg = tick;
        if (remove) timer.pending = false;
        return true;
    }
    return false;
}

// Only control characters and Alt shortcuts are made here. Backspace, Tab, Enter and Escape give
// their own code; Ctrl+letter gives 1..26 (Ctrl+C gives 3). With Alt, a letter gives lower case
// (Alt+F gives 'f'), and digits and Enter give themselves as WM_SYSCHAR. The result goes to the
// front of the queue, to be the next message taken.
bool TranslateMessage(const MSG* msg)
{
    if (!msg) return false;
    const uint32_t vk = uint32_t(msg->wParam);
    int character = 0;
    uint32_t message = WM_CHAR;
    if (msg->message == WM_KEYDOWN)
    {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
            character = int(vk);
        else if (control && vk >= 'A' && vk <= 'Z')
            character = int(vk - 'A' + 1);
    }
    else if (msg->message == WM_SYSKEYDOWN)
    {
        message = WM_SYSCHAR;
        if (vk >= 'A' && vk <= 'Z')
            character = int(vk - 'A' + 'a');
        else if ((vk >= '0' && vk <= '9') || vk == VK_RETURN)
            character = int(vk);
    }
    if (character == 0) return false;
    MSG translated = *msg;
    translated.message = message;
    translated.wParam = WPARAM(character);
    Append(translated, true);
    return true;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg) return 0;
    WindowRecord* record = Find(msg->hwnd);
    // An unknown window, or one without a procedure, gets 0 without any call.
    if (!record || !record->proc) return 0;
    return record->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// With HWND_BROADCAST, ids of 0xC000 and above go through the instance channel; lower ids are
// queued once for every window. A null window is queued as a message with no window. Only a post
// from another thread, while the main thread waits, wakes that wait.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST)
    {
        // A registered message travels through the instance channel, which also brings it back to our own windows.
        if (message >= 0xC000) return PostBroadcastMessage(message, wParam, lParam);
        for (auto& record : gWindows) Append(MakeMsg(record->window.get(), message, wParam, lParam));
        return true;
    }
    if (window && !Find(window)) return false;
    Append(MakeMsg(window, message, wParam, lParam));
    if (gMainWaiting.load() && !IsMainThread()) SdlWakeWaiter();
    return true;
}

// Calls the procedure at once, bypassing the queue, the filters and the key state.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = MakeMsg(window, message, wParam, lParam);
    return DispatchMessage(&msg);
}

// Alt+F4 and SC_CLOSE both post WM_CLOSE, which destroys the window when it is not handled.
// WM_ERASEBKGND answers 1, as if erased. WM_PAINT clears the flag, so an unhandled paint is not
// handed out again forever.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (WindowRecord* record = Find(window)) record->needsPaint = false;
        return 0;
    default:
        return 0;
    }
}

size_t PendingMessageCount()
{
    std::lock_guard guard(gQueueMutex);
    return gQueue.size();
}

// With a manual clock or headless, this only sleeps.
void MsgWaitForInput(uint32_t ms)
{
    if (ms == 0) return;
    if (IsManualClock() || Headless())
    {
        Sleep(ms);
        return;
    }
    // The flag goes up before the queue is looked at. A post from another thread made after that
    // check therefore calls SdlWakeWaiter.
    gMainWaiting.store(true);
    // Looked at once the flag is up: a post from another thread either is seen here or wakes the wait.
    if (PendingMessageCount() == 0 && !SdlWaitEvents(ms)) Sleep(ms);
    gMainWaiting.store(false);
}

// Milliseconds until the nearest timer falls due: 0 when one is overdue, UINT32_MAX when there is
// none. The one (exceptWindow, exceptId) timer is left out; a null exceptWindow leaves out
// nothing.
uint32_t TimeToNextTimer(HWND exceptWindow, uintptr_t exceptId)
{
    const uint32_t now = GetTickCount();
    uint32_t next = UINT32_MAX;
    for (const TimerRecord& timer : gTimers)
        if (!exceptWindow || timer.window != exceptWindow || timer.id != exceptId)
            next = std::min(next, uint32_t(std::max<int32_t>(0, int32_t(timer.nextDue - now))));
    return next;
}

// A key held down gives the high bit, so the result is negative; anything else gives 0.
int16_t GetKeyState(uint32_t vk)
{
    if (vk >= gKeyDown.size()) return 0;
    return gKeyDown[vk] ? int16_t(0x8000) : int16_t(0);
}

uint32_t GetLastInputTick()
{
    return gLastInputTick;
}

// ---- Pointer and capture -------------------------------------------------------------------------------------------

HWND SetCapture(HWND window)
{
    // Returns the previous capture window. An unknown window leaves the capture as it was.
    HWND previous = gCapture;
    if (!Find(window)) return previous;
    gCapture = window;
    if (window->NativeHandle()) SdlCaptureMouse(true);
    return previous;
}

bool ReleaseCapture()
{
    if (gCapture && gCapture->NativeHandle()) SdlCaptureMouse(false);
    gCapture = nullptr;
    return true;
}

HWND GetCapture()
{
    return gCapture;
}

// Headless, this is the stored pointer. With SDL, a pointer over the main window is mapped from
// window pixels to the logical picture and then to the screen; elsewhere, it is the global pointer
// position.
bool GetCursorPos(POINT* point)
{
    if (!point) return false;
    if (Headless())
    {
        *point = LoadHeadlessCursor();
        return true;
    }
    HWND main = MainWindowHandle();
    int x = 0, y = 0;
    if (main && main->NativeHandle() && SdlPointerOver(main->NativeHandle(), x, y))
    {
        POINT p = MapWindowToLogical(x, y, MappingOf(main));
        main->ClientToScreen(p);
        *point = p;
        return true;
    }
    SdlGlobalPointer(x, y);
    *point = POINT{x, y};
    return true;
}

// Only the headless pointer can be read from any thread, since it is one atomic; with SDL this
// returns false.
bool GetCursorPosAsync(POINT* point)
{
    if (!point || !Headless()) return false;
    *point = LoadHeadlessCursor();
    return true;
}

// Only the main window is ever found. The pointer has to be over it, and the point has to fall
// inside its client rect.
HWND WindowFromPoint(POINT point)
{
    HWND main = MainWindowHandle();
    if (!main || !main->IsVisible()) return nullptr;
    bool over = gHeadlessOverWindow;
    if (!Headless())
    {
        int x = 0, y = 0;
        over = main->NativeHandle() && SdlPointerOver(main->NativeHandle(), x, y);
    }
    if (!over) return nullptr;
    POINT origin;
    main->ClientToScreen(origin);
    RECT client;
    main->GetClientRect(client);
    const int cx = point.x - origin.x;
    const int cy = point.y - origin.y;
    if (cx < 0 || cy < 0 || cx >= client.right || cy >= client.bottom) return nullptr;
    return main;
}

// ---- Signals -------------------------------------------------------------------------------------------------------

void InstallCloseSignals()
{
    // A write to a connection whose other end has gone (the X server's, most of all) must fail with EPIPE, which
    // the code that writes handles (the lost display is told and the settings saved), not end the process
    // without a word. Left ignored for the rest of the run.
    std::signal(SIGPIPE, SIG_IGN);
    if (gSignalsInstalled) return;
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &gOldTerm);
    sigaction(SIGINT, &action, &gOldInt);
    action.sa_handler = OnHangupSignal;
    sigaction(SIGHUP, &action, &gOldHup);
    gSignalsInstalled = true;
}

bool CloseSignalPending()
{
    return gCloseSignal.load() || gEndSessionSignal.load();
}

namespace
{
void RemoveCloseSignals()
{
    // Puts back the actions saved by InstallCloseSignals; SIGPIPE stays ignored.
    if (!gSignalsInstalled) return;
    sigaction(SIGTERM, &gOldTerm, nullptr);
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGHUP, &gOldHup, nullptr);
    gSignalsInstalled = false;
}
} // namespace

// ---- Headless controls ---------------------------------------------------------------------------------------------

void ResetWindowLayer()
{
    // Windows are dropped newest first and without WM_DESTROY. Every table, flag and signal
    // handler is then returned to its starting state.
    while (!gWindows.empty())
    {
        std::unique_ptr<WindowRecord> dying = std::move(gWindows.back());
        gWindows.pop_back();
    }
    gClasses.clear();
    gTimers.clear();
    {
        std::lock_guard guard(gQueueMutex);
        gQueue.clear();
    }
    gKeyDown.fill(false);
    gCapture = nullptr;
    gForeground = nullptr;
    gLastInputTick = 0;
    StoreHeadlessCursor(POINT{});
    gHeadlessOverWindow = false;
    RemoveCloseSignals();
    gCloseSignal.store(false);
    gEndSessionSignal.store(false);
    ResetCursors();
    ResetDesktop();
}

void InjectMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = MakeMsg(window, message, wParam, lParam);
    // A mouse message moves the headless pointer to its position, given in client coordinates. It
    // counts as over the window only inside the client rect; for example (-1, 10) is outside.
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONUP && window)
    {
        // The pointer is where the mouse message says; over the window when inside its client area.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        window->ClientToScreen(p);
        StoreHeadlessCursor(p);
        RECT client;
        window->GetClientRect(client);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        gHeadlessOverWindow = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
    }
    msg.pt = CurrentCursor();
    QueueOsMessage(msg);
}

// Same bookkeeping and messages as a headless ShowWindow, but without showing the window or making
// any native call.
void InjectMinimize(HWND window)
{
    WindowRecord* record = Find(window);
    if (!record || record->minimized) return;
    SetMinimized(*record, true, false);
    PostState(window, WM_SIZE, SIZE_MINIMIZED, 0);
    if (gForeground == window) PostState(window, WM_ACTIVATEAPP, 0, 0);
}

void InjectMaximize(HWND window)
{
    WindowRecord* record = Find(window);
    if (!record || record->maximized) return;
    int w = 0, h = 0;
    ClientSize(*window, w, h);
    SetMinimized(*record, false, true);
    PostState(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w, h));
}

void InjectRestore(HWND window)
{
    WindowRecord* record = Find(window);
    if (!record || (!record->minimized && !record->maximized)) return;
    int w = 0, h = 0;
    ClientSize(*window, w, h);
    SetMinimized(*record, false, false);
    PostState(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
}

void InjectFocus(HWND window, bool gained)
{
    if (!Find(window)) return;
    // Posts nothing when the window already has, or already lacks, the foreground.
    if (gained == (gForeground == window)) return;
    PostState(window, WM_ACTIVATEAPP, gained ? 1 : 0, 0);
}

void InjectMove(HWND window, int clientX, int clientY)
{
    if (!Find(window)) return;
    // The position given is the client origin on screen. QueueOsMessage stores it into the window
    // as the message is queued.
    PostState(window, WM_MOVE, 0, MAKELPARAM(clientX, clientY));
}

void InjectExpose(HWND window)
{
    // Like a real expose, repeats fold into a single WM_PAINT.
    InvalidateRect(window, nullptr, false);
}

void InjectClose(HWND window)
{
    if (!Find(window)) return;
    PostState(window, WM_CLOSE, 0, 0);
}

void InjectDisplayChange()
{
    HWND main = MainWindowHandle();
    if (!main) return;
    PostState(main, WM_DISPLAYCHANGE, 32, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

// Sets where the headless pointer is, and whether it counts as over the main window, without
// queuing any message.
void SetHeadlessCursor(POINT screen, bool overWindow)
{
    StoreHeadlessCursor(screen);
    gHeadlessOverWindow = overWindow;
}

} // namespace Platform
