// MPEG audio through libmpg123: the whole-file reader of the sound loader and the streamed source of music.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "sound/SoundReaders.h"

namespace Zest
{

namespace
{

// libmpg123 reads through these, so MP3 files in the pack play like loose ones.
mpg123_ssize_t Mp3Read(void* handle, void* out, size_t bytes)
{
    return static_cast<mpg123_ssize_t>(static_cast<SoundFile*>(handle)->Read(out, bytes));
}

off_t Mp3Seek(void* handle, off_t offset, int whence)
{
    auto* file = static_cast<SoundFile*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(file->Tell());
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(file->Size());
    else if (whence != SEEK_SET)
        return -1;
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || !file->Seek(static_cast<uint64_t>(target))) return -1;
    return static_cast<off_t>(target);
}

// One open decoder over one file. Output is signed 16-bit at the first frame's rate and channels; a stream whose
// later frames change either (MPEG streams glued together) ends there rather than playing on at the wrong speed.
class Mp3Decoder
{
public:
    static std::unique_ptr<Mp3Decoder> Open(std::unique_ptr<SoundFile> file)
    {
        if (!file || file->Size() == 0) return nullptr;
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        std::unique_ptr<Mp3Decoder> d(new Mp3Decoder(std::move(file)));
        int error = MPG123_OK;
        d->mHandle = mpg123_new(nullptr, &error);
        if (!d->mHandle) return nullptr;
        // Quiet: a damaged file is the loader's business, never text on the player's terminal. Gapless: the
        // encoder's delay and padding go, so a sound is as long as what was encoded and a loop has no gap.
        mpg123_param(d->mHandle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0);
        // Junk in front of the first frame (a broken tag, a stray header) is skipped up to this far; beyond it the
        // file is taken for something that is not MPEG audio.
        mpg123_param(d->mHandle, MPG123_RESYNC_LIMIT, 64 * 1024, 0);
        // A seek decodes this many frames before the place it goes to, so a Layer III frame there has the earlier
        // bytes it borrows (up to 511 of them, several small frames' worth) and does not start as noise.
        mpg123_param(d->mHandle, MPG123_PREFRAMES, 16, 0);
        mpg123_format_none(d->mHandle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(d->mHandle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(d->mHandle, Mp3Read, Mp3Seek, nullptr) != MPG123_OK) return nullptr;
        if (!d->Start()) return nullptr;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(d->mHandle, &rate, &channels, &encoding) != MPG123_OK) return nullptr;
        if ((channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16 || rate < 100 || rate > 200000)
            return nullptr;
        d->mChannels = channels;
        d->mRate = static_cast<int>(rate);
        return d;
    }

    ~Mp3Decoder()
    {
        if (mHandle)
        {
            if (mOpen) mpg123_close(mHandle);
            mpg123_delete(mHandle);
        }
    }

    int Channels() const { return mChannels; }
    int Rate() const { return mRate; }
    // The decoder's reckoning of the frames the file holds (from its info frame, else from its size); an estimate,
    // and -1 when it has none.
    int64_t ExpectedFrames() { return static_cast<int64_t>(mpg123_length(mHandle)); }
    // The frames reading the file from its start yields, exactly. Every frame header is read (no frame decoded)
    // to find about where it ends; the last few frames are then decoded from a seek, which reckons places as
    // reading does. The count alone will not do: for a file whose end disagrees with its encoder's note of its
    // length (cut short, damaged) it counts whole frames, while reading still drops the encoder's delay at the
    // start. The decoder starts afresh after it, so the first read gives what it gives without the count. -1
    // when the file cannot be gone through.
    int64_t CountFrames()
    {
        const int scanned = mpg123_scan(mHandle);
        const int64_t counted = scanned == MPG123_OK ? static_cast<int64_t>(mpg123_length(mHandle)) : -1;
        int64_t frames = -1;
        if (counted > 0)
        {
            // Well before where the count ends (more than any encoder's delay), or else from the start.
            constexpr int64_t kBefore = 3 * 4096;
            std::vector<int16_t> scratch(static_cast<size_t>(4096) * static_cast<size_t>(mChannels));
            for (const int64_t from : {std::max<int64_t>(0, counted - kBefore), int64_t{0}})
            {
                if (!Seek(from)) continue;
                int64_t read = 0;
                for (int got; (got = Read(scratch.data(), 4096)) > 0;) read += got;
                if (read > 0 || from == 0)
                {
                    frames = from + read;
                    break;
                }
            }
        }
        if (!Start()) return -1;
        mEnded = false;
        mFailed = false;
        mDecodedAny = false;
        return frames > 0 ? frames : -1;
    }

    // Up to `frames` frames; 0 at the end, negative when the first read fails outright.
    int Read(int16_t* out, int frames)
    {
        const size_t frameBytes = static_cast<size_t>(mChannels) * 2;
        size_t done = 0;
        const size_t want = static_cast<size_t>(frames) * frameBytes;
        // Every call either moves on through the file or ends: a read that gives nothing twice in a row without a
        // format message is the end, whatever the decoder says, so damaged data cannot keep this loop turning.
        int idle = 0;
        while (done < want && !mEnded)
        {
            size_t got = 0;
            const int result = mpg123_read(mHandle, reinterpret_cast<unsigned char*>(out) + done, want - done, &got);
            done += got;
            if (result == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(mHandle, &rate, &channels, &encoding);
                if (rate != mRate || channels != mChannels || encoding != MPG123_ENC_SIGNED_16) mEnded = true;
                continue;
            }
            if (result != MPG123_OK)
            {
                // The end, or damage the decoder could not get past: what decoded so far stands.
                mFailed = result != MPG123_DONE && done == 0 && !mDecodedAny;
                mEnded = true;
                break;
            }
            idle = got == 0 ? idle + 1 : 0;
            if (idle >= 2) mEnded = true;
        }
        // A partial frame at the very end (never from a whole decoded frame) is dropped.
        const int whole = static_cast<int>(done / frameBytes);
        if (whole > 0) mDecodedAny = true;
        if (whole == 0 && mFailed) return -1;
        return whole;
    }

    // The decoder starts afresh from the file's start, then decodes its way to the frame: a song that loops back
    // to its start plays exactly the samples it played the first time, and any other place is reached to the
    // sample.
    bool Seek(int64_t frame)
    {
        if (frame < 0) return false;
        mEnded = false;
        mFailed = false;
        if (!Start()) return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mHandle, &rate, &channels, &encoding) != MPG123_OK || rate != mRate ||
            channels != mChannels)
            return false;
        return frame == 0 || mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    explicit Mp3Decoder(std::unique_ptr<SoundFile> file) : mFile(std::move(file)) {}

    bool Start()
    {
        if (mOpen) mpg123_close(mHandle);
        mOpen = false;
        if (!mFile->Seek(0) || mpg123_open_handle(mHandle, mFile.get()) != MPG123_OK) return false;
        mOpen = true;
        return true;
    }

    std::unique_ptr<SoundFile> mFile;
    mpg123_handle* mHandle = nullptr;
    bool mOpen = false;
    bool mEnded = false;
    bool mFailed = false;
    bool mDecodedAny = false;
    int mChannels = 2;
    int mRate = 44100;
};

class Mp3StreamSource : public StreamSource
{
public:
    explicit Mp3StreamSource(std::unique_ptr<Mp3Decoder> decoder)
        : mDecoder(std::move(decoder)), mFrames(mDecoder->CountFrames())
    {
    }
    int Channels() const override { return mDecoder->Channels(); }
    int Rate() const override { return mDecoder->Rate(); }
    int Read(int16_t* out, int frames) override { return mDecoder->Read(out, frames); }
    bool Seek(int64_t frame) override { return mDecoder->Seek(frame); }
    // Known from the start, so a song at no volume is passed over by seeking rather than decoded.
    int64_t Frames() const override { return mFrames; }

private:
    std::unique_ptr<Mp3Decoder> mDecoder;
    int64_t mFrames;
};

} // namespace

bool ReadMp3Sound(std::unique_ptr<SoundFile> file, SoundData& out)
{
    auto decoder = Mp3Decoder::Open(std::move(file));
    if (!decoder) return false;
    const size_t frameBytes = static_cast<size_t>(decoder->Channels()) * 2;
    constexpr int kBlock = 4608; // four Layer III frames of MPEG-1
    const size_t blockBytes = static_cast<size_t>(kBlock) * frameBytes;
    // Decoded straight into the sound's own bytes, never through a block copied along: room for the length the
    // decoder expects (and a little over, as that is an estimate) is made once, so they are not moved as they grow.
    std::vector<uint8_t> bytes;
    const int64_t expected = decoder->ExpectedFrames();
    if (expected > 0 && static_cast<uint64_t>(expected) * frameBytes < kMaxSoundBytes)
        bytes.reserve(static_cast<size_t>(expected) * frameBytes + 2 * blockBytes);
    size_t used = 0;
    for (;;)
    {
        bytes.resize(used + blockBytes);
        const int n = decoder->Read(reinterpret_cast<int16_t*>(bytes.data() + used), kBlock);
        if (n <= 0) break;
        used += static_cast<size_t>(n) * frameBytes;
        if (used > kMaxSoundBytes) return false;
    }
    bytes.resize(used);
    if (bytes.empty()) return false;
    out.channels = decoder->Channels();
    out.rate = decoder->Rate();
    out.bits = 16;
    out.bytes = std::move(bytes);
    return true;
}

std::unique_ptr<StreamSource> OpenMp3Stream(std::unique_ptr<SoundFile> file)
{
    auto decoder = Mp3Decoder::Open(std::move(file));
    if (!decoder) return nullptr;
    return std::make_unique<Mp3StreamSource>(std::move(decoder));
}

} // namespace Zest
