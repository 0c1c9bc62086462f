// Reaching the stream music library through the module table, shared by reference count.
#include "sound/BassLibrary.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/MessageBox.h"

namespace Zest
{

namespace
{
// gUsers counts LoadBassDLL calls not yet matched by FreeBassDLL. gInstance is the single shared
// instance: it is null before the first load and again after the last free.
std::atomic<int> gUsers{0};
BASS_INSTANCE* gInstance = nullptr;

// This never returns, so a failed lookup cannot leave the loader running on with a null entry that
// would later be called.
[[noreturn]] void Fatal(const std::string& text)
{
    Platform::MessageBox(nullptr, text, "Error", Platform::MB_OK | Platform::MB_ICONERROR);
    // A failure, and the exit code says so to whatever started the game.
    std::exit(1);
}

// Entries the music interface calls: typed by the member they fill.
template <typename Signature>
void Optional(BASS_INSTANCE& bass, Signature*& pointer, const char* name)
{
    // When the entry is absent the pointer stays null, and callers test for null before they use
    // it.
    Platform::GetProcAddress(bass.module, name, pointer);
}

// A missing entry ends the program with a message that names the entry.
template <typename Signature>
void Required(BASS_INSTANCE& bass, Signature*& pointer, const char* name)
{
    if (!Platform::GetProcAddress(bass.module, name, pointer))
        Fatal(std::string(name) + " function not found in bass.dll");
}

// Entries looked up but never called: only their presence counts.
void RequirePresent(BASS_INSTANCE& bass, const char* name)
{
    // A name goes into others only after its presence check has passed.
    if (!Platform::HasProcAddress(bass.module, name)) Fatal(std::string(name) + " function not found in bass.dll");
    bass.others.push_back(name);
}
} // namespace

// The module is freed only if it was loaded. Every entry pointer points into it, so only
// FreeBassDLL deletes the instance, and only when the last user leaves.
BASS_INSTANCE::~BASS_INSTANCE()
{
    if (module) Platform::FreeLibrary(module);
}

BASS_INSTANCE* LoadBassDLL()
{
    // The count goes up before the early return. Each caller, whether it loads the library or
    // shares it, must therefore call FreeBassDLL exactly once.
    ++gUsers;
    // Later callers get the entries the first caller looked up, and nothing is looked up again.
    if (gInstance) return gInstance;
    auto* bass = new BASS_INSTANCE();
    bass->module = Platform::LoadLibrary(".\\bass.dll");
    if (!bass->module) Fatal("Can't find bass.dll.");

    // The two generations differ in the argument lists of the init and module-load entries; which one this is
    // shows in whether the configuration entry exists.
    Optional(*bass, bass->BASS_SetConfig, "BASS_SetConfig");
    Optional(*bass, bass->BASS_GetConfig, "BASS_GetConfig");
    // Only the presence of BASS_SetConfig decides the generation. The get entry plays no part in
    // it.
    bass->newer = bass->BASS_SetConfig != nullptr;
    if (bass->newer)
        Required(*bass, bass->BASS_Init, "BASS_Init");
    else
        Required(*bass, bass->BASS_InitOld, "BASS_Init");
    Required(*bass, bass->BASS_Free, "BASS_Free");
    Required(*bass, bass->BASS_Stop, "BASS_Stop");
    Required(*bass, bass->BASS_Start, "BASS_Start");
    Optional(*bass, bass->BASS_SetGlobalVolumes, "BASS_SetGlobalVolumes");
    Optional(*bass, bass->BASS_SetVolume, "BASS_SetVolume");
    // At least one of the two global-volume entries must exist. SetVolume in the music interface
    // calls BASS_SetGlobalVolumes for the older generation.
    if (!bass->BASS_SetGlobalVolumes && !bass->BASS_SetVolume)
        Fatal("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");

    Required(*bass, bass->BASS_GetVolume, "BASS_GetVolume");
    RequirePresent(*bass, "BASS_GetInfo");
    Required(*bass, bass->BASS_GetVersion, "BASS_GetVersion");
    // This entry is optional. When it is absent, CanFadeOnClock reports false and fades stay on
    // the application's updates.
    Optional(*bass, bass->ChannelVolumeSteps, "Zest_ChannelVolumeSteps");
    Required(*bass, bass->BASS_ChannelStop, "BASS_ChannelStop");
    Required(*bass, bass->BASS_ChannelPlay, "BASS_ChannelPlay");
    Required(*bass, bass->BASS_ChannelPause, "BASS_ChannelPause");
    Required(*bass, bass->BASS_ChannelSetAttributes, "BASS_ChannelSetAttributes");
    Required(*bass, bass->BASS_ChannelGetAttributes, "BASS_ChannelGetAttributes");
    Required(*bass, bass->BASS_ChannelSetPosition, "BASS_ChannelSetPosition");
    Required(*bass, bass->BASS_ChannelGetPosition, "BASS_ChannelGetPosition");
    Required(*bass, bass->BASS_ChannelIsActive, "BASS_ChannelIsActive");
    Required(*bass, bass->BASS_ChannelSetFlags, "BASS_ChannelSetFlags");
    for (const char* name :
         {"BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding", "BASS_ChannelGetLevel", "BASS_ChannelSetSync",
          "BASS_ChannelRemoveSync", "BASS_ChannelGetData", "BASS_FXSetParameters", "BASS_FXGetParameters",
          "BASS_ChannelSetFX", "BASS_ChannelRemoveFX"})
        RequirePresent(*bass, name);
    if (bass->newer)
        Required(*bass, bass->BASS_MusicLoad, "BASS_MusicLoad");
    else
        Required(*bass, bass->BASS_MusicLoadOld, "BASS_MusicLoad");
    Required(*bass, bass->BASS_MusicFree, "BASS_MusicFree");
    RequirePresent(*bass, "BASS_MusicGetAttribute");
    Required(*bass, bass->BASS_MusicSetAttribute, "BASS_MusicSetAttribute");
    Required(*bass, bass->BASS_StreamCreateFile, "BASS_StreamCreateFile");
    Required(*bass, bass->BASS_StreamFree, "BASS_StreamFree");
    for (const char* name : {"BASS_MusicGetOrders", "BASS_MusicGetOrderPosition", "BASS_SampleLoad", "BASS_SampleFree",
                             "BASS_SampleSetInfo", "BASS_SampleGetInfo", "BASS_SampleGetChannel", "BASS_SampleStop"})
        RequirePresent(*bass, name);
    Required(*bass, bass->BASS_ErrorGetCode, "BASS_ErrorGetCode");
    // In the newer generation these three are recorded only when present. Their absence is never
    // fatal.
    if (bass->newer)
        for (const char* name : {"BASS_PluginLoad", "BASS_ChannelGetLength", "BASS_ChannelPreBuf"})
            if (Platform::HasProcAddress(bass->module, name)) bass->others.push_back(name);
    // The instance is published only after every required lookup has succeeded, so no other caller
    // sees a half-filled one.
    gInstance = bass;
    return bass;
}

void FreeBassDLL()
{
    // A free with no instance does nothing, so extra frees cannot drive the count negative.
    if (!gInstance) return;
    // Two loads followed by two frees: the count goes 2 to 1 and the instance is kept, then 1 to 0
    // and it is deleted. The count is also forced back to 0 here.
    if (--gUsers <= 0)
    {
        delete gInstance;
        gInstance = nullptr;
        gUsers = 0;
    }
}

int BassUserCount()
{
    // Reports 0 once the instance is gone, whatever the counter holds.
    return gInstance ? gUsers.load() : 0;
}

} // namespace Zest
