// Shared internals of the surface layer, the window object and the SDL presenter (not for use outside platform/).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Surfaces.h"
#include "platform/System.h"
#include "platform/Window.h"

struct SDL_Rect;

namespace Platform
{

struct PixelFormatInfo
{
    int bitsPerPixel = 0;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
};

// The SDL renderer and streaming texture of one window (opaque SDL pointers so that this header needs no SDL).
struct WindowPresenter
{
    void* renderer = nullptr;
    void* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    uint32_t textureFormat = 0;
    bool vsync = false;
    // What the renderer last presented: the texture (which keeps the frame between presents) and where it went in
    // the window. A present that changed no pixel of the frame and would put it in the same place is left out.
    void* renderedTexture = nullptr;
    int renderedOutW = 0;
    int renderedOutH = 0;
    int renderedX = 0;
    int renderedY = 0;
    int renderedW = 0;
    int renderedH = 0;
    // Without a GPU frames go straight into the window's own surface, which holds the last picture shown: these
    // say what it holds, so that a present can send only what changed.
    void* shownSurface = nullptr;
    int shownSurfaceWidth = 0;
    int shownSurfaceHeight = 0;
    int shownWidth = 0;
    int shownHeight = 0;
    int shownScale = 0; // 0: smoothed to the picture size below
    int shownPictureWidth = 0;
    int shownPictureHeight = 0;
    // The SDL surface over the pixels of the frame last sent that way, kept while the frame stays where it is (the
    // last frame is updated in place): a fresh one each present cost an allocation and a new blit set-up.
    void* source = nullptr;
    const void* sourcePixels = nullptr;
    int sourceWidth = 0;
    int sourceHeight = 0;
    uint32_t sourceFormat = 0;
    // The window's picture in memory shared with the X server (SurfacesX11.cpp), used in place of SDL's window
    // surface; refused once for good where the server cannot share memory with the program.
    void* x11Frame = nullptr;
    bool x11FrameRefused = false;
};

struct DesktopInfo
{
    int width = 0;
    int height = 0;
    PixelFormatInfo format;
    RECT usable;
    int captionHeight = 0;
};

struct DeviceState
{
    bool lost = false;
    HWND window = nullptr;
    bool exclusive = false;
    bool modeSet = false;
    uint32_t modeWidth = 0;
    uint32_t modeHeight = 0;
    uint32_t modeBitsPerPixel = 0;
    SurfaceState* primary = nullptr;
};

// A surface's pixels are a zeroed block (AllocatePixelBlock): a new surface starts black without a pass over its
// bytes, and a frame-sized one lies in large pages where the system has them, so its first touch is cheap too.
struct FreePixels
{
    size_t bytes = 0;
    void operator()(uint8_t* pixels) const { FreePixelBlock(pixels, bytes); }
};
using SurfacePixels = std::unique_ptr<uint8_t[], FreePixels>;
// A zeroed block of `bytes`, or null when there is no memory for it.
inline SurfacePixels NewSurfacePixels(size_t bytes)
{
    return SurfacePixels(static_cast<uint8_t*>(AllocatePixelBlock(bytes, true)), FreePixels{bytes});
}

struct SurfaceState
{
    std::shared_ptr<DeviceState> device;
    uint32_t caps = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormatInfo format;
    SurfacePixels pixels;
    size_t bytes = 0;
    bool locked = false;
    bool hasKey = false;
    DDCOLORKEY key;
    IDirectDrawSurface7* attached = nullptr; // the back buffer of a flipping primary (one reference held)
    IDirectDrawClipper* clipper = nullptr;   // one reference held
};

// One lock for every device, surface and frame record: the cursor thread touches the primary too.
std::recursive_mutex& SurfaceLock();

// The desktop as the current backend sees it (the real mode, not the virtual one).
DesktopInfo QueryDesktop();
// While a virtual full-screen mode is set, the metrics report it.
bool VirtualModeSize(int& width, int& height);

// Surface objects (Surfaces.cpp). The failure an injected rule asks for at this step (DD_OK for none).
HRESULT CheckFailure(SurfaceStep step, uint32_t caps = 0, uint32_t width = 0, uint32_t height = 0);
// DDERR_SURFACELOST when the surface's device is lost (or an injected rule loses it now).
HRESULT LostCheck(SurfaceState& state);

// Pixel formats (SurfacesFormats.cpp).
PixelFormatInfo FormatForDepth(int bitsPerPixel, bool use555, bool bgr);
// The format a virtual mode of this depth has: the desktop's own when the depths agree, else the usual one.
PixelFormatInfo ModeFormat(int bitsPerPixel);
int BytesPerPixel(const PixelFormatInfo& format);
bool SameFormat(const PixelFormatInfo& a, const PixelFormatInfo& b);
uint32_t ReadPixel(const uint8_t* p, int bytes);
// Fills a surface description (DDSURFACEDESC or DDSURFACEDESC2); the pixel pointer only when asked.
template <typename Desc>
void FillDesc(const SurfaceState& state, Desc* desc, bool withPointer);

// Presenting (SurfacesPresent.cpp).
// Something other than a present may write to `state` (or it goes away): what was known of its pixels no longer holds.
void Forget(const SurfaceState* state);
// A new primary: no surface holds a presented picture any more.
void ForgetPresentedPictures();
// Forgets every presented frame and the frame count.
void ResetPresents();
// Drops the changed rectangles hinted for the next present.
void DropPresentHint();
// Presents the visible part of the primary; returns the rectangles (in frame coordinates) that may have changed
// (valid until the next present).
const std::vector<RECT>& Present(SurfaceState& primary);
// A plain blit of src's rectangle sr over the whole visible part of the primary, done as a present in one pass.
// False, with nothing done, when that does not apply.
bool BlitPresent(SurfaceState& primary, const RECT& dr, const SurfaceState& src, const RECT& sr);
// A plain blit of src's rectangle sr over the whole of a flipping primary's back buffer that holds the frame before
// last, compared with the frame shown. False, with nothing done, when that does not apply.
bool FlipBlit(SurfaceState& back, const RECT& dr, const SurfaceState& src, const RECT& sr);

// SDL backend pieces (SurfacesSdl.cpp).
DesktopInfo SdlQueryDesktop();
uint32_t SdlRefreshRate();
bool SdlEnsureVideo();
// A function of the X library the video driver loaded, by name (DisplayLoss.cpp); null without that library.
void* XlibFunction(const char* name);
// Puts our handler in place of Xlib's for a broken connection (DisplayLoss.cpp); after the X11 driver started.
void WatchX11Connection();
// Whether the other end of a connected socket has closed it, even with bytes it sent still unread.
bool SocketPeerGone(int socket);
// The connection the windows live on (an Xlib display; its socket), watched from then on: a crash after it is
// gone is told and ended as the lost display, and the checks below can ask it. -1 forgets the socket.
void WatchX11Display(void* display);
// The connection last given to WatchX11Display (null before any).
void* WatchedX11Display();
void WatchDisplaySocket(int socket);
// The X window the program shows. When another client destroys it, the errors the program's
// own requests about it then meet are expected and pass without a word, and WindowDestroyedFromOutside says so;
// the event pump turns it into a close request.
void WatchX11Window(unsigned long window);
bool WindowDestroyedFromOutside();
// Whether that window (an X id) is the watched one and no longer exists: known already, or asked of the server
// now (main thread; a round trip). False for any other window.
bool X11WindowGone(unsigned long window);
// Whether the watched connection is known to be gone.
bool DisplayConnectionGone();
// Ends the program as a lost display does when the watched connection is gone (main thread); returns otherwise.
// For a call about to start that has no way back from a dead connection (a graphics driver's set-up).
void EndIfDisplayConnectionGone();
// Shows a frame in the window, letterboxed. `changed` lists the rectangles of the frame that differ from the one
// presented before (null: all of it); without a GPU only those reach the window system. Main thread only.
void SdlPresentFrame(Window& window, const PresentedFrame& frame, const std::vector<RECT>* changed = nullptr);
// The window system lost what a window showed (it was uncovered): the next present sends the whole picture.
void SdlWindowExposed();
// The window's picture shared with a local X server (SurfacesX11.cpp): an SDL_Surface over it at the window's
// size, made or remade as needed; null (SDL's window surface serves instead) without an X server on this machine.
void* X11FrameSurface(WindowPresenter& p, void* sdlWindow);
// Sends those rectangles of the picture to the window and goes on without waiting for the server.
void X11FrameSend(WindowPresenter& p, const SDL_Rect* rects, int count);
void X11FrameRelease(WindowPresenter& p);
// For checks of the presents on X11: whether the connection has heard the server answer every request sent so far
// (as right after a round trip), and the window's pixels as the server holds them, 0xRRGGBB by rows, read after a
// round trip of their own. False without an X11 window.
bool X11ServerAnsweredAll(Window& window);
bool X11ServerPixels(Window& window, std::vector<uint32_t>& pixels, int& width, int& height);
// Tells the main thread's wait that the X connection was just flushed, and with that read (EventsSdl.cpp): until
// the next request it has nothing to send and nothing read that Xlib has not queued. Main thread only.
void NoteX11Flushed(void* display);
// The frame smoothed to width x height (pixel centres lined up, each pixel mixed from the four frame pixels around
// its centre): the part `area` of that picture (in its own coordinates) written as 0x00RRGGBB into `picture`, which
// points at the picture's top-left pixel, rows `pitch` pixels apart. Each pixel depends on its place alone, so a
// picture smoothed part by part is the picture smoothed whole.
void SmoothFrameArea(const PresentedFrame& frame, int width, int height, const RECT& area, uint32_t* picture,
                     size_t pitch);
// The part of that smoothed picture which the frame's pixels in `changed` reach (empty when `changed` is).
RECT SmoothedReach(const RECT& changed, int frameWidth, int frameHeight, int width, int height);
// Queues a frame for the main thread's next PumpPendingPresents.
void SdlQueueFrame(Window& window, PresentedFrame frame);
// Forgets queued frames for a window that goes away.
void SdlForgetWindow(Window& window);
// Window object pieces for the SDL backend.
bool SdlCreateWindow(Window& window, const char* title);
void SdlDestroyWindow(Window& window);
void SdlApplyWindow(Window& window);

struct WindowAccess
{
    static int& X(Window& w) { return w.mX; }
    static int& Y(Window& w) { return w.mY; }
    static int& Width(Window& w) { return w.mWidth; }
    static int& Height(Window& w) { return w.mHeight; }
    static int& Scale(Window& w) { return w.mScale; }
    static int& PictureWidth(Window& w) { return w.mPictureWidth; }
    static int& PictureHeight(Window& w) { return w.mPictureHeight; }
    static int& ShownWidth(Window& w) { return w.mShownWidth; }
    static int& ShownHeight(Window& w) { return w.mShownHeight; }
    static POINT& Offset(Window& w) { return w.mOffset; }
    static void*& Native(Window& w) { return w.mNative; }
    static std::unique_ptr<WindowPresenter>& Presenter(Window& w) { return w.mPresenter; }
};

} // namespace Platform
