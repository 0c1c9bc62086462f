// Music over the sample-and-channel music library, with its plain decoded-sample cache.
#include "sound/FModMusicInterface.h"

#include <cstring>

#include "base/Common.h"
#include "platform/FileTime.h"
#include "platform/Files.h"
#include "sound/SoundReaders.h"

namespace Zest
{

// Each interface counts as one user of the shared library; the window argument is not used.
FModMusicInterface::FModMusicInterface(Platform::HWND)
{
    mFMod = LoadFModDLL();
}

FModMusicInterface::~FModMusicInterface()
{
    // This interface's share of the library is given up before the map is cleared.
    FreeFModDLL();
    mMusicMap.clear();
}

// Songs take their level as master volume, and samples take it on the channel numbered by their
// id. The level is the entry's volume × the interface volume × a per-kind scale, truncated to int,
// so a product of 50.7 is sent as 50.
void FModMusicInterface::SendVolume(int id, const FModMusicInfo& info)
{
    if (info.module)
        mFMod->FMUSIC_SetMasterVolume(info.module, static_cast<int>(info.volume * mMusicVolume * mModuleVolumeScale));
    else
        mFMod->FSOUND_SetVolume(id, static_cast<int>(info.volume * mMusicVolume * mSampleVolumeScale));
}

bool FModMusicInterface::LoadMusic(int id, const std::string& fileName)
{
    FMUSIC_MODULE* module = mFMod->FMUSIC_LoadSong(fileName.c_str());
    // A song that fails to load leaves the map untouched.
    if (!module) return false;
    if (mMusicMap.count(id))
    {
        // The id keeps its song; the new one, loaded fine, is let go rather than left playing nowhere (a library
        // without the entry keeps it, unplayed).
        if (mFMod->FMUSIC_FreeSong) mFMod->FMUSIC_FreeSong(module);
        return true;
    }
    // operator[] creates the entry, so its other fields keep their defaults.
    mMusicMap[id].module = module;
    return true;
}

// Decodes `name` + ".ogg" and keeps a plain WAV copy of it in the sound cache folder under the
// file's base name, so later loads can read the WAV instead of decoding again.
FSOUND_SAMPLE* FModMusicInterface::LoadCachedSample(const std::string& name)
{
    const std::string cache = SoundCacheFolder() + GetFileBaseName(name) + ".wav";
    MakeDirectories(GetFileDir(cache));
    const std::string source = name + ".ogg";
    // A cache file older than its source is stale; the source's time may come from the pack.
    const uint64_t cacheTime = Platform::FileWriteTime(cache);
    // A missing cache file reads as time 0 and is skipped. A cache file that fails to load falls
    // through to the source.
    if (cacheTime != 0 && SoundSourceTime(source) <= cacheTime)
        if (FSOUND_SAMPLE* sample = mFMod->FSOUND_Sample_Load(FSOUND_FREE, cache.c_str(), 0, 0)) return sample;
    FSOUND_SAMPLE* sample = mFMod->FSOUND_Sample_Load(FSOUND_FREE, source.c_str(), 0, 0);
    if (!sample) return nullptr;
    SoundData data;
    // The cache is written only when the decoded PCM can be read back; either way the sample
    // decoded from the source is returned.
    if (FModSampleData(*mFMod, sample, data))
    {
        const std::vector<uint8_t> file = BuildPlainWav(data);
        Platform::WriteFileAtomically(cache, file.data(), file.size());
    }
    return sample;
}

bool FModMusicInterface::LoadSample(int id, const std::string& name, bool loop)
{
    // Unlike LoadMusic, an id already in the map takes the new sample.
    FSOUND_SAMPLE* sample = LoadCachedSample(name);
    if (!sample) return false;
    FModMusicInfo& info = mMusicMap[id];
    info.sample = sample;
    info.loop = loop;
    return true;
}

// Joins an intro and a loop into one new sample that loops over the loop part only, so the intro
// is heard once.
bool FModMusicInterface::LoadLoopedSample(int id, const std::string& intro, const std::string& loop, bool loopFlag)
{
    FSOUND_SAMPLE* introSample = LoadCachedSample(intro);
    FSOUND_SAMPLE* loopSample = LoadCachedSample(loop);
    // Both parts are freed on every path; only the joined sample outlives this call.
    auto freeBoth = [&]
    {
        if (introSample) mFMod->FSOUND_Sample_Free(introSample);
        if (loopSample) mFMod->FSOUND_Sample_Free(loopSample);
    };
    if (!introSample || !loopSample)
    {
        freeBoth();
        return false;
    }
    int introFrequency = 0, loopFrequency = 0;
    mFMod->FSOUND_Sample_GetDefaults(introSample, &introFrequency, nullptr, nullptr, nullptr);
    mFMod->FSOUND_Sample_GetDefaults(loopSample, &loopFrequency, nullptr, nullptr, nullptr);
    const unsigned int introMode = mFMod->FSOUND_Sample_GetMode(introSample);
    // The parts must match in frequency and in mode bits, because the joined sample takes the
    // intro's.
    if (introFrequency != loopFrequency || introMode != mFMod->FSOUND_Sample_GetMode(loopSample))
    {
        freeBoth();
        return false;
    }
    const unsigned int introLength = mFMod->FSOUND_Sample_GetLength(introSample);
    const unsigned int loopLength = mFMod->FSOUND_Sample_GetLength(loopSample);
    // The length is in frames, so an intro of 1000 and a loop of 3000 give 4000.
    FSOUND_SAMPLE* joined = mFMod->FSOUND_Sample_Alloc(FSOUND_FREE, static_cast<int>(introLength + loopLength),
                                                       introMode | FSOUND_LOOP_NORMAL, introFrequency, 255, 128, 0);
    if (!joined)
    {
        freeBoth();
        return false;
    }
    // Bytes per frame come from the intro's mode: 16-bit stereo gives 2 × 2 = 4, and 8-bit mono
    // gives 1.
    const unsigned int bytesPerSample = ((introMode & FSOUND_MONO) ? 1 : 2) * ((introMode & FSOUND_8BITS) ? 1 : 2);
    void* j1 = nullptr;
    void* j2 = nullptr;
    unsigned int jn1 = 0, jn2 = 0;
    // Locks the whole joined buffer in bytes: (1000 + 3000) × 4 = 16000 in the example.
    if (mFMod->FSOUND_Sample_Lock(joined, 0, static_cast<int>((introLength + loopLength) * bytesPerSample), &j1, &j2,
                                  &jn1, &jn2))
    {
        auto copyInto = [&](FSOUND_SAMPLE* part, unsigned int length, unsigned int at)
        {
            void* p1 = nullptr;
            void* p2 = nullptr;
            unsigned int n1 = 0, n2 = 0;
            if (!mFMod->FSOUND_Sample_Lock(part, 0, static_cast<int>(length * bytesPerSample), &p1, &p2, &n1, &n2))
                return;
            // Copies the part's first region to byte offset `at`, cut to the room left in the
            // joined region. The loop part lands at 1000 × 4 = 4000 bytes.
            std::memcpy(static_cast<uint8_t*>(j1) + at, p1, std::min(n1, jn1 - at));
            mFMod->FSOUND_Sample_Unlock(part, p1, p2, n1, n2);
        };
        copyInto(introSample, introLength, 0);
        copyInto(loopSample, loopLength, introLength * bytesPerSample);
        mFMod->FSOUND_Sample_Unlock(joined, j1, j2, jn1, jn2);
    }
    freeBoth();
    // The loop runs from the end of the intro to the end of the joined sample (end exclusive).
    mFMod->FSOUND_Sample_SetLoopPoints(joined, static_cast<int>(introLength),
                                       static_cast<int>(introLength + loopLength));
    FModMusicInfo& info = mMusicMap[id];
    info.sample = joined;
    info.loop = loopFlag;
    return true;
}

void FModMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    FModMusicInfo& info = it->second;
    // Play starts at the entry's full volume, and any fade is cancelled.
    info.volume = info.maxVolume;
    info.fadeStep = 0;
    if (info.module)
    {
        SendVolume(id, info);
        mFMod->FMUSIC_SetLooping(info.module, noLoop ? 1 : 2);
        mFMod->FMUSIC_PlaySong(info.module);
        mFMod->FMUSIC_SetOrder(info.module, offset);
    }
    else
    {
        // Samples play on the channel numbered by the id, and the loop mode is set once play has
        // started.
        mFMod->FSOUND_PlaySound(id, info.sample);
        mFMod->FSOUND_SetLoopMode(id, info.loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
        SendVolume(id, info);
    }
}

void FModMusicInterface::StopInfo(int id, FModMusicInfo& info)
{
    // The volume drops to 0, so a later FadeIn climbs from silence.
    info.volume = 0;
    if (info.module)
        mFMod->FMUSIC_StopSong(info.module);
    else
        mFMod->FSOUND_StopSound(id);
}

void FModMusicInterface::StopMusic(int id)
{
    auto it = mMusicMap.find(id);
    if (it != mMusicMap.end()) StopInfo(id, it->second);
}

void FModMusicInterface::StopAllMusic()
{
    for (auto& [id, info] : mMusicMap) StopInfo(id, info);
}

void FModMusicInterface::PauseMusic(int id)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    if (it->second.module)
        mFMod->FMUSIC_SetPaused(it->second.module, 1);
    else
        mFMod->FSOUND_SetPaused(id, 1);
}

void FModMusicInterface::ResumeMusic(int id)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    if (it->second.module)
        mFMod->FMUSIC_SetPaused(it->second.module, 0);
    else
        mFMod->FSOUND_SetPaused(id, 0);
}

void FModMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    FModMusicInfo& info = it->second;
    // Unlike PlayMusic, the volume is kept and only the fade step is set, so Update raises it from
    // where it is. A song or sample that is already playing is not restarted, and an offset of -1
    // keeps the song's order.
    info.fadeStep = speed;
    if (info.module)
    {
        SendVolume(id, info);
        mFMod->FMUSIC_SetLooping(info.module, noLoop ? 1 : 2);
        if (!mFMod->FMUSIC_IsPlaying(info.module)) mFMod->FMUSIC_PlaySong(info.module);
        if (offset != -1) mFMod->FMUSIC_SetOrder(info.module, offset);
    }
    else
    {
        if (!mFMod->FSOUND_IsPlaying(id))
        {
            mFMod->FSOUND_PlaySound(id, info.sample);
            mFMod->FSOUND_SetLoopMode(id, info.loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
        }
        SendVolume(id, info);
    }
}

void FModMusicInterface::FadeOut(int id, bool stopWhenSilent, double speed)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    // This only marks the fade. Update lowers the volume step by step and, when asked to, stops
    // the entry once its Advance answers Stop.
    it->second.stopWhenSilent = stopWhenSilent;
    it->second.fadeStep = -speed;
}

void FModMusicInterface::FadeOutAll(bool stopWhenSilent, double speed)
{
    for (auto& [id, info] : mMusicMap)
    {
        info.stopWhenSilent = stopWhenSilent;
        info.fadeStep = -speed;
    }
}

void FModMusicInterface::SetSongVolume(int id, double volume)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    // The volume is set at once; a running fade goes on from this value at the next Update.
    it->second.volume = volume;
    SendVolume(id, it->second);
}

bool FModMusicInterface::IsPlaying(int id)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return false;
    if (it->second.module) return mFMod->FMUSIC_IsPlaying(it->second.module) != 0;
    return mFMod->FSOUND_IsPlaying(id) != 0;
}

void FModMusicInterface::SetVolume(double volume)
{
    mMusicVolume = volume;
    // Every entry is resent, because each level is scaled by the interface volume.
    for (auto& [id, info] : mMusicMap) SendVolume(id, info);
}

void FModMusicInterface::Update()
{
    for (auto& [id, info] : mMusicMap)
    {
        // The fade moves one step per call. Entries that answer None are left alone; on Stop the
        // song or channel is halted and the new volume is still sent.
        const MusicFade::Step step = info.Advance();
        if (step == MusicFade::Step::None) continue;
        if (step == MusicFade::Step::Stop)
        {
            if (info.module)
                mFMod->FMUSIC_StopSong(info.module);
            else
                mFMod->FSOUND_StopSound(id);
        }
        SendVolume(id, info);
    }
}

} // namespace Zest
