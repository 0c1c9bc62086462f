// Reads a whole file through a mapping that asks for large pages, for test programs only: where the system keeps
// files in its memory in large pieces, the file's pages are then held that way, as after other programs or earlier
// runs read it.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace Platform::Programs
{

// The sum of one byte of each page of the file's first `size` bytes; 0 when it cannot be mapped.
inline unsigned ReadThroughLargePages(const std::string& path, size_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return 0;
    ::madvise(mapped, size, MADV_HUGEPAGE);
    unsigned sum = 0;
    for (size_t i = 0; i < size; i += 4096) sum += static_cast<const unsigned char*>(mapped)[i];
    ::munmap(mapped, size);
    return sum;
}

} // namespace Platform::Programs
