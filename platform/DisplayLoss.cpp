// The end of the program when its connection to the X server breaks: our own Xlib I/O error handler.
//
// Xlib's default handler prints a line and calls exit(); the exit handlers then destroy the windows on the dead
// connection, which never returns. Ours ends the process itself: the program's handler saves what it can (files
// only), then _Exit, so nothing of the window system runs after the connection is gone.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Crash.h"
#include "platform/SurfacesInternal.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace Platform
{

namespace
{
std::atomic<void (*)(const std::string&)> gHandler{nullptr};
std::atomic<bool> gLost{false};
std::atomic<bool> gEnding{false};

std::string LostMessage()
{
    const char* name = std::getenv("DISPLAY");
    return "The connection to the display " + std::string(name && *name ? name : "(unknown)") +
           " was lost (the X server ended or cannot be reached), so the game has to close.";
}

// The socket of the connection the windows live on (-1 while unknown), and the lost-display line, written out
// beforehand for the crash handler, which may not format anything.
std::atomic<int> gSocket{-1};
char gCrashLine[1024];
size_t gCrashLineLength = 0;

[[noreturn]] void EndNow(bool runHandler)
{
    // One thread ends the program; any other that gets here waits for the end.
    if (gEnding.exchange(true))
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string message = LostMessage();
    const std::string line = "FATAL ERROR: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (runHandler)
        if (auto handler = gHandler.load()) handler(message);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(kDisplayLostExitCode);
}

// Xlib calls this when a request or a read finds the connection broken; returning would let Xlib call exit().
int OnConnectionLost(void*)
{
    gLost = true;
    if (IsMainThread()) EndNow(true);
    // Another thread found it: the main thread ends the program at its next loop pass, with the saves it makes.
    // Should it be stuck (waiting for a lock this thread holds), the program ends from here, without them.
    for (int i = 0; i < 100; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EndNow(false);
}

// The window the program shows (its X id; 0 while none), and whether someone else destroyed it.
std::atomic<unsigned long> gWindow{0};
std::atomic<bool> gWindowGone{false};
std::atomic<bool> gWindowSuspect{false};
std::atomic<void*> gDisplay{nullptr};

using ErrorHandler = int (*)(void*, void*);
std::atomic<ErrorHandler> gPreviousErrorHandler{nullptr};
std::atomic<int (*)(void*)> gConnectionNumber{nullptr};

// Whether the server's end of the connection is gone.
bool ConnectionClosed(void* display)
{
    auto number = gConnectionNumber.load();
    return number && SocketPeerGone(number(display));
}

// Xlib calls this for an error reply to a request. A library that talks to the server on its own (the GL driver)
// reports a connection that broke under it as such an error on its next request rather than as a broken
// connection, and Xlib's default handler would then call exit() just the same: that case is a lost connection.
// Every other error goes on to the handler that was there before.
int OnRequestError(void* display, void* event)
{
    if (ConnectionClosed(display)) return OnConnectionLost(display);
    // An error about our own window is no reason to end the program: it is what requests meet once the window
    // was destroyed from outside (a window manager's or a tool's forced close), until the program has closed,
    // which it does as on a close request. Whether the window is gone is asked outside this handler, where
    // requests may be made.
    const auto* error = static_cast<const XErrorEvent*>(event);
    const unsigned long window = gWindow.load();
    if (gWindowGone || gWindowSuspect || (window != 0 && error->resourceid == window))
    {
        gWindowSuspect = true;
        return 0;
    }
    const ErrorHandler previous = gPreviousErrorHandler.load();
    return previous ? previous(display, event) : 0;
}

// Run by the crash handler before its report: a fault after the connection went (a graphics driver that met the
// dead connection inside a call that has no error path) is the lost display, and ends as one. On the main thread
// the usual saves are tried, with a time limit should the fault have left a lock held; elsewhere the line alone.
void CheckCrashForLostDisplay()
{
    const int socket = gSocket.load();
    if (!gLost && (socket < 0 || !SocketPeerGone(socket))) return;
    gLost = true;
    if (IsMainThread() && !gEnding.load())
    {
        ::alarm(3);
        EndNow(true);
    }
    // Another thread is ending the program already: it finishes its saves.
    if (gEnding.exchange(true))
        for (;;) ::sleep(1);
    if (gCrashLineLength > 0) (void)!::write(STDERR_FILENO, gCrashLine, gCrashLineLength);
    ::_exit(kDisplayLostExitCode);
}
} // namespace

bool DisplayConnectionGone()
{
    const int socket = gSocket.load();
    return gLost || (socket >= 0 && SocketPeerGone(socket));
}

void EndIfDisplayConnectionGone()
{
    if (!DisplayConnectionGone()) return;
    gLost = true;
    if (IsMainThread()) EndNow(true);
}

void WatchDisplaySocket(int socket)
{
    const std::string line = "FATAL ERROR: " + LostMessage() + "\n";
    gCrashLineLength = std::min(line.size(), sizeof(gCrashLine));
    std::copy_n(line.data(), gCrashLineLength, gCrashLine);
    gSocket = socket;
    SetCrashCauseCheck(socket >= 0 ? &CheckCrashForLostDisplay : nullptr);
}

void WatchX11Window(unsigned long window)
{
    gWindow = window;
}

namespace
{
// Asks the server whether the watched window still exists (a round trip; main thread). An error the question
// meets is about our window, which the error handler lets pass.
bool AskWhetherWindowGone()
{
    void* display = gDisplay.load();
    if (!display || gWindow == 0) return false;
    using GetAttributes = Status (*)(void*, unsigned long, XWindowAttributes*);
    static const auto get = reinterpret_cast<GetAttributes>(XlibFunction("XGetWindowAttributes"));
    XWindowAttributes attributes;
    if (get && get(display, gWindow, &attributes) == 0) gWindowGone = true;
    return gWindowGone;
}
} // namespace

bool WindowDestroyedFromOutside()
{
    if (gWindowGone) return true;
    if (!IsMainThread() || !gWindowSuspect.exchange(false)) return false;
    return AskWhetherWindowGone();
}

bool X11WindowGone(unsigned long window)
{
    if (window == 0 || window != gWindow.load()) return false;
    if (gWindowGone) return true;
    return IsMainThread() && AskWhetherWindowGone();
}

void WatchX11Display(void* display)
{
    gDisplay = display;
    auto number = gConnectionNumber.load();
    if (display && number) WatchDisplaySocket(number(display));
}

void* WatchedX11Display()
{
    return gDisplay.load();
}

bool SocketPeerGone(int socket)
{
    // The peer's hang-up is asked of the socket itself: bytes the server sent before it ended may still wait
    // unread, so a peek that finds data proves nothing.
    pollfd watch{socket, POLLRDHUP, 0};
    if (::poll(&watch, 1, 0) < 0) return errno != EINTR;
    return (watch.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void* XlibFunction(const char* name)
{
    // The library the video driver loaded; nothing is loaded here that is not already in the process, and it
    // stays loaded after this handle to it is closed.
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return nullptr;
    void* found = ::dlsym(xlib, name);
    ::dlclose(xlib);
    return found;
}

void WatchX11Connection()
{
    using IoHandler = int (*)(void*);
    using SetIoHandler = IoHandler (*)(IoHandler);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    const auto setIo = reinterpret_cast<SetIoHandler>(XlibFunction("XSetIOErrorHandler"));
    // Without the library (no X driver) there is no connection to watch.
    if (!setIo) return;
    setIo(&OnConnectionLost);
    gConnectionNumber = reinterpret_cast<int (*)(void*)>(XlibFunction("XConnectionNumber"));
    auto setError = reinterpret_cast<SetErrorHandler>(XlibFunction("XSetErrorHandler"));
    if (setError && gConnectionNumber.load())
    {
        const ErrorHandler previous = setError(&OnRequestError);
        // Set once per video start-up: never chain to ourselves.
        if (previous != &OnRequestError) gPreviousErrorHandler = previous;
    }
}

void SetDisplayLostHandler(void (*handler)(const std::string& message))
{
    gHandler = handler;
}

void EndIfDisplayLost()
{
    if (gLost && IsMainThread()) EndNow(true);
}

} // namespace Platform
