// The display device on a real window: a test pattern drawn through Graphics, presented windowed and full screen,
// read back from the renderer, checked against what was drawn and saved as screenshots. Needs an X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/Common.h"
#include "data/ImageLib.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/Surfaces.h"
#include "platform/Window.h"

using namespace Zest;
using namespace Platform;

namespace
{

// Pure colours survive every pixel format unchanged, so they show a swapped or shifted channel at once.
const Color kBars[8] = {Color(255, 255, 255), Color(255, 255, 0), Color(0, 255, 255), Color(0, 255, 0),
                        Color(255, 0, 255),   Color(255, 0, 0),   Color(0, 0, 255),   Color(0, 0, 0)};

uint32_t Opaque(const Color& c)
{
    return 0xFF000000u | uint32_t(c.mRed) << 16 | uint32_t(c.mGreen) << 8 | uint32_t(c.mBlue);
}

// A round sprite with four coloured quadrants, an opaque body and a soft rim (exercises blended blits).
std::vector<uint32_t> SpritePixels(int size)
{
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double d = std::hypot(x - c, y - c);
            const double cover = std::clamp(size / 2.0 - d, 0.0, 4.0) / 4.0;
            const uint32_t a = uint32_t(cover * 255.0 + 0.5);
            const uint32_t rgb =
                x < size / 2 ? (y < size / 2 ? 0xE04020u : 0x20A0E0u) : (y < size / 2 ? 0xF0D020u : 0x60C040u);
            px[size_t(y) * size_t(size) + size_t(x)] = a << 24 | rgb;
        }
    return px;
}

// An opaque checkerboard that lives on its own surface (exercises the surface-to-surface blit).
std::vector<uint32_t> CheckerPixels(int size)
{
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            px[size_t(y) * size_t(size) + size_t(x)] = ((x / 4 + y / 4) & 1) ? 0xFF202020u : 0xFFE0E0E0u;
    return px;
}

struct Pattern
{
    MemoryImage sprite{nullptr};
    std::unique_ptr<DDImage> checker;
    std::unique_ptr<SysFont> font;
};

// Fills (bars, a grey ramp, a blended band), lines (a frame and both diagonals), image blits (blended, rotated,
// surface copy) and, when a font is found, text.
void DrawPattern(Graphics& g, int w, int h, Pattern& p)
{
    for (int i = 0; i < 8; ++i)
    {
        g.SetColor(kBars[i]);
        g.FillRect(i * w / 8, 0, (i + 1) * w / 8 - i * w / 8, h / 2);
    }
    for (int i = 0; i < 16; ++i)
    {
        const int v = i * 17;
        g.SetColor(Color(v, v, v));
        g.FillRect(i * w / 16, h / 2, (i + 1) * w / 16 - i * w / 16, h / 2);
    }
    g.SetColor(Color(255, 255, 255, 128));
    g.FillRect(w / 16, h * 3 / 8, w * 7 / 8, h / 16);

    const int s = p.sprite.GetWidth();
    g.DrawImage(&p.sprite, w / 8, h / 2 + h / 8);
    g.DrawImageRotated(&p.sprite, w / 2 - s / 2, h / 2 + h / 8, 0.5);
    if (p.checker) g.DrawImage(p.checker.get(), w * 3 / 4 - s / 2, h / 2 + h / 8);

    g.SetColor(Color(255, 128, 0));
    g.DrawRect(0, 0, w - 1, h - 1);
    g.DrawLine(0, 0, w - 1, h - 1);
    g.DrawLine(w - 1, 0, 0, h - 1);

    if (p.font && p.font->IsLoaded())
    {
        g.SetFont(p.font.get());
        g.SetColor(Color(255, 255, 255));
        g.DrawString(FormatString("Ember Cook %dx%d", w, h), w / 16, h - h / 8);
    }
}

void SaveScreenshot(const PresentedFrame& frame, const std::string& name)
{
    std::unique_ptr<ImageLib::Image> image = ImageLib::Image::Create(frame.width, frame.height, false);
    ASSERT_TRUE(image);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            image->GetBits()[size_t(y) * size_t(frame.width) + size_t(x)] = frame.ArgbAt(x, y);
    MakeDirectories("screens");
    EXPECT_TRUE(ImageLib::WritePNGImage("screens/" + name + ".png", *image)) << name;
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// The read-back picture holds the frame smoothly scaled to w x h at (ox, oy), black around it. Smoothing blends
// across edges, so inside the picture only places where the frame is flat (a pixel equal to its neighbours) are
// compared, with a small tolerance.
void CheckSmoothedPicture(const PresentedFrame& shot, const PresentedFrame& frame, int ox, int oy, int w, int h)
{
    ASSERT_GT(shot.width, 0) << "nothing was read back";
    int mismatches = 0, leaks = 0, compared = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint32_t got = shot.ArgbAt(x, y);
            if (x < ox || y < oy || x >= ox + w || y >= oy + h)
            {
                leaks += (got & 0xFFFFFF) != 0;
                continue;
            }
            const int fx = int(int64_t(x - ox) * frame.width / w), fy = int(int64_t(y - oy) * frame.height / h);
            if (fx < 1 || fy < 1 || fx + 1 >= frame.width || fy + 1 >= frame.height) continue;
            const uint32_t want = frame.ArgbAt(fx, fy);
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy)
                for (int dx = -1; dx <= 1 && flat; ++dx) flat = frame.ArgbAt(fx + dx, fy + dy) == want;
            if (!flat) continue;
            ++compared;
            mismatches += ChannelDistance(got, want) > 8;
        }
    EXPECT_GT(compared, w * h / 4) << "too little of the picture is flat to compare";
    EXPECT_EQ(mismatches, 0) << "pixels of the picture that differ from the presented frame";
    EXPECT_EQ(leaks, 0) << "non-black pixels around the picture";
}

// The read-back window picture holds the presented frame scaled by k at (ox, oy), black around it, and the bar
// colours where they were drawn. tolerance: per channel, for formats the renderer may widen differently.
void CheckWindowPicture(const PresentedFrame& shot, const PresentedFrame& frame, int k, int ox, int oy, int tolerance)
{
    ASSERT_GT(shot.width, 0) << "nothing was read back";
    int mismatches = 0, leaks = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint32_t got = shot.ArgbAt(x, y);
            const int fx = (x - ox) / k, fy = (y - oy) / k;
            if (x < ox || y < oy || fx >= frame.width || fy >= frame.height)
                leaks += (got & 0xFFFFFF) != 0;
            else
                mismatches += ChannelDistance(got, frame.ArgbAt(fx, fy)) > tolerance;
        }
    EXPECT_EQ(mismatches, 0) << "pixels of the picture that differ from the presented frame";
    EXPECT_EQ(leaks, 0) << "non-black pixels in the letterbox";
    for (int i = 0; i < 8; ++i)
    {
        const int bx = ((i * frame.width / 8 + (i + 1) * frame.width / 8) / 2) * k + ox;
        const int by = (frame.height / 4) * k + oy;
        // Opaque fills keep c x 255 / 256 in 32 bits, so a full channel may read 0xFE: check on/off per channel.
        const uint32_t got = shot.ArgbAt(bx, by), want = Opaque(kBars[i]);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_EQ((got >> shift & 0xFF) >= 0xF0, (want >> shift & 0xFF) == 0xFF)
                << "bar " << i << " channel at bit " << shift << " reads " << std::hex << got;
    }
}

struct Case
{
    const char* name;
    int width, height, fullScreenDepth;
};

TEST(RealDisplayTest, PatternReachesTheWindowWindowedAndFullScreen)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    SetVideoBackend(VideoBackend::Sdl);
    const int desktopW = GetSystemMetrics(SM_CXSCREEN), desktopH = GetSystemMetrics(SM_CYSCREEN);
    SetWindowCapture(true);
    struct StopCapture
    {
        ~StopCapture() { SetWindowCapture(false); }
    } stopCapture;

    const Case cases[] = {{"800x600", 800, 600, 32}, {"320x240", 320, 240, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = Window::Create("Ember Cook display check", 0, 0, c.width, c.height);
        if (!window) GTEST_SKIP() << "no SDL window could be made on " << display;
        window->Show(true);
        DisplayApp app;
        app.mWidth = c.width;
        app.mHeight = c.height;
        app.mColorDepth = c.fullScreenDepth;
        app.mSyncDrawing = false;
        DDInterface dd(&app);

        Pattern pattern;
        const std::vector<uint32_t> sprite = SpritePixels(48), checker = CheckerPixels(48);
        pattern.sprite.SetBits(sprite.data(), 48, 48);
        pattern.font = std::make_unique<SysFont>(nullptr, "Arial", c.width >= 640 ? 24 : 10, true);

        for (const bool windowed : {true, false})
        {
            const std::string shotName = std::string(windowed ? "windowed-" : "fullscreen-") + c.name + "x" +
                                         std::to_string(windowed ? 32 : c.fullScreenDepth);
            SCOPED_TRACE(shotName);
            ASSERT_EQ(dd.Init(window.get(), windowed), 0) << dd.mErrorString;
            ASSERT_NE(dd.GetScreenImage(), nullptr);
            // Surface images belong to the device they were made on; remake the checker after each Init.
            pattern.checker = std::make_unique<DDImage>(&dd);
            pattern.checker->SetBits(checker.data(), 48, 48);
            EXPECT_TRUE(pattern.checker->CreateSurfaceFromBits());
            {
                Graphics g(dd.GetScreenImage());
                DrawPattern(g, c.width, c.height, pattern);
            }
            // The window system applies a size change between frames: the first present after a switch may
            // still meet the old window, the next one shows the picture as the player sees it.
            ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
            PumpPendingPresents();
            ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
            const PresentedFrame frame = LastPresentedFrame();
            const PresentedFrame shot = LastWindowCapture();
            ASSERT_EQ(frame.width, c.width);
            ASSERT_EQ(frame.height, c.height);
            EXPECT_EQ(frame.bitsPerPixel, windowed ? 32 : c.fullScreenDepth);

            int k = 1, ox = 0, oy = 0;
            if (windowed)
            {
                // The window is the picture scaled by the largest whole factor the desktop holds.
                k = std::max(1, shot.width / c.width);
                EXPECT_EQ(shot.width, c.width * k);
                EXPECT_EQ(shot.height, c.height * k);
                EXPECT_LE(shot.width, desktopW);
                EXPECT_LE(shot.height, desktopH);
                if (desktopW == 1024 && desktopH == 768)
                {
                    EXPECT_EQ(k, c.width == 800 ? 1 : 3);
                }
            }
            else
            {
                // Full screen covers the desktop; the picture fills it by the largest factor that keeps its
                // aspect, centred with black around it: sharp when the factor is whole, smoothed otherwise.
                EXPECT_EQ(shot.width, desktopW);
                EXPECT_EQ(shot.height, desktopH);
                k = std::max(1, std::min(desktopW / c.width, desktopH / c.height));
                const double factor = std::min(double(desktopW) / c.width, double(desktopH) / c.height);
                if (factor >= k + 0.01)
                {
                    const int w = int(c.width * factor), h = int(c.height * factor);
                    EXPECT_EQ(window->ShownWidth(), w);
                    EXPECT_EQ(window->ShownHeight(), h);
                    EXPECT_EQ(window->LetterboxOffset().x, (desktopW - w) / 2);
                    EXPECT_EQ(window->LetterboxOffset().y, (desktopH - h) / 2);
                    CheckSmoothedPicture(shot, frame, (desktopW - w) / 2, (desktopH - h) / 2, w, h);
                    SaveScreenshot(shot, shotName);
                    continue;
                }
                ox = (desktopW - c.width * k) / 2;
                oy = (desktopH - c.height * k) / 2;
                EXPECT_EQ(window->LetterboxOffset().x, ox);
                EXPECT_EQ(window->LetterboxOffset().y, oy);
            }
            EXPECT_EQ(window->Scale(), k);
            // A 16-bit texture may be widened to 8 bits by the renderer rather than by repeating the top bits.
            CheckWindowPicture(shot, frame, k, ox, oy, frame.bitsPerPixel == 16 ? 4 : 0);
            SaveScreenshot(shot, shotName);
        }
        pattern.checker.reset();
        dd.Cleanup();
    }
}

} // namespace

// Full screen is a window manager's state: on a server without one, the window covers the desktop by itself (the
// full-screen end-to-end test checks the picture) and is shown at once, not after a wait for a change nobody makes.
TEST(RealDisplayTest, AFullScreenWindowIsShownAtOnce)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    SetVideoBackend(VideoBackend::Sdl);
    auto window = Window::Create("Ember Cook full screen check", 0, 0, 320, 240);
    if (!window) GTEST_SKIP() << "no SDL window could be made on " << display;
    window->SetFullScreen(true);
    const auto start = std::chrono::steady_clock::now();
    window->Show(true);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 90) << "ms to show the window";
}

// A still picture is not sent to the window again, windowed or full screen (scaled by a whole factor or smoothed by
// the renderer): the window shows it already. A change after such presents reaches the window, the rest of the
// picture as it was.
TEST(RealDisplayTest, AStillPictureIsNotSentAgain)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    SetVideoBackend(VideoBackend::Sdl);
    const int desktopW = GetSystemMetrics(SM_CXSCREEN), desktopH = GetSystemMetrics(SM_CYSCREEN);
    auto window = Window::Create("Ember Cook still picture check", 0, 0, 800, 600);
    if (!window) GTEST_SKIP() << "no SDL window could be made on " << display;
    window->Show(true);
    DisplayApp app;
    app.mWidth = 800;
    app.mHeight = 600;
    app.mColorDepth = 32;
    app.mSyncDrawing = false;
    DDInterface dd(&app);
    Pattern pattern;
    const std::vector<uint32_t> sprite = SpritePixels(48);
    pattern.sprite.SetBits(sprite.data(), 48, 48);
    pattern.font = std::make_unique<SysFont>(nullptr, "Arial", 24, true);
    for (const bool windowed : {true, false})
    {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        ASSERT_EQ(dd.Init(window.get(), windowed), 0) << dd.mErrorString;
        {
            Graphics g(dd.GetScreenImage());
            DrawPattern(g, 800, 600, pattern);
        }
        // The first present after a switch may still meet the old window size.
        ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
        PumpPendingPresents();
        ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
        const int sent = WindowPictureCount();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
        EXPECT_EQ(WindowPictureCount(), sent) << "an unchanged picture was sent to the window again";

        {
            Graphics g(dd.GetScreenImage());
            g.SetColor(Color(255, 0, 0));
            g.FillRect(100, 300, 60, 40);
        }
        SetWindowCapture(true);
        ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
        const PresentedFrame shot = LastWindowCapture();
        SetWindowCapture(false);
        EXPECT_EQ(WindowPictureCount(), sent + 1);
        const PresentedFrame frame = LastPresentedFrame();
        // Opaque fills keep c x 255 / 256: the red reads 0xFE.
        ASSERT_EQ(frame.ArgbAt(120, 320) & 0xF0F0F0, 0xF00000u) << "the change was not presented";
        const double factor = std::min(double(desktopW) / 800, double(desktopH) / 600);
        const int k = windowed ? std::max(1, shot.width / 800) : std::max(1, int(factor));
        if (!windowed && factor >= k + 0.01)
        {
            const int w = int(800 * factor), h = int(600 * factor);
            CheckSmoothedPicture(shot, frame, (desktopW - w) / 2, (desktopH - h) / 2, w, h);
        }
        else
        {
            const int ox = windowed ? 0 : (desktopW - 800 * k) / 2, oy = windowed ? 0 : (desktopH - 600 * k) / 2;
            CheckWindowPicture(shot, frame, k, ox, oy, 0);
        }
    }
    dd.Cleanup();
}

// The accelerated renderer asked for by name on a machine without a GPU render node, whose OpenGL can only be drawn
// on the processor: its presents cannot wait for the retrace, so nothing is paced by them, and a still picture is not
// sent to the window again. (The renderer is chosen once a process: ctest runs the test in a process of its own.)
TEST(RealDisplayTest, AcceleratedRendererWithoutAGpuSendsAStillPictureOnce)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) GTEST_SKIP() << "this machine has a GPU";
    ::setenv("ZEST_RENDERER", "accelerated", 1);
    SetVideoBackend(VideoBackend::Sdl);
    auto window = Window::Create("Ember Cook accelerated check", 0, 0, 320, 240);
    ::unsetenv("ZEST_RENDERER");
    if (!window) GTEST_SKIP() << "no SDL window could be made on " << display;
    window->Show(true);
    DisplayApp app;
    app.mWidth = 320;
    app.mHeight = 240;
    app.mColorDepth = 32;
    app.mSyncDrawing = true;
    DDInterface dd(&app);
    ASSERT_EQ(dd.Init(window.get(), true), 0) << dd.mErrorString;
    {
        Graphics g(dd.GetScreenImage());
        g.SetColor(Color(40, 160, 90));
        g.FillRect(0, 0, 320, 240);
    }
    ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
    PumpPendingPresents();
    ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
    EXPECT_FALSE(PresentsCanWaitForVsync()) << "presents drawn on the processor said to wait for the retrace";
    const int sent = WindowPictureCount();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
    EXPECT_EQ(WindowPictureCount(), sent) << "an unchanged picture was sent to the window again";
    dd.Cleanup();
}

// With no session message bus to reach, setting up the video launches none: the launcher, found on the PATH, would
// leave a mark. The environment is as it was afterwards. (The video is set up once a process: ctest runs the test in
// a process of its own.)
TEST(RealDisplayTest, NoMessageBusIsLaunchedForTheVideo)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zest_nobus_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "bin");
    const std::filesystem::path launcher = dir / "bin" / "dbus-launch";
    std::ofstream(launcher) << "#!/bin/sh\ntouch '" << (dir / "launched").string() << "'\nexit 1\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    struct Saved
    {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
    {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    setenv("PATH", ((dir / "bin").string() + ":" + saved[0].value.value_or("/usr/bin:/bin")).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1); // no bus there

    SetVideoBackend(VideoBackend::Sdl);
    auto window = Window::Create("Ember Cook bus check", 0, 0, 320, 240);
    const bool launched = std::filesystem::exists(dir / "launched");
    const bool addressLeft = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
    const bool made = window != nullptr;
    window.reset();
    for (const Saved& s : saved)
    {
        if (s.value)
            setenv(s.name.c_str(), s.value->c_str(), 1);
        else
            unsetenv(s.name.c_str());
    }
    std::filesystem::remove_all(dir);
    if (!made && !launched) GTEST_SKIP() << "no SDL window could be made on " << display;
    EXPECT_FALSE(launched) << "a message bus was launched";
    EXPECT_FALSE(addressLeft);
}
