// The output backends: the ZEST_AUDIO names, the manual pump, the real-time null thread and the silent SDL fallback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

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

// SDL's ALSA backend on ALSA's null device takes blocks as fast as they are made, and would have the audio thread mix
// without a pause. The output keeps time itself once the blocks run well ahead of the clock, and still closes at once.
TEST(AudioOutput, ADeviceThatDoesNotWaitIsPacedByTheClock)
{
    const auto conf = std::filesystem::temp_directory_path() / "null-asound.conf";
    std::ofstream(conf) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string savedDriver = oldDriver ? oldDriver : "";
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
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
    const bool paced = output->Backend() == AudioBackend::Sdl;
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
    if (oldDriver)
        ::setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    else
        ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("ALSA_CONFIG_PATH");
    std::filesystem::remove(conf);
    if (!paced) GTEST_SKIP() << "SDL has no ALSA backend here";
}

// Silence closes the device, so nothing wakes for it; a resume opens it again at once and first tells the render
// function of the time that went by (on the millisecond clock, moved here by hand while it was closed).
TEST(AudioOutput, ASilentDeviceClosesAndAResumeOpensItAtOnceAfterThePause)
{
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string savedDriver = oldDriver ? oldDriver : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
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
    if (oldDriver)
        ::setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    else
        ::unsetenv("SDL_AUDIODRIVER");
}
