// The window's picture in memory shared with a local X server, sent without waiting for the server.
//
// SDL's window surface does the same copy but follows every update with a round trip to the server: the main
// thread then sleeps until the server has drawn, and wakes again, once a frame. Here the changed rectangles go out
// and the thread goes on. The shared memory always holds the newest picture and every pixel written to it is
// part of a rectangle sent after the write, so a server that reads a rectangle late shows newer pixels there, and
// the window ends with exactly the last frame either way.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/SurfacesInternal.h"

namespace Platform
{

namespace
{

// The functions of the X libraries the video driver loaded (nothing is loaded here that is not already in the
// process); incomplete when a library is missing, and the window surface is then SDL's.
struct XFunctions
{
    Status (*getAttributes)(Display*, ::Window, XWindowAttributes*) = nullptr;
    GC (*createGC)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
    int (*freeGC)(Display*, GC) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*flush)(Display*) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    char* (*displayString)(Display*) = nullptr;
    Bool (*queryShm)(Display*) = nullptr;
    XImage* (*createImage)(Display*, Visual*, unsigned int, int, char*, XShmSegmentInfo*, unsigned int,
                           unsigned int) = nullptr;
    Bool (*attach)(Display*, XShmSegmentInfo*) = nullptr;
    Bool (*detach)(Display*, XShmSegmentInfo*) = nullptr;
    Bool (*put)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool) = nullptr;

    bool Complete() const
    {
        return getAttributes && createGC && freeGC && sync && flush && setErrorHandler && displayString && queryShm &&
               createImage && attach && detach && put;
    }
};

const XFunctions& Functions()
{
    static const XFunctions functions = []
    {
        XFunctions f;
        void* xext = ::dlopen("libXext.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!xext) return f;
        auto xlib = [](const char* name) { return XlibFunction(name); };
        auto ext = [xext](const char* name) { return ::dlsym(xext, name); };
        f.getAttributes = reinterpret_cast<decltype(f.getAttributes)>(xlib("XGetWindowAttributes"));
        f.createGC = reinterpret_cast<decltype(f.createGC)>(xlib("XCreateGC"));
        f.freeGC = reinterpret_cast<decltype(f.freeGC)>(xlib("XFreeGC"));
        f.sync = reinterpret_cast<decltype(f.sync)>(xlib("XSync"));
        f.flush = reinterpret_cast<decltype(f.flush)>(xlib("XFlush"));
        f.setErrorHandler = reinterpret_cast<decltype(f.setErrorHandler)>(xlib("XSetErrorHandler"));
        f.displayString = reinterpret_cast<decltype(f.displayString)>(xlib("XDisplayString"));
        f.queryShm = reinterpret_cast<decltype(f.queryShm)>(ext("XShmQueryExtension"));
        f.createImage = reinterpret_cast<decltype(f.createImage)>(ext("XShmCreateImage"));
        f.attach = reinterpret_cast<decltype(f.attach)>(ext("XShmAttach"));
        f.detach = reinterpret_cast<decltype(f.detach)>(ext("XShmDetach"));
        f.put = reinterpret_cast<decltype(f.put)>(ext("XShmPutImage"));
        // The library stays loaded after this handle to it is closed: the driver holds it.
        ::dlclose(xext);
        return f;
    }();
    return functions;
}

struct SharedFrame
{
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
};

bool gAttachFailed = false;
int NoteAttachFailure(Display*, XErrorEvent*)
{
    gAttachFailed = true;
    return 0;
}

void Free(SharedFrame* frame)
{
    if (!frame) return;
    const XFunctions& x = Functions();
    const bool alive = !DisplayConnectionGone();
    if (frame->surface) SDL_FreeSurface(frame->surface);
    if (frame->segment.shmaddr && frame->segment.shmaddr != reinterpret_cast<char*>(-1))
    {
        // The server lets go of the segment before it goes: a put still queued would read freed memory.
        if (alive && frame->segment.shmseg != 0)
        {
            x.detach(frame->display, &frame->segment);
            x.sync(frame->display, False);
        }
        ::shmdt(frame->segment.shmaddr);
    }
    if (frame->image)
    {
        // The pixels were the segment's, gone above; XDestroyImage would free them.
        frame->image->data = nullptr;
        XDestroyImage(frame->image);
    }
    if (frame->gc && alive) x.freeGC(frame->display, frame->gc);
    delete frame;
}

// Whether the server shares memory with this program: it runs on this machine and has the extension.
bool ServerSharesMemory(Display* display)
{
    const XFunctions& x = Functions();
    const char* name = x.displayString(display);
    const bool local = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    return local && x.queryShm(display);
}

SharedFrame* Make(Display* display, ::Window window, int width, int height)
{
    const XFunctions& x = Functions();
    XWindowAttributes attributes;
    if (!x.getAttributes(display, window, &attributes) || !attributes.visual) return nullptr;
    Visual* visual = attributes.visual;
    auto* frame = new SharedFrame;
    frame->display = display;
    frame->window = window;
    frame->width = width;
    frame->height = height;
    frame->image = x.createImage(display, visual, unsigned(attributes.depth), ZPixmap, nullptr, &frame->segment,
                                 unsigned(width), unsigned(height));
    if (!frame->image)
    {
        Free(frame);
        return nullptr;
    }
    const size_t bytes = size_t(frame->image->bytes_per_line) * size_t(height);
    frame->segment.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (frame->segment.shmid < 0)
    {
        Free(frame);
        return nullptr;
    }
    frame->segment.shmaddr = static_cast<char*>(::shmat(frame->segment.shmid, nullptr, 0));
    frame->segment.readOnly = False;
    bool attached = false;
    if (frame->segment.shmaddr != reinterpret_cast<char*>(-1))
    {
        // A server that refuses the segment says so in an error reply, caught here rather than by the program's
        // handler.
        gAttachFailed = false;
        const XErrorHandler previous = x.setErrorHandler(&NoteAttachFailure);
        x.attach(display, &frame->segment);
        x.sync(display, False);
        x.setErrorHandler(previous);
        attached = !gAttachFailed;
    }
    // Gone as soon as both sides let go of it, whatever way the program ends.
    ::shmctl(frame->segment.shmid, IPC_RMID, nullptr);
    if (!attached)
    {
        frame->segment.shmseg = 0;
        Free(frame);
        return nullptr;
    }
    frame->image->data = frame->segment.shmaddr;
    frame->gc = x.createGC(display, window, 0, nullptr);
    // The layout SDL gives the window surface of the same visual, so that every blit into it is the same.
    const Uint32 format = SDL_MasksToPixelFormatEnum(frame->image->bits_per_pixel, uint32_t(visual->red_mask),
                                                     uint32_t(visual->green_mask), uint32_t(visual->blue_mask), 0);
    if (format != SDL_PIXELFORMAT_UNKNOWN)
        frame->surface = SDL_CreateRGBSurfaceWithFormatFrom(frame->segment.shmaddr, width, height, 0,
                                                            frame->image->bytes_per_line, format);
    if (!frame->gc || !frame->surface)
    {
        Free(frame);
        return nullptr;
    }
    return frame;
}

} // namespace

void* X11FrameSurface(WindowPresenter& p, void* sdlWindow)
{
    if (p.x11FrameRefused) return nullptr;
    SDL_Window* native = static_cast<SDL_Window*>(sdlWindow);
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(native, &wm) || wm.subsystem != SDL_SYSWM_X11 || !Functions().Complete() ||
        !ServerSharesMemory(wm.info.x11.display))
    {
        p.x11FrameRefused = true;
        return nullptr;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(native, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    auto* frame = static_cast<SharedFrame*>(p.x11Frame);
    if (frame && (frame->display != wm.info.x11.display || frame->window != wm.info.x11.window ||
                  frame->width != width || frame->height != height))
    {
        Free(frame);
        p.x11Frame = frame = nullptr;
    }
    if (!frame)
    {
        frame = Make(wm.info.x11.display, wm.info.x11.window, width, height);
        if (!frame)
        {
            p.x11FrameRefused = true;
            return nullptr;
        }
        p.x11Frame = frame;
        // A new picture holds nothing yet: the next present sends the whole frame.
        p.shownSurface = nullptr;
    }
    return frame->surface;
}

void X11FrameSend(WindowPresenter& p, const SDL_Rect* rects, int count)
{
    auto* frame = static_cast<SharedFrame*>(p.x11Frame);
    if (!frame) return;
    const XFunctions& x = Functions();
    for (int i = 0; i < count; ++i)
    {
        const SDL_Rect& r = rects[i];
        const int left = std::max(0, r.x), top = std::max(0, r.y);
        const int right = std::min(frame->width, r.x + r.w), bottom = std::min(frame->height, r.y + r.h);
        if (right <= left || bottom <= top) continue;
        x.put(frame->display, frame->window, frame->gc, frame->image, left, top, left, top, unsigned(right - left),
              unsigned(bottom - top), False);
    }
    x.flush(frame->display);
    NoteX11Flushed(frame->display);
}

bool X11ServerAnsweredAll(Window& window)
{
    using Next = unsigned long (*)(Display*);
    static const auto next = reinterpret_cast<Next>(XlibFunction("XNextRequest"));
    static const auto processed = reinterpret_cast<Next>(XlibFunction("XLastKnownRequestProcessed"));
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!next || !processed || !window.NativeHandle() ||
        !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.NativeHandle()), &wm) || wm.subsystem != SDL_SYSWM_X11)
        return false;
    return processed(wm.info.x11.display) + 1 == next(wm.info.x11.display);
}

bool X11ServerPixels(Window& window, std::vector<uint32_t>& pixels, int& width, int& height)
{
    using GetImage = XImage* (*)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
    static const auto get = reinterpret_cast<GetImage>(XlibFunction("XGetImage"));
    const XFunctions& x = Functions();
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!get || !x.sync || !window.NativeHandle() ||
        !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.NativeHandle()), &wm) || wm.subsystem != SDL_SYSWM_X11)
        return false;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window.NativeHandle()), &width, &height);
    if (width <= 0 || height <= 0) return false;
    x.sync(wm.info.x11.display, False);
    XImage* image =
        get(wm.info.x11.display, wm.info.x11.window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int px = 0; px < width; ++px)
            pixels[size_t(y) * size_t(width) + size_t(px)] = uint32_t(XGetPixel(image, px, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

void X11FrameRelease(WindowPresenter& p)
{
    Free(static_cast<SharedFrame*>(p.x11Frame));
    p.x11Frame = nullptr;
}

} // namespace Platform
