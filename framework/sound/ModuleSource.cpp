// Tracker modules rendered by libopenmpt at the mixer's rate.
#include "sound/ModuleSource.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Zest
{

namespace
{
// Tracker songs are small (a few hundred kilobytes is a large one); this bounds what a hostile file can make us hold.
constexpr uint64_t kMaxModuleBytes = 64ull << 20;

// The library's module of the file's bytes, at the song's start with nothing sounding; null when it cannot read
// them. At the song's end a read gives nothing, and the reads after it go on from where the song loops back to, so
// a song read to its end while not looping can still be asked to loop. No dither: a song renders the same every
// time, so the same start sounds the same.
::openmpt_module* CreateModule(const std::vector<uint8_t>& bytes, bool looping)
{
    const openmpt_module_initial_ctl ctls[] = {{"play.at_end", "continue"}, {"dither", "0"}, {nullptr, nullptr}};
    int error = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    ::openmpt_module* module =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, &error, &message, ctls);
    if (message) openmpt_free_string(message);
    if (module) openmpt_module_set_repeat_count(module, looping ? -1 : 0);
    return module;
}
} // namespace

std::unique_ptr<ModuleSource> ModuleSource::Open(std::unique_ptr<SoundFile> file, int rate)
{
    if (!file || rate < 8000 || rate > 192000) return nullptr;
    const uint64_t size = file->Size();
    if (size == 0 || size > kMaxModuleBytes || !file->Seek(0)) return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file->Read(bytes.data(), bytes.size()) != bytes.size()) return nullptr;

    ::openmpt_module* module = CreateModule(bytes, false);
    if (!module) return nullptr;
    std::unique_ptr<ModuleSource> source(new ModuleSource());
    source->mModule = module;
    source->mRate = rate;
    const int orders = openmpt_module_get_num_orders(module);
    const int patterns = openmpt_module_get_num_patterns(module);
    for (int order = 0; order < orders; ++order)
    {
        // Skip and end markers in the order list lead to no pattern.
        const int pattern = openmpt_module_get_order_pattern(module, order);
        source->mOrderRows.push_back(
            pattern >= 0 && pattern < patterns ? std::max(0, openmpt_module_get_pattern_num_rows(module, pattern)) : 0);
    }
    source->mDuration = openmpt_module_get_duration_seconds(module);
    // A song without orders, or one the library finds no time in, has nothing to play.
    if (orders <= 0 || !(source->mDuration > 0)) return nullptr;
    // (A length past any song's, from a file that only claims it, is as good as unknown: such a song is decoded.)
    constexpr double kLongestSeconds = 24.0 * 3600;
    if (source->mDuration < kLongestSeconds)
        source->mFrames = std::max<int64_t>(1, std::llround(source->mDuration * rate));
    source->mBytes = std::move(bytes);
    return source;
}

ModuleSource::~ModuleSource()
{
    if (mModule) openmpt_module_destroy(mModule);
}

int ModuleSource::Read(int16_t* out, int frames)
{
    if (frames <= 0) return 0;
    if (mMove.pending) MakeMove();
    while (mDropFrames > 0 && !mEndAfterRamp)
    {
        const int got = static_cast<int>(openmpt_module_read_interleaved_stereo(
            mModule, mRate, static_cast<size_t>(std::min<int64_t>(frames, mDropFrames)), out));
        if (got <= 0) break; // the song ended before the place: it ends here, as it would have
        mDropFrames -= got;
        mLast[0] = out[static_cast<size_t>(got - 1) * 2];
        mLast[1] = out[static_cast<size_t>(got - 1) * 2 + 1];
    }
    mDropFrames = 0;
    if (mEndRampLeft > 0) return ReadEndRamp(out, frames);
    if (mEndAfterRamp)
    {
        // The ramp has been read: this is the song's end. A read after it goes on where the library goes on.
        mEndAfterRamp = false;
        return 0;
    }
    const int got =
        static_cast<int>(openmpt_module_read_interleaved_stereo(mModule, mRate, static_cast<size_t>(frames), out));
    if (got > 0)
    {
        mLast[0] = out[static_cast<size_t>(got - 1) * 2];
        mLast[1] = out[static_cast<size_t>(got - 1) * 2 + 1];
        return got;
    }
    // The song's end. A song that ends loud would stop with a step to silence, a click; it sinks from its last
    // frame to silence over a few milliseconds instead, so one pass lasts that much longer and no more.
    if (mLast[0] == 0 && mLast[1] == 0) return got;
    mEndRampLeft = kEndRampFrames;
    mEndAfterRamp = true;
    return ReadEndRamp(out, frames);
}

int ModuleSource::ReadEndRamp(int16_t* out, int frames)
{
    const int n = std::min(frames, mEndRampLeft);
    for (int i = 0; i < n; ++i)
    {
        // Linear from the last frame (exclusive) down to 0 (inclusive, at the ramp's last frame).
        const int left = mEndRampLeft - 1 - i;
        for (int c = 0; c < 2; ++c)
            out[static_cast<size_t>(i) * 2 + static_cast<size_t>(c)] =
                static_cast<int16_t>(mLast[c] * left / kEndRampFrames);
    }
    mEndRampLeft -= n;
    if (mEndRampLeft == 0) mLast[0] = mLast[1] = 0;
    return n;
}

bool ModuleSource::Restart()
{
    // The library's own moves keep what the song has done so far: notes still sounding, effect settings the
    // channels remember, a sample the song rewrites as it plays. Only a module made anew from the file forgets
    // them all, so that a start anywhere sounds as if the song had just been opened.
    ::openmpt_module* fresh = CreateModule(mBytes, mLooping);
    if (!fresh) return false;
    openmpt_module_destroy(mModule);
    mModule = fresh;
    return true;
}

// Both moves are only noted here, and made by the next read: making the module anew costs milliseconds, and the
// reads run on the thread that decodes, not on the caller's frame.
bool ModuleSource::Seek(int64_t frame)
{
    if (frame < 0) return false;
    mMove = Move{true, false, frame, 0, 0};
    ForgetEnd();
    return true;
}

bool ModuleSource::SeekOrder(int order, int row)
{
    // The first row of the first order is the song's start, wherever its order list leads from there: a list that
    // begins with a skip marker, or with a pattern the file lacks, still has a start.
    if (!(order == 0 && row == 0) &&
        (order < 0 || order >= Orders() || row < 0 || row >= mOrderRows[static_cast<size_t>(order)]))
        return false;
    mMove = Move{true, true, 0, order, row};
    ForgetEnd();
    return true;
}

// A new module is at the song's start already, so a start there needs no move of the library's. Should the library
// refuse the bytes it read before, the old module goes on and its own move has to do.
void ModuleSource::MakeMove()
{
    mMove.pending = false;
    const bool fresh = Restart();
    if (mMove.byOrder)
    {
        if (!fresh || mMove.order > 0 || mMove.row > 0)
            openmpt_module_set_position_order_row(mModule, mMove.order, mMove.row);
    }
    else if (!fresh || mMove.frame > 0)
        MoveToFrame(mMove.frame);
}

void ModuleSource::MoveToFrame(int64_t frame)
{
    // The library plays the channels' notes and samples up to the place, so what rings into it rings on.
    openmpt_module_ctl_set_boolean(mModule, "seek.sync_samples", 1);
    if (mFrames > 0 && frame >= mFrames)
    {
        // At the end (the library's own end is where a loop goes on from): a song that does not loop has ended.
        openmpt_module_set_position_seconds(mModule, mDuration);
        mEndAfterRamp = !mLooping;
        return;
    }
    // The library lands on the start of a row at or after the time asked for: a row that starts at or before it is
    // found by asking a little earlier each time, and the frames from there to the place are read and dropped.
    const double seconds = static_cast<double>(frame) / mRate;
    const double halfFrame = 0.5 / mRate;
    double landed = openmpt_module_set_position_seconds(mModule, seconds);
    for (double back = 0.05; landed > seconds + halfFrame && seconds - back / 2 > 0; back *= 2)
        landed = openmpt_module_set_position_seconds(mModule, std::max(0.0, seconds - back));
    mDropFrames = landed < seconds ? std::llround((seconds - landed) * mRate) : 0;
}

int64_t ModuleSource::ReadAndDrop(int64_t frames)
{
    // A move made now has the module it makes mix cheaply as well.
    if (mMove.pending) MakeMove();
    int32_t filter = 0;
    const bool cheap =
        openmpt_module_get_render_param(mModule, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, &filter) &&
        filter != 1 && openmpt_module_set_render_param(mModule, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    const int64_t passed = StreamSource::ReadAndDrop(frames);
    if (cheap) openmpt_module_set_render_param(mModule, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, filter);
    return passed;
}

void ModuleSource::ForgetEnd()
{
    mLast[0] = mLast[1] = 0;
    mEndRampLeft = 0;
    mEndAfterRamp = false;
    mDropFrames = 0;
}

void ModuleSource::SetLooping(bool looping)
{
    mLooping = looping;
    openmpt_module_set_repeat_count(mModule, looping ? -1 : 0);
}

} // namespace Zest
