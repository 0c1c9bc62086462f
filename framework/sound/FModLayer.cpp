// The sample-and-channel music library over our mixer: whole-file samples, 64 channels, tracker-module songs and
// Ogg/WAV/MP3 songs.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "sound/AudioEngine.h"
#include "sound/FModLibrary.h"
#include "sound/MusicChannel.h"

namespace Zest
{

// A sample holds editable PCM plus its play settings. Voices never read data directly; they play
// the published copy, so writes made through SampleLock reach the mixer only after a new publish.
struct FSOUND_SAMPLE
{
    // Decoded from a file by SampleLoad or filled with silence by SampleAlloc; SampleLock hands
    // out pointers straight into these bytes.
    SoundData data;
    // Null until the first PlaySound and reset by SampleUnlock, so the next play publishes the
    // bytes as they stand then.
    PcmPtr published;
    // Only the loop flag is kept from callers; ModeFromData recomputes the mono/stereo and
    // 8/16-bit flags from data.
    unsigned int mode = 0;
    int frequency = 44100;
    // Loop points are in frames and are set only through SampleSetLoopPoints, which requires 0 <=
    // start < end <= frame count.
    int loopStart = 0;
    int loopEnd = 0; // exclusive: the first frame after the loop; 0 = the end of the sample
    // Set by SampleLock and cleared by SampleUnlock; while it is set a second lock fails, so only
    // one region is handed out at a time.
    bool locked = false;
};

// The song's looping and volume are kept here so that PlaySong can reapply looping and
// FModSongGain can report the volume.
struct FMUSIC_MODULE
{
    std::unique_ptr<MusicChannel> music;
    bool looping = true;
    // Kept in 0..100 by SetMasterVolume's clamp.
    int volume = 100;
};

namespace
{

// Init requires maxChannels > 0 but otherwise ignores it; all 64 slots always get a voice.
constexpr int kChannels = 64;

// One playback slot: its voice, the sample last started on it (so SampleFree can find and stop it)
// and its volume as set.
struct FModChannel
{
    VoicePtr voice;
    FSOUND_SAMPLE* sample = nullptr;
    int volume = 100;
};

// The sets record every live handle so that each entry point can reject unknown or already freed
// pointers before touching them; all access is under the recursive mutex.
struct FModState
{
    std::recursive_mutex mutex;
    std::shared_ptr<AudioEngine> engine;
    std::set<FSOUND_SAMPLE*> samples;
    std::set<FMUSIC_MODULE*> songs;
    std::array<FModChannel, kChannels> channels;
};

FModState& State()
{
    // Allocated and never deleted, so calls made during static destruction still find valid state.
    static FModState* state = new FModState(); // outlives every static user
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// True only for pointers returned by SampleLoad or SampleAlloc and not yet freed; null gives
// false.
bool KnownSample(FSOUND_SAMPLE* s)
{
    return s && State().samples.count(s);
}
bool KnownSong(FMUSIC_MODULE* m)
{
    return m && State().songs.count(m);
}
// Returns null before Init or after Close, and for an index outside 0..63; each channel call turns
// null into a failure result.
FModChannel* Channel(int index)
{
    if (!State().engine || index < 0 || index >= kChannels) return nullptr;
    return &State().channels[static_cast<size_t>(index)];
}
// Bytes per frame, e.g. stereo 16-bit gives 2 * 16 / 8 = 4.
int BlockOf(const FSOUND_SAMPLE& s)
{
    return s.data.channels * s.data.bits / 8;
}
// Copies the current bytes into a new shared PcmData. Voices already holding the previous pointer
// keep playing that older copy.
void Publish(FSOUND_SAMPLE& s)
{
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = s.data.channels;
    pcm->rate = s.frequency;
    pcm->bits = s.data.bits;
    pcm->bytes = s.data.bytes;
    s.published = std::move(pcm);
}
// E.g. mode holding the loop flag plus other bits, with mono 8-bit data, becomes loop | MONO |
// 8BITS; every other bit is dropped.
void ModeFromData(FSOUND_SAMPLE& s)
{
    s.mode = (s.mode & FSOUND_LOOP_NORMAL) | (s.data.channels == 1 ? FSOUND_MONO : FSOUND_STEREO) |
             (s.data.bits == 8 ? FSOUND_8BITS : FSOUND_16BITS);
}

// The size is not used; only a non-positive value is refused.
FBOOL SetBufferSize(int ms)
{
    return ms > 0 ? 1 : 0;
}
FBOOL SetHWND(void*)
{
    return 1;
}
// A second Init without Close fails, and the flags are ignored. A voice is created for every
// channel so later calls can use c.voice without checking it.
FBOOL Init(int mixRate, int maxChannels, unsigned int)
{
    Guard lock(State().mutex);
    if (State().engine || mixRate <= 0 || maxChannels <= 0) return 0;
    State().engine = AudioEngine::Acquire();
    if (!State().engine) return 0;
    for (auto& c : State().channels) c.voice = State().engine->GetMixer().CreateVoice();
    return 1;
}
// Channels are cleared before samples are deleted so no slot points at freed memory. Every sample
// and song handle a caller still holds becomes unknown, and the engine reference is released last.
void Close()
{
    Guard lock(State().mutex);
    auto& s = State();
    for (auto& c : s.channels)
    {
        if (c.voice) c.voice->Stop();
        c = FModChannel{};
    }
    for (auto* song : s.songs) delete song;
    for (auto* sample : s.samples) delete sample;
    s.songs.clear();
    s.samples.clear();
    s.engine.reset();
}

// The decoder is chosen by file extension, and any other extension fails. The sample takes its
// frequency from the decoded rate and keeps only the caller's loop flag.
FSOUND_SAMPLE* SampleLoad(int, const char* name, unsigned int mode, int)
{
    Guard lock(State().mutex);
    if (!State().engine || !name) return nullptr;
    const std::string ext = FileExtension(name);
    auto sample = std::make_unique<FSOUND_SAMPLE>();
    bool ok = false;
    if (ext == "wav")
    {
        if (auto file = OpenPakSoundFile(name)) ok = ReadWavSound(*file, sample->data);
    }
    else if (ext == "ogg")
        ok = ReadOggSound(OpenPakSoundFile(name), sample->data);
    else if (ext == "mp3")
        ok = ReadMp3Sound(OpenPakSoundFile(name), sample->data);
    if (!ok) return nullptr;
    sample->frequency = sample->data.rate;
    sample->mode = mode & FSOUND_LOOP_NORMAL;
    ModeFromData(*sample);
    State().samples.insert(sample.get());
    // The samples set now owns the sample; it is deleted by SampleFree or Close.
    return sample.release();
}

// length is in frames, and frequency must lie in 100..200000.
FSOUND_SAMPLE* SampleAlloc(int, int length, unsigned int mode, int frequency, int, int, int)
{
    Guard lock(State().mutex);
    if (!State().engine || length <= 0 || frequency < 100 || frequency > 200000) return nullptr;
    auto sample = std::make_unique<FSOUND_SAMPLE>();
    sample->data.channels = (mode & FSOUND_MONO) ? 1 : 2;
    sample->data.bits = (mode & FSOUND_8BITS) ? 8 : 16;
    sample->data.rate = frequency;
    // The product is taken in 64 bits so it cannot overflow: length 1,000,000 stereo 16-bit gives
    // 4,000,000 bytes. Anything over 256 MiB is refused.
    const uint64_t bytes = static_cast<uint64_t>(length) * static_cast<uint64_t>(BlockOf(*sample));
    if (bytes > (256u << 20)) return nullptr;
    // Silence: 0x80 is the midpoint of unsigned 8-bit PCM, and 0 is the midpoint of signed 16-bit
    // PCM.
    sample->data.bytes.assign(static_cast<size_t>(bytes), sample->data.bits == 8 ? 0x80 : 0);
    sample->frequency = frequency;
    // The caller's full mode is stored first; ModeFromData then reduces it to the loop flag plus
    // format bits that match data.
    sample->mode = mode;
    ModeFromData(*sample);
    State().samples.insert(sample.get());
    return sample.release();
}

// Every channel still playing this sample is stopped and detached first, so no slot keeps a
// pointer to the freed sample.
void SampleFree(FSOUND_SAMPLE* sample)
{
    Guard lock(State().mutex);
    if (!KnownSample(sample)) return;
    for (auto& c : State().channels)
        if (c.sample == sample)
        {
            c.voice->Stop();
            c.sample = nullptr;
        }
    State().samples.erase(sample);
    delete sample;
}

// Hands out a single region inside the sample's own bytes; the second pointer and length are
// always null and 0. E.g. with 1000 bytes, offset 900 and length 200 fail because 200 > 100.
FBOOL SampleLock(FSOUND_SAMPLE* sample, int offset, int length, void** p1, void** p2, unsigned int* n1,
                 unsigned int* n2)
{
    Guard lock(State().mutex);
    if (!KnownSample(sample) || !p1 || !n1 || offset < 0 || length <= 0 || sample->locked) return 0;
    const size_t size = sample->data.bytes.size();
    if (static_cast<size_t>(offset) >= size || static_cast<size_t>(length) > size - static_cast<size_t>(offset))
        return 0;
    sample->locked = true;
    *p1 = sample->data.bytes.data() + offset;
    *n1 = static_cast<unsigned int>(length);
    if (p2) *p2 = nullptr;
    if (n2) *n2 = 0;
    return 1;
}

// The pointer and length arguments are ignored; only the lock flag and the published copy change.
FBOOL SampleUnlock(FSOUND_SAMPLE* sample, void*, void*, unsigned int, unsigned int)
{
    Guard lock(State().mutex);
    if (!KnownSample(sample) || !sample->locked) return 0;
    sample->locked = false;
    // Published again when next played; channels already playing keep the PCM they started with.
    sample->published.reset();
    return 1;
}

// end may equal the frame count: 4000 bytes of stereo 16-bit are 1000 frames, so (0, 1000) is
// accepted and (0, 1001) refused.
FBOOL SampleSetLoopPoints(FSOUND_SAMPLE* sample, int start, int end)
{
    Guard lock(State().mutex);
    if (!KnownSample(sample)) return 0;
    const int frames = static_cast<int>(sample->data.bytes.size() / static_cast<size_t>(BlockOf(*sample)));
    if (start < 0 || end <= start || end > frames) return 0;
    sample->loopStart = start;
    sample->loopEnd = end;
    return 1;
}

// Length in frames, or 0 for an unknown handle.
unsigned int SampleGetLength(FSOUND_SAMPLE* sample)
{
    Guard lock(State().mutex);
    if (!KnownSample(sample)) return 0;
    return static_cast<unsigned int>(sample->data.bytes.size() / static_cast<size_t>(BlockOf(*sample)));
}

// Only the frequency comes from the sample; volume 255, pan 128 and priority 0 are fixed. Null
// out-pointers are skipped.
FBOOL SampleGetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority)
{
    Guard lock(State().mutex);
    if (!KnownSample(sample)) return 0;
    if (frequency) *frequency = sample->frequency;
    if (volume) *volume = 255;
    if (pan) *pan = 128;
    if (priority) *priority = 0;
    return 1;
}

unsigned int SampleGetMode(FSOUND_SAMPLE* sample)
{
    Guard lock(State().mutex);
    return KnownSample(sample) ? sample->mode : 0;
}

// The channel's 0..100 volume becomes the same gain on both sides: 50 gives 0.5, and 150 is
// clamped to 1.0.
void ApplyChannelGain(FModChannel& c)
{
    const float g = static_cast<float>(std::clamp(c.volume, 0, 100)) / 100.0f;
    c.voice->SetGains(g, g);
}

// With FSOUND_FREE, the first voice not reported as playing is taken. Any voice already on the
// chosen channel is stopped and restarted with this sample. Returns the channel used, or -1.
int PlaySound(int channel, FSOUND_SAMPLE* sample)
{
    Guard lock(State().mutex);
    if (!KnownSample(sample) || !State().engine) return -1;
    if (channel == FSOUND_FREE)
    {
        for (int i = 0; i < kChannels; ++i)
            if (!State().channels[static_cast<size_t>(i)].voice->IsPlaying())
            {
                channel = i;
                break;
            }
    }
    FModChannel* c = Channel(channel);
    if (!c) return -1;
    c->voice->Stop();
    c->sample = sample;
    // A new play always resets the volume, so SetVolume must be called after PlaySound to take
    // effect.
    c->volume = 100; // the sample's default volume: full
    // Published when first played (and after a change): a sample only loaded to be read, as the sound loader
    // reads one, is never copied for the mixer.
    if (!sample->published) Publish(*sample);
    c->voice->SetPcm(sample->published);
    c->voice->SetFrequency(sample->frequency);
    c->voice->SetLoopPoints(sample->loopStart, sample->loopEnd);
    ApplyChannelGain(*c);
    // Looping comes from the sample's mode at start; SetLoopMode can change it later for the
    // channel only.
    c->voice->Play((sample->mode & FSOUND_LOOP_NORMAL) != 0);
    return channel;
}

FBOOL StopSound(int channel)
{
    Guard lock(State().mutex);
    FModChannel* c = Channel(channel);
    if (!c) return 0;
    c->voice->Stop();
    return 1;
}

// The raw value is stored unclamped; the clamp happens only when the gain is computed.
FBOOL SetVolume(int channel, int volume)
{
    Guard lock(State().mutex);
    FModChannel* c = Channel(channel);
    if (!c) return 0;
    c->volume = volume;
    ApplyChannelGain(*c);
    return 1;
}

FBOOL SetPaused(int channel, FBOOL paused)
{
    Guard lock(State().mutex);
    FModChannel* c = Channel(channel);
    if (!c) return 0;
    c->voice->SetPaused(paused != 0);
    return 1;
}

FBOOL SetLoopMode(int channel, unsigned int mode)
{
    Guard lock(State().mutex);
    FModChannel* c = Channel(channel);
    if (!c) return 0;
    c->voice->SetLooping((mode & FSOUND_LOOP_NORMAL) != 0);
    return 1;
}

// A paused channel also counts as playing.
FBOOL IsPlaying(int channel)
{
    Guard lock(State().mutex);
    FModChannel* c = Channel(channel);
    return c && (c->voice->IsPlaying() || c->voice->IsPaused()) ? 1 : 0;
}

// Streams are not supported: opening gives null, closing fails and playing returns -1.
FSOUND_STREAM* StreamOpenFile(const char*, unsigned int, int)
{
    return nullptr;
}
FBOOL StreamClose(FSOUND_STREAM*)
{
    return 0;
}
int StreamPlay(int, FSOUND_STREAM*)
{
    return -1;
}

// Songs: tracker modules in any format the module library reads; Ogg Vorbis, WAV and MP3 files (by their
// extension) play as songs of one order.
FMUSIC_MODULE* LoadSong(const char* name)
{
    Guard lock(State().mutex);
    if (!State().engine || !name) return nullptr;
    const std::string ext = FileExtension(name);
    auto music = ext == "ogg" || ext == "wav" || ext == "mp3" ? MusicChannel::Open(State().engine, name)
                                                              : MusicChannel::OpenModule(State().engine, name);
    if (!music) return nullptr;
    auto* song = new FMUSIC_MODULE();
    song->music = std::move(music);
    song->music->SetLooping(true);
    State().songs.insert(song);
    return song;
}

// Looping is reapplied from the stored flag on every play.
FBOOL PlaySong(FMUSIC_MODULE* m)
{
    Guard lock(State().mutex);
    if (!KnownSong(m)) return 0;
    m->music->SetLooping(m->looping);
    // A song starts from its beginning (a module's restart alone would keep its order).
    if (m->music->IsModule()) m->music->SeekFrame(0);
    m->music->Play(true);
    return 1;
}

// Stops playback but keeps the handle known, so PlaySong can start it again.
FBOOL StopSong(FMUSIC_MODULE* m)
{
    Guard lock(State().mutex);
    if (!KnownSong(m)) return 0;
    m->music->Stop();
    return 1;
}

// The song stops and is gone: its handle is unknown from here on.
FBOOL FreeSong(FMUSIC_MODULE* m)
{
    Guard lock(State().mutex);
    if (!KnownSong(m)) return 0;
    m->music->Stop();
    State().songs.erase(m);
    delete m;
    return 1;
}

FBOOL SetLooping(FMUSIC_MODULE* m, FBOOL looping)
{
    Guard lock(State().mutex);
    if (!KnownSong(m)) return 0;
    // Callers pass the loop-mode values: 2 loops, 1 (like 0) does not.
    m->looping = looping == 2;
    m->music->SetLooping(m->looping);
    return 1;
}

// A module seeks to the start of the given order; any other song accepts only order 0, which
// rewinds it.
FBOOL SetOrder(FMUSIC_MODULE* m, int order)
{
    Guard lock(State().mutex);
    if (!KnownSong(m)) return 0;
    if (m->music->IsModule()) return m->music->SeekOrder(order, 0) ? 1 : 0;
    return order == 0 && m->music->SeekFrame(0) ? 1 : 0;
}

// Pause and resume act only from particular activity states; in any other state nothing changes,
// yet a known song still returns 1.
FBOOL SetSongPaused(FMUSIC_MODULE* m, FBOOL paused)
{
    Guard lock(State().mutex);
    if (!KnownSong(m)) return 0;
    if (paused)
    {
        if (m->music->Activity() == 1) m->music->Pause();
    }
    else if (m->music->Activity() == 3)
        m->music->Play(false);
    return 1;
}

// E.g. 130 is clamped to 100, giving gain 1.0; -5 gives 0.
FBOOL SetMasterVolume(FMUSIC_MODULE* m, int volume)
{
    Guard lock(State().mutex);
    if (!KnownSong(m)) return 0;
    m->volume = std::clamp(volume, 0, 100);
    m->music->SetGain(static_cast<float>(m->volume) / 100.0f);
    return 1;
}

// Any nonzero activity, paused included, counts as playing.
FBOOL SongIsPlaying(FMUSIC_MODULE* m)
{
    Guard lock(State().mutex);
    return KnownSong(m) && m->music->Activity() != 0 ? 1 : 0;
}

} // namespace

// The stored song volume as a gain in 0..1, or 0 for an unknown handle.
float FModSongGain(FMUSIC_MODULE* module)
{
    Guard lock(State().mutex);
    return KnownSong(module) ? static_cast<float>(module->volume) / 100.0f : 0.0f;
}

// Binds each entry point to its decorated export name; the number after @ is the byte count of the
// arguments, e.g. seven 4-byte arguments give Sample_Lock@28.
void RegisterFModModule()
{
    Platform::RegisterModule(
        "fmod.dll",
        {
            {"_FSOUND_SetBufferSize@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_SetBufferSize, &SetBufferSize)},
            {"_FSOUND_SetHWND@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_SetHWND, &SetHWND)},
            {"_FSOUND_Init@12", Platform::Entry(&FMOD_INSTANCE::FSOUND_Init, &Init)},
            {"_FSOUND_Close@0", Platform::Entry(&FMOD_INSTANCE::FSOUND_Close, &Close)},
            {"_FSOUND_Sample_Load@16", Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_Load, &SampleLoad)},
            {"_FSOUND_Sample_Alloc@28", Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_Alloc, &SampleAlloc)},
            {"_FSOUND_Sample_Free@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_Free, &SampleFree)},
            {"_FSOUND_Sample_Lock@28", Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_Lock, &SampleLock)},
            {"_FSOUND_Sample_Unlock@20", Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_Unlock, &SampleUnlock)},
            {"_FSOUND_Sample_SetLoopPoints@12",
             Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_SetLoopPoints, &SampleSetLoopPoints)},
            {"_FSOUND_Sample_GetLength@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_GetLength, &SampleGetLength)},
            {"_FSOUND_Sample_GetDefaults@20",
             Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_GetDefaults, &SampleGetDefaults)},
            {"_FSOUND_Sample_GetMode@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_Sample_GetMode, &SampleGetMode)},
            {"_FSOUND_PlaySound@8", Platform::Entry(&FMOD_INSTANCE::FSOUND_PlaySound, &PlaySound)},
            {"_FSOUND_StopSound@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_StopSound, &StopSound)},
            {"_FSOUND_SetVolume@8", Platform::Entry(&FMOD_INSTANCE::FSOUND_SetVolume, &SetVolume)},
            {"_FSOUND_SetPaused@8", Platform::Entry(&FMOD_INSTANCE::FSOUND_SetPaused, &SetPaused)},
            {"_FSOUND_SetLoopMode@8", Platform::Entry(&FMOD_INSTANCE::FSOUND_SetLoopMode, &SetLoopMode)},
            {"_FSOUND_IsPlaying@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_IsPlaying, &IsPlaying)},
            {"_FSOUND_Stream_OpenFile@12", Platform::Entry(&FMOD_INSTANCE::FSOUND_Stream_OpenFile, &StreamOpenFile)},
            {"_FSOUND_Stream_Close@4", Platform::Entry(&FMOD_INSTANCE::FSOUND_Stream_Close, &StreamClose)},
            {"_FSOUND_Stream_Play@8", Platform::Entry(&FMOD_INSTANCE::FSOUND_Stream_Play, &StreamPlay)},
            {"_FMUSIC_LoadSong@4", Platform::Entry(&FMOD_INSTANCE::FMUSIC_LoadSong, &LoadSong)},
            {"_FMUSIC_PlaySong@4", Platform::Entry(&FMOD_INSTANCE::FMUSIC_PlaySong, &PlaySong)},
            {"_FMUSIC_StopSong@4", Platform::Entry(&FMOD_INSTANCE::FMUSIC_StopSong, &StopSong)},
            {"_FMUSIC_SetLooping@8", Platform::Entry(&FMOD_INSTANCE::FMUSIC_SetLooping, &SetLooping)},
            {"_FMUSIC_SetOrder@8", Platform::Entry(&FMOD_INSTANCE::FMUSIC_SetOrder, &SetOrder)},
            {"_FMUSIC_SetPaused@8", Platform::Entry(&FMOD_INSTANCE::FMUSIC_SetPaused, &SetSongPaused)},
            {"_FMUSIC_SetMasterVolume@8", Platform::Entry(&FMOD_INSTANCE::FMUSIC_SetMasterVolume, &SetMasterVolume)},
            {"_FMUSIC_IsPlaying@4", Platform::Entry(&FMOD_INSTANCE::FMUSIC_IsPlaying, &SongIsPlaying)},
            {"_FMUSIC_FreeSong@4", Platform::Entry(&FMOD_INSTANCE::FMUSIC_FreeSong, &FreeSong)},
        });
}

} // namespace Zest
