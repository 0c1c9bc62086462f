// Start-up, the run and shutdown of the application object: Init, Start, Shutdown, DoExit, the command line, the
// window and display modes, cursors, the loading and cursor threads, and demo preparation and saving.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ZestAppBase.h"
#include "base/Common.h"
#include "base/Random.h"
#include "data/ImageLib.h"
#include "data/PakInterface.h"
#include "graphics/DDImage.h"
#include "platform/Clock.h"
#include "platform/Crash.h"
#include "platform/Cursors.h"
#include "platform/Debug.h"
#include "platform/Desktop.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Surfaces.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

using namespace Platform;

namespace
{
// How long a new start waits for a closing run to save and let go of the lock.
constexpr uint32_t kClosingInstanceWaitMs = 10000;
std::atomic<int> gExitTraps{0};
std::unique_ptr<PakInterface> gPakInterface;

bool WalkWindow(HWND, LPARAM)
{
    // Nothing to save or restore: the program has no other top-level windows of interest.
    return true;
}
} // namespace

ExitTrap::ExitTrap()
{
    ++gExitTraps;
}

ExitTrap::~ExitTrap()
{
    --gExitTraps;
}

void ZestAppBase::DoExit(int code)
{
    RestoreScreenResolution();
    // The process ends without running destructors: let go of the instance lock and the notice socket here, so
    // nothing of this run is left in the runtime folder.
    if (mNotifyMessage) StopListening();
    if (mMutex)
    {
        CloseHandle(mMutex);
        mMutex = nullptr;
    }
    if (gExitTraps > 0) throw AppExit{code};
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void ZestAppBase::SaveForLostDisplay(const std::string& message)
{
    (void)message; // already on standard error; no box can be shown any more
    ZestAppBase* app = GetApp();
    if (!app || app->mShutdownDone) return;
    // What a quit saves, written to files only: the window system is gone, and the process ends right after.
    // The desktop mode went with the server.
    app->mDesktopResolutionChanged = false;
    if (app->mRecording) app->SaveDemo();
    if (app->mRegistryRead) app->WriteToRegistry();
    if (app->mNotifyMessage) StopListening();
    if (app->mMutex)
    {
        CloseHandle(app->mMutex);
        app->mMutex = nullptr;
    }
}

void ZestAppBase::RestoreScreenResolution()
{
    if (!mDesktopResolutionChanged) return;
    EnumWindows(WalkWindow, 0);
    ChangeDisplaySettings(nullptr, 0);
    EnumWindows(WalkWindow, 0);
    mDesktopResolutionChanged = false;
}

void ZestAppBase::SignalOtherInstanceAndExit()
{
    if (!mSingleInstance) return;
    if (mNotifyMessage != 0 && PostMessage(HWND_BROADCAST, mNotifyMessage, 0, 0)) DoExit(0);
    // Nobody took the notice: the holder is closing (it stops listening first) and lets go once its files are
    // saved. Handing over to it would leave the player with no game at all, so this run waits and carries on.
    if (WaitForSingleObject(mMutex, kClosingInstanceWaitMs) == WAIT_OBJECT_0) return;
    std::fprintf(stderr, "Another copy of %s is running but does not answer.\n", mProductName.c_str());
    DoExit(0);
}

bool ZestAppBase::ChangeDirectoryHook(const std::string& dir)
{
    (void)dir;
    return false;
}

void ZestAppBase::EndWithFatalError(const std::string& text)
{
    // The error box, which is on standard error as well.
    Popup(text);
    mExitCode = 1;
    Shutdown();
}

uint32_t ChooseRandomSeed(const std::optional<std::string>& value, uint32_t tickCount, std::string& problem)
{
    problem.clear();
    if (!value || value->empty()) return tickCount;
    // Digits alone: strtoul would take a sign, leading blanks or a hexadecimal prefix, and wrap a negative value.
    uint64_t seed = 0;
    bool digits = value->size() <= 10;
    for (const char c : *value)
    {
        if (c < '0' || c > '9')
        {
            digits = false;
            break;
        }
        seed = seed * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digits && seed <= 0xFFFFFFFFu) return static_cast<uint32_t>(seed);
    problem = "ZEST_RANDOM_SEED \"" + *value +
              "\" is not a whole number from 0 to 4294967295; the start-up seed comes from the clock";
    return tickCount;
}

std::string DescribeDisplayChoiceProblems(const std::optional<std::string>& video,
                                          const std::optional<std::string>& renderer)
{
    // A misspelt choice would otherwise be followed without a word into a window or a renderer nobody asked for.
    std::string text;
    if (video && !video->empty() && *video != "sdl" && *video != "headless")
        text += "video: unknown ZEST_VIDEO value \"" + *video + "\" (sdl or headless); using sdl\n";
    if (renderer && !renderer->empty() && *renderer != "software" && *renderer != "accelerated")
        text += "video: unknown ZEST_RENDERER value \"" + *renderer +
                "\" (software or accelerated); chosen by the machine\n";
    return text;
}

std::string DescribeDataFileProblem(const std::string& name, const std::string& folder, PakProblem problem,
                                    bool installed)
{
    const std::string in = " in the folder " + folder;
    const std::string reinstall = " Please install the game again.";
    switch (problem)
    {
    case PakProblem::None:
        return std::string();
    case PakProblem::Missing:
        // The installed game finds its data folder itself: the folder it was started from is no part of it.
        return "The game's data file " + name + " was not found" + in + "." +
               (installed ? reinstall : " Start the game from the folder it was installed in, or install it again.");
    case PakProblem::NotAFile:
        return "The game's data file " + name + in + " is not a file (it is a folder, a pipe or a device)." + reinstall;
    case PakProblem::Empty:
        return "The game's data file " + name + in + " is empty." + reinstall;
    case PakProblem::Unreadable:
        return "The game's data file " + name + in + " cannot be read." +
               " Check that you may read it, or install the game again.";
    case PakProblem::NotAPack:
        return "The game's data file " + name + in + " is damaged: it is not a data file of this game." + reinstall;
    case PakProblem::Cut:
        return "The game's data file " + name + in + " is incomplete: it ends too early." + reinstall;
    }
    return std::string();
}

std::string ZestAppBase::DescribeDamagedPack(const std::string& file, const std::string& error) const
{
    if (file.empty() || !gPakInterface || !mDataFileProblem.empty()) return std::string();
    const std::map<std::string, PackEntry>& entries = gPakInterface->Entries();
    if (entries.empty()) return std::string();
    // Pictures are named without their extension: the entry of that name with any extension is theirs.
    const std::string key = gPakInterface->NormalizePath(file);
    const PackEntry* entry = nullptr;
    for (auto it = entries.lower_bound(key); it != entries.end() && it->first.compare(0, key.size(), key) == 0; ++it)
        if (it->first.size() == key.size() || it->first[key.size()] == '.')
        {
            entry = &it->second;
            break;
        }
    // Not in the pack but on the disk (with an extension or without): a loose file of a data tree, not the pack's
    // fault.
    auto onDisk = [&](const std::string& pattern)
    {
        Platform::FoundFile found;
        return Platform::DirectorySearch::Start(gPakInterface->NormalizePath(pattern), found) != nullptr;
    };
    if (!entry && (onDisk(file) || onDisk(file + ".*"))) return std::string();
    auto shown = [](std::string name)
    {
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    };
    const PackArchive* pack = entry ? entry->archive : entries.begin()->second.archive;
    const std::string packPath = pack ? pack->path : std::string("main.pak");
    const size_t slash = packPath.find_last_of('/');
    const std::string packName = slash == std::string::npos ? packPath : packPath.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? Platform::GetCurrentDirectory() : packPath.substr(0, slash);
    // The error without the file it names (said already), its path written the Linux way.
    std::string detail = error;
    const size_t inFile = detail.find(" in File '");
    if (inFile != std::string::npos) detail.erase(inFile);
    detail = shown(detail);
    const std::string name = shown(entry ? entry->name : file);
    const bool namesFile = detail.find(shown(file)) != std::string::npos;
    const std::string what =
        entry ? "the file " + name + " in it cannot be used" + (namesFile || detail.empty() ? "" : " (" + detail + ")")
              : name + " is missing from it";
    return "The game's data file " + packName + " in the folder " + folder + " is damaged: " + what +
           ". Please install the game again.";
}

// ---- command line ----

void ZestAppBase::ParseCommandLineString(const std::string& line)
{
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    for (char c : line)
    {
        if (c == '"')
        {
            quoted = !quoted;
            any = true;
        }
        else if ((c == ' ' || c == '\t') && !quoted)
        {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        }
        else
        {
            current += c;
            any = true;
        }
    }
    if (any) args.push_back(current);
    ParseCommandLine(args);
}

namespace
{
// The switches that take no value (key in lower case): "-debugoutput=" is as wrong as "-debugoutput=no".
bool SwitchTakesNoValue(const std::string& key)
{
    for (const char* known :
         {"-play", "-record", "-debugoutput", "-screensaver", "-crash", "--help", "-help", "-h", "-?", "--version"})
        if (key == known) return true;
    return false;
}
} // namespace

void ZestAppBase::ParseCommandLine(const std::vector<std::string>& args)
{
    for (const std::string& arg : args)
    {
        const size_t eq = arg.find('=');
        const std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        const std::string key = StringToLower(name);
        // Any value, an empty one too, given to a switch that takes none: refused before anything is done.
        if (eq != std::string::npos && SwitchTakesNoValue(key))
            RefuseCommandLineValue(name, value, "this switch takes no value");
        if (ApplyCommandLineParam(name, value)) continue;
        // Asking for help or the version is answered on standard output; anything unknown is a usage error, told
        // on standard error with the usage, so that scripts can tell the two apart by the exit code.
        if (key == "--help" || key == "-help" || key == "-h" || key == "-?")
        {
            std::fputs(CommandLineUsage().c_str(), stdout);
            DoExit(0);
        }
        if (key == "--version")
        {
            std::printf("%s %s\n", CommandLineProgram().c_str(), GetProductVersion().c_str());
            DoExit(0);
        }
        std::fprintf(stderr, "%s: Invalid command line parameter: %s\n", CommandLineProgram().c_str(), arg.c_str());
        std::fputs(CommandLineUsage().c_str(), stderr);
        DoExit(2);
    }
}

std::string ZestAppBase::CommandLineProgram() const
{
    return mProgramName.empty() ? mProductName : mProgramName;
}

void ZestAppBase::RefuseCommandLineValue(const std::string& name, const std::string& value, const std::string& wanted)
{
    // A switch the program knows, given a value it cannot use: said as such, not as an unknown switch, and not
    // taken as something else (a negative demo number, "no" for yes).
    std::fprintf(stderr, "%s: invalid value for %s: \"%s\" (%s)\n", CommandLineProgram().c_str(), name.c_str(),
                 value.c_str(), wanted.c_str());
    std::fputs(CommandLineUsage().c_str(), stderr);
    DoExit(2);
}

std::string ZestAppBase::CommandLineUsage() const
{
    return "Usage: " + CommandLineProgram() +
           " [switch ...]\n"
           "  -play              play the demo file back\n"
           "  -record            record a demo file while playing\n"
           "  -demofile=FILE     the demo file to play back or record (a name without a folder is in the\n"
           "                     player's data folder)\n"
           "  -playnum=N         play back the demo N.dmo (N a whole number, 0 or more)\n"
           "  -recnum=N          record the demo N.dmo (N a whole number, 0 or more)\n"
           "  -changedir=DIR     start in the folder DIR\n"
           "  -debugoutput       write debugging messages to standard error\n"
           "  -screensaver       run as a screen saver\n"
           "  -crash             crash at once, to try the crash report\n"
           "  --help, -help, -h, -?\n"
           "                     show this text\n"
           "  --version          show the program's name and version\n";
}

bool ZestAppBase::ApplyCommandLineParam(const std::string& name, const std::string& value)
{
    const std::string key = StringToLower(name);
    const bool flag =
        key == "-play" || key == "-record" || key == "-debugoutput" || key == "-screensaver" || key == "-crash";
    const bool number = key == "-recnum" || key == "-playnum";
    const bool text = key == "-demofile" || key == "-changedir";
    if (!flag && !number && !text) return false;
    // Only decimal digits: ParseInt would take a sign and hexadecimal too, and a demo is never called -5.dmo.
    int demo = 0;
    if (number &&
        (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || !ParseInt(value, demo)))
        RefuseCommandLineValue(name, value, "a whole number, 0 or more");
    if (text && value.empty()) RefuseCommandLineValue(name, value, key == "-demofile" ? "a file name" : "a folder");
    if (flag && !value.empty()) RefuseCommandLineValue(name, value, "this switch takes no value");

    if (key == "-play")
        mPlayingDemo = true;
    else if (key == "-record")
        mRecording = true;
    else if (key == "-demofile")
        mDemoFileName = value;
    else if (key == "-recnum")
    {
        mRecording = true;
        mDemoFileName = FormatString("%d.dmo", demo);
    }
    else if (key == "-playnum")
    {
        mPlayingDemo = true;
        mDemoFileName = FormatString("%d.dmo", demo);
    }
    else if (key == "-changedir")
        mChangeDirTo = value;
    else if (key == "-debugoutput")
        SetDebugOutputEnabled(true);
    else if (key == "-screensaver")
        mIsScreenSaver = true;
    else if (key == "-crash")
        Platform::CrashNow();
    if (mPlayingDemo) mRecording = false;
    return true;
}

// ---- Init ----

std::string PrefixDemoName(const std::string& name, const std::string& folder)
{
    // Only a leading slash makes a name absolute here. A colon or a backslash is an ordinary character of a file
    // name ("a:b.dmo" and "x\\y.dmo" are files of those names), so the name the player gave is kept byte for byte
    // and never read as a drive or a folder. The data folder is written the framework's way, with backslashes as
    // separators: those become slashes, so the path reads right where it is shown.
    if (!name.empty() && name[0] == '/') return name;
    std::string path = folder;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

std::string FindInstalledData(const std::string& program, const std::string& fromProgram)
{
    // A folder holding a pack of its own is a data folder chosen on purpose (a checkout, a test): it wins.
    if (fromProgram.empty() || program.empty() || Platform::FileExists("main.pak")) return "";
    const size_t slash = program.find_last_of('/');
    if (slash == std::string::npos) return "";
    const std::string data = program.substr(0, slash + 1) + fromProgram;
    // The install's data folder is the one to go to even when its pack is missing or damaged: the message about
    // the pack then names the folder where it belongs, not the one the game happened to be started from. A
    // program with no such folder beside it (one in a build folder) is not installed.
    return Platform::DirectoryExists(data) ? data : "";
}

void ZestAppBase::Init()
{
    MarkMainThread();
    mMainThreadId = GetCurrentThreadId();
    mMainThreadKnown = true;
    if (mShutdown) return;
    // From here on SIGTERM and SIGINT close the program in order (the main loop takes them), on every backend.
    InstallCloseSignals();
    Platform::SetDisplayLostHandler(&ZestAppBase::SaveForLostDisplay);

    if (mDDrawModule == nullptr || mDSoundModule == nullptr)
    {
        MessageBox(nullptr,
                   GetString("APP_REQUIRES_DIRECTX",
                             std::string("This application requires DirectX to run.  You can get DirectX at "
                                         "http://www.microsoft.com/directx")),
                   GetString("YOU_NEED_DIRECTX", std::string("You need DirectX")), MB_OK | MB_ICONERROR);
        DoExit(1);
    }

    BeforeInit();
    ReadFromRegistry();

    OsVersionInfo version;
    bool playerFolder = false;
    if (GetVersionEx(&version) && version.majorVersion >= 6)
    {
        ModuleHandle shell = LoadLibrary("shell32.dll");
        if (!shell) shell = LoadLibrary("shfolder.dll");
        auto* query = GetProcAddress<decltype(SHGetFolderPath)>(shell, "SHGetFolderPathA");
        char path[MAX_PATH] = {};
        if (query && query(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path) == S_OK)
        {
            // Folder names without spaces: they end up in shell commands and file managers on Linux.
            auto folderName = [](std::string name)
            {
                name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                return name;
            };
            const std::string below =
                mDataFolderName.empty() ? folderName(mCompanyName) + "/" + folderName(mProductName) : mDataFolderName;
            std::string folder = RemoveTrailingSlash(path) + "/" + below;
            SetAppDataFolder(folder);
            playerFolder = true;
        }
        if (shell) FreeLibrary(shell);
    }

    InstallCrashCatcher();
    if (!mSkipCommandLine) ParseCommandLine(mCommandLine);
    // After the command line: a demo named there (-demofile, -recnum, -playnum) belongs with the player's files
    // as much as the default one, never in the folder the game happens to run in (the installed game's data).
    if (playerFolder) mDemoFileName = PrefixDemoName(mDemoFileName, GetAppDataFolder());
    if (mIsScreenSaver) mSingleInstance = false;
    RemoveInterruptedSaves();

    // An installed program is started from a menu or a shell in any folder: it finds its data from where it lies.
    bool installedData = false;
    if (mChangeDirTo.empty())
    {
        mChangeDirTo = FindInstalledData(mExecutablePath, mDataFolderFromProgram);
        installedData = !mChangeDirTo.empty();
    }
    if (!ChangeDirectoryHook(mChangeDirTo) && !mChangeDirTo.empty() && !SetCurrentDirectory(mChangeDirTo))
    {
        // Going on in the wrong folder would start without the game's data, or write where nobody looks.
        Popup("Cannot change to the folder " + mChangeDirTo + ": it does not exist or cannot be entered.");
        DoExit(1);
    }
    if (mRecording && !CanWriteDemoFile())
    {
        // Found out now, not after a whole session that is then lost.
        mRecording = false;
        Popup("Cannot record the demo: " + mDemoFileName + " cannot be written.");
        DoExit(1);
    }

    if (!gPakInterface) gPakInterface = std::make_unique<PakInterface>();
    PakProblem pakProblem = PakProblem::None;
    gPakInterface->AddPakFile("main.pak", &pakProblem);
    // Said only when the game then finds no data of its own: a loose data tree may stand in for the pack.
    mDataFileProblem = DescribeDataFileProblem("main.pak", Platform::GetCurrentDirectory(), pakProblem, installedData);

    mNotifyMessage = RegisterWindowMessage(mProductName + "Notify");
    mMutex = CreateMutex(nullptr, true, mProductName + "Mutex");
    if (GetLastError() == ERROR_ALREADY_EXISTS) SignalOtherInstanceAndExit();
    if (mSingleInstance && mNotifyMessage) ListenForBroadcast(mNotifyMessage);

    // Kept as the application's seed, so that a recorded demo carries it.
    std::string seedProblem;
    mRandSeed = ChooseRandomSeed(GetEnv("ZEST_RANDOM_SEED"), GetTickCount(), seedProblem);
    if (!seedProblem.empty()) std::fprintf(stderr, "%s\n", seedProblem.c_str());
    const std::string displayProblems = DescribeDisplayChoiceProblems(GetEnv("ZEST_VIDEO"), GetEnv("ZEST_RENDERER"));
    if (!displayProblems.empty()) std::fputs(displayProblems.c_str(), stderr);
    SeedRandom(mRandSeed);

    if (mPlayingDemo && !PrepareDemo())
    {
        mPlayingDemo = false;
        Popup(mDemoError);
        DoExit(1);
    }
    // The report now knows whether a demo is recorded or replayed.
    RefreshCrashInfo();
    std::srand(GetTickCount());

    WNDCLASS mainClass;
    mainClass.style = CS_DBLCLKS;
    mainClass.lpfnWndProc = &ZestAppBase::WindowProc;
    mainClass.icon = "IDI_MAIN_ICON";
    mainClass.className = "MainWindow";
    RegisterClass(mainClass);
    WNDCLASS invisClass;
    invisClass.lpfnWndProc = &ZestAppBase::WindowProc;
    invisClass.className = "InvisWindow";
    RegisterClass(invisClass);
    mInvisHWnd = CreateWindowEx(0, "InvisWindow", mTitle, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (mInvisHWnd) SetWindowLong(mInvisHWnd, GWL_USERDATA, reinterpret_cast<intptr_t>(this));

    // The application's own: a window layer reset (between tests) frees every cursor made before it.
    if (!mHandCursor)
    {
        const CursorMasks& hand = HandCursorMasks();
        mHandCursor = CreateCursor(nullptr, 11, 4, 32, 32, hand.andMask, hand.xorMask);
        const CursorMasks& drag = DraggingHandCursorMasks();
        mDraggingCursor = CreateCursor(nullptr, 15, 10, 32, 32, drag.andMask, drag.xorMask);
    }

    BeforeDisplayInit();
    mWidgetManager->SetMouseRects(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

    // A window needs room for its frame as well: on a desktop no larger than the game its title bar would lie off
    // the screen. The game then runs full screen whatever was chosen, and a switch to a window is refused; the
    // player's choice of a window is kept in the settings for a larger desktop, and they are told once.
    if (!mDesktopResolutionChanged &&
        (GetSystemMetrics(SM_CXFULLSCREEN) <= mWidth || GetSystemMetrics(SM_CYFULLSCREEN) <= mHeight))
    {
        mFullScreenForced = true;
        if (mIsWindowed)
        {
            mIsWindowed = false;
            mWindowChoiceKept = true;
        }
    }

    if (mChangeScreenResolution)
    {
        EnumWindows(WalkWindow, 0);
        DEVMODE mode;
        EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode);
        const bool depthOk = mode.dmBitsPerPel == 16 || mode.dmBitsPerPel == 32;
        if (int(mode.dmPelsWidth) != mWidth || int(mode.dmPelsHeight) != mHeight || !depthOk)
        {
            DEVMODE wanted;
            wanted.dmPelsWidth = static_cast<uint32_t>(mWidth);
            wanted.dmPelsHeight = static_cast<uint32_t>(mHeight);
            wanted.dmDisplayFrequency = mode.dmDisplayFrequency;
            wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
            if (!depthOk)
            {
                wanted.dmBitsPerPel = 16;
                wanted.dmFields |= DM_BITSPERPEL;
            }
            if (ChangeDisplaySettings(&wanted, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL)
                mDesktopResolutionChanged = true;
            else
            {
                mChangeScreenResolution = false;
                mIsWindowed = false;
            }
        }
    }

    MakeWindow();

    if (mPlayingDemo)
    {
        int32_t windowed = mIsWindowed;
        int32_t refresh = mRefreshRate;
        if (mDemo.PeekHeader() && !mDemo.pendingShort && mDemo.pendingType == DEMO_INITIAL_STATE)
        {
            mDemo.ConsumeHeader();
            if (mDemo.ReadBitsChecked(8, false, windowed) && mDemo.ReadBitsChecked(8, false, refresh))
            {
                mIsWindowed = windowed != 0;
                // A display only ever runs at 60..100 Hz; anything else is a damaged demo.
                mRefreshRate = std::clamp<int>(refresh, 60, 100);
            }
        }
    }
    else if (mRecording)
    {
        mDemo.Reset();
        mDemo.WriteHeader(0, false, DEMO_INITIAL_STATE);
        mDemo.buffer.WriteBoolean(mIsWindowed);
        mDemo.buffer.WriteByte(static_cast<uint8_t>(std::clamp(mRefreshRate, 0, 255)));
    }

    if (!mSoundManager) mSoundManager = MakeSoundManager(mNoSoundNeeded ? nullptr : mHWnd, mUseFMod);
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisHWnd);
    SetMusicVolume(mMusicVolume);

    if (mIsScreenSaver) Platform::SetCursor(nullptr);

    ShowWindowWhileLoading();
    AfterInit();
    mInitialized = true;
}

void ZestAppBase::ShowWindowWhileLoading()
{
    if (!mHWnd || GetVideoBackend() != VideoBackend::Sdl)
    {
        // Nothing waits for a show here: the window goes up in Start as it always did, and the loads run now.
        LoadWhileWindowShows();
        return;
    }
    // On a window system the show waits until the server has mapped the window and settled its place. The window
    // goes up as soon as it exists (nothing the start-up loads make is needed to map it; the first frame is drawn
    // only once they are over), and the loads use the wait.
    mWindowShowing.store(true, std::memory_order_release);
    std::unique_ptr<Thread> loads = CreateThread([this] { LoadWhileWindowShows(); }, "start-up");
    ShowWindow(mHWnd, SW_SHOW);
    SetFocus(mHWnd);
    mWindowShownAtInit = true;
    // The first present, of the still black frame, goes out now, with the map's expose taken for it, while the
    // loads go on. The first present on a window system is slow (the picture shared with the server is made and
    // touched for the first time on both sides, tens of milliseconds); made here it overlaps the loads, where the
    // expose's paint in the main loop would have come after them, in front of the first frame.
    MSG paint;
    PeekMessage(&paint, mHWnd, WM_PAINT, WM_PAINT, PM_REMOVE);
    if (mDDInterface && mDDInterface->IsInitialized()) mDDInterface->Redraw(nullptr);
    mWindowShowing.store(false, std::memory_order_release);
    loads->Join();
}

// ---- the window and the display ----

void ZestAppBase::CreateMainWindow(bool windowed)
{
    const uint32_t style = windowed ? WS_OVERLAPPEDWINDOW_NORESIZE : WS_POPUP;
    RECT rect{0, 0, mWidth, mHeight};
    AdjustWindowRectEx(&rect, style, false, 0);
    const int outerW = rect.right - rect.left, outerH = rect.bottom - rect.top;
    int x = 0, y = 0;
    if (windowed)
    {
        const int usableW = GetSystemMetrics(SM_CXFULLSCREEN), usableH = GetSystemMetrics(SM_CYFULLSCREEN);
        // In 64 bits: the sums must not overflow whatever the preferred position holds.
        const bool visible = mPreferredX >= 0 && mPreferredY >= 0 && int64_t(mPreferredX) + outerW <= usableW &&
                             int64_t(mPreferredY) + outerH <= int64_t(usableH) + (outerH - mHeight);
        x = visible ? mPreferredX : std::max(0, (usableW - outerW) / 2);
        y = visible ? mPreferredY : std::max(0, (usableH - outerH) / 2);
    }
    mHWnd = CreateWindowEx(0, "MainWindow", mTitle, style, x, y, outerW, outerH, nullptr, nullptr, nullptr, nullptr);
    if (!mHWnd) return;
    SetWindowLong(mHWnd, GWL_USERDATA, reinterpret_cast<intptr_t>(this));
    SetTimer(mHWnd, kWatchTimerId, kWatchTimerMs, nullptr);
}

int ZestAppBase::InitDisplay(bool windowed)
{
    if (!mHWnd) return DDInterface::RESULT_FAIL;
    if (!mDDInterface) mDDInterface = std::make_unique<DDInterface>(this);
    const int result = mDDInterface->Init(mHWnd, windowed);
    if (result == DDInterface::RESULT_OK)
    {
        // With synchronised drawing the update time follows the monitor's refresh rate, where presents really
        // wait for the retrace (otherwise nothing would pace the refresh-paced steps). A replay keeps the rate it
        // was recorded with, a recording the rate it started with.
        mVSyncUpdates = mSyncDrawing && !mRefreshRateUnknown && PresentsCanWaitForVsync();
        if (!mPlayingDemo && !mRecording) mRefreshRate = mDDInterface->mRefreshRate;
        // Presents to a real window that nothing paces would otherwise follow every update, more often than
        // the display can show them.
        mMinDrawInterval = !mVSyncUpdates && GetVideoBackend() == VideoBackend::Sdl
                               ? 1000.0 / std::max(1, mDDInterface->mRefreshRate)
                               : 0.0;
        mWindowedNow = windowed;
        // The system's saver and monitor power-down are let through only while windowed.
        mScreenSaverAllowed = windowed;
        mMonitorPowerAllowed = windowed;
        AllowScreenSaver(windowed);
    }
    return result;
}

void ZestAppBase::InitDisplayWithFallback(bool windowed)
{
    int result = InitDisplay(windowed);
    if (result == DDInterface::RESULT_OK) return;
    if (windowed)
    {
        if (InitDisplay(false) == DDInterface::RESULT_OK)
        {
            mIsWindowed = false;
            mFullScreenForced = true;
            return;
        }
    }
    else if (InitDisplay(true) == DDInterface::RESULT_OK)
    {
        mIsWindowed = true;
        return;
    }
    std::string text = mDDInterface ? mDDInterface->mErrorString : std::string();
    if (result == DDInterface::RESULT_INVALID_COLORDEPTH)
        text = GetString("PLEASE_SET_COLOR_DEPTH", std::string("Please set your desktop color depth to 16 bit."));
    if (text.empty()) text = DDInterface::ResultToString(result);
    Popup(text);
    DoExit(1);
}

void ZestAppBase::SetMouseRectsFromDisplay()
{
    if (!mDDInterface) return;
    mWidgetManager->screenImage = mDDInterface->GetScreenImage();
    const Rect& present = mDDInterface->mPresentationRect;
    if (present.mWidth > 0 && present.mHeight > 0)
        mWidgetManager->SetMouseRects(present, Rect(0, 0, mWidth, mHeight));
    else
        mWidgetManager->SetMouseRects(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));
    mWidgetManager->MarkEverythingDirty();
}

void ZestAppBase::MakeWindow()
{
    if (!mHWnd) CreateMainWindow(mIsWindowed);
    if (!mHWnd)
    {
        const std::string reason = VideoFailureReason();
        Popup(reason.empty() ? std::string("The game window could not be created.") : reason);
        DoExit(1);
    }
    // Set before the window is first shown, so a dock never shows the generic icon in its place. A missing
    // picture leaves the window without one; the game goes on.
    if (!mWindowIconImage.empty())
    {
        std::unique_ptr<ImageLib::Image> icon = ImageLib::GetImage(mWindowIconImage, false);
        if (icon && icon->GetBits()) SetWindowIcon(mHWnd, icon->GetBits(), icon->GetWidth(), icon->GetHeight());
    }
    InitDisplayWithFallback(mIsWindowed);
    SetMouseRectsFromDisplay();
}

void ZestAppBase::SwitchScreenMode(bool wantWindowed, bool is3d, bool force)
{
    (void)is3d;
    if (wantWindowed && mFullScreenForced && !force) return;
    if (wantWindowed == mWindowedNow && mDDInterface && mDDInterface->IsInitialized())
    {
        mIsWindowed = wantWindowed;
        return;
    }
    mIsWindowed = wantWindowed;
    if (!mHWnd) return;
    mWidgetManager->screenImage = nullptr;
    DeleteNativeImageData();
    InitDisplayWithFallback(wantWindowed);
    SetMouseRectsFromDisplay();
    ReloadImages();
    mWidgetManager->MarkEverythingDirty();
    if (mSoundManager) mSoundManager->SetCooperativeWindow(mHWnd, mWindowedNow);
}

void ZestAppBase::SwitchScreenMode(bool wantWindowed)
{
    SwitchScreenMode(wantWindowed, false, false);
}

void ZestAppBase::SwitchScreenMode()
{
    SwitchScreenMode(mIsWindowed, false, true);
}

void ZestAppBase::SwitchScreenImageMemory(bool videoMemory)
{
    if (!mDDInterface) return;
    mDDInterface->CreateScreenImage(videoMemory);
    mWidgetManager->screenImage = mDDInterface->GetScreenImage();
}

// ---- cursors ----

void ZestAppBase::SetCursor(int cursorId)
{
    mCursorId = cursorId;
    ApplyCursor();
}

void ZestAppBase::EnableCustomCursors(bool enabled)
{
    mCustomCursorsEnabled = enabled;
    ApplyCursor();
}

void ZestAppBase::SetCursorImage(int cursorId, Image* image, int hotX, int hotY)
{
    if (cursorId < 0 || cursorId >= kNumCursorShapes) return;
    if (mCursorImages[cursorId] != image || mCursorHotSpots[cursorId] != Point(hotX, hotY)) FreeCustomCursor(cursorId);
    mCursorImages[cursorId] = image;
    mCursorHotSpots[cursorId] = Point(hotX, hotY);
    // With the built-in shapes showing, a new picture changes nothing on screen until the pictures are enabled.
    if (mCustomCursorsEnabled) ApplyCursor();
}

void ZestAppBase::FreeCustomCursor(int cursorId)
{
    if (mCustomCursors[cursorId] == nullptr) return;
    const bool current = Platform::GetCursor() == mCustomCursors[cursorId];
    DestroyCursor(mCustomCursors[cursorId]);
    mCustomCursors[cursorId] = nullptr;
    mCustomCursorScales[cursorId] = 0;
    if (current) mAppliedCursor = -1;
}

HCURSOR ZestAppBase::CustomCursor(int cursorId)
{
    if (!mCustomCursorsEnabled || cursorId < 0 || cursorId >= kNumCursorShapes) return nullptr;
    auto* image = dynamic_cast<MemoryImage*>(mCursorImages[cursorId]);
    if (image == nullptr) return nullptr;
    // The window shows the game scaled up by a whole factor; the pointer keeps its size against the picture.
    const int scale = std::max(1, mHWnd ? mHWnd->Scale() : 1);
    if (mCustomCursors[cursorId] && mCustomCursorScales[cursorId] == scale) return mCustomCursors[cursorId];
    FreeCustomCursor(cursorId);
    const uint32_t* bits = image->GetWidth() > 0 && image->GetHeight() > 0 ? image->GetBits() : nullptr;
    if (bits == nullptr) return nullptr;
    const Point hot = mCursorHotSpots[cursorId];
    mCustomCursors[cursorId] = CreateColorCursor(bits, image->GetWidth(), image->GetHeight(), hot.mX, hot.mY, scale);
    mCustomCursorScales[cursorId] = scale;
    return mCustomCursors[cursorId];
}

void ZestAppBase::ApplyCursor()
{
    if (!mMainThreadKnown || !IsMainThread()) return;
    if (mIsScreenSaver)
    {
        Platform::SetCursor(nullptr);
        return;
    }
    // A picture that cannot be made into a cursor (missing, empty, too large) leaves the built-in shape.
    HCURSOR cursor = CustomCursor(mCursorId);
    if (cursor)
    {
        Platform::SetCursor(cursor);
        mAppliedCursor = mCursorId;
        return;
    }
    switch (mCursorId)
    {
    case CURSOR_HAND:
        cursor = mHandCursor;
        break;
    case CURSOR_DRAGGING:
        cursor = mDraggingCursor;
        break;
    case CURSOR_TEXT:
        cursor = LoadCursor(nullptr, IDC_IBEAM);
        break;
    default:
        cursor = LoadCursor(nullptr, IDC_ARROW);
        break;
    }
    Platform::SetCursor(cursor);
    mAppliedCursor = mCursorId;
}

// ---- threads ----

void ZestAppBase::StartLoadingThread()
{
    mLoadingStarted = true;
    mLoadingYield = true;
    SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
    mLoadingThread = CreateThread(
        [this]
        {
            LoadingProcedure();
            // Everything the procedure made is visible to the main thread once it sees this flag.
            mLoadingCompleted.store(true, std::memory_order_release);
            // A main thread held for the loader (mUpdatesWaitForLoading) goes on now.
            WakeSleepers();
        },
        "loading");
}

// ---- Start ----

void ZestAppBase::Start()
{
    if (mShutdown) return;
    StartCursorThread();
    if (mLoadingThreadWanted)
    {
        StartLoadingThread();
        if (mHandOverAtStart && !mPlayingDemo)
        {
            WaitForFlag(mLoadingCompleted);
            HandOverLoading();
        }
    }

    if (mHWnd && !mWindowShownAtInit)
    {
        ShowWindow(mHWnd, SW_SHOW);
        SetFocus(mHWnd);
    }
    TimeBeginPeriod(1);

    mStartTime = TimeGetTime();
    mRunning = true;
    mLastTime = mStartTime;
    mVSyncCheckTime = mStartTime;
    mLastIdleCheck = mStartTime;

    MainLoop();
    mStepNesting = 0;
    ProcessDeferredDeletes();
    mRunning = false;
    if (mLoadingThread) mLoadingThread->Join();

    OutputDebugString(FormatLoopStatistics(TimeGetTime() - mStartTime));

    TimeEndPeriod(1);
    BeforeExit();
    WriteToRegistry();
}

std::string ZestAppBase::FormatLoopStatistics(uint32_t elapsedMs) const
{
    std::string text = FormatString("Seconds       = %g\r\n", elapsedMs / 1000.0);
    text += FormatString("Sleep Count   = %d\r\n", mSleepCount);
    text += FormatString("Update Count  = %d\r\n", mUpdateCount);
    text += FormatString("Draw Count    = %d\r\n", mDrawCount);
    text += FormatString("Draw Time     = %d\r\n", mDrawTime);
    text += FormatString("Screen Blt    = %d\r\n", mScreenBltTime);
    if (mDrawTime + mScreenBltTime > 0)
        text += FormatString("Avg FPS       = %d\r\n", mDrawCount * 1000 / (mDrawTime + mScreenBltTime));
    return text;
}

// ---- Shutdown ----

void ZestAppBase::Shutdown()
{
    if (mMainThreadKnown && GetCurrentThreadId() != mMainThreadId)
    {
        mShutdownRequested = true;
        return;
    }
    if (mShutdownDone) return;
    mShutdownDone = true;
    mExitToTop = true;
    mShutdown = true;
    // From here on a new start is not handed over to this run, which is ending: it waits for the lock instead.
    if (mNotifyMessage) StopListening();
    OnShutdown();

    if (mRecording) SaveDemo();
    if (mPlayingDemo)
    {
        SetMusicVolume(mDemoMusicVolume);
        SetSfxVolume(mDemoSfxVolume);
    }
    // Only a thread that was started is waited for; it checks the flag every 10 ms.
    StopCursorThread();
    if (mMusicInterface) mMusicInterface->StopAllMusic();
    if (!mWindowedNow && mDDInterface && mDDInterface->mDD) mDDInterface->mDD->RestoreDisplayMode();
    if (mHWnd) ShowWindow(mHWnd, SW_HIDE);
    RestoreScreenResolution();
    if (mWriteSettingsAtShutdown) WriteToRegistry();
    ImageLib::FreeJ2KCodec();
}

// ---- demo files ----

bool ZestAppBase::CanWriteDemoFile() const
{
    // The demo's path is used as it stands (see PrefixDemoName): resolving it again would read its backslashes as
    // separators.
    const std::string& path = mDemoFileName;
    // Only the game's own data folder (where a bare name goes) is made when missing; a folder the user named and
    // that is not there is an error, not something to create.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string data = RemoveTrailingSlash(PrefixDemoName("", GetAppDataFolder()));
    if (!folder.empty() && folder == data && !Platform::MakeDirectories(folder)) return false;
    return Platform::CanCreateFileAt(path);
}

bool ZestAppBase::PrepareDemo()
{
    // Only a regular file is read: a pipe or a device would block the start for ever or never end.
    std::string bytes;
    if (Platform::ExistsButIsNotAFile(mDemoFileName) ||
        Platform::ReadWholeFile(mDemoFileName, bytes, Buffer::kMaxBytes) != Platform::ReadResult::Ok)
    {
        mDemoError = "Demo file not found: " + mDemoFileName;
        return false;
    }
    Buffer file;
    file.SetData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    DemoFileHeader header;
    if (!ParseDemoFile(file, header, mDemo, mDemoError)) return false;
    if (header.product != mProductName)
    {
        // Another product's demo would replay its input into screens it was never made for.
        mDemoError = "Invalid demo file.";
        return false;
    }
    mRandSeed = header.seed;
    SeedRandom(mRandSeed);
    mDemoLength = header.lengthUpdates;
    mDemoMusicVolume = mMusicVolume;
    mDemoSfxVolume = mSfxVolume;
    mReplayMouseX = mReplayMouseY = 0;
    return true;
}

bool ZestAppBase::SaveDemo()
{
    if (!mRecording) return false;
    DemoFileHeader header;
    header.seed = mRandSeed;
    header.product = mProductName;
    header.lengthUpdates = mUpdateCount;
    Buffer file;
    WriteDemoFile(file, header, mDemo);
    // The recorder's own file is not part of what it records; its path is used as it stands.
    mRecording = false;
    const bool ok =
        Platform::WriteFileAtomically(mDemoFileName, file.GetDataPtr(), static_cast<size_t>(file.GetDataLen()));
    const size_t slash = mDemoFileName.rfind('/');
    if (ok) InvalidateFileNameCache(slash == std::string::npos ? std::string(".") : mDemoFileName.substr(0, slash + 1));
    return ok;
}

} // namespace Zest
