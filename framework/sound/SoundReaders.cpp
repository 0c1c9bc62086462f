// WAV, AU and Ogg Vorbis readers, the cache file layouts and the streamed music sources.
#include "sound/SoundReaders.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/Common.h"
#include "data/PakInterface.h"
#include "platform/FileTime.h"
#include "platform/Files.h"

namespace Zest
{

namespace
{

// BuildCacheWav XORs every data byte with this value and records it in an "xor " chunk.
// ReadWavSound then undoes whatever value that chunk names.
constexpr uint8_t kCacheXor = 0xA9;

// Guards gOpenSuffix and gOpenCount. OpenPakSoundFile updates them, while CountSoundFileOpens and
// SoundFileOpenCount reset and read them.
std::mutex gOpenCountMutex;
// Only opens of names ending with this text are counted; while it is empty nothing is counted.
std::string gOpenSuffix;
int gOpenCount = 0;

class PakSoundFile : public SoundFile
{
public:
    // The size is found once by seeking to the end and taking the position, then the handle goes
    // back to the start. A zero or negative end gives size 0.
    explicit PakSoundFile(PakFile file) : mFile(std::move(file)), mHandle(mFile.get())
    {
        PakSeek(mHandle, 0, SEEK_END);
        const long end = PakTell(mHandle);
        mSize = end > 0 ? static_cast<uint64_t>(end) : 0;
        PakSeek(mHandle, 0, SEEK_SET);
    }
    // Reads byte-sized items, so the return is a byte count; a short count marks the end or an
    // error.
    size_t Read(void* out, size_t bytes) override { return PakRead(out, 1, bytes, mHandle); }
    bool Seek(uint64_t position) override
    {
        // Seeking exactly to the size (the end) is allowed and past it is refused, as in
        // MemorySoundFile.
        if (position > mSize) return false;
        return PakSeek(mHandle, static_cast<long>(position), SEEK_SET) == 0;
    }
    uint64_t Tell() override
    {
        const long p = PakTell(mHandle);
        return p > 0 ? static_cast<uint64_t>(p) : 0;
    }
    uint64_t Size() override { return mSize; }

private:
    PakFile mFile;
    // Raw handle taken from mFile, which keeps it open for this object's lifetime.
    PackFileHandle* mHandle;
    uint64_t mSize = 0;
};

// Reads from the caller's buffer without copying it, so the buffer must outlive this object.
class MemorySoundFile : public SoundFile
{
public:
    MemorySoundFile(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    size_t Read(void* out, size_t bytes) override
    {
        // Seek never lets mPos pass mSize, so this cannot underflow. Example: size 10, position 8,
        // asking 5 gives 2, and the next read gives 0.
        const size_t n = std::min<size_t>(bytes, mSize - mPos);
        if (n) std::memcpy(out, mData + mPos, n);
        mPos += n;
        return n;
    }
    bool Seek(uint64_t position) override
    {
        if (position > mSize) return false;
        mPos = static_cast<size_t>(position);
        return true;
    }
    uint64_t Tell() override { return mPos; }
    uint64_t Size() override { return mSize; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Any short read is a failure, so headers and chunks are read whole or the parse stops.
bool ReadExact(SoundFile& f, void* out, size_t n)
{
    return f.Read(out, n) == n;
}
uint16_t Le16(const uint8_t* p)
{
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t Be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
void PutTag(std::vector<uint8_t>& v, const char* tag)
{
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

// The only layouts the buffers accept: mono or stereo, 8- or 16-bit, and a rate from 100 to 200000
// inclusive.
bool ValidFormat(int channels, int rate, int bits)
{
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 100 && rate <= 200000;
}

// ---- the Ogg Vorbis decoder's callbacks over a SoundFile

size_t OggRead(void* out, size_t size, size_t count, void* source)
{
    // Returns whole items: with size 1, count 4096 and 4096 bytes read, it gives 4096. A zero size
    // returns 0 rather than dividing by it.
    if (!source || size == 0) return 0;
    return static_cast<SoundFile*>(source)->Read(out, size * count) / size;
}
int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    if (!source) return -1;
    auto* f = static_cast<SoundFile*>(source);
    // SEEK_SET keeps base 0, so the offset is the absolute target; SEEK_END measures from Size.
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(f->Tell());
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(f->Size());
    const int64_t target = base + offset;
    if (target < 0) return -1;
    return f->Seek(static_cast<uint64_t>(target)) ? 0 : -1;
}
int OggClose(void*)
{
    return 0; // the SoundFile is owned by its unique_ptr
}
long OggTell(void* source)
{
    return source ? static_cast<long>(static_cast<SoundFile*>(source)->Tell()) : -1;
}
// Field order follows ov_callbacks: read, seek, close, tell.
const ov_callbacks kOggCallbacks = {OggRead, OggSeek, OggClose, OggTell};

// Decodes up to `bytes` bytes of interleaved signed 16-bit samples in this machine's byte order (the buffers and the
// mixer read them as int16_t; the machine is little-endian, as the cache files are). The decoder works in floating
// point and rounds each sample once here, to within one step of an integer decoder.
long OggReadPcm16(OggVorbis_File& vf, void* out, int bytes, int* section)
{
    static_assert(std::endian::native == std::endian::little, "16-bit samples are stored little-endian");
    // The arguments ask for little-endian (0), 2-byte words and signed samples. The return is
    // bytes written, 0 at the end of the stream, or a negative error such as OV_HOLE.
    return ov_read(&vf, static_cast<char*>(out), bytes, 0, 2, 1, section);
}

} // namespace

std::unique_ptr<SoundFile> OpenPakSoundFile(const std::string& name)
{
    PakFile handle = PakOpenFile(name, "rb");
    if (!handle) return nullptr;
    {
        std::lock_guard<std::mutex> lock(gOpenCountMutex);
        // Counted under the lock, and only when a suffix is set and the name ends with it.
        if (!gOpenSuffix.empty() && name.size() >= gOpenSuffix.size() &&
            name.compare(name.size() - gOpenSuffix.size(), gOpenSuffix.size(), gOpenSuffix) == 0)
            ++gOpenCount;
    }
    return std::make_unique<PakSoundFile>(std::move(handle));
}

std::unique_ptr<SoundFile> OpenMemorySoundFile(const uint8_t* data, size_t size)
{
    return std::make_unique<MemorySoundFile>(data, size);
}

// Chooses which names OpenPakSoundFile counts and zeroes the count, so SoundFileOpenCount reports
// opens since this call.
void CountSoundFileOpens(const std::string& suffix)
{
    std::lock_guard<std::mutex> lock(gOpenCountMutex);
    gOpenSuffix = suffix;
    gOpenCount = 0;
}

int SoundFileOpenCount()
{
    std::lock_guard<std::mutex> lock(gOpenCountMutex);
    return gOpenCount;
}

uint64_t SoundSourceTime(const std::string& name)
{
    // A file on disk wins; a zero write time counts as no file and falls through to the pack.
    if (uint64_t t = Platform::FileWriteTime(NativeSoundPath(name))) return t;
    // A source that lives only in the pack has the time the pack stored for it, so a new pack refreshes the cache.
    if (auto* pak = dynamic_cast<PakInterface*>(ActivePakInterface()))
    {
        auto it = pak->Entries().find(pak->NormalizePath(name));
        if (it != pak->Entries().end()) return it->second.fileTime;
    }
    return 0;
}

// Walks the chunks after the RIFF/WAVE header until "data". "fmt " sets the layout, "dep "
// compares its stored time with sourceTime and fails on a mismatch, and "xor " sets the byte XORed
// back out of the samples.
bool ReadWavSound(SoundFile& file, SoundData& out, const SourceTimeFunction& sourceTime)
{
    uint8_t header[12];
    if (!ReadExact(file, header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    const uint64_t fileSize = file.Size();
    // These defaults apply when "data" comes before any "fmt " chunk.
    int channels = 1, rate = 22050, bits = 16;
    uint8_t xorValue = 0;
    for (;;)
    {
        uint8_t chunk[8];
        // Running out of file before meeting "data" fails.
        if (file.Tell() >= fileSize || !ReadExact(file, chunk, 8)) return false;
        const uint64_t pos = file.Tell();
        const uint32_t size = Le32(chunk + 4);
        const bool ours = std::memcmp(chunk, "dep ", 4) == 0 || std::memcmp(chunk, "xor ", 4) == 0;
        if (std::memcmp(chunk, "data", 4) == 0)
        {
            const int block = channels * bits / 8;
            uint64_t bytes = size;
            // The declared size must fit in what remains after the chunk header and stay under
            // kMaxSoundBytes.
            if (bytes > fileSize - pos || bytes > kMaxSoundBytes) return false;
            // Trimmed to whole frames. Stereo 16-bit has block 4, so a declared 10 bytes reads 8;
            // a chunk smaller than one frame fails.
            bytes -= bytes % static_cast<uint64_t>(block);
            if (bytes == 0) return false;
            out.channels = channels;
            out.rate = rate;
            out.bits = bits;
            out.bytes.resize(static_cast<size_t>(bytes));
            if (!ReadExact(file, out.bytes.data(), out.bytes.size())) return false;
            // An "xor " chunk takes effect only if it precedes "data"; plain files have none and
            // keep 0.
            if (xorValue)
                for (auto& b : out.bytes) b ^= xorValue;
            return true;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            uint8_t fmt[16];
            if (size < 16 || !ReadExact(file, fmt, 16)) return false;
            // Only integer PCM (tag 1) is read, with channels at offset 2, rate at 4 and bits at
            // 14, as PutPcmFormat writes them.
            if (Le16(fmt) != 1) return false;
            channels = Le16(fmt + 2);
            // Capped so a huge rate stays a positive int and ValidFormat then refuses it.
            rate = static_cast<int>(std::min<uint32_t>(Le32(fmt + 4), 0x7FFFFFFF));
            bits = Le16(fmt + 14);
            if (!ValidFormat(channels, rate, bits)) return false;
        }
        else if (std::memcmp(chunk, "dep ", 4) == 0)
        {
            uint8_t lenBytes[2];
            // The chunk holds a 2-byte name length, the name and an 8-byte time, so it needs at
            // least 10 bytes.
            if (size < 10 || !ReadExact(file, lenBytes, 2)) return false;
            const uint16_t len = Le16(lenBytes);
            // A name longer than the chunk, or than our own writer ever stores, cannot be checked: stale.
            if (len > 255 || len > size - 10) return false;
            std::string name(len, '\0');
            uint8_t time[8];
            if (!ReadExact(file, name.data(), len) || !ReadExact(file, time, 8)) return false;
            const uint64_t stored = Le32(time) | (static_cast<uint64_t>(Le32(time + 4)) << 32);
            if (sourceTime(name) != stored) return false;
        }
        else if (std::memcmp(chunk, "xor ", 4) == 0)
        {
            if (size < 1 || !ReadExact(file, &xorValue, 1)) return false;
        }
        // Foreign chunks of odd size are followed by a pad byte; our own cache chunks never are.
        const uint64_t next = pos + size + ((size & 1) && !ours ? 1 : 0);
        if (next > fileSize || !file.Seek(next)) return false;
    }
}

// Expands an 8-bit code by segment. Code 255 gives 0, and code 240 gives 30 * 4 = 120. Code 0 (x
// 128, sign -1) gives -(40672 - 32768) * 4 = -31616.
int16_t MuLawSample(uint8_t code)
{
    const int sign = code >= 128 ? 1 : -1;
    // Setting the top bit folds both signs onto 128..255, so each branch covers one segment for
    // either sign.
    const int x = code | 0x80;
    int m;
    if (x >= 240)
        m = 510 - 2 * x;
    else if (x >= 224)
        m = 988 - 4 * x;
    else if (x >= 208)
        m = 1880 - 8 * x;
    else if (x >= 192)
        m = 3536 - 16 * x;
    else if (x >= 176)
        m = 6592 - 32 * x;
    else if (x >= 160)
        m = 12192 - 64 * x;
    else if (x >= 144)
        m = 22368 - 128 * x;
    else
        m = 40672 - 256 * x; // 128 too: the loudest code of its segment, not a near-silent special case
    return static_cast<int16_t>(m * sign * 4);
}

// Reads a 24-byte big-endian header, then 8-bit samples from the stated offset. Encoding 1 becomes
// 16-bit samples and encoding 2 becomes unsigned 8-bit.
bool ReadAuSound(SoundFile& file, SoundData& out)
{
    uint8_t h[24];
    if (!ReadExact(file, h, 24) || Be32(h) != 0x2E736E64) return false;
    const uint64_t offset = Be32(h + 4), declared = Be32(h + 8);
    const uint32_t encoding = Be32(h + 12), rate = Be32(h + 16), channels = Be32(h + 20);
    const uint64_t fileSize = file.Size();
    // The data offset must fall between the header's end and the file's size.
    if (offset < 24 || offset > fileSize) return false;
    if (encoding != 1 && encoding != 2) return false;
    // The rate is checked while unsigned, so a huge value is refused before the int cast.
    // ValidFormat also limits channels to 1 or 2, so the modulo below never divides by zero.
    if (rate > 200000 || !ValidFormat(static_cast<int>(channels), static_cast<int>(rate), 16)) return false;
    // The size field may say "unknown" (all ones) or more than is there: take what the file holds.
    uint64_t size = std::min(declared, fileSize - offset);
    // Whole frames only: stereo with 1001 bytes keeps 1000.
    size -= size % channels;
    // Half the limit, because encoding 1 doubles each byte into a 16-bit sample.
    if (size == 0 || size > kMaxSoundBytes / 2) return false;
    if (!file.Seek(offset)) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(size));
    if (!ReadExact(file, raw.data(), raw.size())) return false;
    out.channels = static_cast<int>(channels);
    out.rate = static_cast<int>(rate);
    if (encoding == 1)
    {
        out.bits = 16;
        out.bytes.resize(raw.size() * 2);
        for (size_t i = 0; i < raw.size(); ++i)
        {
            const int16_t s = MuLawSample(raw[i]);
            std::memcpy(&out.bytes[i * 2], &s, 2);
        }
    }
    else
    {
        // AU linear samples are signed; our 8-bit buffers are unsigned.
        out.bits = 8;
        out.bytes = std::move(raw);
        // Flipping the top bit maps signed to unsigned: 0x80 (-128) becomes 0 and 0x00 becomes
        // 128.
        for (auto& b : out.bytes) b ^= 0x80;
    }
    return true;
}

// The file stays alive until this returns, after ov_clear has released the decoder that reads
// through it.
bool ReadOggSound(std::unique_ptr<SoundFile> file, SoundData& out)
{
    if (!file) return false;
    OggVorbis_File vf;
    if (ov_open_callbacks(file.get(), &vf, nullptr, 0, kOggCallbacks) < 0) return false;
    bool ok = false;
    vorbis_info* info = ov_info(&vf, -1);
    // Length in frames across all links; an unknown or zero length fails.
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (info && ValidFormat(info->channels, static_cast<int>(info->rate), 16) && total > 0)
    {
        const int channels = info->channels;
        const long rate = info->rate;
        // Example: 44100 frames of stereo need 44100 * 2 * 2 = 176400 bytes.
        const uint64_t bytes = static_cast<uint64_t>(total) * static_cast<uint64_t>(channels) * 2;
        if (bytes <= kMaxSoundBytes)
        {
            out.channels = channels;
            out.rate = static_cast<int>(rate);
            out.bits = 16;
            out.bytes.assign(static_cast<size_t>(bytes), 0);
            size_t done = 0;
            int holes = 0;
            int section = -1;
            bool mismatch = false;
            while (done < out.bytes.size())
            {
                // Asks in pieces of at most 64 KiB, since ov_read takes an int length.
                const int ask = static_cast<int>(std::min<size_t>(out.bytes.size() - done, 1 << 16));
                int current = 0;
                const long n = OggReadPcm16(vf, out.bytes.data() + done, ask, &current);
                // Up to 64 gaps are skipped; the 65th OV_HOLE falls to the break below and fails
                // the read.
                if (n == OV_HOLE && ++holes <= 64) continue; // recoverable: decoding goes on after the gap
                if (n <= 0) break;
                // A new link must keep the first link's channels and rate, or its samples would
                // not fit the buffer's layout.
                if (current != section)
                {
                    section = current;
                    vorbis_info* link = ov_info(&vf, current);
                    if (!link || link->channels != channels || link->rate != rate)
                    {
                        mismatch = true;
                        break;
                    }
                }
                done += static_cast<size_t>(n);
            }
            // Success needs the buffer filled exactly, so a short stream, an error or a mismatched
            // link fails.
            ok = !mismatch && done == out.bytes.size();
        }
    }
    ov_clear(&vf);
    // On failure only the samples are cleared; the format fields of out may already be set.
    if (!ok) out.bytes.clear();
    return ok;
}

namespace
{
// The "fmt " chunk of integer PCM in the sound's layout.
void PutPcmFormat(std::vector<uint8_t>& v, const SoundData& sound)
{
    // Example: stereo 16-bit at 44100 gives block 4, byte rate 176400, chunk size 16 and tag 1.
    const uint32_t block = static_cast<uint32_t>(sound.channels * sound.bits / 8);
    PutTag(v, "fmt ");
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, static_cast<uint32_t>(sound.channels));
    Put32(v, static_cast<uint32_t>(sound.rate));
    Put32(v, block * static_cast<uint32_t>(sound.rate));
    Put16(v, block);
    Put16(v, static_cast<uint32_t>(sound.bits));
}
} // namespace

std::vector<uint8_t> BuildCacheWav(const SoundData& sound, const std::string& sourceName, uint64_t sourceTime)
{
    return BuildCacheWav(sound, sound.bytes.data(), sound.bytes.size(), sourceName, sourceTime);
}

// The data comes from bytes and size; format supplies only the layout. Chunk order and padding are
// what ReadWavSound expects.
std::vector<uint8_t> BuildCacheWav(const SoundData& format, const uint8_t* bytes, size_t size,
                                   const std::string& sourceName, uint64_t sourceTime)
{
    // Truncated to 255 bytes, the most the reader accepts.
    const std::string name = sourceName.substr(0, 255);
    const uint32_t n = static_cast<uint32_t>(name.size());
    const uint32_t d = static_cast<uint32_t>(size);
    std::vector<uint8_t> v;
    // The 71 fixed bytes are 12 for the RIFF header, 24 for "fmt ", 18 for "dep " without the
    // name, 9 for "xor " and 8 for the "data" header.
    v.reserve(71 + n + d);
    PutTag(v, "RIFF");
    // The RIFF size counts everything after its first 8 bytes: 71 + n + d - 8.
    Put32(v, d + n + 63);
    PutTag(v, "WAVE");
    PutPcmFormat(v, format);
    PutTag(v, "dep ");
    // Holds 2 length bytes, the name and 8 time bytes, and stays unpadded even when odd, which the
    // reader allows for.
    Put32(v, n + 10);
    Put16(v, n);
    v.insert(v.end(), name.begin(), name.end());
    Put32(v, static_cast<uint32_t>(sourceTime));
    Put32(v, static_cast<uint32_t>(sourceTime >> 32));
    PutTag(v, "xor ");
    Put32(v, 1);
    v.push_back(kCacheXor);
    PutTag(v, "data");
    Put32(v, d);
    // Scrambled into the file image, never in the live buffer.
    const size_t at = v.size();
    v.resize(at + size);
    uint8_t* out = v.data() + at;
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(bytes[i] ^ kCacheXor);
    return v;
}

// The plain layout has no "dep " or "xor ": 44 header bytes (12 + 24 + 8) and a RIFF size of d +
// 36.
std::vector<uint8_t> BuildPlainWav(const SoundData& sound)
{
    const uint32_t d = static_cast<uint32_t>(sound.bytes.size());
    std::vector<uint8_t> v;
    v.reserve(44 + d);
    PutTag(v, "RIFF");
    Put32(v, d + 36);
    PutTag(v, "WAVE");
    PutPcmFormat(v, sound);
    PutTag(v, "data");
    Put32(v, d);
    v.insert(v.end(), sound.bytes.begin(), sound.bytes.end());
    return v;
}

std::string NativeSoundPath(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Returns a folder ending in "cached/". It lies under the cache folder when the app's data folder
// sits inside Platform::DataFolder; otherwise it lies inside the app folder itself.
std::string SoundCacheFolder()
{
    // The data folder is <data>/<maker>/<product>/; the cache keeps the same maker and product folders under the
    // per-user cache folder, because decoded sounds can always be made again.
    std::string folder = NativeSoundPath(GetAppDataFolder());
    const std::string data = Platform::DataFolder() + "/";
    const std::string cache = Platform::CacheFolder();
    // rfind at position 0 is a prefix test. With data folder "/d/", app folder "/d/M/P/" and cache
    // "/c", this gives "/c/M/P/cached/".
    if (!cache.empty() && folder.rfind(data, 0) == 0)
        folder = cache + "/" + folder.substr(data.size());
    else if (folder.empty() && !cache.empty())
        folder = cache + "/";
    // With neither an app folder nor a cache folder, the result is the relative "cached/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "cached/";
}

// ---- streamed sources

namespace
{

// Decodes only as frames are read, and owns the SoundFile the decoder reads through.
class OggStreamSource : public StreamSource
{
public:
    static std::unique_ptr<OggStreamSource> Open(std::unique_ptr<SoundFile> file)
    {
        std::unique_ptr<OggStreamSource> s(new OggStreamSource(std::move(file)));
        if (ov_open_callbacks(s->mFile.get(), &s->mVf, nullptr, 0, kOggCallbacks) < 0) return nullptr;
        // Set right after a successful open, so the early return below still has the destructor
        // run ov_clear.
        s->mOpen = true;
        vorbis_info* info = ov_info(&s->mVf, -1);
        if (!info || !ValidFormat(info->channels, static_cast<int>(info->rate), 16)) return nullptr;
        s->mChannels = info->channels;
        s->mRate = static_cast<int>(info->rate);
        // A chained file (several links) is not sought across: it is decoded to move on.
        const ogg_int64_t total = ov_pcm_total(&s->mVf, -1);
        // -1 marks a length that is unknown or not sought across: a chained file, or a total of
        // zero or less.
        s->mFrames = ov_streams(&s->mVf) == 1 && total > 0 ? static_cast<int64_t>(total) : -1;
        return s;
    }
    ~OggStreamSource() override
    {
        if (mOpen) ov_clear(&mVf);
    }
    int Channels() const override { return mChannels; }
    int Rate() const override { return mRate; }
    // Returns the frames written, and a partial read returns what it has. 0 means the end with
    // nothing read. -1 means an error, more than 64 gaps or a foreign link came before any frame.
    int Read(int16_t* out, int frames) override
    {
        const int frameBytes = mChannels * 2;
        int done = 0;
        int holes = 0;
        while (done < frames)
        {
            int section = 0;
            // Asks in bytes: with stereo at 4 bytes per frame, 1024 frames left is 4096 bytes,
            // written at out + done * 2 samples.
            const long n = OggReadPcm16(mVf, out + done * mChannels, (frames - done) * frameBytes, &section);
            if (n == OV_HOLE && ++holes <= 64) continue;
            if (n <= 0) return done > 0 ? done : (n == 0 ? 0 : -1);
            vorbis_info* link = ov_info(&mVf, section);
            // A chained link in another format would play as noise: end the stream there.
            if (!link || link->channels != mChannels || link->rate != mRate) return done > 0 ? done : -1;
            done += static_cast<int>(n / frameBytes);
        }
        return done;
    }
    bool Seek(int64_t frame) override { return ov_pcm_seek(&mVf, frame) == 0; }
    int64_t Frames() const override { return mFrames; }

private:
    explicit OggStreamSource(std::unique_ptr<SoundFile> file) : mFile(std::move(file)) {}
    std::unique_ptr<SoundFile> mFile;
    OggVorbis_File mVf{};
    bool mOpen = false;
    // Placeholders until Open reads the first link's format.
    int mChannels = 2;
    int mRate = 44100;
    int64_t mFrames = -1;
};

class PcmStreamSource : public StreamSource
{
public:
    explicit PcmStreamSource(SoundData data) : mData(std::move(data)) {}
    int Channels() const override { return mData.channels; }
    int Rate() const override { return mData.rate; }
    int Read(int16_t* out, int frames) override
    {
        // Frames from bytes: 1000 bytes of stereo 16-bit are 250 frames.
        const int64_t total = static_cast<int64_t>(mData.bytes.size()) / (mData.channels * mData.bits / 8);
        // At the end this gives 0, so reads there return 0 frames.
        const int n = static_cast<int>(std::min<int64_t>(frames, total - mPos));
        for (int i = 0; i < n * mData.channels; ++i)
        {
            const size_t at = static_cast<size_t>(mPos * mData.channels + i);
            // 8-bit unsigned becomes 16-bit signed: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            if (mData.bits == 8)
                out[i] = static_cast<int16_t>((mData.bytes[at] - 128) * 256);
            else
                std::memcpy(&out[i], &mData.bytes[at * 2], 2);
        }
        mPos += n;
        return n;
    }
    bool Seek(int64_t frame) override
    {
        // The end itself is a valid position, from which Read returns 0.
        if (frame < 0 || frame > Frames()) return false;
        mPos = frame;
        return true;
    }
    int64_t Frames() const override
    {
        return static_cast<int64_t>(mData.bytes.size()) / (mData.channels * mData.bits / 8);
    }

private:
    SoundData mData;
    int64_t mPos = 0;
};

} // namespace

// The file passes into the source, which keeps it while decoding; a null file gives null.
std::unique_ptr<StreamSource> OpenOggStream(std::unique_ptr<SoundFile> file)
{
    if (!file) return nullptr;
    return OggStreamSource::Open(std::move(file));
}

// The whole WAV is read into memory, so the caller's file is not needed once this returns; a file
// ReadWavSound refuses gives null.
std::unique_ptr<StreamSource> OpenWavStream(SoundFile& file)
{
    SoundData data;
    if (!ReadWavSound(file, data)) return nullptr;
    return std::make_unique<PcmStreamSource>(std::move(data));
}

} // namespace Zest
