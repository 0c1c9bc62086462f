// Main-loop timing on the manual clock: catch-up cap, forced draws, multiplier 0, refresh-pacing check,
// presenting idle screens, draws held to the display rate, the loading throttle and hand-over, updates held for the
// loader, frames that changed nothing left unpresented.
#include "AppTestSupport.h"

#include <chrono>
#include <thread>

#include "../graphics/DisplayFixture.h"

#include "data/PakWriter.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/EditWidget.h"

using namespace Zest;
using namespace Platform;

namespace
{
class MainLoopTest : public AppTest
{
protected:
    // Runs loop steps until the next sleep (or a step limit); returns the updates run meanwhile and how many
    // draws came before the first update beyond `drawAfter`.
    struct Run
    {
        int updates = 0;
        int draws = 0;
        int updatesBeforeFirstDraw = -1;
    };
    static Run RunUntilSleep(TestApp& app, int maxSteps = 10000)
    {
        Run run;
        const int sleeps = app.mSleepCount;
        const int updates = app.mUpdateCount;
        const int draws = app.mDrawCount;
        for (int i = 0; i < maxSteps && app.mSleepCount == sleeps; ++i)
        {
            bool updated = false;
            app.RunLoopStep(false, updated);
            if (run.updatesBeforeFirstDraw < 0 && app.mDrawCount != draws)
                run.updatesBeforeFirstDraw = app.mUpdateCount - updates;
        }
        run.updates = app.mUpdateCount - updates;
        run.draws = app.mDrawCount - draws;
        return run;
    }
    static void Prime(TestApp& app)
    {
        app.mLastTime = TimeGetTime();
        app.mStepState = 0;
        app.mLoadingHandedOver = true;
        app.mUpdatedSinceDraw = false;
    }
};
} // namespace

TEST_F(MainLoopTest, StallRunsAtMostTwentyUpdatesWithForcedDraws)
{
    struct Case
    {
        double multiplier;
        int updatesBeforeDraw;
        int maxUpdates;
    };
    for (const Case c : {Case{1.0, 10, 20}, Case{1.5, 15, 30}})
    {
        TestApp app;
        ProbeWidget widget; // always changing, so every draw attempt presents
        widget.Resize(0, 0, 10, 10);
        widget.alwaysDirty = true;
        app.mWidgetManager->AddWidget(&widget);
        app.mUpdateMultiplier = c.multiplier;
        Prime(app);
        AdvanceClock(5000);
        const Run run = RunUntilSleep(app);
        EXPECT_EQ(run.updates, c.maxUpdates) << c.multiplier; // 200 ms of backlog at most
        EXPECT_EQ(run.updatesBeforeFirstDraw, c.updatesBeforeDraw) << c.multiplier;
        EXPECT_EQ(run.draws, 2) << c.multiplier;
        app.mWidgetManager->RemoveWidget(&widget);
    }
}

TEST_F(MainLoopTest, BeforeHandOverUpdatesAreNotInterruptedByDraws)
{
    TestApp app;
    Prime(app);
    app.mLoadingHandedOver = false;
    AdvanceClock(5000);
    const Run run = RunUntilSleep(app);
    EXPECT_EQ(run.updates, 20);
    EXPECT_EQ(run.updatesBeforeFirstDraw, 20);
}

TEST_F(MainLoopTest, ZeroMultiplierOrPauseNeitherUpdatesNorSleeps)
{
    for (int pausedCase = 0; pausedCase < 2; ++pausedCase)
    {
        TestApp app;
        Prime(app);
        if (pausedCase)
            app.mPaused = true;
        else
            app.mUpdateMultiplier = 0.0;
        const uint32_t before = TimeGetTime();
        for (int i = 0; i < 200; ++i)
        {
            bool updated = false;
            app.RunLoopStep(false, updated);
        }
        EXPECT_EQ(app.mUpdateCount, 0);
        EXPECT_EQ(app.mSleepCount, 0);
        EXPECT_EQ(TimeGetTime(), before);
    }
}

TEST_F(MainLoopTest, SteadyRunSleepsBetweenUpdates)
{
    TestApp app;
    ProbeWidget widget; // a screen that changes on every update
    widget.Resize(0, 0, 10, 10);
    widget.alwaysDirty = true;
    app.mWidgetManager->AddWidget(&widget);
    Prime(app);
    const uint32_t start = TimeGetTime();
    while (app.mUpdateCount < 300)
    {
        bool updated = false;
        app.RunLoopStep(false, updated);
    }
    // Sleeping advances the manual clock: 300 updates of 10 ms take 3 s.
    EXPECT_NEAR(double(TimeGetTime() - start), 3000.0, 20.0);
    EXPECT_GT(app.mSleepCount, 250);
    app.mWidgetManager->RemoveWidget(&widget);
}

TEST_F(MainLoopTest, StaticScreenWakesSeldomYetRunsEveryUpdateInItsTurn)
{
    // Nothing on the screen changes: the loop waits for input or its timer instead of waking for every update and
    // runs the owed updates back to back, never ahead of the clock. A change one of them makes is drawn before the
    // next runs; input waiting when the loop would wait is handled at once, before any later update.
    TestApp app;
    app.mLoadingThreadWanted = false;
    app.Init();
    ProbeWidget widget;
    widget.Resize(0, 0, 10, 10);
    app.mWidgetManager->AddWidget(&widget);
    Prime(app);
    app.mBatchOnManualClock = true;
    const uint32_t start = TimeGetTime();
    std::vector<uint32_t> updateTimes;
    int sleepsAt[2] = {0, 0}; // at the 100th and the 250th update
    app.onUpdate = [&](TestApp& a)
    {
        updateTimes.push_back(TimeGetTime() - start);
        if (a.mUpdateCount == 100 || a.mUpdateCount == 250) sleepsAt[a.mUpdateCount / 200] = a.mSleepCount;
        widget.alwaysDirty = a.mUpdateCount == 249; // the 250th update changes the screen
    };
    auto step = [&app]
    {
        bool updated = false;
        app.RunLoopStep(false, updated);
    };
    int drawnAfter = -1;
    while (app.mUpdateCount < 300)
    {
        const int draws = app.mDrawCount;
        step();
        if (drawnAfter < 0 && app.mUpdateCount >= 250 && app.mDrawCount != draws) drawnAfter = app.mUpdateCount;
    }
    // From the 100th update on the screen has been still for a second: 150 updates, a wake-up for each quiet wait
    // (a wake-up's system time is most of an idle program's use) and one or two more.
    EXPECT_LE(sleepsAt[1] - sleepsAt[0], 10) << "a still screen woken more than about six times a second";
    EXPECT_EQ(drawnAfter, 250);
    for (size_t i = 0; i < updateTimes.size(); ++i)
    {
        EXPECT_GE(updateTimes[i], 10 * (i + 1)) << "update " << i + 1 << " ran early";
        EXPECT_LE(updateTimes[i], 10 * (i + 1) + TestApp::kQuietWaitMs) << "update " << i + 1 << " ran late";
    }

    // Input posted when the loop is about to wait again, its owed updates all run.
    while (app.mUpdateCount < 450 || app.mOwedUpdates > 0) step();
    const uint32_t posted = TimeGetTime();
    const size_t dueBefore = (posted - start) / 10;
    PostMessage(app.mHWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    while (widget.downs.empty() && app.mUpdateCount < 600) step();
    ASSERT_EQ(widget.downs.size(), 1u);
    EXPECT_EQ(size_t(app.mUpdateCount), dueBefore) << "updates due after the click ran before it";
    app.mWidgetManager->RemoveWidget(&widget);
}

namespace
{
// A song fading for ever, on the clock through a quiet wait when `onClock`: checks that the steps the clock takes
// are the updates the loop runs, never fewer, and never an update ahead of its step.
class FadingMusic : public MusicInterface
{
public:
    explicit FadingMusic(bool onClock) : mOnClock(onClock) {}
    bool Fading() const override { return true; }
    bool CanFadeOnClock() const override { return mOnClock; }
    bool FadeOnClock(uint32_t baseMs, double sinceMs, double stepMs) override
    {
        if (!mOnClock) return false;
        if (armed)
        {
            EXPECT_EQ(updatesSinceArmed, ClockSteps()) << "the clock stepped further than the updates ran";
        }
        armed = true;
        ++arms;
        mBase = baseMs;
        mSince = sinceMs;
        mStep = stepMs;
        updatesSinceArmed = 0;
        return true;
    }
    void EndFadeOnClock() override { armed = false; }
    void Update() override
    {
        if (!armed) return;
        ++updatesSinceArmed;
        EXPECT_LE(updatesSinceArmed, ClockSteps()) << "an update ran ahead of the clock's step";
    }
    int64_t ClockSteps() const
    {
        const double since = static_cast<int32_t>(TimeGetTime() - mBase) + mSince;
        return since > 0 ? static_cast<int64_t>(since / mStep) : 0;
    }
    bool armed = false;
    int arms = 0;
    int64_t updatesSinceArmed = 0;

private:
    bool mOnClock;
    uint32_t mBase = 0;
    double mSince = 0, mStep = 10;
};
} // namespace

TEST_F(MainLoopTest, AStillScreenOnARateLimitedDisplayWakesOnlyForItsQuietWaits)
{
    // The present that keeps a still picture alive once a second can fall amid a quiet wait's batch of updates
    // (a draw comes first after ten of them): the updates after it changed nothing, so no draw waits for the
    // display's next refresh and no wake-up is spent on it. The picture still goes out once a second.
    TestApp app;
    ProbeWidget widget;
    widget.Resize(0, 0, 10, 10);
    app.mWidgetManager->AddWidget(&widget);
    Prime(app);
    app.mMinDrawInterval = 1000.0 / 60;
    app.mBatchOnManualClock = true;
    const auto run = [&app](int updates)
    {
        while (app.mUpdateCount < updates)
        {
            bool updated = false;
            app.RunLoopStep(false, updated);
        }
    };
    run(200);
    const int sleeps = app.mSleepCount, presents = app.mPresentCount;
    run(1200);
    // Ten seconds: a wake for each 180 ms quiet wait is 56.
    EXPECT_LE(app.mSleepCount - sleeps, 58) << "woken for draws that had nothing to show";
    EXPECT_NEAR(app.mPresentCount - presents, 10, 1);
    app.mWidgetManager->RemoveWidget(&widget);
}

TEST_F(MainLoopTest, ABlinkingCaretCostsARedrawPerBlinkNotAWakePerUpdate)
{
    // A still dialog with a focused field: only the caret blinks. The loop waits from blink to blink in as few waits
    // as a still screen without it would take, each update still run in its turn (never early, never later than one
    // such wait), and draws once per blink, each blink drawn right after its update.
    TestApp app;
    ProbeWidget backdrop;
    backdrop.Resize(0, 0, 100, 100);
    app.mWidgetManager->AddWidget(&backdrop);
    EditWidget field(nullptr);
    field.Resize(10, 10, 80, 20);
    app.mWidgetManager->AddWidget(&field);
    app.mWidgetManager->SetFocus(&field);
    Prime(app);
    app.mMinDrawInterval = 1000.0 / 60;
    app.mBatchOnManualClock = true;
    std::vector<int> blinks, drawnAt;
    std::vector<uint32_t> updateTimes;
    const uint32_t start = TimeGetTime();
    bool showing = field.showingCursor;
    app.onUpdate = [&](TestApp& a)
    {
        updateTimes.push_back(TimeGetTime() - start);
        if (field.showingCursor != showing) blinks.push_back(a.mUpdateCount);
        showing = field.showingCursor;
    };
    const auto run = [&](int updates)
    {
        while (app.mUpdateCount < updates)
        {
            const int draws = app.mDrawCount;
            bool updated = false;
            app.RunLoopStep(false, updated);
            if (app.mDrawCount != draws) drawnAt.push_back(app.mUpdateCount);
        }
    };
    run(200);
    blinks.clear();
    drawnAt.clear();
    const int sleeps = app.mSleepCount;
    run(1200);
    // Ten seconds: a blink every 410 ms is 24 of them, two waits of 205 ms each (the still screen's 180 ms quiet
    // waits, cut at each blink, took three: two and a 50 ms rest).
    ASSERT_GE(blinks.size(), 23u);
    EXPECT_LE(app.mSleepCount - sleeps, 2 * int(blinks.size()) + 4)
        << "a still dialog woke the loop for updates that changed nothing";
    for (size_t i = 0; i < updateTimes.size(); ++i)
    {
        EXPECT_GE(updateTimes[i], 10 * (i + 1)) << "update " << i + 1 << " ran early";
        EXPECT_LE(updateTimes[i], 10 * (i + 1) + TestApp::kBeatWaitMs) << "update " << i + 1 << " ran late";
    }
    // Each blink drawn after its own update, before the next one ran; no other frame but the second's present.
    for (int blink : blinks)
        EXPECT_NE(std::find(drawnAt.begin(), drawnAt.end(), blink), drawnAt.end()) << "blink " << blink;
    EXPECT_LE(drawnAt.size(), blinks.size() + 11);
    app.mWidgetManager->RemoveWidget(&field);
    app.mWidgetManager->RemoveWidget(&backdrop);
}

TEST_F(MainLoopTest, AMusicFadeOnAStillScreenStepsOnTheClockUnlessItCannot)
{
    // A fade moves the music's volume a step each update. On a still screen the loop waits as long as without it
    // when the fade can go on by itself meanwhile, at the times of the updates the wait's end runs; a fade that
    // cannot keeps the loop awake for every step.
    for (const bool onClock : {true, false})
    {
        SCOPED_TRACE(onClock ? "on the clock" : "by the updates");
        TestApp app;
        app.mLoadingThreadWanted = false;
        app.Init();
        auto owned = std::make_unique<FadingMusic>(onClock);
        FadingMusic& music = *owned;
        app.mMusicInterface = std::move(owned);
        ProbeWidget widget;
        widget.Resize(0, 0, 10, 10);
        app.mWidgetManager->AddWidget(&widget);
        Prime(app);
        app.mBatchOnManualClock = true;
        int sleepsAt100 = 0;
        while (app.mUpdateCount < 300)
        {
            bool updated = false;
            app.RunLoopStep(false, updated);
            if (app.mUpdateCount == 100 && sleepsAt100 == 0) sleepsAt100 = app.mSleepCount;
        }
        const int sleeps = app.mSleepCount - sleepsAt100;
        if (onClock)
        {
            EXPECT_LE(sleeps, 14) << "a still screen with a fade woken more than about six times a second";
            EXPECT_GE(music.arms, 8);
            // Input ends the wait: the updates take the steps back.
            PostMessage(app.mHWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
            for (int i = 0; i < 1000 && widget.downs.empty(); ++i)
            {
                bool updated = false;
                app.RunLoopStep(false, updated);
            }
            ASSERT_EQ(widget.downs.size(), 1u);
        }
        else
        {
            EXPECT_GE(sleeps, 190) << "a fade that needs the updates was left to a batch";
            EXPECT_EQ(music.arms, 0);
        }
        app.mWidgetManager->RemoveWidget(&widget);
    }
}

TEST_F(MainLoopTest, FastUpdateIntervalsBreakRefreshPacingForGood)
{
    // Each row: milliseconds taken by successive 100-update intervals, and whether pacing ends broken.
    struct Case
    {
        std::vector<uint32_t> intervals;
        bool broken;
    };
    const Case cases[] = {
        {{800, 800, 800}, true},
        {{800, 800, 801, 800, 800}, false},
        {{800, 801, 800, 800, 800}, true},
        {{1000, 1000, 1000}, false},
    };
    for (const Case& c : cases)
    {
        TestApp app;
        Prime(app);
        app.mVSyncCheckTime = TimeGetTime();
        for (uint32_t interval : c.intervals)
        {
            for (int i = 0; i < 100; ++i)
            {
                // Each update is due at once; the clock moves so that 100 of them take `interval` ms.
                AdvanceClock(i == 99 ? interval - 99 * (interval / 100) : interval / 100);
                app.mTimeAccumulator = 100.0;
                app.mLastTime = TimeGetTime();
                app.mStepState = 1;
                app.mNonDrawUpdates = 0;
                app.Process(true);
            }
        }
        EXPECT_EQ(app.mVSyncBroken, c.broken) << c.intervals.size() << " intervals";
    }
}

TEST_F(MainLoopTest, VsyncCheckSkippedWhenNotAtNormalSpeedOrReplaying)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        TestApp app;
        Prime(app);
        if (variant == 0) app.mUpdateMultiplier = 0.999;
        if (variant == 1) app.mPlayingDemo = true, app.mDemo.Reset(), app.mDemo.StartReading();
        for (int i = 0; i < 400; ++i)
        {
            AdvanceClock(1);
            app.mTimeAccumulator = 100.0;
            app.mLastTime = TimeGetTime();
            app.mStepState = 1;
            app.mNonDrawUpdates = 0;
            app.Process(true);
        }
        EXPECT_FALSE(app.mVSyncBroken) << variant;
        EXPECT_EQ(app.mVSyncFastIntervals, 0) << variant;
    }
}

TEST_F(MainLoopTest, IdleScreenPresentedOncePerSecondChangedScreenAtOnce)
{
    {
        TestApp app;
        Prime(app);
        const uint32_t start = TimeGetTime();
        while (TimeGetTime() - start < 5000)
        {
            bool updated = false;
            app.RunLoopStep(false, updated);
        }
        EXPECT_GE(app.mDrawCount, 4);
        EXPECT_LE(app.mDrawCount, 6);
    }
    {
        TestApp app;
        ProbeWidget widget;
        widget.Resize(0, 0, 10, 10);
        widget.alwaysDirty = true;
        app.mWidgetManager->AddWidget(&widget);
        Prime(app);
        while (app.mUpdateCount < 100)
        {
            bool updated = false;
            app.RunLoopStep(false, updated);
        }
        EXPECT_GE(app.mDrawCount, 95);
        app.mWidgetManager->RemoveWidget(&widget);
    }
}

TEST_F(MainLoopTest, LoadingThrottlesDrawsAndHandsOverOnce)
{
    TestApp app;
    Prime(app);
    app.mLoadingHandedOver = false;
    app.mLoadingStarted = true;
    app.mRecording = true;
    app.mDemo.Reset();
    app.mForceDraw = true;
    ASSERT_TRUE(app.DrawDirtyWidgets());
    const uint32_t presented = app.mLastPresentTime;
    EXPECT_EQ(app.mNextDrawTime, presented + 50) << "max(draw time 0, 15) + 35";
    app.mForceDraw = true;
    AdvanceClock(49);
    EXPECT_FALSE(app.DrawDirtyWidgets()) << "too early while loading";
    AdvanceClock(1);
    app.mForceDraw = true;
    EXPECT_TRUE(app.DrawDirtyWidgets());

    app.mLoadingCompleted = true;
    EXPECT_TRUE(app.TryRunUpdate());
    EXPECT_TRUE(app.TryRunUpdate());
    EXPECT_EQ(app.loadingDone, 1);
    EXPECT_TRUE(app.mLoadingHandedOver);
    EXPECT_EQ(MainThreadPriority(), THREAD_PRIORITY_NORMAL);
    app.mDemo.StartReading();
    ASSERT_TRUE(app.mDemo.PeekHeader());
    EXPECT_EQ(app.mDemo.pendingType, DEMO_LOADING_COMPLETE);
    // The loaded screen is not held for the turn the loading screen's pace set before the hand-over.
    AdvanceClock(1);
    app.mForceDraw = true;
    ASSERT_TRUE(app.DrawDirtyWidgets()) << "the first frame after the hand-over waited for the loading pace";
    AdvanceClock(50);
    app.mForceDraw = true;
    ASSERT_TRUE(app.DrawDirtyWidgets());
    EXPECT_EQ(app.mNextDrawTime, app.mLastPresentTime) << "no throttle once loaded";
    app.mRecording = false;
}

namespace
{
// An application whose loading thread is done at once, or goes on only once `gate` opens (with a bound, so a
// wrong loop ends the test instead of hanging it).
class LoaderApp : public TestApp
{
public:
    std::function<bool()> gate;
    using ZestAppBase::StartLoadingThread;
    void LoadingProcedure() override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gate && !gate() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }
    ~LoaderApp() override
    {
        if (mLoadingThread) mLoadingThread->Join();
    }
    int drawsAtHandOver = -1;
    void OnLoadingDone() override
    {
        drawsAtHandOver = mDrawCount;
        TestApp::OnLoadingDone();
    }
    // Starts a loader that goes on only once `release` is set; the hand-over is still to come.
    void StartHeldLoader(std::atomic<bool>& release)
    {
        mLoadingHandedOver = false;
        gate = [&release] { return release.load(); };
        StartLoadingThread();
    }
};
} // namespace

TEST_F(MainLoopTest, UpdatesHeldForTheLoaderHandOverAtTheFirstUpdateWhateverItsPace)
{
    // A loader done before the first update, and one slower than it (it finishes only once the main thread waits
    // for it): both hand over at the first update, and the wait takes no time on the manual clock.
    for (const bool slow : {false, true})
    {
        SCOPED_TRACE(slow ? "a loader slower than the first update" : "a loader done before the first update");
        LoaderApp app;
        Prime(app);
        app.mLoadingHandedOver = false;
        app.mUpdatesWaitForLoading = true;
        if (slow) app.gate = [] { return SleepingThreads() > 0; };
        app.StartLoadingThread();
        if (!slow) WaitForFlag(app.mLoadingCompleted);
        const uint32_t before = TimeGetTime();
        ASSERT_TRUE(app.TryRunUpdate());
        EXPECT_EQ(app.mUpdateCount, 1);
        EXPECT_TRUE(app.mLoadingHandedOver);
        EXPECT_EQ(app.loadingDone, 1);
        EXPECT_EQ(TimeGetTime(), before);
    }
}

TEST_F(MainLoopTest, UpdatesNotHeldForTheLoaderRunWhileItLoads)
{
    // In play the loading screen moves on while the loader works; the hand-over comes at the first update after it.
    std::atomic<bool> release{false};
    LoaderApp app;
    Prime(app);
    app.StartHeldLoader(release);
    ASSERT_TRUE(app.TryRunUpdate());
    EXPECT_FALSE(app.mLoadingHandedOver);
    release = true;
    WaitForFlag(app.mLoadingCompleted);
    ASSERT_TRUE(app.TryRunUpdate());
    EXPECT_TRUE(app.mLoadingHandedOver);
    EXPECT_EQ(app.mUpdateCount, 2);
}

TEST_F(MainLoopTest, AStartWhoseLoadsAreAllDoneHandsOverBeforeItsFirstFrame)
{
    // The start-up loads loaded everything: the first frame drawn is already the screen after the loading. Left to
    // the first update, the hand-over came after a loading frame.
    for (const bool atStart : {false, true})
    {
        SCOPED_TRACE(atStart ? "handed over at the start" : "handed over by an update");
        LoaderApp app;
        app.Init();
        app.mHandOverAtStart = atStart;
        app.onUpdate = [](TestApp& a)
        {
            if (a.mUpdateCount == 5) a.Shutdown();
        };
        app.Start();
        EXPECT_EQ(app.loadingDone, 1);
        EXPECT_EQ(app.drawsAtHandOver == 0, atStart) << app.drawsAtHandOver;
    }
}

TEST_F(MainLoopTest, TheLoopGivesWayToTheLoaderOnlyWhileItWorks)
{
    // A busy pass of the loop before the hand-over sleeps twice its time, to leave the loader room. A loader that
    // finished during the pass needs none: the pass ends at once and the hand-over comes at the next update.
    for (const bool finishes : {false, true})
    {
        SCOPED_TRACE(finishes ? "the loader finishes during the update" : "the loader works on");
        std::atomic<bool> release{false};
        LoaderApp app;
        Prime(app);
        app.StartHeldLoader(release);
        app.onUpdate = [&](TestApp&)
        {
            if (finishes)
            {
                release = true;
                WaitForFlag(app.mLoadingCompleted);
            }
            AdvanceClock(4);
        };
        AdvanceClock(uint32_t(app.mFrameTime));
        const uint32_t before = TimeGetTime();
        RunUntilSleep(app, 2);
        EXPECT_EQ(app.mUpdateCount, 1);
        EXPECT_FALSE(app.mLoadingHandedOver);
        EXPECT_EQ(TimeGetTime() - before, finishes ? 4u : 12u);
        release = true;
    }
}

TEST_F(MainLoopTest, ZeroFrameTimeAndRefreshRateAreHarmless)
{
    TestApp app;
    app.SetFrameTime(0);
    EXPECT_EQ(app.mFrameTime, 1);
    app.mFrameTime = 0; // even when set directly
    app.mRefreshRate = 0;
    app.mVSyncUpdates = true;
    app.mWindowedNow = false;
    Prime(app);
    AdvanceClock(100);
    for (int i = 0; i < 100; ++i)
    {
        bool updated = false;
        app.RunLoopStep(false, updated);
    }
    EXPECT_GT(app.mUpdateCount, 0);
}

TEST_F(MainLoopTest, RefreshPacingRunsFractionalUpdates)
{
    TestApp app;
    app.mVSyncUpdates = true;
    app.mWindowedNow = false; // pacing is on in full screen
    app.mRefreshRate = 60;
    Prime(app);
    app.mUpdatedSinceDraw = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        AdvanceClock(16);
        app.mStepState = 1;
        app.mUpdatedSinceDraw = false; // each refresh drew
        app.mNonDrawUpdates = 0;
        app.Process(true); // state 1: the first update of the frame
        app.Process(true); // state 2: the carried fraction
    }
    // 1000 / (10 * 60) = 1.667 updates per refresh: 100 updates per 60 refreshes.
    EXPECT_NEAR(app.mUpdateCount, 100, 1);
    EXPECT_GE(app.mTimeAccumulator, 0.0);
}

TEST_F(MainLoopTest, DemoCatchUpRunsUpdatesWithoutWaitingMutedAndDrawsOncePerSecond)
{
    // A replay jumping ahead (a jump target) or fast-forwarding runs updates back to back, muted meanwhile, draws
    // at most once a second of the clock, and gives the sound back when it stops.
    for (const bool fastForward : {false, true})
    {
        SCOPED_TRACE(fastForward ? "fast forward" : "jump");
        TestApp app;
        app.mLoadingThreadWanted = false;
        app.Init();
        Prime(app);
        app.mPlayingDemo = true; // an empty stream: every update may run
        if (fastForward)
            app.mFastForward = true;
        else
            app.mDemoJumpTarget = 600;
        const uint32_t start = TimeGetTime();
        bool mutedMeanwhile = true;
        app.onUpdate = [&](TestApp& a)
        {
            mutedMeanwhile = mutedMeanwhile && a.IsMuted();
            AdvanceClock(5); // each update takes 5 ms of the clock: 600 of them are 3 s
            if (fastForward && a.mUpdateCount == 600) a.mFastForward = false;
        };
        const int draws = app.mDrawCount, sleeps = app.mSleepCount;
        for (int i = 0; i < 10000 && app.mUpdateCount < 600; ++i)
        {
            bool updated = false;
            app.RunLoopStep(false, updated);
        }
        // A pass may run a few extra updates of a refresh-paced step beyond the target.
        EXPECT_GE(app.mUpdateCount, 600);
        EXPECT_LE(app.mUpdateCount, 603);
        EXPECT_EQ(app.mSleepCount, sleeps) << "a catch-up never waits";
        EXPECT_TRUE(mutedMeanwhile);
        const uint32_t seconds = (TimeGetTime() - start) / 1000;
        EXPECT_LE(app.mDrawCount - draws, int(seconds) + 1) << "drawn more than once a second";
        // The next pass ends the catch-up and gives the sound back.
        bool updated = false;
        app.RunLoopStep(false, updated);
        app.RunLoopStep(false, updated);
        EXPECT_FALSE(app.IsMuted());
        EXPECT_FALSE(app.mDemoAutoMuted);
    }
}

TEST_F(MainLoopTest, RedrawRecoversALostDisplayAtMostOnceASecond)
{
    TestApp app;
    app.mLoadingThreadWanted = false;
    app.Init();
    ASSERT_TRUE(app.Redraw(nullptr));
    // A failed present: the display is made again at once, and the next present goes through.
    InjectSurfaceFailure(SurfaceStep::Blt, DDERR_SURFACELOST, 0);
    EXPECT_FALSE(app.Redraw(nullptr)) << "the failed present itself reports failure";
    EXPECT_EQ(app.mRedrawFailures, 1);
    ClearSurfaceFailures();
    EXPECT_TRUE(app.Redraw(nullptr));
    EXPECT_EQ(app.mRedrawFailures, 0);

    // A display that cannot be made again: retried at most once a second.
    InjectSurfaceFailure(SurfaceStep::Blt, DDERR_SURFACELOST, 0);
    InjectSurfaceFailure(SurfaceStep::SetCooperativeLevelNormal, DDERR_GENERIC, 0);
    EXPECT_FALSE(app.Redraw(nullptr));
    EXPECT_EQ(app.mRedrawFailures, 1);
    const uint32_t attempt = app.mLastRedrawAttempt;
    AdvanceClock(500);
    EXPECT_FALSE(app.Redraw(nullptr));
    EXPECT_EQ(app.mLastRedrawAttempt, attempt) << "no new attempt within the second";
    EXPECT_EQ(app.mRedrawFailures, 1);

    // Once the display can be made again, the next attempt after the second brings it back.
    ClearSurfaceFailures();
    bool back = false;
    for (int i = 0; i < 3 && !back; ++i)
    {
        AdvanceClock(1100);
        back = app.Redraw(nullptr);
    }
    EXPECT_TRUE(back);
    EXPECT_EQ(app.mRedrawFailures, 0);
}

TEST_F(MainLoopTest, AFractionalStepNeverSpinsWithoutSleeping)
{
    // At 60 Hz a step is 16.67 ms: the time left before an update can be under 1 ms, which truncates to no sleep
    // at all. The loop must still sleep (on the manual clock, only sleeps move time) and keep updating.
    TestApp app;
    app.mLoadingThreadWanted = false;
    app.Init();
    Prime(app);
    app.mVSyncUpdates = true;
    app.mRefreshRate = 60;
    for (int i = 0; i < 20000 && app.mUpdateCount < 300; ++i)
    {
        bool updated = false;
        app.RunLoopStep(false, updated);
    }
    EXPECT_GE(app.mUpdateCount, 300) << "stuck after " << app.mSleepCount << " sleeps";
    // 100 updates a second of the clock, whatever the step length.
    EXPECT_NEAR(double(TimeGetTime() - kClockStartMs) / app.mUpdateCount, 10.0, 0.5);
}

TEST_F(MainLoopTest, UnpacedPresentsFollowTheDisplayRateNotTheUpdates)
{
    // 100 updates a second on a 60 Hz display whose presents cannot wait for the retrace: every update still
    // runs in its turn, but a picture is drawn at most once per refresh, showing every update due by then, and a
    // change after a quiet spell is drawn at once. The loop wakes for pictures, not for each update (on the manual
    // clock only sleeps move time).
    TestApp app;
    ProbeWidget widget;
    widget.Resize(0, 0, 10, 10);
    widget.alwaysDirty = true;
    app.mWidgetManager->AddWidget(&widget);
    Prime(app);
    app.mMinDrawInterval = 1000.0 / 60;
    app.mBatchOnManualClock = true;
    std::vector<uint32_t> drawTimes;
    const uint32_t start = TimeGetTime();
    const int sleeps = app.mSleepCount;
    for (int i = 0; i < 20000 && app.mUpdateCount < 200; ++i)
    {
        const int draws = app.mDrawCount;
        bool updated = false;
        app.RunLoopStep(false, updated);
        if (app.mDrawCount == draws) continue;
        drawTimes.push_back(TimeGetTime());
        EXPECT_EQ(uint32_t(app.mUpdateCount), (TimeGetTime() - start) / 10) << "draw " << drawTimes.size();
    }
    EXPECT_EQ(app.mUpdateCount, 200);
    EXPECT_NEAR(double(TimeGetTime() - start), 2000.0, 20.0);
    EXPECT_GE(drawTimes.size(), 115u);
    EXPECT_LE(drawTimes.size(), 121u);
    EXPECT_LE(size_t(app.mSleepCount - sleeps), drawTimes.size() + 2) << "woke for updates with nothing to show";
    for (size_t i = 1; i < drawTimes.size(); ++i) EXPECT_GE(drawTimes[i] - drawTimes[i - 1], 16u) << "draw " << i;

    // Quiet for a second, then one change: drawn right after the update that made it.
    widget.alwaysDirty = false;
    while (TimeGetTime() - start < 3500)
    {
        bool updated = false;
        app.RunLoopStep(false, updated);
    }
    const int draws = app.mDrawCount, updates = app.mUpdateCount;
    widget.MarkDirty();
    while (app.mDrawCount == draws)
    {
        bool updated = false;
        app.RunLoopStep(false, updated);
    }
    EXPECT_LE(app.mUpdateCount - updates, 1);
    app.mWidgetManager->RemoveWidget(&widget);
}

TEST_F(MainLoopTest, AFrameThatChangedNoPixelIsNotPresented)
{
    // A board drawn by region that draws what it drew last frame, under a label drawing the same too, changes no
    // pixel: the frame is drawn (it takes its turn) but not presented. A new label presents the frame, looking only
    // where the widgets drew: a pixel written behind their back elsewhere stays unseen.
    TestApp app;
    app.mLoadingThreadWanted = false;
    app.mSyncDrawing = false; // one present, not two halves timed against the beam
    app.Init();
    ASSERT_TRUE(app.mDDInterface && app.mDDInterface->IsInitialized());
    const auto picture = ZestTest::SolidPicture;
    const auto backdrop = picture(app.mWidth, app.mHeight, 0xFF203040);
    const auto green = picture(40, 30, 0xFF00FF00);
    const auto blue = picture(40, 30, 0xFF0000FF);
    class Painter : public Widget
    {
    public:
        std::function<void(Graphics*)> paint;
        void Draw(Graphics* g) override { paint(g); }
    };
    Painter board, label;
    const MemoryImage* labelPicture = green.get();
    board.Resize(0, 0, app.mWidth, app.mHeight);
    board.drawsByRegion = true;
    board.paint = [&](Graphics* g) { g->DrawImage(backdrop.get(), 0, 0); };
    label.Resize(150, 10, 40, 30);
    label.paint = [&](Graphics* g) { g->DrawImage(const_cast<MemoryImage*>(labelPicture), 0, 0); };
    app.mWidgetManager->AddWidget(&board);
    app.mWidgetManager->AddWidget(&label);
    auto frame = [&]
    {
        board.MarkDirty(); // and so the label above it
        const int draws = app.mDrawCount, presents = app.mPresentCount, frames = PresentedFrameCount();
        EXPECT_TRUE(app.DrawDirtyWidgets());
        EXPECT_EQ(app.mDrawCount, draws + 1);
        EXPECT_EQ(app.mPresentCount - presents, PresentedFrameCount() - frames);
        return app.mPresentCount - presents;
    };
    auto shown = [](int x, int y) { return LastPresentedFrame().ArgbAt(x, y) & 0xFFFFFF; };
    EXPECT_EQ(frame(), 1) << "the first frame";
    EXPECT_EQ(shown(160, 20), 0x00FF00u);
    EXPECT_EQ(frame(), 0) << "nothing changed";
    EXPECT_EQ(frame(), 0) << "nothing changed again";

    Graphics behind(app.mDDInterface->GetScreenImage());
    behind.SetColor(Color::White);
    behind.FillRect(100, 60, 1, 1);
    labelPicture = blue.get();
    EXPECT_EQ(frame(), 1) << "the label changed";
    EXPECT_EQ(shown(160, 20), 0x0000FFu);
    EXPECT_EQ(shown(100, 60), 0x203040u) << "looked beyond what the widgets drew";
    EXPECT_EQ(frame(), 0) << "nothing changed after the label";
    app.mWidgetManager->RemoveWidget(&label);
    app.mWidgetManager->RemoveWidget(&board);
}

TEST_F(MainLoopTest, AFrameDrawnWhileTheLoadingPaceHeldItBackIsShownAtItsNextTurn)
{
    // While loading, presents keep a pace of their own. A widget drawn before its turn is not presented then; once
    // the turn comes it must be, even when nothing else is drawn (the loading screen's continue link appears so,
    // and used to wait for the next change or the one-second keep-alive present).
    TestApp app;
    app.mLoadingThreadWanted = false;
    app.mSyncDrawing = false;
    app.Init();
    ASSERT_TRUE(app.mDDInterface && app.mDDInterface->IsInitialized());
    ProbeWidget widget;
    widget.Resize(0, 0, 10, 10);
    app.mWidgetManager->AddWidget(&widget);
    Prime(app);
    app.mLoadingHandedOver = false;
    app.mLoadingStarted = true;
    app.mForceDraw = true;
    ASSERT_TRUE(app.DrawDirtyWidgets());
    const int presents = app.mPresentCount;
    AdvanceClock(10);
    widget.MarkDirty();
    EXPECT_FALSE(app.DrawDirtyWidgets()) << "held back by the loading pace";
    EXPECT_EQ(app.mPresentCount, presents);
    AdvanceClock(40);
    EXPECT_TRUE(app.DrawDirtyWidgets()) << "its turn came: what was drawn is shown";
    EXPECT_EQ(app.mPresentCount, presents + 1);
    app.mWidgetManager->RemoveWidget(&widget);
}

// What a screen or a day reads from the pack after loading (its pictures, its levels) is let go at the next update,
// once; an update after no read lets go of nothing, and while the loader runs it lets go of the pack itself.
TEST_F(MainLoopTest, AnUpdateLetsGoOfThePackOnceAfterItWasRead)
{
    struct CountingPak : PakInterface
    {
        int releases = 0;
        void ReleasePages() override
        {
            ++releases;
            PakInterface::ReleasePages();
        }
    } pak;
    if (ActivePakInterface() != &pak) GTEST_SKIP() << "another pack reader is active in this process";
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile("levels\\day.xml", std::string(20000, 'd'), 0));
    const std::string path = root + "/test.pak";
    ASSERT_TRUE(writer.WriteTo(path));
    ASSERT_TRUE(pak.AddPakFile(path));
    const auto read = []
    {
        PakFile file = PakOpenFile("levels/day.xml", "rb");
        ASSERT_TRUE(file);
        char bytes[100];
        EXPECT_EQ(PakRead(bytes, 1, sizeof bytes, file.get()), sizeof bytes);
    };

    TestApp app;
    Prime(app);
    app.RunUpdate();
    EXPECT_EQ(pak.releases, 0) << "nothing was read";
    read();
    app.RunUpdate();
    EXPECT_EQ(pak.releases, 1);
    app.RunUpdate();
    EXPECT_EQ(pak.releases, 1) << "nothing was read since";

    app.mLoadingStarted = true;
    read();
    app.RunUpdate();
    EXPECT_EQ(pak.releases, 1) << "the loader lets go of what it reads";
    app.mLoadingCompleted = true;
    app.RunUpdate();
    EXPECT_EQ(pak.releases, 2);
}
