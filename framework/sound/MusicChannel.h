// A streamed song on one mixer voice: the shared piece under both music libraries.
//
// Stopping keeps the position, so playing again without a restart continues where the song stopped; looping
// songs start over at their end without a gap. Positions are frames of the decoded output, and for tracker modules
// also orders of the song's order list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/AudioEngine.h"
#include "sound/Mixer.h"

namespace Zest
{

class MusicChannel
{
public:
    // An Ogg Vorbis, WAV or MP3 file (by its extension, any case), through the pack wrappers; null when unreadable.
    static std::unique_ptr<MusicChannel> Open(std::shared_ptr<AudioEngine> engine, const std::string& name);
    // A tracker module in any format the module library reads, whatever the file's name; null when unreadable.
    static std::unique_ptr<MusicChannel> OpenModule(std::shared_ptr<AudioEngine> engine, const std::string& name);
    ~MusicChannel();

    // A restart plays a stream from its start. A module's place is set by order positions only: a restart keeps
    // it (so a song faded in again goes on where it stopped), unless the module has played to its end.
    void Play(bool restart);
    void Stop();
    void Pause();
    // 0 stopped or ended, 1 playing, 3 paused.
    int Activity();
    void SetLooping(bool looping);
    bool Looping() const { return mLooping; }
    // Linear gain, 0..1.
    void SetGain(float gain);
    // The gain in steps on the clock (Voice::SetGainSteps); SetGain ends them.
    void SetGainSteps(uint32_t baseMs, double sinceMs, double stepMs, std::function<float(int64_t)> gainAt);
    bool SeekFrame(int64_t frame);
    // Modules only: to a row of an order; false, with nothing changed, for a position the song does not have.
    bool SeekOrder(int order, int row);
    int64_t PositionFrames();
    bool IsModule() const { return mModule; }
    int Channels() const { return mStream->Channels(); }

private:
    MusicChannel(std::shared_ptr<AudioEngine> engine, StreamPtr stream);
    std::shared_ptr<AudioEngine> mEngine;
    StreamPtr mStream;
    VoicePtr mVoice;
    bool mLooping = false;
    bool mModule = false;
    std::vector<int> mOrderRows; // a module's rows per order (ModuleSource::OrderRows)
};

// Lower-cased text after the last '.', or "" when there is none.
std::string FileExtension(const std::string& name);

} // namespace Zest
