// The stream music library over our mixer: streams and tracker modules on voices, handles, attributes and global
// volumes.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "sound/AudioEngine.h"
#include "sound/BassLibrary.h"
#include "sound/MusicChannel.h"

namespace Zest
{

namespace
{

// The state behind one handle: the music channel that plays, and the volume, amplification and
// fade that together set its gain.
struct BassChannel
{
    std::unique_ptr<MusicChannel> music;
    int volume = 100; // attribute, 0..100
    // The factor is amplify / 50, so 100 doubles the module's level and 25 halves it.
    int amplify = 50; // a module's amplification, 0..100; 50 leaves its level as the module library renders it
    bool module = false;
    // Set by ChannelVolumeSteps with steps, and cleared by ChannelVolumeSteps with null or by
    // BASS_ChannelSetAttributes with a volume.
    bool stepping = false; // the volume follows `steps` (the attribute is where they started)
    BassVolumeSteps steps;
};

// Every entry point except BASS_GetVersion, BASS_ErrorGetCode and BASS_NotAvailable holds `mutex`
// while it reads or changes this state.
struct BassState
{
    std::recursive_mutex mutex;
    // Held from BASS_Init until BASS_Free; while set, this layer keeps the shared engine running,
    // and a null pointer means "not initialised".
    std::shared_ptr<AudioEngine> engine;
    // Keyed by handle; map nodes do not move on insertion, so a pointer from Find stays valid
    // until that handle is erased.
    std::map<DWORD, BassChannel> channels;
    DWORD nextHandle = 1;
    // The last code set by an entry point; Find resets it to BASS_OK on success, so an entry that
    // succeeds through Find leaves it clear.
    int error = BASS_OK;
    DWORD streamVolume = 100; // global stream volume, 0..100
    DWORD musicVolume = 100;  // global module volume, 0..100
    // Only BASS_SetVolume and BASS_GetVolume read or write it; no gain in this file uses it.
    DWORD outputVolume = 100;
    DWORD bufferMs = 500;
};

// A function-local static made on first call and never deleted, so it is still valid while other
// statics are destroyed.
BassState& State()
{
    static BassState* state = new BassState(); // outlives every static user
    return *state;
}

// Streams take kStreamTag and modules kMusicTag in the top bits, so no handle is ever 0; the type
// checks themselves go by BassChannel::module, not by the tag.
constexpr DWORD kStreamTag = 0x10000000;
constexpr DWORD kMusicTag = 0x20000000;
constexpr int BASS_ERROR_POSITION = 7;

// Records `code` as the last error and returns `result`, so an entry can fail with one `return`;
// it takes no lock, and its callers in this file hold the lock or hold no state.
template <typename R>
R Fail(int code, R result)
{
    State().error = code;
    return result;
}

// On an unknown handle, sets BASS_ERROR_HANDLE and returns null; on a known one, clears the error
// and returns the channel.
BassChannel* Find(DWORD handle)
{
    auto& s = State();
    auto it = s.channels.find(handle);
    if (it == s.channels.end())
    {
        s.error = BASS_ERROR_HANDLE;
        return nullptr;
    }
    s.error = BASS_OK;
    return &it->second;
}

// The gain of a channel at a volume attribute of `volume`.
float GainAt(const BassChannel& c, int volume)
{
    // Modules answer to the global music volume, streams to the stream volume.
    const DWORD global = c.module ? State().musicVolume : State().streamVolume;
    // Example: a module at amplify 100 gets a factor of 2.0; a stream always gets 1.0.
    const float amplify = c.module ? static_cast<float>(c.amplify) / 50.0f : 1.0f;
    // Example: a stream at volume 80 under a global stream volume of 50 gets 0.8 * 0.5 = 0.4; a
    // module with the same numbers and amplify 100 gets 0.8.
    return static_cast<float>(volume) / 100.0f * static_cast<float>(global) / 100.0f * amplify;
}

// The gain at the channel's own volume attribute, ignoring any fade.
float GainOf(const BassChannel& c)
{
    return GainAt(c, c.volume);
}

// Pushes the channel's current gain to its music channel; called whenever its volume,
// amplification or steps, or a global volume, change.
void ApplyGain(BassChannel& c)
{
    // A fade under a global volume of 0 is silence at every step: a plain gain of 0 lets the song be passed over
    // unheard instead of looked at block by block.
    if (!c.stepping || GainAt(c, 100) == 0)
    {
        // No fade, or a fade that is silent throughout: one fixed gain.
        c.music->SetGain(GainOf(c));
        return;
    }
    // The gain of every volume the fade can set, worked out here: the mixer looks one up each block.
    auto gains = std::make_shared<std::array<float, 101>>();
    // Computed under the lock with the current global volumes, so the callback needs no access to
    // State from the mixer's thread.
    for (int v = 0; v <= 100; ++v) (*gains)[static_cast<size_t>(v)] = GainAt(c, v);
    // The mixer calls the callback with a step count and uses the gain it returns; the timing
    // values are passed through from the steps as given.
    c.music->SetGainSteps(c.steps.baseMs, c.steps.sinceMs, c.steps.stepMs,
                          [fade = c.steps.fade, gains](int64_t steps)
                          {
                              // Copies the fade's starting state on every call and advances it
                              // `steps` times, stopping once fadeStep is 0, so the result depends
                              // on the step count alone.
                              MusicFade f = fade;
                              for (int64_t i = 0; i < steps && f.fadeStep != 0; ++i) f.Advance();
                              // Truncates into a table index: a fade volume of 0.555 gives 55;
                              // values outside 0..1 are clamped to 0 or 100.
                              const int volume = std::clamp(static_cast<int>(f.volume * 100), 0, 100);
                              return (*gains)[static_cast<size_t>(volume)];
                          });
}

// Run after a global volume changes; callers hold the lock.
void ApplyAllGains()
{
    for (auto& [handle, channel] : State().channels) ApplyGain(channel);
}

// Only devices -1, 0 and 1 are accepted and the other arguments are ignored; a second call before
// BASS_Free fails, as does a backend that gives no engine.
BASSBOOL BASS_Init(int device, DWORD, DWORD, void*, const void*)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.engine) return Fail(BASS_ERROR_ALREADY, 0);
    if (device < -1 || device > 1) return Fail(BASS_ERROR_DEVICE, 0);
    s.engine = AudioEngine::Acquire();
    if (!s.engine) return Fail(BASS_ERROR_DEVICE, 0);
    s.error = BASS_OK;
    return 1;
}

// Clears every channel first, destroying each music channel and leaving every handle unknown, then
// lets go of the engine.
BASSBOOL BASS_Free()
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.engine) return Fail(BASS_ERROR_INIT, 0);
    s.channels.clear();
    s.engine.reset();
    s.error = BASS_OK;
    return 1;
}

// Succeeds whenever initialised and changes nothing.
BASSBOOL BASS_Start()
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.engine) return Fail(BASS_ERROR_INIT, 0);
    s.error = BASS_OK;
    return 1;
}

// Stops every channel but keeps them, so their handles stay valid for BASS_ChannelPlay.
BASSBOOL BASS_Stop()
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.engine) return Fail(BASS_ERROR_INIT, 0);
    for (auto& [handle, channel] : s.channels) channel.music->Stop();
    s.error = BASS_OK;
    return 1;
}

// Returns the value stored: setting the global stream volume to 150 stores and returns 100, and
// every channel's gain is recomputed; an unknown option sets an error and returns all ones.
DWORD BASS_SetConfig(DWORD option, DWORD value)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    switch (option)
    {
    case BASS_CONFIG_BUFFER:
        // Stored exactly as given.
        s.bufferMs = value; // the ring is fixed at two seconds; kept for the query
        return value;
    case BASS_CONFIG_GVOL_STREAM:
        s.streamVolume = std::min<DWORD>(value, 100);
        ApplyAllGains();
        return s.streamVolume;
    case BASS_CONFIG_GVOL_MUSIC:
        s.musicVolume = std::min<DWORD>(value, 100);
        ApplyAllGains();
        return s.musicVolume;
    default:
        return Fail(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
    }
}

// Unknown options fail the same way as in BASS_SetConfig.
DWORD BASS_GetConfig(DWORD option)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    switch (option)
    {
    case BASS_CONFIG_BUFFER:
        return s.bufferMs;
    case BASS_CONFIG_GVOL_STREAM:
        return s.streamVolume;
    case BASS_CONFIG_GVOL_MUSIC:
        return s.musicVolume;
    default:
        return Fail(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
    }
}

// A negative value leaves that volume alone and the middle argument is ignored; the call always
// returns 1, needs no BASS_Init and does not change the error code.
BASSBOOL BASS_SetGlobalVolumes(int music, int, int stream)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (music >= 0) s.musicVolume = static_cast<DWORD>(std::min(music, 100));
    if (stream >= 0) s.streamVolume = static_cast<DWORD>(std::min(stream, 100));
    ApplyAllGains();
    return 1;
}

// Rejects values above 100 instead of clamping them, unlike the global volumes.
BASSBOOL BASS_SetVolume(DWORD volume)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (volume > 100) return Fail(BASS_ERROR_ILLPARAM, 0);
    s.outputVolume = volume;
    return 1;
}

DWORD BASS_GetVolume()
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.outputVolume;
}

DWORD BASS_GetVersion()
{
    return 0x02000000;
}

// Only a named file from its start is supported: memory sources, offsets and lengths fail with
// BASS_ERROR_NOTAVAIL.
HSTREAM BASS_StreamCreateFile(BASSBOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.engine) return Fail(BASS_ERROR_INIT, 0u);
    if (mem || !file || offset != 0 || length != 0) return Fail(BASS_ERROR_NOTAVAIL, 0u);
    auto music = MusicChannel::Open(s.engine, static_cast<const char*>(file));
    if (!music) return Fail(BASS_ERROR_FILEFORM, 0u);
    music->SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
    // The counter is shared by streams and modules: if it is at 1, this stream gets 0x10000001 and
    // the next module 0x20000002.
    const DWORD handle = kStreamTag | (s.nextHandle++ & 0x0FFFFFFF);
    BassChannel& channel = s.channels[handle];
    channel.music = std::move(music);
    // The new channel starts at volume 100 under the current global stream volume.
    ApplyGain(channel);
    s.error = BASS_OK;
    return handle;
}

// A module handle is refused with BASS_ERROR_HANDLE; erasing a stream's entry destroys its music
// channel, and the error stays clear from Find.
void BASS_StreamFree(HSTREAM handle)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (c && c->module)
        s.error = BASS_ERROR_HANDLE;
    else if (c)
        s.channels.erase(handle);
}

// Any format the module library reads, whatever the file is called. The module renders at the mixer's rate, so
// the rate argument (0: the output's) changes nothing.
HMUSIC BASS_MusicLoad(BASSBOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.engine) return Fail(BASS_ERROR_INIT, 0u);
    if (mem || !file || offset != 0 || length != 0) return Fail(BASS_ERROR_NOTAVAIL, 0u);
    // The module is opened by content, not by file extension.
    auto music = MusicChannel::OpenModule(s.engine, static_cast<const char*>(file));
    if (!music) return Fail(BASS_ERROR_FILEFORM, 0u);
    music->SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
    const DWORD handle = kMusicTag | (s.nextHandle++ & 0x0FFFFFFF);
    BassChannel& channel = s.channels[handle];
    channel.music = std::move(music);
    // Set before ApplyGain, so the first gain already uses the music volume and amplification.
    channel.module = true;
    ApplyGain(channel);
    s.error = BASS_OK;
    return handle;
}

// The mirror of BASS_StreamFree: stream handles are refused.
void BASS_MusicFree(HMUSIC handle)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (c && !c->module)
        s.error = BASS_ERROR_HANDLE;
    else if (c)
        s.channels.erase(handle);
}

// Only the amplify attribute, 0..100, is supported; stream handles fail with BASS_ERROR_HANDLE.
BASSBOOL BASS_MusicSetAttribute(DWORD handle, DWORD attrib, DWORD value)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    if (!c->module) return Fail(BASS_ERROR_HANDLE, 0);
    if (attrib != BASS_MUSIC_ATTRIB_AMPLIFY || value > 100) return Fail(BASS_ERROR_ILLPARAM, 0);
    c->amplify = static_cast<int>(value);
    ApplyGain(*c);
    return 1;
}

BASSBOOL BASS_ChannelPlay(DWORD handle, BASSBOOL restart)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    // Works for both streams and modules; any non-zero `restart` counts as true.
    c->music->Play(restart != 0);
    return 1;
}

BASSBOOL BASS_ChannelStop(DWORD handle)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    c->music->Stop();
    return 1;
}

BASSBOOL BASS_ChannelPause(DWORD handle)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    // Pausing anything that is not playing fails without changing it.
    if (c->music->Activity() != BASS_ACTIVE_PLAYING) return Fail(BASS_ERROR_NOTAVAIL, 0);
    c->music->Pause();
    return 1;
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    // An unknown handle reports stopped, with BASS_ERROR_HANDLE set.
    return c ? static_cast<DWORD>(c->music->Activity()) : BASS_ACTIVE_STOPPED;
}

BASSBOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    // Only the loop bit is read; every other flag is ignored.
    c->music->SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
    return 1;
}

BASSBOOL BASS_ChannelSetAttributes(DWORD handle, int, int volume, int)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    // -1 leaves the volume as it is (as the frequency and pan sentinels do for theirs).
    if (volume != -1)
    {
        // Clamped, so 150 gives 100 and -5 gives 0; setting a volume ends any fade, and the gain
        // goes back to the fixed gain.
        c->volume = std::clamp(volume, 0, 100);
        c->stepping = false;
        ApplyGain(*c);
    }
    return 1;
}

BASSBOOL ChannelVolumeSteps(DWORD handle, const BassVolumeSteps* steps)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    // Null turns the fade off; otherwise the steps are copied, so the caller's struct need not
    // outlive the call.
    c->stepping = steps != nullptr;
    if (steps) c->steps = *steps;
    ApplyGain(*c);
    return 1;
}

BASSBOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    // The frequency and pan are always reported as 44100 and 0; the volume is the attribute, not
    // the fade's current level.
    if (freq) *freq = 44100;
    if (volume) *volume = static_cast<DWORD>(c->volume);
    if (pan) *pan = 0;
    return 1;
}

BASSBOOL BASS_ChannelSetPosition(DWORD handle, QWORD position)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    if (!c) return 0;
    // Order positions (high half all ones) belong to modules: the order in the low 16 bits, the row in the next 15
    // (the top bit asks for the module's state to be reset, which every order position does here). Streams, and
    // modules too, take byte positions of the output.
    if ((position >> 32) == 0xFFFFFFFFu)
    {
        if (!c->module) return Fail(BASS_ERROR_NOTAVAIL, 0);
        const int order = static_cast<int>(position & 0xFFFF);
        // Example: 0xFFFFFFFF00050003 seeks to order 3, row 5.
        const int row = static_cast<int>((position >> 16) & 0x7FFF);
        return c->music->SeekOrder(order, row) ? 1 : Fail(BASS_ERROR_POSITION, 0);
    }
    // Bytes are counted as 16-bit samples per channel: in stereo a frame is 4 bytes, so byte 17640
    // is frame 4410, and a partial frame is dropped.
    const QWORD frameBytes = static_cast<QWORD>(c->music->Channels()) * 2;
    return c->music->SeekFrame(static_cast<int64_t>(position / frameBytes)) ? 1 : Fail(BASS_ERROR_ILLPARAM, 0);
}

QWORD BASS_ChannelGetPosition(DWORD handle)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    // An unknown handle gives all ones.
    if (!c) return static_cast<QWORD>(-1);
    // The inverse of BASS_ChannelSetPosition: stereo frame 4410 reports byte 17640.
    return static_cast<QWORD>(c->music->PositionFrames()) * static_cast<QWORD>(c->music->Channels()) * 2;
}

int BASS_ErrorGetCode()
{
    // Read without the lock; it is the code of the last entry point that set one.
    return State().error;
}

// Entries that exist for the lookup only.
DWORD BASS_NotAvailable()
{
    // Every supported name that has no working entry is registered with this one function, which
    // always fails with BASS_ERROR_NOTAVAIL.
    State().error = BASS_ERROR_NOTAVAIL;
    return 0;
}

} // namespace

// Lies outside the anonymous namespace and reports the gain at the volume attribute, ignoring any
// fade; an unknown handle gives 0 and sets BASS_ERROR_HANDLE.
float BassChannelGain(DWORD handle)
{
    auto& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    BassChannel* c = Find(handle);
    return c ? GainOf(*c) : 0.0f;
}

// Builds the table from entry name to function and registers it, so lookups of these names under
// the module name resolve to this file.
void RegisterBassModule()
{
    const Platform::ModuleEntry stub = Platform::Entry<DWORD()>(&BASS_NotAvailable);
    // Each entry pairs a member of BASS_INSTANCE with the function here; "Zest_ChannelVolumeSteps"
    // is the one name that does not begin with BASS_.
    std::map<std::string, Platform::ModuleEntry> entries = {
        {"BASS_Init", Platform::Entry(&BASS_INSTANCE::BASS_Init, &BASS_Init)},
        {"BASS_Free", Platform::Entry(&BASS_INSTANCE::BASS_Free, &BASS_Free)},
        {"BASS_Stop", Platform::Entry(&BASS_INSTANCE::BASS_Stop, &BASS_Stop)},
        {"BASS_Start", Platform::Entry(&BASS_INSTANCE::BASS_Start, &BASS_Start)},
        {"BASS_SetGlobalVolumes", Platform::Entry(&BASS_INSTANCE::BASS_SetGlobalVolumes, &BASS_SetGlobalVolumes)},
        {"BASS_SetVolume", Platform::Entry(&BASS_INSTANCE::BASS_SetVolume, &BASS_SetVolume)},
        {"BASS_SetConfig", Platform::Entry(&BASS_INSTANCE::BASS_SetConfig, &BASS_SetConfig)},
        {"BASS_GetConfig", Platform::Entry(&BASS_INSTANCE::BASS_GetConfig, &BASS_GetConfig)},
        {"BASS_GetVolume", Platform::Entry(&BASS_INSTANCE::BASS_GetVolume, &BASS_GetVolume)},
        {"BASS_GetVersion", Platform::Entry(&BASS_INSTANCE::BASS_GetVersion, &BASS_GetVersion)},
        {"BASS_ChannelStop", Platform::Entry(&BASS_INSTANCE::BASS_ChannelStop, &BASS_ChannelStop)},
        {"BASS_ChannelPlay", Platform::Entry(&BASS_INSTANCE::BASS_ChannelPlay, &BASS_ChannelPlay)},
        {"BASS_ChannelPause", Platform::Entry(&BASS_INSTANCE::BASS_ChannelPause, &BASS_ChannelPause)},
        {"BASS_ChannelSetAttributes",
         Platform::Entry(&BASS_INSTANCE::BASS_ChannelSetAttributes, &BASS_ChannelSetAttributes)},
        {"BASS_ChannelGetAttributes",
         Platform::Entry(&BASS_INSTANCE::BASS_ChannelGetAttributes, &BASS_ChannelGetAttributes)},
        {"BASS_ChannelSetPosition", Platform::Entry(&BASS_INSTANCE::BASS_ChannelSetPosition, &BASS_ChannelSetPosition)},
        {"BASS_ChannelGetPosition", Platform::Entry(&BASS_INSTANCE::BASS_ChannelGetPosition, &BASS_ChannelGetPosition)},
        {"BASS_ChannelIsActive", Platform::Entry(&BASS_INSTANCE::BASS_ChannelIsActive, &BASS_ChannelIsActive)},
        {"BASS_ChannelSetFlags", Platform::Entry(&BASS_INSTANCE::BASS_ChannelSetFlags, &BASS_ChannelSetFlags)},
        {"BASS_MusicLoad", Platform::Entry(&BASS_INSTANCE::BASS_MusicLoad, &BASS_MusicLoad)},
        {"BASS_MusicFree", Platform::Entry(&BASS_INSTANCE::BASS_MusicFree, &BASS_MusicFree)},
        {"BASS_MusicSetAttribute", Platform::Entry(&BASS_INSTANCE::BASS_MusicSetAttribute, &BASS_MusicSetAttribute)},
        {"BASS_StreamCreateFile", Platform::Entry(&BASS_INSTANCE::BASS_StreamCreateFile, &BASS_StreamCreateFile)},
        {"BASS_StreamFree", Platform::Entry(&BASS_INSTANCE::BASS_StreamFree, &BASS_StreamFree)},
        {"BASS_ErrorGetCode", Platform::Entry(&BASS_INSTANCE::BASS_ErrorGetCode, &BASS_ErrorGetCode)},
        {"Zest_ChannelVolumeSteps", Platform::Entry(&BASS_INSTANCE::ChannelVolumeSteps, &ChannelVolumeSteps)},
    };
    // These names resolve to the shared stub; none of them appears in the table above, so no
    // working entry is replaced.
    for (const char* name :
         {"BASS_GetInfo",         "BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding", "BASS_ChannelGetLevel",
          "BASS_ChannelSetSync",  "BASS_ChannelRemoveSync",      "BASS_ChannelGetData",   "BASS_FXSetParameters",
          "BASS_FXGetParameters", "BASS_ChannelSetFX",           "BASS_ChannelRemoveFX",  "BASS_MusicGetAttribute",
          "BASS_MusicGetOrders",  "BASS_MusicGetOrderPosition",  "BASS_SampleLoad",       "BASS_SampleFree",
          "BASS_SampleSetInfo",   "BASS_SampleGetInfo",          "BASS_SampleGetChannel", "BASS_SampleStop",
          "BASS_PluginLoad",      "BASS_ChannelGetLength",       "BASS_ChannelPreBuf"})
        entries[name] = stub;
    Platform::RegisterModule("bass.dll", entries);
}

} // namespace Zest
