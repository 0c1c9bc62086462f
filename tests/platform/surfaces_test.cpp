// Tests of the display surface layer on the headless backend: objects, formats, locks, blits, flips, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Clock.h"
#include "platform/Modules.h"
#include "platform/Surfaces.h"
#include "platform/SurfacesInternal.h"
#include "platform/programs/SocketPair.h"

using namespace Platform;

namespace
{

// Fixture shared by the display-surface tests: it switches the backend to headless, hands out one
// lazily created device, records every surface it creates so TearDown can release them, and offers
// pixel helpers that address 32-bit surfaces through the pitch the lock reports.
class SurfacesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetVideoBackend(VideoBackend::Headless);
        ResetHeadlessDisplay();
        // The live-surface count is taken after the reset, so TearDown can require that each
        // surface a test made, by any route, was released again.
        mSurfacesBefore = LiveSurfaceCount();
    }
    void TearDown() override
    {
        // Surfaces are released before the device, then the display is reset. The two counts
        // afterwards fail the test if anything it created is still alive, including a device made
        // without Device().
        for (IDirectDrawSurface* s : mSurfaces) s->Release();
        if (mDraw) mDraw->Release();
        ResetHeadlessDisplay();
        EXPECT_EQ(LiveSurfaceCount(), mSurfacesBefore);
        EXPECT_EQ(LiveDeviceCount(), 0);
    }

    // Creates the device on first use and returns the same one afterwards. EXPECT is used rather
    // than ASSERT because gtest's ASSERT macros can only return from functions returning void.
    IDirectDraw* Device()
    {
        if (!mDraw)
        {
            EXPECT_EQ(DirectDrawCreate(nullptr, &mDraw, nullptr), DD_OK);
        }
        return mDraw;
    }

    // Builds a first-version surface description from caps and an optional size, and checks that
    // CreateSurface returns expect. A zero width leaves the size flags off, so the surface takes
    // its size from the display, as the primaries here do. A flip cap adds one back buffer. Any
    // surface created is recorded for TearDown, so a caller that releases one itself must also
    // remove it from mSurfaces.
    IDirectDrawSurface* Make(uint32_t caps, uint32_t width = 0, uint32_t height = 0, HRESULT expect = DD_OK)
    {
        DDSURFACEDESC desc;
        desc.dwSize = kSurfaceDescSize;
        desc.dwFlags = DDSD_CAPS | (width ? DDSD_WIDTH | DDSD_HEIGHT : 0);
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddsCaps.dwCaps = caps;
        if (caps & DDSCAPS_FLIP)
        {
            desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
            desc.dwBackBufferCount = 1;
        }
        // Starting from null means nothing is recorded when creation hands back no surface.
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(Device()->CreateSurface(&desc, &surface, nullptr), expect);
        if (surface) mSurfaces.push_back(surface);
        return surface;
    }

    // A system-memory off-screen surface of the given size, the kind the tests draw pictures into
    // and blit from.
    IDirectDrawSurface* Plain(uint32_t w, uint32_t h)
    {
        return Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, w, h);
    }

    // A 64x48 32-bit full-screen primary on the window with its back buffer, the back buffer filled from base 5.
    void FlipChain(Window* window, IDirectDrawSurface** primary, IDirectDrawSurface** back)
    {
        IDirectDraw* dd = Device();
        // The exclusive full-screen level must come first, because SetDisplayMode refuses without
        // it, as CooperativeLevelsAndVirtualModes checks.
        ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(dd->SetDisplayMode(64, 48, 32), DD_OK);
        *primary = Make(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ((*primary)->GetAttachedSurface(&caps, back), DD_OK);
        // The back buffer joins mSurfaces so TearDown releases the reference GetAttachedSurface
        // returned and the live-surface count balances.
        mSurfaces.push_back(*back);
        Fill(*back, 5);
    }

    // Fills a 32-bit surface so that pixel (x, y) = base + y * 1000 + x.
    static void Fill(IDirectDrawSurface* s, uint32_t base)
    {
        DDSURFACEDESC2 d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // The row index uses lPitch / 4 rather than the width, so padding at the end of each row
        // is skipped. For example, with base 5, pixel (3, 2) becomes 5 + 2000 + 3 = 2008, the
        // value the flip tests write as 5u + 2003.
        for (uint32_t y = 0; y < d.dwHeight; ++y)
            for (uint32_t x = 0; x < d.dwWidth; ++x)
                static_cast<uint32_t*>(d.lpSurface)[y * uint32_t(d.lPitch) / 4 + x] = base + y * 1000 + x;
        s->Unlock(nullptr);
    }

    // Reads one pixel by locking the whole surface, so it cannot be used while the surface is
    // already locked. EXPECT is used because the helper returns a value.
    static uint32_t At(IDirectDrawSurface* s, int x, int y)
    {
        DDSURFACEDESC2 d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const uint32_t v = static_cast<uint32_t*>(d.lpSurface)[y * d.lPitch / 4 + x];
        s->Unlock(nullptr);
        return v;
    }

    // Writes one pixel through a full lock and unlock. The tests rely on that lock as a write the
    // surface layer can see, for example to drop a present hint.
    static void Poke(IDirectDrawSurface* s, int x, int y, uint32_t value)
    {
        DDSURFACEDESC2 d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        static_cast<uint32_t*>(d.lpSurface)[y * d.lPitch / 4 + x] = value;
        s->Unlock(nullptr);
    }

    // The last presented frame must equal the 64x48 32-bit picture in every pixel.
    static void FrameShows(IDirectDrawSurface* picture, const std::string& step)
    {
        const PresentedFrame frame = LastPresentedFrame();
        ASSERT_EQ(frame.width, 64) << step;
        ASSERT_EQ(frame.height, 48) << step;
        DDSURFACEDESC2 d;
        ASSERT_EQ(picture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const auto* px = static_cast<const uint32_t*>(d.lpSurface);
        // Only the low 24 bits are compared: presented pixels carry an opaque alpha byte
        // (0xFF000000 in the clipping test), while the picture's top byte may hold anything a Poke
        // wrote. The size is fixed at 64x48, the mode that FlipChain sets.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(frame.ArgbAt(x, y) & 0xFFFFFF, px[y * d.lPitch / 4 + x] & 0xFFFFFF)
                    << step << ": " << x << "," << y;
        picture->Unlock(nullptr);
    }

    // Null until Device() is first called. A test that releases it itself must set it back to null
    // so TearDown does not release it again.
    IDirectDraw* mDraw = nullptr;
    std::vector<IDirectDrawSurface*> mSurfaces;
    // Live-surface count at SetUp, the level TearDown must return to.
    int mSurfacesBefore = 0;
};

// This test works through raw interfaces and never touches mDraw, so both faces of the device must
// be released here for TearDown's device count to reach zero.
TEST_F(SurfacesTest, NewerInterfaceSharesOneObjectAndReleasingItLosesTheSurfaces)
{
    void* raw = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &raw, IID_IDirectDraw7, nullptr), DD_OK);
    auto* dd7 = static_cast<IDirectDraw7*>(raw);
    void* first = nullptr;
    // QueryInterface for the first-version face returns the same object with one more reference,
    // which is why dd->Release below reports 1 rather than 0.
    ASSERT_EQ(dd7->QueryInterface(IID_IDirectDraw, &first), DD_OK);
    auto* dd = static_cast<IDirectDraw*>(first);
    void* other = nullptr;
    // An unknown interface id is refused and the out pointer is set to null.
    EXPECT_EQ(dd->QueryInterface(IID{0x1234}, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    DDSURFACEDESC2 desc;
    desc.dwSize = kSurfaceDesc2Size;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 8;
    desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* s7 = nullptr;
    ASSERT_EQ(dd7->CreateSurface(&desc, &s7, nullptr), DD_OK);
    void* s1 = nullptr;
    ASSERT_EQ(s7->QueryInterface(IID_IDirectDrawSurface, &s1), DD_OK);
    EXPECT_EQ(s7->Release(), 1u); // the first-version face keeps the object alive
    auto* surface = static_cast<IDirectDrawSurface*>(s1);

    // After this release only dd7's reference remains, so one device is still alive and the
    // surface can still be locked.
    EXPECT_EQ(dd->Release(), 1u);
    EXPECT_EQ(LiveDeviceCount(), 1);
    DDSURFACEDESC2 lock;
    ASSERT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    surface->Unlock(nullptr);
    // Releasing the last face destroys the device even though the surface is still referenced.
    EXPECT_EQ(dd7->Release(), 0u);
    EXPECT_EQ(LiveDeviceCount(), 0);
    // Surfaces outlive their device only as lost surfaces.
    EXPECT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(surface->IsLost(), DDERR_SURFACELOST);
    // The lost surface still counts its own reference and is destroyed by this release.
    EXPECT_EQ(surface->Release(), 0u);
}

TEST_F(SurfacesTest, ModuleTableOffersBothEntriesAndTheHookHidesThem)
{
    RegisterDisplayModule();
    ModuleHandle module = LoadLibrary("DDRAW.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress<decltype(DirectDrawCreate)>(module, "DirectDrawCreate"), &DirectDrawCreate);
    auto* createEx = GetProcAddress<decltype(DirectDrawCreateEx)>(module, "DirectDrawCreateEx");
    ASSERT_NE(createEx, nullptr);
    void* dd = nullptr;
    ASSERT_EQ(createEx(nullptr, &dd, IID_IDirectDraw7, nullptr), DD_OK);
    static_cast<IDirectDraw7*>(dd)->Release();
    // The entry is hidden under a lower-case module name although the module was loaded as
    // "DDRAW.DLL", and the lookup below still misses it, so hiding does not depend on the case of
    // the name.
    HideModuleEntry("ddraw.dll", "DirectDrawCreateEx");
    EXPECT_FALSE(HasProcAddress(module, "DirectDrawCreateEx"));
    EXPECT_TRUE(HasProcAddress(module, "DirectDrawCreate"));
    // Hidden entries are restored before the module is freed, so later tests find
    // DirectDrawCreateEx again.
    RestoreHiddenModules();
    FreeLibrary(module);
}

TEST_F(SurfacesTest, CooperativeLevelsAndVirtualModes)
{
    auto window = Window::Create("t", 0, 0, 800, 600);
    IDirectDraw* dd = Device();
    // A mode change is refused until the exclusive full-screen level is set, and that level needs
    // a window.
    EXPECT_EQ(dd->SetDisplayMode(800, 600, 16), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd->SetCooperativeLevel(window.get(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // Modes of 8 and 24 bits per pixel are refused, while 16 and 32 are accepted below.
    for (uint32_t bpp : {8u, 24u}) EXPECT_EQ(dd->SetDisplayMode(800, 600, bpp), DDERR_UNSUPPORTEDMODE) << bpp;
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    // The virtual mode shows in the system metrics, which report the mode's size instead of the
    // desktop's.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    IDirectDrawSurface* primary = Make(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    DDSURFACEDESC desc;
    ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    // 0x07E0 is the six-bit green mask of the 5-6-5 layout, which a 16-bit mode takes while the
    // display's use555 is off.
    EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
    // Restoring the mode brings the metrics back to the 1024-wide desktop.
    EXPECT_EQ(dd->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 32), DD_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    // Releasing the device drops its mode.
    for (IDirectDrawSurface* s : mSurfaces) s->Release();
    mSurfaces.clear();
    mDraw->Release();
    mDraw = nullptr;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 728 - 24);
}

TEST_F(SurfacesTest, SurfacesTakeThePrimarysFormatWithPaddedRows)
{
    struct Case
    {
        int depth;
        bool use555, bgr;
        uint32_t r, g, b;
    };
    // Each case sets the headless display's depth and layout. The plain surface must report the
    // same bit count and masks, including the 555 and BGR variants.
    const Case cases[] = {{16, false, false, 0xF800, 0x07E0, 0x001F},
                          {16, true, false, 0x7C00, 0x03E0, 0x001F},
                          {24, false, false, 0xFF0000, 0xFF00, 0xFF},
                          {32, false, false, 0xFF0000, 0xFF00, 0xFF},
                          {32, false, true, 0xFF, 0xFF00, 0xFF0000}};
    for (const Case& c : cases)
    {
        // The trace label packs the case into one number: depth * 10, plus 1 for 555, plus 2 for
        // BGR. For example, 161 is 16-bit 555 and 322 is 32-bit BGR.
        SCOPED_TRACE(c.depth * 10 + c.use555 + 2 * c.bgr);
        HeadlessDisplay().bitsPerPixel = c.depth;
        HeadlessDisplay().use555 = c.use555;
        HeadlessDisplay().bgr = c.bgr;
        IDirectDrawSurface* primary = Make(DDSCAPS_PRIMARYSURFACE);
        // A width of 37 gives rows of 74, 111 and 148 bytes at 16, 24 and 32 bits. None is a
        // multiple of 64, so rounding the pitch up to 64 must leave padding: 128, 128 and 192
        // bytes.
        IDirectDrawSurface* plain = Plain(37, 5);
        DDSURFACEDESC2 d;
        ASSERT_EQ(plain->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, uint32_t(c.depth));
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.r);
        EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.g);
        EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, c.b);
        EXPECT_EQ(d.lPitch % 64, 0);
        EXPECT_GE(d.lPitch, 37 * c.depth / 8);
        EXPECT_GT(d.lPitch, 37 * c.depth / 8) << "padding must make pitch differ from the row length";
        plain->Unlock(nullptr);
        DDSURFACEDESC pd;
        primary->GetSurfaceDesc(&pd);
        // A primary created without exclusive mode takes the size of the 1024-wide desktop.
        EXPECT_EQ(pd.dwWidth, 1024u);
        // Everything is released and mDraw set to null at the end of each case, so the next case
        // builds a new device and primary under the changed display settings and TearDown finds
        // nothing left.
        for (IDirectDrawSurface* s : mSurfaces) s->Release();
        mSurfaces.clear();
        mDraw->Release();
        mDraw = nullptr;
    }
}

TEST_F(SurfacesTest, LockStateAndMovedBuffers)
{
    // moveBuffersOnLock makes the surface hand out a different address on each lock, so this
    // checks that contents are carried over rather than tied to one buffer.
    HeadlessDisplay().moveBuffersOnLock = true;
    IDirectDrawSurface* s = Plain(4, 4);
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    RECT part{0, 0, 1, 1};
    // Locking a sub-rectangle is refused; a lock with a null rectangle, covering the whole
    // surface, succeeds below.
    EXPECT_EQ(s->Lock(&part, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    void* first = d.lpSurface;
    static_cast<uint32_t*>(first)[5] = 0xABCDEF;
    DDSURFACEDESC2 again;
    // A second lock while locked fails busy and leaves the first lock in place, so the single
    // Unlock below succeeds.
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_NE(d.lpSurface, first);
    EXPECT_EQ(static_cast<uint32_t*>(d.lpSurface)[5], 0xABCDEFu);
    s->Unlock(nullptr);
}

TEST_F(SurfacesTest, ANewSurfaceIsBlackWhereAnOldOneWasScribbledOver)
{
    // Small surfaces reuse freed heap blocks and frame-sized ones fresh mappings: both must start black.
    for (const int side : {6, 1024})
    {
        SCOPED_TRACE(side);
        for (int round = 0; round < 2; ++round)
        {
            IDirectDrawSurface* s = Plain(side, side);
            DDSURFACEDESC2 d;
            ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
            auto* bytes = static_cast<uint8_t*>(d.lpSurface);
            // The count runs over pitch * side bytes, so row padding must be zero as well, not
            // just the visible pixels.
            const size_t size = size_t(d.lPitch) * size_t(side);
            EXPECT_EQ(std::count(bytes, bytes + size, uint8_t(0)), std::ptrdiff_t(size)) << "round " << round;
            // Filling with 0xA5 before the release leaves a scribbled block behind, which the
            // second round may be given back.
            std::fill(bytes, bytes + size, uint8_t(0xA5));
            s->Unlock(nullptr);
            // The surface leaves mSurfaces before this release so TearDown does not release it
            // again.
            mSurfaces.erase(std::find(mSurfaces.begin(), mSurfaces.end(), s));
            s->Release();
        }
    }
}

TEST_F(SurfacesTest, BltRulesRectanglesBusyKeyAndStretch)
{
    IDirectDrawSurface* src = Plain(4, 4);
    IDirectDrawSurface* dst = Plain(8, 8);
    // Fill gives src(x, y) = 1 + 1000y + x and dst(x, y) = 1000y + x, so every value expected
    // below traces to one source or destination pixel.
    Fill(src, 1);
    Fill(dst, 0);

    RECT outside{6, 6, 10, 10};
    RECT inside{0, 0, 4, 4};
    // A destination rectangle reaching past the 8x8 surface (right edge 10) is refused rather than
    // clipped.
    EXPECT_EQ(dst->Blt(&outside, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    RECT badSrc{2, 2, 5, 5};
    // Likewise a source rectangle reaching past the 4x4 source is refused.
    EXPECT_EQ(dst->Blt(&inside, src, &badSrc, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    DDSURFACEDESC2 d;
    // The blit fails busy whether the locked surface is the source or the destination.
    for (IDirectDrawSurface* locked : {src, dst})
    {
        ASSERT_EQ(locked->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(dst->Blt(&inside, src, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
        locked->Unlock(nullptr);
    }

    // Keyed copy: source pixels within [low, high] are skipped.
    DDCOLORKEY key{1 + 1001, 1 + 1002}; // pixels (1,1) and (2,1)
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    RECT at{2, 2, 6, 6};
    // Destination (x, y) takes source (x - 2, y - 2). dst(2,2) gets src(0,0) = 1. dst(3,3) would
    // get src(1,1) = 1002, which is keyed, so it keeps its own 3003. dst(4,3) likewise keeps 3004
    // for keyed src(2,1) = 1003. dst(5,3) gets src(3,1) = 1004, and dst(5,5) gets src(3,3) = 3004.
    ASSERT_EQ(dst->Blt(&at, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(At(dst, 2, 2), 1u);
    EXPECT_EQ(At(dst, 3, 3), 3003u) << "keyed pixel must leave the destination";
    EXPECT_EQ(At(dst, 4, 3), 3004u);
    EXPECT_EQ(At(dst, 5, 3), 1004u);
    EXPECT_EQ(At(dst, 5, 5), 3004u);

    // Different sizes stretch by nearest neighbour: 4x4 -> 8x8 doubles every pixel.
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(At(dst, 7, 7), 3004u);
    EXPECT_EQ(At(dst, 2, 1), 2u);
    EXPECT_EQ(At(dst, 3, 6), 3002u);
}

TEST_F(SurfacesTest, WindowedPrimaryClipsToTheClientAreaAndPresentsIt)
{
    auto window = Window::Create("t", 1000, 100, 40, 30); // hangs 16 pixels off the 1024-wide desktop
    IDirectDraw* dd = Device();
    ASSERT_EQ(dd->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* primary = Make(DDSCAPS_PRIMARYSURFACE);
    IDirectDrawSurface* draw = Plain(40, 30);
    Fill(draw, 7);
    // Desktop coordinates of the client area: columns 1000 to 1039 and rows 100 to 129, of which
    // columns 1024 and up lie off the desktop.
    RECT dest{1000, 100, 1040, 130};
    // Without a clipper the rectangle off the desktop is refused.
    EXPECT_EQ(primary->Blt(&dest, draw, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window.get()), DD_OK);
    // Once the clipper is tied to the window, the blit is cut to the desktop: columns 1000 to 1023
    // and rows 100 to 129, an area of 24x30.
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    // The clipper is released right after being attached, yet the blit below still clips, so the
    // primary keeps it alive.
    clipper->Release();
    const int before = PresentedFrameCount();
    ASSERT_EQ(primary->Blt(&dest, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // A blit onto a windowed primary presents a frame at once.
    EXPECT_EQ(PresentedFrameCount(), before + 1);
    EXPECT_EQ(At(primary, 1000, 100), 7u);
    // Primary (1023, 129) is draw(23, 29) = 7 + 29000 + 23, from the last column that lies on the
    // desktop.
    EXPECT_EQ(At(primary, 1023, 129), 7u + 29 * 1000 + 23);
    const PresentedFrame frame = LastPresentedFrame();
    // The presented frame is the clipped client area, 24 by 30. Its pixel (23, 29) is that same
    // draw pixel with an opaque alpha byte.
    ASSERT_EQ(frame.width, 24);
    ASSERT_EQ(frame.height, 30);
    EXPECT_EQ(frame.ArgbAt(23, 29), 0xFF000000u | (7u + 29 * 1000 + 23));
}

TEST_F(SurfacesTest, FlipSwapsWithTheBackBufferAndPresents)
{
    auto window = Window::Create("t", 0, 0, 64, 48);
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    ASSERT_NO_FATAL_FAILURE(FlipChain(window.get(), &primary, &back));
    // The primary now holds base 9 and the back buffer base 5, so after a swap pixel (3, 2) reads
    // 5 + 2003 on the primary and 9 + 2003 on the back buffer.
    Fill(primary, 9);
    DDSURFACEDESC2 d;
    ASSERT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // Flip is refused busy while the back buffer is locked.
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    back->Unlock(nullptr);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(At(primary, 3, 2), 5u + 2003);
    EXPECT_EQ(At(back, 3, 2), 9u + 2003);
    const PresentedFrame frame = LastPresentedFrame();
    EXPECT_EQ(frame.width, 64);
    // The frame presented by the flip shows the new primary's contents.
    EXPECT_EQ(frame.ArgbAt(3, 2) & 0xFFFFFF, 5u + 2003);
    // A plain off-screen surface has no chain to flip.
    EXPECT_EQ(Plain(4, 4)->Flip(nullptr, DDFLIP_WAIT), DDERR_UNSUPPORTED);
    // Flipping needs exclusive mode.
    DDSURFACEDESC bad;
    bad.dwFlags = DDSD_CAPS;
    bad.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface* none = nullptr;
    // The description carries the flip caps but not DDSD_BACKBUFFERCOUNT, and that request is
    // refused as invalid parameters.
    EXPECT_EQ(Device()->CreateSurface(&bad, &none, nullptr), DDERR_INVALIDPARAMS) << "no back-buffer count";
}

TEST_F(SurfacesTest, InjectedFailuresHitTheChosenCall)
{
    // Two create failures are armed, each limited to requests whose caps include the given bit. As
    // the calls below show, the primary and the first Plain succeed, the video-memory plain then
    // fails with DDERR_GENERIC, the next system-memory plain fails with DDERR_OUTOFMEMORY, and the
    // Plain after them succeeds.
    InjectSurfaceFailure(SurfaceStep::CreateSurface, DDERR_GENERIC, 1, DDSCAPS_VIDEOMEMORY);
    InjectSurfaceFailure(SurfaceStep::CreateSurface, DDERR_OUTOFMEMORY, 2, DDSCAPS_OFFSCREENPLAIN);
    Make(DDSCAPS_PRIMARYSURFACE);
    Plain(4, 4);
    Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 4, 4, DDERR_GENERIC);
    Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 4, 4, DDERR_OUTOFMEMORY);
    IDirectDrawSurface* s = Plain(4, 4);
    ASSERT_NE(s, nullptr);

    // With 0 as the third argument, the lock failure repeats on every call until
    // ClearSurfaceFailures, as the two failing locks show.
    InjectSurfaceFailure(SurfaceStep::Lock, DDERR_WASSTILLDRAWING, 0);
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_WASSTILLDRAWING);
    ClearSurfaceFailures();
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);

    // A lost device stays lost for all its surfaces.
    InjectSurfaceFailure(SurfaceStep::DeviceLost, DDERR_SURFACELOST, 1);
    // After the injected loss, both a blit and a lock on the surface report it lost.
    EXPECT_EQ(s->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);

    struct StepCase
    {
        SurfaceStep step;
        // The lambdas below capture nothing, so each converts to this plain function pointer.
        HRESULT (*call)(IDirectDraw*);
    };
    const StepCase steps[] = {
        {SurfaceStep::SetDisplayMode, [](IDirectDraw* dd) { return dd->SetDisplayMode(800, 600, 16); }},
        {SurfaceStep::SetCooperativeLevelNormal,
         [](IDirectDraw* dd) { return dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL); }},
        {SurfaceStep::GetMonitorFrequency,
         [](IDirectDraw* dd)
         {
             uint32_t hz;
             return dd->GetMonitorFrequency(&hz);
         }},
        {SurfaceStep::GetScanLine,
         [](IDirectDraw* dd)
         {
             uint32_t line;
             return dd->GetScanLine(&line);
         }},
        {SurfaceStep::WaitForVerticalBlank,
         [](IDirectDraw* dd) { return dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr); }},
    };
    // Each step is armed and then called once on the shared device, and the injected error must
    // come back unchanged.
    for (const StepCase& c : steps)
    {
        InjectSurfaceFailure(c.step, DDERR_UNSUPPORTEDMODE);
        EXPECT_EQ(c.call(Device()), DDERR_UNSUPPORTEDMODE) << int(c.step);
    }
}

TEST_F(SurfacesTest, ScanLineModelsAndMonitorFrequency)
{
    // With the manual clock, time moves only through AdvanceClock, so the beam position follows
    // the loop below step by step.
    SetManualClock(true);
    IDirectDraw* dd = Device();
    Make(DDSCAPS_PRIMARYSURFACE);
    uint32_t line = 0;
    // Clock model: 60 Hz over 768 + blank lines; the beam moves with the clock and the blank is reported.
    int blanks = 0, lines = 0, wraps = 0;
    uint32_t last = 0;
    // 100 steps of 1 ms at 60 Hz span about six refreshes of roughly 16.7 ms each. That is why at
    // least five wraps and four blanks are required; a wrap is any reading lower than the one
    // before it.
    for (int ms = 0; ms < 100; ++ms)
    {
        const HRESULT r = dd->GetScanLine(&line);
        if (r == DDERR_VERTICALBLANKINPROGRESS)
            ++blanks;
        else
        {
            ASSERT_EQ(r, DD_OK);
            EXPECT_LT(line, 768u);
            // lines is zero at the first reading, so that reading cannot count as a wrap.
            wraps += lines && line < last;
            ++lines;
            last = line;
        }
        AdvanceClock(1);
    }
    EXPECT_GE(blanks, 4);
    EXPECT_GE(lines, 80);
    EXPECT_GE(wraps, 5);
    // Waiting for the blank lands at its start.
    ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    EXPECT_EQ(dd->GetScanLine(&line), DDERR_VERTICALBLANKINPROGRESS);

    // The scripted model replays its pairs of result and line in order. The loop below shows that
    // the last entry repeats once the script runs out.
    SetScanLineModel(ScanLineModel::Scripted, {{DD_OK, 10}, {DDERR_VERTICALBLANKINPROGRESS, 0}, {DD_OK, 500}});
    EXPECT_EQ(dd->GetScanLine(&line), DD_OK);
    EXPECT_EQ(line, 10u);
    EXPECT_EQ(dd->GetScanLine(&line), DDERR_VERTICALBLANKINPROGRESS);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(dd->GetScanLine(&line), DD_OK);
        EXPECT_EQ(line, 500u);
    }
    // The failing model returns the given error from each call.
    SetScanLineModel(ScanLineModel::Failing, {}, DDERR_UNSUPPORTED);
    EXPECT_EQ(dd->GetScanLine(&line), DDERR_UNSUPPORTED);

    for (uint32_t hz : {0u, 59u, 75u, 120u})
    {
        HeadlessDisplay().refreshHz = hz;
        uint32_t got = 0;
        // A refresh rate of 0 is reported as unsupported. Because got starts at 0, the equality
        // below holds in that case too.
        EXPECT_EQ(dd->GetMonitorFrequency(&got), hz ? DD_OK : DDERR_UNSUPPORTED);
        EXPECT_EQ(got, hz);
    }
    SetManualClock(false);
}

TEST_F(SurfacesTest, FramesAreDumpedAsPng)
{
    // The folder name carries a steady-clock count, so separate runs do not share dump files.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("surfaces_png_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    HeadlessDisplay().pngDumpFolder = folder.string();
    HeadlessDisplay().bitsPerPixel = 16;
    auto window = Window::Create("t", 0, 0, 3, 2);
    IDirectDraw* dd = Device();
    ASSERT_EQ(dd->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* primary = Make(DDSCAPS_PRIMARYSURFACE);
    IDirectDrawSurface* draw = Plain(3, 2);
    DDSURFACEDESC2 d;
    ASSERT_EQ(draw->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // In the 5-6-5 layout 0xF800 sets all five red bits and 0x07E0 all six green bits.
    static_cast<uint16_t*>(d.lpSurface)[0] = 0xF800; // full red
    static_cast<uint16_t*>(d.lpSurface)[1] = 0x07E0; // full green
    draw->Unlock(nullptr);
    RECT r{0, 0, 3, 2};
    ASSERT_EQ(primary->Blt(&r, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const PresentedFrame frame = LastPresentedFrame();
    // Red and green reach the frame at full intensity, so the 5-bit and 6-bit maxima expand to
    // 0xFF.
    EXPECT_EQ(frame.ArgbAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(frame.ArgbAt(1, 0), 0xFF00FF00u);
    // The first frame presented after the folder is set is written as frame-00001.png.
    std::ifstream png(folder / "frame-00001.png", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    // The file must start with the fixed eight-byte PNG signature.
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // Signature, header, one stored block of 2 rows of (1 + 3 * 3) bytes, end.
    EXPECT_EQ(bytes.size(), 8u + 25 + 12 + 2 + 5 + 20 + 4 + 12);
    std::filesystem::remove_all(folder);
}

} // namespace

TEST(ChangedRectsTest, CoverEveryChangedPixelAndBringTheShownPictureUpToDate)
{
    struct Case
    {
        const char* name;
        int bytesPerPixel;
        std::vector<std::pair<int, int>> changed; // pixels (x, y) that differ
        std::vector<RECT> want;
        bool everything = false; // every pixel differs
    };
    // Expected rectangles follow 16-row bands. A band yields the columns from its first to its
    // last changed pixel over the band's full height, clipped at the bottom. For example, (37, 21)
    // lies in rows 16 to 31 and gives {37, 16, 38, 32}, and (99, 49) lies in the last band, rows
    // 48 to 49, and gives {99, 48, 100, 50}. Rectangles come out top band first.
    const Case cases[] = {
        {"nothing changed", 4, {}, {}},
        {"one pixel", 4, {{37, 21}}, {RECT{37, 16, 38, 32}}},
        {"first row and column", 4, {{0, 0}}, {RECT{0, 0, 1, 16}}},
        {"last row and column", 4, {{99, 49}}, {RECT{99, 48, 100, 50}}},
        {"first column, last row; last column, first row",
         3,
         {{0, 49}, {99, 0}},
         {RECT{99, 0, 100, 16}, RECT{0, 48, 1, 50}}},
        {"whole screen", 4, {}, {RECT{0, 0, 100, 50}}, true},
        {"whole 24-bit screen", 3, {}, {RECT{0, 0, 100, 50}}, true},
        {"one 16-bit pixel", 2, {{5, 0}}, {RECT{5, 0, 6, 16}}},
        {"two pixels of one band", 4, {{3, 1}, {90, 14}}, {RECT{3, 0, 91, 16}}},
        {"bands far apart stay apart", 4, {{10, 2}, {60, 40}}, {RECT{10, 0, 11, 16}, RECT{60, 32, 61, 48}}},
        {"neighbouring bands alike merge", 4, {{20, 15}, {22, 15}, {20, 16}, {22, 31}}, {RECT{20, 0, 23, 32}}},
        {"a narrow band beside a wide one stays apart",
         4,
         {{0, 5}, {99, 5}, {50, 20}},
         {RECT{0, 0, 100, 16}, RECT{50, 16, 51, 32}}},
    };
    const int w = 100, h = 50;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Twelve padding bytes per row force the function to step rows by the pitch rather than by
        // width times bytes per pixel.
        const size_t pitch = size_t(w) * size_t(c.bytesPerPixel) + 12; // rows with padding
        std::vector<uint8_t> shown(pitch * h), next(pitch * h);
        // Both buffers start from the same i * 7 pattern, so only the bytes changed below differ.
        for (size_t i = 0; i < shown.size(); ++i) shown[i] = next[i] = uint8_t(i * 7);
        // The second byte of the pixel is flipped, so a change inside a pixel, not only at its
        // first byte, must still mark that pixel's column.
        for (const auto& [x, y] : c.changed) next[size_t(y) * pitch + size_t(x) * size_t(c.bytesPerPixel) + 1] ^= 0x40;
        if (c.everything)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) next[size_t(y) * pitch + size_t(x) * size_t(c.bytesPerPixel)] ^= 0x01;
        // UpdateChangedRects both returns the rectangles and copies the changed bytes of next into
        // shown, which the row comparison below checks. Neighbouring bands with equal column spans
        // merge, as {20, 0, 23, 32} shows for spans 20 to 22 in both bands, while a band spanning
        // 0 to 99 next to one spanning only column 50 stays apart.
        const std::vector<RECT> got =
            UpdateChangedRects(shown.data(), pitch, next.data(), pitch, w, h, c.bytesPerPixel);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].left, c.want[i].left) << i;
            EXPECT_EQ(got[i].top, c.want[i].top) << i;
            EXPECT_EQ(got[i].right, c.want[i].right) << i;
            EXPECT_EQ(got[i].bottom, c.want[i].bottom) << i;
        }
        // Only w * bytesPerPixel bytes of each row are compared, so the padding is left out.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(&shown[size_t(y) * pitch], &next[size_t(y) * pitch], size_t(w) * c.bytesPerPixel), 0)
                << "row " << y;
    }
}

TEST(ChangedRectsTest, RandomChangesAreAllCoveredWithoutOverlap)
{
    const int w = 203, h = 77;
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator keeps every round reproducible.
    auto next32 = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 50; ++round)
    {
        std::vector<uint32_t> shown(size_t(w) * h), next(size_t(w) * h);
        for (size_t i = 0; i < shown.size(); ++i) shown[i] = next[i] = next32();
        const std::vector<uint32_t> before = shown;
        // Up to 39 bit flips land at random places. Two may hit the same bit and cancel, which is
        // why coverage is demanded only where before and next still differ.
        const int count = int(next32() % 40);
        for (int i = 0; i < count; ++i) next[next32() % next.size()] ^= 1u << (next32() % 32);
        const std::vector<RECT> rects =
            UpdateChangedRects(reinterpret_cast<uint8_t*>(shown.data()), w * 4u,
                               reinterpret_cast<const uint8_t*>(next.data()), w * 4u, w, h, 4);
        EXPECT_EQ(shown, next);
        std::vector<int> cover(size_t(w) * h, 0);
        for (const RECT& r : rects)
        {
            // Each rectangle must be non-empty and lie inside the 203x77 picture.
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right &&
                        r.top < r.bottom);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ++cover[size_t(y) * w + x];
        }
        for (size_t i = 0; i < cover.size(); ++i)
        {
            // Counting hits per pixel shows the rectangles do not overlap, so no pixel is sent
            // twice.
            EXPECT_LE(cover[i], 1) << "pixel " << i << " sent twice";
            if (before[i] != next[i])
            {
                EXPECT_EQ(cover[i], 1) << "changed pixel " << i << " not sent";
            }
        }
    }
}

TEST_F(SurfacesTest, FramesPresentedInPlaceStayWholeAcrossFlips)
{
    // The presented frame is updated only where the picture changed: after flips with partial changes it must
    // still equal the primary in every pixel.
    auto window = Window::Create("t", 0, 0, 64, 48);
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    ASSERT_NO_FATAL_FAILURE(FlipChain(window.get(), &primary, &back));
    // Each step writes one new pixel at (9 * step, 7 * step), from (0, 0) up to (45, 35), all
    // inside 64x48, so each flip changes only a few pixels of the frame.
    for (int step = 0; step < 6; ++step)
    {
        DDSURFACEDESC2 d;
        ASSERT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        auto* px = static_cast<uint32_t*>(d.lpSurface);
        // The row is found through lPitch / 4, so padded rows are addressed correctly.
        px[size_t(step * 7) * (d.lPitch / 4) + size_t(step * 9)] = 0xABCDEFu + uint32_t(step);
        back->Unlock(nullptr);
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        const PresentedFrame frame = LastPresentedFrame();
        ASSERT_EQ(frame.width, 64);
        // The frame is checked against the primary as read through At, after the flip has swapped
        // the buffers.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(frame.ArgbAt(x, y) & 0xFFFFFF, At(primary, x, y) & 0xFFFFFF) << step << ": " << x << "," << y;
    }
}

TEST_F(SurfacesTest, WholePicturesFlippedInTurnPresentEveryChange)
{
    // A whole picture blitted onto the back buffer is copied only where it differs from the frame shown or from
    // the frame before it, which the back buffer holds; the flip then presents only those changes. After every
    // step, and whatever else wrote to the chain in between, the frame shown must equal the picture.
    auto window = Window::Create("t", 0, 0, 64, 48);
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    ASSERT_NO_FATAL_FAILURE(FlipChain(window.get(), &primary, &back));
    IDirectDrawSurface* draw = Plain(64, 48);
    IDirectDrawSurface* spot = Plain(4, 4);
    Fill(draw, 5);
    Fill(spot, 4242);
    enum class Between
    {
        Nothing,
        LockBack,
        LockPrimary,
        PartialBlitOntoBack,
        BlitOntoPrimary,
        WriteBackAfterBlit
    };
    const Between between[] = {Between::Nothing,  Between::Nothing, Between::Nothing,
                               Between::LockBack, Between::Nothing, Between::WriteBackAfterBlit,
                               Between::Nothing,  Between::Nothing, Between::LockPrimary,
                               Between::Nothing,  Between::Nothing, Between::PartialBlitOntoBack,
                               Between::Nothing,  Between::Nothing, Between::BlitOntoPrimary,
                               Between::Nothing,  Between::Nothing, Between::Nothing};
    uint32_t seed = 12345;
    // A second fixed-seed generator keeps the sequence of changes reproducible.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int step = 0; step < int(std::size(between)); ++step)
    {
        // A few pixels change each frame, now and then one that changed the frame before changes back.
        for (int i = 0; i < 3; ++i) Poke(draw, int(next() >> 8) % 64, int(next() >> 8) % 48, next() & 0xFFFFFF);
        // Every fourth step sets (0, 0) back to 5, its value from Fill(draw, 5), so a pixel can
        // return to an earlier value.
        if (step % 4 == 3) Poke(draw, 0, 0, 5);
        switch (between[step])
        {
        case Between::Nothing:
        case Between::WriteBackAfterBlit:
            break;
        case Between::LockBack:
            // This write to the back buffer comes before the whole blit overwrites it. It is one
            // of the writes to the chain between steps that the frame shown must survive.
            Poke(back, 10, 10, 0x00FF00);
            break;
        case Between::LockPrimary:
            // This write goes into the primary, which the coming flip turns into the back buffer.
            Poke(primary, 20, 20, 0xFF0000);
            break;
        case Between::PartialBlitOntoBack:
        {
            RECT at{30, 30, 34, 34};
            ASSERT_EQ(back->Blt(&at, spot, nullptr, DDBLT_WAIT, nullptr), DD_OK);
            break;
        }
        case Between::BlitOntoPrimary:
        {
            RECT at{40, 8, 44, 12};
            ASSERT_EQ(primary->Blt(&at, spot, nullptr, DDBLT_WAIT, nullptr), DD_OK);
            break;
        }
        }
        // The whole picture goes onto the back buffer, and the flip that follows presents it.
        ASSERT_EQ(back->Blt(nullptr, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        const bool late = between[step] == Between::WriteBackAfterBlit;
        if (late) Poke(back, 50, 40, 0x0000FF); // written after the blit: the flip must show it
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        if (late)
        {
            EXPECT_EQ(LastPresentedFrame().ArgbAt(50, 40) & 0xFFFFFF, 0x0000FFu);
            // The picture gets the same pixel, so FrameShows, which compares with draw, expects
            // the late write.
            Poke(draw, 50, 40, 0x0000FF);
        }
        ASSERT_NO_FATAL_FAILURE(FrameShows(draw, "step " + std::to_string(step)));
    }
    // After all steps the primary equals the picture in all 32 bits, not only the low 24 that
    // FrameShows compares.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(At(primary, x, y), At(draw, x, y)) << x << "," << y;
}

TEST_F(SurfacesTest, BlocksMovingOnTheSpotAcrossFlipsLeaveEveryBufferWhole)
{
    // Whole pictures flipped in turn whose changes overlap the last frame's partly, wholly or not at all (a block
    // shaking on the spot, one sliding along, one that grows and shrinks, one that changes now and then and stays
    // so): every frame shown must equal its picture, and at the end the primary the last picture and the back
    // buffer the one before (neither is looked at before, which would make the chain forget what it holds).
    for (int steps = 2; steps <= 14; ++steps)
    {
        SCOPED_TRACE(testing::Message() << steps << " steps");
        auto window = Window::Create("t", 0, 0, 64, 48);
        IDirectDrawSurface* primary = nullptr;
        IDirectDrawSurface* back = nullptr;
        ASSERT_NO_FATAL_FAILURE(FlipChain(window.get(), &primary, &back));
        // Two pictures alternate. Before each blit the back buffer holds the picture from two
        // steps earlier, once there is one, so the changes overlap the last frame's in varying
        // ways.
        IDirectDrawSurface* pictures[2] = {Plain(64, 48), Plain(64, 48)};
        for (int step = 0; step < steps; ++step)
        {
            IDirectDrawSurface* draw = pictures[step % 2];
            // Fill resets the whole picture to base 5 each step, so only the blocks drawn at this
            // step differ from the plain pattern.
            Fill(draw, 5);
            DDSURFACEDESC2 d;
            ASSERT_EQ(draw->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
            // Block clips to 64x48, so a block pushed past an edge is cut rather than written
            // outside the surface.
            auto block = [&](int left, int top, int w, int h, uint32_t value)
            {
                for (int y = top; y < top + h; ++y)
                    for (int x = left; x < left + w; ++x)
                        if (x >= 0 && x < 64 && y >= 0 && y < 48)
                            static_cast<uint32_t*>(d.lpSurface)[y * d.lPitch / 4 + x] = value;
            };
            // The left edge (step % 3) - 1 moves between 9, 10 and 11, and the top between 20 and
            // 21.
            block(10 + (step % 3) - 1, 20 + (step % 2), 12, 18, 0x112233u + uint32_t(step)); // shaking
            // The left edge 2 * step slides right, reaching 26 at step 13.
            block(2 * step, 2, 9, 7, 0xAA0000u);                                             // sliding
            // Side 2 + (5 * step) % 11 runs 2, 7, 12, 6, 11, 5 over steps 0 to 5.
            const int size = 2 + (step * 5) % 11;
            block(40, 30, size, size, 0x00BB00u + uint32_t(step)); // growing and shrinking
            // step / 3 changes the value every third step, so the block stays the same between
            // those steps.
            block(50, 4, 8, 8, 0x0000CCu + uint32_t(step / 3));    // changed now and then, and left as it is
            draw->Unlock(nullptr);
            ASSERT_EQ(back->Blt(nullptr, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK);
            ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
            ASSERT_NO_FATAL_FAILURE(FrameShows(draw, "step " + std::to_string(step)));
        }
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // The primary must hold pictures[(steps - 1) % 2], the last one, and the back
                // buffer pictures[steps % 2], which was drawn at step steps - 2.
                ASSERT_EQ(At(primary, x, y), At(pictures[(steps - 1) % 2], x, y)) << "primary " << x << "," << y;
                ASSERT_EQ(At(back, x, y), At(pictures[steps % 2], x, y)) << "back " << x << "," << y;
            }
    }
}

TEST(ChangedRectsTest, FirstAndLastDifferencesAtEveryPlaceOfRowsOfManyLengths)
{
    // One row of bytes, two of them changed: the changed part found must run from the first to the last, at every
    // pair of places in short rows and at many in rows past the lengths compared whole groups at a time.
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 40; ++n) lengths.push_back(n);
    // These lengths sit one below, at and one above 64, 128 and 256, besides a few others.
    for (size_t n : {63u, 64u, 65u, 127u, 128u, 129u, 160u, 255u, 256u, 257u, 300u, 520u}) lengths.push_back(n);
    for (size_t n : lengths)
    {
        std::vector<size_t> places;
        // Rows up to 40 bytes try every place, longer rows every seventh, and the last byte is
        // added below when the stride misses it.
        for (size_t i = 0; i < n; i += n <= 40 ? 1 : 7) places.push_back(i);
        if (places.back() != n - 1) places.push_back(n - 1);
        for (size_t first : places)
            for (size_t last : places)
            {
                if (last < first) continue;
                std::vector<uint8_t> shown(n), next(n);
                for (size_t i = 0; i < n; ++i) shown[i] = next[i] = uint8_t(i * 13 + 1);
                // First and last are flipped with different bits, so when they coincide the byte
                // still differs.
                next[first] ^= 0x80;
                next[last] ^= 0x01;
                // With height 1 and one byte per pixel, columns equal byte positions, so the
                // rectangle must span first to last + 1.
                const std::vector<RECT> rects = FindChangedRects(shown.data(), n, next.data(), n, int(n), 1, 1);
                ASSERT_EQ(rects.size(), 1u) << n << " " << first << " " << last;
                EXPECT_EQ(rects[0].left, int(first)) << n << " " << first << " " << last;
                EXPECT_EQ(rects[0].right, int(last + 1)) << n << " " << first << " " << last;
            }
        std::vector<uint8_t> same(n, 9);
        // Identical buffers give no rectangles at all.
        EXPECT_TRUE(FindChangedRects(same.data(), n, same.data(), n, int(n), 1, 1).empty()) << n;
    }
}

TEST_F(SurfacesTest, WholePictureBlitsPresentEveryChangeAndKeepThePrimaryWhole)
{
    // A blit of a whole picture onto the primary is compared with the last frame and only the changes are copied:
    // the frame and the primary must still equal the picture after every kind of change, including writes made to
    // the primary behind the last frame's back.
    auto window = Window::Create("t", 0, 0, 64, 48);
    IDirectDraw* dd = Device();
    ASSERT_EQ(dd->SetCooperativeLevel(window.get(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(64, 48, 32), DD_OK);
    IDirectDrawSurface* primary = Make(DDSCAPS_PRIMARYSURFACE);
    IDirectDrawSurface* draw = Plain(64, 48);
    Fill(draw, 5);
    auto poke = [](IDirectDrawSurface* s, std::vector<std::pair<int, int>> at, uint32_t value)
    {
        for (const auto& [x, y] : at) Poke(s, x, y, value);
    };
    // Each present checks that one whole blit counts exactly one new frame and that the frame
    // equals the picture.
    auto present = [&](const char* step)
    {
        const int before = PresentedFrameCount();
        ASSERT_EQ(primary->Blt(nullptr, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK) << step;
        EXPECT_EQ(PresentedFrameCount(), before + 1) << step;
        FrameShows(draw, step);
    };
    present("first frame");
    // Even an unchanged picture counts a presented frame.
    present("nothing changed");
    struct Change
    {
        const char* name;
        std::vector<std::pair<int, int>> at;
    };
    const Change changes[] = {
        {"one pixel", {{30, 20}}},
        {"first row and column", {{0, 0}}},
        {"last row and column", {{63, 47}}},
        {"corners", {{0, 47}, {63, 0}}},
    };
    uint32_t value = 0x123456;
    for (const Change& c : changes)
    {
        poke(draw, c.at, ++value);
        present(c.name);
    }
    // Refilling from base 77 changes every pixel at once.
    Fill(draw, 77);
    present("whole screen");
    // Written into the primary directly: the next whole blit must cover it although the picture did not change.
    poke(primary, {{40, 10}, {63, 47}}, 0xFF00FF);
    present("primary written behind the frame");
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(At(primary, x, y), At(draw, x, y)) << x << "," << y;
    // A partial blit presents on its own; whole blits carry on from there.
    IDirectDrawSurface* patch = Plain(8, 8);
    Fill(patch, 999);
    RECT spot{4, 4, 12, 12};
    // The partial blit presents by itself: frame (4, 4) shows patch(0, 0) = 999.
    ASSERT_EQ(primary->Blt(&spot, patch, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(LastPresentedFrame().ArgbAt(4, 4) & 0xFFFFFF, 999u);
    // The whole blit after it must put the patched square back to the picture.
    present("after a partial blit");
    poke(draw, {{5, 5}}, 0xABCDEF);
    present("after a partial blit, one pixel");
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(At(primary, x, y), At(draw, x, y)) << x << "," << y;
}

TEST_F(SurfacesTest, HintedPresentLooksOnlyWhereTheCallerSaysAndOnlyOnce)
{
    // The caller vouches for where the picture changed: the present compares only there (a change elsewhere is
    // left unseen, which shows the hint is used), and a hint is dropped by a lock of the picture or by its present.
    auto window = Window::Create("t", 0, 0, 64, 48);
    IDirectDraw* dd = Device();
    ASSERT_EQ(dd->SetCooperativeLevel(window.get(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(64, 48, 32), DD_OK);
    IDirectDrawSurface* primary = Make(DDSCAPS_PRIMARYSURFACE);
    IDirectDrawSurface* draw = Plain(64, 48);
    Fill(draw, 5);
    auto present = [&]() { ASSERT_EQ(primary->Blt(nullptr, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK); };
    auto shown = [](int x, int y) { return LastPresentedFrame().ArgbAt(x, y) & 0xFFFFFF; };
    present();
    // The value shown at (50, 40) comes from Fill(draw, 5): 5 + 40000 + 50 = 40055.
    const uint32_t old = shown(50, 40);
    Poke(draw, 10, 10, 0x112233);
    Poke(draw, 50, 40, 0x445566);
    const RECT near{8, 8, 16, 16};
    // The hint covers (10, 10) but not (50, 40), so the present shows the first change and leaves
    // the second unseen.
    HintPresentChanges(draw, &near, 1);
    present();
    EXPECT_EQ(shown(10, 10), 0x112233u);
    EXPECT_EQ(shown(50, 40), old);

    HintPresentChanges(draw, &near, 1);
    // Poke locks the picture after the hint, which drops it, so the next present compares
    // everywhere and shows both (50, 40) and (51, 40).
    Poke(draw, 51, 40, 0x778899);
    present();
    EXPECT_EQ(shown(50, 40), 0x445566u) << "a lock after the hint drops it";
    EXPECT_EQ(shown(51, 40), 0x778899u);

    const RECT nowhere{0, 0, 1, 1};
    // The present below uses up this hint, so the following present runs unhinted and shows (52,
    // 40).
    HintPresentChanges(draw, &nowhere, 1);
    present();
    Poke(draw, 52, 40, 0xAABBCC);
    present();
    EXPECT_EQ(shown(52, 40), 0xAABBCCu) << "a hint serves one present";
}

// The display-loss handler asks whether the server hung up: a server killed right after it sent a reply or an
// event leaves those bytes unread on the connection, and the hang-up must be seen all the same.
TEST(DisplayLossTest, AServerThatHungUpIsSeenGoneEvenWithItsLastBytesUnread)
{
    Platform::Programs::SocketPair link;
    ASSERT_TRUE(link.Ok());
    EXPECT_FALSE(Platform::SocketPeerGone(link.Near())) << "a live server with nothing sent";
    // The reply holds 32 bytes: the first is 1 and the rest are zero.
    const char reply[32] = {1};
    ASSERT_TRUE(link.SendFromFar(reply, sizeof(reply)));
    EXPECT_FALSE(Platform::SocketPeerGone(link.Near())) << "a live server with bytes waiting";
    // Closing the far end leaves all 32 bytes unread at the near end, which must still read as
    // gone.
    link.CloseFar();
    EXPECT_TRUE(Platform::SocketPeerGone(link.Near())) << "a server gone with its last bytes unread";
}
