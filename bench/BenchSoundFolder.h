// A private folder for the benches that load sounds through the sound manager: its files under sounds/, its own
// cache folder, the manual audio output, and the current folder moved there for the bench's lifetime.
#pragma once

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/AudioOutput.h"
#include "platform/Files.h"
#include "sound/AudioLayer.h"
#include "sound/DSoundManager.h"

struct BenchSoundFolder
{
    std::filesystem::path dir;
    std::string oldCwd;
    std::unique_ptr<Zest::DSoundManager> manager;

    // `copy(soundsFolder)` puts the bench's files into sounds/ before the manager starts; `secondLibrary` is the
    // manager's setting for the second music library (which decodes MP3).
    template <typename Copy>
    BenchSoundFolder(const std::string& prefix, bool secondLibrary, Copy copy)
    {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()));
        std::filesystem::create_directories(dir / "sounds");
        copy(dir / "sounds");
        oldCwd = Platform::GetCurrentDirectory();
        Platform::SetCurrentDirectory(dir.string());
        Platform::OverrideFolder(Platform::Folder::Cache, (dir / "cache").string());
        static Platform::AudioConfig manual = Platform::ParseAudioConfig("manual");
        Platform::OverrideAudioConfig(&manual);
        Zest::RegisterAudioLayer();
        manager = std::make_unique<Zest::DSoundManager>(reinterpret_cast<Platform::HWND>(1), secondLibrary);
    }
    ~BenchSoundFolder()
    {
        manager.reset();
        Platform::SetCurrentDirectory(oldCwd);
        Platform::OverrideFolder(Platform::Folder::Cache, "");
        std::filesystem::remove_all(dir);
    }
    BenchSoundFolder(const BenchSoundFolder&) = delete;
    BenchSoundFolder& operator=(const BenchSoundFolder&) = delete;
};
