// MPEG audio: tones from several encoders' settings decode to their tone and length, damaged files give what they
// hold or nothing, and the sound loader and the stream music library play and cache them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "SoundTestSupport.h"
#include "sound/BassMusicInterface.h"
#include "sound/DSoundManager.h"

using namespace Zest;

namespace
{

Platform::HWND Mp3Window()
{
    return reinterpret_cast<Platform::HWND>(static_cast<uintptr_t>(0x4000));
}

std::string Fixture(const std::string& name)
{
    return SoundTest::ReadFile(SoundTest::FixturePath(name));
}

bool Decode(const std::string& bytes, SoundData& out)
{
    return ReadMp3Sound(OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), out);
}

std::vector<int16_t> Samples(const SoundData& data)
{
    std::vector<int16_t> s(data.bytes.size() / 2);
    std::memcpy(s.data(), data.bytes.data(), s.size() * 2);
    return s;
}

int64_t Frames(const SoundData& data)
{
    return static_cast<int64_t>(data.bytes.size()) / (data.channels * 2);
}

// Deterministic noise.
std::string Noise(size_t size, uint32_t seed)
{
    std::string s(size, '\0');
    for (auto& c : s)
    {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

} // namespace

TEST(Mp3, EveryKindOfFileDecodesToItsToneAndItsLength)
{
    // Each file holds half a second of a 440 Hz sine at half scale (the right side of the stereo one an octave up).
    struct Case
    {
        const char* file;
        int rate;
        int channels;
        bool gapless; // the file's info frame gives the encoder's delay and padding
    };
    const Case cases[] = {
        {"tone.mp3", 44100, 1, true},         // MPEG-1 Layer III, constant bit rate
        {"tone_vbr.mp3", 44100, 2, true},     // variable bit rate, stereo
        {"tone_mpeg2.mp3", 22050, 1, true},   // MPEG-2
        {"tone_mpeg25.mp3", 11025, 1, true},  // MPEG-2.5
        {"tone_tags.mp3", 44100, 1, true},    // ID3v2 in front, ID3v1 behind
        {"tone_layer2.mp3", 44100, 1, false}, // Layer II, another encoder
        {"tone_shine.mp3", 44100, 1, false},  // Layer III, another encoder
    };
    for (const Case& c : cases)
    {
        SoundData data;
        ASSERT_TRUE(Decode(Fixture(c.file), data)) << c.file;
        EXPECT_EQ(data.rate, c.rate) << c.file;
        EXPECT_EQ(data.channels, c.channels) << c.file;
        EXPECT_EQ(data.bits, 16) << c.file;
        // With the info frame, exactly the samples that were encoded; without, the encoder's delay and padding
        // remain, less than two frames of 1152.
        if (c.gapless)
            EXPECT_EQ(Frames(data), c.rate / 2) << c.file;
        else
            EXPECT_TRUE(Frames(data) >= c.rate / 2 && Frames(data) < c.rate / 2 + 2 * 1152) << c.file;
        // The streamed source knows that length before decoding anything (so that a song at no volume is passed
        // over by seeking).
        const std::string bytes = Fixture(c.file);
        auto stream = OpenMp3Stream(OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(stream) << c.file;
        EXPECT_EQ(stream->Frames(), Frames(data)) << c.file;
        // The tone itself, measured over the middle of the sound (away from the ends an encoder fades).
        const auto samples = Samples(data);
        const auto middle = [&](int channel)
        {
            const auto side = c.channels == 2 ? SoundTest::Side(samples, channel) : samples;
            return std::vector<int16_t>(side.begin() + static_cast<long>(side.size() / 4),
                                        side.begin() + static_cast<long>(side.size() * 3 / 4));
        };
        EXPECT_NEAR(SoundTest::Frequency(middle(0), c.rate), 440.0, 1.0) << c.file;
        // (The level within 15%: the other Layer III encoder plays this tone noticeably louder.)
        EXPECT_NEAR(SoundTest::Rms(middle(0)), 16384 / std::sqrt(2.0), 1750) << c.file;
        if (c.channels == 2)
        {
            EXPECT_NEAR(SoundTest::Frequency(middle(1), c.rate), 880.0, 2.0) << c.file;
        }
    }
    // The tags are skipped, not played: the tagged file decodes to the very samples of the untagged one.
    SoundData plain, tagged;
    ASSERT_TRUE(Decode(Fixture("tone.mp3"), plain));
    ASSERT_TRUE(Decode(Fixture("tone_tags.mp3"), tagged));
    EXPECT_EQ(tagged.bytes, plain.bytes);
}

TEST(Mp3, JunkInFrontIsSkippedAndATruncatedFileGivesItsWholeFrames)
{
    const std::string mp3 = Fixture("tone.mp3");
    SoundData whole;
    ASSERT_TRUE(Decode(mp3, whole));

    SoundData junked;
    ASSERT_TRUE(Decode(std::string(3000, '\x55') + mp3, junked));
    EXPECT_EQ(junked.bytes, whole.bytes);

    // Cut in the middle of a frame: the frames before the cut, sample for sample, and nothing made up after them.
    SoundData cut;
    ASSERT_TRUE(Decode(mp3.substr(0, mp3.size() / 2 + 7), cut));
    EXPECT_GT(Frames(cut), Frames(whole) / 4);
    EXPECT_LT(Frames(cut), Frames(whole));
    const auto a = Samples(cut), b = Samples(whole);
    const size_t firstFrames = std::min<size_t>(a.size(), 1152 * 3);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<long>(firstFrames), b.begin()));
}

// The length the streamed source tells (without decoding) is what reading it gives, also for a file whose end
// disagrees with its encoder's note of its length: cut short in a frame, or overwritten in the middle, where the
// decoder loses the frames from the damage on.
TEST(Mp3, TheStreamedSourceTellsTheLengthReadingGives)
{
    const auto overwritten = [](std::string bytes)
    {
        for (size_t i = 0; i < 40; ++i) bytes[bytes.size() / 2 + i] ^= 0x5A;
        return bytes;
    };
    const std::pair<const char*, std::string> files[] = {
        {"whole", Fixture("tone.mp3")},
        {"cut mid-frame", Fixture("tone.mp3").substr(0, Fixture("tone.mp3").size() / 2 + 7)},
        {"variable rate, cut mid-frame", Fixture("tone_vbr.mp3").substr(0, Fixture("tone_vbr.mp3").size() * 6 / 10)},
        {"tagged, cut mid-frame", Fixture("tone_tags.mp3").substr(0, 3001)},
        {"overwritten", overwritten(Fixture("tone.mp3"))},
        {"no info frame, cut mid-frame", Fixture("tone_layer2.mp3").substr(0, 3001)},
    };
    for (const auto& [what, bytes] : files)
    {
        auto stream = OpenMp3Stream(OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(stream) << what;
        const int64_t told = stream->Frames();
        int64_t read = 0;
        std::vector<int16_t> block(1000 * 2);
        for (int n; (n = stream->Read(block.data(), 1000)) > 0;) read += n;
        EXPECT_EQ(told, read) << what;
        SoundData data;
        ASSERT_TRUE(Decode(bytes, data)) << what;
        EXPECT_EQ(Frames(data), read) << what;
    }
}

TEST(Mp3, FilesThatAreNotMpegAudioAreRefused)
{
    const std::string mp3 = Fixture("tone.mp3");
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"one byte", "\xFF"},
        {"a frame header alone", mp3.substr(mp3.find('\xFF'), 4)},
        {"an ID3v2 tag alone", Fixture("tone_tags.mp3").substr(0, 310)},
        {"text", std::string(5000, 'a')},
        {"noise", Noise(40000, 7)},
        {"Ogg Vorbis", Fixture("tone.ogg")},
        {"a tracker module", Fixture("song.mod")},
        {"WAV", SoundTest::Wav16(1, 44100, SoundTest::Sine(20000, 440, 44100, 0.5))},
    };
    for (const auto& [what, bytes] : bad)
    {
        SoundData data;
        EXPECT_FALSE(Decode(bytes, data)) << what << ": " << data.bytes.size() << " bytes decoded";
        EXPECT_FALSE(OpenMp3Stream(OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())))
            << what;
    }
}

TEST(Mp3, TheStreamedSourceGivesTheSameSamplesAndSeeksToTheSample)
{
    const std::string mp3 = Fixture("tone_vbr.mp3");
    SoundData whole;
    ASSERT_TRUE(Decode(mp3, whole));
    const auto expected = Samples(whole);
    auto stream = OpenMp3Stream(OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(mp3.data()), mp3.size()));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Channels(), 2);
    EXPECT_EQ(stream->Rate(), 44100);
    std::vector<int16_t> read;
    std::vector<int16_t> block(1000 * 2);
    for (int n; (n = stream->Read(block.data(), 1000)) > 0;)
        read.insert(read.end(), block.begin(), block.begin() + n * 2);
    EXPECT_EQ(read, expected);
    // Back to the start is exact (a loop plays the same samples every time); elsewhere the decoder's filters start
    // from silence, a rounding step off at most.
    for (int64_t at : {int64_t{0}, int64_t{12345}, int64_t{1}, int64_t{0}})
    {
        ASSERT_TRUE(stream->Seek(at));
        ASSERT_EQ(stream->Read(block.data(), 1000), 1000);
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_NEAR(block[i], expected[static_cast<size_t>(at * 2) + i], at == 0 ? 0 : 2) << at << " " << i;
    }
}

namespace
{

class Mp3Loading : public SoundTest::AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        mp3 = Fixture("tone.mp3");
        ASSERT_TRUE(Decode(mp3, decoded));
        WriteGameFile("sounds/tone.mp3", mp3);
    }
    std::string mp3;
    SoundData decoded;
};

} // namespace

TEST_F(Mp3Loading, WithTheSecondLibraryTheLoaderDecodesTheMp3AndCachesIt)
{
    WriteGameFile("sounds/tone.ogg", Fixture("tone.ogg")); // the MP3 comes first
    const std::string cachePath = CacheFolder() + "sounds/tone.wav";
    {
        DSoundManager manager(Mp3Window(), true);
        CountSoundFileOpens(".mp3");
        ASSERT_TRUE(manager.LoadSound(0, "sounds/tone"));
        EXPECT_EQ(SoundFileOpenCount(), 1);
        EXPECT_EQ(manager.DataSize(0), decoded.bytes.size());
    }
    // The cache names the MP3 and holds its decoded samples, scrambled.
    const std::string file = SoundTest::ReadFile(cachePath);
    const std::string source = "sounds/tone.mp3";
    ASSERT_EQ(file.size(), 71 + source.size() + decoded.bytes.size());
    EXPECT_EQ(file.substr(46, source.size()), source);
    for (size_t i = 0; i < decoded.bytes.size(); i += 331)
        ASSERT_EQ(static_cast<uint8_t>(file[71 + source.size() + i]), decoded.bytes[i] ^ 0xA9) << i;

    DSoundManager again(Mp3Window(), true);
    CountSoundFileOpens(".mp3");
    ASSERT_TRUE(again.LoadSound(1, "sounds/tone"));
    EXPECT_EQ(SoundFileOpenCount(), 0); // read from the cache
    again.GetSoundInstance(1)->Play(false, true);
    const auto heard = SoundTest::Side(Pump(4410), 0);
    const auto samples = Samples(decoded);
    EXPECT_EQ(heard, std::vector<int16_t>(samples.begin(), samples.begin() + 4410));
}

TEST_F(Mp3Loading, ABadMp3FallsThroughToTheNextFormatOrFails)
{
    WriteGameFile("sounds/bad.mp3", Noise(20000, 3));
    WriteGameFile("sounds/bad.ogg", Fixture("tone.ogg"));
    WriteGameFile("sounds/worse.mp3", "ID3");
    DSoundManager manager(Mp3Window(), true);
    ASSERT_TRUE(manager.LoadSound(0, "sounds/bad"));
    EXPECT_EQ(manager.DataSize(0), 44100u * 2); // the Ogg file's second
    EXPECT_FALSE(manager.LoadSound(1, "sounds/worse"));
    EXPECT_FALSE(std::filesystem::exists(CacheFolder() + "sounds/worse.wav"));
}

TEST_F(Mp3Loading, AnMp3StreamPlaysThroughTheStreamLibrary)
{
    WriteGameFile("music/tone.MP3", mp3);
    WriteGameFile("music/noise.mp3", Noise(20000, 5));
    BassMusicInterface music(Mp3Window());
    EXPECT_FALSE(music.LoadMusic(1, "music/noise.mp3"));
    ASSERT_TRUE(music.LoadMusic(0, "music/tone.MP3"));
    music.PlayMusic(0, 0, false);
    const auto samples = Samples(decoded);
    // Looping: round the half-second tone twice, with no gap at the seams.
    const auto heard = Pump(2 * 22050 + 1000);
    const auto left = SoundTest::Side(heard, 0), right = SoundTest::Side(heard, 1);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(left[i], samples[i % samples.size()]) << i;
        ASSERT_EQ(right[i], left[i]) << i;
    }
    music.PlayMusic(0, 0, true);
    Pump(22050 + 441);
    EXPECT_FALSE(music.IsPlaying(0));
}
