// What the fuzz targets that go through the real sound libraries share: the manual sound output (nothing is heard,
// the target pumps the mixer itself), the audio modules registered, and a private folder the input is written to,
// since the music interfaces and the sound loader take file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/AudioOutput.h"
#include "platform/Debug.h"
#include "platform/Files.h"
#include "sound/AudioEngine.h"
#include "sound/AudioLayer.h"

namespace AudioFileFuzz
{

// Sets the audio up once; the folder goes when the program ends.
inline const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = []
    {
        Platform::SetDebugOutputEnabled(false);
        static Platform::AudioConfig config;
        config.backend = Platform::AudioBackend::Manual;
        Platform::OverrideAudioConfig(&config);
        Zest::RegisterAudioLayer();
        std::random_device random;
        auto path = std::filesystem::temp_directory_path() / ("zest_audio_fuzz_" + std::to_string(random()));
        std::filesystem::create_directories(path);
        static struct Remover
        {
            std::filesystem::path path;
            ~Remover()
            {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } remover{path};
        return path;
    }();
    return folder;
}

// Writes the input as `name` in the folder and answers its full path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Folder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Platform::InvalidateFileNameCache();
    return path.string();
}

// Renders `frames` frames of whatever plays.
inline void Pump(int frames)
{
    if (auto engine = Zest::AudioEngine::Running()) engine->Pump(frames);
}

} // namespace AudioFileFuzz
