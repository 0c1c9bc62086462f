// MP3 and tracker-module decoding. Two MP3 pairs, both against libmpg123 fed each test tone's bytes from memory and
// decoding into one buffer, with the settings our reader gives it (16-bit, gapless): our MP3 reader fed the same bytes
// from memory (the cost of our wrapping of the decoder), and the whole sound load of the same files as the loading
// thread runs it with the second library's setting on (reading the file, decoding, the sound buffer and the cache file
// written: what a player waits for). The samples are checked the same before timing. A tracker module playing looped
// through a stream, a voice and the mixer at the mixer's rate is measured against libopenmpt rendering the same song
// bare: the ratio is what our streaming and mixing add, and the counter core_pct is the processor share of one core
// that one module playing takes (processor time per second of music, in percent; the table shows it with an "s").
// The allocator is settled as for every benchmark (BenchRatio.h).
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchSoundFolder.h"
#include "platform/AudioOutput.h"
#include "platform/Files.h"
#include "sound/AudioLayer.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "sound/ModuleSource.h"
#include "sound/SoundReaders.h"

namespace
{

const std::string kFixtures = std::string(ZEST_SOURCE_DIR) + "/tests/sound/fixtures/";
constexpr int kBlock = 1024;

std::vector<std::string> Mp3Files()
{
    std::vector<std::string> files;
    for (const char* name : {"tone.mp3", "tone_vbr.mp3", "tone_mpeg2.mp3", "tone_mpeg25.mp3", "tone_tags.mp3",
                             "tone_layer2.mp3", "tone_shine.mp3"})
        files.push_back(kFixtures + name);
    return files;
}

std::string FileBytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

const std::vector<std::string>& Mp3Bytes()
{
    static const std::vector<std::string> bytes = []
    {
        std::vector<std::string> all;
        for (const auto& path : Mp3Files()) all.push_back(FileBytes(path));
        return all;
    }();
    return bytes;
}

// libmpg123 over bytes in memory, with the settings our reader gives it.
struct MemoryBytes
{
    const std::string* bytes;
    size_t at = 0;
};
mpg123_ssize_t MemoryRead(void* handle, void* out, size_t size)
{
    auto* m = static_cast<MemoryBytes*>(handle);
    const size_t n = std::min(size, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return static_cast<mpg123_ssize_t>(n);
}
off_t MemorySeek(void* handle, off_t offset, int whence)
{
    auto* m = static_cast<MemoryBytes*>(handle);
    const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m->at)
                         : whence == SEEK_END ? static_cast<int64_t>(m->bytes->size())
                                              : 0;
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(m->bytes->size())) return -1;
    m->at = static_cast<size_t>(target);
    return static_cast<off_t>(target);
}

// The anchor: each file's bytes read from the disk in one read, then libmpg123 fed them from memory and decoding
// straight into one buffer (grown as it fills), with the settings our reader gives it (16-bit, gapless, quiet).
void DecodeBare(std::vector<int16_t>& out)
{
    out.clear();
    for (const auto& path : Mp3Files())
    {
        const std::string bytes = FileBytes(path);
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        if (!handle) continue;
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0);
        mpg123_param(handle, MPG123_RESYNC_LIMIT, 64 * 1024, 0);
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        MemoryBytes memory{&bytes};
        mpg123_replace_reader_handle(handle, MemoryRead, MemorySeek, nullptr);
        if (mpg123_open_handle(handle, &memory) == MPG123_OK)
        {
            for (;;)
            {
                const size_t at = out.size();
                out.resize(at + 16384);
                size_t done = 0;
                const int result = mpg123_read(handle, reinterpret_cast<unsigned char*>(&out[at]), 16384 * 2, &done);
                out.resize(at + done / 2);
                if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
            }
            mpg123_close(handle);
        }
        mpg123_delete(handle);
    }
}

// Our MP3 reader on its own, fed the same bytes from memory.
void DecodeReader(std::vector<int16_t>& out)
{
    out.clear();
    for (const auto& bytes : Mp3Bytes())
    {
        Zest::SoundData data;
        if (!Zest::ReadMp3Sound(Zest::OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                data))
            continue;
        const size_t at = out.size();
        out.resize(at + data.bytes.size() / 2);
        std::memcpy(&out[at], data.bytes.data(), data.bytes.size());
    }
}

template <void (*Decode)(std::vector<int16_t>&)>
void BM_Mp3(benchmark::State& state)
{
    std::vector<int16_t> samples;
    for (auto _ : state)
    {
        Decode(samples);
        benchmark::DoNotOptimize(samples.data());
    }
}
void BM_Mp3Bare(benchmark::State& state)
{
    BM_Mp3<DecodeBare>(state);
}
void BM_Mp3Reader(benchmark::State& state)
{
    BM_Mp3<DecodeReader>(state);
}

// The whole sound load of each MP3 file, as the game's loading thread runs it with the second library's setting on:
// the sound manager finds no cache and no WAV, decodes the MP3 through the library's sample, makes the sound buffer
// and writes the cache. In a private folder with the manual output.
struct LoadFixture : BenchSoundFolder
{
    std::vector<std::string> names; // without the extension, as the game names sounds

    LoadFixture()
        : BenchSoundFolder("zest_music_bench_", true,
                           [](const std::filesystem::path& sounds)
                           {
                               for (const auto& path : Mp3Files())
                                   std::filesystem::copy_file(
                                       path, sounds / (std::filesystem::path(path).stem().string() + ".mp3"));
                           })
    {
        for (const auto& path : Mp3Files()) names.push_back("sounds/" + std::filesystem::path(path).stem().string());
    }
    std::string CacheFile(const std::string& name) const { return Zest::SoundCacheFolder() + name + ".wav"; }
    void RemoveCache() const
    {
        for (const auto& name : names) std::filesystem::remove(CacheFile(name));
    }
    bool LoadAll() const
    {
        bool ok = true;
        for (size_t i = 0; i < names.size(); ++i) ok = manager->LoadSound(static_cast<int>(i), names[i]) && ok;
        return ok;
    }
};

void BM_Mp3WholeLoad(benchmark::State& state)
{
    LoadFixture f;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.RemoveCache();
        state.ResumeTiming();
        if (!f.LoadAll()) state.SkipWithError("a load failed");
    }
}
BENCHMARK(BM_Mp3Bare);
BENCHMARK(BM_Mp3Reader);
BENCHMARK(BM_Mp3WholeLoad);

const std::string& ModuleBytes()
{
    static const std::string bytes = FileBytes(kFixtures + "song.mod");
    return bytes;
}

void ShareCounter(benchmark::State& state, int64_t frames)
{
    // Processor seconds per 100 seconds of music: the share of one core, in percent.
    state.counters["core_pct"] = benchmark::Counter(static_cast<double>(frames) / Zest::kMixRate / 100.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// libopenmpt rendering the looping song at the mixer's rate, with the settings our source gives it: the anchor.
void BM_ModuleDirect(benchmark::State& state)
{
    const std::string& bytes = ModuleBytes();
    const openmpt_module_initial_ctl ctls[] = {{"play.at_end", "continue"}, {"dither", "0"}, {nullptr, nullptr}};
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, ctls);
    if (!module)
    {
        state.SkipWithError("the module does not load");
        return;
    }
    openmpt_module_set_repeat_count(module, -1);
    std::vector<int16_t> out(kBlock * 2);
    int64_t frames = 0;
    for (auto _ : state)
    {
        frames +=
            static_cast<int64_t>(openmpt_module_read_interleaved_stereo(module, Zest::kMixRate, kBlock, out.data()));
        benchmark::DoNotOptimize(out.data());
    }
    openmpt_module_destroy(module);
    ShareCounter(state, frames);
}

// Ours: the same song looping through its stream, a voice and the mixer, the ring topped up as the feeder does.
void BM_ModuleMixed(benchmark::State& state)
{
    const std::string& bytes = ModuleBytes();
    auto source = Zest::ModuleSource::Open(
        Zest::OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!source)
    {
        state.SkipWithError("the module does not load");
        return;
    }
    auto stream = std::make_shared<Zest::Stream>(std::move(source));
    Zest::Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetStream(stream);
    voice->SetGains(0.8f, 0.8f);
    voice->Play(true);
    stream->Fill();
    std::vector<int16_t> out(kBlock * 2);
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (stream->BufferedFrames() < stream->RingFrames() / 2) stream->Fill();
        mixer.Render(out.data(), kBlock);
        frames += kBlock;
        benchmark::DoNotOptimize(out.data());
    }
    ShareCounter(state, frames);
}
BENCHMARK(BM_ModuleDirect);
BENCHMARK(BM_ModuleMixed);

// Before timing: our reader and our whole load give libmpg123's samples (the load as the cache files it wrote), and
// our module playback libopenmpt's (at full volume).
bool SameOutput()
{
    std::vector<int16_t> bare, reader, loaded;
    DecodeBare(bare);
    DecodeReader(reader);
    {
        LoadFixture f;
        if (!f.LoadAll())
        {
            std::fprintf(stderr, "the sound manager could not load the MP3 files\n");
            return false;
        }
        for (const auto& name : f.names)
        {
            Zest::SoundData data;
            auto file = Zest::OpenPakSoundFile(f.CacheFile(name));
            if (!file || !Zest::ReadWavSound(*file, data))
            {
                std::fprintf(stderr, "no readable cache file %s\n", f.CacheFile(name).c_str());
                return false;
            }
            const size_t at = loaded.size();
            loaded.resize(at + data.bytes.size() / 2);
            std::memcpy(&loaded[at], data.bytes.data(), data.bytes.size());
        }
    }
    if (bare.empty() || bare != reader || bare != loaded)
    {
        std::fprintf(stderr, "the MP3 decodes differ: reader %zu, whole load %zu, libmpg123 %zu samples\n",
                     reader.size(), loaded.size(), bare.size());
        return false;
    }
    std::printf("MP3 anchor: libmpg123 fed each file's bytes from memory (one read of the file), into one buffer.\n"
                "MP3 reader: our reader fed the same bytes from memory.\n"
                "MP3 whole load: the sound manager's load with the second library's setting on: the file read through\n"
                "  the pack wrappers, decoded, made a sound buffer, and the cache file written.\n");
    const std::string& bytes = ModuleBytes();
    auto source = Zest::ModuleSource::Open(
        Zest::OpenMemorySoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    const openmpt_module_initial_ctl ctls[] = {{"play.at_end", "continue"}, {"dither", "0"}, {nullptr, nullptr}};
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, ctls);
    if (!source || !module) return false;
    auto stream = std::make_shared<Zest::Stream>(std::move(source));
    Zest::Mixer mixer;
    auto voice = mixer.CreateVoice();
    voice->SetStream(stream);
    voice->Play(true);
    openmpt_module_set_repeat_count(module, -1);
    bool same = true;
    std::vector<int16_t> mixed(kBlock * 2), rendered(kBlock * 2);
    for (int block = 0; same && block < 200; ++block)
    {
        stream->Fill();
        mixer.Render(mixed.data(), kBlock);
        openmpt_module_read_interleaved_stereo(module, Zest::kMixRate, kBlock, rendered.data());
        for (size_t i = 0; same && i < mixed.size(); ++i) same = std::abs(mixed[i] - rendered[i]) <= 1;
    }
    openmpt_module_destroy(module);
    if (!same) std::fprintf(stderr, "the module through the mixer differs from libopenmpt's own rendering\n");
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    return BenchRatio::Run(argc, argv,
                           {{"MP3: our reader / libmpg123, both from memory", "BM_Mp3Reader", "BM_Mp3Bare"},
                            {"MP3: whole sound load / libmpg123 from memory", "BM_Mp3WholeLoad", "BM_Mp3Bare"},
                            {"module: through the mixer / libopenmpt bare", "BM_ModuleMixed", "BM_ModuleDirect"}},
                           SameOutput);
}
