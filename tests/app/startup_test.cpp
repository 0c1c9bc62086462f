// Start-up and shutdown on the headless backend: order of the steps, full screen on a small desktop, the
// single instance, demo names, the command line, the statistics lines and the fatal paths.
#include "AppTestSupport.h"

#include "base/Random.h"
#include "data/PakWriter.h"
#include "graphics/MemoryImage.h"
#include "platform/Cursors.h"
#include "platform/MessageBox.h"
#include "widgets/Dialog.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

using namespace Zest;
using namespace Platform;

namespace
{
class StartupTest : public AppTest
{
};
} // namespace

TEST_F(StartupTest, InitRunsItsStepsInOrder)
{
    int soundManagers = 0;
    HWND soundWindow = reinterpret_cast<HWND>(1);
    SetSoundManagerFactory(
        [&](HWND window, bool)
        {
            ++soundManagers;
            soundWindow = window;
            return std::make_unique<SoundManager>();
        });
    for (bool noSound : {false, true})
    {
        soundManagers = 0;
        ResetWindowLayer();
        TestApp app;
        app.mNoSoundNeeded = noSound;
        app.Init();
        const std::vector<std::string> expected = {"BeforeInit",           "ReadFromRegistry", "ParseCommandLine",
                                                   "BeforeDisplayInit",    "MakeWindow",       "SetSfxVolume",
                                                   "LoadWhileWindowShows", "AfterInit"};
        EXPECT_EQ(app.calls, expected);
        EXPECT_TRUE(app.mInitialized);
        EXPECT_EQ(soundManagers, 1);
        EXPECT_EQ(soundWindow, noSound ? nullptr : app.mHWnd);
        ASSERT_NE(app.mHWnd, nullptr);
        ASSERT_NE(app.mInvisHWnd, nullptr);
        EXPECT_EQ(GetWindowLong(app.mInvisHWnd, GWL_USERDATA), reinterpret_cast<intptr_t>(&app));
        ASSERT_NE(app.mDDInterface, nullptr);
        EXPECT_TRUE(app.mDDInterface->IsInitialized());
        EXPECT_NE(app.mWidgetManager->screenImage, nullptr);
        EXPECT_NE(app.mMusicInterface, nullptr);
    }
    SetSoundManagerFactory(nullptr);
}

TEST_F(StartupTest, OnAWindowSystemTheWindowGoesUpWhileTheStartUpLoadsRun)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    OverrideHeadlessVideo(false);
    SetVideoBackend(VideoBackend::Sdl);
    struct Headless
    {
        ~Headless()
        {
            ResetWindowLayer();
            SetVideoBackend(VideoBackend::Headless);
            OverrideHeadlessVideo(true);
        }
    } restore;
    // Headless, the loads run on the main thread and Start shows the window, as before.
    bool onMainThread = false, showing = true, visible = true;
    {
        SetVideoBackend(VideoBackend::Headless);
        TestApp app;
        app.onStartUpLoads = [&](TestApp& self)
        {
            onMainThread = IsMainThread();
            showing = self.WindowShowing();
            visible = self.mHWnd->IsVisible();
        };
        app.Init();
        EXPECT_TRUE(onMainThread);
        EXPECT_FALSE(showing);
        EXPECT_FALSE(visible);
        EXPECT_FALSE(app.mHWnd->IsVisible());
        ResetWindowLayer();
        SetVideoBackend(VideoBackend::Sdl);
    }
    // On a window system the window is shown at once, and the loads run meanwhile on a thread of their own.
    TestApp app;
    app.mIsWindowed = true;
    app.onStartUpLoads = [&](TestApp&) { onMainThread = IsMainThread(); };
    app.Init();
    if (!app.mHWnd || !app.mHWnd->NativeHandle()) GTEST_SKIP() << "no SDL window could be made on " << display;
    EXPECT_FALSE(onMainThread);
    EXPECT_FALSE(app.WindowShowing());
    EXPECT_TRUE(app.mHWnd->IsVisible());
}

TEST_F(StartupTest, MusicBackendSelection)
{
    EXPECT_EQ(ChooseMusicBackend(true, true), MusicBackend::None);
    EXPECT_EQ(ChooseMusicBackend(false, true), MusicBackend::FMod);
    EXPECT_EQ(ChooseMusicBackend(false, false), MusicBackend::Bass);
}

TEST_F(StartupTest, DesktopNoLargerThanTheGameForcesFullScreen)
{
    // The usable client height is the usable area minus the caption.
    struct Case
    {
        int extraWidth;
        int extraHeight;
        bool forced;
    };
    for (const Case c : {Case{0, 0, true}, Case{1, 1, false}, Case{0, 1, true}, Case{1, 0, true}})
    {
        ResetWindowLayer();
        ResetHeadlessDisplay();
        HeadlessDisplay().captionHeight = 24;
        HeadlessDisplay().usable = RECT{0, 0, 640 + c.extraWidth, 480 + 24 + c.extraHeight};
        TestApp app;
        app.Init();
        EXPECT_EQ(app.mFullScreenForced, c.forced) << c.extraWidth << "," << c.extraHeight;
        EXPECT_EQ(app.mWindowedNow, !c.forced);
    }
}

TEST_F(StartupTest, AWindowThatCannotFitRunsFullScreenAndKeepsThePlayersChoice)
{
    // A desktop exactly the game's size: the window's title bar would lie off it. Whatever was chosen, the game
    // runs full screen and refuses a switch to a window; a chosen window stays the stored choice, for a larger
    // desktop, and is reported once; full screen stays full screen.
    for (const bool chosenWindow : {true, false})
    {
        ResetWindowLayer();
        ResetHeadlessDisplay();
        HeadlessDisplay().captionHeight = 24;
        HeadlessDisplay().usable = RECT{0, 0, 640, 480};
        TestApp app;
        ASSERT_TRUE(app.RegistryWriteInteger("ScreenMode", chosenWindow ? 0 : 1));
        app.ReadFromRegistry();
        app.Init();
        EXPECT_TRUE(app.mFullScreenForced) << chosenWindow;
        EXPECT_FALSE(app.mWindowedNow) << chosenWindow;
        EXPECT_EQ(app.mWindowChoiceKept, chosenWindow);
        app.SwitchScreenMode(true);
        EXPECT_FALSE(app.mWindowedNow) << chosenWindow;
        app.WriteToRegistry();
        int32_t stored = -1;
        ASSERT_TRUE(app.RegistryReadInteger("ScreenMode", stored));
        EXPECT_EQ(stored, chosenWindow ? 0 : 1);
    }
}

TEST_F(StartupTest, SecondInstanceNotifiesTheFirstAndExitsWithZero)
{
    SetOtherInstanceRunning(true);
    // The first instance, running, takes the notice (a closing one would not, and the newcomer would wait for it).
    const uint32_t notify = RegisterWindowMessage("ZestTestNotify");
    ASSERT_TRUE(ListenForBroadcast(notify));
    ExitTrap trap;
    TestApp app;
    try
    {
        app.Init();
        FAIL() << "a second instance must end";
    }
    catch (const AppExit& exit)
    {
        EXPECT_EQ(exit.code, 0);
    }
    EXPECT_EQ(app.mHWnd, nullptr) << "no window made";
    StopListening();

    // A screen saver may run beside the program.
    ResetWindowLayer();
    TestApp saver;
    saver.mCommandLine = {"-screensaver"};
    EXPECT_NO_THROW(saver.Init());
    EXPECT_FALSE(saver.mSingleInstance);
}

TEST_F(StartupTest, FirstInstanceIsRaisedByTheNotice)
{
    TestApp app;
    app.Init();
    ShowWindow(app.mHWnd, SW_SHOW);
    ShowWindow(app.mHWnd, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(app.mHWnd));
    app.HandleMessage(app.mHWnd, app.mNotifyMessage, 0, 0);
    EXPECT_FALSE(IsIconic(app.mHWnd));
}

TEST_F(StartupTest, DemoNamesGetTheDataFolderUnlessAbsolute)
{
    struct Case
    {
        const char* name;
        const char* result;
    };
    // A colon or a backslash is part of a name on Linux, wherever it stands: no drive, no folder.
    const Case cases[] = {
        {"zestapp.dmo", "/D/zestapp.dmo"},
        {"a:b.dmo", "/D/a:b.dmo"},
        {"ab\\c.dmo", "/D/ab\\c.dmo"},
        {"x\\y.dmo", "/D/x\\y.dmo"},
        {"C:\\x.dmo", "/D/C:\\x.dmo"},
        {"\\x.dmo", "/D/\\x.dmo"},
        {"a:", "/D/a:"},
        {"sub/x.dmo", "/D/sub/x.dmo"},
        {"/abs/x.dmo", "/abs/x.dmo"},
        {"/abs/a:b\\c.dmo", "/abs/a:b\\c.dmo"},
        {"", "/D/"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrefixDemoName(c.name, "/D/"), c.result) << c.name;
    // The data folder as the framework keeps it, with backslashes as separators: the path reads the Linux way.
    EXPECT_EQ(PrefixDemoName("zestapp.dmo", "/home/p/.local/share/Maker\\Game\\"),
              "/home/p/.local/share/Maker/Game/zestapp.dmo");
}

TEST_F(StartupTest, TheRandomSeedSwitchTakesADecimalWordElseTheClock)
{
    struct Case
    {
        std::optional<std::string> value;
        uint32_t seed;
        bool problem;
    };
    const Case cases[] = {
        {std::nullopt, 777, false},
        {"", 777, false},
        {"12345", 12345, false},
        {"0", 0, false},
        {"4294967295", 4294967295u, false},
        {"0004294967295", 777, true},
        {"4294967296", 777, true},
        {"99999999999", 777, true},
        {"-1", 777, true},
        {"+5", 777, true},
        {" 5", 777, true},
        {"5 ", 777, true},
        {"0x10", 777, true},
        {"12abc", 777, true},
    };
    for (const Case& c : cases)
    {
        std::string problem = "stale";
        EXPECT_EQ(ChooseRandomSeed(c.value, 777, problem), c.seed) << c.value.value_or("(unset)");
        EXPECT_EQ(problem.empty(), !c.problem) << c.value.value_or("(unset)");
        if (c.problem)
        {
            EXPECT_NE(problem.find("ZEST_RANDOM_SEED \"" + *c.value + "\""), std::string::npos) << problem;
        }
    }
}

TEST_F(StartupTest, TheRandomSeedFromTheEnvironmentSeedsTheGeneratorAndIsKept)
{
    SetEnv("ZEST_RANDOM_SEED", "20261213");
    TestApp app;
    app.Init();
    UnsetEnv("ZEST_RANDOM_SEED");
    // Kept for a recorded demo, and the generator started from it (the test application draws nothing itself).
    EXPECT_EQ(app.mRandSeed, 20261213u);
    MersenneRandom expected(20261213u);
    EXPECT_EQ(Rand(), expected.Next());
}

TEST_F(StartupTest, UnknownDisplayChoicesInTheEnvironmentAreNamed)
{
    struct Case
    {
        const char* video;
        const char* renderer;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"headless", "software", {}},
        {"sdl", "accelerated", {}},
        {"", "", {}},
        {"bogus", "software", {"unknown ZEST_VIDEO value \"bogus\""}},
        {"Headless", "bogus", {"unknown ZEST_VIDEO value \"Headless\"", "unknown ZEST_RENDERER value \"bogus\""}},
        {"headless", "gpu", {"unknown ZEST_RENDERER value \"gpu\""}},
    };
    const std::optional<std::string> videoBefore = GetEnv("ZEST_VIDEO"), rendererBefore = GetEnv("ZEST_RENDERER");
    for (const Case& c : cases)
    {
        ResetWindowLayer();
        SetEnv("ZEST_VIDEO", c.video);
        SetEnv("ZEST_RENDERER", c.renderer);
        testing::internal::CaptureStderr();
        {
            TestApp app;
            app.Init();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        for (const std::string& name : c.named) EXPECT_NE(err.find(name), std::string::npos) << err;
        if (c.named.empty())
        {
            EXPECT_EQ(err.find("ZEST_"), std::string::npos) << err;
        }
    }
    // The run's own choices (the test runner may set them) are put back.
    for (const auto& [name, before] :
         {std::pair{"ZEST_VIDEO", videoBefore}, std::pair{"ZEST_RENDERER", rendererBefore}})
        before ? SetEnv(name, *before) : UnsetEnv(name);
}

TEST_F(StartupTest, AnInstalledProgramFindsItsDataBesideItUnlessItsFolderHasAPack)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("installed_data_" + std::to_string(std::random_device{}()));
    fs::remove_all(root);
    fs::create_directories(root / "usr/games");
    fs::create_directories(root / "usr/share/games/cook");
    fs::create_directories(root / "usr/share/games/empty");
    fs::create_directories(root / "here");
    fs::create_directories(root / "checkout");
    std::FILE* pak = std::fopen((root / "usr/share/games/cook/main.pak").c_str(), "wb");
    ASSERT_NE(pak, nullptr);
    std::fclose(pak);
    fs::copy_file(root / "usr/share/games/cook/main.pak", root / "checkout/main.pak");
    const std::string program = (root / "usr/games/cook").string();
    const std::string data = program.substr(0, program.rfind('/') + 1) + "../share/games/cook";
    const fs::path before = fs::current_path();
    struct Case
    {
        const char* what;
        fs::path startIn;
        std::string program;
        std::string fromProgram;
        std::string expected;
    };
    const Case cases[] = {
        {"installed, started elsewhere", root / "here", program, "../share/games/cook", data},
        {"started in a folder with a pack of its own", root / "checkout", program, "../share/games/cook", ""},
        {"not an installed program", root / "here", program, "", ""},
        // Named all the same, so that the missing pack is reported where it belongs.
        {"no pack where the data should lie", root / "here", program, "../share/games/empty",
         program.substr(0, program.rfind('/') + 1) + "../share/games/empty"},
        {"no data folder beside the program (a build folder)", root / "here", program, "../share/games/none", ""},
        {"program path unknown", root / "here", "", "../share/games/cook", ""},
    };
    for (const Case& c : cases)
    {
        fs::current_path(c.startIn);
        EXPECT_EQ(FindInstalledData(c.program, c.fromProgram), c.expected) << c.what;
    }

    // Started elsewhere with the installed pack gone, the game names the install's data folder, and does not send
    // the player to a start folder the installed game does not need.
    fs::current_path(root / "here");
    {
        ResetWindowLayer();
        TestApp app;
        app.mExecutablePath = program;
        app.mDataFolderFromProgram = "../share/games/empty";
        app.Init();
        EXPECT_EQ(app.mDataFileProblem, "The game's data file main.pak was not found in the folder " +
                                            fs::canonical(root / "usr/share/games/empty").string() +
                                            ". Please install the game again.");
    }
    fs::current_path(before);
    fs::remove_all(root);
}

TEST_F(StartupTest, AFileOfThePackThatCannotBeUsedIsToldAsThePackBeingDamaged)
{
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile("images\\damaged_cup.png", "not a picture", 0));
    ASSERT_TRUE(writer.AddFile("properties\\damaged_manifest.xml", "garbage", 0));
    ASSERT_TRUE(writer.WriteTo(root + "/cwd/main.pak"));
    // A loose file of a data tree beside the pack is its own: its trouble is not the pack's.
    WriteText(root + "/cwd/sounds/loose_tone.ogg", "not a sound");
    TestApp app;
    app.Init();
    ASSERT_TRUE(app.DataFileProblem().empty()) << app.DataFileProblem();

    const std::string pack = "The game's data file main.pak in the folder " + root + "/cwd is damaged: ";
    const std::string again = ". Please install the game again.";
    struct Case
    {
        std::string file;
        std::string error;
        std::string told;
    };
    const Case cases[] = {
        {"images/damaged_cup", "Failed to load image: images/damaged_cup",
         pack + "the file images/damaged_cup.png in it cannot be used" + again},
        {"properties\\damaged_manifest.xml",
         "Expecting ResourceManifest tag on Line 1 in File 'properties\\damaged_manifest.xml'",
         pack +
             "the file properties/damaged_manifest.xml in it cannot be used (Expecting ResourceManifest tag on Line "
             "1)" +
             again},
        {"properties\\gone.xml", "Resource file not found: properties\\gone.xml",
         pack + "properties/gone.xml is missing from it" + again},
        {"sounds/loose_tone", "Failed to load sound: sounds/loose_tone", ""},
        {"", "Image resource not found: IMAGE_X", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(app.DescribeDamagedPack(c.file, c.error), c.told) << c.file;
}

TEST_F(StartupTest, ShutdownRunsOnceAndOnlyOnTheMainThread)
{
    TestApp app;
    app.Init();
    std::thread other([&] { app.Shutdown(); });
    other.join();
    EXPECT_FALSE(app.mShutdown);
    EXPECT_TRUE(app.mShutdownRequested);
    app.mStepState = 1;
    app.Process(true);
    EXPECT_TRUE(app.mShutdown);
    app.Shutdown();
    EXPECT_EQ(app.shutdowns, 1);

    // Without Start there is no cursor thread to wait for.
    TestApp early;
    early.Shutdown();
    EXPECT_TRUE(early.mShutdown);
}

TEST_F(StartupTest, StartRunsUntilCloseAndWritesStatisticsAndSettings)
{
    DebugOutputCapture capture;
    TestApp app;
    app.Init();
    app.onUpdate = [](TestApp& a)
    {
        // The loader finishes in real time while the manual clock runs ahead: wait for its hand-over too.
        if (a.mUpdateCount >= 50 && (a.loadingDone > 0 || a.mUpdateCount > 5000000) && !a.mClosing)
        {
            a.mClosing = true;
            PostMessage(a.mHWnd, WM_CLOSE, 0, 0);
        }
    };
    app.Start();
    EXPECT_GE(app.mUpdateCount, 50);
    EXPECT_TRUE(app.mShutdown);
    EXPECT_EQ(app.loadingDone, 1);
    EXPECT_NE(capture.Text().find(FormatString("Update Count  = %d\r\n", app.mUpdateCount)), std::string::npos);

    app.mSleepCount = 3;
    app.mUpdateCount = 250;
    app.mDrawCount = 40;
    app.mDrawTime = 0;
    app.mScreenBltTime = 0;
    EXPECT_EQ(app.FormatLoopStatistics(2500), "Seconds       = 2.5\r\nSleep Count   = 3\r\nUpdate Count  = 250\r\n"
                                              "Draw Count    = 40\r\nDraw Time     = 0\r\nScreen Blt    = 0\r\n");
    app.mDrawTime = 150;
    app.mScreenBltTime = 50;
    EXPECT_NE(app.FormatLoopStatistics(2500).find("Avg FPS       = 200\r\n"), std::string::npos);
    EXPECT_NE(SettingsText().find("\"InProgress\" = int:0"), std::string::npos) << SettingsText();
}

TEST_F(StartupTest, StringsAndDialogButtons)
{
    TestApp app;
    EXPECT_EQ(app.GetString("dialog_button_ok", std::wstring(L"x")), L"OK");
    EXPECT_EQ(app.GetString("NEW_VERSION_BODY", std::string()),
              "There is an update available for this product.  Would you like to visit the web site to download it?");
    EXPECT_EQ(app.GetString("NOT_THERE", std::string("fallback")), "fallback");
    EXPECT_EQ(WidgetApp::DialogButtonId(5, 1000), 2005);
    EXPECT_EQ(WidgetApp::DialogButtonId(5, 1001), 3005);
}

TEST_F(StartupTest, DialogBookkeeping)
{
    TestApp app;
    Dialog* first = app.OpenDialog(7, true, "Header", "Lines", "", DIALOG_BUTTONS_OK_CANCEL);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 320);
    EXPECT_EQ(first->x, 160);
    EXPECT_EQ(first->y, 96);
    EXPECT_EQ(app.GetDialog(7), first);
    EXPECT_EQ(app.mWidgetManager->modalLayers.size(), 1u);
    Dialog* second = app.OpenDialog(7, false, "Again", "", "", DIALOG_BUTTONS_NONE);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_EQ(app.GetDialog(7), second);
    EXPECT_TRUE(app.mWidgetManager->modalLayers.empty()) << "the replaced modal dialog popped its layer";
    EXPECT_TRUE(app.CloseDialog(7));
    EXPECT_FALSE(app.CloseDialog(7));
    EXPECT_EQ(app.GetDialogCount(), 0);
    app.ProcessDeferredDeletes();

    // A modal dialog that takes the keyboard gives it back, when it closes, to the screen that had it.
    Widget screen;
    screen.Resize(0, 0, 640, 480);
    app.mWidgetManager->AddWidget(&screen);
    app.mWidgetManager->SetFocus(&screen);
    Dialog* third = app.OpenDialog(8, true, "Header", "Lines", "", DIALOG_BUTTONS_OK_CANCEL);
    app.mWidgetManager->SetFocus(third);
    EXPECT_TRUE(app.CloseDialog(8));
    EXPECT_EQ(app.mWidgetManager->focusWidget, &screen);
    app.mWidgetManager->RemoveWidget(&screen);
    app.ProcessDeferredDeletes();
}

TEST_F(StartupTest, HelpAndVersionEndWithCodeZeroUnknownSwitchesAndBadValuesWithCodeTwo)
{
    struct Case
    {
        std::vector<std::string> commandLine;
        int code;
        bool onStdout;
        bool usage;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--help"}, 0, true, true, "--help"},
        {{"-h"}, 0, true, true, "-demofile=FILE"},
        {{"--version"}, 0, true, false, "embercook 2.5\n"},
        {{"-bogus=1"}, 2, false, true, "Invalid command line parameter: -bogus=1"},
        {{"-play", "--frobnicate"}, 2, false, true, "Invalid command line parameter: --frobnicate"},
        // A switch the program knows with a value it cannot take: named with the value, never taken as another.
        {{"-playnum=abc"}, 2, false, true, "invalid value for -playnum: \"abc\""},
        {{"-recnum=-5"}, 2, false, true, "invalid value for -recnum: \"-5\""},
        {{"-RecNum=0x10"}, 2, false, true, "invalid value for -RecNum: \"0x10\""},
        {{"-playnum=99999999999"}, 2, false, true, "invalid value for -playnum: \"99999999999\""},
        {{"-recnum="}, 2, false, true, "invalid value for -recnum: \"\""},
        {{"-debugoutput=no"}, 2, false, true, "invalid value for -debugoutput: \"no\""},
        {{"-play=0"}, 2, false, true, "invalid value for -play: \"0\""},
        {{"-demofile="}, 2, false, true, "invalid value for -demofile: \"\""},
        {{"-changedir="}, 2, false, true, "invalid value for -changedir: \"\""},
        // Any value given to a switch that takes none, an empty one too, and to the help and the version as well.
        {{"-debugoutput="}, 2, false, true, "invalid value for -debugoutput: \"\""},
        {{"--help=1"}, 2, false, true, "invalid value for --help: \"1\""},
        {{"-H="}, 2, false, true, "invalid value for -H: \"\""},
        {{"--version=2"}, 2, false, true, "invalid value for --version: \"2\""},
    };
    for (const Case& c : cases)
    {
        ResetWindowLayer();
        SetDebugOutputEnabled(false);
        MessageBoxRecorder boxes;
        ExitTrap trap;
        TestApp app;
        app.mProgramName = "embercook";
        app.mProductVersion = "2.5";
        app.mCommandLine = c.commandLine;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int code = -1;
        try
        {
            app.Init();
        }
        catch (const AppExit& exit)
        {
            code = exit.code;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code) << c.commandLine.back();
        const std::string& text = c.onStdout ? out : err;
        EXPECT_EQ(text.find("Usage: embercook") != std::string::npos, c.usage) << text;
        EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
        EXPECT_EQ((c.onStdout ? err : out).find("Usage"), std::string::npos);
        EXPECT_TRUE(boxes.Calls().empty()) << "a usage error is told on the terminal, not in a window";
        EXPECT_FALSE(IsDebugOutputEnabled()) << c.commandLine.back();
    }
}

TEST_F(StartupTest, DemoNamesFromTheCommandLineAreInThePlayersDataFolder)
{
    // Installed, the game runs in its own data folder: a demo named on the command line must not land there (nor be
    // refused there when the install is read-only), but beside the player's other files, as the default one does.
    const std::string data = root + "/data/Tests/ZestTest/";
    struct Case
    {
        std::vector<std::string> commandLine;
        std::string demo;
    };
    const Case cases[] = {
        {{"-record"}, data + "zestapp.dmo"},
        {{"-recnum=5"}, data + "5.dmo"},
        {{"-record", "-demofile=mine.dmo"}, data + "mine.dmo"},
        {{"-demofile=sub/deeper.dmo", "-record"}, data + "sub/deeper.dmo"},
        {{"-record", "-demofile=" + root + "/elsewhere.dmo"}, root + "/elsewhere.dmo"},
        // Names a drive-letter reading would keep relative to the folder the game runs in, or split into folders.
        {{"-record", "-demofile=a:b.dmo"}, data + "a:b.dmo"},
        {{"-record", "-demofile=ab\\c.dmo"}, data + "ab\\c.dmo"},
        {{"-record", "-demofile=x\\y.dmo"}, data + "x\\y.dmo"},
    };
    for (const Case& c : cases)
    {
        ResetWindowLayer();
        if (c.demo.rfind(data + "sub/", 0) == 0) std::filesystem::create_directories(data + "sub");
        TestApp app;
        app.mCommandLine = c.commandLine;
        app.Init();
        ASSERT_TRUE(app.mInitialized) << c.commandLine.back();
        EXPECT_EQ(app.mDemoFileName, c.demo);
        ASSERT_TRUE(app.SaveDemo()) << c.demo;
        EXPECT_TRUE(std::filesystem::is_regular_file(c.demo)) << c.demo;
    }
    EXPECT_TRUE(std::filesystem::is_empty(root + "/cwd")) << "a demo was written into the folder the game runs in";
    EXPECT_FALSE(std::filesystem::exists(data + "x")) << "a backslash in a demo's name was taken for a folder";
    EXPECT_FALSE(std::filesystem::exists(data + "ab")) << "a backslash in a demo's name was taken for a folder";

    // What was recorded under such a name plays back from the same file.
    for (const char* name : {"a:b.dmo", "x\\y.dmo"})
    {
        ResetWindowLayer();
        MessageBoxRecorder boxes;
        TestApp app;
        app.mCommandLine = {"-play", std::string("-demofile=") + name};
        app.Init();
        EXPECT_TRUE(app.mInitialized) << name;
        EXPECT_TRUE(app.mPlayingDemo) << name;
        EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls()[0].text;
    }

    // Played back by number or by name, the demo is looked for in the same place.
    for (const std::vector<std::string>& commandLine :
         std::vector<std::vector<std::string>>{{"-playnum=3"}, {"-play", "-demofile=3.dmo"}})
    {
        ResetWindowLayer();
        WriteText(root + "/cwd/3.dmo", "not the player's demo");
        MessageBoxRecorder boxes;
        ExitTrap trap;
        TestApp app;
        app.mCommandLine = commandLine;
        int code = -1;
        try
        {
            app.Init();
        }
        catch (const AppExit& exit)
        {
            code = exit.code;
        }
        EXPECT_EQ(code, 1);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, "Demo file not found: " + data + "3.dmo");
    }
}

TEST_F(StartupTest, FatalPathsEndWithCodeOne)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> commandLine;
        bool hideDisplay;
        const char* boxText;
    };
    const Case cases[] = {
        {"missing demo", {"-play", "-demofile=/nonexistent/x.dmo"}, false, "Demo file not found: /nonexistent/x.dmo"},
        {"no display service", {}, true, "This application requires DirectX"},
        {"missing folder to change to", {"-changedir=" + root + "/nowhere"}, false, "Cannot change to the folder"},
        {"demo that cannot be recorded",
         {"-record", "-demofile=" + root + "/blocker/x.dmo"},
         false,
         "Cannot record the demo"},
        // Named folders are not made, and the check is a real write (access() lets root write anywhere).
        {"demo in a missing folder", {"-record", "-demofile=" + root + "/no/such/x.dmo"}, false, "Cannot record"},
        {"demo in a system folder", {"-record", "-demofile=/proc/version"}, false, "Cannot record the demo"},
        {"demo that is a folder", {"-play", "-demofile=" + root + "/cwd"}, false, "Demo file not found"},
        {"demo that is a pipe", {"-play", "-demofile=" + root + "/fifo"}, false, "Demo file not found"},
    };
    // A file where the recording's folder should be, and a pipe nobody writes to (opening it would block).
    WriteText(root + "/blocker", "not a folder");
    ASSERT_EQ(std::system(("mkfifo '" + root + "/fifo'").c_str()), 0);
    for (const Case& c : cases)
    {
        ResetWindowLayer();
        RestoreHiddenModules();
        if (c.hideDisplay) HideModule("ddraw.dll");
        MessageBoxRecorder boxes;
        ExitTrap trap;
        TestApp app;
        app.mCommandLine = c.commandLine;
        int code = -1;
        try
        {
            app.Init();
        }
        catch (const AppExit& exit)
        {
            code = exit.code;
        }
        EXPECT_EQ(code, 1) << c.what;
        ASSERT_EQ(boxes.Calls().size(), 1u) << c.what;
        EXPECT_NE(boxes.Calls()[0].text.find(c.boxText), std::string::npos) << boxes.Calls()[0].text;
    }
    RestoreHiddenModules();
    EXPECT_FALSE(std::filesystem::exists(root + "/no")) << "a folder was made for the refused recording";
}

TEST_F(StartupTest, ACursorPictureShowsOnlyWhilePicturesAreEnabled)
{
    TestApp app;
    app.Init();
    ASSERT_TRUE(app.mInitialized);
    std::vector<uint32_t> red(8 * 8, 0xFFFF0000u);
    MemoryImage picture(nullptr);
    picture.SetBits(red.data(), 8, 8);
    app.SetCursor(CURSOR_POINTER);
    // Set while the built-in shapes show: the arrow stays until the pictures are enabled.
    app.SetCursorImage(CURSOR_POINTER, &picture, 1, 1);
    EXPECT_EQ(GetCursor()->kind, CursorKind::Arrow);
    app.EnableCustomCursors(true);
    ASSERT_EQ(GetCursor()->kind, CursorKind::Color);
    EXPECT_EQ(GetCursor()->argb.front(), 0xFFFF0000u);
    // Set while they are enabled: the new picture shows at once.
    std::vector<uint32_t> blue(8 * 8, 0xFF0000FFu);
    MemoryImage other(nullptr);
    other.SetBits(blue.data(), 8, 8);
    app.SetCursorImage(CURSOR_POINTER, &other, 2, 2);
    ASSERT_EQ(GetCursor()->kind, CursorKind::Color);
    EXPECT_EQ(GetCursor()->argb.front(), 0xFF0000FFu);
    EXPECT_EQ(GetCursor()->hotX, 2);
    app.EnableCustomCursors(false);
    EXPECT_EQ(GetCursor()->kind, CursorKind::Arrow);
}
