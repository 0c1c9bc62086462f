// Memory surfaces, display objects and clippers of the surface layer, and the headless backend's controls.
#include "platform/Surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "platform/Clock.h"
#include "platform/Modules.h"
#include "platform/SurfacesInternal.h"
#include "platform/Threads.h"

namespace Platform
{

namespace
{

// One injected failure. With nth 0 it fails every matching call and is never spent; with nth n it
// fails only the nth matching call and then stays spent. caps, width and height filter
// CreateSurface calls only, and a zero width or height matches any size.
struct FailureRule
{
    SurfaceStep step;
    HRESULT code;
    int nth;
    int seen = 0;
    uint32_t caps;
    uint32_t width;
    uint32_t height;
    bool spent = false;
};

// Recursive because locked methods call others that lock again, for example CreateSurfaceFrom
// calling GetVideoBackend, or Release running the destructors of surfaces and devices.
std::recursive_mutex gLock;
HeadlessDisplayConfig gConfig;
// Empty until the first GetVideoBackend call reads the environment, or until SetVideoBackend sets
// it.
std::optional<VideoBackend> gBackend;
ScanLineModel gScanModel = ScanLineModel::Clock;
std::vector<ScanLineAnswer> gScript;
// Index of the next scripted answer; it stops advancing at the last entry, so that answer repeats.
size_t gScriptPos = 0;
HRESULT gScanFailure = DD_OK;
std::vector<FailureRule> gFailures;
// Counts of surfaces and display objects not yet destroyed, adjusted on creation and final release
// so that leaks can be detected.
int gLiveSurfaces = 0;
int gLiveDevices = 0;
bool gModeActive = false;
int gModeWidth = 0;
int gModeHeight = 0;

// Upper bound on each side of a surface or display mode, checked before sizes are multiplied into
// byte counts.
constexpr int kMaxSurfaceSide = 16384;

} // namespace

// Takes no lock itself; the surface and device methods here call it with gLock held. Rules are
// tried in injection order and the first that fires decides the result. A counting rule only
// counts calls that reach it, so an earlier firing rule hides calls from later ones.
HRESULT CheckFailure(SurfaceStep step, uint32_t caps, uint32_t width, uint32_t height)
{
    for (FailureRule& rule : gFailures)
    {
        if (rule.step != step || rule.spent) continue;
        if (step == SurfaceStep::CreateSurface)
        {
            // Every bit in rule.caps must be present in the requested caps, so a rule with caps 0
            // matches any surface.
            if ((caps & rule.caps) != rule.caps) continue;
            if ((rule.width && rule.width != width) || (rule.height && rule.height != height)) continue;
        }
        if (rule.nth == 0) return rule.code;
        // With nth 3, the first two matching calls only bump seen to 1 and 2; the third returns
        // the code and marks the rule spent.
        if (++rule.seen == rule.nth)
        {
            rule.spent = true;
            return rule.code;
        }
    }
    return DD_OK;
}

// Once a device is lost it stays lost, so later calls fail without consulting the rules again. A
// firing DeviceLost rule makes the device lost permanently and always yields DDERR_SURFACELOST,
// whatever code the rule carries.
HRESULT LostCheck(SurfaceState& state)
{
    if (state.device->lost) return DDERR_SURFACELOST;
    if (CheckFailure(SurfaceStep::DeviceLost) != DD_OK)
    {
        state.device->lost = true;
        return DDERR_SURFACELOST;
    }
    return DD_OK;
}

namespace
{

uint32_t NowMs()
{
    return TimeGetTime();
}

// The headless value comes straight from the config and may be 0, which GetMonitorFrequency
// reports as unsupported.
uint32_t EffectiveRefresh()
{
    if (GetVideoBackend() == VideoBackend::Sdl) return SdlRefreshRate();
    return gConfig.refreshHz;
}

} // namespace

std::recursive_mutex& SurfaceLock()
{
    return gLock;
}

// Headless answers come from gConfig, with the pixel format derived from its depth, 555 and BGR
// settings; SDL answers come from the real desktop.
DesktopInfo QueryDesktop()
{
    if (GetVideoBackend() == VideoBackend::Sdl) return SdlQueryDesktop();
    DesktopInfo info;
    info.width = gConfig.width;
    info.height = gConfig.height;
    info.format = FormatForDepth(gConfig.bitsPerPixel, gConfig.use555, gConfig.bgr);
    info.usable = gConfig.usable;
    info.captionHeight = gConfig.captionHeight;
    return info;
}

// A single global mode is shared by all devices, so the last successful SetDisplayMode decides the
// size reported here.
bool VirtualModeSize(int& width, int& height)
{
    std::lock_guard guard(gLock);
    if (!gModeActive) return false;
    width = gModeWidth;
    height = gModeHeight;
    return true;
}

// ---- Clipper -----------------------------------------------------------------------------------------------------

uint32_t IDirectDrawClipper::AddRef()
{
    std::lock_guard guard(gLock);
    return ++mRefs;
}

uint32_t IDirectDrawClipper::Release()
{
    std::lock_guard guard(gLock);
    const uint32_t refs = --mRefs;
    if (refs == 0) delete this;
    return refs;
}

HRESULT IDirectDrawClipper::SetHWnd(uint32_t, HWND window)
{
    std::lock_guard guard(gLock);
    if (HRESULT f = CheckFailure(SurfaceStep::SetHWnd)) return f;
    mWindow = window;
    return DD_OK;
}

HRESULT IDirectDrawClipper::GetHWnd(HWND* window) const
{
    if (!window) return DDERR_INVALIDPARAMS;
    *window = mWindow;
    return DD_OK;
}

// ---- Surface -----------------------------------------------------------------------------------------------------

IDirectDrawSurface::~IDirectDrawSurface() = default;

uint32_t IDirectDrawSurface::AddRef()
{
    std::lock_guard guard(gLock);
    return ++mRefs;
}

// Teardown order matters: the device's primary pointer is cleared first so it never refers to
// freed state. Then the attached back buffer and the clipper lose the references this surface
// held, and finally the state and the object itself are freed. The final delete goes through
// IDirectDrawSurface7 because every surface is created as that type.
uint32_t IDirectDrawSurface::Release()
{
    std::lock_guard guard(gLock);
    const uint32_t refs = --mRefs;
    if (refs == 0)
    {
        SurfaceState* state = mState;
        if (state->device->primary == state) state->device->primary = nullptr;
        Forget(state);
        if (state->attached) state->attached->Release();
        if (state->clipper) state->clipper->Release();
        delete state;
        --gLiveSurfaces;
        delete static_cast<IDirectDrawSurface7*>(this);
    }
    return refs;
}

HRESULT IDirectDrawSurface::QueryInterface(const IID& iid, void** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Both interface IDs yield this same object with one reference added; no failure rule applies
    // here.
    if (!(iid == IID_IDirectDrawSurface) && !(iid == IID_IDirectDrawSurface7)) return E_NOINTERFACE;
    AddRef();
    if (iid == IID_IDirectDrawSurface)
        *out = this;
    else
        *out = static_cast<IDirectDrawSurface7*>(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::SetColorKey(uint32_t flags, DDCOLORKEY* key)
{
    std::lock_guard guard(gLock);
    if (HRESULT f = CheckFailure(SurfaceStep::SetColorKey)) return f;
    // Only source blit keys are supported; passing a null key removes any key set earlier.
    if (flags != DDCKEY_SRCBLT) return DDERR_UNSUPPORTED;
    if (!key)
    {
        mState->hasKey = false;
        return DD_OK;
    }
    mState->hasKey = true;
    mState->key = *key;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetColorKey(uint32_t flags, DDCOLORKEY* key)
{
    std::lock_guard guard(gLock);
    if (flags != DDCKEY_SRCBLT || !key) return DDERR_INVALIDPARAMS;
    if (!mState->hasKey) return DDERR_UNSUPPORTED;
    *key = mState->key;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out)
{
    std::lock_guard guard(gLock);
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = CheckFailure(SurfaceStep::GetAttachedSurface)) return f;
    // Only a back buffer can be asked for, and only flipping primaries get one attached.
    if (!(caps->dwCaps & DDSCAPS_BACKBUFFER) || !mState->attached) return DDERR_UNSUPPORTED;
    mState->attached->AddRef();
    *out = mState->attached;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out)
{
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    // Only the first caps word is forwarded. Any surface found was created as an
    // IDirectDrawSurface7, so the cast back is sound.
    DDSCAPS first{caps->dwCaps};
    IDirectDrawSurface* found = nullptr;
    const HRESULT result = GetAttachedSurface(&first, &found);
    *out = static_cast<IDirectDrawSurface7*>(found);
    return result;
}

HRESULT IDirectDrawSurface::SetClipper(IDirectDrawClipper* clipper)
{
    std::lock_guard guard(gLock);
    if (HRESULT f = CheckFailure(SurfaceStep::SetClipper)) return f;
    // The new clipper is referenced before the old one is released, so setting the same clipper
    // again never drops its count to zero in between.
    if (clipper) clipper->AddRef();
    if (mState->clipper) mState->clipper->Release();
    mState->clipper = clipper;
    return DD_OK;
}

HRESULT IDirectDrawSurface::IsLost()
{
    std::lock_guard guard(gLock);
    return mState->device->lost ? DDERR_SURFACELOST : DD_OK;
}

// ---- Display object ------------------------------------------------------------------------------------------------

IDirectDraw::IDirectDraw() : mDevice(std::make_shared<DeviceState>())
{
    ++gLiveDevices;
}

// Surfaces keep the device state alive through shared pointers, so marking it lost here makes
// every surviving surface report DDERR_SURFACELOST.
IDirectDraw::~IDirectDraw()
{
    // The device goes: its surfaces are lost and its virtual mode is dropped.
    mDevice->lost = true;
    if (mDevice->modeSet) gModeActive = false;
    if (mDevice->exclusive && mDevice->window && GetVideoBackend() == VideoBackend::Sdl)
        mDevice->window->SetFullScreen(false);
    --gLiveDevices;
}

uint32_t IDirectDraw::AddRef()
{
    std::lock_guard guard(gLock);
    return ++mRefs;
}

uint32_t IDirectDraw::Release()
{
    std::lock_guard guard(gLock);
    const uint32_t refs = --mRefs;
    if (refs == 0) delete static_cast<IDirectDraw7*>(this);
    return refs;
}

HRESULT IDirectDraw::QueryInterface(const IID& iid, void** out)
{
    std::lock_guard guard(gLock);
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = CheckFailure(SurfaceStep::QueryInterface)) return f;
    if (iid == IID_IDirectDraw)
        *out = this;
    else if (iid == IID_IDirectDraw7)
        *out = static_cast<IDirectDraw7*>(this);
    else
        return E_NOINTERFACE;
    // The count is bumped directly because gLock is already held here.
    ++mRefs;
    return DD_OK;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND window, uint32_t flags)
{
    std::lock_guard guard(gLock);
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (HRESULT f = CheckFailure(exclusive ? SurfaceStep::SetCooperativeLevelExclusive
                                           : SurfaceStep::SetCooperativeLevelNormal))
        return f;
    if (exclusive)
    {
        // Full screen needs the application's main window.
        if (!(flags & DDSCL_FULLSCREEN) || !window) return DDERR_INVALIDPARAMS;
        mDevice->exclusive = true;
        mDevice->window = window;
        if (GetVideoBackend() == VideoBackend::Sdl) window->SetFullScreen(true);
        return DD_OK;
    }
    if (!(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    // Leaving exclusive mode drops this device's display mode and, under SDL, leaves full screen.
    // The window is replaced afterwards, even with null.
    if (mDevice->exclusive)
    {
        mDevice->exclusive = false;
        if (mDevice->modeSet)
        {
            mDevice->modeSet = false;
            gModeActive = false;
        }
        if (mDevice->window && GetVideoBackend() == VideoBackend::Sdl) mDevice->window->SetFullScreen(false);
    }
    mDevice->window = window;
    return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel)
{
    std::lock_guard guard(gLock);
    if (HRESULT f = CheckFailure(SurfaceStep::SetDisplayMode)) return f;
    // Checks run in this order: injected failure, exclusive mode, depth (16 or 32 only), then size
    // bounds. Nothing changes unless all of them pass.
    if (!mDevice->exclusive) return DDERR_NOEXCLUSIVEMODE;
    if (bitsPerPixel != 16 && bitsPerPixel != 32) return DDERR_UNSUPPORTEDMODE;
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return DDERR_INVALIDPARAMS;
    mDevice->modeSet = true;
    mDevice->modeWidth = width;
    mDevice->modeHeight = height;
    mDevice->modeBitsPerPixel = bitsPerPixel;
    gModeActive = true;
    gModeWidth = int(width);
    gModeHeight = int(height);
    return DD_OK;
}

HRESULT IDirectDraw::RestoreDisplayMode()
{
    std::lock_guard guard(gLock);
    // The global mode is cleared only if this device had set one, so restoring on a device without
    // a mode leaves another device's mode active.
    if (mDevice->modeSet) gModeActive = false;
    mDevice->modeSet = false;
    return DD_OK;
}

template <typename Desc, typename Out>
HRESULT IDirectDraw::CreateSurfaceFrom(Desc* desc, Out** out)
{
    std::lock_guard guard(gLock);
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || !(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    const uint32_t caps = desc->ddsCaps.dwCaps;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    // A size that was not supplied counts as 0. This value serves both failure-rule matching and
    // the check on off-screen surfaces.
    const uint32_t askedWidth = (desc->dwFlags & DDSD_WIDTH) ? desc->dwWidth : 0;
    const uint32_t askedHeight = (desc->dwFlags & DDSD_HEIGHT) ? desc->dwHeight : 0;
    if (HRESULT f = CheckFailure(SurfaceStep::CreateSurface, caps, askedWidth, askedHeight)) return f;

    int width, height;
    PixelFormatInfo format;
    const bool fullScreenMode = mDevice->exclusive && mDevice->modeSet;
    // A primary's asked-for size is ignored: it takes the device's mode while one is set in
    // exclusive mode, and the desktop otherwise.
    if (primary)
    {
        if (fullScreenMode)
        {
            width = int(mDevice->modeWidth);
            height = int(mDevice->modeHeight);
            format = ModeFormat(int(mDevice->modeBitsPerPixel));
        }
        else
        {
            const DesktopInfo desktop = QueryDesktop();
            width = desktop.width;
            height = desktop.height;
            format = desktop.format;
        }
    }
    else
    {
        if (askedWidth == 0 || askedHeight == 0 || askedWidth > kMaxSurfaceSide || askedHeight > kMaxSurfaceSide)
            return DDERR_INVALIDPARAMS;
        width = int(askedWidth);
        height = int(askedHeight);
        // Off-screen surfaces follow the current primary's format first, so blits between them
        // share one layout.
        if (mDevice->primary)
            format = mDevice->primary->format;
        else if (fullScreenMode)
            format = ModeFormat(int(mDevice->modeBitsPerPixel));
        else
            format = QueryDesktop().format;
    }
    const bool flipping = primary && (caps & DDSCAPS_FLIP);
    if (flipping)
    {
        // Flipping chains must be complex, must give a back buffer count of exactly 1, and need
        // exclusive mode.
        if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount != 1)
            return DDERR_INVALIDPARAMS;
        if (!mDevice->exclusive) return DDERR_NOEXCLUSIVEMODE;
    }

    // Headless rows are aligned to the configured pitch, never below 1 byte; other backends align
    // to 64 bytes.
    const int align = GetVideoBackend() == VideoBackend::Headless ? std::max(1, gConfig.pitchAlign) : 64;
    auto make = [&](uint32_t surfaceCaps) -> IDirectDrawSurface7*
    {
        auto state = std::make_unique<SurfaceState>();
        state->device = mDevice;
        state->caps = surfaceCaps;
        state->width = width;
        state->height = height;
        state->format = format;
        const int64_t row = int64_t(width) * BytesPerPixel(format);
        // Rounds each row up to the alignment. For example, a 100-pixel row at 4 bytes is 400
        // bytes, which pads to 448 with align 64.
        state->pitch = int((row + align - 1) / align * align);
        state->bytes = size_t(state->pitch) * size_t(height);
        state->pixels = NewSurfacePixels(state->bytes);
        // On allocation failure the unique_ptr frees the state and nothing is counted as live.
        if (!state->pixels) return nullptr;
        auto* surface = new IDirectDrawSurface7;
        surface->mState = state.release();
        ++gLiveSurfaces;
        return surface;
    };
    IDirectDrawSurface7* surface = make(caps);
    if (!surface) return DDERR_OUTOFMEMORY;
    if (flipping)
    {
        IDirectDrawSurface7* back =
            make(DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (caps & DDSCAPS_3DDEVICE));
        if (!back)
        {
            // The front surface has nothing attached yet, so releasing it frees only its own state
            // and pixels.
            surface->Release();
            return DDERR_OUTOFMEMORY;
        }
        // The front surface owns the back buffer's only reference and releases it in its own final
        // Release.
        surface->mState->attached = back;
    }
    if (primary)
    {
        // The device tracks its newest primary, which off-screen formats and the scan-line height
        // use; earlier presented pictures are forgotten.
        mDevice->primary = surface->mState;
        ForgetPresentedPictures();
    }
    *out = surface;
    return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*)
{
    IDirectDrawSurface7* surface = nullptr;
    const HRESULT result = CreateSurfaceFrom(desc, &surface);
    if (out) *out = surface;
    return result;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, void*)
{
    return CreateSurfaceFrom(desc, out);
}

HRESULT IDirectDraw::CreateClipper(uint32_t, IDirectDrawClipper** out, void*)
{
    std::lock_guard guard(gLock);
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = CheckFailure(SurfaceStep::CreateClipper)) return f;
    *out = new IDirectDrawClipper;
    return DD_OK;
}

HRESULT IDirectDraw::FlipToGDISurface()
{
    return DD_OK;
}

HRESULT IDirectDraw::GetScanLine(uint32_t* line)
{
    std::lock_guard guard(gLock);
    if (!line) return DDERR_INVALIDPARAMS;
    if (HRESULT f = CheckFailure(SurfaceStep::GetScanLine)) return f;
    if (GetVideoBackend() == VideoBackend::Sdl)
        return DDERR_UNSUPPORTED; // no beam position exists; presents are paced by the vsynced renderer
    switch (gScanModel)
    {
    case ScanLineModel::Failing:
        return gScanFailure;
    case ScanLineModel::Scripted:
    {
        // An empty script reports unsupported. Otherwise answers are replayed in order and the
        // last one repeats forever; a non-OK answer leaves *line untouched.
        if (gScript.empty()) return DDERR_UNSUPPORTED;
        const ScanLineAnswer answer = gScript[gScriptPos];
        if (gScriptPos + 1 < gScript.size()) ++gScriptPos;
        if (answer.result != DD_OK) return answer.result;
        *line = answer.line;
        return DD_OK;
    }
    case ScanLineModel::Clock:
        break;
    }
    const uint32_t visible = mDevice->primary ? uint32_t(mDevice->primary->height) : uint32_t(QueryDesktop().height);
    const uint32_t total = visible + BlankLines(visible);
    const uint32_t hz = gConfig.refreshHz ? gConfig.refreshHz : 60;
    // Position within the frame from the clock: whole frames repeat every 1000 / hz milliseconds.
    const uint64_t phase = (uint64_t(NowMs()) * hz) % 1000; // thousandths of a frame
    const uint32_t beam = uint32_t(phase * total / 1000);
    if (beam >= visible) return DDERR_VERTICALBLANKINPROGRESS;
    *line = beam;
    return DD_OK;
}

HRESULT IDirectDraw::WaitForVerticalBlank(uint32_t flags, void*)
{
    uint32_t waitMs = 0;
    {
        std::lock_guard guard(gLock);
        if (HRESULT f = CheckFailure(SurfaceStep::WaitForVerticalBlank)) return f;
        if (flags != DDWAITVB_BLOCKBEGIN) return DDERR_UNSUPPORTED;
        // Scripted and failing models, and SDL, return at once without sleeping.
        if (GetVideoBackend() == VideoBackend::Sdl || gScanModel != ScanLineModel::Clock) return DD_OK;
        const uint32_t visible =
            mDevice->primary ? uint32_t(mDevice->primary->height) : uint32_t(QueryDesktop().height);
        const uint32_t total = visible + BlankLines(visible);
        const uint32_t hz = gConfig.refreshHz ? gConfig.refreshHz : 60;
        const uint64_t phase = (uint64_t(NowMs()) * hz) % 1000;
        const uint64_t blankStart = uint64_t(visible) * 1000 / total;
        // Thousandths of a frame until the blank starts, wrapping into the next frame. With
        // visible 480 and total 525, blankStart is 914; at phase 600, toGo is 314, which becomes
        // (314 + 59) / 60 = 6 ms at 60 Hz.
        const uint64_t toGo = phase < blankStart ? blankStart - phase : 1000 - phase + blankStart;
        waitMs = uint32_t((toGo + hz - 1) / hz); // thousandths of a frame -> milliseconds, rounded up
    }
    // Sleeps outside the lock so other threads can keep using surfaces; at least 1 ms, even when
    // the blank has already begun.
    Sleep(std::max<uint32_t>(waitMs, 1));
    return DD_OK;
}

HRESULT IDirectDraw::GetMonitorFrequency(uint32_t* hertz)
{
    std::lock_guard guard(gLock);
    if (!hertz) return DDERR_INVALIDPARAMS;
    if (HRESULT f = CheckFailure(SurfaceStep::GetMonitorFrequency)) return f;
    const uint32_t rate = EffectiveRefresh();
    if (rate == 0) return DDERR_UNSUPPORTED;
    *hertz = rate;
    return DD_OK;
}

HRESULT DirectDrawCreate(void*, IDirectDraw** out, void*)
{
    std::lock_guard guard(gLock);
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = CheckFailure(SurfaceStep::DirectDrawCreate)) return f;
    // Under SDL, video must be initialised before any display object exists; failure yields
    // DDERR_GENERIC.
    if (GetVideoBackend() == VideoBackend::Sdl && !SdlEnsureVideo()) return DDERR_GENERIC;
    *out = new IDirectDraw7;
    return DD_OK;
}

HRESULT DirectDrawCreateEx(void*, void** out, const IID& iid, void*)
{
    std::lock_guard guard(gLock);
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = CheckFailure(SurfaceStep::DirectDrawCreateEx)) return f;
    // The extended entry point only hands out the version 7 interface.
    if (!(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    if (GetVideoBackend() == VideoBackend::Sdl && !SdlEnsureVideo()) return DDERR_GENERIC;
    *out = new IDirectDraw7;
    return DD_OK;
}

void RegisterDisplayModule()
{
    static std::once_flag once;
    // Registers the two creation entry points under "ddraw.dll" at most once, however many times
    // this is called.
    std::call_once(once,
                   []
                   {
                       RegisterModule(
                           "ddraw.dll",
                           {{"DirectDrawCreate", Entry<decltype(DirectDrawCreate)>(&DirectDrawCreate)},
                            {"DirectDrawCreateEx", Entry<decltype(DirectDrawCreateEx)>(&DirectDrawCreateEx)}});
                   });
}

// ---- Backend choice and headless controls --------------------------------------------------------------------------

VideoBackend GetVideoBackend()
{
    std::lock_guard guard(gLock);
    if (!gBackend)
    {
        const char* env = std::getenv("ZEST_VIDEO");
        // Only the exact value "headless" chooses the headless backend; unset or any other value
        // means SDL.
        gBackend = (env && std::string(env) == "headless") ? VideoBackend::Headless : VideoBackend::Sdl;
    }
    return *gBackend;
}

// Overrides the environment choice. It affects later calls only, and does not change state that
// earlier calls have already set up.
void SetVideoBackend(VideoBackend backend)
{
    std::lock_guard guard(gLock);
    gBackend = backend;
}

HeadlessDisplayConfig& HeadlessDisplay()
{
    // Returns the live config, so edits apply to later headless queries.
    return gConfig;
}

void ResetHeadlessDisplay()
{
    std::lock_guard guard(gLock);
    // Restores config, failure rules, scan-line model and presents. It leaves the chosen backend
    // and the live counts untouched.
    gConfig = HeadlessDisplayConfig{};
    gFailures.clear();
    gScanModel = ScanLineModel::Clock;
    gScript.clear();
    gScriptPos = 0;
    gScanFailure = DD_OK;
    ResetPresents();
}

void SetScanLineModel(ScanLineModel model, std::vector<ScanLineAnswer> script, HRESULT failure)
{
    std::lock_guard guard(gLock);
    gScanModel = model;
    gScript = std::move(script);
    gScriptPos = 0;
    gScanFailure = failure;
}

void InjectSurfaceFailure(SurfaceStep step, HRESULT code, int nth, uint32_t capsMatch, uint32_t width, uint32_t height)
{
    std::lock_guard guard(gLock);
    // A negative nth is clamped to 0, which makes the rule fail every matching call.
    gFailures.push_back(FailureRule{step, code, std::max(nth, 0), 0, capsMatch, width, height});
}

void ClearSurfaceFailures()
{
    std::lock_guard guard(gLock);
    gFailures.clear();
}

int LiveSurfaceCount()
{
    std::lock_guard guard(gLock);
    return gLiveSurfaces;
}

int LiveDeviceCount()
{
    std::lock_guard guard(gLock);
    return gLiveDevices;
}

} // namespace Platform
