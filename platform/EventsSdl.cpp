// The SDL event source: SDL events into neutral records and on into the queue, key codes into virtual keys, and
// the window and pointer calls the window layer makes of SDL.
#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/Events.h"
#include "platform/SurfacesInternal.h"
#include "platform/Threads.h"
#include "platform/WindowLayerInternal.h"

namespace Platform
{

namespace
{

// When the window system was last asked for events, in microseconds of the steady clock, and how often a busy loop
// (one that does not wait between passes) asks at most.
std::atomic<int64_t> gLastPump{0};
// When SDL's pump last ran for real; a quiet wait counts as asking the connection (gLastPump) but runs no pump.
std::atomic<int64_t> gLastRealPump{0};
// When a wait last found the server with something to say (main thread only).
int64_t gLastServerWord = 0;
std::atomic<uint64_t> gPumpRuns{0};
std::atomic<uint64_t> gWaitFlushes{0};
constexpr int64_t kPumpIntervalUs = 4000;
// How often a loop that waits between its passes, and is not woken by the window system, still runs SDL's pump:
// for a second after the server last had something to say (SDL finishes some of what an event started only at a
// later pump: a change of focus is told 200 ms after it came), then once a second. A still screen's pump is most
// of the cost of its wake-ups beyond the wake itself.
constexpr int64_t kQuietPumpIntervalUs = 100000;
constexpr int64_t kSilentPumpIntervalUs = 1000000;
constexpr int64_t kSilenceUs = 1000000;

// The wait on an X11 connection, made here rather than by SDL: SDL's wait asks the server twice over before it
// sleeps and once more after (over a dozen failed socket reads a wake, most of an idle wake's cost), where the
// main loop has just asked. The wait looks at what SDL and Xlib already hold, sleeps in poll() on the connection
// and on a wake-up descriptor, and asks the server only when the connection has something to read.
int64_t MicrosecondsNow();

struct X11Wait
{
    void* display = nullptr; // null: SDL's own wait is used
    int socket = -1;
    int (*flush)(void*) = nullptr;
    int (*eventsQueued)(void*, int) = nullptr;
    unsigned long (*nextRequest)(void*) = nullptr;
};
X11Wait gX11Wait;
// The number the connection's next request was to have when it was last flushed (main thread only). A flush also
// reads what the server sent into Xlib's queue, so while no request has been made since, there is nothing to send
// and nothing read but not yet queued (the connection is read only around a request), and a wait need not flush.
unsigned long gFlushedBeforeRequest = 0;
void* gFlushedDisplay = nullptr;
// Written by SdlWakeWaiter from any thread; created by the main thread before its first own wait.
std::atomic<int> gWakeFd{-1};

bool FindX11Connection()
{
    struct Xlib
    {
        int (*number)(void*) = nullptr;
        int (*flush)(void*) = nullptr;
        int (*eventsQueued)(void*, int) = nullptr;
        unsigned long (*nextRequest)(void*) = nullptr;
    };
    // The library the video driver loaded; nothing is loaded here that is not already in the process.
    static const Xlib xlib = []
    {
        Xlib found;
        void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!library) return found;
        found.number = reinterpret_cast<int (*)(void*)>(::dlsym(library, "XConnectionNumber"));
        found.flush = reinterpret_cast<int (*)(void*)>(::dlsym(library, "XFlush"));
        found.eventsQueued = reinterpret_cast<int (*)(void*, int)>(::dlsym(library, "XEventsQueued"));
        found.nextRequest = reinterpret_cast<unsigned long (*)(void*)>(::dlsym(library, "XNextRequest"));
        ::dlclose(library);
        return found;
    }();
    gX11Wait = X11Wait{};
    // The connection the program's windows were made on (none under another window system).
    void* display = WatchedX11Display();
    if (!display || !xlib.number || !xlib.flush || !xlib.eventsQueued || !xlib.nextRequest) return false;
    if (gWakeFd.load() < 0)
    {
        const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0) return false;
        gWakeFd.store(fd);
    }
    gX11Wait = X11Wait{display, xlib.number(display), xlib.flush, xlib.eventsQueued, xlib.nextRequest};
    return gX11Wait.socket >= 0;
}

// SDL's pump, noted as run.
void RunSdlPump()
{
    SDL_PumpEvents();
    gLastRealPump.store(MicrosecondsNow(), std::memory_order_relaxed);
    gPumpRuns.fetch_add(1, std::memory_order_relaxed);
}

// Waits on the X11 connection; the caller has made sure it is there.
void WaitOnX11(uint32_t ms)
{
    // Xlib's QueuedAlready: what it has read but not yet handed on, asked without touching the socket.
    constexpr int kQueuedAlready = 0;
    void* display = gX11Wait.display;
    // SDL's pump does more than read the connection (key repeat, the screen saver's suspension): a still screen
    // that wakes often without input still has it run now and then, as SDL's own wait would have.
    const int64_t now = MicrosecondsNow();
    const int64_t interval = now - gLastServerWord < kSilenceUs ? kQuietPumpIntervalUs : kSilentPumpIntervalUs;
    if (now - gLastRealPump.load(std::memory_order_relaxed) >= interval) RunSdlPump();
    // Requests still in Xlib's buffer go out before the sleep, as the server's answer may be what ends it. The
    // flush also takes into Xlib's queue the events the connection read during round trips since the last pump:
    // poll() would not see those. Both can only be there after a request since the last flush (a present's own).
    if (gFlushedDisplay != display || gX11Wait.nextRequest(display) != gFlushedBeforeRequest)
    {
        gX11Wait.flush(display);
        NoteX11Flushed(display);
        gWaitFlushes.fetch_add(1, std::memory_order_relaxed);
    }
    // An event already read (by SDL's pump or by a round trip since) would not wake poll(): taken without waiting.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || gX11Wait.eventsQueued(display, kQueuedAlready) > 0)
    {
        gLastServerWord = MicrosecondsNow();
        RunSdlPump();
        gLastPump.store(MicrosecondsNow(), std::memory_order_relaxed);
        return;
    }
    const int wakeFd = gWakeFd.load();
    pollfd watch[2] = {{gX11Wait.socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready;
    do ready = ::poll(watch, 2, int(std::min<uint32_t>(ms, INT32_MAX)));
    while (ready < 0 && errno == EINTR);
    if (watch[1].revents & POLLIN)
    {
        uint64_t count;
        while (::read(wakeFd, &count, sizeof count) > 0)
        {
        }
    }
    // The connection had something to say (or broke, which the pump reports through Xlib's handler). A quiet
    // connection was asked by the poll itself.
    if (ready > 0 && watch[0].revents != 0)
    {
        gLastServerWord = MicrosecondsNow();
        RunSdlPump();
    }
    gLastPump.store(MicrosecondsNow(), std::memory_order_relaxed);
}

int64_t MicrosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool VideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

uint32_t Modifiers(uint16_t mod)
{
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= kModShift;
    if (mod & KMOD_CTRL) bits |= kModCtrl;
    if (mod & KMOD_ALT) bits |= kModAlt;
    return bits;
}

uint32_t HeldButtons(uint32_t sdlState)
{
    uint32_t keys = 0;
    if (sdlState & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (sdlState & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (sdlState & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    return keys;
}

MouseButton ButtonOf(uint8_t button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return MouseButton::Left;
    case SDL_BUTTON_MIDDLE:
        return MouseButton::Middle;
    case SDL_BUTTON_RIGHT:
        return MouseButton::Right;
    default:
        return MouseButton::Other;
    }
}

HWND TargetOf(uint32_t windowId)
{
    HWND window = WindowFromNative(SDL_GetWindowFromID(windowId));
    return window ? window : MainWindowHandle();
}

// One SDL event as a record for its window; false when it means nothing to the application.
bool ToRecord(const SDL_Event& e, InputEvent& event, HWND& window)
{
    window = MainWindowHandle();
    switch (e.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        window = TargetOf(e.key.windowID);
        event.type = e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
        event.key = e.key.keysym.sym;
        event.scanCode = uint32_t(e.key.keysym.scancode);
        event.modifiers = Modifiers(e.key.keysym.mod);
        event.repeat = e.key.repeat != 0;
        return true;
    case SDL_TEXTINPUT:
        window = TargetOf(e.text.windowID);
        event.type = InputEventType::Text;
        event.text = e.text.text;
        event.modifiers = Modifiers(uint16_t(SDL_GetModState()));
        return true;
    case SDL_MOUSEMOTION:
        window = TargetOf(e.motion.windowID);
        event.type = InputEventType::MouseMove;
        event.x = e.motion.x;
        event.y = e.motion.y;
        event.buttonsHeld = HeldButtons(e.motion.state);
        event.modifiers = Modifiers(uint16_t(SDL_GetModState()));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        window = TargetOf(e.button.windowID);
        event.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::MouseDown : InputEventType::MouseUp;
        event.button = ButtonOf(e.button.button);
        event.clicks = e.button.clicks;
        event.x = e.button.x;
        event.y = e.button.y;
        event.buttonsHeld = HeldButtons(SDL_GetMouseState(nullptr, nullptr));
        event.modifiers = Modifiers(uint16_t(SDL_GetModState()));
        return true;
    case SDL_MOUSEWHEEL:
        window = TargetOf(e.wheel.windowID);
        event.type = InputEventType::Wheel;
        event.wheel = e.wheel.y;
        event.flipped = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
        event.x = e.wheel.mouseX;
        event.y = e.wheel.mouseY;
        event.buttonsHeld = HeldButtons(SDL_GetMouseState(nullptr, nullptr));
        event.modifiers = Modifiers(uint16_t(SDL_GetModState()));
        return true;
    case SDL_QUIT:
        event.type = InputEventType::Quit;
        return true;
    case SDL_DISPLAYEVENT:
    case SDL_RENDER_DEVICE_RESET:
        event.type = InputEventType::DisplayChanged;
        return true;
    case SDL_RENDER_TARGETS_RESET:
        event.type = InputEventType::Exposed;
        SdlWindowExposed();
        return true;
    case SDL_WINDOWEVENT:
        window = WindowFromNative(SDL_GetWindowFromID(e.window.windowID));
        switch (e.window.event)
        {
        case SDL_WINDOWEVENT_MOVED:
        {
            event.type = InputEventType::Moved;
            // The client area must stay on the desktop, as the window object keeps it.
            const DesktopInfo desktop = SdlQueryDesktop();
            RECT client;
            if (window) window->GetClientRect(client);
            event.x = std::clamp(e.window.data1, 0, std::max(0, desktop.width - client.right));
            event.y = std::clamp(e.window.data2, 0, std::max(0, desktop.height - client.bottom));
            return true;
        }
        case SDL_WINDOWEVENT_RESTORED:
            event.type = InputEventType::Restored;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            event.type = InputEventType::Minimized;
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            event.type = InputEventType::Maximized;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            event.type = InputEventType::Exposed;
            SdlWindowExposed();
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            event.type = InputEventType::CloseWindow;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.type = InputEventType::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event.type = InputEventType::FocusLost;
            return true;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            event.type = InputEventType::DisplayChanged;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            event.type = InputEventType::Leave;
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

} // namespace

void NoteX11Flushed(void* display)
{
    if (!IsMainThread() || !gX11Wait.nextRequest) return;
    gFlushedDisplay = display;
    gFlushedBeforeRequest = gX11Wait.nextRequest(display);
}

uint32_t VirtualKeyFromSdlKey(int32_t key)
{
    if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return uint32_t('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + uint32_t(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + uint32_t(key - SDLK_KP_1);
    switch (key)
    {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDLK_SCROLLLOCK:
        return VK_SCROLL;
    // Punctuation keys of a US layout.
    case SDLK_SEMICOLON:
        return 0xBA;
    case SDLK_EQUALS:
        return 0xBB;
    case SDLK_COMMA:
        return 0xBC;
    case SDLK_MINUS:
        return 0xBD;
    case SDLK_PERIOD:
        return 0xBE;
    case SDLK_SLASH:
        return 0xBF;
    case SDLK_BACKQUOTE:
        return 0xC0;
    case SDLK_LEFTBRACKET:
        return 0xDB;
    case SDLK_BACKSLASH:
        return 0xDC;
    case SDLK_RIGHTBRACKET:
        return 0xDD;
    case SDLK_QUOTE:
        return 0xDE;
    default:
        return 0;
    }
}

int32_t SdlKeyFromName(const std::string& name)
{
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    return key == SDLK_UNKNOWN ? 0 : int32_t(key);
}

bool SdlPollEvents()
{
    if (!VideoRunning()) return true;
    // A broken connection another thread came across ends the program here, before the next call to the server.
    EndIfDisplayLost();
    // Asking the window system is several system calls, and the main loop peeks many times in a row: it is asked
    // at most every kPumpIntervalUs, and a wait on the connection counts as asking, so a loop that waits between
    // its passes asks about once per wake. What SDL has already queued is taken every time.
    const int64_t now = MicrosecondsNow();
    int64_t last = gLastPump.load(std::memory_order_relaxed);
    const bool ask =
        now - last >= kPumpIntervalUs && gLastPump.compare_exchange_strong(last, now, std::memory_order_relaxed);
    if (ask) RunSdlPump();
    SDL_Event e;
    std::vector<MSG> messages;
    // The window was destroyed from outside (a forced close): the program leaves as when asked to close.
    static bool closeSent = false;
    if (!closeSent && WindowDestroyedFromOutside())
        if (HWND main = MainWindowHandle())
        {
            closeSent = true;
            InputEvent event;
            event.type = InputEventType::CloseWindow;
            TranslateInputEvent(event, main, MappingOf(main), ClassWantsDoubleClicks(main), messages);
            for (const MSG& msg : messages) QueueOsMessage(msg);
            messages.clear();
        }
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    {
        InputEvent event;
        HWND window = nullptr;
        if (!ToRecord(e, event, window) || !window) continue;
        messages.clear();
        TranslateInputEvent(event, window, MappingOf(window), ClassWantsDoubleClicks(window), messages);
        for (const MSG& msg : messages) QueueOsMessage(msg);
    }
    return ask;
}

bool SdlWaitEvents(uint32_t ms)
{
    if (!VideoRunning() || !IsMainThread()) return false;
    // Without a window SDL would wait by polling every millisecond.
    HWND main = MainWindowHandle();
    if (!main || !main->NativeHandle()) return false;
    EndIfDisplayLost();
    if (FindX11Connection())
    {
        WaitOnX11(ms);
        return true;
    }
    // SDL pumps on entry and whenever the connection wakes it, then waits in poll() on the connection's socket;
    // a null event leaves what arrived in SDL's queue for SdlPollEvents.
    SDL_WaitEventTimeout(nullptr, int(std::min<uint32_t>(ms, INT32_MAX)));
    gLastPump.store(MicrosecondsNow(), std::memory_order_relaxed);
    return true;
}

uint64_t SdlPumpRuns()
{
    return gPumpRuns.load(std::memory_order_relaxed);
}

uint64_t SdlWaitFlushes()
{
    return gWaitFlushes.load(std::memory_order_relaxed);
}

void SdlWakeWaiter()
{
    if (!VideoRunning()) return;
    // An event of no meaning to the application (it is dropped when read): SDL wakes a waiting thread for it.
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
    // The main thread's own wait on the connection: it sees the event above if it looks after the push, and the
    // descriptor ends its sleep if it looked before.
    const int fd = gWakeFd.load();
    if (fd >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
}

bool SdlPointerOver(void* native, int& x, int& y)
{
    if (!VideoRunning() || !native || SDL_GetMouseFocus() != static_cast<SDL_Window*>(native)) return false;
    SDL_GetMouseState(&x, &y);
    return true;
}

void SdlGlobalPointer(int& x, int& y)
{
    x = y = 0;
    if (VideoRunning()) SDL_GetGlobalMouseState(&x, &y);
}

void SdlCaptureMouse(bool capture)
{
    if (VideoRunning()) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void SdlStartTextInput()
{
    if (VideoRunning()) SDL_StartTextInput();
}

void SdlMinimize(void* native)
{
    if (native) SDL_MinimizeWindow(static_cast<SDL_Window*>(native));
}

void SdlMaximize(void* native)
{
    if (native) SDL_MaximizeWindow(static_cast<SDL_Window*>(native));
}

void SdlRestore(void* native)
{
    if (native) SDL_RestoreWindow(static_cast<SDL_Window*>(native));
}

void SdlRaise(void* native)
{
    if (native) SDL_RaiseWindow(static_cast<SDL_Window*>(native));
}

void SdlSetTitle(void* native, const char* title)
{
    if (native) SDL_SetWindowTitle(static_cast<SDL_Window*>(native), title);
}

void SdlSetIcon(void* native, const uint32_t* argb, int width, int height)
{
    if (!native) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(static_cast<SDL_Window*>(native), surface);
    SDL_FreeSurface(surface);
}

bool SdlFrameSize(void* native, int& top, int& left, int& bottom, int& right)
{
    top = left = bottom = right = 0;
    if (!native) return false;
    return SDL_GetWindowBordersSize(static_cast<SDL_Window*>(native), &top, &left, &bottom, &right) == 0;
}

} // namespace Platform
