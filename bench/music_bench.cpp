// MP3 and tracker-module decoding. The sound loader's MP3 step (our reader over the pack wrappers) decodes the
// test tones against libmpg123 called directly on the same files with the same settings (16-bit, gapless): the same
// samples, checked before timing, so the ratio is the cost of our wrapping. A tracker module playing looped through
// a stream, a voice and the mixer at the mixer's rate is measured against libopenmpt rendering the same song bare:
// the ratio is what our streaming and mixing add, and the counter core_pct is the processor share of one core that
// one module playing takes (processor time per second of music, in percent; the table shows it with an "s"). The
// allocator is settled as for every benchmark (BenchRatio.h).
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRatio.h"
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

// libmpg123 on its own, reading the file itself: the anchor.
void DecodeDirect(std::vector<int16_t>& out)
{
    out.clear();
    for (const auto& path : Mp3Files())
    {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        if (!handle) continue;
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(handle, path.c_str()) == MPG123_OK)
        {
            unsigned char buffer[16384];
            size_t done = 0;
            int result;
            while ((result = mpg123_read(handle, buffer, sizeof buffer, &done)) == MPG123_OK ||
                   result == MPG123_NEW_FORMAT || done > 0)
            {
                const size_t at = out.size();
                out.resize(at + done / 2);
                std::memcpy(&out[at], buffer, done);
                if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
            }
            mpg123_close(handle);
        }
        mpg123_delete(handle);
    }
}

// Ours: the reader the sound loader's MP3 step runs, through the pack wrappers.
void DecodeLoader(std::vector<int16_t>& out)
{
    out.clear();
    for (const auto& path : Mp3Files())
    {
        Zest::SoundData data;
        if (!Zest::ReadMp3Sound(Zest::OpenPakSoundFile(path), data)) continue;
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
void BM_Mp3Direct(benchmark::State& state)
{
    BM_Mp3<DecodeDirect>(state);
}
void BM_Mp3LoadSound(benchmark::State& state)
{
    BM_Mp3<DecodeLoader>(state);
}
BENCHMARK(BM_Mp3Direct);
BENCHMARK(BM_Mp3LoadSound);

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

// Before timing: our MP3 step gives libmpg123's samples, and our module playback libopenmpt's (at full volume).
bool SameOutput()
{
    std::vector<int16_t> direct, loader;
    DecodeDirect(direct);
    DecodeLoader(loader);
    if (direct.empty() || direct != loader)
    {
        std::fprintf(stderr, "the MP3 decodes differ: %zu against %zu samples\n", loader.size(), direct.size());
        return false;
    }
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
    std::vector<int16_t> mixed(kBlock * 2), bare(kBlock * 2);
    for (int block = 0; same && block < 200; ++block)
    {
        stream->Fill();
        mixer.Render(mixed.data(), kBlock);
        openmpt_module_read_interleaved_stereo(module, Zest::kMixRate, kBlock, bare.data());
        for (size_t i = 0; same && i < mixed.size(); ++i) same = std::abs(mixed[i] - bare[i]) <= 1;
    }
    openmpt_module_destroy(module);
    if (!same) std::fprintf(stderr, "the module through the mixer differs from libopenmpt's own rendering\n");
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    return BenchRatio::Run(argc, argv,
                           {{"MP3: sound loader / libmpg123 direct", "BM_Mp3LoadSound", "BM_Mp3Direct"},
                            {"module: through the mixer / libopenmpt bare", "BM_ModuleMixed", "BM_ModuleDirect"}},
                           SameOutput);
}
