// Fuzz target: a tracker module loaded through the first music interface and played there, from its start and
// from an order, looping and not, passed over at no volume and heard again, until it is unloaded.
#include "AudioFileFuzz.h"
#include "sound/BassMusicInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20)) return 0;
    const std::string path = AudioFileFuzz::WriteInput("input.mod", data, size);
    static Zest::BassMusicInterface music(nullptr);
    if (!music.LoadMusic(0, path)) return 0;
    music.PlayMusic(0, 0, true);
    AudioFileFuzz::Pump(8192);
    music.PlayMusic(0, 1, false);
    AudioFileFuzz::Pump(8192);
    // Passed over at no volume (moved on by time, not played), then heard again from where it got to.
    music.SetVolume(0);
    AudioFileFuzz::Pump(3 * 44100);
    music.SetVolume(1);
    AudioFileFuzz::Pump(8192);
    music.PauseMusic(0);
    music.ResumeMusic(0);
    music.FadeIn(0, -1, 0.5, true);
    music.Update();
    AudioFileFuzz::Pump(4096);
    music.IsPlaying(0);
    music.UnloadMusic(0);
    return 0;
}
