// Tests of the XDG folders, case-insensitive name resolution, atomic writes and the file helpers.
#include "TempHome.h"

#include "platform/Files.h"
#include "platform/MappedFile.h"
#include "platform/Modules.h"
#include "platform/System.h"
#include "platform/programs/LargePageRead.h"
#include "platform/programs/PermissionsHold.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

using FilesTest = TempHome;

// XdgFolder takes an environment value, a home folder and a suffix. The cases show that a value
// counts only when it starts with '/', and a trailing slash is dropped (so "/x/config/" gives
// "/x/config", while "/" stays "/"). Otherwise the suffix is joined to the home without doubling a
// slash. The home must itself be absolute, or the result is empty.
TEST(XdgFolderRule, OnlyAbsoluteValuesCount)
{
    struct Case
    {
        const char* value;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/config", "/home/u", "/x/config"},
        {"/x/config/", "/home/u", "/x/config"},
        {"relative/config", "/home/u", "/home/u/.config"},
        {"./config", "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {nullptr, "/home/u/", "/home/u/.config"},
        {nullptr, "home/u", ""},
        {nullptr, nullptr, ""},
        {"/", "/home/u", "/"},
    };
    for (const Case& c : cases)
    {
        // A null member cannot be passed to std::string, so unset inputs are shown as "(unset)" in
        // the trace.
        SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(Platform::XdgFolder(c.value, c.home, ".config"), c.expected);
    }
}

// The first four expectations rely on the TempHome fixture having pointed the XDG variables at
// root's config, data, cache and run folders and HOME at root/home, as the fallbacks further down
// show.
TEST_F(FilesTest, FoldersFollowTheEnvironmentAndOverrides)
{
    EXPECT_EQ(Platform::ConfigFolder(), root + "/config");
    EXPECT_EQ(Platform::DataFolder(), root + "/data");
    EXPECT_EQ(Platform::CacheFolder(), root + "/cache");
    EXPECT_EQ(Platform::RuntimeFolder(), root + "/run");

    // Each variable is spoiled in a different way: relative, empty, unset and relative. The first
    // three fall back under HOME, while the runtime folder becomes empty.
    Platform::SetEnv("XDG_CONFIG_HOME", "not/absolute");
    Platform::SetEnv("XDG_DATA_HOME", "");
    Platform::UnsetEnv("XDG_CACHE_HOME");
    Platform::SetEnv("XDG_RUNTIME_DIR", "run");
    EXPECT_EQ(Platform::ConfigFolder(), root + "/home/.config");
    EXPECT_EQ(Platform::DataFolder(), root + "/home/.local/share");
    EXPECT_EQ(Platform::CacheFolder(), root + "/home/.cache");
    EXPECT_EQ(Platform::RuntimeFolder(), "") << "the runtime folder has no default";

    // An override replaces the environment for that one folder and loses its trailing slash.
    // Overriding with an empty string removes it, so the XDG rule applies again.
    Platform::OverrideFolder(Platform::Folder::Data, root + "/elsewhere/");
    EXPECT_EQ(Platform::DataFolder(), root + "/elsewhere");
    Platform::OverrideFolder(Platform::Folder::Data, "");
    EXPECT_EQ(Platform::DataFolder(), root + "/home/.local/share");
}

TEST_F(FilesTest, ResolvesNamesCaseInsensitivelyComponentByComponent)
{
    // Hero.PNG has only one spelling, while the sword and shield files differ only in case, so the
    // cases can check which variant resolution picks.
    WriteText(root + "/Data/Images/Hero.PNG", "hero");
    WriteText(root + "/Data/Images/Sword.png", "one");
    WriteText(root + "/Data/Images/SWORD.png", "two");
    WriteText(root + "/Data/Images/sword.png", "three");
    WriteText(root + "/Data/Images/SHIELD.png", "four");
    WriteText(root + "/Data/Images/Shield.png", "five");
    // The relative names in the cases below resolve against the current directory, so it must be
    // root before they run.
    ASSERT_TRUE(Platform::SetCurrentDirectory(root));

    struct Case
    {
        std::string name;
        std::string expected;
        // ResolveFileName returns the expected name whether or not the file exists.
        bool exists; // FindFileName names it; otherwise nothing
    };
    // Backslashes become slashes and doubled separators collapse. "." and ".." are kept as
    // written, and so is a trailing separator. Each found component takes its spelling on disk, so
    // "data\\\\images//hero.png" gives "Data/Images/Hero.PNG".
    const Case cases[] = {
        {root + "/Data/Images/Hero.PNG", root + "/Data/Images/Hero.PNG", true},
        {root + "\\data\\images\\hero.png", root + "/Data/Images/Hero.PNG", true},
        {"data\\IMAGES\\HERO.png", "Data/Images/Hero.PNG", true},
        {"./data/images/hero.png", "./Data/Images/Hero.PNG", true},
        {"data/images/../IMAGES/hero.png", "Data/Images/../Images/Hero.PNG", true},
        {"data\\\\images//hero.png", "Data/Images/Hero.PNG", true},
        {"DATA\\images\\", "Data/Images/", true},
        // Exact case wins over other variants; otherwise the first variant in byte order.
        {"data/images/sword.png", "Data/Images/sword.png", true},
        {"data/images/Sword.png", "Data/Images/Sword.png", true},
        {"data/images/sWoRd.png", "Data/Images/SWORD.png", true},
        {"data/images/shield.png", "Data/Images/SHIELD.png", true},
        // Missing parts keep their spelling behind the part that was found.
        {"data\\images\\Missing.png", "Data/Images/Missing.png", false},
        {"data\\Nowhere\\Deeper\\X.png", "Data/Nowhere/Deeper/X.png", false},
        {"Data/Images/Hero.PNG/inside", "Data/Images/Hero.PNG/inside", false},
        {"nothing\\here", "nothing/here", false},
        {"", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // In byte order 'W' comes before 'w' and 'H' before 'h', so "sWoRd.png" picks SWORD.png
        // over Sword.png and sword.png. Likewise "shield.png", which has no exact match, picks
        // SHIELD.png.
        EXPECT_EQ(Platform::ResolveFileName(c.name), c.expected);
        EXPECT_EQ(Platform::FindFileName(c.name), c.exists ? std::optional<std::string>(c.expected) : std::nullopt);
    }
}

// Every change below is followed by putting the folder's modification time back an hour. A cache
// that only compared that time would keep the old answer, and each expectation shows the change is
// seen anyway.
TEST_F(FilesTest, ResolutionSeesFilesAddedRenamedAndRemovedLater)
{
    // A folder listing is only kept once the folder has been still for a moment; wait that long before each
    // look-up so that every step below starts from a cached listing.
    auto lookUp = [](const std::string& name)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return Platform::ResolveFileName(name);
    };
    WriteText(root + "/Levels/One.xml", "1");
    // two.xml does not exist yet, so the missing last component keeps the caller's spelling behind
    // the resolved Levels.
    EXPECT_EQ(lookUp(root + "/levels/two.xml"), root + "/Levels/two.xml");

    // Changed behind the program's back, even with the folder's modification time put back.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(root + "/Levels", longAgo);
    EXPECT_EQ(lookUp(root + "/levels/two.xml"), root + "/Levels/two.xml");
    WriteText(root + "/Levels/TWO.xml", "2");
    fs::last_write_time(root + "/Levels", longAgo);
    // This look-up comes straight after the new file, with no pause, so the change must be seen at
    // once. The paused look-up after it checks that the same answer holds once the listing has
    // settled.
    EXPECT_EQ(Platform::ResolveFileName(root + "/levels/two.xml"), root + "/Levels/TWO.xml");
    EXPECT_EQ(lookUp(root + "/levels/two.xml"), root + "/Levels/TWO.xml");
    // The new name matches the old one case-insensitively, so only the changed spelling on disk
    // shows that the listing was read again.
    fs::rename(root + "/Levels/TWO.xml", root + "/Levels/Two.XML");
    fs::last_write_time(root + "/Levels", longAgo);
    EXPECT_EQ(Platform::ResolveFileName(root + "/levels/two.xml"), root + "/Levels/Two.XML");
    EXPECT_EQ(lookUp(root + "/levels/two.xml"), root + "/Levels/Two.XML");
    fs::remove(root + "/Levels/Two.XML");
    // Once the file is gone, the name falls back to the caller's spelling of its last component.
    EXPECT_EQ(Platform::ResolveFileName(root + "/levels/two.xml"), root + "/Levels/two.xml");

    // Changed through our own helpers.
    ASSERT_TRUE(Platform::WriteFileAtomically(root + "/Levels/tWo.xml", "x"));
    // Both components are asked for in upper case and there is no pause after the write, so a file
    // made by WriteFileAtomically is seen at once.
    EXPECT_EQ(Platform::ResolveFileName(root + "/LEVELS/TWO.XML"), root + "/Levels/tWo.xml");
    EXPECT_EQ(lookUp(root + "/levels/two.xml"), root + "/Levels/tWo.xml");
    ASSERT_TRUE(Platform::DeleteFile(root + "/Levels/tWo.xml"));
    EXPECT_EQ(Platform::ResolveFileName(root + "/levels/two.xml"), root + "/Levels/two.xml");
    // After the cache is dropped, One.xml, written at the start, must still resolve from a fresh
    // listing.
    Platform::InvalidateFileNameCache();
    EXPECT_EQ(Platform::ResolveFileName(root + "/LEVELS/ONE.XML"), root + "/Levels/One.xml");
}

TEST_F(FilesTest, AtomicWriteReplacesWholeFilesAndKeepsPermissions)
{
    std::string path = root + "/save.dat";
    // The contents hold a NUL at byte 5 of 14, so the write must use the string's length rather
    // than stop at the NUL.
    ASSERT_TRUE(Platform::WriteFileAtomically(path, std::string("first\0with nul", 14)));
    EXPECT_EQ(ReadText(path), std::string("first\0with nul", 14));

    // Mode 0640 is set on the existing file, and the replacement written next must come out with
    // that same mode.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(Platform::WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadText(path), "second");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // An empty write still replaces the file rather than being skipped, leaving a size of zero.
    ASSERT_TRUE(Platform::WriteFileAtomically(path, ""));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(Listing(root), (std::vector<std::string>{"home", "run", "save.dat"})) << "no temporary file left";
}

TEST_F(FilesTest, AtomicWriteThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    fs::create_directories(root + "/sync/deeper");
    fs::create_directories(root + "/data");
    // The folders were made beforehand, so this first write only creates the file the links lead
    // to.
    ASSERT_TRUE(Platform::WriteFileAtomically(root + "/sync/deeper/players.dat", "old"));
    // A relative link, and a link to that link given by its full path.
    fs::create_symlink("../sync/deeper/players.dat", root + "/data/players.dat");
    // The target of again.dat is players.dat, itself a link, so a write through again.dat follows
    // two links before reaching the file.
    fs::create_symlink(root + "/data/players.dat", root + "/data/again.dat");
    // A link that leads nowhere yet: the file is made where it points.
    fs::create_symlink("../sync/new.dat", root + "/data/new.dat");

    // The relative target is resolved against the link's own folder, data, which gives
    // sync/deeper/players.dat. The link itself stays a link.
    ASSERT_TRUE(Platform::WriteFileAtomically(root + "/data/players.dat", "new"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/players.dat"));
    EXPECT_EQ(ReadText(root + "/sync/deeper/players.dat"), "new");
    ASSERT_TRUE(Platform::WriteFileAtomically(root + "/data/again.dat", "newer"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/again.dat"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/players.dat"));
    EXPECT_EQ(ReadText(root + "/sync/deeper/players.dat"), "newer");
    // sync/new.dat does not exist, so the write creates it there and leaves new.dat as a link to
    // it.
    ASSERT_TRUE(Platform::WriteFileAtomically(root + "/data/new.dat", "made"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/new.dat"));
    EXPECT_EQ(ReadText(root + "/sync/new.dat"), "made");
    EXPECT_EQ(Listing(root + "/sync/deeper"), (std::vector<std::string>{"players.dat"})) << "no temporary file left";
    // The data folder still holds only the three links, so nothing was written beside them.
    EXPECT_EQ(Listing(root + "/data"), (std::vector<std::string>{"again.dat", "new.dat", "players.dat"}));

    // A loop of links is refused, not followed for ever.
    fs::create_symlink("loop2", root + "/data/loop1");
    fs::create_symlink("loop1", root + "/data/loop2");
    // loop1 and loop2 lead to each other, and the write must come back false.
    EXPECT_FALSE(Platform::WriteFileAtomically(root + "/data/loop1", "x"));
}

// What saves killed mid-write left behind goes at the next start: in the folder and its subfolders, and in the
// folder of a file a link there leads to (where a save through the link writes), of that file alone.
TEST_F(FilesTest, TemporariesOfKilledSavesGoAlsoWhereALinkLeads)
{
    const std::string dead = "-999999999-3"; // a process id past the kernel's largest: no process runs it
    // Names carrying the current process's id belong to a writer that is still running, so they
    // must survive the sweep.
    const std::string alive = "-" + std::to_string(Platform::CurrentProcessId()) + "-0";
    fs::create_directories(root + "/data/saves");
    fs::create_directories(root + "/sync");
    WriteText(root + "/sync/players.dat", "whole");
    fs::create_symlink("../sync/players.dat", root + "/data/players.dat");
    for (const std::string& name :
         {"/data/.scores.dat.tmp" + dead, "/data/saves/.slot.dat.tmp" + dead, "/sync/.players.dat.tmp" + dead,
          "/sync/.players.dat.tmp" + alive, "/sync/.other.dat.tmp" + dead, std::string("/sync/notes.txt")})
        WriteText(root + name, "partial");

    // Three files go: the dead temporaries of scores.dat in data, of slot.dat in data/saves, and
    // of players.dat in sync, which is reached through the link.
    EXPECT_EQ(Platform::RemoveStaleTempFiles(root + "/data", 1), 3);
    EXPECT_EQ(Listing(root + "/data"), (std::vector<std::string>{"players.dat", "saves"}));
    EXPECT_EQ(Listing(root + "/data/saves"), std::vector<std::string>{});
    // sync keeps the live writer's temporary, the dead temporary of other.dat (no link in data
    // leads to that file) and the unrelated notes.txt.
    EXPECT_EQ(Listing(root + "/sync"), (std::vector<std::string>{".other.dat.tmp" + dead, ".players.dat.tmp" + alive,
                                                                 "notes.txt", "players.dat"}))
        << "only the dead writer's temporary of the linked file goes from a folder that is not the game's";
}

TEST_F(FilesTest, FailedAtomicWritesLeaveThePreviousFileAndNoLitter)
{
    std::string path = root + "/save.dat";
    ASSERT_TRUE(Platform::WriteFileAtomically(path, "the good old contents"));

    // Each injected failure must leave the earlier contents whole and the folder as it was,
    // whether the failure comes at once or partway through the write.
    for (int64_t after : {0, 5, 20})
    {
        SCOPED_TRACE(after);
        Platform::InjectWriteFailureAfter(after);
        EXPECT_FALSE(Platform::WriteFileAtomically(path, "new contents that never fully arrive"));
        EXPECT_EQ(ReadText(path), "the good old contents");
        EXPECT_EQ(Listing(root), (std::vector<std::string>{"home", "run", "save.dat"}));
    }
    EXPECT_TRUE(Platform::WriteFileAtomically(path, "later")) << "the injected failure is one-shot";

    // A missing parent folder, an existing folder as target and an empty path each make the write
    // return false, and the folder is left in place.
    EXPECT_FALSE(Platform::WriteFileAtomically(root + "/no/such/folder/file", "x"));
    EXPECT_FALSE(Platform::WriteFileAtomically(root + "/home", "x")) << "a folder is not replaced";
    EXPECT_TRUE(fs::is_directory(root + "/home"));
    EXPECT_FALSE(Platform::WriteFileAtomically("", "x"));
}

// A file behind a folder that may not be entered is no missing file, and a write refused by permissions is not
// put down to a read-only disk: each says which folder is in the way.
TEST_F(FilesTest, FoldersThatRefuseThisUserAreNamed)
{
    // shut gets mode 000 and closed gets mode 500, which allows reading and entering but not
    // writing. The files are written before the modes change.
    const std::string shut = root + "/shut", closed = root + "/closed";
    WriteText(shut + "/inner/players.dat", "kept");
    WriteText(closed + "/players.dat", "kept");
    fs::permissions(shut, fs::perms::none);
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Every check in the cases runs inside this block, while hold is alive.
        Platform::Programs::PermissionsHold hold;
        ASSERT_TRUE(hold.Holds()) << "root's power over permissions could not be set aside";
        const struct
        {
            const char* name;
            std::string path;
            std::string why, writeWhy;
        } cases[] = {
            {"a file in a folder of mode 000", shut + "/inner/players.dat",
             "you have no permission to enter its folder " + shut,
             "you have no permission to enter the folder " + shut},
            {"a file in a folder of mode 500", closed + "/players.dat", "",
             "you have no permission to write in its folder"},
            {"a new file in a folder of mode 500", closed + "/new.dat", "",
             "you have no permission to write in its folder"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // In the mode 500 folder reading is allowed, so the reason is empty. Under the mode
            // 000 folder the reason names shut, the folder that blocks the path, not inner below
            // it.
            EXPECT_EQ(Platform::WhyFileCannotBeRead(c.path), c.why);
            EXPECT_FALSE(Platform::WriteFileAtomically(c.path, "new"));
            // The reason comes from the write just refused. A new file gets the same reason as an
            // existing one, because writing in the folder is what is refused.
            EXPECT_EQ(Platform::LastWriteFailure(), c.writeWhy);
        }
    }
    // Owner rights come back before the reads, so the test can check that the refused writes left
    // the contents alone.
    fs::permissions(shut, fs::perms::owner_all);
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_EQ(ReadText(shut + "/inner/players.dat"), "kept");
    EXPECT_EQ(ReadText(closed + "/players.dat"), "kept");
    EXPECT_EQ(Platform::WhyFileCannotBeRead(root + "/absent"), "") << "a file that is not there is only missing";
}

TEST_F(FilesTest, ReadWholeFileHonoursTheLimit)
{
    // out starts out non-empty to show that a failed read leaves it empty.
    std::string out = "stale";
    EXPECT_EQ(Platform::ReadWholeFile(root + "/absent", out, 100), Platform::ReadResult::NotFound);
    EXPECT_EQ(out, "");
    WriteText(root + "/ten", "0123456789");
    EXPECT_EQ(Platform::ReadWholeFile(root + "/ten", out, 10), Platform::ReadResult::Ok);
    EXPECT_EQ(out, "0123456789");
    // The file is 10 bytes. A limit of 10 reads it whole, but a limit of 9 is one byte short and
    // gives TooLarge.
    EXPECT_EQ(Platform::ReadWholeFile(root + "/ten", out, 9), Platform::ReadResult::TooLarge);
    EXPECT_EQ(out, "");
    // A folder gives Error, not NotFound.
    EXPECT_EQ(Platform::ReadWholeFile(root + "/home", out, 100), Platform::ReadResult::Error);
}

TEST_F(FilesTest, ReadsRefuseWhatIsNotAFileAtOnce)
{
    // A pipe would block an open for reading until a writer came; a device is never read to its end.
    const std::string pipe = root + "/pipe", folder = root + "/folder", zero = root + "/zero";
    ASSERT_EQ(std::system(("mkfifo '" + pipe + "'").c_str()), 0);
    std::filesystem::create_directory(folder);
    // zero is a link, so the check must judge what the link leads to rather than the link itself.
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string& path : {pipe, folder, zero})
    {
        // Each is refused by both OpenFile and ReadWholeFile, while PathExists still reports it as
        // present, so "there but not a file" differs from missing.
        EXPECT_EQ(Platform::OpenFile(path, "rb"), nullptr) << path;
        std::string bytes;
        EXPECT_EQ(Platform::ReadWholeFile(path, bytes, 1 << 20), Platform::ReadResult::Error) << path;
        EXPECT_TRUE(Platform::PathExists(path)) << path;
    }
    // A plain file still opens, and a link leading nowhere is still something in the way.
    std::ofstream(root + "/plain") << "text";
    std::FILE* plain = Platform::OpenFile(root + "/plain", "rb");
    ASSERT_NE(plain, nullptr);
    char text[8] = {};
    // Eight bytes are asked for and four come back, the length of "text".
    EXPECT_EQ(std::fread(text, 1, sizeof text, plain), 4u);
    std::fclose(plain);
    // dangling points at a missing file, and PathExists counts the link itself.
    std::filesystem::create_symlink(root + "/gone", root + "/dangling");
    EXPECT_TRUE(Platform::PathExists(root + "/dangling"));
    EXPECT_FALSE(Platform::PathExists(root + "/gone"));
}

TEST_F(FilesTest, HelpersCreateRemoveAndDescribeFiles)
{
    std::string deep = root + "/a/b/c";
    EXPECT_TRUE(Platform::MakeDirectories(deep));
    EXPECT_TRUE(Platform::MakeDirectories(deep)) << "already there is fine";
    EXPECT_TRUE(Platform::DirectoryExists(deep));
    // MakeDirectory creates only the last component, so it fails while root/x is absent.
    EXPECT_FALSE(Platform::MakeDirectory(root + "/x/y")) << "one level only";

    std::string file = deep + "/f.txt";
    WriteText(file, "f");
    EXPECT_TRUE(Platform::FileExists(file));
    EXPECT_FALSE(Platform::FileExists(deep));
    // 48 hours back is 172800 seconds. FileModificationTime is compared with time(nullptr) in
    // seconds, within 5.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
    int64_t age = static_cast<int64_t>(std::time(nullptr)) - Platform::FileModificationTime(file);
    EXPECT_NEAR(age, 48 * 3600, 5);
    // A missing file gives 0.
    EXPECT_EQ(Platform::FileModificationTime(root + "/absent"), 0);

    EXPECT_FALSE(Platform::DeleteFile(deep)) << "folders are not files";
    EXPECT_TRUE(Platform::DeleteFile(file));
    EXPECT_FALSE(Platform::DeleteFile(file));

    // Removing a tree removes a link in it, never what the link points to.
    WriteText(root + "/keep/precious.txt", "keep me");
    // The link inside the tree leads to keep, outside it, so RemoveTree must remove the link
    // without going through it.
    fs::create_directory_symlink(root + "/keep", root + "/a/b/link");
    EXPECT_TRUE(Platform::RemoveTree(root + "/a"));
    EXPECT_FALSE(fs::exists(root + "/a"));
    EXPECT_EQ(ReadText(root + "/keep/precious.txt"), "keep me");
    EXPECT_TRUE(Platform::RemoveTree(root + "/a")) << "nothing left is success";

    std::string before = Platform::GetCurrentDirectory();
    ASSERT_TRUE(Platform::SetCurrentDirectory(root + "/keep"));
    // Both sides are made canonical, so the check does not depend on how the current directory is
    // spelled.
    EXPECT_EQ(fs::canonical(Platform::GetCurrentDirectory()), fs::canonical(root + "/keep"));
    EXPECT_FALSE(Platform::SetCurrentDirectory(root + "/absent"));
    // The earlier directory is restored so that later tests start where they would have started.
    Platform::SetCurrentDirectory(before);

    std::string exe = Platform::ExecutablePath();
    EXPECT_EQ(exe.front(), '/');
    EXPECT_EQ(fs::path(exe).filename(), "platform_tests");
}

TEST_F(FilesTest, StartUpFindsTheDataFolderQueryByName)
{
    // LoadLibrary accepts a DLL name here, and the function found by name answers from the XDG
    // data folder.
    Platform::ModuleHandle shell = Platform::LoadLibrary("SHELL32.DLL");
    ASSERT_NE(shell, nullptr);
    auto* query = Platform::GetProcAddress<int32_t(void*, int, void*, uint32_t, char*)>(shell, "SHGetFolderPathA");
    ASSERT_NE(query, nullptr);

    char path[Platform::MAX_PATH];
    // Only the id for common application data is answered. The other id tried is refused with
    // E_INVALIDARG.
    EXPECT_EQ(query(nullptr, Platform::CSIDL_COMMON_APPDATA, nullptr, 0, path), Platform::S_OK);
    EXPECT_EQ(std::string(path), root + "/data");
    EXPECT_EQ(query(nullptr, 0x1A, nullptr, 0, path), Platform::E_INVALIDARG);

    // The value is MAX_PATH + 1 characters, which with its NUL needs MAX_PATH + 2 bytes, more than
    // path holds, so the query gives E_FAIL.
    Platform::SetEnv("XDG_DATA_HOME", "/" + std::string(Platform::MAX_PATH, 'x'));
    EXPECT_EQ(query(nullptr, Platform::CSIDL_COMMON_APPDATA, nullptr, 0, path), Platform::E_FAIL);
    Platform::FreeLibrary(shell);
}

namespace
{
// The resident size (kB) of the mapping of `path`, as the system reports it for this process.
long ResidentKb(const std::string& path)
{
    // In smaps each mapping starts with a header line (address range, permissions, offset, device,
    // inode, path), followed by field lines such as "Rss:   1024 kB".
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line))
    {
        // A header starts with a hex digit and has its '-' within the first 17 characters and
        // before the first space. Field names that start with A to F, such as AnonHugePages, fail
        // the '-' test.
        const bool header = !line.empty() && line.find(':') != std::string::npos && line.find(' ') > line.find('-') &&
                            line.find('-') < 17 && std::isxdigit(static_cast<unsigned char>(line[0]));
        // inside is true only for a header whose line ends with path, so the Rss taken belongs to
        // that mapping. Every later header sets it again.
        if (header)
            inside = line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0;
        else if (inside && line.rfind("Rss:", 0) == 0)
            return std::atol(line.c_str() + 4);
    }
    // -1 means no mapping of path with an Rss line was found, and the callers skip on it.
    return -1;
}
} // namespace

TEST_F(FilesTest, AMappedFileLetsGoOfThePagesItWasReadFrom)
{
    const std::string path = root + "/home/mapped.bin";
    std::string bytes(1 << 20, '\0');
    // The bytes vary within each 4096-byte page and from page to page, so a page read back from
    // the wrong place would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    std::ofstream(path, std::ios::binary) << bytes;
    std::unique_ptr<Platform::MappedFile> mapped = Platform::MappedFile::Open(path);
    ASSERT_NE(mapped, nullptr);
    ASSERT_EQ(mapped->Size(), bytes.size());
    const auto sameAsTheFile = [&] { return std::memcmp(mapped->Data(), bytes.data(), bytes.size()) == 0; };
    EXPECT_TRUE(sameAsTheFile());
    // memcmp has just read the whole 1 MiB mapping, so close to 1024 kB should be resident.
    const long whole = ResidentKb(path);
    if (whole < 0) GTEST_SKIP() << "the system does not report the mapping's resident size";
    EXPECT_GE(whole, 1000);
    // A part in the middle (widened to whole pages), then the rest: the bytes stay readable and the same.
    mapped->ReleasePages(5000, 300000);
    EXPECT_LT(ResidentKb(path), whole - 280);
    mapped->ReleasePages(0, bytes.size());
    // At most 8 kB, two 4 kB pages, may stay. The memcmp after the measure reads every page back
    // from the file.
    EXPECT_LE(ResidentKb(path), 8);
    EXPECT_TRUE(sameAsTheFile());
    // A range starting at the end and a range of length zero must both return without harm.
    mapped->ReleasePages(bytes.size(), 10);
    mapped->ReleasePages(10, 0);
}

TEST_F(FilesTest, AReadOfAMappedFileBringsInOnlyThePagesAroundIt)
{
    const std::string path = root + "/home/pack.bin";
    // 6 MiB of 'p' is 1536 pages of 4096 bytes.
    const size_t size = size_t(6) << 20;
    std::ofstream(path, std::ios::binary) << std::string(size, 'p');
    // Another reader that asked for large pages left the file's pages in the system's memory in large pieces
    // (where the system keeps files that way): the state a pack is in after other programs or runs read it.
    EXPECT_EQ(Platform::Programs::ReadThroughLargePages(path, size), unsigned('p') * unsigned(size / 4096));
    std::unique_ptr<Platform::MappedFile> mapped = Platform::MappedFile::Open(path);
    ASSERT_NE(mapped, nullptr);
    // One byte in the middle of the file: the pages near it come in, not a large piece of the file around it.
    EXPECT_EQ(mapped->Data()[size / 2 + 12345], 'p');
    const long resident = ResidentKb(path);
    if (resident < 0) GTEST_SKIP() << "the system does not report the mapping's resident size";
    // At most 256 kB, 64 pages, of the 6144 kB file may be resident after the single read.
    EXPECT_LE(resident, 256);
    // The two ends are read only after the measure, so they do not count in it.
    EXPECT_EQ(mapped->Data()[size - 1], 'p');
    EXPECT_EQ(mapped->Data()[0], 'p');
}
