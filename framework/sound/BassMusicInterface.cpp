// Music over the stream music library: loading, playing, fading and the library-wide volume.
#include "sound/BassMusicInterface.h"

#include "base/Common.h"
#include "data/PakInterface.h"
#include "sound/MusicChannel.h"
#include "sound/SystemVolume.h"

namespace Zest
{

namespace
{
// These are extra play flags for modules, added only for the newer generation. The first is added
// by PlayMusic, the second by FadeIn.
constexpr DWORD kModulePositionFlags = 0x8200;
constexpr DWORD kModuleRampFlag = 0x200;
} // namespace

BassMusicInterface::BassMusicInterface(Platform::HWND window)
{
    // This shares the library's single instance. The destructor's FreeBassDLL matches this call.
    mBass = LoadBassDLL();
    // The wave-out volume is put back after initialising, so that the library cannot change it.
    HMIXER mixer = nullptr;
    MIXERCONTROL control;
    // The wave-out volume is read before the library is initialised, so it can be written back
    // afterwards.
    const uint32_t volume = OpenWaveOutControl(mixer, control) ? GetMixerValue(mixer, control) : 0;
    if (mBass->newer)
    {
        // The newer init takes an extra argument, passed as null here. BASS_CONFIG_BUFFER (option
        // 0) is then set to 2000.
        mBass->BASS_Init(1, 44100, 0, window, nullptr);
        mBass->BASS_SetConfig(0, 2000);
    }
    else
        mBass->BASS_InitOld(-1, 44100, 0, window);
    SetMixerValue(mixer, control, volume);
    // Output starts only after the volume has been restored. The mixer is closed last.
    mBass->BASS_Start();
    mixerClose(mixer);
}

BassMusicInterface::~BassMusicInterface()
{
    // Output stops, then the library state is freed, then this user's reference is dropped. The
    // map is emptied after the library is gone.
    mBass->BASS_Stop();
    mBass->BASS_Free();
    FreeBassDLL();
    mMusicMap.clear();
}

// The song's volume is sent in hundredths: 0.75 becomes 75. The flag is cleared on every send, so
// it always matches the library.
void BassMusicInterface::SendVolume(MusicInfo& info)
{
    // Setting the attribute also ends steps on the clock.
    mBass->BASS_ChannelSetAttributes(info.Channel(), -1, static_cast<int>(info.volume * 100), -101);
    info.onClock = false;
}

bool BassMusicInterface::LoadMusic(int id, const std::string& fileName)
{
    HMUSIC module = 0;
    HSTREAM stream = 0;
    // The extension picks the path: wav, ogg and mp3 files become streams, and any other name is
    // tried as a module.
    const std::string ext = FileExtension(fileName);
    if (ext == "wav" || ext == "ogg" || ext == "mp3")
        stream = mBass->BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, 0);
    else
    {
        // The file must open through the pack layer. If it does not, this returns false before the
        // library is asked to load anything.
        if (!PakOpenFile(fileName, "rb")) return false;
        module = mBass->newer ? mBass->BASS_MusicLoad(0, fileName.c_str(), 0, 0, 0x204, 0)
                              : mBass->BASS_MusicLoadOld(0, fileName.c_str(), 0, 0, 4);
    }
    // Both handles zero means the library rejected the file.
    if (module == 0 && stream == 0) return false;
    if (mMusicMap.count(id))
    {
        // The id keeps the song it has; the new one, loaded fine, is let go rather than leaked.
        if (stream) mBass->BASS_StreamFree(stream);
        if (module) mBass->BASS_MusicFree(module);
        // This reports success even though the id keeps its earlier song.
        return true;
    }
    // A new entry starts from MusicInfo's defaults, with no fade and not on the clock.
    MusicInfo& info = mMusicMap[id];
    info.module = module;
    info.stream = stream;
    return true;
}

// The channel is stopped, set to the given order position, given its flags, and played without
// restart, so the position just set is kept.
void BassMusicInterface::StartModule(DWORD module, int order, DWORD flags)
{
    mBass->BASS_ChannelStop(module);
    // The high 32 bits are all ones, then 0x8000 sits in bits 16 to 31, and the order fills the
    // low 16 bits. Order 3 gives 0xFFFFFFFF80000003, and order -1 keeps only 0xFFFF.
    const QWORD position =
        (static_cast<QWORD>(0xFFFFFFFFu) << 32) | (0x8000u << 16) | (static_cast<DWORD>(order) & 0xFFFF);
    mBass->BASS_ChannelSetPosition(module, position);
    mBass->BASS_ChannelSetFlags(module, flags);
    mBass->BASS_ChannelPlay(module, 0);
}

// The flags are set before play, so looping takes effect from the start.
void BassMusicInterface::StartStream(DWORD stream, int offset, DWORD flags)
{
    mBass->BASS_ChannelSetFlags(stream, flags);
    // An offset of -1 plays without restart, continuing from the current position. Any other
    // offset restarts, and a positive one then seeks: offset 0 restarts with no seek, while 5000
    // restarts and then moves to byte 5000.
    mBass->BASS_ChannelPlay(stream, offset != -1 ? 1 : 0);
    if (offset > 0) mBass->BASS_ChannelSetPosition(stream, static_cast<QWORD>(offset));
}

// An unknown id is ignored. The song starts at its full maxVolume with any fade cleared, and
// noLoop both drops the loop flag and marks the song to stop once silent.
void BassMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    MusicInfo& info = it->second;
    info.volume = info.maxVolume;
    info.fadeStep = 0;
    info.stopWhenSilent = noLoop;
    SendVolume(info);
    const DWORD flags = noLoop ? 0 : BASS_SAMPLE_LOOP;
    // The channel is stopped before it is restarted, so a song already playing starts over rather
    // than stacking.
    mBass->BASS_ChannelStop(info.Channel());
    if (info.module)
        StartModule(info.module, offset, flags | (mBass->newer ? kModulePositionFlags : 0));
    else
        StartStream(info.stream, offset, flags);
}

void BassMusicInterface::StopMusic(int id)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    // The recorded volume drops to 0 along with the channel.
    it->second.volume = 0;
    mBass->BASS_ChannelStop(it->second.Channel());
}

void BassMusicInterface::PauseMusic(int id)
{
    auto it = mMusicMap.find(id);
    if (it != mMusicMap.end()) mBass->BASS_ChannelPause(it->second.Channel());
}

void BassMusicInterface::ResumeMusic(int id)
{
    auto it = mMusicMap.find(id);
    // Play without restart continues from the point where the channel was paused.
    if (it != mMusicMap.end()) mBass->BASS_ChannelPlay(it->second.Channel(), 0);
}

void BassMusicInterface::StopAllMusic()
{
    for (auto& [id, info] : mMusicMap)
    {
        info.volume = 0;
        mBass->BASS_ChannelStop(info.Channel());
    }
}

void BassMusicInterface::UnloadMusic(int id)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    // StopMusic does not erase the entry, so the iterator stays valid for the frees and the erase
    // that follow.
    StopMusic(id);
    if (it->second.stream) mBass->BASS_StreamFree(it->second.stream);
    if (it->second.module) mBass->BASS_MusicFree(it->second.module);
    mMusicMap.erase(it);
}

void BassMusicInterface::UnloadAllMusic()
{
    // Every channel is stopped before any handle is freed.
    StopAllMusic();
    for (auto& [id, info] : mMusicMap)
    {
        if (info.stream) mBass->BASS_StreamFree(info.stream);
        if (info.module) mBass->BASS_MusicFree(info.module);
    }
    mMusicMap.clear();
}

void BassMusicInterface::PauseAllMusic()
{
    // Only channels that are playing now get paused. ResumeAllMusic later resumes paused channels,
    // which includes any paused earlier by PauseMusic.
    for (auto& [id, info] : mMusicMap)
        if (mBass->BASS_ChannelIsActive(info.Channel()) == BASS_ACTIVE_PLAYING)
            mBass->BASS_ChannelPause(info.Channel());
}

void BassMusicInterface::ResumeAllMusic()
{
    for (auto& [id, info] : mMusicMap)
        if (mBass->BASS_ChannelIsActive(info.Channel()) == BASS_ACTIVE_PAUSED)
            mBass->BASS_ChannelPlay(info.Channel(), 0);
}

void BassMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    MusicInfo& info = it->second;
    // The volume is not reset. The positive step moves the song up from its current volume, one
    // step on each Update.
    info.fadeStep = speed;
    info.stopWhenSilent = noLoop;
    mBass->BASS_ChannelStop(info.Channel());
    SendVolume(info);
    const DWORD flags = noLoop ? 0 : BASS_SAMPLE_LOOP;
    if (info.module)
    {
        // A module with offset -1 plays with restart and keeps its existing flags. Any other
        // offset goes through StartModule with fresh flags.
        if (offset == -1)
            mBass->BASS_ChannelPlay(info.module, 1);
        else
            StartModule(info.module, offset, flags | (mBass->newer ? kModuleRampFlag : 0));
    }
    else
        StartStream(info.stream, offset, flags);
}

void BassMusicInterface::FadeOut(int id, bool stopWhenSilent, double speed)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    // A fade running on the clock stops where it stands; the updates run the new one.
    if (it->second.onClock) SendVolume(it->second);
    // A song that is already silent gets no fade step. The stop-when-silent choice is recorded
    // either way.
    if (it->second.volume != 0) it->second.fadeStep = -speed;
    it->second.stopWhenSilent = stopWhenSilent;
}

void BassMusicInterface::FadeOutAll(bool stopWhenSilent, double speed)
{
    for (auto& [id, info] : mMusicMap)
    {
        if (info.onClock) SendVolume(info);
        // Unlike FadeOut, every song gets the step here, even one that is already silent.
        info.fadeStep = -speed;
        info.stopWhenSilent = stopWhenSilent;
    }
}

void BassMusicInterface::SetSongVolume(int id, double volume)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    // The new volume is sent as given. It is not held to maxVolume here.
    it->second.volume = volume;
    SendVolume(it->second);
}

void BassMusicInterface::SetSongMaxVolume(int id, double volume)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    it->second.maxVolume = volume;
    // The current volume is lowered to the new maximum if it is above it: volume 0.8 with a
    // maximum of 0.5 becomes 0.5, while 0.3 stays 0.3.
    it->second.volume = std::min(it->second.volume, volume);
    SendVolume(it->second);
}

bool BassMusicInterface::IsPlaying(int id)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return false;
    // A paused channel counts as not playing.
    return mBass->BASS_ChannelIsActive(it->second.Channel()) == BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume)
{
    if (mBass->newer)
    {
        // In the newer generation both global config volumes take hundredths: 0.6 becomes 60 for
        // modules and for streams.
        mBass->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, static_cast<DWORD>(volume * 100));
        mBass->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<DWORD>(volume * 100));
    }
    else
    {
        // In the older generation the volume is scaled by mMaxMusicVolume: 0.5 times 40 gives 20,
        // passed for all three volumes.
        const int v = static_cast<int>(volume * mMaxMusicVolume);
        mBass->BASS_SetGlobalVolumes(v, v, v);
    }
}

void BassMusicInterface::SetMusicAmplify(int id, double amplify)
{
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end()) return;
    // The amplification is sent in hundredths: 0.5 becomes 50.
    mBass->BASS_MusicSetAttribute(it->second.Channel(), BASS_MUSIC_ATTRIB_AMPLIFY, static_cast<DWORD>(amplify * 100));
}

void BassMusicInterface::Update()
{
    for (auto& [id, info] : mMusicMap)
    {
        // Advance moves each song's fade by one step and reports what happened to it.
        const MusicFade::Step step = info.Advance();
        if (step == MusicFade::Step::None) continue;
        // On the clock the library has set this step's volume already; the last step is set here all the same.
        if (step == MusicFade::Step::Moved && info.onClock && info.fadeStep != 0) continue;
        // A finished fade stops its channel, and the final volume is still sent below.
        if (step == MusicFade::Step::Stop) mBass->BASS_ChannelStop(info.Channel());
        SendVolume(info);
    }
}

bool BassMusicInterface::FadeOnClock(uint32_t baseMs, double sinceMs, double stepMs)
{
    // Without the optional entry this returns false, so the caller keeps running fades on its own
    // updates.
    if (!mBass->ChannelVolumeSteps) return false;
    for (auto& [id, info] : mMusicMap)
    {
        // Only songs that are fading are handed to the clock.
        if (info.fadeStep == 0) continue;
        BassVolumeSteps steps;
        steps.baseMs = baseMs;
        steps.sinceMs = sinceMs;
        steps.stepMs = stepMs;
        // Only the MusicFade part of the song is copied into the steps.
        steps.fade = info;
        // The flag follows the library's answer, so a channel it refused stays on the
        // application's updates.
        info.onClock = mBass->ChannelVolumeSteps(info.Channel(), &steps) != 0;
    }
    return true;
}

void BassMusicInterface::EndFadeOnClock()
{
    for (auto& [id, info] : mMusicMap)
        if (info.onClock) SendVolume(info);
}

} // namespace Zest
