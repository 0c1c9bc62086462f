// Tracker modules through both music interfaces, heard on the manual output: length of one pass, the end without
// looping, looping for ever, order starts, pause, fades and every volume step at the scale each library takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SoundTestSupport.h"
#include "sound/BassLibrary.h"
#include "sound/BassMusicInterface.h"
#include "sound/DSoundManager.h"
#include "sound/FModLibrary.h"
#include "sound/FModMusicInterface.h"
#include "sound/ModuleSource.h"

using namespace Zest;

namespace
{

enum class Library
{
    Bass,
    FMod
};

constexpr int kBlock = 441; // one application update of output

std::unique_ptr<ModuleSource> OpenFixture(const std::string& bytes)
{
    return ModuleSource::Open(OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// What the module renders on its own from its start (or an order), looping or not: what the mixer must pass on
// unchanged at full volume, since the module renders at the mixer's rate.
std::vector<int16_t> Render(const std::string& bytes, int frames, bool looping, int order = 0)
{
    auto source = OpenFixture(bytes);
    EXPECT_TRUE(source);
    if (!source) return {};
    source->SetLooping(looping);
    if (order)
    {
        EXPECT_TRUE(source->SeekOrder(order, 0));
    }
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    int done = 0;
    while (done < frames)
    {
        const int n = source->Read(out.data() + static_cast<size_t>(done) * 2, frames - done);
        if (n <= 0) break;
        done += n;
    }
    out.resize(static_cast<size_t>(done) * 2);
    return out;
}

class Modules : public SoundTest::AudioTest, public testing::WithParamInterface<Library>
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        song = SoundTest::ReadFile(SoundTest::FixturePath("song.mod"));
        WriteGameFile("music/song.mod", song);
        WriteGameFile("music/song_order1.mod", SoundTest::ReadFile(SoundTest::FixturePath("song_order1.mod")));
        auto source = OpenFixture(song);
        ASSERT_TRUE(source);
        onePass = source->DurationSeconds() * kMixRate;
        const auto window = reinterpret_cast<Platform::HWND>(static_cast<uintptr_t>(0x5000));
        if (GetParam() == Library::Bass)
        {
            bass = std::make_unique<BassMusicInterface>(window);
            music = bass.get();
        }
        else
        {
            // The sound manager initialises the library when the setting asks for it.
            manager = std::make_unique<DSoundManager>(window, true);
            fmod = std::make_unique<FModMusicInterface>(window);
            music = fmod.get();
        }
    }
    void TearDown() override
    {
        // The first library's music volume is its own setting and outlives the interface: the next test starts at
        // full volume.
        if (bass) bass->SetVolume(1.0);
        bass.reset();
        fmod.reset();
        manager.reset();
        AudioTest::TearDown();
    }

    // The gain the mixer applies to the song now.
    float Gain(int id)
    {
        if (bass) return BassChannelGain(bass->Songs().at(id).module);
        return FModSongGain(fmod->Songs().at(id).module);
    }
    // Updates of output until the song stops playing; -1 when it is still playing after `limit`.
    int BlocksUntilStopped(int id, int limit)
    {
        for (int block = 1; block <= limit; ++block)
        {
            Pump(kBlock);
            if (!music->IsPlaying(id)) return block;
        }
        return -1;
    }

    std::string song;
    double onePass = 0; // frames
    std::unique_ptr<DSoundManager> manager;
    std::unique_ptr<BassMusicInterface> bass;
    std::unique_ptr<FModMusicInterface> fmod;
    MusicInterface* music = nullptr;
};

std::string LibraryName(const testing::TestParamInfo<Library>& info)
{
    return info.param == Library::Bass ? "Bass" : "FMod";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothLibraries, Modules, testing::Values(Library::Bass, Library::FMod), LibraryName);

TEST_P(Modules, ReadableModulesLoadAndEverythingElseIsRefused)
{
    for (const char* name : {"song.s3m", "song.xm", "song.it"})
        WriteGameFile(std::string("music/") + name, SoundTest::ReadFile(SoundTest::FixturePath(name)));
    WriteGameFile("music/song", song); // no extension: a module
    WriteGameFile("music/noise.mod", std::string(6000, '\x3C'));
    WriteGameFile("music/empty.xm", "");
    WriteGameFile("music/tone.mod", SoundTest::ReadFile(SoundTest::FixturePath("tone.ogg")));
    WriteGameFile("music/module.ogg", song); // by its name a stream, and not one
    WriteGameFile("music/cut.mod", song.substr(0, 600));

    EXPECT_TRUE(music->LoadMusic(0, "music/song.mod"));
    EXPECT_TRUE(music->LoadMusic(1, "music/song.s3m"));
    EXPECT_TRUE(music->LoadMusic(2, "music/song.xm"));
    EXPECT_TRUE(music->LoadMusic(3, "music/song.it"));
    EXPECT_TRUE(music->LoadMusic(4, "music/song"));
    int id = 10;
    for (const char* name : {"music/noise.mod", "music/empty.xm", "music/tone.mod", "music/module.ogg", "music/cut.mod",
                             "music/missing.mod"})
        EXPECT_FALSE(music->LoadMusic(id++, name)) << name;
    EXPECT_FALSE(music->IsPlaying(10));

    // Every format plays, and at the mixer's rate: a pass lasts what the module library reckons.
    for (int song = 1; song <= 3; ++song)
    {
        music->PlayMusic(song, 0, true);
        EXPECT_GT(SoundTest::Rms(Pump(kMixRate / 2)), 1000) << song;
        const int blocks = BlocksUntilStopped(song, 1000);
        EXPECT_NEAR((blocks + kMixRate / 2 / kBlock) * kBlock, onePass, 2 * kBlock) << song;
    }
}

TEST_P(Modules, OnePassEndsWithoutLoopingAndGoesOnForEverWithIt)
{
    ASSERT_TRUE(music->LoadMusic(0, "music/song.mod"));
    music->PlayMusic(0, 0, true);
    EXPECT_TRUE(music->IsPlaying(0));
    // At full volume the mixer passes the module's own samples on unchanged; the song stops at the jump back, its
    // length the library's reckoning of one pass (within one tick of 735 frames, the block being 441).
    const auto expected = Render(song, static_cast<int>(onePass) + 5000, false);
    const auto first = Pump(20 * kBlock);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin()));
    const int blocks = BlocksUntilStopped(0, 1000) + 20;
    EXPECT_NEAR(blocks * kBlock, onePass, 735 + kBlock);
    EXPECT_NEAR(expected.size() / 2.0, onePass, 735);
    Pump(4 * kBlock);
    EXPECT_FALSE(music->IsPlaying(0));
    EXPECT_EQ(SoundTest::Rms(Pump(kBlock)), 0.0);

    // Looping, it is still playing after twice its length, and it goes round its own jump with no gap: every 10 ms
    // has sound, and what is heard is what the module renders looping (rendered in other block sizes, to within
    // a rounding step).
    music->PlayMusic(0, 0, false);
    const int frames = static_cast<int>(3.2 * onePass);
    const auto heard = Pump(frames);
    EXPECT_TRUE(music->IsPlaying(0));
    for (int at = 0; at + kBlock <= frames; at += kBlock)
    {
        const std::vector<int16_t> window(heard.begin() + at * 2, heard.begin() + (at + kBlock) * 2);
        ASSERT_GT(SoundTest::Rms(window), 300) << at;
    }
    const auto looped = Render(song, frames, true);
    ASSERT_EQ(looped.size(), heard.size());
    for (size_t i = 0; i < heard.size(); ++i) ASSERT_NEAR(heard[i], looped[i], 1) << i / 2;
    // Every pass after the first is the same (the first differs only where its notes start from silence), and the
    // turn has no click: no step from one sample to the next there is larger than the song's own steepest.
    const int turn = static_cast<int>(std::lround(onePass));
    for (int i = 0; i < turn; ++i)
        ASSERT_NEAR(heard[static_cast<size_t>(2 * turn + i) * 2], heard[static_cast<size_t>(turn + i) * 2], 2) << i;
    auto steepest = [&](int from, int to)
    {
        int step = 0;
        for (int i = from; i + 1 < to; ++i)
            for (int c = 0; c < 2; ++c)
                step = std::max(
                    step, std::abs(heard[static_cast<size_t>(i + 1) * 2 + c] - heard[static_cast<size_t>(i) * 2 + c]));
        return step;
    };
    EXPECT_LE(steepest(turn - 100, turn + 100), steepest(100, turn - 100));

    // Played again without looping after all those turns, it again stops after one pass.
    music->PlayMusic(0, 0, true);
    EXPECT_NEAR(BlocksUntilStopped(0, 1000) * kBlock, onePass, 735 + kBlock);
}

// The first frame where two renders differ by more than a rounding step, or -1 when they agree throughout (and are
// as long).
static int FirstDifference(const std::vector<int16_t>& heard, const std::vector<int16_t>& expected, int fromFrame = 0)
{
    if (heard.size() != expected.size()) return static_cast<int>(std::min(heard.size(), expected.size()) / 2);
    for (size_t i = static_cast<size_t>(fromFrame) * 2; i < heard.size(); ++i)
        if (std::abs(heard[i] - expected[i]) > 1) return static_cast<int>(i / 2);
    return -1;
}

TEST_P(Modules, ASongThatEndsLoudSinksToSilenceWithoutAClick)
{
    // The song ends on a loud frame: stopping there would step from it to silence, a click at every song's end.
    const std::string it = SoundTest::ReadFile(SoundTest::FixturePath("song.it"));
    WriteGameFile("music/song.it", it);
    ASSERT_TRUE(music->LoadMusic(0, "music/song.it"));
    const double pass = OpenFixture(it)->DurationSeconds() * kMixRate;
    const auto rendered = Render(it, static_cast<int>(pass) + 5000, false);
    music->PlayMusic(0, 0, true);
    std::vector<int16_t> heard;
    for (int block = 0; block < 1000 && music->IsPlaying(0); ++block)
    {
        const auto samples = Pump(kBlock);
        heard.insert(heard.end(), samples.begin(), samples.end());
    }
    EXPECT_FALSE(music->IsPlaying(0));
    const auto after = Pump(4 * kBlock);
    heard.insert(heard.end(), after.begin(), after.end());
    // At full volume the mixer passes the module's own frames on, the end included.
    ASSERT_GE(heard.size(), rendered.size());
    EXPECT_EQ(FirstDifference(std::vector<int16_t>(heard.begin(), heard.begin() + rendered.size()), rendered), -1);
    EXPECT_EQ(SoundTest::Rms(std::vector<int16_t>(heard.begin() + rendered.size(), heard.end())), 0.0);

    // The last 10 ms are loud, and the last frame before the silence is all but silent itself; the song lasts its
    // length still, to within a tick of the library's reckoning.
    const int frames = static_cast<int>(rendered.size() / 2);
    ASSERT_GT(frames, 441);
    EXPECT_GT(SoundTest::Rms(std::vector<int16_t>(rendered.end() - 2 * 441, rendered.end())), 1000);
    EXPECT_LE(std::abs(rendered[rendered.size() - 2]), 256);
    EXPECT_LE(std::abs(rendered[rendered.size() - 1]), 256);
    EXPECT_NEAR(frames, pass, 735);
}

TEST_P(Modules, StartingAtOrderOneSoundsLikeTheSongWhoseFirstOrderIsThatPattern)
{
    ASSERT_TRUE(music->LoadMusic(0, "music/song.mod"));
    ASSERT_TRUE(music->LoadMusic(1, "music/song_order1.mod"));
    const int frames = 40000; // less than the pattern, whose end jumps to different places in the two
    music->PlayMusic(0, 1, true);
    const auto fromOrder1 = Pump(frames);
    music->StopMusic(0);
    Pump(1000); // the stop fades its own few milliseconds out
    music->PlayMusic(1, 0, true);
    const auto other = Pump(frames);
    EXPECT_GT(SoundTest::Rms(other), 1000);
    EXPECT_EQ(fromOrder1, other);
    // And not like the song's own start.
    music->PlayMusic(0, 0, true);
    EXPECT_NE(Pump(frames), other);
}

TEST_P(Modules, AStartAtAnOrderSoundsLikeTheSongOpenedAfreshAndStartedThere)
{
    // Notes that ring on, a sample the song rewrites as it plays, and effect settings its channels remember: a start
    // that kept any of it would be heard from its first frames.
    const std::string ringing = SoundTest::ReadFile(SoundTest::FixturePath("ringing.mod"));
    WriteGameFile("music/ringing.mod", ringing);
    ASSERT_TRUE(music->LoadMusic(0, "music/ringing.mod"));
    const int frames = 5 * kMixRate / 2; // within the 2.88 s order 1 plays before the song ends

    // The first play. The second library starts the song and only then is told its order, when the output has
    // already had seconds of it decoded ahead.
    music->PlayMusic(0, 0, true);
    EXPECT_EQ(FirstDifference(Pump(frames), Render(ringing, frames, false)), -1);

    // Started again at an order while it plays, by a play or a fade-in, after seconds of the song.
    struct Restart
    {
        double after; // seconds played before
        int order;
        bool fadeIn;
    };
    const Restart restarts[] = {{2.0, 0, false}, {5.0, 0, false}, {9.0, 0, false}, {5.0, 1, false},
                                {9.0, 1, false}, {5.0, 0, true},  {9.0, 1, true}};
    for (const Restart& restart : restarts)
    {
        SCOPED_TRACE(testing::Message() << "after " << restart.after << " s, order " << restart.order
                                        << (restart.fadeIn ? ", fading in" : ""));
        music->PlayMusic(0, 0, true);
        Pump(static_cast<int>(restart.after * kMixRate));
        ASSERT_TRUE(music->IsPlaying(0));
        if (restart.fadeIn)
        {
            music->FadeIn(0, restart.order, 1.0, true);
            music->Update();
        }
        else
            music->PlayMusic(0, restart.order, true);
        // What was heard before fades its own few milliseconds out over the new start.
        EXPECT_EQ(FirstDifference(Pump(frames), Render(ringing, frames, false, restart.order), kBlock), -1);
    }
}

TEST_P(Modules, OrderZeroIsTheSongsStartEvenWhenTheOrderListBeginsWithAMarkerOrAMissingPattern)
{
    // The three-pattern song's order list (0, 1, end) made to begin with a skip marker, or with a pattern the file
    // does not have: a play or a fade-in at order 0 must still start the song again, not go on where it was.
    const std::string s3m = SoundTest::ReadFile(SoundTest::FixturePath("song.s3m"));
    ASSERT_EQ(s3m.substr(0x60, 4), std::string("\x00\x01\xFF\xFF", 4));
    const std::string firstOrders[] = {std::string("\xFE\x00\x01\xFF", 4), std::string("\x09\x00\x01\xFF", 4)};
    int id = 0;
    for (const std::string& orders : firstOrders)
    {
        std::string bytes = s3m;
        bytes.replace(0x60, 4, orders);
        const std::string name = "music/marked" + std::to_string(id) + ".s3m";
        WriteGameFile(name, bytes);
        ASSERT_TRUE(music->LoadMusic(id, name));
        const auto fromStart = Render(bytes, kMixRate, false);
        ASSERT_GT(SoundTest::Rms(fromStart), 1000);
        for (bool fadeIn : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "first order " << int(static_cast<uint8_t>(orders[0]))
                                            << (fadeIn ? ", fading in" : ", playing"));
            music->PlayMusic(id, 0, true);
            Pump(kMixRate);
            ASSERT_TRUE(music->IsPlaying(id));
            if (fadeIn)
            {
                music->FadeIn(id, 0, 1.0, true);
                music->Update();
            }
            else
                music->PlayMusic(id, 0, true);
            EXPECT_EQ(FirstDifference(Pump(kMixRate), fromStart, kBlock), -1);
        }
        music->StopAllMusic();
        ++id;
    }
}

TEST_P(Modules, LoadingIntoAnIdInUseAnswersYesKeepsTheFirstSongAndHoldsNothingOfTheNew)
{
    ASSERT_TRUE(music->LoadMusic(0, "music/song.mod"));
    // Every song holds the engine: a second load that kept its module would hold it once more.
    const long holders = AudioEngine::Running().use_count();
    EXPECT_TRUE(music->LoadMusic(0, "music/song_order1.mod"));
    EXPECT_EQ(AudioEngine::Running().use_count(), holders);
    EXPECT_FALSE(music->LoadMusic(0, "music/missing.mod"));
    music->PlayMusic(0, 0, true);
    const auto heard = Pump(20 * kBlock);
    EXPECT_EQ(heard, Render(song, 20 * kBlock, false));
}

TEST_P(Modules, AModuleAtNoVolumeIsNotPlayedYetGoesOnWhereItWouldBeAndEndsAtItsLength)
{
    const std::string xm = SoundTest::ReadFile(SoundTest::FixturePath("song.xm"));
    WriteGameFile("music/song.xm", xm);
    ASSERT_TRUE(music->LoadMusic(0, "music/song.xm"));
    const double pass = OpenFixture(xm)->DurationSeconds() * kMixRate;
    Mixer& mixer = AudioEngine::Running()->GetMixer();
    std::vector<int16_t> block(2 * kBlock);
    // At no volume nothing sounds and nothing is left for the output to wait for: the song is passed over.
    const auto silence = [&](int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            mixer.FeedStreams();
            ASSERT_FALSE(mixer.Render(block.data(), kBlock)) << "block " << i;
        }
    };

    // Looping, silent for more than two passes, then raised: heard where the song heard throughout would be.
    music->SetVolume(0.0);
    music->PlayMusic(0, 0, false);
    const int silentBlocks = static_cast<int>(2.4 * pass) / kBlock;
    silence(silentBlocks);
    EXPECT_TRUE(music->IsPlaying(0));
    music->SetVolume(1.0);
    const auto heard = Pump(kMixRate / 2);
    const auto expected = Render(xm, silentBlocks * kBlock + kMixRate / 2, true);
    size_t first = 0;
    while (first < heard.size() && heard[first] == 0) ++first;
    ASSERT_LT(first, heard.size() / 2) << "not heard again";
    for (size_t i = first + 2000; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], expected[static_cast<size_t>(silentBlocks) * kBlock * 2 + i], 4) << i / 2;

    // Not looping, it ends at its length unheard as heard (the first block fades out what was heard before).
    music->SetVolume(0.0);
    music->PlayMusic(0, 0, true);
    Pump(kBlock);
    int blocks = 1;
    while (music->IsPlaying(0) && blocks < 1000)
    {
        silence(1);
        ++blocks;
    }
    EXPECT_NEAR(blocks * kBlock, pass, kBlock);
}

TEST_P(Modules, PauseHoldsThePlaceAndFadeInFromMinusOneGoesOnFromIt)
{
    ASSERT_TRUE(music->LoadMusic(0, "music/song.mod"));
    const auto expected = Render(song, 60000, false);
    music->PlayMusic(0, 0, true);
    Pump(10 * kBlock);
    music->PauseMusic(0);
    // The first library reports a paused song as not playing, the second as playing (its song is not over).
    EXPECT_EQ(music->IsPlaying(0), GetParam() == Library::FMod);
    Pump(kBlock); // the pause fades its own few milliseconds out
    EXPECT_EQ(SoundTest::Rms(Pump(20 * kBlock)), 0.0);
    music->ResumeMusic(0);
    EXPECT_TRUE(music->IsPlaying(0));
    const auto resumed = Pump(10 * kBlock);
    EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), expected.begin() + 10 * kBlock * 2));

    // A fade-in from -1 does not move the song: it goes on from where it is.
    music->FadeIn(0, -1, 1.0, true);
    music->Update();
    Pump(kBlock); // the first library stops and starts the channel: a few milliseconds of its fade overlap
    const auto goesOn = Pump(10 * kBlock);
    EXPECT_TRUE(std::equal(goesOn.begin(), goesOn.end(), expected.begin() + 21 * kBlock * 2));
    EXPECT_TRUE(music->IsPlaying(0));
    // Nor does an order the song does not have (it has two).
    music->FadeIn(0, 7, 1.0, true);
    Pump(kBlock);
    const auto still = Pump(10 * kBlock);
    EXPECT_TRUE(std::equal(still.begin(), still.end(), expected.begin() + 32 * kBlock * 2));
}

TEST_P(Modules, EveryVolumeStepReachesTheMixerAtTheLibrarysScale)
{
    ASSERT_TRUE(music->LoadMusic(0, "music/song.mod"));
    music->PlayMusic(0, 0, false);
    EXPECT_FLOAT_EQ(Gain(0), 1.0f);
    // (song volume, music volume): the first library sends trunc(song x 100) to the channel and trunc(music x 100)
    // to the global module volume; the second sends trunc(song x music x 100) as the module's master volume.
    const std::pair<double, double> steps[] = {{0.5, 1.0}, {0.37, 0.8}, {0.999, 0.5}, {1.0, 0.0}, {0.0, 1.0}};
    for (auto [songVolume, musicVolume] : steps)
    {
        music->SetVolume(musicVolume);
        music->SetSongVolume(0, songVolume);
        const double expected = GetParam() == Library::Bass
                                    ? std::trunc(songVolume * 100) / 100 * std::trunc(musicVolume * 100) / 100
                                    : std::trunc(songVolume * musicVolume * 100) / 100;
        EXPECT_FLOAT_EQ(Gain(0), static_cast<float>(expected)) << songVolume << " " << musicVolume;
    }
    // The first library's module amplification, trunc(amount x 100) with 50 as the module's own level.
    if (bass)
    {
        music->SetSongVolume(0, 0.5);
        music->SetVolume(1.0);
        music->SetMusicAmplify(0, 1.0);
        EXPECT_FLOAT_EQ(Gain(0), 1.0f);
        music->SetMusicAmplify(0, 0.25);
        EXPECT_FLOAT_EQ(Gain(0), 0.25f);
        music->SetMusicAmplify(0, 0.5);
    }
    // What is heard follows: at 0.37 of full the output is the module's own samples times 0.37.
    music->SetVolume(1.0);
    music->PlayMusic(0, 0, false);
    music->SetSongVolume(0, 0.37);
    const auto full = Render(song, 4410, true);
    const auto heard = Pump(4410);
    for (size_t i = 0; i < heard.size(); ++i) ASSERT_NEAR(heard[i], full[i] * 0.37, 1.0) << i;

    // Fades run one step per update: 0.002 a step reaches full volume at the 500th, each step on the scale.
    music->StopMusic(0);
    music->FadeIn(0, 0, 0.002, false);
    for (int update = 1; update <= 500; ++update)
    {
        music->Update();
        Pump(kBlock);
        if (update % 50 == 0 && update < 500)
        {
            EXPECT_NEAR(Gain(0), std::trunc(update * 0.002 * 100) / 100, 0.0101) << update;
        }
    }
    EXPECT_FLOAT_EQ(Gain(0), 1.0f);
    music->FadeOutAll(true, 0.005);
    int update = 0;
    while (music->IsPlaying(0) && update < 300)
    {
        music->Update();
        Pump(kBlock);
        ++update;
    }
    EXPECT_EQ(update, 200);
}

TEST_P(Modules, StoppingAndShuttingDownFreeEveryModule)
{
    ASSERT_TRUE(music->LoadMusic(0, "music/song.mod"));
    ASSERT_TRUE(music->LoadMusic(1, "music/song_order1.mod"));
    music->PlayMusic(0, 0, false);
    music->PlayMusic(1, 0, false);
    Pump(kBlock);
    music->StopAllMusic();
    Pump(kBlock);
    EXPECT_FALSE(music->IsPlaying(0));
    EXPECT_FALSE(music->IsPlaying(1));
    EXPECT_EQ(SoundTest::Rms(Pump(kBlock)), 0.0);
    if (bass)
    {
        bass->UnloadMusic(0);
        EXPECT_FALSE(music->IsPlaying(0));
        EXPECT_TRUE(music->LoadMusic(0, "music/song.mod"));
    }
    // Shutting down lets go of every song: the engine, held by each, stops with the last user.
    bass.reset();
    fmod.reset();
    manager.reset();
    EXPECT_FALSE(AudioEngine::Running());
}
