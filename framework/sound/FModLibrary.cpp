// Reaching the sample-and-channel music library through the module table, shared by reference count.
#include "sound/FModLibrary.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/MessageBox.h"

namespace Zest
{

namespace
{
// Loads minus frees across every caller; FreeFModDLL deletes the shared instance once this reaches
// zero or below, and then resets it to 0.
std::atomic<int> gUsers{0};
// The one shared instance: null until the first LoadFModDLL and again after the last FreeFModDLL.
FMOD_INSTANCE* gInstance = nullptr;

// Fills `pointer` with the named entry of the loaded module, its type taken from the field it is
// given. A name that cannot be found ends the program after a message box that names it, so once
// LoadFModDLL returns, every required pointer is set.
template <typename Signature>
void Lookup(FMOD_INSTANCE& fmod, Signature*& pointer, const char* name)
{
    if (Platform::GetProcAddress(fmod.module, name, pointer)) return;
    Platform::MessageBox(nullptr, std::string("\"") + name + "\" function not found in fmod.dll", "Error",
                         Platform::MB_OK | Platform::MB_ICONERROR);
    std::exit(1);
}

// An entry a library may lack: the pointer stays null and callers skip what it would do.
template <typename Signature>
void Optional(FMOD_INSTANCE& fmod, Signature*& pointer, const char* name)
{
    // The result is ignored: a missing entry leaves the pointer at the null it was initialised to.
    Platform::GetProcAddress(fmod.module, name, pointer);
}
} // namespace

FMOD_INSTANCE::~FMOD_INSTANCE()
{
    // The module is freed only when one was loaded.
    if (module) Platform::FreeLibrary(module);
}

FMOD_INSTANCE* LoadFModDLL()
{
    // The count goes up before the check, so a second call returns the same instance with the
    // count at 2, and two FreeFModDLL calls are needed before it is deleted.
    ++gUsers;
    if (gInstance) return gInstance;
    auto* fmod = new FMOD_INSTANCE();
    fmod->module = Platform::LoadLibrary("fmod.dll");
    if (!fmod->module)
    {
        Platform::MessageBox(nullptr, "Can't find fmod.dll.", "Error", Platform::MB_OK | Platform::MB_ICONERROR);
        std::exit(1);
    }
    // The names use the decorated stdcall form, an underscore, then @ and the argument bytes:
    // _FSOUND_Init@12 takes three 4-byte arguments.
    Lookup(*fmod, fmod->FSOUND_SetBufferSize, "_FSOUND_SetBufferSize@4");
    Lookup(*fmod, fmod->FSOUND_SetHWND, "_FSOUND_SetHWND@4");
    Lookup(*fmod, fmod->FSOUND_Init, "_FSOUND_Init@12");
    Lookup(*fmod, fmod->FSOUND_Close, "_FSOUND_Close@0");
    Lookup(*fmod, fmod->FSOUND_Sample_Load, "_FSOUND_Sample_Load@16");
    Lookup(*fmod, fmod->FSOUND_Sample_Alloc, "_FSOUND_Sample_Alloc@28");
    Lookup(*fmod, fmod->FSOUND_Sample_Free, "_FSOUND_Sample_Free@4");
    Lookup(*fmod, fmod->FSOUND_Sample_Lock, "_FSOUND_Sample_Lock@28");
    Lookup(*fmod, fmod->FSOUND_Sample_Unlock, "_FSOUND_Sample_Unlock@20");
    Lookup(*fmod, fmod->FSOUND_Sample_SetLoopPoints, "_FSOUND_Sample_SetLoopPoints@12");
    Lookup(*fmod, fmod->FSOUND_Sample_GetLength, "_FSOUND_Sample_GetLength@4");
    Lookup(*fmod, fmod->FSOUND_Sample_GetDefaults, "_FSOUND_Sample_GetDefaults@20");
    Lookup(*fmod, fmod->FSOUND_Sample_GetMode, "_FSOUND_Sample_GetMode@4");
    Lookup(*fmod, fmod->FSOUND_PlaySound, "_FSOUND_PlaySound@8");
    Lookup(*fmod, fmod->FSOUND_StopSound, "_FSOUND_StopSound@4");
    Lookup(*fmod, fmod->FSOUND_SetVolume, "_FSOUND_SetVolume@8");
    Lookup(*fmod, fmod->FSOUND_SetPaused, "_FSOUND_SetPaused@8");
    Lookup(*fmod, fmod->FSOUND_SetLoopMode, "_FSOUND_SetLoopMode@8");
    Lookup(*fmod, fmod->FSOUND_IsPlaying, "_FSOUND_IsPlaying@4");
    Lookup(*fmod, fmod->FSOUND_Stream_OpenFile, "_FSOUND_Stream_OpenFile@12");
    Lookup(*fmod, fmod->FSOUND_Stream_Close, "_FSOUND_Stream_Close@4");
    Lookup(*fmod, fmod->FSOUND_Stream_Play, "_FSOUND_Stream_Play@8");
    Lookup(*fmod, fmod->FMUSIC_LoadSong, "_FMUSIC_LoadSong@4");
    Lookup(*fmod, fmod->FMUSIC_PlaySong, "_FMUSIC_PlaySong@4");
    Lookup(*fmod, fmod->FMUSIC_StopSong, "_FMUSIC_StopSong@4");
    Lookup(*fmod, fmod->FMUSIC_SetLooping, "_FMUSIC_SetLooping@8");
    Lookup(*fmod, fmod->FMUSIC_SetOrder, "_FMUSIC_SetOrder@8");
    Lookup(*fmod, fmod->FMUSIC_SetPaused, "_FMUSIC_SetPaused@8");
    Lookup(*fmod, fmod->FMUSIC_SetMasterVolume, "_FMUSIC_SetMasterVolume@8");
    Lookup(*fmod, fmod->FMUSIC_IsPlaying, "_FMUSIC_IsPlaying@4");
    // Callers test this pointer before calling it, as LoadMusic does.
    Optional(*fmod, fmod->FMUSIC_FreeSong, "_FMUSIC_FreeSong@4");
    // The instance is published only after every required entry has been found, since a failed
    // lookup has already exited.
    gInstance = fmod;
    return fmod;
}

void FreeFModDLL()
{
    // A free with nothing loaded leaves the count alone.
    if (!gInstance) return;
    // At zero, or below it after more frees than loads, the destructor unloads the module, and the
    // count restarts from 0 for a later load.
    if (--gUsers <= 0)
    {
        delete gInstance;
        gInstance = nullptr;
        gUsers = 0;
    }
}

FMOD_INSTANCE* GetFModInstance()
{
    return gInstance;
}

int FModUserCount()
{
    // Reads as 0 while nothing is loaded, whatever the counter holds.
    return gInstance ? gUsers.load() : 0;
}

bool UseFModSampleData(FMOD_INSTANCE& fmod, FSOUND_SAMPLE* sample,
                       const std::function<bool(const SoundData&, const uint8_t*, size_t)>& use)
{
    const unsigned int mode = fmod.FSOUND_Sample_GetMode(sample);
    int frequency = 0;
    fmod.FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    SoundData format;
    // A mode without the mono bit counts as stereo, and one without the 8-bit bit counts as
    // 16-bit.
    format.channels = (mode & FSOUND_MONO) ? 1 : 2;
    format.bits = (mode & FSOUND_8BITS) ? 8 : 16;
    format.rate = frequency;
    // Frames × channels × bits / 8, done in 64 bits so the product cannot overflow before the
    // check: 44100 stereo 16-bit frames give 176400 bytes.
    const uint64_t size =
        static_cast<uint64_t>(fmod.FSOUND_Sample_GetLength(sample)) * format.channels * format.bits / 8;
    // Empty samples, and sizes past the int range that the lock takes, are refused without
    // locking.
    if (size == 0 || size > 0x7FFFFFFF) return false;
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int n1 = 0, n2 = 0;
    if (!fmod.FSOUND_Sample_Lock(sample, 0, static_cast<int>(size), &p1, &p2, &n1, &n2) || !p1) return false;
    // Only the first locked region is lent to `use`.
    const bool used = use(format, static_cast<const uint8_t*>(p1), n1);
    // The sample is unlocked as soon as `use` returns, so the bytes must not be kept past the
    // callback.
    fmod.FSOUND_Sample_Unlock(sample, p1, p2, n1, n2);
    return used;
}

bool FModSampleData(FMOD_INSTANCE& fmod, FSOUND_SAMPLE* sample, SoundData& out)
{
    return UseFModSampleData(fmod, sample,
                             [&out](const SoundData& format, const uint8_t* bytes, size_t size)
                             {
                                 out.channels = format.channels;
                                 out.bits = format.bits;
                                 out.rate = format.rate;
                                 out.bytes.assign(bytes, bytes + size);
                                 return true;
                             });
}

} // namespace Zest
