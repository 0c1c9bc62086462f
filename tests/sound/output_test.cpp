// The output backends: the ZEST_AUDIO names, the manual pump, the real-time null thread and the silent SDL fallback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioOutput.h"
#include "platform/Clock.h"

using namespace Platform;

TEST(AudioOutput, BackendNames)
{
    const std::pair<const char*, AudioBackend> cases[] = {
        {"", AudioBackend::Sdl},         {"sdl", AudioBackend::Sdl},
        {"null", AudioBackend::Null},    {"manual", AudioBackend::Manual},
        {"none", AudioBackend::None},    {"capture:/tmp/a.wav", AudioBackend::Capture},
        {"capture:", AudioBackend::Sdl}, {"speakers", AudioBackend::Sdl},
    };
    for (auto [text, backend] : cases) EXPECT_EQ(ParseAudioConfig(text).backend, backend) << text;
    EXPECT_EQ(ParseAudioConfig("capture:out/x.wav").capturePath, "out/x.wav");
}

TEST(AudioOutput, ManualRendersOnlyWhenPumped)
{
    int calls = 0;
    auto output = OpenAudioOutput(ParseAudioConfig("manual"),
                                  [&](int16_t* out, int frames)
                                  {
                                      ++calls;
                                      for (int i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(i);
                                      return true;
                                  });
    ASSERT_TRUE(output);
    EXPECT_EQ(calls, 0);
    std::vector<int16_t> got;
    EXPECT_TRUE(output->Pump(3, &got));
    EXPECT_EQ(got, (std::vector<int16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(output->FramesRendered(), 3u);
    EXPECT_FALSE(OpenAudioOutput(ParseAudioConfig("none"), [](int16_t*, int) { return true; }));
}

TEST(AudioOutput, NullAndSdlKeepRenderingWithOrWithoutACard)
{
    for (const char* name : {"null", "sdl"})
    {
        std::atomic<uint64_t> frames{0};
        auto output = OpenAudioOutput(ParseAudioConfig(name),
                                      [&](int16_t* out, int n)
                                      {
                                          std::fill(out, out + n * 2, 0);
                                          frames += static_cast<uint64_t>(n);
                                          return true;
                                      });
        ASSERT_TRUE(output) << name;
        // Without a sound card the SDL request runs as the null backend.
        EXPECT_TRUE(output->Backend() == AudioBackend::Null || output->Backend() == AudioBackend::Sdl) << name;
        EXPECT_FALSE(output->Pump(10, nullptr));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (frames < 4410 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        EXPECT_GE(frames.load(), 4410u) << name;
        output.reset(); // returns only once the render function has stopped being called
        const uint64_t after = frames;
        EXPECT_EQ(frames.load(), after);
    }
}

namespace
{

// The sdl backend on the sound library's driver `driver`, with the device hooks set. Going, it waits until the one
// output's device thread has ended (a device may close after the output has gone), then puts the environment and the
// hooks back: the thread reads the environment until its end.
class SdlDriver
{
public:
    explicit SdlDriver(const char* driver, AudioDeviceHooks hooks = {})
    {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        mHad = old != nullptr;
        if (old) mOld = old;
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        hooks.threadEnded = [this, ended = hooks.threadEnded]
        {
            if (ended) ended();
            std::lock_guard<std::mutex> lock(mMutex);
            mEnded = true;
            mChanged.notify_all();
        };
        SetAudioDeviceHooks(&hooks);
    }
    ~SdlDriver()
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait_for(lock, std::chrono::seconds(30), [this] { return mEnded; });
        }
        SetAudioDeviceHooks(nullptr);
        if (mHad)
            ::setenv("SDL_AUDIODRIVER", mOld.c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }

private:
    bool mHad = false;
    std::string mOld;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEnded = false;
};

} // namespace

// SDL's ALSA backend on ALSA's null device takes blocks as fast as they are made, and would have the audio thread mix
// without a pause. The output keeps time itself once the blocks run well ahead of the clock, and still closes at once.
TEST(AudioOutput, ADeviceThatDoesNotWaitIsPacedByTheClock)
{
    const auto conf = std::filesystem::temp_directory_path() / "null-asound.conf";
    std::ofstream(conf) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    ::setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    bool paced = false;
    {
        SdlDriver alsa("alsa");
        std::atomic<uint64_t> frames{0};
        // The time counts from before the device opens: its first blocks may be made before the opening returns,
        // the more so on a busy machine.
        const auto start = std::chrono::steady_clock::now();
        auto output = OpenAudioOutput(ParseAudioConfig("sdl"),
                                      [&](int16_t* out, int n)
                                      {
                                          std::fill(out, out + n * 2, 0);
                                          frames += static_cast<uint64_t>(n);
                                          return true;
                                      });
        ASSERT_TRUE(output);
        paced = output->Backend() == AudioBackend::Sdl;
        if (paced)
        {
            const auto seconds = [&]
            { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
            const auto rendered = [&] { return static_cast<double>(frames.load()) / kAudioRate; };
            // The second ahead is made as fast as the machine allows (waited for, not timed: a busy machine may take
            // a while), then half a second more of the clock.
            while (rendered() <= 1.0 && seconds() < 60.0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_GT(rendered(), 1.0) << "the audio thread made less than a second of sound in a minute";
            const double from = seconds();
            while (seconds() < from + 0.5) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // However late this thread ran, no more than a second and a twentieth of the time ahead of the clock
            // before the pacing starts, and a block in hand; unpaced, the device would have taken many seconds' worth.
            const double made = rendered(), elapsed = seconds();
            EXPECT_LT(made, 1.0 + elapsed * 1.05 + 0.1) << elapsed << " s";
            // Closing cuts a pacing wait short: it never waits for the clock (a generous bound, for a busy machine).
            const auto closing = std::chrono::steady_clock::now();
            output.reset();
            EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(5));
        }
        output.reset();
    }
    ::unsetenv("ALSA_CONFIG_PATH");
    std::filesystem::remove(conf);
    if (!paced) GTEST_SKIP() << "SDL has no ALSA backend here";
}

// Silence closes the device, so nothing wakes for it; a resume opens it again at once and first tells the render
// function of the time that went by (on the millisecond clock, moved here by hand while it was closed).
TEST(AudioOutput, ASilentDeviceClosesAndAResumeOpensItAtOnceAfterThePause)
{
    SdlDriver dummy("dummy");
    Platform::SetManualClock(true);
    std::atomic<bool> sounding{false};
    std::atomic<uint64_t> rendered{0}, passed{0}, passedBeforeBlock{~0ull};
    auto output = OpenAudioOutput(ParseAudioConfig("sdl"),
                                  [&](int16_t* out, int n)
                                  {
                                      if (!out)
                                      {
                                          passed += static_cast<uint64_t>(n);
                                          return false;
                                      }
                                      std::fill(out, out + n * 2, 0);
                                      if (sounding && passedBeforeBlock == ~0ull) passedBeforeBlock = passed.load();
                                      rendered += static_cast<uint64_t>(n);
                                      return sounding.load();
                                  });
    ASSERT_TRUE(output);
    EXPECT_EQ(output->Backend(), AudioBackend::Sdl);
    const auto until = [](const std::function<bool()>& done)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        return done();
    };
    EXPECT_TRUE(until([&] { return output->Paused(); })) << "the silent device stayed open";
    const uint64_t before = rendered;
    const uint64_t framesBefore = output->FramesRendered();
    Platform::AdvanceClock(5000);
    sounding = true;
    output->Resume();
    EXPECT_TRUE(until([&] { return rendered > before; })) << "the device did not open again";
    EXPECT_FALSE(output->Paused());
    EXPECT_EQ(passedBeforeBlock.load(), 5u * kAudioRate) << "the pause was not passed on before the first block";
    EXPECT_GE(output->FramesRendered(), framesBefore + 5u * kAudioRate);
    output.reset();
    Platform::SetManualClock(false);
}

namespace
{

// Waits (without a timed sleep, giving up after half a minute) until `done`.
bool Until(const std::function<bool()>& done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    return done();
}

} // namespace

// A sound started while a silent device is being closed (the close decided, the device's last blocks still being
// rendered) is heard: the device opens again at once, rather than stay closed with the sound "playing".
TEST(AudioOutput, ASoundStartedWhileTheDeviceClosesOpensItAgain)
{
    std::atomic<AudioOutput*> opened{nullptr};
    std::atomic<bool> sounding{false};
    std::atomic<int> opens{0};
    std::atomic<uint64_t> blocks{0};
    AudioDeviceHooks hooks;
    hooks.beforeOpen = [&] { ++opens; };
    // The sound starts in the window between the decision and the close, and the device renders its start.
    hooks.beforeClose = [&]
    {
        if (sounding.exchange(true)) return;
        opened.load()->Resume();
        const uint64_t seen = blocks;
        Until([&] { return blocks > seen; });
    };
    SdlDriver device("dummy", hooks);
    auto output = OpenAudioOutput(ParseAudioConfig("sdl"),
                                  [&](int16_t* out, int n)
                                  {
                                      if (!out) return false;
                                      std::fill(out, out + n * 2, 0);
                                      ++blocks;
                                      return sounding.load();
                                  });
    ASSERT_TRUE(output);
    opened = output.get();
    ASSERT_TRUE(Until([&] { return sounding.load(); })) << "the silent device was not closed";
    EXPECT_TRUE(Until([&] { return opens == 2; })) << "the device stayed closed with a sound to play";
    const uint64_t reopened = blocks;
    EXPECT_TRUE(Until([&] { return blocks > reopened; }));
    EXPECT_FALSE(output->Paused());
    output.reset();
}

// A device whose open does not return (a sound server that accepts and never answers), at the start or when it
// opens again after a silence, holds up neither the start nor the end: the output renders (unheard) from the
// start, and letting it go does not wait for the device. No render call comes after it, even from a device that
// answers late.
TEST(AudioOutput, ADeviceThatDoesNotAnswerHoldsUpNeitherTheStartNorTheEnd)
{
    for (const bool atStart : {true, false})
    {
        SCOPED_TRACE(atStart ? "the first open" : "an open after a silence");
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false, ended = false, held = false;
        int opens = 0;
        AudioDeviceHooks hooks;
        hooks.beforeOpen = [&]
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (++opens == (atStart ? 1 : 2))
            {
                held = true;
                changed.notify_all();
                // Given up after half a minute, so that an output that waits for its device fails here, not hangs.
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
            }
        };
        hooks.threadEnded = [&]
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
            changed.notify_all();
        };
        SdlDriver device("dummy", hooks);
        std::atomic<bool> sounding{false};
        std::atomic<uint64_t> frames{0};
        const auto start = std::chrono::steady_clock::now();
        auto output = OpenAudioOutput(ParseAudioConfig("sdl"),
                                      [&](int16_t* out, int n)
                                      {
                                          if (out) std::fill(out, out + n * 2, 0);
                                          frames += static_cast<uint64_t>(n);
                                          return sounding.load();
                                      });
        ASSERT_TRUE(output);
        if (!atStart)
        {
            ASSERT_TRUE(Until([&] { return output->Paused(); })) << "the silent device stayed open";
            sounding = true;
            output->Resume();
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return held; });
        }
        const uint64_t before = frames;
        EXPECT_TRUE(Until([&] { return frames >= before + 4410; })) << "nothing renders while the device opens";
        // Bounds for a busy machine: the device is held for half a minute.
        const auto letGo = std::chrono::steady_clock::now();
        output.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - letGo, std::chrono::seconds(5));
        if (atStart)
        {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        }
        const uint64_t after = frames;
        std::unique_lock<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
        changed.wait(lock, [&] { return ended; });
        EXPECT_EQ(frames.load(), after);
    }
}

// A device whose open does not return is told once, within about two seconds, as a device that does not answer,
// naming what holds it up: the sound server when one is in use, else the driver. The error the library gives when
// the open fails in the end (for a hung server, that of the next driver it tried) is no second line; a device that
// answers late says so.
TEST(AudioOutput, ADeviceThatDoesNotAnswerIsToldOnceNamingWhatHoldsItUp)
{
    struct Case
    {
        const char* driver;
        const char* server; // PULSE_SERVER, or null
        std::vector<std::string> lines;
    };
    const std::string missing = "unix:" + (std::filesystem::temp_directory_path() / "no-sound-server-here").string();
    const Case cases[] = {
        {"dummy",
         nullptr,
         {"audio: the sound device does not answer (its \"dummy\" driver has not answered in 1.5 s); continuing "
          "silently",
          "audio: the sound device answered after all; sound is heard"}},
        {"pulseaudio",
         missing.c_str(),
         {"audio: the sound device does not answer (the sound server at " + missing +
          " has not answered in 1.5 s); continuing silently"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driver);
        if (c.server) ::setenv("PULSE_SERVER", c.server, 1);
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::vector<std::string> said;
        AudioDeviceHooks hooks;
        hooks.beforeOpen = [&]
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        };
        hooks.said = [&](const std::string& line)
        {
            std::lock_guard<std::mutex> lock(mutex);
            said.push_back(line);
            changed.notify_all();
        };
        {
            SdlDriver device(c.driver, hooks);
            const auto start = std::chrono::steady_clock::now();
            std::atomic<bool> sounding{true};
            auto output = OpenAudioOutput(ParseAudioConfig("sdl"),
                                          [&](int16_t* out, int n)
                                          {
                                              if (out) std::fill(out, out + n * 2, 0);
                                              return sounding.load();
                                          });
            ASSERT_TRUE(output);
            std::unique_lock<std::mutex> lock(mutex);
            // Bounds for a busy machine; the device is held for half a minute.
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return !said.empty(); }))
                << "the device that does not answer was never told";
            const auto told = std::chrono::steady_clock::now() - start;
            EXPECT_GE(told, std::chrono::milliseconds(1400));
            EXPECT_LT(told, std::chrono::seconds(5));
            released = true;
            changed.notify_all();
            // A device that answers late is told once it has; the output let go first would not say it. (What the
            // others say comes before their thread ends, which the driver's end waits for.)
            if (c.lines.size() > 1)
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return said.size() >= c.lines.size(); });
            lock.unlock();
            // A device that answered late and opens again after a silence, at once, has nothing more to say.
            if (c.lines.size() > 1)
            {
                sounding = false;
                EXPECT_TRUE(Until([&] { return output->Paused(); })) << "the silent device stayed open";
                sounding = true;
                output->Resume();
                EXPECT_TRUE(Until([&] { return !output->Paused(); })) << "the device did not open again";
            }
            output.reset();
        }
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(said, c.lines);
        ::unsetenv("PULSE_SERVER");
    }
}
