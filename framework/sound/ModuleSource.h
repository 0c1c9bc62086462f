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
    // By time from the song's start (frame 0 is order 0, row 0). Both seeks sound exactly like the song opened
    // afresh and moved there: nothing the song played or changed before is carried over. The move is made by the
    // next read (on the thread that decodes); a seek only checks and notes it.
    bool Seek(int64_t frame) override;
    bool SeekOrder(int order, int row) override;
    void SetLooping(bool looping) override;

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
    int16_t mLast[2] = {0, 0}; // the last frame read, the start of the ramp at the song's end
    int mEndRampLeft = 0;
    struct Move
    {
        bool pending = false;
        bool byOrder = false;
        int64_t frame = 0;
        int order = 0, row = 0;
    } mMove;                    // a seek not made yet
    bool mEndAfterRamp = false; // the ramp is the song's end: the read after it answers 0
};

} // namespace Zest
