// Presents on a real X window as the server sees them: the window's pixels read back from the server after a run
// of frames that each change a little, and whether a present waited for the server. Needs an X display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/Surfaces.h"
#include "platform/SurfacesInternal.h"
#include "platform/Window.h"

using namespace Zest;
using namespace Platform;

// Each frame changes one small square; the server must end up with exactly the last frame, scaled up as the window
// is (320x240 on a larger desktop: by a whole factor in a window, smoothed full screen, where each present smooths
// and sends only the part its change reaches), and no present may sit waiting for the server to answer.
TEST(PresentTest, ChangedSquaresReachTheServerAndNoPresentWaitsForIt)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "no X display";
    SetVideoBackend(VideoBackend::Sdl);
    auto window = Window::Create("Ember Cook present check", 0, 0, 320, 240);
    if (!window) GTEST_SKIP() << "no SDL window could be made on " << name;
    window->Show(true);

    DisplayApp app;
    app.mWidth = 320;
    app.mHeight = 240;
    app.mColorDepth = 32;
    app.mSyncDrawing = false;
    DDInterface dd(&app);
    for (const bool windowed : {true, false})
    {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        ASSERT_EQ(dd.Init(window.get(), windowed), 0) << dd.mErrorString;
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
        PumpPendingPresents();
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
            waited += X11ServerAnsweredAll(*window);
        }
        EXPECT_EQ(waited, 0) << "presents that waited for the server";

        const PresentedFrame last = LastPresentedFrame();
        ASSERT_EQ(last.width, 320);
        ASSERT_EQ(last.bitsPerPixel, 32);
        std::vector<uint32_t> shown;
        int width = 0, height = 0;
        ASSERT_TRUE(X11ServerPixels(*window, shown, width, height)) << "not an X11 window";
        const int ox = window->LetterboxOffset().x, oy = window->LetterboxOffset().y;
        // What the window should hold: the last frame scaled whole, in one go.
        int k = window->Scale(), w = 320 * k, h = 240 * k;
        std::vector<uint32_t> smoothed;
        if (!windowed)
        {
            w = window->ShownWidth();
            h = window->ShownHeight();
            ASSERT_GT(w, 320 * k) << "full screen at a whole factor: nothing smoothed";
            smoothed.resize(size_t(w) * size_t(h));
            SmoothFrameArea(last, w, h, RECT{0, 0, w, h}, smoothed.data(), size_t(w));
        }
        else
            EXPECT_EQ(width, w);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool inside = x >= ox && y >= oy && x < ox + w && y < oy + h;
                uint32_t want = 0;
                if (inside && windowed)
                    want = last.ArgbAt((x - ox) / k, (y - oy) / k) & 0xFFFFFF;
                else if (inside)
                    want = smoothed[size_t(y - oy) * size_t(w) + size_t(x - ox)];
                wrong += shown[size_t(y) * size_t(width) + size_t(x)] != want;
            }
        EXPECT_EQ(wrong, 0) << "window pixels on the server that differ from the last frame";
    }
    dd.Cleanup();
}
