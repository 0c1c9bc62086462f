// The whole stack on the capture output: an effect and a song rendered in real time into a WAV file, then measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "SoundTestSupport.h"
#include "platform/Clock.h"
#include "sound/BassMusicInterface.h"
#include "sound/DSoundManager.h"

using namespace Zest;

namespace
{

class Capture : public SoundTest::AudioTest
{
protected:
    void SetUp() override
    {
        backend = Platform::AudioBackend::Capture;
        AudioTest::SetUp();
        capturePath = root + "/capture.wav";
        Platform::AudioConfig config;
        config.backend = Platform::AudioBackend::Capture;
        config.capturePath = capturePath;
        Platform::OverrideAudioConfig(&config);
        // A quarter of a second of 440 Hz at half scale.
        WriteGameFile("sounds/beep.wav", SoundTest::Wav16(1, 44100, SoundTest::Sine(11025, 440, 44100, 0.5)));
        WriteGameFile("music/tone.ogg", SoundTest::ReadFile(SoundTest::FixturePath("tone.ogg")));
    }

    // Waits (without a timed sleep, giving up after half a minute) until `done`.
    static bool Until(const std::function<bool()>& done)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        return done();
    }

    std::string capturePath;
};

size_t FirstSound(const std::vector<int16_t>& side, size_t from)
{
    for (size_t i = from; i < side.size(); ++i)
        if (std::abs(side[i]) > 300) return i;
    return side.size();
}

} // namespace

TEST_F(Capture, AnEffectAndASongAreHeardAtTheirLevelPanAndPitch)
{
    {
        DSoundManager manager(reinterpret_cast<Platform::HWND>(static_cast<uintptr_t>(1)), false);
        BassMusicInterface music(nullptr);
        ASSERT_TRUE(manager.LoadSound(0, "sounds/beep"));
        ASSERT_TRUE(music.LoadMusic(0, "music/tone.ogg"));
        SoundInstance* effect = manager.GetSoundInstance(0);
        ASSERT_NE(effect, nullptr);
        effect->AdjustPitch(12); // an octave up: 880 Hz, over in half the time
        effect->SetPan(-2000);   // the right side 20 dB down
        ASSERT_TRUE(effect->Play(false, true));
        // Waited for by their ends, not by an amount of output: the output pauses two seconds after the last
        // sound, and a wait begun late would wait for blocks that never come.
        ASSERT_TRUE(Until([&] { return !effect->IsPlaying(); })) << "the effect did not end";
        music.PlayMusic(0, 0, true); // a second, not looping
        ASSERT_TRUE(Until([&] { return !music.IsPlaying(0); })) << "the song did not end";
        // The feeder kept the song's ring ahead of the real-time output.
        EXPECT_EQ(AudioEngine::Running()->GetMixer().Underruns(), 0u);
    }
    // The output closed with the last user; the file is complete.
    SoundData captured;
    auto file = OpenPakSoundFile(capturePath);
    ASSERT_TRUE(file);
    ASSERT_TRUE(ReadWavSound(*file, captured));
    EXPECT_EQ(captured.channels, 2);
    EXPECT_EQ(captured.rate, 44100);
    std::vector<int16_t> stereo(captured.bytes.size() / 2);
    std::memcpy(stereo.data(), captured.bytes.data(), stereo.size() * 2);
    const auto left = SoundTest::Side(stereo, 0);
    const auto right = SoundTest::Side(stereo, 1);

    const size_t effectStart = FirstSound(left, 0);
    ASSERT_LT(effectStart + 5000, left.size());
    const std::vector<int16_t> effectLeft(left.begin() + effectStart + 200, left.begin() + effectStart + 5000);
    const std::vector<int16_t> effectRight(right.begin() + effectStart + 200, right.begin() + effectStart + 5000);
    const double fullRms = 0.5 * 32767 / std::sqrt(2.0);
    EXPECT_NEAR(SoundTest::Frequency(effectLeft, 44100), 880.0, 4.0);
    EXPECT_NEAR(SoundTest::Rms(effectLeft), fullRms, fullRms * 0.02);
    EXPECT_NEAR(SoundTest::Rms(effectRight) / SoundTest::Rms(effectLeft), 0.1, 0.002);

    const size_t songStart = FirstSound(left, effectStart + 5600);
    ASSERT_LT(songStart + 20000, left.size());
    const std::vector<int16_t> songLeft(left.begin() + songStart + 200, left.begin() + songStart + 20000);
    const std::vector<int16_t> songRight(right.begin() + songStart + 200, right.begin() + songStart + 20000);
    EXPECT_NEAR(SoundTest::Frequency(songLeft, 44100), 1000.0, 2.0);
    EXPECT_NEAR(SoundTest::Rms(songLeft), fullRms, fullRms * 0.03);
    EXPECT_EQ(songLeft, songRight);
}

TEST_F(Capture, TheFeederWaitsWhileNothingPlaysAndASongStartedWakesIt)
{
    // Each wake-up of an idle program's threads costs it more than the work it does: with nothing playing the
    // feeder must not look at the streams by itself (it waits for a wake, with no time set), and a song started
    // must still be fed without a gap, to its end.
    BassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusic(0, "music/tone.ogg"));
    auto engine = AudioEngine::Running();
    ASSERT_TRUE(engine);
    ASSERT_TRUE(Until([&] { return engine->FeederIdle(); })) << "the feeder keeps waking with nothing to feed";
    const uint64_t idle = engine->FeedPasses();

    music.PlayMusic(0, 0, true); // a second, not looping
    EXPECT_TRUE(Until([&] { return engine->FeedPasses() > idle; })) << "the song's start did not wake the feeder";
    ASSERT_TRUE(Until([&] { return !music.IsPlaying(0); })) << "the song did not end";
    EXPECT_EQ(engine->GetMixer().Underruns(), 0u);
    EXPECT_TRUE(Until([&] { return engine->FeederIdle(); })) << "the feeder kept waking after the song";
}

TEST_F(Capture, ASoundPlayedAfterASilentMinuteStartsOnTimeWholeAndWithoutAClick)
{
    // The minute goes by on the millisecond clock, moved by hand while the output is paused; the capture then
    // holds it as the silence it was, so the sound must lie in the file exactly a minute after the pause began.
    Platform::SetManualClock(true);
    const std::vector<int16_t> beep = SoundTest::Sine(11025, 440, 44100, 0.5);
    uint64_t pausedAt = 0;
    {
        auto engine = AudioEngine::Acquire();
        ASSERT_TRUE(engine);
        ASSERT_TRUE(Until([&] { return engine->OutputPaused(); })) << "the silent output kept going";
        pausedAt = engine->FramesRendered();
        Platform::AdvanceClock(60000);
        auto pcm = std::make_shared<PcmData>();
        pcm->channels = 1;
        pcm->rate = 44100;
        pcm->bytes.resize(beep.size() * 2);
        std::memcpy(pcm->bytes.data(), beep.data(), pcm->bytes.size());
        auto voice = engine->GetMixer().CreateVoice();
        voice->SetPcm(pcm);
        voice->Play(false);
        ASSERT_TRUE(Until([&] { return !voice->IsPlaying(); })) << "the sound did not play";
        EXPECT_FALSE(engine->OutputPaused());
    }
    Platform::SetManualClock(false);
    SoundData captured;
    auto file = OpenPakSoundFile(capturePath);
    ASSERT_TRUE(file);
    ASSERT_TRUE(ReadWavSound(*file, captured));
    std::vector<int16_t> stereo(captured.bytes.size() / 2);
    std::memcpy(stereo.data(), captured.bytes.data(), stereo.size() * 2);
    const auto left = SoundTest::Side(stereo, 0);
    const size_t start = pausedAt + 60 * 44100;
    ASSERT_GE(left.size(), start + beep.size());
    size_t first = 0;
    while (first < left.size() && left[first] == 0) ++first;
    EXPECT_EQ(first, start + 1) << "the sound starts " << (static_cast<double>(first) - (start + 1)) / 44.1
                                << " ms from its time"; // its first sample is 0
    const std::vector<int16_t> heard(left.begin() + static_cast<ptrdiff_t>(start),
                                     left.begin() + static_cast<ptrdiff_t>(start + beep.size()));
    EXPECT_EQ(heard, beep) << "the sound is not heard whole";
}
