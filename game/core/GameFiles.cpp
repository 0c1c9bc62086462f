// File calls of the game's stored data, straight to disk or through the application's demo-aware calls.
#include "GameFiles.h"

#include "app/ZestAppBase.h"
#include "base/Buffer.h"
#include "base/Common.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Zest
{

bool DiskGameFiles::Exists(const std::string& fileName)
{
    return Platform::FileExists(Platform::ResolveFileName(fileName));
}

bool DiskGameFiles::Read(const std::string& fileName, Buffer& buffer)
{
    return LoadBufferFromDisk(fileName, buffer);
}

// Reads at most maxBytes bytes, clamped to the range 0 to Buffer::kMaxBytes. A negative or zero
// limit therefore still opens the file but reads nothing, and the buffer ends up cleared and empty
// with true returned.
bool DiskGameFiles::ReadStart(const std::string& fileName, Buffer& buffer, int64_t maxBytes)
{
    const std::string path = Platform::ResolveFileName(fileName);
    // Only a regular file opens: a pipe or a device in its place gives nothing instead of blocking.
    FILE* file = Platform::OpenFile(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp<int64_t>(maxBytes, 0, Buffer::kMaxBytes)));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    // The buffer is cleared only after the read has succeeded, so a failed open or a read error
    // leaves the caller's buffer as it was.
    if (!ok) return false;
    buffer.Clear();
    buffer.SetData(bytes.data(), static_cast<int>(got));
    return true;
}

bool DiskGameFiles::Write(const std::string& fileName, const Buffer& buffer)
{
    const std::string path = Platform::ResolveFileName(fileName);
    const std::string dir = GetFileDir(path);
    // The folders on the resolved path are made before the save so that it can create the file; a
    // bare name with no folder skips this step.
    if (!dir.empty()) Platform::MakeDirectories(RemoveTrailingSlash(dir));
    return SaveBufferToDisk(path, buffer);
}

bool DiskGameFiles::Move(const std::string& from, const std::string& to)
{
    const std::string target = Platform::ResolveFileName(to);
    // An existing target makes the move fail rather than replace what is there.
    if (Platform::PathExists(target)) return false;
    const bool ok = Platform::RenameFile(Platform::ResolveFileName(from), target);
    // This runs after every rename attempt, including failed ones.
    Platform::InvalidateFileNameCache();
    return ok;
}

bool DiskGameFiles::PresentOnDisk(const std::string& fileName)
{
    return Platform::PathExists(Platform::ResolveFileName(fileName));
}

std::string DiskGameFiles::ReadRefusal(const std::string& fileName)
{
    return Platform::WhyFileCannotBeRead(Platform::ResolveFileName(fileName));
}

bool AppGameFiles::Exists(const std::string& fileName)
{
    return mApp.FileExists(fileName);
}

bool AppGameFiles::Read(const std::string& fileName, Buffer& buffer)
{
    return mApp.ReadBufferFromFile(fileName, buffer);
}

bool AppGameFiles::ReadStart(const std::string& fileName, Buffer& buffer, int64_t maxBytes)
{
    // Unlike the disk version, which clamps the limit to 0, at least one byte is asked of the
    // application.
    return mApp.ReadBufferFromFile(fileName, buffer, false, std::max<int64_t>(maxBytes, 1));
}

bool AppGameFiles::Write(const std::string& fileName, const Buffer& buffer)
{
    return mApp.WriteBufferToFile(fileName, buffer);
}

bool AppGameFiles::Move(const std::string& from, const std::string& to)
{
    // A replay leaves the files on disk as they are, as it does for every other write.
    if (mApp.mPlayingDemo) return true;
    // When no demo is replaying, the move goes straight to the file system, bypassing the
    // application.
    DiskGameFiles disk;
    return disk.Move(from, to);
}

bool AppGameFiles::PresentOnDisk(const std::string& fileName)
{
    if (mApp.mPlayingDemo) return false;
    DiskGameFiles disk;
    return disk.PresentOnDisk(fileName);
}

std::string AppGameFiles::ReadRefusal(const std::string& fileName)
{
    if (mApp.mPlayingDemo) return std::string();
    DiskGameFiles disk;
    return disk.ReadRefusal(fileName);
}

std::string DamagedFileName(GameFiles& files, const std::string& fileName)
{
    std::string name = fileName + ".damaged";
    // The suffix starts at -2 after the plain ".damaged" name. For example, with "save.damaged"
    // and "save.damaged-2" present, the loop returns "save.damaged-3".
    for (int n = 2; files.PresentOnDisk(name); ++n) name = fileName + ".damaged-" + std::to_string(n);
    return name;
}

} // namespace Zest
