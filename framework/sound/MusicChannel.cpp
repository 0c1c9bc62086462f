// Streamed songs over the mixer for the music libraries.
#include "sound/MusicChannel.h"

#include "base/Common.h"
#include "sound/ModuleSource.h"
#include "sound/SoundReaders.h"

namespace Zest
{

std::string FileExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    return StringToLower(name.substr(dot + 1));
}

std::unique_ptr<MusicChannel> MusicChannel::Open(std::shared_ptr<AudioEngine> engine, const std::string& name)
{
    if (!engine) return nullptr;
    const std::string ext = FileExtension(name);
    std::unique_ptr<StreamSource> source;
    if (ext == "ogg")
        source = OpenOggStream(OpenPakSoundFile(name));
    else if (ext == "mp3")
        source = OpenMp3Stream(OpenPakSoundFile(name));
    else if (ext == "wav")
        if (auto file = OpenPakSoundFile(name)) source = OpenWavStream(*file);
    if (!source) return nullptr;
    auto stream = std::make_shared<Stream>(std::move(source));
    return std::unique_ptr<MusicChannel>(new MusicChannel(std::move(engine), std::move(stream)));
}

std::unique_ptr<MusicChannel> MusicChannel::OpenModule(std::shared_ptr<AudioEngine> engine, const std::string& name)
{
    if (!engine) return nullptr;
    auto source = ModuleSource::Open(OpenPakSoundFile(name), kMixRate);
    if (!source) return nullptr;
    std::vector<int> orderRows = source->OrderRows();
    auto stream = std::make_shared<Stream>(std::move(source));
    std::unique_ptr<MusicChannel> channel(new MusicChannel(std::move(engine), std::move(stream)));
    channel->mModule = true;
    channel->mOrderRows = std::move(orderRows);
    return channel;
}

MusicChannel::MusicChannel(std::shared_ptr<AudioEngine> engine, StreamPtr stream)
    : mEngine(std::move(engine)), mStream(std::move(stream)), mVoice(mEngine->GetMixer().CreateVoice())
{
    mVoice->SetStream(mStream);
}

MusicChannel::~MusicChannel()
{
    mVoice->Stop();
}

void MusicChannel::Play(bool restart)
{
    if (restart && mModule && !mStream->Finished()) restart = false;
    if (restart)
    {
        mVoice->Stop();
        mStream->SeekFrame(0);
        mVoice->SetStream(mStream); // drops what the voice had buffered
    }
    mStream->SetLooping(mLooping);
    // Nothing is decoded here, on the caller's frame: the voice waits in the mixer until the feeder, woken once the
    // voice plays (it feeds only what plays), has the start decoded well ahead.
    mVoice->Play(mLooping);
    mEngine->WakeFeeder();
}

void MusicChannel::Stop()
{
    mVoice->Stop();
}

void MusicChannel::Pause()
{
    mVoice->SetPaused(true);
}

int MusicChannel::Activity()
{
    if (mVoice->IsPaused()) return 3;
    return mVoice->IsPlaying() ? 1 : 0;
}

void MusicChannel::SetLooping(bool looping)
{
    mLooping = looping;
    mVoice->SetLooping(looping);
    // A song read to its end before looping was asked for decodes again from its start: the feeder must not wait.
    if (looping) mEngine->WakeFeeder();
}

void MusicChannel::SetGain(float gain)
{
    mVoice->SetGains(gain, gain);
}

void MusicChannel::SetGainSteps(uint32_t baseMs, double sinceMs, double stepMs, std::function<float(int64_t)> gainAt)
{
    mVoice->SetGainSteps(baseMs, sinceMs, stepMs, std::move(gainAt));
}

bool MusicChannel::SeekFrame(int64_t frame)
{
    const bool playing = mVoice->IsPlaying();
    if (playing) mVoice->Stop();
    const bool ok = mStream->SeekFrame(frame);
    mVoice->SetStream(mStream);
    if (playing) mVoice->Play(mLooping);
    mEngine->WakeFeeder();
    return ok;
}

bool MusicChannel::SeekOrder(int order, int row)
{
    // A position the song does not have changes nothing: what plays goes on undisturbed. The first row of the
    // first order is the song's start, whatever pattern (or marker) the order list begins with.
    const bool start = order == 0 && row == 0;
    if (!mModule || (!start && (order < 0 || order >= static_cast<int>(mOrderRows.size()) || row < 0 ||
                                row >= mOrderRows[static_cast<size_t>(order)])))
        return false;
    const bool playing = mVoice->IsPlaying();
    if (playing) mVoice->Stop();
    const bool ok = mStream->SeekOrder(order, row);
    mVoice->SetStream(mStream);
    if (playing) mVoice->Play(mLooping);
    mEngine->WakeFeeder();
    return ok;
}

int64_t MusicChannel::PositionFrames()
{
    return mStream->Position();
}

} // namespace Zest
