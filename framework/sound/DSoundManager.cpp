// The sound manager: ids, loading through the cache and the readers, instance slots and the volume rules.
#include "sound/DSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Common.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "sound/FModLibrary.h"
#include "sound/SystemVolume.h"

namespace Zest
{

namespace
{

// A missing or unopenable file fails here before the reader runs.
bool ReadWavFile(const std::string& name, SoundData& out)
{
    auto file = OpenPakSoundFile(name);
    return file && ReadWavSound(*file, out);
}
bool ReadOggFile(const std::string& name, SoundData& out)
{
    return ReadOggSound(OpenPakSoundFile(name), out);
}
bool ReadAuFile(const std::string& name, SoundData& out)
{
    auto file = OpenPakSoundFile(name);
    return file && ReadAuSound(*file, out);
}

// Ids run from 0 to kMaxSounds - 1, and each one indexes the per-sound arrays.
bool ValidId(int id)
{
    return id >= 0 && id < SoundManager::kMaxSounds;
}

// A name from the manifest with ".." in it could reach outside the cache folder: such a name is not cached.
bool ClimbsOut(const std::string& name)
{
    // Each '/'-separated segment is compared as a whole: "music/../x" matches on its second
    // segment, while "a..b" never matches.
    std::string n = NativeSoundPath(name);
    size_t start = 0;
    while (start <= n.size())
    {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        if (n.compare(start, end - start, "..") == 0) return true;
        // When the last segment ends at the string's end, start passes the size and the loop
        // stops. An empty name has one empty segment and gives false.
        start = end + 1;
    }
    return false;
}

} // namespace

std::string DSoundErrorName(HRESULT code)
{
    switch (code)
    {
    case DSERR_INVALIDPARAM:
        return "DSERR_INVALIDPARAM";
    case DSERR_OUTOFMEMORY:
        return "DSERR_OUTOFMEMORY";
    case DSERR_ALLOCATED:
        return "DSERR_ALLOCATED";
    case DSERR_UNINITIALIZED:
        return "DSERR_UNINITIALIZED";
    case DSERR_INVALIDCALL:
        return "DSERR_INVALIDCALL";
    default:
        // An unlisted code gives an empty name, which the instance constructor uses to skip the
        // message box.
        return std::string();
    }
}

// ---------------------------------------------------------------- instance

DSoundInstance::DSoundInstance(IDirectSoundBuffer* source, DSoundManager* owner) : mOwner(owner), mSourceBuffer(source)
{
    if (mSourceBuffer)
    {
        // Each instance plays a duplicate of the source buffer, so several instances of one sound
        // can play at once, each with its own volume, pan and pitch.
        const HRESULT result = mOwner->mDirectSound->DuplicateSoundBuffer(mSourceBuffer, &mSoundBuffer);
        if (result != DS_OK)
        {
            const std::string name = DSoundErrorName(result);
            if (!name.empty()) Platform::MessageBox(nullptr, name, "Hey", Platform::MB_OK);
            // The program cannot go on without its sounds: a failure, and the exit code says so.
            std::exit(1);
        }
        // The duplicate's starting frequency is the base from which AdjustPitch works.
        mSoundBuffer->GetFrequency(&mDefaultFrequency);
    }
    // With no buffer, as when there is no device, this and the other refresh calls do nothing.
    RefreshVolume();
}

DSoundInstance::~DSoundInstance()
{
    if (mSoundBuffer) mSoundBuffer->Release();
}

void DSoundInstance::Release()
{
    // The instance is only marked here. Its slot is reclaimed later by FindFreeChannel.
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    mBaseVolume = volume;
    RefreshVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    mBasePan = pan;
    RefreshPan();
}

void DSoundInstance::AdjustPitch(double steps)
{
    if (!mSoundBuffer) return;
    // Steps of 0 keep the default frequency. The result is held between 100 and 100000 before it
    // is set.
    double frequency = mDefaultFrequency * std::pow(1.0594630943592953, steps);
    frequency = std::clamp(frequency, 100.0, 100000.0);
    mSoundBuffer->SetFrequency(static_cast<uint32_t>(frequency));
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = volume;
    RefreshVolume();
}

void DSoundInstance::SetPan(int pan)
{
    mPan = pan;
    RefreshPan();
}

void DSoundInstance::RefreshVolume()
{
    // The three factors multiply before conversion: volume 0.5, base 1 and scale 1 give 0.5, which
    // maps to -605.
    if (mSoundBuffer) mSoundBuffer->SetVolume(DSoundManager::VolumeToDB(mVolume * mBaseVolume * mOwner->mVolumeScale));
}

void DSoundInstance::RefreshPan()
{
    // The instance pan and the per-sound base pan are added.
    if (mSoundBuffer) mSoundBuffer->SetPan(mPan + mBasePan);
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    // Stop runs first because it clears the auto-release flag, which is then set for this play.
    Stop();
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (!mSoundBuffer) return false;
    return mSoundBuffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0) == DS_OK;
}

void DSoundInstance::Stop()
{
    if (!mSoundBuffer) return;
    mSoundBuffer->Stop();
    // Rewinding to 0 makes the next Play start at the beginning.
    mSoundBuffer->SetCurrentPosition(0);
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying()
{
    // A buffer that was never played is never reported as playing.
    if (!mHasPlayed || !mSoundBuffer) return false;
    uint32_t status = 0;
    return mSoundBuffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING) != 0;
}

bool DSoundInstance::IsReleased()
{
    // An auto-release instance that has played and finished releases itself the first time it is
    // asked.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
    return mReleased;
}

double DSoundInstance::GetVolume()
{
    return mVolume;
}

// ---------------------------------------------------------------- manager

DSoundManager::DSoundManager(Platform::HWND window, bool useFMod) : mUseFMod(useFMod)
{
    // The per-sound volume defaults are set before the window check, so they hold even without a
    // device.
    mBaseVolumes.fill(1.0);
    // A null window leaves mDirectSound null, and Initialized reports false.
    if (window == nullptr) return;
    mDSoundModule = Platform::LoadLibrary("dsound.dll");
    auto* create = Platform::GetProcAddress<DirectSoundCreateSignature>(mDSoundModule, "DirectSoundCreate");
    // A missing entry or a failed create leaves the manager without a device. Sounds then load as
    // taken ids with nothing to play.
    if (!create || create(nullptr, &mDirectSound, nullptr) != DS_OK)
    {
        mDirectSound = nullptr;
        return;
    }
    if (mUseFMod)
    {
        FMOD_INSTANCE* fmod = LoadFModDLL();
        fmod->FSOUND_SetHWND(window);
        fmod->FSOUND_SetBufferSize(200);
        // The FMOD library is set up only when the device was created.
        fmod->FSOUND_Init(44100, 64, 2);
    }
    // Without priority level the primary buffer's format is not set: the manager falls back to
    // normal level and keeps the default format.
    if (mDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY) != DS_OK)
    {
        mDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL);
        return;
    }
    DSBUFFERDESC desc;
    desc.dwSize = 20;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (mDirectSound->CreateSoundBuffer(&desc, &mPrimaryBuffer, nullptr) == DS_OK)
    {
        // 44100 Hz stereo at 16 bits: a block is 2 times 2 = 4 bytes, and 44100 times 4 gives
        // 176400 bytes a second.
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 18};
        mPrimaryBuffer->SetFormat(&format);
    }
}

DSoundManager::~DSoundManager()
{
    // Playing duplicates go first, then their source buffers, then the primary buffer.
    ReleaseChannels();
    ReleaseSounds();
    if (mPrimaryBuffer) mPrimaryBuffer->Release();
    if (mDirectSound)
    {
        // FMOD closes before the device is released, and its library is freed after. The
        // DirectSound module is freed last, since the device's code lives in it.
        if (mUseFMod) GetFModInstance()->FSOUND_Close();
        mDirectSound->Release();
        if (mUseFMod) FreeFModDLL();
    }
    if (mDSoundModule) Platform::FreeLibrary(mDSoundModule);
}

bool DSoundManager::Initialized()
{
    return mDirectSound != nullptr;
}

int32_t DSoundManager::VolumeToDB(double volume)
{
    // Nothing (or less than nothing) is silence; the logarithm would give NaN.
    if (!(volume > 0)) return DSBVOLUME_MIN;
    // Volume 1 gives log10(10) - 1 = 0, so 0. Volume 0.5 gives (0.7404 - 1) * 2333, about -605.
    // The cast truncates toward zero.
    double db = (std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0;
    db = std::min(db, 0.0);
    const int32_t result = static_cast<int32_t>(db);
    // Results below -2000 become silence: volume 0.05 gives -1956 and stays, while 0.04 gives
    // -2021 and becomes DSBVOLUME_MIN.
    return result < -2000 ? DSBVOLUME_MIN : result;
}

int DSoundManager::GetFreeSoundId()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (int id = 0; id < kMaxSounds; ++id)
        if (!mSourceSounds[id] && !mTakenWithoutDevice[id]) return id;
    return -1;
}

int DSoundManager::GetNumSounds()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return static_cast<int>(std::count_if(mSourceSounds.begin(), mSourceSounds.end(), [](auto* b) { return b; }));
}

int DSoundManager::LoadSoundGetId(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Only ids that really hold a sound answer for their name: a failed load or a released sound keeps its
    // recorded name, and must not pass for the sound.
    for (int id = 0; id < kMaxSounds; ++id)
        if ((mSourceSounds[id] || mTakenWithoutDevice[id]) && mSourceFileNames[id] == name) return id;
    // Only the highest free id is tried. A failed load there gives -1, and no lower id is tried.
    for (int id = kMaxSounds - 1; id >= 0; --id)
        if (!mSourceSounds[id] && !mTakenWithoutDevice[id]) return LoadSound(id, name) ? id : -1;
    return -1;
}

void DSoundManager::ReleaseBufferLocked(int id)
{
    // The source buffer is released only if one is present, so this is also safe on an empty slot.
    if (mSourceSounds[id])
    {
        mSourceSounds[id]->Release();
        mSourceSounds[id] = nullptr;
    }
    mTakenWithoutDevice[id] = false;
}

void DSoundManager::ReleaseSound(int id)
{
    if (!ValidId(id)) return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ReleaseBufferLocked(id);
    // Only a single release forgets the name. ReleaseSounds keeps the names, which then never
    // match in LoadSoundGetId because their buffers are gone.
    mSourceFileNames[id].clear();
}

void DSoundManager::ReleaseSounds()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (int id = 0; id < kMaxSounds; ++id) ReleaseBufferLocked(id);
}

void DSoundManager::ReleaseChannels()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto& slot : mPlayingSounds) slot.reset();
}

bool DSoundManager::CreateBuffer(int id, const SoundData& data)
{
    return CreateBuffer(id, data, data.bytes.data(), data.bytes.size());
}

bool DSoundManager::CreateBuffer(int id, const SoundData& data, const uint8_t* bytes, size_t size)
{
    // The size is recorded before the buffer is created, so DataSize reports it even if creation
    // fails later.
    mSourceDataSizes[id] = static_cast<uint32_t>(size);
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<uint16_t>(data.channels);
    format.nSamplesPerSec = static_cast<uint32_t>(data.rate);
    // Stereo 16-bit gives a block of 4 bytes, and at 22050 Hz that is 88200 bytes a second.
    format.nBlockAlign = static_cast<uint16_t>(data.channels * data.bits / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    format.wBitsPerSample = static_cast<uint16_t>(data.bits);
    DSBUFFERDESC desc;
    desc.dwSize = 20;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                   DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = static_cast<uint32_t>(size);
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    if (mDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) return false;
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The whole buffer is locked, filled and unlocked outside the mutex. On any failure the new
    // buffer is released and the id's slot is left alone.
    if (buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0) != DS_OK)
    {
        buffer->Release();
        return false;
    }
    std::memcpy(p1, bytes, size);
    if (buffer->Unlock(p1, n1, p2, n2) != DS_OK)
    {
        buffer->Release();
        return false;
    }
    // Only the swap takes the lock: the id's old buffer is released and the filled one takes its
    // place.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ReleaseBufferLocked(id);
    mSourceSounds[id] = buffer;
    return true;
}

bool DSoundManager::LoadWithReader(int id, const std::string& fileName, bool (*reader)(const std::string&, SoundData&))
{
    // Decoding happens outside the lock, so the main thread keeps playing while the loading thread works.
    SoundData data;
    if (!reader(fileName, data)) return false;
    return CreateBuffer(id, data);
}

bool DSoundManager::LoadSound(int id, const std::string& fileName)
{
    if (!ValidId(id)) return false;
    // This returns before any name is recorded, so without a device LoadSoundGetId can match such
    // an id only by an earlier recorded name.
    if (!mDirectSound)
    {
        // No device: nothing to load, but the id counts as taken so that ids are handed out as with sound.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mTakenWithoutDevice[id] = true;
        return true;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        ReleaseBufferLocked(id);
        // The old buffer is released and the name recorded before loading. A failed load leaves
        // the id empty but named.
        mSourceFileNames[id] = fileName;
    }

    std::string cachePath;
    // Only relative names longer than two characters that do not climb out get a cache path:
    // "sounds/boom" maps to SoundCacheFolder() + NativeSoundPath("sounds/boom") + ".wav".
    if (fileName.size() > 2 && fileName[0] != '\\' && fileName[0] != '/' && fileName[1] != ':' && !ClimbsOut(fileName))
        cachePath = SoundCacheFolder() + NativeSoundPath(fileName) + ".wav";

    if (!cachePath.empty())
    {
        // A cached file wins over every source. When it is missing, its folder is made so that
        // WriteWAV can write there.
        if (LoadWithReader(id, cachePath, ReadWavFile)) return true;
        MakeDirectories(GetFileDir(cachePath));
    }
    // A plain .wav source loads directly and is never copied into the cache.
    if (LoadWithReader(id, fileName + ".wav", ReadWavFile)) return true;

    std::string source;
    if (mUseFMod)
    {
        FMOD_INSTANCE* fmod = GetFModInstance();
        const std::string mp3 = fileName + ".mp3";
        if (fmod && fmod->FSOUND_Sample_Load)
            if (FSOUND_SAMPLE* sample = fmod->FSOUND_Sample_Load(-1, mp3.c_str(), 0, 0))
            {
                // The decoded samples go from the library's sample straight into the sound buffer.
                if (UseFModSampleData(*fmod, sample,
                                      [&](const SoundData& format, const uint8_t* bytes, size_t size)
                                      { return CreateBuffer(id, format, bytes, size); }))
                    source = mp3;
                // The sample is freed whether or not its data reached a buffer.
                fmod->FSOUND_Sample_Free(sample);
            }
    }
    // Each later format is tried only while no earlier one has succeeded: mp3, then ogg, then au.
    if (source.empty() && LoadWithReader(id, fileName + ".ogg", ReadOggFile)) source = fileName + ".ogg";
    if (source.empty() && LoadWithReader(id, fileName + ".au", ReadAuFile)) source = fileName + ".au";
    if (source.empty()) return false;
    // A decoded source is written to the cache. An empty cache path makes WriteWAV return false,
    // so uncached names skip this.
    WriteWAV(cachePath, id, source);
    return true;
}

uint32_t DSoundManager::DataSize(int id)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // An invalid id reports 0.
    return ValidId(id) ? mSourceDataSizes[id] : 0;
}

int DSoundManager::OccupiedChannels()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return static_cast<int>(
        std::count_if(mPlayingSounds.begin(), mPlayingSounds.end(), [](const auto& s) { return s != nullptr; }));
}

bool DSoundManager::WriteWAV(const std::string& path, int id, const std::string& sourceName)
{
    if (path.empty() || !ValidId(id)) return false;
    PcmPtr pcm;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (!mSourceSounds[id]) return false;
        // The PCM pointer is taken under the lock, and the file is built after the lock is
        // released.
        pcm = mSourceSounds[id]->SharedPcm();
    }
    if (!pcm) return false;
    SoundData format;
    format.channels = pcm->channels;
    format.rate = pcm->rate;
    format.bits = pcm->bits;
    // The file image is made from the buffer's own PCM, which is shared and never changes once published.
    const std::vector<uint8_t> file =
        BuildCacheWav(format, pcm->bytes.data(), pcm->bytes.size(), sourceName, SoundSourceTime(sourceName));
    // Written whole to a temporary name and renamed: a crash never leaves half a cache file.
    return Platform::WriteFileAtomically(path, file.data(), file.size());
}

void DSoundManager::SetVolume(double volume)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Live instances get the new scale at once, and new ones take it in their constructor.
    mVolumeScale = volume;
    for (auto& slot : mPlayingSounds)
        if (slot) slot->RefreshVolume();
}

bool DSoundManager::SetBaseVolume(int id, double factor)
{
    if (!ValidId(id)) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Only instances created after this call take the new factor. Existing ones keep their base
    // volume.
    mBaseVolumes[id] = factor;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan)
{
    if (!ValidId(id)) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mBasePans[id] = pan;
    return true;
}

int DSoundManager::FindFreeChannel()
{
    const uint32_t now = Platform::GetTickCount();
    // The unsigned difference survives the tick count wrapping around. At most once a second,
    // every released slot is emptied.
    if (now - mLastReleaseTick > 1000)
    {
        for (auto& slot : mPlayingSounds)
            if (slot && slot->IsReleased()) slot.reset();
        mLastReleaseTick = now;
    }
    for (int i = 0; i < kMaxChannels; ++i)
    {
        // Otherwise the first empty slot is chosen, or the first whose instance reports released.
        if (!mPlayingSounds[i]) return i;
        if (mPlayingSounds[i]->IsReleased())
        {
            mPlayingSounds[i].reset();
            return i;
        }
    }
    return -1;
}

SoundInstance* DSoundManager::GetSoundInstance(int id)
{
    if (!ValidId(id)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A slot is found before the sound is checked, so a released slot may be emptied even when
    // this then returns null.
    const int channel = FindFreeChannel();
    if (channel < 0) return nullptr;
    // Without a device the id needs no buffer: the instance has a null buffer, and its Play
    // returns false.
    if (mDirectSound && !mSourceSounds[id]) return nullptr;
    auto instance = std::make_unique<DSoundInstance>(mSourceSounds[id], this);
    // Base pan and base volume come from the per-sound settings at the time the instance is
    // created.
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    mPlayingSounds[channel] = std::move(instance);
    return mPlayingSounds[channel].get();
}

double DSoundManager::GetMasterVolume()
{
    HMIXER mixer = nullptr;
    MIXERCONTROL control;
    if (!OpenWaveOutControl(mixer, control)) return 0.0;
    const uint32_t value = GetMixerValue(mixer, control);
    mixerClose(mixer);
    // The mixer's 0 to 65535 range maps to 0 to 1: 32768 gives about 0.5.
    return value / 65535.0;
}

void DSoundManager::SetMasterVolume(double volume)
{
    HMIXER mixer = nullptr;
    MIXERCONTROL control;
    if (!OpenWaveOutControl(mixer, control)) return;
    // The volume is held to 0 to 1 first: 0.5 times 65535 truncates to 32767.
    SetMixerValue(mixer, control, static_cast<uint32_t>(std::clamp(volume, 0.0, 1.0) * 65535));
    mixerClose(mixer);
}

void DSoundManager::SetCooperativeWindow(Platform::HWND window, bool)
{
    // The second argument is ignored, and the level is always set to normal.
    if (mDirectSound) mDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL);
}

void DSoundManager::StopAllSounds()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto& slot : mPlayingSounds)
    {
        if (!slot) continue;
        // Stopping clears the auto-release flag; keep it, so finished one-shots are still reclaimed.
        const bool autoRelease = slot->mAutoRelease;
        slot->Stop();
        slot->mAutoRelease = autoRelease;
    }
}

} // namespace Zest
