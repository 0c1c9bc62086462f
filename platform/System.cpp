// System identity, environment variables, headless choice.
#include "platform/System.h"
#include "platform/Window.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform
{
namespace
{

std::mutex gOverrideMutex;
std::optional<bool> gHeadlessOverride;

} // namespace

bool GetVersionEx(OsVersionInfo* info)
{
    if (info == nullptr) return false;
    info->majorVersion = 6;
    info->minorVersion = 1;
    info->buildNumber = 7601;
    info->platformId = VER_PLATFORM_WIN32_NT;
    return true;
}

std::optional<std::string> GetEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void SetEnv(const std::string& name, const std::string& value)
{
    ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name)
{
    ::unsetenv(name.c_str());
}

bool IsHeadlessVideo()
{
    {
        std::lock_guard<std::mutex> lock(gOverrideMutex);
        if (gHeadlessOverride) return *gHeadlessOverride;
    }
    std::optional<std::string> video = GetEnv("ZEST_VIDEO");
    return video && *video == "headless";
}

void OverrideHeadlessVideo(std::optional<bool> headless)
{
    std::lock_guard<std::mutex> lock(gOverrideMutex);
    gHeadlessOverride = headless;
}

bool HasDisplay()
{
    if (IsHeadlessVideo()) return false;
    // A display that was named but never answered shows no box either (a helper program would meet the same).
    if (DisplayFoundUnreachable()) return false;
    std::optional<std::string> x11 = GetEnv("DISPLAY");
    std::optional<std::string> wayland = GetEnv("WAYLAND_DISPLAY");
    return (x11 && !x11->empty()) || (wayland && !wayland->empty());
}

bool IsUnattended()
{
    if (IsHeadlessVideo()) return true;
    std::optional<std::string> ci = GetEnv("CI");
    return ci && !ci->empty() && *ci != "0" && *ci != "false";
}

int CurrentProcessId()
{
    return static_cast<int>(::getpid());
}

unsigned CurrentUserId()
{
    return static_cast<unsigned>(::getuid());
}

bool GetProcessMemory(uint64_t& peakKb, uint64_t& currentKb)
{
    peakKb = currentKb = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    bool peak = false, current = false;
    while (std::getline(status, line))
    {
        std::istringstream fields(line);
        std::string key;
        uint64_t value = 0;
        if (!(fields >> key >> value)) continue;
        if (key == "VmHWM:") peakKb = value, peak = true;
        if (key == "VmRSS:") currentKb = value, current = true;
    }
    return peak && current;
}

void MapBigBlocksAlone()
{
#if defined(__GLIBC__)
    // A fixed limit also stops the heap from raising it each time such a block is freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace
{

constexpr size_t kMappedBlock = size_t(1) << 20;
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

size_t RoundUp(size_t bytes, size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// The length of the mapping for a block of `bytes` (kMappedBlock or more).
size_t MappedLength(size_t bytes)
{
    const size_t whole = RoundUp(bytes, kLargePage);
    return whole - bytes <= bytes / 8 ? whole : RoundUp(bytes, kPage);
}

} // namespace

size_t PixelBlockFootprint(size_t bytes)
{
    return bytes < kMappedBlock ? bytes : MappedLength(bytes);
}

void* AllocatePixelBlock(size_t bytes, bool zeroed)
{
    if (bytes < kMappedBlock) return zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (bytes > SIZE_MAX - 2 * kLargePage) return nullptr;
    const size_t length = MappedLength(bytes);
    // Mapped with a large page's worth to spare, so that the block can start on a large page's boundary; the spare
    // ends go back at once.
    const size_t spare = length + kLargePage;
    void* raw = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t rawStart = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = RoundUp(rawStart, kLargePage);
    if (start > rawStart) munmap(raw, start - rawStart);
    const uintptr_t end = start + length, rawEnd = rawStart + spare;
    if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
    void* block = reinterpret_cast<void*>(start);
#if defined(MADV_HUGEPAGE)
    // Only a wish: without large pages the block is an ordinary mapping.
    madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

void FreePixelBlock(void* block, size_t bytes)
{
    if (!block) return;
    if (bytes < kMappedBlock)
        std::free(block);
    else
        munmap(block, MappedLength(bytes));
}

} // namespace Platform
