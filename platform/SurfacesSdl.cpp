// The SDL backend of the surface layer and the window object: desktop queries, presents letterboxed at the largest
// whole scale factor that fits: through the window's own surface, changed rectangles only, without a GPU; through
// one renderer and one streaming texture per window otherwise.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <errno.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/SurfacesInternal.h"
#include "platform/Threads.h"

namespace Platform
{

namespace
{
std::mutex gQueueLock;
std::map<Window*, PresentedFrame> gQueued;
Window* gLastWindow = nullptr;
std::atomic<bool> gCapture{false};
PresentedFrame gCaptured; // guarded by gQueueLock

// With no session message bus to reach (no address in the environment and no bus in the runtime folder), the
// message-bus library SDL connects through at its video set-up would launch one for this display: it forks this
// process to run the launcher and waits for it, tens of milliseconds in front of the window on every start, for a
// bus that none of the services SDL looks for (the screen saver, the input methods) would be on. For the set-up
// the address is one that cannot be reached, so the connection fails at once; SDL does not try again later, and
// the environment is as it was afterwards, for the programs the game starts.
class NoBusLaunched
{
public:
    NoBusLaunched()
    {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address && *address) return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat info;
        if (runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
            S_ISSOCK(info.st_mode))
            return;
        if (address) mBefore = address;
        mSet = ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1) == 0;
    }
    ~NoBusLaunched()
    {
        if (!mSet) return;
        if (mBefore)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", mBefore->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    NoBusLaunched(const NoBusLaunched&) = delete;
    NoBusLaunched& operator=(const NoBusLaunched&) = delete;

private:
    bool mSet = false;
    std::optional<std::string> mBefore;
};

SDL_Window* NativeOf(Window& window)
{
    return static_cast<SDL_Window*>(WindowAccess::Native(window));
}

// The largest whole factor by which a w x h picture fits into the area (at least 1).
int WholeFactor(int w, int h, int areaW, int areaH)
{
    if (w <= 0 || h <= 0) return 1;
    return std::max(1, std::min(areaW / w, areaH / h));
}

uint32_t TextureFormatFor(const PresentedFrame& frame)
{
    if (frame.bitsPerPixel == 16)
    {
        if (frame.greenMask == 0x07E0) return frame.redMask == 0xF800 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_BGR565;
        if (frame.greenMask == 0x03E0) return frame.redMask == 0x7C00 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_BGR555;
        return SDL_PIXELFORMAT_UNKNOWN;
    }
    if (frame.bitsPerPixel == 32) return frame.redMask == 0xFF0000 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_BGR888;
    return SDL_PIXELFORMAT_UNKNOWN;
}
// Reads the renderer's finished picture back (before the present, after which its contents are undefined).
void CaptureRenderer(SDL_Renderer* renderer, int width, int height)
{
    PresentedFrame frame;
    if (width <= 0 || height <= 0) return;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = 32;
    frame.redMask = 0xFF0000;
    frame.greenMask = 0x00FF00;
    frame.blueMask = 0x0000FF;
    frame.pixels.resize(size_t(width) * size_t(height) * 4);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(), width * 4) != 0)
        frame = PresentedFrame{};
    std::lock_guard guard(gQueueLock);
    gCaptured = std::move(frame);
}
// Whether to present through SDL's own software renderer rather than a GPU one. Without a GPU render node the
// "accelerated" renderer is OpenGL drawn on the processor (several threads, tens of megabytes of driver) only to
// scale one picture, which costs more than the plain copy to the window; with a GPU it presents with vsync for
// free. ZEST_RENDERER=software or =accelerated overrides the guess; an OpenGL found to be drawn on the processor
// after all (gGlOnProcessor) turns the presents to the software path for the rest of the run.
std::atomic<bool> gGlOnProcessor{false};
bool PreferSoftwareRenderer()
{
    if (gGlOnProcessor) return true;
    static const bool software = []
    {
        const char* wish = std::getenv("ZEST_RENDERER");
        if (wish && std::string(wish) == "software") return true;
        if (wish && std::string(wish) == "accelerated") return false;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored))
            if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
        return true;
    }();
    return software;
}

// Whether a GPU renderer's OpenGL is a software rasteriser: it draws on the processor with threads of its own and
// cannot wait for the display's retrace, so every present it makes costs processor time and paces nothing. Its
// context is current right after the renderer is made.
bool DrawsOnTheProcessor(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const std::string rasteriser(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (rasteriser.find(software) != std::string::npos) return true;
    return false;
}

std::string gVideoFailure;
// Set once the window system was tried and never answered: the tries (seconds of waiting) are made once per
// process, not again by each caller that asks for the display afterwards.
std::atomic<bool> gVideoGaveUp{false};
std::atomic<bool> gExposed{false};
std::atomic<int> gWindowPictures{0}; // pictures sent on to a window, by a renderer's present or a surface update
std::vector<SDL_Rect> gSentRects;    // the window parts one present sends (main thread only; kept to save allocations)

// Reads the window surface back as the capture (before its update is sent, like the renderer's read-back).
void CaptureSurface(SDL_Surface* surface)
{
    PresentedFrame frame;
    frame.width = surface->w;
    frame.height = surface->h;
    frame.bitsPerPixel = 32;
    frame.redMask = 0xFF0000;
    frame.greenMask = 0x00FF00;
    frame.blueMask = 0x0000FF;
    frame.pixels.resize(size_t(surface->w) * size_t(surface->h) * 4);
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(), surface->w * 4) != 0)
        frame = PresentedFrame{};
    std::lock_guard guard(gQueueLock);
    gCaptured = std::move(frame);
}

// Asks SDL for a window surface of its own making, not one backed by a GPU renderer (once: the hint stays).
void DisableFramebufferAcceleration()
{
    static bool done = false;
    if (done) return;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    done = true;
}

void FreeSourceSurface(WindowPresenter& p)
{
    if (p.source) SDL_FreeSurface(static_cast<SDL_Surface*>(p.source));
    p.source = nullptr;
    p.sourcePixels = nullptr;
}

// The SDL surface over the frame's pixels: the one kept from the last present while the frame has not moved.
SDL_Surface* SourceSurface(WindowPresenter& p, const PresentedFrame& frame, uint32_t format)
{
    const void* pixels = frame.pixels.data();
    if (p.source && p.sourcePixels == pixels && p.sourceWidth == frame.width && p.sourceHeight == frame.height &&
        p.sourceFormat == format)
        return static_cast<SDL_Surface*>(p.source);
    FreeSourceSurface(p);
    const int bytes = frame.bitsPerPixel / 8;
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.pixels.data()), frame.width, frame.height,
                                           frame.bitsPerPixel, frame.width * bytes, format);
    if (!source) return nullptr;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    p.source = source;
    p.sourcePixels = pixels;
    p.sourceWidth = frame.width;
    p.sourceHeight = frame.height;
    p.sourceFormat = format;
    return source;
}

// Tells the display-loss watch which connection and which X window are the program's.
void WatchNativeWindow(SDL_Window* native)
{
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(native, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
    WatchX11Display(wm.info.x11.display);
    WatchX11Window(wm.info.x11.window);
}

// Whether the X window behind an SDL window was destroyed from outside (a forced close). SDL's X driver waits for
// the server's notice that a window it shows or hides was mapped or unmapped, and for a window that no longer
// exists that notice never comes: the program would hang there for good, on its way out.
bool NativeWindowGone(SDL_Window* native)
{
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(native, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    return X11WindowGone(wm.info.x11.window);
}

// The launcher's startup notification, taken from the environment when the display opens (so that programs the game
// starts later do not answer it in its place); empty when there is none, or once it has been completed.
std::string gStartupId;

void TakeStartupId()
{
    const char* id = std::getenv("DESKTOP_STARTUP_ID");
    if (!id) return;
    gStartupId = id;
    ::unsetenv("DESKTOP_STARTUP_ID");
}

// The window carries the launch's id, so a desktop can tie it to the launch (set while the window is still hidden).
void MarkWindowWithStartupId(SDL_Window* native)
{
    if (gStartupId.empty()) return;
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(native, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using ChangeProperty = int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
    const auto intern = reinterpret_cast<InternAtom>(XlibFunction("XInternAtom"));
    const auto change = reinterpret_cast<ChangeProperty>(XlibFunction("XChangeProperty"));
    if (!intern || !change) return;
    Display* display = wm.info.x11.display;
    change(display, wm.info.x11.window, intern(display, "_NET_STARTUP_ID", False),
           intern(display, "UTF8_STRING", False), 8, PropModeReplace,
           reinterpret_cast<const unsigned char*>(gStartupId.data()), int(gStartupId.size()));
}

// Once the window is shown, the launch is over: the desktop is told to stop its busy cursor ("remove" with the id,
// in pieces of 20 bytes, the first of its own type, the text's closing zero byte included). Done once.
void CompleteStartupNotification(SDL_Window* native)
{
    if (gStartupId.empty()) return;
    const std::string id = std::exchange(gStartupId, std::string());
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(native, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using SendEvent = Status (*)(Display*, ::Window, Bool, long, XEvent*);
    using Flush = int (*)(Display*);
    const auto intern = reinterpret_cast<InternAtom>(XlibFunction("XInternAtom"));
    const auto send = reinterpret_cast<SendEvent>(XlibFunction("XSendEvent"));
    const auto flush = reinterpret_cast<Flush>(XlibFunction("XFlush"));
    if (!intern || !send || !flush) return;
    // A value with a blank, a quote or a backslash is quoted, those two escaped.
    std::string value = id;
    if (id.find_first_of(" \"\\") != std::string::npos)
    {
        value = "\"";
        for (const char c : id)
        {
            if (c == '"' || c == '\\') value += '\\';
            value += c;
        }
        value += '"';
    }
    const std::string message = "remove: ID=" + value;
    Display* display = wm.info.x11.display;
    const Atom begin = intern(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = intern(display, "_NET_STARTUP_INFO", False);
    const ::Window root = DefaultRootWindow(display);
    const size_t length = message.size() + 1;
    for (size_t at = 0; at < length; at += 20)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = wm.info.x11.window;
        event.xclient.message_type = at == 0 ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, message.c_str() + at, std::min<size_t>(20, length - at));
        send(display, root, False, PropertyChangeMask, &event);
    }
    flush(display);
}

// Whether a window manager looks after the window's screen: one that follows the desktop conventions names its
// check window on the root window. Without one nobody acts on a full-screen request, and SDL's X driver then waits
// 100 ms for a change that never comes each time the window is shown or its state changes.
bool WindowManagerRuns(SDL_Window* native)
{
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(native, &wm) || wm.subsystem != SDL_SYSWM_X11) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    const auto intern = reinterpret_cast<InternAtom>(XlibFunction("XInternAtom"));
    const auto get = reinterpret_cast<GetProperty>(XlibFunction("XGetWindowProperty"));
    const auto release = reinterpret_cast<Free>(XlibFunction("XFree"));
    if (!intern || !get || !release) return true;
    Display* display = wm.info.x11.display;
    const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = get(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                           &after, &data) == Success &&
                       data && items == 1;
    if (data) release(data);
    return named;
}

// The window's renderer, made when missing (or when the vsync wish changed). A GPU renderer is made only while the
// window system's connection is alive: its driver has no way back from a connection that dies under its set-up.
SDL_Renderer* EnsureRenderer(Window& window, SDL_Window* native, WindowPresenter& p)
{
    if (p.renderer && p.vsync != window.WantsVsync())
    {
        if (p.texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(p.texture));
        SDL_DestroyRenderer(static_cast<SDL_Renderer*>(p.renderer));
        p.texture = p.renderer = nullptr;
    }
    if (p.renderer) return static_cast<SDL_Renderer*>(p.renderer);
    const Uint32 vsync = window.WantsVsync() ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = nullptr;
    if (PreferSoftwareRenderer())
        // The software renderer draws into the window's surface, which SDL would otherwise back with a GPU
        // renderer of its own: the plain X shared-memory copy is what a machine without a GPU wants.
        DisableFramebufferAcceleration();
    else
    {
        EndIfDisplayConnectionGone();
        renderer = SDL_CreateRenderer(native, -1, SDL_RENDERER_ACCELERATED | vsync);
        // Asked for by name on a machine whose OpenGL draws on the processor: the plain copy to the window does the
        // same for less, and its presents of a still picture are left out (the driver, loaded by now, stays, its
        // threads asleep).
        if (renderer && DrawsOnTheProcessor(renderer))
        {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
            gGlOnProcessor = true;
            DisableFramebufferAcceleration();
        }
    }
    if (!renderer) renderer = SDL_CreateRenderer(native, -1, SDL_RENDERER_SOFTWARE | vsync);
    if (!renderer) return nullptr;
    // A GPU renderer may have made the X window anew (one fit for its drawing).
    WatchNativeWindow(native);
    p.renderer = renderer;
    p.vsync = window.WantsVsync();
    return renderer;
}

// Without a GPU: the frame (scaled by the whole factor k, or smoothed to width x height when k is 0, centred) goes
// into the window's surface and only the changed rectangles are sent to the window system (smoothed, each grown by
// the reach of the smoothing). The surface keeps the picture between presents, so a frame that changed in one
// corner costs one small copy and one small transfer instead of two whole-window copies, a clear and a whole-window
// transfer. False when the surface cannot be had (the caller then uses a renderer).
bool PresentToWindowSurface(Window& window, SDL_Window* native, WindowPresenter& p, const PresentedFrame& frame,
                            uint32_t format, const std::vector<RECT>* changed, int k, int width, int height)
{
    if (p.renderer)
    {
        if (p.texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(p.texture));
        SDL_DestroyRenderer(static_cast<SDL_Renderer*>(p.renderer));
        p.texture = p.renderer = nullptr;
        p.shownSurface = nullptr;
    }
    // The picture shared with a local X server, sent without a round trip; SDL's window surface otherwise, which
    // waits for the server after each update.
    SDL_Surface* surface = static_cast<SDL_Surface*>(X11FrameSurface(p, native));
    const bool shared = surface != nullptr;
    if (!shared)
    {
        // A window surface backed by a GPU renderer of SDL's own is what this path avoids.
        DisableFramebufferAcceleration();
        surface = SDL_GetWindowSurface(native);
    }
    if (!surface) return false;
    const bool smooth = k == 0;
    // The smoothing writes 0x00RRGGBB pixels, which is what an X server of the usual depth holds.
    if (smooth && (surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0xFF0000 ||
                   surface->format->Gmask != 0x00FF00 || surface->format->Bmask != 0x0000FF || SDL_MUSTLOCK(surface)))
        return false;
    if (!smooth)
    {
        width = frame.width * k;
        height = frame.height * k;
    }
    const int ox = (surface->w - width) / 2, oy = (surface->h - height) / 2;
    const bool exposed = gExposed.exchange(false);
    const bool whole = !changed || exposed || p.shownSurface != surface || p.shownSurfaceWidth != surface->w ||
                       p.shownSurfaceHeight != surface->h || p.shownWidth != frame.width ||
                       p.shownHeight != frame.height || p.shownScale != k || p.shownPictureWidth != width ||
                       p.shownPictureHeight != height;
    // The window already shows every pixel of the frame.
    if (!whole && changed->empty() && !gCapture) return true;
    SDL_Surface* source = smooth ? nullptr : SourceSurface(p, frame, format);
    if (!smooth && !source) return false;
    std::vector<SDL_Rect>& sent = gSentRects;
    sent.clear();
    auto copy = [&](const RECT& r)
    {
        if (smooth)
        {
            const RECT reach = SmoothedReach(r, frame.width, frame.height, width, height);
            if (reach.right <= reach.left || reach.bottom <= reach.top) return;
            const size_t pitch = size_t(surface->pitch) / 4;
            SmoothFrameArea(frame, width, height, reach,
                            static_cast<uint32_t*>(surface->pixels) + size_t(oy) * pitch + size_t(ox), pitch);
            sent.push_back(
                SDL_Rect{ox + reach.left, oy + reach.top, reach.right - reach.left, reach.bottom - reach.top});
            return;
        }
        SDL_Rect from{r.left, r.top, r.right - r.left, r.bottom - r.top};
        SDL_Rect to{ox + r.left * k, oy + r.top * k, from.w * k, from.h * k};
        if (k == 1)
            SDL_BlitSurface(source, &from, surface, &to);
        else
            SDL_BlitScaled(source, &from, surface, &to);
        sent.push_back(SDL_Rect{ox + r.left * k, oy + r.top * k, from.w * k, from.h * k});
    };
    if (whole)
    {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        copy(RECT{0, 0, frame.width, frame.height});
        sent.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
    }
    else
        for (const RECT& r : *changed) copy(r);
    p.shownSurface = surface;
    p.shownSurfaceWidth = surface->w;
    p.shownSurfaceHeight = surface->h;
    p.shownWidth = frame.width;
    p.shownHeight = frame.height;
    p.shownScale = k;
    p.shownPictureWidth = width;
    p.shownPictureHeight = height;
    WindowAccess::Scale(window) = smooth ? 1 : k;
    WindowAccess::ShownWidth(window) = smooth ? width : 0;
    WindowAccess::ShownHeight(window) = smooth ? height : 0;
    WindowAccess::PictureWidth(window) = smooth ? frame.width : 0;
    WindowAccess::PictureHeight(window) = smooth ? frame.height : 0;
    WindowAccess::Offset(window) = POINT{ox, oy};
    if (gCapture) CaptureSurface(surface);
    if (sent.empty()) return true;
    ++gWindowPictures;
    if (shared)
        X11FrameSend(p, sent.data(), int(sent.size()));
    else
        SDL_UpdateWindowSurfaceRects(native, sent.data(), int(sent.size()));
    return true;
}
// True when DISPLAY names a local X display that nobody serves: neither its socket (the abstract one or the
// file in /tmp/.X11-unix) nor, for a display with no host, the TCP port the X library falls back to takes a
// connection. A server that is resetting keeps its socket and still takes connections, so it is not mistaken for
// none. Anything not certain (a remote host, another error) answers false, and the display is tried as usual.
bool LocalDisplayHasNoServer(const char* display)
{
    if (!display) return false;
    const std::string name = display;
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = name.substr(0, colon);
    std::string protocol;
    const size_t slash = host.find('/');
    if (slash != std::string::npos)
    {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    if (!protocol.empty() && protocol != "unix") return false;
    if (!host.empty() && host != "unix") return false;
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Each way answers: a server took the connection, nobody is there (refused, or no such socket), or unsure.
    enum class Answer
    {
        Served,
        Nobody,
        Unsure
    };
    // (An address family the machine does not have, such as IPv6 turned off, has nobody there either.)
    auto tryConnect = [](int family, const sockaddr* address, socklen_t length)
    {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno == EAFNOSUPPORT ? Answer::Nobody : Answer::Unsure;
        const int result = ::connect(fd, address, length);
        const int error = errno;
        ::close(fd);
        if (result == 0) return Answer::Served;
        const bool nobody = error == ENOENT || error == ECONNREFUSED || error == EADDRNOTAVAIL || error == ENETUNREACH;
        return nobody ? Answer::Nobody : Answer::Unsure;
    };
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (const bool abstract : {true, false})
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        if (tryConnect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length) != Answer::Nobody) return false;
    }
    if (host == "unix" || protocol == "unix") return true;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(6000 + std::stoi(number));
    if (::getaddrinfo("localhost", port.c_str(), &hints, &found) != 0 || !found) return false;
    bool none = true;
    for (const addrinfo* a = found; a && none; a = a->ai_next)
        none = tryConnect(a->ai_family, a->ai_addr, a->ai_addrlen) == Answer::Nobody;
    ::freeaddrinfo(found);
    return none;
}
} // namespace

void SdlWindowExposed()
{
    gExposed = true;
}

bool SdlEnsureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (gVideoGaveUp) return false;
    // Without a window system SDL would settle for its invisible off-screen driver, and the program would run
    // with nobody able to see it. Only a driver asked for by name is taken without a display.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!chosen || !*chosen))
    {
        gVideoFailure = "No display found: neither DISPLAY nor WAYLAND_DISPLAY is set. Start the game from a "
                        "graphical session (or set ZEST_VIDEO=headless for a run without a window).";
        return false;
    }
    // When the window system's driver cannot connect, SDL goes on to the next driver that starts, the invisible
    // off-screen one included: the program would then run unseen and say nothing. An X server refuses for a
    // moment while it resets (the connection of a program starting just as its last client leaves is dropped), so
    // a few tries are made; only a window system's driver counts, or the one asked for by name.
    // A display that has no server at all is told at once: the tries are for one that is resetting.
    if (x11 && *x11 && (!wayland || !*wayland) && (!chosen || !*chosen) && LocalDisplayHasNoServer(x11))
    {
        gVideoFailure = "The display cannot be opened: no X server is running on the display " + std::string(x11) +
                        " (nothing answers at its socket)";
        gVideoGaveUp = true;
        return false;
    }
    // Writes to the X server that has gone fail with EPIPE, and Xlib then calls the handler that tells the lost
    // display: the signal would end the process first, with nothing said or saved.
    std::signal(SIGPIPE, SIG_IGN);
    TakeStartupId();
    std::string error;
    const NoBusLaunched noBus;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (attempt > 0) SDL_Delay(100u << attempt);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            error = SDL_GetError();
            continue;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string name = driver ? driver : "";
        if ((chosen && *chosen) || name == "x11" || name == "wayland")
        {
            if (name == "x11") WatchX11Connection();
            gVideoFailure.clear();
            return true;
        }
        error = "no window system answered (only the \"" + name + "\" video driver started)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    gVideoFailure = "The display cannot be opened: " + error;
    gVideoGaveUp = true;
    return false;
}

std::string VideoFailureReason()
{
    return gVideoFailure;
}

bool DisplayFoundUnreachable()
{
    return gVideoGaveUp;
}

bool PresentsCanWaitForVsync()
{
    return GetVideoBackend() == VideoBackend::Sdl && !PreferSoftwareRenderer();
}

DesktopInfo SdlQueryDesktop()
{
    DesktopInfo info;
    info.width = 1024;
    info.height = 768;
    info.format = PixelFormatInfo{32, 0xFF0000, 0x00FF00, 0x0000FF};
    info.usable = RECT{0, 0, 1024, 768};
    if (!SdlEnsureVideo()) return info;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
    {
        info.width = mode.w;
        info.height = mode.h;
        int bits = 0;
        Uint32 r = 0, g = 0, b = 0, a = 0;
        SDL_PixelFormatEnumToMasks(mode.format, &bits, &r, &g, &b, &a);
        // SDL counts 24 bits for X8R8G8B8; what matters is the four bytes a pixel takes.
        info.format = PixelFormatInfo{int(SDL_BYTESPERPIXEL(mode.format)) * 8, r, g, b};
        info.usable = RECT{0, 0, mode.w, mode.h};
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        info.usable = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    if (gLastWindow && NativeOf(*gLastWindow))
    {
        int top = 0;
        if (SDL_GetWindowBordersSize(NativeOf(*gLastWindow), &top, nullptr, nullptr, nullptr) == 0)
            info.captionHeight = top;
    }
    return info;
}

uint32_t SdlRefreshRate()
{
    if (!SdlEnsureVideo()) return 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return 0;
    return uint32_t(mode.refresh_rate);
}

bool SdlCreateWindow(Window& window, const char* title)
{
    if (!SdlEnsureVideo()) return false;
    const DesktopInfo desktop = SdlQueryDesktop();
    const int k = WholeFactor(WindowAccess::Width(window), WindowAccess::Height(window),
                              desktop.usable.right - desktop.usable.left, desktop.usable.bottom - desktop.usable.top);
    // A window that a GPU renderer will draw into is made fit for it now: made by the renderer, SDL would put a
    // new X window in its place, where the window was before it went full screen.
    const Uint32 gpu = PreferSoftwareRenderer() ? 0 : SDL_WINDOW_OPENGL;
    SDL_Window* native =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowAccess::Width(window) * k,
                         WindowAccess::Height(window) * k, SDL_WINDOW_HIDDEN | gpu);
    // Without OpenGL on this display the window is made plain; the presents then go without a GPU.
    if (!native && gpu)
        native = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  WindowAccess::Width(window) * k, WindowAccess::Height(window) * k, SDL_WINDOW_HIDDEN);
    if (!native) return false;
    WindowAccess::Native(window) = native;
    WindowAccess::Presenter(window) = std::make_unique<WindowPresenter>();
    WatchNativeWindow(native);
    MarkWindowWithStartupId(native);
    // The GPU renderer is made now, while the connection is known to be alive and before the window is placed:
    // made by the first present, it would be set up in the moments when a server that is going away takes the
    // window, and a renderer that has to remake the window (for OpenGL, or back after OpenGL failed) puts the new
    // one where the window was before it went full screen.
    if (!PreferSoftwareRenderer()) EnsureRenderer(window, native, *WindowAccess::Presenter(window));
    gLastWindow = &window;
    SdlApplyWindow(window);
    // The picture shared with the X server is made now, before the program has other threads at work: made by the
    // first present, its round trips to the server and the first touch of its pages would hold the surfaces' lock
    // while a loading thread waits for it.
    if (PreferSoftwareRenderer()) X11FrameSurface(*WindowAccess::Presenter(window), native);
    return true;
}

void SdlDestroyWindow(Window& window)
{
    SdlForgetWindow(window);
    if (WindowPresenter* p = WindowAccess::Presenter(window).get())
    {
        FreeSourceSurface(*p);
        X11FrameRelease(*p);
        if (p->texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(p->texture));
        if (p->renderer) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(p->renderer));
        p->texture = p->renderer = nullptr;
    }
    // A window destroyed from outside is left to SDL as it is: SDL would hide it first, and wait for ever. Its X
    // window is gone already; what SDL keeps of it goes with the process.
    if (SDL_Window* native = NativeOf(window); native && !NativeWindowGone(native)) SDL_DestroyWindow(native);
    WindowAccess::Native(window) = nullptr;
    if (gLastWindow == &window) gLastWindow = nullptr;
}

void SdlApplyWindow(Window& window)
{
    SDL_Window* native = NativeOf(window);
    // Nothing can be shown, hidden or resized of a window destroyed from outside (a close is on its way).
    if (!native || NativeWindowGone(native)) return;
    const DesktopInfo desktop = SdlQueryDesktop();
    // The logical client area must lie on the virtual desktop, or the primary's clipper would cut it.
    int& x = WindowAccess::X(window);
    int& y = WindowAccess::Y(window);
    x = std::clamp(x, 0, std::max(0, desktop.width - WindowAccess::Width(window)));
    y = std::clamp(y, 0, std::max(0, desktop.height - WindowAccess::Height(window)));
    // Only a full-screen window is borderless, whether or not a window manager holds it full screen.
    const Uint32 flags = SDL_GetWindowFlags(native);
    const bool wasFullScreen = (flags & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS)) != 0;
    if (window.IsFullScreen())
    {
        // Full screen is a window manager's state; with no window manager running (a bare X server) nobody
        // would act on it and the window would keep its old size. Covering the desktop with a borderless window
        // first gives the same picture either way, and is all there is to do without one.
        if (!wasFullScreen)
        {
            SDL_SetWindowBordered(native, SDL_FALSE);
            SDL_SetWindowPosition(native, 0, 0);
            SDL_SetWindowSize(native, desktop.width, desktop.height);
        }
        if (WindowManagerRuns(native)) SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    else
    {
        SDL_SetWindowFullscreen(native, 0);
        if (flags & SDL_WINDOW_BORDERLESS) SDL_SetWindowBordered(native, SDL_TRUE);
        const int k =
            WholeFactor(WindowAccess::Width(window), WindowAccess::Height(window),
                        desktop.usable.right - desktop.usable.left, desktop.usable.bottom - desktop.usable.top);
        SDL_SetWindowSize(native, WindowAccess::Width(window) * k, WindowAccess::Height(window) * k);
        if (wasFullScreen) SDL_SetWindowPosition(native, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (window.IsVisible())
    {
        SDL_ShowWindow(native);
        CompleteStartupNotification(native);
    }
    else
        SDL_HideWindow(native);
}

void SdlPresentFrame(Window& window, const PresentedFrame& frame, const std::vector<RECT>* changed)
{
    SDL_Window* native = NativeOf(window);
    WindowPresenter* p = WindowAccess::Presenter(window).get();
    const uint32_t format = TextureFormatFor(frame);
    if (!native || !p || format == SDL_PIXELFORMAT_UNKNOWN) return;
    {
        // A frame queued from another thread is older than this one: it is dropped, and this one sent whole.
        std::lock_guard guard(gQueueLock);
        if (gQueued.erase(&window) > 0) changed = nullptr;
    }
    if (PreferSoftwareRenderer())
    {
        int outW = 0, outH = 0;
        SDL_GetWindowSize(native, &outW, &outH);
        const int k = WholeFactor(frame.width, frame.height, outW, outH);
        const double s = std::min(double(outW) / frame.width, double(outH) / frame.height);
        const bool wholeFactor =
            outW >= frame.width && outH >= frame.height && (!window.IsFullScreen() || s < k + 0.01);
        // Otherwise smoothed, at the largest size that fits with the aspect kept, as the renderer below would.
        const int w = std::max(1, int(frame.width * s)), h = std::max(1, int(frame.height * s));
        if (PresentToWindowSurface(window, native, *p, frame, format, changed, wholeFactor ? k : 0, w, h)) return;
    }
    p->shownSurface = nullptr;
    SDL_Renderer* renderer = EnsureRenderer(window, native, *p);
    if (!renderer) return;
    if (!p->texture || p->textureWidth != frame.width || p->textureHeight != frame.height || p->textureFormat != format)
    {
        if (p->texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(p->texture));
        p->texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        p->renderedTexture = nullptr;
        if (!p->texture) return;
        p->textureWidth = frame.width;
        p->textureHeight = frame.height;
        p->textureFormat = format;
    }
    SDL_Texture* texture = static_cast<SDL_Texture*>(p->texture);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    SDL_Rect dest;
    const int k = WholeFactor(frame.width, frame.height, outW, outH);
    const double s = std::min(double(outW) / frame.width, double(outH) / frame.height);
    const bool whole = outW >= frame.width && outH >= frame.height && (!window.IsFullScreen() || s < k + 0.01);
    if (whole)
    {
        // Whole-factor scaling keeps every pixel square and sharp (a window is sized to a whole factor).
        dest = SDL_Rect{(outW - frame.width * k) / 2, (outH - frame.height * k) / 2, frame.width * k, frame.height * k};
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        WindowAccess::Scale(window) = k;
        WindowAccess::ShownWidth(window) = WindowAccess::ShownHeight(window) = 0;
        WindowAccess::PictureWidth(window) = WindowAccess::PictureHeight(window) = 0;
    }
    else
    {
        // Full screen, or a screen smaller than the picture: the largest size that fits with the aspect kept,
        // smoothed, as a real mode switch would have filled the screen.
        const int w = std::max(1, int(frame.width * s)), h = std::max(1, int(frame.height * s));
        dest = SDL_Rect{(outW - w) / 2, (outH - h) / 2, w, h};
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        WindowAccess::Scale(window) = 1;
        WindowAccess::ShownWidth(window) = w;
        WindowAccess::ShownHeight(window) = h;
        WindowAccess::PictureWidth(window) = frame.width;
        WindowAccess::PictureHeight(window) = frame.height;
    }
    WindowAccess::Offset(window) = POINT{dest.x, dest.y};
    const int bytes = frame.bitsPerPixel / 8;
    // The texture still holds the frame the renderer presented last, in the same place: when nothing changed, the
    // window shows this frame already (a still screen's present once a second, full screen, cost a whole scaled
    // picture sent to the server); otherwise only the changed parts are copied into the texture. Presents that wait
    // for the retrace pace the program and always go out (a software renderer's never wait, whatever was asked), and
    // a window exposed since has lost its picture.
    const bool exposed = gExposed.exchange(false);
    const bool same = changed && !exposed && p->renderedTexture == texture && p->renderedOutW == outW &&
                      p->renderedOutH == outH && p->renderedX == dest.x && p->renderedY == dest.y &&
                      p->renderedW == dest.w && p->renderedH == dest.h;
    if (same && changed->empty() && !(p->vsync && PresentsCanWaitForVsync()) && !gCapture) return;
    if (same)
        for (const RECT& r : *changed)
        {
            const SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
            if (area.w <= 0 || area.h <= 0) continue;
            SDL_UpdateTexture(texture, &area,
                              frame.pixels.data() + size_t(r.top) * size_t(frame.width) * size_t(bytes) +
                                  size_t(r.left) * size_t(bytes),
                              frame.width * bytes);
        }
    else
        SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), frame.width * bytes);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dest);
    if (gCapture) CaptureRenderer(renderer, outW, outH);
    SDL_RenderPresent(renderer);
    ++gWindowPictures;
    p->renderedTexture = texture;
    p->renderedOutW = outW;
    p->renderedOutH = outH;
    p->renderedX = dest.x;
    p->renderedY = dest.y;
    p->renderedW = dest.w;
    p->renderedH = dest.h;
}

int WindowPictureCount()
{
    return gWindowPictures;
}

void SetWindowCapture(bool on)
{
    gCapture = on;
    std::lock_guard guard(gQueueLock);
    gCaptured = PresentedFrame{};
}

PresentedFrame LastWindowCapture()
{
    std::lock_guard guard(gQueueLock);
    return gCaptured;
}

void SdlQueueFrame(Window& window, PresentedFrame frame)
{
    std::lock_guard guard(gQueueLock);
    gQueued[&window] = std::move(frame);
}

void SdlForgetWindow(Window& window)
{
    std::lock_guard guard(gQueueLock);
    gQueued.erase(&window);
}

void PumpPendingPresents()
{
    if (!IsMainThread()) return;
    std::map<Window*, PresentedFrame> queued;
    {
        std::lock_guard guard(gQueueLock);
        queued.swap(gQueued);
    }
    for (auto& [window, frame] : queued) SdlPresentFrame(*window, frame);
}

} // namespace Platform
