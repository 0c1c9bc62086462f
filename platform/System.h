// System identity, environment variables and the choice between real and headless backends.
//
// Implements: the version query start-up asks (always a modern NT-family system, so the version-dependent
// start-up steps run), reading and setting environment variables, and whether video runs headless
// (ZEST_VIDEO=headless) and whether a display is there to show anything on.
// Leaves out: the service-pack text and product-type fields of the version record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

namespace Platform
{

constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

struct OsVersionInfo
{
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
};

// Fills the record with major 6 or later and the NT platform id; always succeeds for a non-null record.
bool GetVersionEx(OsVersionInfo* info);

// The variable's value, or nullopt when it is not set.
std::optional<std::string> GetEnv(const std::string& name);
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// This process's id, and the id of the user it runs as.
int CurrentProcessId();
unsigned CurrentUserId();

// ZEST_VIDEO=headless (or a test override) means no window, no display, nothing shown.
bool IsHeadlessVideo();
// Test override of ZEST_VIDEO; nullopt goes back to the environment.
void OverrideHeadlessVideo(std::optional<bool> headless);
// Not headless, and a display to show things on ($DISPLAY or $WAYLAND_DISPLAY is set, and it did not fail to answer).
bool HasDisplay();
// Nobody is there to answer: headless video, or a CI run ($CI set to anything but "", "0" or "false"), where even
// a display (a virtual one) has no one watching it.
bool IsUnattended();

// This process's resident memory in kilobytes: the peak so far and now. False (both 0) where it cannot be read.
bool GetProcessMemory(uint64_t& peakKb, uint64_t& currentKb);

// Blocks of a megabyte and more (pictures) come from the system one by one and go back to it when freed, instead
// of staying in the heap's free lists once a big block has been freed. Call once, before the big blocks.
void MapBigBlocksAlone();
// Gives the free pages of every thread's heap back to the system (after a burst of frees, such as loading).
void ReleaseFreeMemory();

// A block of `bytes` for pixels, or null when there is no memory. From a megabyte up (frames, surfaces, big
// pictures) the block is mapped alone, zeroed, and, where the system offers them, backed by large pages: the first
// touch of a fresh block then faults once per 2 MiB instead of once per 4 KiB page, which under a hypervisor costs
// more than filling the page. A block a little short of a whole number of large pages is rounded up to it (at most
// an eighth more). Smaller blocks come from the heap, zeroed only when asked. Freed with the same size.
void* AllocatePixelBlock(size_t bytes, bool zeroed);
void FreePixelBlock(void* block, size_t bytes);
// The bytes of memory a block of `bytes` takes (its mapping, or `bytes` for a heap block).
size_t PixelBlockFootprint(size_t bytes);

// An array in such a block, freed with it.
struct PixelBlockDeleter
{
    size_t bytes = 0;
    void operator()(void* block) const noexcept { FreePixelBlock(block, bytes); }
};
template <class T>
using PixelArray = std::unique_ptr<T[], PixelBlockDeleter>;
// `count` elements (of a type that needs no constructor), zeroed when asked; null when there is no memory.
template <class T>
PixelArray<T> NewPixelArray(size_t count, bool zeroed) noexcept
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    if (count > SIZE_MAX / sizeof(T)) return PixelArray<T>();
    const size_t bytes = count * sizeof(T);
    return PixelArray<T>(static_cast<T*>(AllocatePixelBlock(bytes, zeroed)), PixelBlockDeleter{bytes});
}

// Containers of pixels held in such blocks (their elements start zeroed, whatever the container does next).
template <class T>
struct PixelBlockAllocator
{
    using value_type = T;
    PixelBlockAllocator() = default;
    template <class U>
    PixelBlockAllocator(const PixelBlockAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        void* block = AllocatePixelBlock(n * sizeof(T), true);
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) noexcept { FreePixelBlock(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace Platform
