// Read-only whole-file mapping through mmap.
#include "platform/MappedFile.h"

#include <algorithm>
#include <cstdint>

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{

namespace
{

// Maps the first `length` bytes of the file read-only, starting one page past a large page's boundary; null when
// that fails. The system may keep a file's pages in pieces of a large page (2 MB) and map such a piece whole into
// a mapping placed in line with it: a read of a few bytes would then bring the 2 MB around them into the
// process's memory, and after a few reads far apart the whole pack. Out of line, a read brings in only the pages
// around it.
void* MapOffLargePages(int fd, size_t length)
{
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (length > SIZE_MAX - 2 * kLargePage) return nullptr;
    // A place for it is reserved first, with room to choose the start; what is not used goes back at once.
    const size_t reserved = length + kLargePage;
    void* area = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(area), last = first + reserved;
    // The first address within it one page past a large page's boundary.
    uintptr_t start = first / kLargePage * kLargePage + page;
    if (start < first) start += kLargePage;
    const uintptr_t end = start + (length + page - 1) / page * page;
    void* data = ::mmap(reinterpret_cast<void*>(start), length, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
    if (data == MAP_FAILED)
    {
        ::munmap(area, reserved);
        return nullptr;
    }
    if (start > first) ::munmap(area, start - first);
    if (last > end) ::munmap(reinterpret_cast<void*>(end), last - end);
    return data;
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path, Failure* why)
{
    auto fail = [why](Failure failure)
    {
        if (why) *why = failure;
        return nullptr;
    };
    // Without blocking: a pipe in the file's place would hold open() until a writer came.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR) return fail(Failure::Missing);
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(Failure::NotAFile);
        return fail(Failure::Unreadable);
    }
    struct stat st;
    Failure failure = Failure::None;
    if (::fstat(fd, &st) != 0)
        failure = Failure::Unreadable;
    else if (!S_ISREG(st.st_mode))
        failure = Failure::NotAFile;
    else if (st.st_size <= 0)
        failure = Failure::Empty;
    if (failure != Failure::None)
    {
        ::close(fd);
        return fail(failure);
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    void* data = MapOffLargePages(fd, static_cast<size_t>(size));
    // The mapping keeps the file alive; the descriptor is no longer needed.
    ::close(fd);
    if (!data) return fail(Failure::Unreadable);
    if (why) *why = Failure::None;
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const uint8_t*>(data), size));
}

void MappedFile::ReleasePages(uint64_t offset, uint64_t length) const
{
    if (offset >= mSize || length == 0) return;
    const uint64_t end = std::min(mSize, offset + std::min(length, mSize - offset));
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t first = offset / page * page;
    // The mapping itself starts on a page; only its last page may run past the file's end.
    ::madvise(const_cast<uint8_t*>(mData) + first, static_cast<size_t>(end - first), MADV_DONTNEED);
}

MappedFile::~MappedFile()
{
    ::munmap(const_cast<uint8_t*>(mData), static_cast<size_t>(mSize));
}

} // namespace Platform
