// Fuzz target: an MP3 file decoded through the sound loader with the second library's setting on (the loader's
// MP3 step), and the same bytes as a streamed music source read, rewound and sought (to its end too).
#include "AudioFileFuzz.h"
#include "SoundFuzz.h"
#include "sound/DSoundManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20)) return 0;
    const std::string path = AudioFileFuzz::WriteInput("input.mp3", data, size);
    // An absolute name is never cached, so every input is decoded. The manager wants a window, any will do.
    static Zest::DSoundManager manager(reinterpret_cast<Platform::HWND>(static_cast<uintptr_t>(1)), true);
    const std::string name = path.substr(0, path.size() - 4);
    if (manager.LoadSound(0, name) && manager.DataSize(0) % 2 != 0) __builtin_trap();

    FuzzSoundReader(data, size,
                    [](const uint8_t* d, size_t n, Zest::SoundData& out)
                    { return Zest::ReadMp3Sound(Zest::OpenMemorySoundFile(d, n), out); });
    if (auto stream = Zest::OpenMp3Stream(Zest::OpenMemorySoundFile(data, size)))
    {
        int16_t block[4096 * 2];
        for (int i = 0; i < 64; ++i)
            if (stream->Read(block, 4096) <= 0) break;
        stream->Seek(0);
        stream->Read(block, 4096);
        stream->Seek(3000);
        stream->Read(block, 4096);
        // To the end the source reckons, as a song passed over unheard is moved there.
        if (stream->Frames() > 0 && stream->Seek(stream->Frames())) stream->Read(block, 4096);
    }
    return 0;
}
