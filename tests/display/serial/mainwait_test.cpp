// The main thread's idle wait on a real X connection: it sleeps while nothing happens, and ends at once for what
// the server sends and for a message posted from another thread. Needs an X display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Messages.h"
#include "platform/Surfaces.h"
#include "platform/WindowLayerInternal.h"

using namespace Platform;

namespace
{

LRESULT PlainProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// Milliseconds MsgWaitForInput(ms) took.
int64_t TimedWait(uint32_t ms)
{
    const auto start = std::chrono::steady_clock::now();
    MsgWaitForInput(ms);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Takes every message waiting; true when one of them was `wanted`.
bool DrainFinding(uint32_t wanted)
{
    bool found = false;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        found = found || msg.message == wanted;
        DispatchMessage(&msg);
    }
    return found;
}

// Whether a wait of 300 ms with nothing to say sleeps its time through. Other windows on a shared display may
// still send the window an event now and then (focus, crossing), so a few tries are allowed; a wait that returns
// early every time (a spin, or a wake-up that is never cleared) fails.
bool QuietWaitSleeps()
{
    for (int i = 0; i < 10; ++i)
    {
        DrainFinding(0);
        if (TimedWait(300) >= 250) return true;
    }
    return false;
}

} // namespace

TEST(MainWaitTest, SleepsUntilTheServerOrAnotherThreadHasSomething)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    SetVideoBackend(VideoBackend::Sdl);
    ResetWindowLayer();
    struct Restore
    {
        ~Restore()
        {
            ResetWindowLayer();
            SetVideoBackend(VideoBackend::Headless);
        }
    } restore;
    WNDCLASS main;
    main.lpfnWndProc = PlainProc;
    main.className = "WaitWindow";
    ASSERT_TRUE(RegisterClass(main));
    HWND window = CreateWindowEx(0, "WaitWindow", "Wait", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    if (!window || !window->NativeHandle()) GTEST_SKIP() << "no SDL window could be made on " << display;
    ShowWindow(window, SW_SHOW);
    // What the server says about the new window (map, expose, focus) is taken first, until it has said all;
    // then, with nothing to say, the wait sleeps its time through instead of returning early or spinning.
    EXPECT_TRUE(QuietWaitSleeps());
    EXPECT_FALSE(DrainFinding(WM_USER));

    // The server's answer to a request made just before the wait ends it: the request is sent before the sleep,
    // and the event it brings (or one already read by a round trip) wakes it.
    MoveWindow(window, 0, 0, 400, 300, true);
    EXPECT_LT(TimedWait(5000), 2500);
    DrainFinding(0);

    // A message posted from another thread while the main thread sleeps wakes it, and so does one posted just
    // before it looks (the post never falls between its look and its sleep).
    for (const int delayMs : {80, 0})
    {
        SCOPED_TRACE(delayMs);
        std::thread poster(
            [window, delayMs]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                PostMessage(window, WM_USER, 7, 0);
            });
        if (delayMs == 0) poster.join();
        EXPECT_LT(TimedWait(5000), 2500);
        if (poster.joinable()) poster.join();
        EXPECT_TRUE(DrainFinding(WM_USER));
    }
    // A wake-up left over from a post does not keep ending later waits.
    EXPECT_TRUE(QuietWaitSleeps());

    // Short quiet waits one after the other, as a still screen's loop makes them: SDL's own pump still runs now
    // and then though no wait was woken by the server, every 100 ms while the server spoke within the last second
    // (SDL tells a change of focus only at a pump 200 ms after it came)...
    MoveWindow(window, 10, 10, 400, 300, true);
    EXPECT_LT(TimedWait(5000), 2500);
    DrainFinding(0);
    uint64_t pumped = SdlPumpRuns();
    auto start = std::chrono::steady_clock::now();
    // Each wait is followed by taking what came, as the main loop does: a message left waiting ends every wait.
    auto waitAndTake = []
    {
        MsgWaitForInput(20);
        DrainFinding(0);
    };
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(450)) waitAndTake();
    EXPECT_GE(SdlPumpRuns() - pumped, 2u);
    // ...and once a second when it has long been silent: the pump is most of what a still screen's wake-up costs.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1200)) waitAndTake();
    pumped = SdlPumpRuns();
    const uint64_t flushed = SdlWaitFlushes();
    start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2100)) waitAndTake();
    EXPECT_GE(SdlPumpRuns() - pumped, 1u);
    EXPECT_LE(SdlPumpRuns() - pumped, 4u) << "pumped at the pace of a screen the server just spoke to";
    // With no request made between them, a wait has nothing to send and nothing read but not queued: it does not
    // flush (the request before the move above had to be flushed, and was).
    EXPECT_LE(SdlWaitFlushes() - flushed, 4u) << "waits that flushed a connection with nothing to send";
}
