// Tracker modules (MOD, S3M, XM, IT and the many other formats libopenmpt reads) as a streamed music source.
//
// A module renders straight at the rate it is opened with (the mixer's), stereo 16-bit, so the mixer plays it
// without a second resampling. It follows its own order list and jumps: looping, it goes round wherever its own
// jumps take it, for ever and without a gap; not looping, it ends at its end or at its first jump back to
// something already played, its last frame sinking to silence over a few milliseconds rather than stopping with a
// click. Positions are order numbers of the song's order list.
#pragma once

#include <memory>
#include <vector>

#include "sound/Mixer.h"
#include "sound/SoundReaders.h"

struct openmpt_module;

namespace Zest
{

class ModuleSource : public StreamSource
{
public:
    // The whole file is read into memory and handed to the library; null when it cannot read it (or the file is
    // over the size any song has).
    static std::unique_ptr<ModuleSource> Open(std::unique_ptr<SoundFile> file, int rate = kMixRate);
    ~ModuleSource() override;

    int Channels() const override { return 2; }
    int Rate() const override { return mRate; }
    int Read(int16_t* out, int frames) override;
    // By time from the song's start (frame 0 is order 0, row 0), to the frame as the library reckons time: the
    // song sounds as it would there had it played up to it (the notes that ring into the place ring on), as far as
    // the library can tell without playing it (a sample the song rewrites as it plays stays as the file has it).
    // At or past its length a song that does not loop is at its end. An order start sounds exactly like the song
    // opened afresh and moved there: nothing the song played or changed before is carried over. Either move is
    // made by the next read (on the thread that decodes); a seek only checks and notes it.
    bool Seek(int64_t frame) override;
    bool SeekOrder(int order, int row) override;
    void SetLooping(bool looping) override;
    // One pass, as the library reckons it, so that a song at no volume is passed over by time, not played; -1 for
    // a song the library cannot time.
    int64_t Frames() const override { return mFrames; }
    // No: the library's reckoning of time drifts from what it plays once the song changes its tempo (by some
    // frames at each change), and a song that goes round by its own jumps carries the tempo, speed and volume it
    // set late in a pass into the next, where a seek by time starts from the first pass's.
    bool SeeksExactly() const override { return false; }
    // Mixed without interpolation: every channel moves on as it would, for a fraction of the work.
    int64_t ReadAndDrop(int64_t frames) override;

    // One pass through the song, as the library reckons it, in seconds.
    double DurationSeconds() const { return mDuration; }
    int Orders() const { return static_cast<int>(mOrderRows.size()); }
    // Rows of the pattern each order plays; 0 for the order list's skip and end markers. Fixed when the song is
    // opened, so it may be asked from any thread.
    const std::vector<int>& OrderRows() const { return mOrderRows; }

private:
    ModuleSource() = default;
    // Replaces the module with one made anew from the file's bytes, at the song's start with nothing sounding;
    // false, with the module kept, when the library cannot make one.
    bool Restart();
    // The move the last seek noted, made now.
    void MakeMove();
    // To `frame` by time, on the fresh module.
    void MoveToFrame(int64_t frame);
    // The frames of the ramp from the song's last frame down to silence.
    int ReadEndRamp(int16_t* out, int frames);
    // After a move nothing of the old place's end is left to ramp.
    void ForgetEnd();

    // About 3 ms at the mixer's rate: long enough to be no click, short enough to leave a pass its length.
    static constexpr int kEndRampFrames = 128;

    ::openmpt_module* mModule = nullptr;
    std::vector<uint8_t> mBytes; // the whole file, kept to make the module anew at every start
    bool mLooping = false;
    int mRate = kMixRate;
    std::vector<int> mOrderRows;
    double mDuration = 0;
    int64_t mFrames = -1;
    int64_t mDropFrames = 0;   // read and dropped from the row a time move landed on, to reach the frame asked for
    int16_t mLast[2] = {0, 0}; // the last frame read, the start of the ramp at the song's end
    int mEndRampLeft = 0;
    struct Move
    {
        bool pending = false;
        bool byOrder = false;
        int64_t frame = 0;
        int order = 0, row = 0;
    } mMove;                    // a seek not made yet
    bool mEndAfterRamp = false; // the ramp (or a move to the end) is the song's end: the read after it answers 0
};

} // namespace Zest
