// Audio output backends: SDL2 callback, real-time null and capture threads, and the manual pump for tests.
#include "platform/AudioOutput.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/Clock.h"

namespace Platform
{

namespace
{

std::mutex gConfigMutex;
bool gConfigOverridden = false;
AudioConfig gConfigOverride;

// The SDL device is asked for callbacks of this many frames, about 46 ms: a sound started by a click is mixed into
// the next block, so it starts within one block plus what the device still holds. Each block is a wake-up of the
// audio thread, and a wake-up costs several times the mixing of a block: 1024 frames woke it 43 times a second for
// twice the processor time, 4096 would halve that again but let a click's sound lag by up to a fifth of a second.
constexpr int kDeviceBlockFrames = 2048;
// The capture backend renders 10 ms blocks, in step with the application's update rate; the null backend pulls
// what a sound card would, the device's blocks: a wake-up a hundred times a second cost more than the mixing.
constexpr int kCaptureBlockFrames = 441;
// Silence asked for this long pauses the output. A device still holds the last blocks it was given, which must
// play out before it closes; and the gaps between the effects of a game in play should not close and open it
// again and again.
constexpr uint64_t kQuietFramesBeforePause = 2 * kAudioRate;

// Frames that go by in `ms` milliseconds.
uint64_t FramesIn(uint32_t ms)
{
    return uint64_t(ms) * kAudioRate / 1000;
}

// The frames of a pause told to the render function, in pieces it can count.
void PassPause(const AudioRenderFunction& render, uint64_t frames)
{
    while (frames > 0)
    {
        const int piece = static_cast<int>(std::min<uint64_t>(frames, 1u << 30));
        render(nullptr, piece);
        frames -= uint64_t(piece);
    }
}

class ManualOutput : public AudioOutput
{
public:
    explicit ManualOutput(AudioRenderFunction render) : mRender(std::move(render)) {}
    AudioBackend Backend() const override { return AudioBackend::Manual; }
    bool Pump(int frames, std::vector<int16_t>* out) override
    {
        if (frames <= 0) return true;
        std::vector<int16_t> block(static_cast<size_t>(frames) * kAudioChannels);
        mRender(block.data(), frames);
        mFrames += static_cast<uint64_t>(frames);
        if (out) out->insert(out->end(), block.begin(), block.end());
        return true;
    }
    uint64_t FramesRendered() const override { return mFrames; }

private:
    AudioRenderFunction mRender;
    uint64_t mFrames = 0;
};

void PutLe16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v)
{
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

// Renders in real time on its own thread; optionally writes what it renders to a WAV file.
class ThreadOutput : public AudioOutput
{
public:
    ThreadOutput(AudioRenderFunction render, AudioBackend backend, const std::string& capturePath)
        : mRender(std::move(render)), mBackend(backend)
    {
        if (backend == AudioBackend::Capture)
        {
            mFile = std::fopen(capturePath.c_str(), "wb");
            if (!mFile)
                std::fprintf(stderr, "audio: cannot write the capture file %s; rendering without it\n",
                             capturePath.c_str());
            else
                WriteHeader(0);
        }
        mThread = std::thread([this] { Run(); });
    }
    ~ThreadOutput() override
    {
        Stop();
        if (mFile)
        {
            WriteHeader(mDataBytes);
            std::fclose(mFile);
        }
    }
    // Renders no more, once a pause under way has been passed on to the render function as the time it lasted.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        if (mThread.joinable()) mThread.join();
    }
    AudioBackend Backend() const override { return mBackend; }
    bool Pump(int, std::vector<int16_t>*) override { return false; }
    uint64_t FramesRendered() const override { return mFrames.load(); }
    void Resume() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mResumed = true;
        // Only a pause waits for this; the pacing wait needs no wake.
        if (mPaused) mWake.notify_all();
    }
    bool Paused() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPaused;
    }

private:
    void WriteHeader(uint64_t dataBytes)
    {
        const uint32_t data = dataBytes > 0xFFFFFFF0u - 36 ? 0xFFFFFFF0u - 36 : static_cast<uint32_t>(dataBytes);
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        PutLe32(h + 4, data + 36);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLe32(h + 16, 16);
        PutLe16(h + 20, 1);
        PutLe16(h + 22, kAudioChannels);
        PutLe32(h + 24, kAudioRate);
        PutLe32(h + 28, kAudioRate * 4);
        PutLe16(h + 32, 4);
        PutLe16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        PutLe32(h + 40, data);
        std::fseek(mFile, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, mFile);
        std::fseek(mFile, 0, SEEK_END);
    }

    void Write(const int16_t* samples, uint64_t frames)
    {
        // The file holds little-endian samples; this machine's order is the same.
        if (mFile) mDataBytes += std::fwrite(samples, 1, frames * kAudioChannels * sizeof(int16_t), mFile);
    }

    void Run()
    {
        const int blockFrames = mBackend == AudioBackend::Capture ? kCaptureBlockFrames : kDeviceBlockFrames;
        std::vector<int16_t> block(size_t(blockFrames) * kAudioChannels);
        auto start = std::chrono::steady_clock::now();
        uint64_t due = 0;
        uint64_t quiet = 0; // frames in a row that asked for nothing more
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mStop)
        {
            mResumed = false;
            lock.unlock();
            quiet = mRender(block.data(), blockFrames) ? 0 : quiet + uint64_t(blockFrames);
            mFrames += uint64_t(blockFrames);
            Write(block.data(), uint64_t(blockFrames));
            // The next block is due when the frames rendered so far have played.
            due += uint64_t(blockFrames);
            const auto next = start + std::chrono::nanoseconds(due * 1000000000ull / kAudioRate);
            lock.lock();
            mWake.wait_until(lock, next, [this] { return mStop; });
            if (quiet < kQuietFramesBeforePause || mResumed || mStop) continue;

            // Paused on the millisecond clock, so that a test can let a long silence go by at once.
            mPaused = true;
            const uint32_t pausedAt = TimeGetTime();
            mWake.wait(lock, [this] { return mStop || mResumed; });
            mPaused = false;
            const uint64_t gap = FramesIn(TimeGetTime() - pausedAt);
            lock.unlock();
            // The pause is heard as the silence it was: what plays moves on by it, and the file holds it, so a sound
            // lies in the file at the time it was started.
            PassPause(mRender, gap);
            const std::vector<int16_t> zeros(size_t(kAudioRate) * kAudioChannels, 0);
            for (uint64_t left = gap; left > 0;)
            {
                const uint64_t piece = std::min<uint64_t>(left, kAudioRate);
                if (mFile) Write(zeros.data(), piece);
                left -= piece;
            }
            mFrames += gap;
            start = std::chrono::steady_clock::now();
            due = 0;
            quiet = 0;
            lock.lock();
        }
    }

    AudioRenderFunction mRender;
    AudioBackend mBackend;
    std::FILE* mFile = nullptr;
    uint64_t mDataBytes = 0;
    std::atomic<uint64_t> mFrames{0};
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    bool mResumed = false; // Resume was called since the last block began
    bool mPaused = false;
    std::thread mThread;
};

// The sound libraries under SDL print their own complaints when there is no card; a missing device is worth one
// line of ours, not a page of theirs. ALSA, the one that prints them, takes a handler for its error texts: a silent
// one is set once, before the first open. Standard error itself is left alone: the device opens on a thread of its
// own while the game starts and runs, and whatever the game has to say in that time must be heard.
void IgnoreAlsaComplaint(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibraries()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Loaded as SDL loads it; kept loaded, so the handler stays set for the run.
                       void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
                       if (!alsa) return;
                       using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
                       using SetHandler = int (*)(Handler);
                       auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
                       if (set) set(&IgnoreAlsaComplaint);
                   });
}

std::mutex gHooksMutex;
AudioDeviceHooks gHooks;

// The sound library's audio subsystem is one for the process, and not made to be called from two threads at once: an
// output let go while its device was slow to close leaves its thread closing it, and a later output's thread waits
// here until that is done.
std::mutex gSdlAudioMutex;

void CallHook(const std::function<void()>& hook)
{
    if (hook) hook();
}

// How long the output's owner waits for the device's thread to finish when it lets go: a device closes in a few
// milliseconds; one that takes longer is not answering, and the program does not wait for it.
constexpr auto kLongestDeviceWait = std::chrono::milliseconds(250);
// A device that has not opened after this long is not answering (a sound server that took the connection and says
// nothing may hold an open for half a minute before the library gives up): the player is told, while sounds go on
// unheard on the null thread.
constexpr auto kDeviceAnswerWait = std::chrono::milliseconds(1500);

// What holds up an open that has not returned: the sound server the library is talking to, when one is known.
std::string HungDeviceCause()
{
    const auto seconds = std::to_string(kDeviceAnswerWait.count() / 1000) + "." +
                         std::to_string(kDeviceAnswerWait.count() % 1000 / 100) + " s";
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string chosen = driver ? driver : "";
    if (!chosen.empty() && chosen != "pulseaudio" && chosen != "pulse")
        return "its \"" + chosen + "\" driver has not answered in " + seconds;
    const char* server = std::getenv("PULSE_SERVER");
    std::string where = server ? server : "";
    if (where.empty())
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat info;
        const std::string socket = std::string(runtime ? runtime : "") + "/pulse/native";
        if (runtime && *runtime && ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) where = socket;
    }
    if (!where.empty()) return "the sound server at " + where + " has not answered in " + seconds;
    return "it has not answered in " + seconds;
}

// What the device's threads (SDL's callback, the control thread) share with the output. It lives on while either
// holds it: the output may be gone, its owner not waiting for a device that does not answer, while the control
// thread is still inside the sound library.
struct SdlShared
{
    // Every render call goes through here: once the output has been let go, none reaches the render function.
    bool Render(int16_t* out, int frames)
    {
        std::lock_guard<std::mutex> lock(renderMutex);
        if (abandoned)
        {
            if (out) std::memset(out, 0, static_cast<size_t>(frames) * kAudioChannels * sizeof(int16_t));
            return false;
        }
        return render(out, frames);
    }

    // A line for the person running the program, on standard error (and to the test hook).
    void Say(const std::string& line)
    {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        if (hooks.said) hooks.said(line);
    }

    AudioRenderFunction render;
    AudioDeviceHooks hooks;
    std::mutex renderMutex;
    bool abandoned = false; // guarded by renderMutex

    std::atomic<uint64_t> frames{0};
    // Guarded by mutex: the device (0 while closed), the requests between the callback, Resume and the control
    // thread, and the null thread that renders while no device is open yet or when none opens.
    mutable std::mutex mutex;
    std::condition_variable controlWake;
    std::condition_variable controlDone;
    SDL_AudioDeviceID device = 0;
    bool closing = false;
    bool resumed = false;  // Resume was called since the last block began
    bool idle = false;     // the callback asks for the device to close
    bool failed = false;   // no device opened at the start: the null thread is the output for good
    bool ended = false;    // the control thread is done with the device
    bool opening = false;  // the control thread is inside an open of the device
    bool toldHung = false; // the player was told that the open under way does not answer
    std::condition_variable openDone;
    std::unique_ptr<ThreadOutput> fallback;
    // The control thread's own.
    bool subsystem = false;
    // Touched by the callback only (and by the control thread while no callback runs: before an open, after a
    // close).
    uint64_t openFrames = 0; // frames since the device opened
    uint64_t quiet = 0;      // frames in a row that asked for nothing more
    std::chrono::steady_clock::time_point start;
    bool pacing = false;
    std::mutex paceMutex;
    std::condition_variable paceWake;
    bool closingPace = false; // guarded by paceMutex
};

class SdlOutput : public AudioOutput
{
public:
    // Returns at once: the device opens on the control thread, and until it answers the null backend's thread
    // renders in its place, so that sounds play (unheard) and end on time.
    static std::unique_ptr<SdlOutput> Open(AudioRenderFunction render)
    {
        auto shared = std::make_shared<SdlShared>();
        shared->render = std::move(render);
        {
            std::lock_guard<std::mutex> lock(gHooksMutex);
            shared->hooks = gHooks;
        }
        shared->fallback = std::make_unique<ThreadOutput>([s = shared.get()](int16_t* out, int frames)
                                                          { return s->Render(out, frames); },
                                                          AudioBackend::Null, std::string());
        auto output = std::unique_ptr<SdlOutput>(new SdlOutput(shared));
        output->mControl = std::thread([shared] { Control(shared); });
        return output;
    }

    ~SdlOutput() override
    {
        SdlShared& s = *mShared;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.closing = true;
        }
        s.controlWake.notify_all();
        {
            std::lock_guard<std::mutex> lock(s.paceMutex);
            s.closingPace = true;
        }
        s.paceWake.notify_all();
        bool ended;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            ended = s.controlDone.wait_for(lock, kLongestDeviceWait, [&s] { return s.ended; });
        }
        if (ended)
        {
            mControl.join();
            std::unique_ptr<ThreadOutput> fallback;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                fallback = std::move(s.fallback);
            }
            fallback.reset(); // waits for its thread
        }
        else
        {
            // The device does not answer: its thread ends by itself whenever the sound library lets it go, and
            // the null thread with it.
            mControl.detach();
        }
        std::lock_guard<std::mutex> lock(s.renderMutex);
        s.abandoned = true;
    }
    AudioBackend Backend() const override
    {
        std::lock_guard<std::mutex> lock(mShared->mutex);
        return mShared->failed ? AudioBackend::Null : AudioBackend::Sdl;
    }
    bool Pump(int, std::vector<int16_t>*) override { return false; }
    uint64_t FramesRendered() const override
    {
        std::lock_guard<std::mutex> lock(mShared->mutex);
        return mShared->frames.load() + (mShared->fallback ? mShared->fallback->FramesRendered() : 0);
    }
    void Resume() override
    {
        SdlShared& s = *mShared;
        std::lock_guard<std::mutex> lock(s.mutex);
        s.resumed = true;
        if (s.fallback) s.fallback->Resume();
        // Only a closed device waits for this.
        if (!s.device) s.controlWake.notify_all();
    }
    bool Paused() const override
    {
        std::lock_guard<std::mutex> lock(mShared->mutex);
        return mShared->fallback ? mShared->fallback->Paused() : !mShared->device;
    }

private:
    explicit SdlOutput(std::shared_ptr<SdlShared> shared) : mShared(std::move(shared)) {}

    // Opens the device, paused; on the first call also the audio subsystem. Answers 0 when no device opened.
    static SDL_AudioDeviceID OpenDevice(SdlShared& s, std::string& error)
    {
        CallHook(s.hooks.beforeOpen);
        QuietSoundLibraries();
        SDL_AudioDeviceID device = 0;
        std::unique_lock<std::mutex> sdl(gSdlAudioMutex);
        if (!s.subsystem && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            error = SDL_GetError();
        else
        {
            s.subsystem = true;
            SDL_AudioSpec want{};
            want.freq = kAudioRate;
            want.format = AUDIO_S16SYS;
            want.channels = kAudioChannels;
            want.samples = kDeviceBlockFrames;
            want.callback = &SdlOutput::Callback;
            want.userdata = &s;
            SDL_AudioSpec have{};
            s.openFrames = 0;
            s.pacing = false;
            s.quiet = 0;
            device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (device == 0) error = SDL_GetError();
        }
        return device;
    }

    static void Callback(void* user, Uint8* stream, int bytes)
    {
        auto& s = *static_cast<SdlShared*>(user);
        const int frames = bytes / (kAudioChannels * static_cast<int>(sizeof(int16_t)));
        if (s.openFrames == 0) s.start = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.resumed = false;
        }
        const bool more = s.Render(reinterpret_cast<int16_t*>(stream), frames);
        s.frames += static_cast<uint64_t>(frames);
        s.openFrames += static_cast<uint64_t>(frames);
        s.quiet = more ? 0 : s.quiet + uint64_t(frames);
        if (s.quiet >= kQuietFramesBeforePause)
        {
            // The device is closed by the control thread: closing waits for this callback to return.
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.resumed && !s.idle)
            {
                s.idle = true;
                s.controlWake.notify_all();
            }
        }
        KeepTime(s, frames);
    }

    // Opens the device (the null thread rendering meanwhile, then handing over to it), closes it once its blocks
    // have been silent a while, and opens it again when something is to sound. A device that cannot be opened
    // leaves the null thread in its place. Every call into the sound library is made here, so that the output's
    // owner never waits for one.
    static void Control(const std::shared_ptr<SdlShared>& shared)
    {
        SdlShared& s = *shared;
        const auto render = [&s](int16_t* out, int frames) { return s.Render(out, frames); };
        std::unique_lock<std::mutex> lock(s.mutex);
        SDL_AudioDeviceID late = 0; // opened as the output was let go
        bool first = true;
        uint32_t closedAt = 0;
        while (!s.closing)
        {
            if (!s.device)
            {
                if (!first)
                {
                    s.controlWake.wait(lock, [&s] { return s.closing || s.resumed; });
                    if (s.closing) break;
                    const uint64_t gap = FramesIn(TimeGetTime() - closedAt);
                    lock.unlock();
                    PassPause(render, gap);
                    s.frames += gap;
                    lock.lock();
                    if (s.closing) break;
                    // Sounds go on, unheard, while the device opens: a sound server may take its time to answer.
                    s.fallback = std::make_unique<ThreadOutput>(render, AudioBackend::Null, std::string());
                }
                s.opening = true;
                lock.unlock();
                // An open that does not return is told from another thread, once, naming what holds it up; the
                // error the library gives in the end (often that of the next driver it tried) is then not news.
                std::thread watch([&s] { WatchOpen(s); });
                std::string error;
                const SDL_AudioDeviceID opened = OpenDevice(s, error);
                lock.lock();
                s.opening = false;
                s.openDone.notify_all();
                // The hang is over either way: a later open that hangs is a new one, told again.
                const bool told = std::exchange(s.toldHung, false);
                const bool closing = s.closing;
                lock.unlock();
                watch.join();
                if (opened == 0 && !told)
                    s.Say((first ? "audio: no sound device (" : "audio: the sound device did not open again (") +
                          error + "); continuing silently");
                else if (opened != 0 && told && !closing)
                    s.Say("audio: the sound device answered after all; sound is heard");
                lock.lock();
                if (s.closing)
                {
                    late = opened;
                    break;
                }
                if (opened == 0)
                {
                    s.failed = first;
                    break;
                }
                first = false;
                // The null thread stops (a pause it was in passed on as the time it lasted), and the device takes
                // over.
                ThreadOutput* fallback = s.fallback.get();
                lock.unlock();
                fallback->Stop();
                lock.lock();
                s.frames += fallback->FramesRendered();
                std::unique_ptr<ThreadOutput> stopped = std::move(s.fallback);
                s.device = opened;
                lock.unlock();
                stopped.reset();
                {
                    std::lock_guard<std::mutex> sdl(gSdlAudioMutex);
                    SDL_PauseAudioDevice(opened, 0);
                }
                lock.lock();
                continue;
            }
            s.controlWake.wait(lock, [&s] { return s.closing || s.idle; });
            if (s.closing) break;
            s.idle = false;
            if (s.resumed) continue; // something started after the silence was asked for
            const SDL_AudioDeviceID open = s.device;
            lock.unlock();
            CallHook(s.hooks.beforeClose);
            {
                std::lock_guard<std::mutex> sdl(gSdlAudioMutex);
                SDL_CloseAudioDevice(open);
            }
            lock.lock();
            s.device = 0;
            s.idle = false;
            closedAt = TimeGetTime();
            // The decision to close was made before the last blocks: a sound started since may have had them render
            // its start (and take its resume as seen) while the device was closing. It is heard on.
            if (s.quiet < kQuietFramesBeforePause) s.resumed = true;
        }
        // Let go of (or left to the null thread): the device and the subsystem go, then the owner hears of it.
        const SDL_AudioDeviceID device = s.closing && s.device ? s.device : late;
        if (s.closing) s.device = 0;
        lock.unlock();
        if (device)
        {
            std::lock_guard<std::mutex> sdl(gSdlAudioMutex);
            SDL_CloseAudioDevice(device);
        }
        lock.lock();
        s.controlWake.wait(lock, [&s] { return s.closing; });
        lock.unlock();
        if (s.subsystem)
        {
            std::lock_guard<std::mutex> sdl(gSdlAudioMutex);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        lock.lock();
        s.ended = true;
        s.controlDone.notify_all();
        lock.unlock();
        // What the sound library keeps for this thread (its error text), which it frees by itself only for threads
        // it started.
        SDL_TLSCleanup();
        CallHook(s.hooks.threadEnded);
    }

    // Tells the player, once, when the open under way has not returned in time.
    static void WatchOpen(SdlShared& s)
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.openDone.wait_for(lock, kDeviceAnswerWait, [&s] { return !s.opening; })) return;
        s.toldHung = true;
        lock.unlock();
        s.Say("audio: the sound device does not answer (" + HungDeviceCause() + "); continuing silently");
    }

    // A device that takes blocks without waiting for them to play (ALSA's null device does, under SDL) would have
    // this thread mix without a pause, a whole core. Once the blocks run well ahead of the clock (a second, and a
    // twentieth of the time since the first block: no sound card's clock is that far off, and sleeping here on a
    // real one would make it skip), every later block waits until it is due, as the null backend's do.
    static void KeepTime(SdlShared& s, int blockFrames)
    {
        const uint64_t frames = s.openFrames;
        const auto now = std::chrono::steady_clock::now();
        const auto played = std::chrono::nanoseconds(frames * 1000000000ull / kAudioRate);
        if (!s.pacing)
        {
            const auto elapsed = now - s.start;
            if (played - elapsed < std::chrono::seconds(1) + elapsed / 20) return;
            s.pacing = true;
        }
        // A block ahead, as a device's own buffer would be. Closing the device cuts the wait short.
        const auto due =
            s.start + played - std::chrono::nanoseconds(uint64_t(blockFrames) * 1000000000ull / kAudioRate);
        std::unique_lock<std::mutex> lock(s.paceMutex);
        s.paceWake.wait_until(lock, due, [&s] { return s.closingPace; });
    }

    std::shared_ptr<SdlShared> mShared;
    std::thread mControl;
};

} // namespace

AudioConfig ParseAudioConfig(const std::string& value)
{
    AudioConfig config;
    if (value.empty() || value == "sdl") return config;
    if (value == "null")
        config.backend = AudioBackend::Null;
    else if (value == "manual")
        config.backend = AudioBackend::Manual;
    else if (value == "none")
        config.backend = AudioBackend::None;
    else if (value.rfind("capture:", 0) == 0 && value.size() > 8)
    {
        config.backend = AudioBackend::Capture;
        config.capturePath = value.substr(8);
    }
    else
    {
        static std::once_flag once;
        std::call_once(once, [&]
                       { std::fprintf(stderr, "audio: unknown ZEST_AUDIO value \"%s\"; using sdl\n", value.c_str()); });
    }
    return config;
}

AudioConfig CurrentAudioConfig()
{
    {
        std::lock_guard<std::mutex> lock(gConfigMutex);
        if (gConfigOverridden) return gConfigOverride;
    }
    const char* value = std::getenv("ZEST_AUDIO");
    return ParseAudioConfig(value ? value : "");
}

void SetAudioDeviceHooks(const AudioDeviceHooks* hooks)
{
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gHooks = hooks ? *hooks : AudioDeviceHooks();
}

void OverrideAudioConfig(const AudioConfig* config)
{
    std::lock_guard<std::mutex> lock(gConfigMutex);
    gConfigOverridden = config != nullptr;
    if (config) gConfigOverride = *config;
}

std::unique_ptr<AudioOutput> OpenAudioOutput(const AudioConfig& config, AudioRenderFunction render)
{
    switch (config.backend)
    {
    case AudioBackend::None:
        return nullptr;
    case AudioBackend::Manual:
        return std::make_unique<ManualOutput>(std::move(render));
    case AudioBackend::Null:
        return std::make_unique<ThreadOutput>(std::move(render), AudioBackend::Null, std::string());
    case AudioBackend::Capture:
        return std::make_unique<ThreadOutput>(std::move(render), AudioBackend::Capture, config.capturePath);
    case AudioBackend::Sdl:
        break;
    }
    return SdlOutput::Open(std::move(render));
}

} // namespace Platform
