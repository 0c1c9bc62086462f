// The mixer core: exact copies at unit gain, gains, pan, pitch, summing and clipping, loops, ends and ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "SoundTestSupport.h"
#include "platform/Clock.h"
#include "sound/DSoundLayer.h"
#include "sound/Mixer.h"
#include "sound/ModuleSource.h"

using namespace Zest;
using SoundTest::Side;

namespace
{

PcmPtr Pcm16(int channels, int rate, const std::vector<int16_t>& samples)
{
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = channels;
    pcm->rate = rate;
    pcm->bits = 16;
    pcm->bytes.resize(samples.size() * 2);
    std::memcpy(pcm->bytes.data(), samples.data(), pcm->bytes.size());
    return pcm;
}

std::vector<int16_t> Render(Mixer& mixer, int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    mixer.Render(out.data(), frames);
    return out;
}

} // namespace

TEST(Mixer, MonoAtUnitGainIsCopiedExactlyToBothSides)
{
    Mixer mixer;
    const auto input = SoundTest::Ramp(1000);
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 44100, input));
    voice->Play(false);
    const auto out = Render(mixer, 1000);
    EXPECT_EQ(Side(out, 0), input);
    EXPECT_EQ(Side(out, 1), input);
}

TEST(Mixer, DecibelVolumeAndPanScaleTheSides)
{
    struct Case
    {
        int32_t volume, pan;
        double left, right;
    };
    const Case cases[] = {
        {-605, 0, 0.49831, 0.49831}, // 10^(-605/2000)
        {0, 10000, 0.0, 1.0},        // hard right silences the left
        {0, -2000, 1.0, 0.1},        // -20 dB on the right
        {-10000, 0, 0.0, 0.0},       // silence
        {500, 20000, 0.0, 1.0},      // out of range: clamped to 0 dB and hard right
    };
    for (const Case& c : cases)
    {
        float l = 0, r = 0;
        DecibelGains(c.volume, c.pan, l, r);
        Mixer mixer;
        auto voice = mixer.CreateVoice();
        voice->SetPcm(Pcm16(1, 44100, std::vector<int16_t>(64, 20000)));
        voice->SetGains(l, r);
        voice->Play(false);
        const auto out = Render(mixer, 32);
        EXPECT_NEAR(out[10], 20000 * c.left, 20000 * 0.0005 + 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[11], 20000 * c.right, 20000 * 0.0005 + 1) << c.volume << " " << c.pan;
    }
}

TEST(Mixer, DoubleFrequencyTakesEverySecondSample)
{
    Mixer mixer;
    const auto input = SoundTest::Ramp(2000);
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 44100, input));
    voice->SetFrequency(88200);
    voice->Play(false);
    const auto left = Side(Render(mixer, 900), 0);
    for (int i = 0; i < 900; ++i) ASSERT_EQ(left[static_cast<size_t>(i)], input[static_cast<size_t>(2 * i)]) << i;
}

TEST(Mixer, HalfFrequencyInterpolatesBetweenSamples)
{
    Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 22050, {0, 1000, 2000, 3000, 4000}));
    voice->Play(false);
    const auto left = Side(Render(mixer, 8), 0);
    EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500}));
}

TEST(Mixer, VoicesSumAndClip)
{
    Mixer mixer;
    auto a = mixer.CreateVoice();
    auto b = mixer.CreateVoice();
    a->SetPcm(Pcm16(2, 44100, {20000, -20000, 100, -100}));
    b->SetPcm(Pcm16(2, 44100, {20000, -20000, 200, 50}));
    a->Play(false);
    b->Play(false);
    const auto out = Render(mixer, 2);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 300, -50}));
}

TEST(Mixer, LoopWrapsWithoutAGapAndAOneShotEndsExactlyAtItsEnd)
{
    Mixer mixer;
    const auto input = SoundTest::Ramp(300);
    auto looping = mixer.CreateVoice();
    looping->SetPcm(Pcm16(1, 44100, input));
    looping->Play(true);
    const auto left = Side(Render(mixer, 1000), 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(left[static_cast<size_t>(i)], input[static_cast<size_t>(i % 300)]) << i;
    EXPECT_TRUE(looping->IsPlaying());

    looping->Stop();
    Render(mixer, 1000); // let the stop fade finish
    auto once = mixer.CreateVoice();
    once->SetPcm(Pcm16(1, 44100, input));
    once->Play(false);
    Render(mixer, 299);
    EXPECT_TRUE(once->IsPlaying());
    Render(mixer, 1);
    EXPECT_TRUE(once->IsPlaying()); // the end is noticed when the next frame is wanted
    const auto after = Render(mixer, 10);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(after, std::vector<int16_t>(20, 0));
}

TEST(Mixer, LoopPointsRepeatOnlyTheRegion)
{
    Mixer mixer;
    const auto input = SoundTest::Ramp(100);
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 44100, input));
    voice->SetLoopPoints(40, 100);
    voice->Play(true);
    const auto left = Side(Render(mixer, 400), 0);
    for (int i = 0; i < 400; ++i)
    {
        const int expected = i < 100 ? i : 40 + (i - 100) % 60;
        ASSERT_EQ(left[static_cast<size_t>(i)], input[static_cast<size_t>(expected)]) << i;
    }

    // Pitched: twice the rate steps over the loop end and lands as far into the loop as it overshot.
    auto fast = mixer.CreateVoice();
    voice->Stop();
    Render(mixer, 1000);
    fast->SetPcm(Pcm16(1, 44100, input));
    fast->SetLoopPoints(40, 100);
    fast->SetFrequency(88200);
    fast->Play(true);
    const auto pitched = Side(Render(mixer, 400), 0);
    for (int i = 0; i < 400; ++i)
    {
        const int p = 2 * i;
        const int expected = p < 100 ? p : 40 + (p - 40) % 60;
        ASSERT_EQ(pitched[static_cast<size_t>(i)], input[static_cast<size_t>(expected)]) << i;
    }
}

TEST(Mixer, EightBitUnsignedIsCentredAndScaled)
{
    Mixer mixer;
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = 1;
    pcm->rate = 44100;
    pcm->bits = 8;
    pcm->bytes = {0, 128, 255, 64};
    auto voice = mixer.CreateVoice();
    voice->SetPcm(pcm);
    voice->Play(false);
    EXPECT_EQ(Side(Render(mixer, 4), 0), (std::vector<int16_t>{-32768, 0, 32512, -16384}));
}

TEST(Mixer, MasterGainScalesTheOutput)
{
    Mixer mixer;
    mixer.SetMasterGain(0.5f);
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 44100, {10000, -10000}));
    voice->Play(false);
    EXPECT_EQ(Render(mixer, 2), (std::vector<int16_t>{5000, 5000, -5000, -5000}));
}

TEST(Mixer, StopFadesOutInsteadOfCuttingAndGainChangesAreRamped)
{
    Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 44100, std::vector<int16_t>(44100, 20000)));
    voice->Play(true);
    Render(mixer, 100);
    voice->Stop();
    EXPECT_FALSE(voice->IsPlaying());
    const auto tail = Side(Render(mixer, 400), 0);
    // No jump: each step of the fade is small, and silence comes within a few milliseconds.
    int previous = 20000;
    for (int16_t s : tail)
    {
        EXPECT_LE(std::abs(previous - s), 200);
        previous = s;
    }
    EXPECT_EQ(tail.back(), 0);

    voice->SetPosition(0);
    voice->Play(true);
    Render(mixer, 10);
    voice->SetGains(0.0f, 0.0f);
    const auto ramp = Side(Render(mixer, 300), 0);
    EXPECT_GT(ramp[0], 19000);
    EXPECT_EQ(ramp.back(), 0);
}

TEST(Mixer, AVoiceStoppedOrPausedBeforeItWasHeardLeavesNothingToFade)
{
    // A song started and at once moved elsewhere (stopped, seeked, started again) must not sound its old start
    // under the new one.
    Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 44100, std::vector<int16_t>(44100, 20000)));
    voice->Play(true);
    voice->Stop();
    EXPECT_EQ(SoundTest::Rms(Render(mixer, 400)), 0.0);
    voice->Play(true);
    voice->SetPaused(true);
    EXPECT_EQ(SoundTest::Rms(Render(mixer, 400)), 0.0);
    // Once heard, it fades out as usual, and so does a resumed voice that was heard again.
    voice->SetPaused(false);
    Render(mixer, 10);
    voice->SetPaused(true);
    EXPECT_GT(Side(Render(mixer, 400), 0)[0], 19000);
}

TEST(Mixer, ReleasingAVoiceWhileItPlaysIsSafe)
{
    Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetPcm(Pcm16(1, 44100, std::vector<int16_t>(1000, 1000)));
    voice->Play(false);
    voice.reset();
    EXPECT_EQ(mixer.PlayingVoices(), 0);
    EXPECT_EQ(Render(mixer, 4), std::vector<int16_t>(8, 0));
}

// The feeder decodes only what plays, and sleeps until the first playing stream is down to half its ring: seconds
// of sound at the voice's own rate; without end while nothing playing has anything left to decode.
TEST(Mixer, FeedingTopsUpPlayingStreamsAndSaysWhenTheyAreDueAgain)
{
    const auto open = [](int seconds)
    {
        const std::string wav = SoundTest::Wav16(1, 22050, std::vector<int16_t>(seconds * 22050, 1000));
        auto file = OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
        return std::make_shared<Stream>(OpenWavStream(*file));
    };
    Mixer mixer;
    auto song = open(10);
    ASSERT_EQ(song->RingFrames(), 2 * 44100);
    auto voice = mixer.CreateVoice();
    voice->SetStream(song);
    EXPECT_LT(mixer.FeedStreams(), 0);
    EXPECT_EQ(song->BufferedFrames(), 0);
    EXPECT_EQ(song->RingBytes(), 0u); // a song that has not played holds no ring

    voice->Play(false);
    EXPECT_DOUBLE_EQ(mixer.FeedStreams(), 2.0); // a full ring of four seconds at 22050 Hz
    EXPECT_EQ(song->RingBytes(), 2 * 44100 * sizeof(int16_t));
    Render(mixer, 44100);
    EXPECT_EQ(song->BufferedFrames(), 2 * 44100 - 22050 - 1); // a second played, and the next frame taken along
    EXPECT_DOUBLE_EQ(mixer.FeedStreams(), 2.0);
    voice->SetFrequency(44100);
    EXPECT_DOUBLE_EQ(mixer.FeedStreams(), 1.0);
    voice->SetPaused(true);
    EXPECT_LT(mixer.FeedStreams(), 0);

    // A song shorter than its ring is decoded whole at once and needs nothing more, unless it loops.
    auto jingle = open(1);
    auto other = mixer.CreateVoice();
    other->SetStream(jingle);
    other->Play(false);
    EXPECT_LT(mixer.FeedStreams(), 0);
    EXPECT_EQ(jingle->BufferedFrames(), 22050);
    other->SetLooping(true);
    EXPECT_DOUBLE_EQ(mixer.FeedStreams(), 2.0);
    EXPECT_EQ(jingle->BufferedFrames(), 2 * 44100);
}

// A stream started with only a little decoded (the feeder's turn is late on a busy machine) waits, playing but
// silent and in place, until half a second is there: a late feeder is heard as a start a little later, never as a
// gap a little way into the song.
TEST(Mixer, AStreamStartsOnceItsStartIsDecodedWellAheadSoALateFeederLeavesNoGap)
{
    std::vector<int16_t> samples(3 * 44100);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(1000 + (i * 7919) % 20000);
    const std::string wav = SoundTest::Wav16(1, 44100, samples);
    auto file = OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
    auto song = std::make_shared<Stream>(OpenWavStream(*file));
    Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetStream(song);
    voice->Play(false);
    song->Fill(8192); // a start decoded 186 ms ahead
    std::vector<int16_t> heard = Render(mixer, 20000);
    EXPECT_TRUE(voice->IsPlaying());
    mixer.FeedStreams(); // the feeder's turn, 450 ms late
    const auto rest = Render(mixer, 44100);
    heard.insert(heard.end(), rest.begin(), rest.end());

    size_t start = 0;
    while (start < heard.size() && heard[start] == 0) ++start;
    ASSERT_LT(start, heard.size());
    EXPECT_EQ(start % 2, 0u);
    for (size_t i = start; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], samples[(i - start) / 2]) << "output frame " << i / 2;
    EXPECT_EQ(mixer.Underruns(), 0u);
}

// A stream gives the same samples as a buffer of the same sound, block for block, at the output rate and at half
// of it (the game's sounds): on whole frames, between two after a stretch at another rate, and back again; and the
// first blocks are the source's frames and the points halfway between them.
TEST(Mixer, AStreamPlaysAsTheSameSoundFromABufferAcrossBlocksAndRateChanges)
{
    const struct
    {
        int channels, rate;
    } sources[] = {{2, 44100}, {1, 44100}, {1, 22050}};
    for (const auto& source : sources)
    {
        const int channels = source.channels, rate = source.rate;
        std::vector<int16_t> samples(static_cast<size_t>(20000) * channels);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 7919) % 50000 - 25000);
        const std::string wav = SoundTest::Wav16(channels, rate, samples);
        auto file = OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
        auto song = std::make_shared<Stream>(OpenWavStream(*file));
        Mixer streamed, buffered;
        auto fromStream = streamed.CreateVoice();
        fromStream->SetStream(song);
        auto fromBuffer = buffered.CreateVoice();
        fromBuffer->SetPcm(Pcm16(channels, rate, samples));
        for (auto* v : {fromStream.get(), fromBuffer.get()})
        {
            v->SetGains(0.75f, 0.5f);
            v->Play(false);
        }
        song->Fill();
        const double own = rate;
        const struct
        {
            int frames;
            double hz;
        } blocks[] = {{1000, own}, {37, own}, {2048, own}, {501, 30000}, {999, own}, {2048, own}, {1, own}};
        int64_t at = 0; // output frames mixed at the source's own rate from its start
        for (const auto& block : blocks)
        {
            fromStream->SetFrequency(block.hz);
            fromBuffer->SetFrequency(block.hz);
            const auto out = Render(streamed, block.frames);
            EXPECT_EQ(out, Render(buffered, block.frames))
                << channels << " channels at " << rate << " Hz, " << block.frames << " frames at " << block.hz;
            if (at < 0 || block.hz != own) at = -1;
            for (int j = 0; at >= 0 && j < block.frames; ++j, ++at)
                for (int side = 0; side < 2; ++side)
                {
                    // Frame `at` of the output lies at `at` (own rate) or `at` / 2 (half rate) in the source.
                    const int64_t k = rate == 44100 ? at : at / 2;
                    const bool between = rate != 44100 && at % 2 == 1;
                    const int c = channels == 2 ? side : 0;
                    const float a = samples[static_cast<size_t>(k * channels + c)];
                    const float b = between ? samples[static_cast<size_t>((k + 1) * channels + c)] : a;
                    const float value = (a + (b - a) * (between ? 0.5f : 0.0f)) * (side == 0 ? 0.75f : 0.5f);
                    ASSERT_EQ(out[static_cast<size_t>(2 * j + side)], static_cast<int16_t>(std::lrintf(value)))
                        << rate << " Hz, output frame " << at << " side " << side;
                }
        }
        EXPECT_EQ(streamed.Underruns(), 0u);
    }
}

namespace
{

// A mono song at the output's rate whose every sample tells where it lies in the song; it counts what it decodes.
class PlaceSource : public StreamSource
{
public:
    PlaceSource(int64_t frames, int64_t& decoded) : mFrames(frames), mDecoded(decoded) {}
    static int16_t At(int64_t frame) { return static_cast<int16_t>(frame % 30011 - 15000); }
    int Channels() const override { return 1; }
    int Rate() const override { return 44100; }
    int Read(int16_t* out, int frames) override
    {
        const int n = static_cast<int>(std::min<int64_t>(frames, mFrames - mPos));
        for (int i = 0; i < n; ++i) out[i] = At(mPos + i);
        mPos += n;
        mDecoded += n;
        return n;
    }
    bool Seek(int64_t frame) override
    {
        if (frame < 0 || frame > mFrames) return false;
        mPos = frame;
        return true;
    }
    int64_t Frames() const override { return mFrames; }

private:
    int64_t mFrames;
    int64_t mPos = 0;
    int64_t& mDecoded;
};

} // namespace

// A song at no gain costs no decoding and no mixing, and the mixer asks for no more blocks while only such songs
// play; yet it keeps its place, through the blocks rendered and the frames that went by with the output paused,
// round its loop or to its end. Given a gain again it goes on where the song would be, ramped in from silence.
TEST(Mixer, ASongAtNoGainIsNotDecodedAndGoesOnWhereItWouldBeWhenHeardAgain)
{
    const struct
    {
        bool looping;
        int64_t length, rendered, paused;
    } cases[] = {
        {false, 10 * 44100, 3 * 44100, 0},     // silent blocks only
        {false, 10 * 44100, 20480, 5 * 44100}, // mostly a paused output
        {true, 44100, 3 * 44100, 30000},       // round a looping song several times
        {false, 44100, 20480, 44100},          // beyond its end: the song has ended
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.looping ? "looping " : "") << c.length << " frames, " << c.rendered
                                        << " rendered, " << c.paused << " paused");
        int64_t decoded = 0;
        auto song = std::make_shared<Stream>(std::make_unique<PlaceSource>(c.length, decoded));
        Mixer mixer;
        auto voice = mixer.CreateVoice();
        voice->SetStream(song);
        voice->SetGains(0.0f, 0.0f);
        voice->Play(c.looping);
        constexpr int kBlock = 2048;
        std::vector<int16_t> out(2 * kBlock);
        for (int64_t done = 0; done < c.rendered; done += kBlock)
        {
            mixer.FeedStreams();
            ASSERT_FALSE(mixer.Render(out.data(), kBlock)) << "a silent song kept the output going";
            ASSERT_EQ(out, std::vector<int16_t>(out.size(), 0));
        }
        mixer.Render(nullptr, static_cast<int>(c.paused));
        EXPECT_EQ(decoded, 0);
        int64_t place = (c.rendered + kBlock - 1) / kBlock * kBlock + c.paused;
        if (!c.looping && place >= c.length)
        {
            EXPECT_FALSE(voice->IsPlaying());
            continue;
        }
        // Heard again, it moves on unheard until the feeder, a block later, has its new place decoded ahead.
        voice->SetGains(1.0f, 1.0f);
        EXPECT_TRUE(mixer.Render(out.data(), kBlock));
        EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
        place += kBlock;
        mixer.FeedStreams();
        EXPECT_LE(decoded, song->RingFrames());
        const auto heard = Render(mixer, 4096);
        for (int i = 0; i < 4096; ++i)
        {
            const int16_t expected = PlaceSource::At((place + i) % c.length);
            if (i == 0)
            {
                ASSERT_LE(std::abs(heard[0]), std::abs(expected) / 100 + 1) << "a click";
            }
            else if (i > 220)
            {
                ASSERT_EQ(heard[2 * static_cast<size_t>(i)], expected) << "frame " << i;
            }
        }
    }
}

namespace
{

// Passes everything on to the source it wraps, counting the reads: the decoder's calls.
class CountingSource : public StreamSource
{
public:
    CountingSource(std::unique_ptr<StreamSource> source, int& reads) : mSource(std::move(source)), mReads(reads) {}
    int Channels() const override { return mSource->Channels(); }
    int Rate() const override { return mSource->Rate(); }
    int Read(int16_t* out, int frames) override
    {
        ++mReads;
        return mSource->Read(out, frames);
    }
    bool Seek(int64_t frame) override { return mSource->Seek(frame); }
    void SetLooping(bool looping) override { mSource->SetLooping(looping); }
    bool SeekOrder(int order, int row) override { return mSource->SeekOrder(order, row); }
    int64_t Frames() const override { return mSource->Frames(); }
    bool SeeksExactly() const override { return mSource->SeeksExactly(); }
    int64_t ReadAndDrop(int64_t frames) override
    {
        ++mReads;
        return mSource->ReadAndDrop(frames);
    }

private:
    std::unique_ptr<StreamSource> mSource;
    int& mReads;
};

// A song of the fixtures as the music libraries open it (a module by its contents, an MP3 by its name), counted.
StreamPtr OpenSong(const std::string& bytes, const std::string& name, int& reads)
{
    auto file = OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::unique_ptr<StreamSource> source;
    if (name.ends_with(".mp3"))
        source = OpenMp3Stream(std::move(file));
    else
        source = ModuleSource::Open(std::move(file));
    if (!source) return nullptr;
    return std::make_shared<Stream>(std::make_unique<CountingSource>(std::move(source), reads));
}

} // namespace

// Modules and MP3 at no gain are passed over as an Ogg song is: not decoded while silent, the output let go to
// sleep, the place kept through the silence (round the song's own loop, or to its end), and heard again from there
// without a click. A module raised is read through to its place, unheard: it goes round by its own jumps with the
// tempo, speed and volume it set late in a pass, which only playing it tells. An MP3 cut short or damaged is as
// long as what reading it gives.
TEST(Mixer, ModulesAndMp3AtNoGainAreNotDecodedAndGoOnWhereTheyWouldBe)
{
    enum Damage
    {
        Whole,
        CutMidFrame,
        Overwritten, // a stretch in the middle overwritten: the decoder loses the frames from there
    };
    const struct
    {
        const char* file;
        Damage damage;
        bool looping;
        int silentBlocks;
        // Of a sample heard after the raise, against the song never silenced; of a silent song's end, against the
        // block the song heard throughout ends in.
        int tolerance;
    } cases[] = {
        // A module is read through to its place, unheard and cheaply: the very samples but for a rounding.
        {"song.xm", Whole, false, 40, 1},       // within the first pass
        {"song.xm", Whole, true, 400, 1},       // several times round the whole song
        {"song_loop1.xm", Whole, true, 400, 1}, // round its second order only, as its jump leads
        {"song.xm", Whole, false, 100, 1}, // beyond its end (which the library reckons to within a tick and a ramp)
        // Later passes at another pace (and, the XM, half as loud) than the first: within the first pass but after
        // the change of tempo, across its end once, and round it several times.
        {"song_tempo.mod", Whole, true, 100, 1},
        {"song_tempo.mod", Whole, true, 170, 1},
        {"song_tempo.mod", Whole, true, 400, 1},
        {"song_tempo.xm", Whole, true, 100, 1},
        {"song_tempo.xm", Whole, true, 400, 1},
        {"tone_vbr.mp3", Whole, false, 10, 2}, // within the song (the decoder's filters start afresh: a rounding step)
        {"tone_vbr.mp3", Whole, true, 400, 2}, // round it many times
        {"tone.mp3", Whole, false, 30, 0},     // beyond its end
        {"tone_vbr.mp3", CutMidFrame, true, 400, 2},
        {"tone.mp3", CutMidFrame, false, 30, 0},
        {"tone.mp3", Overwritten, true, 400, 2},
        {"tone.mp3", Overwritten, false, 30, 0},
    };
    constexpr int kBlock = 1024;
    constexpr int kHeardBlocks = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.file
                                        << (c.damage == CutMidFrame   ? " cut mid-frame"
                                            : c.damage == Overwritten ? " overwritten"
                                                                      : "")
                                        << (c.looping ? " looping" : "") << ", " << c.silentBlocks << " silent blocks");
        std::string bytes = SoundTest::ReadFile(SoundTest::FixturePath(c.file));
        if (c.damage == CutMidFrame) bytes.resize(bytes.size() * 6 / 10 + 7);
        if (c.damage == Overwritten)
            for (size_t i = 0; i < 40; ++i) bytes[bytes.size() / 2 + i] ^= 0x5A;
        const int64_t silent = static_cast<int64_t>(c.silentBlocks) * kBlock;

        // The song heard throughout, for what it decodes and what the silenced one must sound like after.
        int heardReads = 0;
        std::vector<int16_t> reference;
        int referenceEnd = -1; // the block in which the song heard throughout ended
        {
            auto song = OpenSong(bytes, c.file, heardReads);
            ASSERT_TRUE(song);
            Mixer mixer;
            auto voice = mixer.CreateVoice();
            voice->SetStream(song);
            voice->Play(c.looping);
            std::vector<int16_t> out(2 * kBlock);
            for (int block = 0; block < c.silentBlocks + 2 * kHeardBlocks; ++block)
            {
                mixer.FeedStreams();
                mixer.Render(out.data(), kBlock);
                reference.insert(reference.end(), out.begin(), out.end());
                if (referenceEnd < 0 && !voice->IsPlaying()) referenceEnd = block;
            }
        }

        int reads = 0;
        auto song = OpenSong(bytes, c.file, reads);
        ASSERT_TRUE(song);
        Mixer mixer;
        auto voice = mixer.CreateVoice();
        voice->SetStream(song);
        voice->SetGains(0.0f, 0.0f);
        voice->Play(c.looping);
        std::vector<int16_t> out(2 * kBlock);
        int endedAt = -1;
        for (int block = 0; block < c.silentBlocks; ++block)
        {
            mixer.FeedStreams();
            ASSERT_FALSE(mixer.Render(out.data(), kBlock)) << "a silent song kept the output going";
            ASSERT_EQ(out, std::vector<int16_t>(out.size(), 0));
            if (endedAt < 0 && !voice->IsPlaying()) endedAt = block;
        }
        // Heard, the same song is decoded all along; silent, not once.
        EXPECT_GT(heardReads, 0);
        EXPECT_EQ(reads, 0);

        // Passed beyond its end without looping, it ended where it would have ended heard, in the block that
        // reached its length.
        if (!c.looping && referenceEnd >= 0 && referenceEnd < c.silentBlocks)
        {
            EXPECT_NEAR(endedAt, referenceEnd, c.tolerance);
            continue;
        }
        EXPECT_EQ(endedAt, -1);
        ASSERT_TRUE(voice->IsPlaying());

        // Raised, it is heard again where it would be had it been heard throughout, ramped in from silence.
        voice->SetGains(1.0f, 1.0f);
        std::vector<int16_t> heard;
        for (int block = 0; block < 2 * kHeardBlocks; ++block)
        {
            mixer.FeedStreams();
            mixer.Render(out.data(), kBlock);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        size_t first = 0;
        while (first < heard.size() && heard[first] == 0) ++first;
        first /= 2;
        ASSERT_LT(first, static_cast<size_t>(kHeardBlocks * kBlock)) << "not heard again";
        for (size_t i = 0; i < 10; ++i)
            for (int side = 0; side < 2; ++side)
                ASSERT_LE(std::abs(heard[(first + i) * 2 + side]), static_cast<int>((i + 1) * 32768 / 220) + 1)
                    << "a click";
        int worst = 0;
        for (size_t i = (first + 1000) * 2; i < heard.size(); ++i)
            worst = std::max(worst, std::abs(heard[i] - reference[static_cast<size_t>(silent) * 2 + i]));
        EXPECT_LE(worst, c.tolerance);
    }
}

// A song raised while the output is paused: the feeder, woken by the raise, may decode the song's old place before
// the output, waking, has passed the frames of the pause. Those move the song past what was decoded, and the mixer
// then asks the feeder for its new place at once (rather than leave it to the feeder's next planned turn, up to a
// second later); the block after that turn is heard from where the song would be.
TEST(Mixer, ASongRaisedAfterAPauseHasItsNewPlaceFedAtOnce)
{
    int64_t decoded = 0;
    auto song = std::make_shared<Stream>(std::make_unique<PlaceSource>(10 * 44100, decoded));
    Mixer mixer;
    int requests = 0;
    mixer.SetFeedRequest([&] { ++requests; });
    auto voice = mixer.CreateVoice();
    voice->SetStream(song);
    voice->SetGains(0.0f, 0.0f);
    voice->Play(true);
    constexpr int kBlock = 2048, kPause = 5 * 44100;
    std::vector<int16_t> out(2 * kBlock);
    ASSERT_FALSE(mixer.Render(out.data(), kBlock));
    voice->SetGains(1.0f, 1.0f);
    mixer.FeedStreams(); // the feeder first, at the place before the pause
    EXPECT_EQ(requests, 0);
    mixer.Render(nullptr, kPause);
    EXPECT_EQ(requests, 1) << "the pause moved the song and nobody told the feeder";
    mixer.FeedStreams();
    const auto heard = Render(mixer, kBlock);
    for (int i = 221; i < kBlock; ++i)
        ASSERT_EQ(heard[2 * static_cast<size_t>(i)], PlaceSource::At(kBlock + kPause + i)) << "frame " << i;
}

namespace
{

// A song of PlaceSource's frames whose seeks wait until the test lets them go: a decoder's seek that takes long
// (a module made anew and moved by time takes tens of milliseconds on a busy machine).
class LatchedSource : public StreamSource
{
public:
    struct Latch
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool seeking = false;
        bool released = false;
        void Release()
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        }
    };
    explicit LatchedSource(Latch& latch) : mLatch(latch) {}
    int Channels() const override { return 1; }
    int Rate() const override { return 44100; }
    int Read(int16_t* out, int frames) override
    {
        for (int i = 0; i < frames; ++i) out[i] = PlaceSource::At(mPos + i);
        mPos += frames;
        return frames;
    }
    bool Seek(int64_t frame) override
    {
        std::unique_lock<std::mutex> lock(mLatch.mutex);
        mLatch.seeking = true;
        mLatch.changed.notify_all();
        mLatch.changed.wait(lock, [&] { return mLatch.released; });
        mPos = frame;
        return true;
    }
    int64_t Frames() const override { return 10 * 44100; }

private:
    Latch& mLatch;
    int64_t mPos = 0;
};

} // namespace

// A song raised from silence is sought to its new place by the feeder. Meanwhile the game's calls on its voice and
// the mixer, and the render call, answer at once: none of them waits for the seek.
TEST(Mixer, NoCallOfTheGameNorTheRenderWaitsForADecodersSeek)
{
    LatchedSource::Latch latch;
    auto song = std::make_shared<Stream>(std::make_unique<LatchedSource>(latch));
    Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetStream(song);
    voice->SetGains(0.0f, 0.0f);
    voice->Play(true);
    std::vector<int16_t> out(2 * 4096);
    ASSERT_FALSE(mixer.Render(out.data(), 4096)); // passed over: the feeder will seek past it
    voice->SetGains(1.0f, 1.0f);
    std::thread feeder([&] { mixer.FeedStreams(); });
    {
        std::unique_lock<std::mutex> lock(latch.mutex);
        latch.changed.wait(lock, [&] { return latch.seeking; });
    }
    auto calls = std::async(std::launch::async,
                            [&]
                            {
                                std::vector<int16_t> block(2 * 1024);
                                const bool playing = voice->IsPlaying();
                                voice->SetGains(0.5f, 0.5f);
                                voice->SetLooping(true);
                                voice->SetPaused(true);
                                voice->SetPaused(false);
                                voice->Play(true);
                                song->SetLooping(true);
                                mixer.Render(block.data(), 1024);
                                return playing && mixer.PlayingVoices() == 1;
                            });
    // Not a pace: only a bound on how long a call that waits for the seek would be let hang before failing.
    const bool answered = calls.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    latch.Release();
    feeder.join();
    EXPECT_TRUE(answered) << "a call waited for the decoder's seek";
    EXPECT_TRUE(calls.get());
}

namespace
{

// Ten minutes of silence reached by reading, as a module's place is, whose decoder's steps are counted. The first
// step (a block read, or a stretch read and dropped) goes on until a seek asked from outside waits for it.
class HeldStepSource : public StreamSource
{
public:
    int Channels() const override { return 1; }
    int Rate() const override { return 44100; }
    int Read(int16_t* out, int frames) override
    {
        Step();
        std::fill(out, out + frames, int16_t{0});
        return frames;
    }
    int64_t ReadAndDrop(int64_t frames) override
    {
        Step();
        dropped += frames;
        return frames;
    }
    bool Seek(int64_t) override
    {
        stepsAtSeek = steps.load();
        return true;
    }
    bool SeekOrder(int, int) override
    {
        stepsAtSeek = steps.load();
        return true;
    }
    int64_t Frames() const override { return 600 * 44100; }
    bool SeeksExactly() const override { return false; }

    Stream* stream = nullptr;
    bool holdFirstStep = true;
    std::atomic<int> steps{0};
    std::atomic<int> stepsAtSeek{-1};
    std::atomic<int64_t> dropped{0};

private:
    void Step()
    {
        if (++steps == 1 && holdFirstStep)
        {
            while (!stream->SeekWaiting()) std::this_thread::yield();
        }
    }
};

} // namespace

// A seek asked while the feeder fills a ring, or reads a raised module through a long silence to its place, is
// made once the step the feeder is making ends: the game's frame does not wait for the whole ring or the whole
// stretch, which the seek throws away.
TEST(Mixer, ASeekWaitsForOneStepOfAFillNotTheWholeFill)
{
    const struct
    {
        const char* what;
        bool silence;
        bool byOrder;
    } cases[] = {
        {"filling the ring", false, false},
        {"reading through a silence", true, false},
        {"reading through a silence, sought by order", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<HeldStepSource>();
        HeldStepSource& source = *owned;
        auto song = std::make_shared<Stream>(std::move(owned));
        source.stream = song.get();
        // A minute: 240 steps of reading and dropping.
        if (c.silence)
        {
            ASSERT_TRUE(song->Skip(int64_t{60} * 44100));
        }
        std::thread feeder([&] { song->Fill(); });
        while (source.steps.load() == 0) std::this_thread::yield();
        EXPECT_TRUE(c.byOrder ? song->SeekOrder(0, 0) : song->SeekFrame(0));
        feeder.join();
        EXPECT_EQ(source.stepsAtSeek.load(), 1) << "the seek waited for more than the step under way";
    }
}

// A song raised after a long silence is read through to its place over several passes of the feeder, a ring's worth
// at a time: another song playing is topped up in the first pass, not after the whole stretch, and a song stopped
// meanwhile is read no further. Started again, it goes on to its place.
TEST(Mixer, ALongSilenceIsReadThroughARingAtATime)
{
    Mixer mixer;
    auto owned = std::make_unique<HeldStepSource>();
    HeldStepSource& source = *owned;
    source.holdFirstStep = false;
    auto raised = std::make_shared<Stream>(std::move(owned));
    auto raisedVoice = mixer.CreateVoice();
    raisedVoice->SetStream(raised);
    raisedVoice->Play(false);
    constexpr int64_t kSilence = int64_t{60} * 44100;
    ASSERT_TRUE(raised->Skip(kSilence));
    int64_t decoded = 0;
    auto other = std::make_shared<Stream>(std::make_unique<PlaceSource>(int64_t{600} * 44100, decoded));
    auto otherVoice = mixer.CreateVoice();
    otherVoice->SetStream(other);
    otherVoice->Play(false);

    mixer.FeedStreams();
    EXPECT_EQ(other->BufferedFrames(), other->RingFrames());
    const int64_t first = source.dropped.load();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, raised->RingFrames());

    raisedVoice->Stop();
    for (int pass = 0; pass < 3; ++pass) mixer.FeedStreams();
    EXPECT_EQ(source.dropped.load(), first) << "a stopped song was read on";

    raisedVoice->Play(false);
    for (int pass = 0; pass < 100 && !raised->ReadyToStart(); ++pass) mixer.FeedStreams();
    EXPECT_TRUE(raised->ReadyToStart());
    EXPECT_EQ(source.dropped.load(), kSilence);
}

// A silent song that does not loop ends when its length has gone by, though the output, with nothing to sound,
// has paused and renders no block to pass it: the millisecond clock (moved here by hand) tells. A looping one
// plays on; told to stop looping, it wakes the output so that its end is reached.
TEST(Mixer, ASilentSongEndsAtItsLengthWithTheOutputPaused)
{
    Platform::SetManualClock(true);
    for (const bool looping : {false, true})
    {
        SCOPED_TRACE(looping ? "looping" : "not looping");
        int64_t decoded = 0;
        auto song = std::make_shared<Stream>(std::make_unique<PlaceSource>(2 * 44100, decoded));
        Mixer mixer;
        int wakes = 0;
        mixer.SetWake([&](bool) { ++wakes; });
        auto voice = mixer.CreateVoice();
        voice->SetStream(song);
        voice->SetGains(0.0f, 0.0f);
        voice->Play(looping);
        std::vector<int16_t> out(2 * 22050);
        ASSERT_FALSE(mixer.Render(out.data(), 22050)); // then the output pauses: 1.5 s of the song left
        Platform::AdvanceClock(1450);
        EXPECT_TRUE(voice->IsPlaying());
        Platform::AdvanceClock(100);
        EXPECT_EQ(voice->IsPlaying(), looping);
        EXPECT_EQ(mixer.PlayingVoices(), looping ? 1 : 0);
        EXPECT_EQ(song->Finished(), !looping); // played again without a restart, it has nothing left
        wakes = 0;
        voice->SetLooping(false);
        EXPECT_EQ(wakes, looping ? 1 : 0);
    }
    {
        // Its end further off than the clock's milliseconds can tell from a time gone by (they wrap in 49 days,
        // so 24 days either way): it plays on.
        SCOPED_TRACE("35 days long");
        int64_t decoded = 0;
        auto song = std::make_shared<Stream>(std::make_unique<PlaceSource>(int64_t{35} * 24 * 3600 * 44100, decoded));
        Mixer mixer;
        auto voice = mixer.CreateVoice();
        voice->SetStream(song);
        voice->SetGains(0.0f, 0.0f);
        voice->Play(false);
        std::vector<int16_t> out(2 * 1024);
        ASSERT_FALSE(mixer.Render(out.data(), 1024));
        Platform::AdvanceClock(1000);
        EXPECT_TRUE(voice->IsPlaying());
    }
    Platform::SetManualClock(false);
}
