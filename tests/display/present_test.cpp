// Presents on a real X window as the server sees them: the window's pixels read back from the server after a run
// of frames that each change a little, and whether a present waited for the server. Needs an X display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/Surfaces.h"
#include "platform/SurfacesInternal.h"
#include "platform/Window.h"

// After the test framework and the project's headers: Xlib's macros (None, Status) would change their names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Zest;

namespace
{

struct Xlib
{
    decltype(&XSync) sync = reinterpret_cast<decltype(&XSync)>(Platform::XlibFunction("XSync"));
    decltype(&XGetImage) getImage = reinterpret_cast<decltype(&XGetImage)>(Platform::XlibFunction("XGetImage"));
    decltype(&XNextRequest) nextRequest =
        reinterpret_cast<decltype(&XNextRequest)>(Platform::XlibFunction("XNextRequest"));
    decltype(&XLastKnownRequestProcessed) lastProcessed = reinterpret_cast<decltype(&XLastKnownRequestProcessed)>(
        Platform::XlibFunction("XLastKnownRequestProcessed"));
};

// How many of the window's pixels, as the server holds them, differ from the frame scaled by k at (ox, oy) with
// black around it.
int WrongServerPixels(const Xlib& x, Display* display, ::Window window, const Platform::PresentedFrame& frame, int k,
                      int ox, int oy, int width, int height)
{
    XImage* image = x.getImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return width * height;
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int px = 0; px < width; ++px)
        {
            const int fx = (px - ox) / k, fy = (y - oy) / k;
            const bool inside = px >= ox && y >= oy && fx < frame.width && fy < frame.height;
            const uint32_t want = inside ? frame.ArgbAt(fx, fy) & 0xFFFFFF : 0;
            wrong += (uint32_t(XGetPixel(image, px, y)) & 0xFFFFFF) != want;
        }
    XDestroyImage(image);
    return wrong;
}

} // namespace

// Each frame changes one small square; the server must end up with exactly the last frame, scaled up as the window
// is (320x240 on a larger desktop), and no present may sit waiting for the server to answer.
TEST(PresentTest, ChangedSquaresReachTheServerAndNoPresentWaitsForIt)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "no X display";
    Platform::SetVideoBackend(Platform::VideoBackend::Sdl);
    auto window = Platform::Window::Create("Ember Cook present check", 0, 0, 320, 240);
    if (!window) GTEST_SKIP() << "no SDL window could be made on " << name;
    window->Show(true);
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->NativeHandle()), &wm) || wm.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "not an X11 window";
    Display* display = wm.info.x11.display;
    const Xlib x;
    ASSERT_TRUE(x.sync && x.getImage && x.nextRequest && x.lastProcessed);

    DisplayApp app;
    app.mWidth = 320;
    app.mHeight = 240;
    app.mColorDepth = 32;
    app.mSyncDrawing = false;
    DDInterface dd(&app);
    ASSERT_EQ(dd.Init(window.get(), true), 0) << dd.mErrorString;
    {
        Graphics g(dd.GetScreenImage());
        for (int i = 0; i < 8; ++i)
        {
            g.SetColor(Color(i * 36, 255 - i * 30, (i * 90) & 255));
            g.FillRect(i * 40, 0, 40, 240);
        }
    }
    // The first presents meet the window as it settles at its size.
    ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
    Platform::PumpPendingPresents();
    ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;

    int waited = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        {
            Graphics g(dd.GetScreenImage());
            g.SetColor(Color(255, 40 * frame, 0));
            g.FillRect(13 + 47 * frame, 7 + 31 * frame, 9, 5);
        }
        ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
        // A present that waited for the server has heard it answer its last request.
        waited += x.lastProcessed(display) + 1 == x.nextRequest(display);
    }
    EXPECT_EQ(waited, 0) << "presents that waited for the server";

    x.sync(display, False);
    const Platform::PresentedFrame last = Platform::LastPresentedFrame();
    ASSERT_EQ(last.width, 320);
    ASSERT_EQ(last.bitsPerPixel, 32);
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window->NativeHandle()), &width, &height);
    const int k = window->Scale();
    EXPECT_EQ(width, 320 * k);
    EXPECT_EQ(WrongServerPixels(x, display, wm.info.x11.window, last, k, window->LetterboxOffset().x,
                                window->LetterboxOffset().y, width, height),
              0);
    dd.Cleanup();
}
