// The portable mixer: shared immutable PCM, voices with pitch, loop points and ramped gains, and streamed sources.
//
// Output is always 44100 Hz, stereo, signed 16-bit. One mutex guards the voice list and every voice parameter;
// Render holds it for one block. PCM is shared by reference count, so releasing a sound on another thread never
// frees memory under the render call, and making PCM (decoding, filling) never touches the mixer at all.
// Streams decode outside that lock: a feeder (a thread of the engine, or the manual pump) tops up each stream's
// ring, and Render only copies out of the ring.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Zest
{

constexpr int kMixRate = 44100;

// Immutable once published. 8-bit samples are unsigned (128 = silence), 16-bit are signed.
struct PcmData
{
    int channels = 1;
    int rate = 22050;
    int bits = 16;
    std::vector<uint8_t> bytes;

    int BlockAlign() const { return channels * bits / 8; }
    int64_t Frames() const { return BlockAlign() > 0 ? static_cast<int64_t>(bytes.size()) / BlockAlign() : 0; }
};
using PcmPtr = std::shared_ptr<const PcmData>;

// A decoder that a stream pulls from: interleaved signed 16-bit frames of a fixed format.
class StreamSource
{
public:
    virtual ~StreamSource() = default;
    virtual int Channels() const = 0;
    virtual int Rate() const = 0;
    // Up to `frames` frames; 0 at the end, negative on an error that ends the stream.
    virtual int Read(int16_t* out, int frames) = 0;
    // Back to frame `frame` (0 = the start). False when the source cannot seek.
    virtual bool Seek(int64_t frame) = 0;
    // Sources that loop by themselves (a tracker module follows its own jumps) are told here whether to: looping,
    // they never end, so the stream never rewinds them; not looping, they end where their own song ends.
    virtual void SetLooping(bool) {}
    // To a row of the song's own order list. False, with the position unchanged, when the source has no such
    // position.
    virtual bool SeekOrder(int /*order*/, int /*row*/) { return false; }
    // The song's length in frames when the source knows it without decoding, else -1. A stream can pass over a
    // stretch of such a source unheard by seeking, instead of decoding it.
    virtual int64_t Frames() const { return -1; }
    // Whether a seek lands exactly where reading up to the place would, in any pass of a looping song (as for a
    // source that starts over at its end). Where it does not, a stream passing over the song unheard reads its way
    // to the place instead (StreamSource::ReadAndDrop), unless that is past the end of a song that does not loop.
    virtual bool SeeksExactly() const { return true; }
    // Reads `frames` frames and drops them, ending where reading them would; as cheaply as the source can (a
    // module mixes what nobody hears without interpolating). Returns the frames passed: fewer at the song's end.
    virtual int64_t ReadAndDrop(int64_t frames);
};

// A source plus the ring of decoded frames between the feeder and the render call.
class Stream
{
public:
    explicit Stream(std::unique_ptr<StreamSource> source, int ringFrames = 2 * kMixRate);
    int Channels() const { return mChannels; }
    int Rate() const { return mRate; }

    // Decodes until the ring is full (or holds `limit` frames), the source has ended, or a seek asked from outside
    // waits for it; looping sources rewind and go on without a gap. Of a stretch to read and drop (see Skip) it
    // reads no more than a ring's worth: the next fill goes on with it. Runs on the feeder, or on the caller to have a
    // start ready before the first block; never under the mixer lock. Only this and the seeks call into the source,
    // one at a time: everything else here (what the render call and the game's thread ask) only looks at the ring
    // and never waits for a block to decode or a seek to be made.
    void Fill(int limit = 1 << 30);
    // True once the ring holds half a second (or the ring's worth, when that is less), or the source has nothing
    // more to give: enough for a start that the feeder, however late its next turn, keeps going without a gap.
    // Never while a skip waits for the next fill.
    bool ReadyToStart();
    // Copies up to `frames` frames out of the ring without decoding. Returns the frames copied.
    int Take(int16_t* out, int frames);
    // Copies without consuming.
    int Peek(int16_t* out, int frames);
    // Passes over `frames` frames as if they were taken, without decoding them: the ring's frames go first, and
    // the next fill seeks past the rest (wrapping round a looping song), or reads its way there where a seek would
    // not land where the song would be (StreamSource::SeeksExactly). False, with nothing done, when the source
    // cannot tell its length (see StreamSource::Frames): such a stream has to be decoded to move on.
    bool Skip(int64_t frames);
    // True once the source has ended (not looping) and the ring is empty.
    bool Finished();
    // Frames taken since the start or the last seek.
    int64_t Position();
    // Drops the ring and moves the source; the next Fill decodes from there. Waits for the step a fill is making
    // (a block decoded, a seek, a stretch read and dropped), and no longer: that fill stops after it.
    bool SeekFrame(int64_t frame);
    // The same to an order position; a position the source does not have changes nothing.
    bool SeekOrder(int order, int row);
    // Told to the source by the next fill, before it reads: never waits for the source.
    void SetLooping(bool looping);
    // True while a seek asked from outside waits for the step a fill is making.
    bool SeekWaiting() const { return mSeeksWaiting.load() > 0; }
    int BufferedFrames();
    int RingFrames() const { return mRingFrames; }
    // The memory the ring holds: none until the first fill.
    size_t RingBytes();
    // True when Skip can pass over frames without decoding them.
    bool CanSkip() const { return mLength >= 0; }
    // True while the source has frames left to decode (or loops).
    bool NeedsDecoding();
    // Frames from the place reached (what was taken or passed over) to the song's end, when the source tells its
    // length and the song does not loop; else -1.
    int64_t FramesLeft();

private:
    // mDecodeMutex for a seek asked from outside, which a fill lets in before its next step.
    std::unique_lock<std::mutex> LockForSeek();

    // Held by whoever calls into the source: a fill, for one block, one seek or one stretch dropped at a time, or
    // a seek asked from outside. When both locks are held, this one is taken first.
    std::mutex mDecodeMutex;
    std::atomic<int> mSeeksWaiting{0}; // seeks asked from outside that wait for mDecodeMutex
    std::mutex mMutex; // guards everything below but the source and the scratch, and is never held over a source call
    std::unique_ptr<StreamSource> mSource;
    std::vector<int16_t> mScratch; // a block read outside mMutex, before it goes into the ring (mDecodeMutex)
    int mChannels;
    int mRate;
    std::vector<int16_t> mRing;
    int mRingFrames;
    int mHead = 0; // next frame to take
    int mCount = 0;
    int64_t mPosition = 0;
    bool mLooping = false;
    bool mLoopingToTell = false; // SetLooping was called since the source was last told
    bool mSourceEnded = false;
    bool mEndedWithoutLoop = false; // ended at the source's end while not looping
    int64_t mLength = -1;           // the source's frames, when it knows them (StreamSource::Frames)
    bool mSeeksExactly = true;      // StreamSource::SeeksExactly
    int64_t mDecoded = 0;           // where the source reads next, in frames from the song's start
    int64_t mSkip = 0;              // frames passed over beyond the ring, for the next fill to seek past
    int64_t mDrop = 0;              // frames the fill still reads and drops to reach mDecoded, where no seek lands
};
using StreamPtr = std::shared_ptr<Stream>;

class Mixer;

// One playing thing: a PCM buffer or a stream. Created by the mixer; every setter takes the mixer lock.
class Voice
{
public:
    explicit Voice(Mixer& mixer) : mMixer(mixer) {}

    void SetPcm(PcmPtr pcm);
    void SetStream(StreamPtr stream);
    PcmPtr Pcm();
    StreamPtr GetStream();

    // Starts from the current position; ramps nothing in, so the first frames are the source's own. A stream voice
    // starts sounding once its stream is ready to start (Stream::ReadyToStart); until then it is playing but silent
    // and does not move.
    void Play(bool looping);
    // Stops at once as far as status goes; what was audible fades out over a few milliseconds.
    void Stop();
    void SetPaused(bool paused);
    bool IsPlaying();
    bool IsPaused();
    void SetLooping(bool looping);
    bool IsLooping();
    // Frame position within the PCM (PCM voices).
    void SetPosition(int64_t frame);
    int64_t Position();
    // Loop region in frames, end exclusive; an end of 0 (or past the data) means the end of the data.
    void SetLoopPoints(int64_t start, int64_t end);
    // Playback rate of the source in Hz.
    void SetFrequency(double hz);
    double Frequency();
    // Linear gains per side; changes while playing are ramped (once anything of it was heard). Ends any gain steps.
    // A stream voice at a gain of 0 on both sides is passed over unheard, its stream neither decoded nor mixed but
    // moved on by the time that passes (Stream::Skip), so that a gain raised again goes on where the song would
    // be; it ramps in from silence once its stream has its new place decoded ahead.
    void SetGains(float left, float right);
    // A gain that moves in steps of `stepMs` on the millisecond clock (TimeGetTime): before each block the mixer
    // counts the steps since `sinceMs` ms before `baseMs` and takes `gainAt(steps)` for both sides, ramped as a set
    // gain is. So a fade keeps the pace of the updates that would have set it while nobody is awake to set it.
    void SetGainSteps(uint32_t baseMs, double sinceMs, double stepMs, std::function<float(int64_t)> gainAt);

private:
    friend class Mixer;
    void StopLocked();
    // Under the mixer lock: a song passed over unheard has ended once the millisecond clock passed its end, whether
    // or not the output (paused, rendering nothing) passed it block by block. Marks it stopped then.
    bool EndedUnheard();
    // Under the mixer lock: a stream voice at no gain at all, and staying there, whose stream can move on without
    // decoding (see SetGains).
    bool SilentStream() const
    {
        return mStream && mStream->CanSkip() && !mGainAt && mGainL == 0 && mGainR == 0 && mTargetL == 0 &&
               mTargetR == 0;
    }

    Mixer& mMixer;
    PcmPtr mPcm;
    StreamPtr mStream;
    uint64_t mPos = 0;  // 32.32 fixed-point frame position
    uint64_t mStep = 0; // 32.32 frames per output frame
    double mFrequency = kMixRate;
    bool mPlaying = false;
    bool mPaused = false;
    bool mLooping = false;
    bool mFresh = false; // started and not rendered yet: gain changes apply at once, nothing was heard
    bool mHeard = false; // something of this run (since it started or resumed) was rendered: a stop fades it out
    bool mAwaitingStart = false; // a stream voice started and not yet ready to start (see Play)
    bool mPassing = false;       // a silent stream voice passed over unheard (see SetGains)
    bool mEndKnown = false;      // a silent song that does not loop: it ends at mEndMs on the millisecond clock
    uint32_t mEndMs = 0;
    int64_t mLoopStart = 0;
    int64_t mLoopEnd = 0;
    float mTargetL = 1, mTargetR = 1;
    float mGainL = 1, mGainR = 1;
    // Gain steps (SetGainSteps); no function while the gain stays where it was set.
    std::function<float(int64_t)> mGainAt;
    uint32_t mStepBaseMs = 0;
    double mStepSinceMs = 0, mStepMs = 1;
    // A stream voice's source frames not yet consumed (for interpolation between blocks).
    std::vector<int16_t> mStreamCarry;
};
using VoicePtr = std::shared_ptr<Voice>;

class Mixer
{
public:
    Mixer();
    ~Mixer();

    // A new idle voice that renders while the returned pointer (or a copy) lives.
    VoicePtr CreateVoice();
    // Renders `frames` interleaved stereo frames. With `out` null the frames went by unheard (the output was
    // paused): the streams passed over in silence move on by them, and nothing else changes. Returns false when
    // the block was silence and nothing will sound before a call of the wake function: every voice is stopped,
    // paused or a stream passed over in silence, and no fade-out is left.
    bool Render(int16_t* out, int frames);
    // Called, outside the mixer's lock, whenever something may sound again after Render answered false: a voice
    // started or resumed, or a stream passed over in silence given a gain (`feed`: its stream needs decoding).
    void SetWake(std::function<void(bool feed)> wake);
    // Called by Render itself, outside the mixer's lock, when a song to be heard again has moved past what was
    // decoded for it (the frames of a pause went by after the feeder's last turn): the feeder must seek and decode
    // its new place now, not at its next planned turn. It only asks the feeder; the output is running already.
    void SetFeedRequest(std::function<void()> request);
    // Final gain on everything (the system wave-out volume).
    void SetMasterGain(float gain);
    float MasterGain();
    // Number of voices playing now (fading tails not counted).
    int PlayingVoices();
    // Tops up the ring of every playing voice's stream. Returns the seconds until the first playing stream has played
    // down to half its ring (0 when one already has), or a negative value when no playing stream has anything left to
    // decode: the feeder sleeps that long instead of polling.
    double FeedStreams();
    // Blocks in which a playing stream ran out of decoded frames before its end (the feeder fell behind).
    uint64_t Underruns() const { return mUnderruns.load(); }

    std::mutex& Lock() { return mMutex; }

private:
    friend class Voice;
    struct Tail
    {
        PcmPtr pcm; // a few milliseconds snapshot
        uint64_t pos, step;
        float gainL, gainR;
        int framesLeft, framesTotal;
        bool looping;
        int64_t loopStart, loopEnd;
    };
    void AddTail(Voice& voice);
    bool RenderPcm(Voice& v, float* acc, int frames);
    bool RenderStream(Voice& v, float* acc, int frames);
    bool PassStream(Voice& v, int frames);
    bool RenderLocked(int16_t* out, int frames, bool& feed);
    void Wake(bool feed);

    std::mutex mMutex;
    std::vector<std::weak_ptr<Voice>> mVoices;
    std::vector<Tail> mTails;
    float mMasterGain = 1.0f;
    std::atomic<uint64_t> mUnderruns{0};
    std::vector<float> mAccumulator;
    std::vector<float> mScratch;
    std::function<void(bool)> mWake;    // set once, before any voice is made
    std::function<void()> mFeedRequest; // the same
};

// Source sample of a PCM buffer as a float in the 16-bit range, channel folded to the buffer's channels.
float PcmSample(const PcmData& pcm, int64_t frame, int channel);

} // namespace Zest
