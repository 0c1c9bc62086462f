// The portable mixer: voices summed in float with linear-interpolated resampling, ramped gains, fading tails.
#include "sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Clock.h"

namespace Zest
{

namespace
{

constexpr uint64_t kOne = 1ULL << 32;
// About 5 ms: long enough that a stop or a pan change does not click, short enough to feel immediate.
constexpr int kRampFrames = 220;

uint64_t StepFor(double hz)
{
    if (!(hz > 0)) return 0;
    return static_cast<uint64_t>(hz / kMixRate * static_cast<double>(kOne) + 0.5);
}

// Moves `gain` towards `target` by at most `delta` per frame (delta > 0).
inline float Approach(float gain, float target, float delta)
{
    if (gain < target) return std::min(target, gain + delta);
    return std::max(target, gain - delta);
}

// 16-bit mono at half the output rate (22050 Hz, as every sound the game ships), gains settled, from a source
// position on a whole or a half frame: each source frame gives one output frame as it is and one halfway to the
// next. The very sums of the interpolating loops, whose fraction is then exactly 0 or 0.5, four frames a step.
// Mixes from frame `first` (plus a half when `half`) while a next frame (below `limit`) is there to
// interpolate towards, and at most `frames` output frames; returns the output frames mixed.
int MixDoubledMono(const int16_t* src, int64_t first, bool half, int64_t limit, float gl, float gr, float* acc,
                   int frames)
{
    int done = 0;
    int64_t k = first;
    if (half && frames > 0 && k + 1 < limit)
    {
        const float a = src[k], b = src[k + 1];
        const float mid = a + (b - a) * 0.5f;
        acc[0] += mid * gl;
        acc[1] += mid * gr;
        done = 1;
        ++k;
    }
    const int pairs = static_cast<int>(std::clamp<int64_t>(limit - 1 - k, 0, (frames - done) / 2));
    const int16_t* from = src + k;
    float* to = acc + 2 * done;
    int p = 0;
#if defined(__SSE2__)
    // Four source frames a step (five read): their values and the points halfway to the next, paired off into
    // eight output frames of two sides each.
    const __m128 gains = _mm_setr_ps(gl, gr, gl, gr), halfway = _mm_set1_ps(0.5f);
    const auto widen = [](const int16_t* at)
    {
        const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(four, four), 16));
    };
    for (; p + 4 <= pairs; p += 4)
    {
        const __m128 a = widen(from + p), b = widen(from + p + 1);
        const __m128 mid = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), halfway));
        const __m128 low = _mm_unpacklo_ps(a, mid), high = _mm_unpackhi_ps(a, mid);
        float* o = to + 4 * p;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_unpacklo_ps(low, low), gains)));
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(_mm_unpackhi_ps(low, low), gains)));
        _mm_storeu_ps(o + 8, _mm_add_ps(_mm_loadu_ps(o + 8), _mm_mul_ps(_mm_unpacklo_ps(high, high), gains)));
        _mm_storeu_ps(o + 12, _mm_add_ps(_mm_loadu_ps(o + 12), _mm_mul_ps(_mm_unpackhi_ps(high, high), gains)));
    }
#endif
    for (; p < pairs; ++p)
    {
        const float a = from[p], b = from[p + 1];
        const float mid = a + (b - a) * 0.5f;
        to[4 * p] += a * gl;
        to[4 * p + 1] += a * gr;
        to[4 * p + 2] += mid * gl;
        to[4 * p + 3] += mid * gr;
    }
    return done + 2 * pairs;
}

} // namespace

float PcmSample(const PcmData& pcm, int64_t frame, int channel)
{
    const int ch = pcm.channels == 2 ? channel : 0;
    if (pcm.bits == 8)
        return static_cast<float>((static_cast<int>(pcm.bytes[static_cast<size_t>(frame * pcm.channels + ch)]) - 128) *
                                  256);
    int16_t s;
    std::memcpy(&s, &pcm.bytes[static_cast<size_t>((frame * pcm.channels + ch) * 2)], 2);
    return static_cast<float>(s);
}

// ---------------------------------------------------------------- Stream

int64_t StreamSource::ReadAndDrop(int64_t frames)
{
    constexpr int kBlock = 4096;
    std::vector<int16_t> scratch(static_cast<size_t>(kBlock) * static_cast<size_t>(std::max(1, Channels())));
    int64_t done = 0;
    while (done < frames)
    {
        const int got = Read(scratch.data(), static_cast<int>(std::min<int64_t>(frames - done, kBlock)));
        if (got <= 0) break;
        done += got;
    }
    return done;
}

Stream::Stream(std::unique_ptr<StreamSource> source, int ringFrames)
    : mSource(std::move(source)), mChannels(mSource->Channels()), mRate(mSource->Rate()), mRingFrames(ringFrames)
{
    const int64_t length = mSource->Frames();
    mLength = length > 0 ? length : -1;
    mSeeksExactly = mSource->SeeksExactly();
}

void Stream::Fill(int limit)
{
    constexpr int kDecodeBlock = 4096;
    int rewindsThisFill = 0;
    int64_t droppedThisFill = 0;
    for (;;)
    {
        // One block decoded, one seek made or one stretch read and dropped at a time: a seek asked from outside waits
        // for no more than that. The ring's lock is taken only around what they find and leave, never over them.
        std::lock_guard<std::mutex> decoding(mDecodeMutex);
        // A seek asked from outside goes before the next step. The lock hands out no turns in order: a fill that
        // took it straight back would keep the seek (and the game's frame with it) waiting for a whole ring, or a
        // whole stretch to drop, which the seek then throws away. Its caller has the feeder come back after it.
        if (mSeeksWaiting.load() > 0) return;
        bool tellLooping = false, looping = false;
        int64_t seekTo = -1, drop = 0;
        int room = 0;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            looping = mLooping;
            if (mSkip > 0)
            {
                // What was passed over unheard is sought past where a seek lands where the song would be, and read
                // through where it does not. The source reads next at mDecoded - mDrop.
                const int64_t target = mDecoded + mSkip;
                mSkip = 0;
                if (!looping && target >= mLength)
                {
                    seekTo = mLength; // a place the source cannot reach ends the stream there
                    mDrop = 0;
                }
                else if (!mSeeksExactly)
                    mDrop += target - mDecoded;
                else
                    seekTo = target % mLength; // round as often as it would have played round
                mDecoded = seekTo >= 0 ? seekTo : target;
            }
            drop = std::min<int64_t>(mDrop, kMixRate / 4);
            if (seekTo < 0 && drop == 0)
            {
                // (Looping not told yet is told before the next read.)
                if (mCount >= std::min(mRingFrames, limit) || mSourceEnded) return;
                room = std::min(mRingFrames - mCount, kDecodeBlock);
            }
            tellLooping = mLoopingToTell;
            mLoopingToTell = false;
        }
        if (tellLooping) mSource->SetLooping(looping);
        if (seekTo >= 0)
        {
            if (!mSource->Seek(seekTo))
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mSourceEnded = true;
                mDrop = 0;
                return;
            }
            continue;
        }
        if (drop > 0)
        {
            const int64_t passed = mSource->ReadAndDrop(drop);
            std::lock_guard<std::mutex> lock(mMutex);
            mDrop -= std::min(passed, mDrop);
            if (passed < drop)
            {
                // The song ended short of the place: it ends there, as it would have.
                mDrop = 0;
                mSourceEnded = true;
                return;
            }
            // A long silence is read through a ring's worth at a time, one fill after another: a pass of the feeder
            // tops up the other songs meanwhile, and one stopped, dropped or shut down is read no further.
            droppedThisFill += passed;
            if (droppedThisFill >= mRingFrames) return;
            continue;
        }
        if (mScratch.empty()) mScratch.resize(static_cast<size_t>(kDecodeBlock) * static_cast<size_t>(mChannels));
        const int got = mSource->Read(mScratch.data(), room);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (got > 0)
            {
                mDecoded += got;
                rewindsThisFill = 0;
                // Frames passed over while this block decoded were the block's own first: it was not in the ring
                // yet.
                const int passed = static_cast<int>(std::min<int64_t>(got, mSkip));
                mSkip -= passed;
                // The ring is made at the first fill: the game opens all its songs at the start and plays one at a
                // time, and a song that never plays holds no ring.
                if (mRing.empty()) mRing.resize(static_cast<size_t>(mRingFrames) * static_cast<size_t>(mChannels));
                for (int done = passed; done < got;)
                {
                    const int tail = (mHead + mCount) % mRingFrames;
                    const int chunk = std::min(got - done, mRingFrames - tail);
                    std::memcpy(&mRing[static_cast<size_t>(tail) * mChannels],
                                &mScratch[static_cast<size_t>(done) * mChannels],
                                static_cast<size_t>(chunk) * mChannels * sizeof(int16_t));
                    mCount += chunk;
                    done += chunk;
                }
                continue;
            }
            // The end (or a broken stream): a looping stream starts over at once, so the seam has no gap. A source
            // that yields nothing right after a rewind is empty or broken; give up rather than spin.
            if (!(got == 0 && mLooping && rewindsThisFill == 0))
            {
                mSourceEnded = true;
                // Read to its end while not looping (the feeder also fills songs that have not started yet):
                // looping asked for later still goes on from here.
                mEndedWithoutLoop = got == 0 && !mLooping;
                return;
            }
        }
        const bool rewound = mSource->Seek(0);
        std::lock_guard<std::mutex> lock(mMutex);
        if (!rewound)
        {
            mSourceEnded = true;
            return;
        }
        // What was passed over meanwhile goes on from the start.
        mDecoded = 0;
        ++rewindsThisFill;
    }
}

bool Stream::ReadyToStart()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSkip == 0 && mDrop == 0 && (mSourceEnded || mCount >= std::min(mRingFrames, std::max(1, mRate / 2)));
}

int Stream::Take(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int n = std::min(frames, mCount);
    for (int done = 0; done < n;)
    {
        const int chunk = std::min(n - done, mRingFrames - mHead);
        std::memcpy(out + static_cast<size_t>(done) * mChannels, &mRing[static_cast<size_t>(mHead) * mChannels],
                    static_cast<size_t>(chunk) * mChannels * sizeof(int16_t));
        mHead = (mHead + chunk) % mRingFrames;
        mCount -= chunk;
        done += chunk;
    }
    mPosition += n;
    return n;
}

int Stream::Peek(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int n = std::min(frames, mCount);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < mChannels; ++c)
            out[i * mChannels + c] = mRing[static_cast<size_t>((mHead + i) % mRingFrames) * mChannels + c];
    return n;
}

bool Stream::Skip(int64_t frames)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mLength < 0) return false;
    if (frames <= 0) return true;
    const int dropped = static_cast<int>(std::min<int64_t>(frames, mCount));
    mHead = (mHead + dropped) % mRingFrames;
    mCount -= dropped;
    mPosition += frames;
    // A song that has ended is not sought again: only what follows the ring is left to pass.
    if (!mSourceEnded) mSkip += frames - dropped;
    return true;
}

bool Stream::Finished()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A song passed over beyond its end has ended, whether or not a fill has sought there yet.
    if (!mLooping && mSkip > 0 && mDecoded + mSkip >= mLength) return true;
    return mSourceEnded && mCount == 0;
}

int64_t Stream::Position()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPosition;
}

size_t Stream::RingBytes()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRing.capacity() * sizeof(int16_t);
}

int Stream::BufferedFrames()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
}

bool Stream::NeedsDecoding()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return !mSourceEnded;
}

int64_t Stream::FramesLeft()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mLength < 0 || mLooping) return -1;
    // The place is where the source reads next, plus what is still to be sought past, less what the ring holds.
    return std::max<int64_t>(0, mLength - (mDecoded + mSkip - mCount));
}

std::unique_lock<std::mutex> Stream::LockForSeek()
{
    ++mSeeksWaiting;
    std::unique_lock<std::mutex> decoding(mDecodeMutex);
    --mSeeksWaiting;
    return decoding;
}

bool Stream::SeekFrame(int64_t frame)
{
    const auto decoding = LockForSeek();
    const bool ok = mSource->Seek(frame);
    std::lock_guard<std::mutex> lock(mMutex);
    mHead = 0;
    mCount = 0;
    mPosition = ok ? frame : 0;
    mDecoded = mPosition;
    mSkip = 0;
    mDrop = 0;
    mSourceEnded = !ok;
    mEndedWithoutLoop = false;
    return ok;
}

bool Stream::SeekOrder(int order, int row)
{
    const auto decoding = LockForSeek();
    if (!mSource->SeekOrder(order, row)) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    mHead = 0;
    mCount = 0;
    mPosition = 0;
    mDecoded = 0;
    mSkip = 0;
    mDrop = 0;
    mSourceEnded = false;
    mEndedWithoutLoop = false;
    return true;
}

void Stream::SetLooping(bool looping)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLooping = looping;
    mLoopingToTell = true;
    // A song the feeder read to its end before looping was asked for rewinds at the next fill, behind what the
    // ring still holds, so the loop has no gap.
    if (looping && mEndedWithoutLoop)
    {
        mSourceEnded = false;
        mEndedWithoutLoop = false;
    }
}

// ---------------------------------------------------------------- Voice

void Voice::SetPcm(PcmPtr pcm)
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    mPcm = std::move(pcm);
    mStream.reset();
    mPos = 0;
    mPassing = false;
    if (mPcm)
    {
        mFrequency = mPcm->rate;
        mStep = StepFor(mFrequency);
    }
}

void Voice::SetStream(StreamPtr stream)
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    mStream = std::move(stream);
    mPcm.reset();
    mPos = 0;
    mStreamCarry.clear();
    mPassing = false;
    mEndKnown = false;
    if (mStream)
    {
        mFrequency = mStream->Rate();
        mStep = StepFor(mFrequency);
    }
}

PcmPtr Voice::Pcm()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    return mPcm;
}

StreamPtr Voice::GetStream()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    return mStream;
}

void Voice::Play(bool looping)
{
    {
        std::lock_guard<std::mutex> lock(mMixer.mMutex);
        mLooping = looping;
        if (mStream) mStream->SetLooping(looping);
        if (!mPlaying || mPaused)
        {
            mGainL = mTargetL;
            mGainR = mTargetR;
            mHeard = false;
            // A stream starts once the feeder has decoded its start ahead (Stream::ReadyToStart).
            mAwaitingStart = mStream != nullptr;
            mPassing = false;
            mEndKnown = false;
        }
        mPlaying = true;
        mPaused = false;
        mFresh = true;
    }
    mMixer.Wake(false);
}

void Voice::StopLocked()
{
    // Only what was heard fades out: a voice stopped before its first block (a song started and at once moved
    // elsewhere) must not sound its start under the new place.
    if (mPlaying && !mPaused && mHeard) mMixer.AddTail(*this);
    mPlaying = false;
    mPaused = false;
}

void Voice::Stop()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    StopLocked();
}

void Voice::SetPaused(bool paused)
{
    bool resumed = false;
    {
        std::lock_guard<std::mutex> lock(mMixer.mMutex);
        if (!mPlaying) return;
        if (paused && !mPaused && mHeard) mMixer.AddTail(*this);
        if (!paused && mPaused)
        {
            mGainL = mTargetL;
            mGainR = mTargetR;
            mFresh = true;
            mHeard = false;
            resumed = true;
        }
        mPaused = paused;
    }
    if (resumed) mMixer.Wake(false);
}

bool Voice::EndedUnheard()
{
    if (!mEndKnown || !mPlaying || mPaused || mLooping || !SilentStream()) return false;
    if (static_cast<int32_t>(Platform::TimeGetTime() - mEndMs) < 0) return false;
    mPlaying = false;
    mEndKnown = false;
    // The stream ends where the blocks would have left it.
    mStream->Skip(std::max<int64_t>(0, mStream->FramesLeft()));
    mStreamCarry.clear();
    mPos = 0;
    return true;
}

bool Voice::IsPlaying()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    return mPlaying && !mPaused && !EndedUnheard();
}

bool Voice::IsPaused()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    return mPlaying && mPaused;
}

void Voice::SetLooping(bool looping)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mMixer.mMutex);
        // A song passed over unheard that stops looping now has an end, which the blocks must reach (or the clock,
        // once the output has paused): the output may be paused for good without it.
        wake = !looping && mLooping && mPlaying && !mPaused && SilentStream();
        mLooping = looping;
        if (mStream) mStream->SetLooping(looping);
    }
    if (wake) mMixer.Wake(false);
}

bool Voice::IsLooping()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    return mLooping;
}

void Voice::SetPosition(int64_t frame)
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    if (frame < 0) frame = 0;
    if (mPcm && frame > mPcm->Frames()) frame = mPcm->Frames();
    mPos = static_cast<uint64_t>(frame) << 32;
}

int64_t Voice::Position()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    return static_cast<int64_t>(mPos >> 32);
}

void Voice::SetLoopPoints(int64_t start, int64_t end)
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    mLoopStart = std::max<int64_t>(0, start);
    mLoopEnd = std::max<int64_t>(0, end);
}

void Voice::SetFrequency(double hz)
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    mFrequency = hz;
    mStep = StepFor(hz);
}

double Voice::Frequency()
{
    std::lock_guard<std::mutex> lock(mMixer.mMutex);
    return mFrequency;
}

void Voice::SetGains(float left, float right)
{
    bool heardAgain = false;
    {
        std::lock_guard<std::mutex> lock(mMixer.mMutex);
        // A stream that was silent was neither fed nor (once passed over) rendered: heard again, it needs both.
        heardAgain = (mPassing || SilentStream()) && (left != 0 || right != 0);
        mGainAt = nullptr;
        mTargetL = left;
        mTargetR = right;
        if (!mPlaying || mPaused || mFresh)
        {
            mGainL = left;
            mGainR = right;
        }
    }
    if (heardAgain) mMixer.Wake(true);
}

void Voice::SetGainSteps(uint32_t baseMs, double sinceMs, double stepMs, std::function<float(int64_t)> gainAt)
{
    bool heardAgain = false;
    {
        std::lock_guard<std::mutex> lock(mMixer.mMutex);
        // Steps are looked at block by block, so a stream that follows them is no longer passed over.
        heardAgain = mPassing || SilentStream();
        mStepBaseMs = baseMs;
        mStepSinceMs = sinceMs;
        mStepMs = stepMs > 0 ? stepMs : 1;
        mGainAt = std::move(gainAt);
    }
    if (heardAgain) mMixer.Wake(true);
}

// ---------------------------------------------------------------- Mixer

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

void Mixer::SetWake(std::function<void(bool)> wake)
{
    mWake = std::move(wake);
}

void Mixer::SetFeedRequest(std::function<void()> request)
{
    mFeedRequest = std::move(request);
}

void Mixer::Wake(bool feed)
{
    if (mWake) mWake(feed);
}

VoicePtr Mixer::CreateVoice()
{
    auto voice = std::make_shared<Voice>(*this);
    std::lock_guard<std::mutex> lock(mMutex);
    mVoices.push_back(voice);
    return voice;
}

void Mixer::SetMasterGain(float gain)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMasterGain = gain;
}

float Mixer::MasterGain()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMasterGain;
}

int Mixer::PlayingVoices()
{
    std::lock_guard<std::mutex> lock(mMutex);
    int n = 0;
    for (auto& weak : mVoices)
        if (auto v = weak.lock(); v && v->mPlaying && !v->mPaused && !v->EndedUnheard()) ++n;
    return n;
}

double Mixer::FeedStreams()
{
    struct Fed
    {
        StreamPtr stream;
        double rate; // source frames played per second
    };
    // Only what plays is fed: a song that has not started has the few blocks its start decoded, and a paused one
    // keeps what it holds. A song at no gain is passed over, not decoded.
    std::vector<Fed> streams;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& weak : mVoices)
            if (auto v = weak.lock();
                v && v->mStream && v->mPlaying && !v->mPaused && v->mFrequency > 0 && !v->SilentStream())
                streams.push_back({v->mStream, v->mFrequency});
    }
    double due = -1;
    for (auto& [stream, rate] : streams)
    {
        stream->Fill();
        if (!stream->NeedsDecoding()) continue;
        const double spare = std::max(0.0, (stream->BufferedFrames() - stream->RingFrames() / 2) / rate);
        due = due < 0 ? spare : std::min(due, spare);
    }
    return due;
}

void Mixer::AddTail(Voice& v)
{
    if (v.mGainL == 0 && v.mGainR == 0) return;
    Tail tail{};
    tail.gainL = v.mGainL;
    tail.gainR = v.mGainR;
    tail.framesLeft = tail.framesTotal = kRampFrames;
    if (v.mPcm)
    {
        tail.pcm = v.mPcm;
        tail.pos = v.mPos;
        tail.step = v.mStep;
        tail.looping = v.mLooping;
        tail.loopStart = v.mLoopStart;
        tail.loopEnd = v.mLoopEnd;
    }
    else if (v.mStream)
    {
        // A snapshot of what the stream would have played next.
        const int ch = v.mStream->Channels();
        const int want = static_cast<int>((static_cast<uint64_t>(kRampFrames) * v.mStep >> 32) + 2);
        std::vector<int16_t> frames(v.mStreamCarry);
        const int have = static_cast<int>(frames.size()) / ch;
        if (have < want)
        {
            frames.resize(static_cast<size_t>(want) * ch);
            const int got = v.mStream->Peek(frames.data() + static_cast<size_t>(have) * ch, want - have);
            frames.resize(static_cast<size_t>(have + got) * ch);
        }
        if (frames.empty()) return;
        auto pcm = std::make_shared<PcmData>();
        pcm->channels = ch;
        pcm->rate = v.mStream->Rate();
        pcm->bits = 16;
        pcm->bytes.resize(frames.size() * 2);
        std::memcpy(pcm->bytes.data(), frames.data(), pcm->bytes.size());
        tail.pcm = std::move(pcm);
        tail.pos = v.mPos & (kOne - 1);
        tail.step = v.mStep;
        tail.looping = false;
    }
    else
        return;
    mTails.push_back(std::move(tail));
}

bool Mixer::RenderPcm(Voice& v, float* acc, int frames)
{
    const PcmData& pcm = *v.mPcm;
    const int64_t total = pcm.Frames();
    if (total <= 0) return false;
    int64_t loopEnd = (v.mLoopEnd <= 0 || v.mLoopEnd > total) ? total : v.mLoopEnd;
    int64_t loopStart = std::min(v.mLoopStart, loopEnd - 1);
    const int64_t end = v.mLooping ? loopEnd : total;
    const uint64_t span = static_cast<uint64_t>(loopEnd - loopStart) << 32;

    const float dl = std::abs(v.mTargetL - v.mGainL) / kRampFrames;
    const float dr = std::abs(v.mTargetR - v.mGainR) / kRampFrames;
    const bool steady = v.mGainL == v.mTargetL && v.mGainR == v.mTargetR;

    // The common case gets a plain loop: 16-bit data at its own rate, on a whole frame, gains settled.
    if (steady && v.mStep == kOne && (v.mPos & (kOne - 1)) == 0 && pcm.bits == 16)
    {
        const auto* samples = reinterpret_cast<const int16_t*>(pcm.bytes.data());
        const float gl = v.mGainL, gr = v.mGainR;
        int i = 0;
        while (i < frames)
        {
            int64_t idx = static_cast<int64_t>(v.mPos >> 32);
            if (idx >= end)
            {
                if (!v.mLooping) return false;
                v.mPos = static_cast<uint64_t>(loopStart) << 32;
                continue;
            }
            const int n = static_cast<int>(std::min<int64_t>(frames - i, end - idx));
            if (pcm.channels == 1)
                for (int k = 0; k < n; ++k)
                {
                    const float s = samples[idx + k];
                    acc[2 * (i + k)] += s * gl;
                    acc[2 * (i + k) + 1] += s * gr;
                }
            else
                for (int k = 0; k < n; ++k)
                {
                    acc[2 * (i + k)] += samples[2 * (idx + k)] * gl;
                    acc[2 * (i + k) + 1] += samples[2 * (idx + k) + 1] * gr;
                }
            i += n;
            v.mPos += static_cast<uint64_t>(n) << 32;
        }
        return true;
    }

    int i = 0;
    if (steady && pcm.channels == 1 && pcm.bits == 16 && v.mStep == kOne / 2 && (v.mPos & (kOne / 2 - 1)) == 0)
    {
        // Up to the last frame before the end (or the loop's end): the frames after it, and a wrap back into the
        // loop, go through the loop below.
        const auto* samples = reinterpret_cast<const int16_t*>(pcm.bytes.data());
        const int64_t idx = static_cast<int64_t>(v.mPos >> 32);
        if (idx < end)
        {
            i = MixDoubledMono(samples, idx, (v.mPos & (kOne - 1)) != 0, end, v.mGainL, v.mGainR, acc, frames);
            v.mPos += static_cast<uint64_t>(i) * v.mStep;
        }
    }
    for (; i < frames; ++i)
    {
        int64_t idx = static_cast<int64_t>(v.mPos >> 32);
        if (idx >= end)
        {
            if (!v.mLooping) return false;
            // Back into the loop by whole loop lengths, keeping the fraction.
            const int64_t wraps = (idx - loopStart) / (loopEnd - loopStart);
            v.mPos -= static_cast<uint64_t>(wraps) * span;
            idx = static_cast<int64_t>(v.mPos >> 32);
        }
        const float frac = static_cast<float>(v.mPos & (kOne - 1)) * (1.0f / 4294967296.0f);
        int64_t next = idx + 1;
        if (next >= end) next = v.mLooping ? loopStart : idx;
        const float l0 = PcmSample(pcm, idx, 0), l1 = PcmSample(pcm, next, 0);
        const float r0 = PcmSample(pcm, idx, 1), r1 = PcmSample(pcm, next, 1);
        if (!steady)
        {
            v.mGainL = Approach(v.mGainL, v.mTargetL, dl);
            v.mGainR = Approach(v.mGainR, v.mTargetR, dr);
        }
        acc[2 * i] += (l0 + (l1 - l0) * frac) * v.mGainL;
        acc[2 * i + 1] += (r0 + (r1 - r0) * frac) * v.mGainR;
        v.mPos += v.mStep;
    }
    return true;
}

bool Mixer::RenderStream(Voice& v, float* acc, int frames)
{
    Stream& stream = *v.mStream;
    const int ch = stream.Channels();
    const uint64_t frac0 = v.mPos & (kOne - 1);
    const int64_t needed = static_cast<int64_t>((frac0 + static_cast<uint64_t>(frames - 1) * v.mStep) >> 32) + 2;
    int64_t have = static_cast<int64_t>(v.mStreamCarry.size()) / ch;
    if (have < needed)
    {
        v.mStreamCarry.resize(static_cast<size_t>(needed) * ch);
        have += stream.Take(v.mStreamCarry.data() + have * ch, static_cast<int>(needed - have));
        v.mStreamCarry.resize(static_cast<size_t>(have) * ch);
    }
    const int16_t* src = v.mStreamCarry.data();
    const int cr = ch == 2 ? 1 : 0;
    int i = 0;
    if (v.mGainL == v.mTargetL && v.mGainR == v.mTargetR)
    {
        // Gains settled (the usual case for music): the same sums without the ramp, and a mono source is
        // interpolated once for both sides.
        const float gl = v.mGainL, gr = v.mGainR;
        uint64_t pos = v.mPos;
        if (ch == 1 && v.mStep == kOne / 2 && (frac0 & (kOne / 2 - 1)) == 0)
        {
            i = MixDoubledMono(src, static_cast<int64_t>(pos >> 32), frac0 != 0, have, gl, gr, acc, frames);
            pos += static_cast<uint64_t>(i) * v.mStep;
        }
        for (; i < frames; ++i)
        {
            const int64_t idx = static_cast<int64_t>(pos >> 32);
            if (idx >= have) break;
            const float frac = static_cast<float>(pos & (kOne - 1)) * (1.0f / 4294967296.0f);
            const int64_t next = idx + 1 < have ? idx + 1 : idx;
            const float l0 = src[idx * ch], l1 = src[next * ch];
            const float l = l0 + (l1 - l0) * frac;
            if (cr == 0)
            {
                acc[2 * i] += l * gl;
                acc[2 * i + 1] += l * gr;
            }
            else
            {
                const float r0 = src[idx * ch + 1], r1 = src[next * ch + 1];
                acc[2 * i] += l * gl;
                acc[2 * i + 1] += (r0 + (r1 - r0) * frac) * gr;
            }
            pos += v.mStep;
        }
        v.mPos = pos;
    }
    else
    {
        const float dl = std::abs(v.mTargetL - v.mGainL) / kRampFrames;
        const float dr = std::abs(v.mTargetR - v.mGainR) / kRampFrames;
        for (; i < frames; ++i)
        {
            const int64_t idx = static_cast<int64_t>(v.mPos >> 32);
            if (idx >= have) break;
            const float frac = static_cast<float>(v.mPos & (kOne - 1)) * (1.0f / 4294967296.0f);
            const int64_t next = idx + 1 < have ? idx + 1 : idx;
            const float l0 = src[idx * ch], l1 = src[next * ch];
            const float r0 = src[idx * ch + cr], r1 = src[next * ch + cr];
            v.mGainL = Approach(v.mGainL, v.mTargetL, dl);
            v.mGainR = Approach(v.mGainR, v.mTargetR, dr);
            acc[2 * i] += (l0 + (l1 - l0) * frac) * v.mGainL;
            acc[2 * i + 1] += (r0 + (r1 - r0) * frac) * v.mGainR;
            v.mPos += v.mStep;
        }
    }
    bool alive = true;
    if (i < frames)
    {
        // Out of decoded frames: the end of the stream, or an underrun that the feeder will make up for.
        alive = !stream.Finished();
        if (alive) ++mUnderruns;
    }
    const int64_t consumed = std::min<int64_t>(static_cast<int64_t>(v.mPos >> 32), have);
    v.mStreamCarry.erase(v.mStreamCarry.begin(), v.mStreamCarry.begin() + consumed * ch);
    v.mPos -= static_cast<uint64_t>(consumed) << 32;
    return alive;
}

bool Mixer::PassStream(Voice& v, int frames)
{
    // The source frames this block would have used, as RenderStream counts them: those carried over go first.
    Stream& stream = *v.mStream;
    const int ch = stream.Channels();
    const uint64_t end = (v.mPos & (kOne - 1)) + static_cast<uint64_t>(frames) * v.mStep;
    const int64_t passed = static_cast<int64_t>(v.mPos >> 32) + static_cast<int64_t>(end >> 32);
    const int64_t carried = static_cast<int64_t>(v.mStreamCarry.size()) / ch;
    const int64_t fromCarry = std::min(passed, carried);
    v.mStreamCarry.erase(v.mStreamCarry.begin(), v.mStreamCarry.begin() + fromCarry * ch);
    stream.Skip(passed - fromCarry);
    v.mPos = end & (kOne - 1);
    return !(v.mStreamCarry.empty() && stream.Finished());
}

bool Mixer::Render(int16_t* out, int frames)
{
    if (frames <= 0) return true;
    bool feed = false;
    bool result;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        result = RenderLocked(out, frames, feed);
    }
    if (feed && mFeedRequest) mFeedRequest();
    return result;
}

bool Mixer::RenderLocked(int16_t* out, int frames, bool& feed)
{
    if (!out)
    {
        // Frames that went by while the output was paused: only streams passed over in silence were playing then.
        // Whatever started since waits for the next block, from its own start. A song given a gain again meanwhile
        // had its start decoded at the place before these frames, if the feeder came first: it is sought again.
        for (auto& weak : mVoices)
            if (VoicePtr v = weak.lock(); v && v->mPassing && v->mPlaying && !v->mPaused && v->mStep != 0)
            {
                if (!PassStream(*v, frames))
                    v->mPlaying = false;
                else if (!v->SilentStream())
                    feed = true;
            }
        return false;
    }
    // Whether anything sounds in this block or may sound in a later one without a wake.
    bool active = !mTails.empty();
    // The accumulator is cleared only once something sounds: a block with nothing playing is silence at once.
    float* acc = nullptr;
    const auto accumulator = [&]
    {
        if (!acc)
        {
            mAccumulator.assign(static_cast<size_t>(frames) * 2, 0.0f);
            acc = mAccumulator.data();
        }
        return acc;
    };

    // The clock is read only when a voice has gain steps, and then once.
    uint32_t clock = 0;
    bool clockRead = false;
    const auto now = [&]
    {
        if (!clockRead) clock = Platform::TimeGetTime();
        clockRead = true;
        return clock;
    };

    size_t keep = 0;
    for (size_t i = 0; i < mVoices.size(); ++i)
    {
        VoicePtr v = mVoices[i].lock();
        if (!v) continue;
        mVoices[keep++] = mVoices[i];
        if (!v->mPlaying || v->mPaused || v->mStep == 0) continue;
        // A song at no gain is passed over, its place kept by the clock and not by decoding. Once it is to be heard
        // again it goes on being passed over until the feeder has its new place decoded ahead, then ramps in from
        // silence there.
        if (v->SilentStream() || (v->mPassing && !v->mStream->ReadyToStart()))
        {
            v->mAwaitingStart = false;
            v->mFresh = false;
            const bool silent = v->SilentStream();
            v->mPassing = true;
            v->mGainL = v->mGainR = 0;
            if (!PassStream(*v, frames))
                v->mPlaying = false;
            else if (!silent)
            {
                // Waiting for its new place to be decoded: this block's frames went past what the feeder has.
                active = true;
                feed = true;
            }
            else if (!v->mLooping && v->mStep != 0)
            {
                // Where its end lies on the clock, for when the output pauses and no block passes it.
                const int64_t left = v->mStream->FramesLeft();
                if (left >= 0)
                {
                    const int64_t carried = static_cast<int64_t>(v->mStreamCarry.size()) / v->mStream->Channels();
                    const double outputFrames =
                        static_cast<double>(left + carried) * static_cast<double>(kOne) / static_cast<double>(v->mStep);
                    const double ms = std::ceil(outputFrames * 1000.0 / kMixRate);
                    // The clock's milliseconds wrap, so it tells a time ahead from one gone by for 24 days only: an
                    // end further off (a file claiming a length no song has, a pitch near nought) is left to the
                    // blocks to reach.
                    v->mEndKnown = ms < static_cast<double>(INT32_MAX);
                    if (v->mEndKnown) v->mEndMs = now() + static_cast<uint32_t>(ms);
                }
            }
            continue;
        }
        v->mPassing = false;
        v->mEndKnown = false;
        active = true;
        // A stream started with little decoded would play that little and then fall silent until the feeder came
        // round, a gap in the song; it waits, unheard and where it is, until enough is there.
        if (v->mAwaitingStart)
        {
            if (!v->mStream || !v->mStream->ReadyToStart()) continue;
            v->mAwaitingStart = false;
        }
        if (v->mGainAt)
        {
            // Read once a block, as a gain set from outside would be; the same truncated clock the updates run on.
            const double since = static_cast<double>(static_cast<int32_t>(now() - v->mStepBaseMs)) + v->mStepSinceMs;
            const float gain = v->mGainAt(since > 0 ? static_cast<int64_t>(std::floor(since / v->mStepMs)) : 0);
            v->mTargetL = v->mTargetR = gain;
            if (v->mFresh) v->mGainL = v->mGainR = gain;
        }
        accumulator();
        bool alive = true;
        v->mFresh = false;
        v->mHeard = true;
        if (v->mPcm)
            alive = RenderPcm(*v, acc, frames);
        else if (v->mStream)
            alive = RenderStream(*v, acc, frames);
        // A sound that reached its end stops exactly there; it ends on its last sample, so no tail is needed.
        if (!alive)
        {
            v->mPlaying = false;
            if (v->mPcm) v->mPos = 0; // a finished sound plays from its start next time
        }
    }
    mVoices.resize(keep);
    if (!mTails.empty()) accumulator();

    for (auto it = mTails.begin(); it != mTails.end();)
    {
        Tail& t = *it;
        const PcmData& pcm = *t.pcm;
        const int64_t total = pcm.Frames();
        const int64_t loopEnd = (t.loopEnd <= 0 || t.loopEnd > total) ? total : t.loopEnd;
        const int64_t loopStart = std::min(t.loopStart, loopEnd - 1);
        const int n = std::min(frames, t.framesLeft);
        for (int i = 0; i < n; ++i)
        {
            int64_t idx = static_cast<int64_t>(t.pos >> 32);
            if (idx >= (t.looping ? loopEnd : total))
            {
                if (!t.looping || loopEnd <= loopStart) break;
                idx = loopStart + (idx - loopStart) % (loopEnd - loopStart);
                t.pos = (static_cast<uint64_t>(idx) << 32) | (t.pos & (kOne - 1));
            }
            const float fade = static_cast<float>(t.framesLeft - i) / static_cast<float>(t.framesTotal);
            acc[2 * i] += PcmSample(pcm, idx, 0) * t.gainL * fade;
            acc[2 * i + 1] += PcmSample(pcm, idx, 1) * t.gainR * fade;
            t.pos += t.step;
        }
        t.framesLeft -= n;
        if (t.framesLeft <= 0)
            it = mTails.erase(it);
        else
            ++it;
    }

    if (!acc)
    {
        std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
        return active;
    }
    const float master = mMasterGain;
    int i = 0;
#if defined(__SSE2__)
    // Four samples at a time: clamped, then rounded in the current rounding mode exactly as lrintf rounds.
    const __m128 gain = _mm_set1_ps(master), low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    for (; i + 8 <= frames * 2; i += 8)
    {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(acc + i), gain), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(acc + i + 4), gain), low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    for (; i < frames * 2; ++i)
    {
        const float s = acc[i] * master;
        out[i] = s >= 32767.0f ? 32767 : s <= -32768.0f ? -32768 : static_cast<int16_t>(std::lrintf(s));
    }
    return true;
}

} // namespace Zest
