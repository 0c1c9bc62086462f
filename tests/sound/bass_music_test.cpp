// Music over the stream library: exact library calls through a recording stand-in, then the real layer heard.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "SoundTestSupport.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Modules.h"
#include "sound/BassLibrary.h"
#include "sound/BassMusicInterface.h"

using namespace Zest;

namespace
{

// Tests BassMusicInterface in two ways. BassCalls registers fake bass.dll entries that append each
// call and its arguments to gCalls as text, so a test can compare the exact order of library calls
// with a list. gActive steers what the channel-activity query answers, and gNextHandle hands out
// handles from 100 upward; SetUp resets all three. Take returns and clears the recorded calls, so
// each expectation covers only the calls since the one before. BassHeard drives the real layer,
// pumps mixed frames and compares them sample by sample with the decoded tone.ogg.
std::vector<std::string> gCalls;
DWORD gActive = BASS_ACTIVE_PLAYING;
DWORD gNextHandle = 100;

// Formats a recorded call as name(a,b,...) with no spaces, so Str("Attr", {100, -1, 100, -101})
// gives "Attr(100,-1,100,-101)". Arguments are widened to long long so that negative ints and
// 64-bit positions print exactly.
std::string Str(const char* name, std::initializer_list<long long> args)
{
    std::string s = std::string(name) + "(";
    bool first = true;
    for (long long a : args)
    {
        s += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return s + ")";
}

// Each fake reports success without touching any audio device. Only the call text matters to the
// tests.
BASSBOOL FakeInit(int device, DWORD freq, DWORD flags, void*, const void*)
{
    gCalls.push_back(Str("Init", {device, freq, flags}));
    return 1;
}
BASSBOOL FakeInitOld(int device, DWORD freq, DWORD flags, void*)
{
    gCalls.push_back(Str("InitOld", {device, freq, flags}));
    return 1;
}
DWORD FakeSetConfig(DWORD option, DWORD value)
{
    gCalls.push_back(Str("SetConfig", {option, value}));
    // Returns the value it was given as the config call's answer.
    return value;
}
BASSBOOL FakeSetGlobalVolumes(int a, int b, int c)
{
    gCalls.push_back(Str("SetGlobalVolumes", {a, b, c}));
    return 1;
}
// Serves Start, Stop and Free, and records nothing, so those three calls never show up in the
// expected lists.
BASSBOOL FakeNoArgs()
{
    return 1;
}
// Each file load takes the next handle. The first song loaded in a test is therefore 100, the next
// 101, and a load that is later freed still uses up a number.
HSTREAM FakeStreamCreateFile(BASSBOOL, const void* file, QWORD, QWORD, DWORD flags)
{
    gCalls.push_back(std::string("StreamCreateFile(") + static_cast<const char*>(file) + "," + std::to_string(flags) +
                     ")");
    return gNextHandle++;
}
HMUSIC FakeMusicLoad(BASSBOOL, const void* file, QWORD, DWORD, DWORD flags, DWORD)
{
    gCalls.push_back(std::string("MusicLoad(") + static_cast<const char*>(file) + "," + std::to_string(flags) + ")");
    return gNextHandle++;
}
HMUSIC FakeMusicLoadOld(BASSBOOL, const void* file, DWORD, DWORD, DWORD flags)
{
    gCalls.push_back(std::string("MusicLoadOld(") + static_cast<const char*>(file) + "," + std::to_string(flags) + ")");
    return gNextHandle++;
}
void FakeStreamFree(HSTREAM h)
{
    gCalls.push_back(Str("StreamFree", {h}));
}
void FakeMusicFree(HMUSIC h)
{
    gCalls.push_back(Str("MusicFree", {h}));
}
BASSBOOL FakeChannelStop(DWORD h)
{
    gCalls.push_back(Str("Stop", {h}));
    return 1;
}
BASSBOOL FakeChannelPlay(DWORD h, BASSBOOL restart)
{
    gCalls.push_back(Str("Play", {h, restart}));
    return 1;
}
BASSBOOL FakeChannelPause(DWORD h)
{
    gCalls.push_back(Str("Pause", {h}));
    return 1;
}
BASSBOOL FakeSetAttributes(DWORD h, int f, int v, int p)
{
    gCalls.push_back(Str("Attr", {h, f, v, p}));
    return 1;
}
BASSBOOL FakeSetPosition(DWORD h, QWORD pos)
{
    gCalls.push_back(Str("Position", {h, static_cast<long long>(pos)}));
    return 1;
}
BASSBOOL FakeSetFlags(DWORD h, DWORD flags)
{
    gCalls.push_back(Str("Flags", {h, flags}));
    return 1;
}
// Records nothing and answers gActive for every channel, so a test sets gActive to choose what
// IsPlaying and ResumeAllMusic see.
DWORD FakeIsActive(DWORD)
{
    return gActive;
}
BASSBOOL FakeMusicSetAttribute(DWORD h, DWORD a, DWORD v)
{
    gCalls.push_back(Str("MusicAttr", {h, a, v}));
    return 1;
}

class BassCalls : public SoundTest::AudioTest
{
protected:
    // The counters are reset before the fakes are registered, so handle numbers and call lists
    // start the same way in every test.
    void SetUp() override
    {
        AudioTest::SetUp();
        gCalls.clear();
        gActive = BASS_ACTIVE_PLAYING;
        gNextHandle = 100;
        // Puts the fakes in place under the library's entry names, each paired with the
        // BASS_INSTANCE member it fills.
        Platform::RegisterModule(
            "bass.dll",
            {
                {"BASS_Init", Platform::Entry(&BASS_INSTANCE::BASS_Init, &FakeInit)},
                {"BASS_SetConfig", Platform::Entry(&BASS_INSTANCE::BASS_SetConfig, &FakeSetConfig)},
                {"BASS_SetGlobalVolumes",
                 Platform::Entry(&BASS_INSTANCE::BASS_SetGlobalVolumes, &FakeSetGlobalVolumes)},
                {"BASS_Start", Platform::Entry(&BASS_INSTANCE::BASS_Start, &FakeNoArgs)},
                {"BASS_Stop", Platform::Entry(&BASS_INSTANCE::BASS_Stop, &FakeNoArgs)},
                {"BASS_Free", Platform::Entry(&BASS_INSTANCE::BASS_Free, &FakeNoArgs)},
                {"BASS_StreamCreateFile",
                 Platform::Entry(&BASS_INSTANCE::BASS_StreamCreateFile, &FakeStreamCreateFile)},
                {"BASS_MusicLoad", Platform::Entry(&BASS_INSTANCE::BASS_MusicLoad, &FakeMusicLoad)},
                {"BASS_StreamFree", Platform::Entry(&BASS_INSTANCE::BASS_StreamFree, &FakeStreamFree)},
                {"BASS_MusicFree", Platform::Entry(&BASS_INSTANCE::BASS_MusicFree, &FakeMusicFree)},
                {"BASS_ChannelStop", Platform::Entry(&BASS_INSTANCE::BASS_ChannelStop, &FakeChannelStop)},
                {"BASS_ChannelPlay", Platform::Entry(&BASS_INSTANCE::BASS_ChannelPlay, &FakeChannelPlay)},
                {"BASS_ChannelPause", Platform::Entry(&BASS_INSTANCE::BASS_ChannelPause, &FakeChannelPause)},
                {"BASS_ChannelSetAttributes",
                 Platform::Entry(&BASS_INSTANCE::BASS_ChannelSetAttributes, &FakeSetAttributes)},
                {"BASS_ChannelSetPosition", Platform::Entry(&BASS_INSTANCE::BASS_ChannelSetPosition, &FakeSetPosition)},
                {"BASS_ChannelSetFlags", Platform::Entry(&BASS_INSTANCE::BASS_ChannelSetFlags, &FakeSetFlags)},
                {"BASS_ChannelIsActive", Platform::Entry(&BASS_INSTANCE::BASS_ChannelIsActive, &FakeIsActive)},
                {"BASS_MusicSetAttribute",
                 Platform::Entry(&BASS_INSTANCE::BASS_MusicSetAttribute, &FakeMusicSetAttribute)},
            });
        // A module load only succeeds for a file present in the game data, so song.mod is written
        // here for the tests that load it.
        WriteGameFile("music/song.mod", "module bytes");
    }
    void TearDown() override
    {
        // Undoes any entry or module a test hid and registers the bass module again, so the next
        // test starts from the same library.
        Platform::RestoreHiddenModules();
        RegisterBassModule();
        AudioTest::TearDown();
    }
    // The calls since the last look.
    std::vector<std::string> Take()
    {
        // Copy first, then clear, so the next Take sees only calls made after this one.
        auto calls = gCalls;
        gCalls.clear();
        return calls;
    }
    using Calls = std::vector<std::string>;
};

// A made-up window handle for the constructor; its value means nothing to the tests.
Platform::HWND Window()
{
    return reinterpret_cast<Platform::HWND>(static_cast<uintptr_t>(0x2000));
}

// Updates until the song's channel is stopped; the number of the update that stopped it.
int UpdatesUntilStop(BassMusicInterface& music, DWORD channel, int limit)
{
    // gCalls is cleared before each update, so only that update's calls are searched. The result
    // is -1 if the stop has not come by limit.
    const std::string stop = Str("Stop", {channel});
    for (int update = 1; update <= limit; ++update)
    {
        gCalls.clear();
        music.Update();
        for (auto& c : gCalls)
            if (c == stop) return update;
    }
    return -1;
}

} // namespace

TEST_F(BassCalls, StartUpLoadingAndPlayingMakeTheExpectedCalls)
{
    BassMusicInterface music(Window());
    // Construction alone makes one Init call and one SetConfig call.
    EXPECT_EQ(Take(), (Calls{"Init(1,44100,0)", "SetConfig(0,2000)"}));
    EXPECT_TRUE(music.LoadMusic(0, "music/Track.OGG"));
    EXPECT_TRUE(music.LoadMusic(1, "music/song.mod"));
    // The failed load records no library call at all, which is why only two loads appear below.
    EXPECT_FALSE(music.LoadMusic(2, "music/missing")); // modules must exist in the data first
    EXPECT_EQ(Take(), (Calls{"StreamCreateFile(music/Track.OGG,0)", "MusicLoad(music/song.mod,516)"}));

    // The stream gets handle 100 and the module gets 101, from the order of the loads above.
    music.PlayMusic(0, 0, false);
    EXPECT_EQ(Take(), (Calls{"Attr(100,-1,100,-101)", "Stop(100)", "Flags(100,4)", "Play(100,1)"}));
    music.PlayMusic(0, 4000, true);
    EXPECT_EQ(Take(),
              (Calls{"Attr(100,-1,100,-101)", "Stop(100)", "Flags(100,0)", "Play(100,1)", "Position(100,4000)"}));
    music.PlayMusic(1, 3, false);
    // The expected position argument for module order 3, held as a signed long long so that Str
    // prints the same 64-bit value the fake received.
    const long long order = static_cast<long long>((0xFFFFFFFFull << 32) | (0x8000u << 16) | 3);
    // A module play stops its channel twice and sets the order position before the flags and the
    // play, unlike a stream.
    EXPECT_EQ(Take(), (Calls{"Attr(101,-1,100,-101)", "Stop(101)", "Stop(101)", Str("Position", {101, order}),
                             "Flags(101,33284)", "Play(101,0)"}));
    // FadeIn with position -1 stops first and then plays without restart (restart 0) on the
    // stream, but with restart 1 on the module.
    music.FadeIn(0, -1, 0.002, false);
    EXPECT_EQ(Take(), (Calls{"Stop(100)", "Attr(100,-1,100,-101)", "Flags(100,4)", "Play(100,0)"}));
    music.FadeIn(1, -1, 0.002, false);
    EXPECT_EQ(Take(), (Calls{"Stop(101)", "Attr(101,-1,100,-101)", "Play(101,1)"}));

    music.SetVolume(0.85);
    // Volume 0.85 reaches the library as 85 on two config options.
    EXPECT_EQ(Take(), (Calls{"SetConfig(6,85)", "SetConfig(5,85)"}));
    music.SetMusicAmplify(1, 0.5);
    // Amplify 0.5 becomes 50 on the module's own attribute call.
    EXPECT_EQ(Take(), (Calls{"MusicAttr(101,0,50)"}));
}

TEST_F(BassCalls, LoadingIntoAUsedIdKeepsTheFirstSongAndFreesTheNewOne)
{
    BassMusicInterface music(Window());
    ASSERT_TRUE(music.LoadMusic(0, "a.ogg"));
    Take();
    // The load itself went well, so the answer is yes; the id still plays its first song.
    EXPECT_TRUE(music.LoadMusic(0, "b.wav"));
    // The new stream gets handle 101 and is freed at once because id 0 is taken; the module load
    // after it gets 102 and is freed the same way.
    EXPECT_EQ(Take(), (Calls{"StreamCreateFile(b.wav,0)", "StreamFree(101)"}));
    EXPECT_TRUE(music.LoadMusic(0, "music/song.mod"));
    EXPECT_EQ(Take(), (Calls{"MusicLoad(music/song.mod,516)", "MusicFree(102)"}));
    // The id still holds its first stream, handle 100, and no module.
    EXPECT_EQ(music.Songs().at(0).stream, 100u);
    EXPECT_EQ(music.Songs().at(0).module, 0u);
}

TEST_F(BassCalls, FadesEndOnTheUpdateTheArithmeticSays)
{
    BassMusicInterface music(Window());
    ASSERT_TRUE(music.LoadMusic(0, "a.ogg"));
    music.FadeIn(0, 0, 0.002, false);
    int update = 0;
    // The cap of 1000 keeps the loop finite if the fade never ends.
    while (music.Songs().at(0).fadeStep != 0 && update < 1000)
    {
        music.Update();
        ++update;
    }
    EXPECT_EQ(update, 500); // 500 steps of 0.002 add up to just over 1
    EXPECT_EQ(music.Songs().at(0).volume, 1.0);

    // Each fade starts from volume 1 and stops once the volume reaches zero, so the steps needed
    // are 1 divided by the speed: 200 for 0.005, 100 for 0.01, and 500 for 0.002.
    const std::pair<double, int> fades[] = {{0.005, 200}, {0.01, 100}, {0.002, 500}};
    for (auto [speed, expected] : fades)
    {
        // Volume is set back to 1 before each round because the previous round left the song
        // silent and stopped.
        music.SetSongVolume(0, 1.0);
        music.FadeOutAll(true, speed);
        EXPECT_EQ(UpdatesUntilStop(music, 100, 1000), expected) << speed;
    }

    // At silence, FadeOut changes only the flag; FadeOutAll still runs one step and stops.
    music.FadeOut(0, false, 0.01);
    // The loop above left the volume at zero, so no fade step is set and only stopWhenSilent
    // changes.
    EXPECT_EQ(music.Songs().at(0).fadeStep, 0.0);
    EXPECT_FALSE(music.Songs().at(0).stopWhenSilent);
    music.FadeOutAll(true, 0.01);
    EXPECT_EQ(UpdatesUntilStop(music, 100, 5), 1);

    // Setting a maximum lowers a louder volume to it (0.8 becomes 0.5) but leaves a quieter one as
    // it is (0.3 stays 0.3).
    music.SetSongVolume(0, 0.8);
    music.SetSongMaxVolume(0, 0.5);
    EXPECT_EQ(music.Songs().at(0).volume, 0.5);
    music.SetSongVolume(0, 0.3);
    music.SetSongMaxVolume(0, 0.5);
    EXPECT_EQ(music.Songs().at(0).volume, 0.3);
}

TEST_F(BassCalls, UnknownIdsDoNothingAndPauseFollowsTheActivity)
{
    BassMusicInterface music(Window());
    ASSERT_TRUE(music.LoadMusic(0, "a.ogg"));
    Take();
    // Id 7 was never loaded, so each of these calls returns without calling the library.
    music.PlayMusic(7, 0, false);
    music.FadeIn(7, 0, 0.1, false);
    music.StopMusic(7);
    music.SetSongVolume(7, 1);
    EXPECT_FALSE(music.IsPlaying(7));
    EXPECT_TRUE(Take().empty());
    gActive = BASS_ACTIVE_PLAYING;
    EXPECT_TRUE(music.IsPlaying(0));
    // While the channel reports playing, the pause goes through but the resume has nothing to do,
    // so only Pause(100) is recorded.
    music.PauseAllMusic();
    music.ResumeAllMusic();
    EXPECT_EQ(Take(), (Calls{"Pause(100)"}));
    gActive = BASS_ACTIVE_PAUSED;
    // Once the channel reports paused, resuming plays it without restart.
    music.ResumeAllMusic();
    EXPECT_EQ(Take(), (Calls{"Play(100,0)"}));

    // The base MusicInterface loads nothing and answers false, and its fade and update calls are
    // accepted without effect.
    MusicInterface silent;
    EXPECT_FALSE(silent.LoadMusic(0, "a.ogg"));
    EXPECT_FALSE(silent.IsPlaying(0));
    silent.FadeIn(0, 0, 0.1, false);
    silent.Update();
}

TEST_F(BassCalls, TheOlderGenerationUsesItsOwnCalls)
{
    // With BASS_SetConfig hidden and the old Init and MusicLoad signatures registered, the layer
    // takes its older code path.
    Platform::HideModuleEntry("bass.dll", "BASS_SetConfig");
    // The older library has the older argument lists under the same names.
    Platform::RegisterModule(
        "bass.dll", {{"BASS_Init", Platform::Entry(&BASS_INSTANCE::BASS_InitOld, &FakeInitOld)},
                     {"BASS_MusicLoad", Platform::Entry(&BASS_INSTANCE::BASS_MusicLoadOld, &FakeMusicLoadOld)}});
    BassMusicInterface music(Window());
    // The older path initialises with device -1 and a different music-load flag value from the
    // newer path.
    EXPECT_EQ(Take(), (Calls{"InitOld(-1,44100,0)"}));
    EXPECT_TRUE(music.LoadMusic(0, "music/song.mod"));
    EXPECT_EQ(Take(), (Calls{"MusicLoadOld(music/song.mod,4)"}));
    music.SetVolume(0.85);
    // Without SetConfig, the 0.85 volume goes out as 34 to each of the three global volumes.
    EXPECT_EQ(Take(), (Calls{"SetGlobalVolumes(34,34,34)"}));
}

using BassCallsDeathTest = BassCalls;

TEST_F(BassCallsDeathTest, AMissingLibraryOrEntryEndsTheProgram)
{
    // The threadsafe style runs each death statement in a freshly started process, so the child
    // builds its own interface.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Platform::HideModule("bass.dll");
    EXPECT_EXIT(BassMusicInterface music(Window()), testing::ExitedWithCode(1), "Can't find bass.dll\\.");
    Platform::RestoreHiddenModules();
    // Restoring first means each case hides just the entries it names, and the constructor must
    // end the program for that lack alone.
    Platform::HideModuleEntry("bass.dll", "BASS_ChannelGetData");
    EXPECT_EXIT(BassMusicInterface music(Window()), testing::ExitedWithCode(1),
                "BASS_ChannelGetData function not found in bass\\.dll");
    Platform::RestoreHiddenModules();
    // Either volume entry is enough; the program only ends when both are missing.
    Platform::HideModuleEntry("bass.dll", "BASS_SetVolume");
    Platform::HideModuleEntry("bass.dll", "BASS_SetGlobalVolumes");
    EXPECT_EXIT(BassMusicInterface music(Window()), testing::ExitedWithCode(1),
                "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass\\.dll");
}

// ---------------------------------------------------------------- the real library on the manual output

namespace
{

class BassHeard : public SoundTest::AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // The file is written into the game data for the layer to load, and decoded here
        // separately as the reference.
        WriteGameFile("music/tone.ogg", SoundTest::ReadFile(SoundTest::FixturePath("tone.ogg")));
        const std::string ogg = SoundTest::ReadFile(SoundTest::FixturePath("tone.ogg"));
        SoundData data;
        ASSERT_TRUE(ReadOggSound(OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size()), data));
        // decoded holds one 16-bit value per two bytes of the decoded data. Tests compare it with
        // channel 0 of the output and index it modulo 44100, one second of samples.
        decoded.resize(data.bytes.size() / 2);
        std::memcpy(decoded.data(), data.bytes.data(), data.bytes.size());
    }
    std::vector<int16_t> decoded;
};

} // namespace

TEST_F(BassHeard, FadeInRisesFadeOutStopsAndTheLoopHasNoSeam)
{
    BassMusicInterface music(Window());
    ASSERT_TRUE(music.LoadMusic(0, "music/tone.ogg"));
    music.FadeIn(0, 0, 0.002, false);
    std::vector<double> levels;
    std::vector<int16_t> first;
    for (int update = 1; update <= 520; ++update)
    {
        music.Update();
        // Pumps 441 output frames after each update. Blocks are interleaved channels, and Side
        // picks one of them.
        auto block = Pump(441);
        if (update <= 120) first.insert(first.end(), block.begin(), block.end());
        // One level is taken at each of updates 100 to 500. The fade of 0.002 per update takes 500
        // updates to reach full volume, so each level should be louder than the one before.
        if (update % 100 == 0) levels.push_back(SoundTest::Rms(SoundTest::Side(block, 0)));
    }
    ASSERT_EQ(levels.size(), 5u);
    for (size_t i = 1; i < levels.size(); ++i) EXPECT_GT(levels[i], levels[i - 1]);
    // The loudness of the file's first 441 samples, the level full volume should give.
    const double full = SoundTest::Rms(std::vector<int16_t>(decoded.begin(), decoded.begin() + 441));
    EXPECT_NEAR(SoundTest::Rms(SoundTest::Side(Pump(441), 0)), full, full * 0.01);
    EXPECT_TRUE(music.IsPlaying(0));

    // 520 updates of 441 frames have gone through the one-second file more than five times: compare a whole
    // second across a seam with the file itself, at full volume.
    music.SetSongVolume(0, 1.0);
    Pump(441);
    const auto second = SoundTest::Side(Pump(44100), 0);
    // By now 522 blocks of 441 frames have played (520 in the loop and the two single pumps after
    // it), so the file position is 522 × 441 = 230202, and 230202 mod 44100 = 9702 is where this
    // second starts.
    const int64_t start = (522 * 441) % 44100;
    for (int i = 0; i < 44100; ++i)
        ASSERT_EQ(second[static_cast<size_t>(i)], decoded[static_cast<size_t>((start + i) % 44100)]) << i;

    music.FadeOutAll(true, 0.005);
    int update = 0;
    while (music.IsPlaying(0) && update < 300)
    {
        music.Update();
        Pump(441);
        ++update;
    }
    // At 0.005 per update, full volume takes 200 updates to reach silence and stop.
    EXPECT_EQ(update, 200);
}

TEST_F(BassHeard, AFadeOnTheClockSoundsAsTheUpdatesSettingEachStepWould)
{
    // The main loop asleep on a still screen hands the fades to the clock and runs the updates due in a batch when
    // it wakes: every block sounds as if an update had set the volume just before it, through a fade in to the
    // top, a while there, and a fade out to the stop.
    Platform::SetManualClock(true);
    struct RealClockAfter
    {
        // Puts the real clock back even when an assertion leaves the test early.
        ~RealClockAfter() { Platform::SetManualClock(false); }
    } realClockAfter;
    // Runs the same fade schedule twice, once with an update before every 441-frame block and once
    // with FadeOnClock plus a batch of updates afterwards, and returns everything heard.
    const auto heard = [&](bool onClock)
    {
        BassMusicInterface music(Window());
        EXPECT_TRUE(music.LoadMusic(0, "music/tone.ogg"));
        music.FadeIn(0, 0, 0.002, false);
        std::vector<int16_t> out;
        constexpr int kBatch = 18;
        // 792 updates in batches of 18 come to 44 batches. The fade in ends at update 500, the
        // fade out starting at 540 lasts 200 updates and stops the song at 740, before the end.
        for (int updates = 0; updates < 792; updates += kBatch)
        {
            // 540 is 30 × 18, so the fade out starts on a batch boundary in both runs.
            if (updates == 540) music.FadeOutAll(true, 0.005);
            if (onClock)
            {
                EXPECT_TRUE(music.FadeOnClock(Platform::TimeGetTime(), 0.0, 10.0));
            }
            for (int i = 0; i < kBatch; ++i)
            {
                if (!onClock) music.Update();
                Platform::AdvanceClock(10);
                const auto block = Pump(441);
                out.insert(out.end(), block.begin(), block.end());
            }
            // In clock mode the updates that were due run only after the batch was heard, as a
            // loop waking late would run them.
            if (onClock)
                for (int i = 0; i < kBatch; ++i) music.Update();
        }
        EXPECT_FALSE(music.IsPlaying(0));
        return out;
    };
    const auto byUpdates = heard(false);
    const auto byClock = heard(true);
    ASSERT_EQ(byClock.size(), byUpdates.size());
    for (size_t i = 0; i < byUpdates.size(); ++i) ASSERT_EQ(byClock[i], byUpdates[i]) << "frame " << i / 2;
    // Not silence throughout: the fade was heard.
    EXPECT_GT(SoundTest::Rms(SoundTest::Side(
                  std::vector<int16_t>(byUpdates.begin() + 2 * 441 * 500, byUpdates.begin() + 2 * 441 * 501), 0)),
              1000.0);
}

TEST_F(BassHeard, ASongReadToItsEndBeforeLoopingWasAskedStillLoops)
{
    BassMusicInterface music(Window());
    ASSERT_TRUE(music.LoadMusic(0, "music/tone.ogg"));
    // Played without a loop, the one-second song is shorter than the ring, so the feeder reads it to its end at
    // once; looping asked for afterwards goes on from there, and round again without a gap.
    music.PlayMusic(0, 0, true);
    // 2000 frames pumped here and 1000 below make up the 3000-frame offset the later comparison
    // starts from.
    Pump(2000);
    // Speed 1.0 reaches full volume in one update, and -1 keeps the current position.
    music.FadeIn(0, -1, 1.0, false);
    music.Update();
    Pump(1000); // the stop inside the fade-in fades its own few milliseconds out
    const auto heard = SoundTest::Side(Pump(2 * 44100), 0);
    EXPECT_TRUE(music.IsPlaying(0));
    for (int i = 0; i < 2 * 44100; ++i)
        ASSERT_EQ(heard[static_cast<size_t>(i)], decoded[static_cast<size_t>((3000 + i) % 44100)]) << i;
}

TEST_F(BassHeard, StopAndPlayWithoutRestartContinuesWhereItStopped)
{
    BassMusicInterface music(Window());
    ASSERT_TRUE(music.LoadMusic(0, "music/tone.ogg"));
    music.PlayMusic(0, 0, true);
    Pump(10000);
    music.StopMusic(0);
    // The position stays at frame 10000 across the stop and its fade, so play without restart
    // picks up at sample 10000.
    Pump(1000); // the stop fades out; nothing moves on meanwhile
    EXPECT_FALSE(music.IsPlaying(0));
    music.PlayMusic(0, -1, true);
    const auto resumed = SoundTest::Side(Pump(2000), 0);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(resumed[static_cast<size_t>(i)], decoded[static_cast<size_t>(10000 + i)]) << i;

    // Without looping the song ends, and a restart begins at the beginning.
    Pump(44100);
    EXPECT_FALSE(music.IsPlaying(0));
    music.PlayMusic(0, 0, true);
    const auto restarted = SoundTest::Side(Pump(500), 0);
    EXPECT_EQ(restarted, std::vector<int16_t>(decoded.begin(), decoded.begin() + 500));
    music.PauseMusic(0);
    EXPECT_FALSE(music.IsPlaying(0));
    music.ResumeMusic(0);
    EXPECT_TRUE(music.IsPlaying(0));
    music.UnloadAllMusic();
    EXPECT_FALSE(music.IsPlaying(0));
}

TEST_F(BassHeard, WithoutADeviceNothingLoadsAndNothingBreaks)
{
    // With no audio backend the interface is built but loads nothing, and the later calls must
    // still return quietly.
    Platform::AudioConfig none;
    none.backend = Platform::AudioBackend::None;
    Platform::OverrideAudioConfig(&none);
    BassMusicInterface music(Window());
    EXPECT_FALSE(music.LoadMusic(0, "music/tone.ogg"));
    music.FadeIn(0, 0, 0.002, false);
    music.Update();
    EXPECT_FALSE(music.IsPlaying(0));
}
