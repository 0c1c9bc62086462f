// Tests of the settings store: value round trips, query rules, damaged files, failed saves, injected faults.
#include "TempHome.h"

#include "platform/Debug.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace Platform;

namespace
{

// Each test gets a fresh temporary home from TempHome and starts and ends with no injected
// registry faults, so a fault armed by one test cannot fail a call in the next.
class RegistryTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ClearRegistryFaults();
        // This is where SettingsFile() points by default, as the test at the end of the file
        // checks; the tests below read, damage and list it directly.
        file = root + "/config/zest/settings.ini";
    }
    void TearDown() override
    {
        // Clearing again also drops a fault that was armed but never used up because its test
        // stopped early.
        ClearRegistryFaults();
        TempHome::TearDown();
    }

    // ASSERT_* only works in functions returning void, so a failed create is recorded with
    // EXPECT_EQ and the caller gets nullptr back.
    static HKEY Create(const std::string& path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    // The data pointer and size come from the string itself, so embedded NUL bytes and empty
    // values reach the store exactly as given; the registry error code is returned unchanged.
    static int32_t Set(HKEY key, const std::string& name, uint32_t type, const std::string& bytes)
    {
        return RegSetValueEx(key, name, 0, type, reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<uint32_t>(bytes.size()));
    }

    // Builds the four little-endian bytes of a DWORD: 85 gives 0x55 0 0 0, and 0xFFFFFFFF gives
    // four 0xFF bytes, which the file shows as int:-1.
    static std::string Dword(uint32_t value)
    {
        return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    }

    // Holds one read's outcome: the error code, the stored type, and bytes that are filled only
    // when the query succeeds.
    struct Read
    {
        int32_t result = -1;
        uint32_t type = 0;
        std::string bytes;
    };
    // Opens the path read-only for every read and closes it again, so each check goes through the
    // same open, query and close calls a caller would make; if the open fails, the open's error
    // comes back with no bytes.
    static Read Query(const std::string& path, const std::string& name)
    {
        Read read;
        HKEY key = nullptr;
        read.result = RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
        if (read.result != ERROR_SUCCESS) return read;
        // 4096 bytes is more than any value here needs; the largest is the 256-byte Blob.
        uint8_t buffer[4096];
        uint32_t length = sizeof(buffer);
        // length goes in as the buffer's capacity and comes back as the number of bytes stored.
        read.result = RegQueryValueEx(key, name, nullptr, &read.type, buffer, &length);
        // The returned length, not a terminator, bounds the copy, so values with NUL bytes inside
        // compare whole.
        if (read.result == ERROR_SUCCESS) read.bytes.assign(reinterpret_cast<char*>(buffer), length);
        RegCloseKey(key);
        return read;
    }

    std::string file;
};

// One value to write and expect back: its name, registry type and raw bytes.
struct StoredValue
{
    std::string name;
    uint32_t type;
    std::string bytes;
};

// The array holds a NUL in the middle, so its user takes sizeof minus one to keep every byte up to
// the array's own terminator; building a string from the bare pointer would stop at the first NUL.
const char kTricky[] = "quote \" backslash \\ newline \n tab \t nul \0 high \xff";

// Covers each accepted type with its edge cases: empty text, escapes and UTF-8, the signed
// extremes of a DWORD, every byte value, an empty blob, a name full of characters the file format
// gives meaning to, and the empty name of the key's default value.
std::vector<StoredValue> EveryKindOfValue()
{
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    // Dword is a protected member of the fixture and cannot be reached from this free function, so
    // the same little-endian packing is repeated here.
    auto dword = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // The name with a backslash, equals sign, semicolon and hash mixes the key separator and the
    // comment marks the reader skips, so it only survives if names are quoted and escaped.
    return {
        {"Name", REG_SZ, "Chef Ada"},
        {"Empty", REG_SZ, ""},
        {"Tricky \"text\"", REG_SZ, std::string(kTricky, sizeof(kTricky) - 1)},
        {"Utf8", REG_SZ, "caf\xc3\xa9 \xe2\x82\xac"},
        {"Zero", REG_DWORD, dword(0)},
        {"MusicVolume", REG_DWORD, dword(55)},
        {"Minus", REG_DWORD, dword(0xFFFFFFFFu)},
        {"Lowest", REG_DWORD, dword(0x80000000u)},
        {"Highest", REG_DWORD, dword(0x7FFFFFFFu)},
        {"Blob", REG_BINARY, allBytes},
        {"EmptyBlob", REG_BINARY, ""},
        {"Player\\Level = 3; #x", REG_DWORD, dword(3)},
        {"", REG_SZ, "the key's default value"},
    };
}

} // namespace

// Writes every kind of value, forces a reload from disk, and checks that each one returns with its
// type and bytes intact.
TEST_F(RegistryTest, EveryValueTypeSurvivesTheFile)
{
    HKEY key = Create("SOFTWARE\\Maker\\Ember Cook");
    for (const StoredValue& value : EveryKindOfValue())
        ASSERT_EQ(Set(key, value.name, value.type, value.bytes), ERROR_SUCCESS) << value.name;
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A key with no values, under a parent that has none either, must still be written out and
    // found after the reload.
    RegCloseKey(Create("SOFTWARE\\Maker\\Empty\\Leaf"));

    // ReloadSettings drops what is in memory, so every query after it is answered from the saved
    // file.
    ReloadSettings(); // everything below comes from the file
    HKEY empty = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Maker\\Empty\\Leaf", 0, KEY_READ, &empty), ERROR_SUCCESS)
        << "a key without values is kept too";
    RegCloseKey(empty);
    ASSERT_TRUE(fs::exists(file));
    for (const StoredValue& value : EveryKindOfValue())
    {
        SCOPED_TRACE(value.name);
        Read read = Query("SOFTWARE\\Maker\\Ember Cook", value.name);
        EXPECT_EQ(read.result, ERROR_SUCCESS);
        EXPECT_EQ(read.type, value.type);
        EXPECT_EQ(read.bytes, value.bytes);
    }
    // These checks fix the on-disk text: quoted section names with doubled backslashes, decimal
    // signed int: values and quoted str: values.
    std::string text = ReadText(file);
    EXPECT_NE(text.find("[\"SOFTWARE\\\\Maker\\\\Ember Cook\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"MusicVolume\" = int:55\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Minus\" = int:-1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Name\" = str:\"Chef Ada\"\n"), std::string::npos) << text;
}

// Checks the call contract the store copies from the Windows registry: case-insensitive names,
// dispositions, size queries, access rights and argument checks.
TEST_F(RegistryTest, KeysAndQueriesFollowTheRegistryRules)
{
    HKEY key = nullptr;
    // A failed open also leaves the out handle null, not just the error code set.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Maker\\Game", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);

    uint32_t disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Maker\\Game", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
              ERROR_SUCCESS);
    // The first create reports a new key; the second, spelled differently, must report the same
    // key as already existing.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(Set(key, "Title", REG_SZ, "Ember"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Lower case and a trailing backslash still name the same key.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\MAKER\\game\\", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY) << "paths compare ignoring case and stray separators";
    RegCloseKey(key);

    // Every key on the path exists now; a sub-key opens relative to an open key.
    HKEY parent = nullptr;
    // The sub-key opens from a handle that is already open, not only from HKEY_CURRENT_USER.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Maker", 0, KEY_READ, &parent), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(parent, "Game", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(parent);

    uint32_t type = 0;
    uint32_t length = 0;
    // A null data pointer asks only for the type and size, so length comes back 5 for the five
    // letters of the title.
    EXPECT_EQ(RegQueryValueEx(key, "TITLE", nullptr, &type, nullptr, &length), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(length, 5u) << "text comes back as stored, without a terminator added";

    uint8_t small[4] = {9, 9, 9, 9};
    length = sizeof(small);
    // A 4-byte buffer is too small: the call returns ERROR_MORE_DATA, sets length to the 5 bytes
    // needed and leaves the buffer untouched.
    EXPECT_EQ(RegQueryValueEx(key, "Title", nullptr, &type, small, &length), ERROR_MORE_DATA);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(small[0], 9) << "nothing copied when it does not fit";
    uint8_t exact[5];
    length = sizeof(exact);
    EXPECT_EQ(RegQueryValueEx(key, "Title", nullptr, &type, exact, &length), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), length), "Ember");
    EXPECT_EQ(RegQueryValueEx(key, "Absent", nullptr, &type, exact, &length), ERROR_FILE_NOT_FOUND);
    // A buffer given without a length pointer is refused, because the call would not know the
    // buffer's size.
    EXPECT_EQ(RegQueryValueEx(key, "Title", nullptr, &type, exact, nullptr), ERROR_INVALID_PARAMETER);

    // A read-only handle cannot change anything.
    EXPECT_EQ(Set(key, "Title", REG_SZ, "x"), ERROR_ACCESS_DENIED);
    // The KEY_READ handle is refused for deletes as well as sets.
    EXPECT_EQ(RegDeleteValue(key, "Title"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    // The reverse also holds: a KEY_WRITE handle cannot read.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Maker\\Game", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, "Title", nullptr, &type, nullptr, &length), ERROR_ACCESS_DENIED);
    // Only exactly four bytes are accepted for a DWORD; "abc" is three.
    EXPECT_EQ(Set(key, "Count", REG_DWORD, "abc"), ERROR_INVALID_PARAMETER) << "a DWORD is 4 bytes";
    // A type number the store does not accept is refused.
    EXPECT_EQ(Set(key, "Odd", 7, "abc"), ERROR_INVALID_PARAMETER);
    // A null data pointer with a nonzero length is refused, not read from.
    EXPECT_EQ(RegSetValueEx(key, "Null", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
    // One byte over kMaxRegistryValueBytes is refused.
    EXPECT_EQ(Set(key, "Huge", REG_BINARY, std::string(kMaxRegistryValueBytes + 1, 'x')), ERROR_INVALID_PARAMETER);
    // The name matches whatever its case, and the new value replaces the old one along with its
    // type.
    EXPECT_EQ(Set(key, "title", REG_DWORD, Dword(7)), ERROR_SUCCESS) << "replaces, whatever the type was";
    EXPECT_EQ(RegDeleteValue(key, "TITLE"), ERROR_SUCCESS);
    // Deleting twice shows the first delete removed the value, not just hid it.
    EXPECT_EQ(RegDeleteValue(key, "TITLE"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(Query("SOFTWARE\\Maker\\Game", "Title").result, ERROR_FILE_NOT_FOUND);

    int dummy = 0;
    // This address was never handed out as a key, and close, open and set each refuse it with
    // ERROR_INVALID_HANDLE.
    HKEY bogus = reinterpret_cast<HKEY>(&dummy);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(bogus, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Set(bogus, "x", REG_SZ, "x"), ERROR_INVALID_HANDLE);
}

// Each damaged file must read as an empty store, be reported, and be moved aside without losing a
// byte.
TEST_F(RegistryTest, DamagedFilesReadAsEmptyAndAreKeptAside)
{
    // Each entry breaks one rule of the format: it is not text at all, has an unterminated string,
    // an unknown or one-digit escape, an int one past the largest unsigned or one below the
    // smallest signed 32-bit value, junk after a number, an odd count of hex digits, an unknown
    // type, a missing equals sign, text after a section, an unquoted section name, or a value
    // before any section.
    const std::string damaged[] = {
        "complete garbage \x01\x02",
        std::string("\0\0\0\xff\xfe binary", 12),
        "[\"SOFTWARE\\\\A\"]\n\"x\" = str:\"unterminated\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" = str:\"bad escape \\q\"\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" = str:\"short hex \\x4\"\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" = int:4294967296\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" = int:-2147483649\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" = int:12x\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" = bin:abc\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" = real:1.5\n",
        "[\"SOFTWARE\\\\A\"]\n\"x\" str:\"no equals\"\n",
        "[\"SOFTWARE\\\\A\"] trailing\n",
        "[SOFTWARE\\A]\n",
        "\"before any key\" = int:1\n",
    };
    for (const std::string& contents : damaged)
    {
        SCOPED_TRACE(contents);
        // Clearing the folder each round lets this case's file be kept as .damaged rather than as
        // a numbered copy next to the last case's.
        fs::remove_all(root + "/config");
        WriteText(file, contents);
        ReloadSettings();

        // The capture starts after ReloadSettings and still sees the report, so the file is read
        // and judged on the first access after a reload.
        DebugOutputCapture debug;
        EXPECT_EQ(Query("SOFTWARE\\A", "x").result, ERROR_FILE_NOT_FOUND) << "read as an empty store";
        EXPECT_NE(debug.Text().find("damaged"), std::string::npos);
        // The damaged file must not stay in place; if it did, the next save would write over it or
        // it would be read again.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(ReadText(file + ".damaged"), contents) << "kept aside byte for byte";

        // The store works on, and a second damaged file does not overwrite the first one kept aside.
        HKEY key = Create("SOFTWARE\\A");
        // The store keeps working after damage, and this set writes a fresh, valid file.
        EXPECT_EQ(Set(key, "x", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        RegCloseKey(key);
        // Damaging the file again replaces the value just set with an empty store, and the new
        // copy goes to .damaged-2 so the first copy survives.
        WriteText(file, "more damage");
        ReloadSettings();
        EXPECT_EQ(Query("SOFTWARE\\A", "x").result, ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(ReadText(file + ".damaged"), contents);
        EXPECT_EQ(ReadText(file + ".damaged-2"), "more damage");
    }
}

// Cuts a valid file at every length and checks that each complete line is kept, each partial one
// is dropped, and the cut file is kept aside.
TEST_F(RegistryTest, CutOrPartlyDamagedFilesKeepEveryWholeLineAndGoAside)
{
    HKEY key = Create("SOFTWARE\\A");
    ASSERT_EQ(Set(key, "Music", REG_DWORD, Dword(85)), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Name", REG_SZ, "Kim"), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Sound", REG_DWORD, Dword(70)), ERROR_SUCCESS);
    RegCloseKey(key);
    // The file as saved holds three values, one per line, and the loop below uses the offsets of
    // those lines.
    const std::string whole = ReadText(file);
    const std::pair<std::string, std::string> values[] = {
        {"\"Music\" = int:85\n", Dword(85)}, {"\"Name\" = str:\"Kim\"\n", "Kim"}, {"\"Sound\" = int:70\n", Dword(70)}};
    // The offset arithmetic below depends on these exact lines being present, so the test stops if
    // the format differs.
    for (const auto& [line, bytes] : values) ASSERT_NE(whole.find(line), std::string::npos) << whole;

    // Every cut that leaves less than the whole file (the last line end alone carries nothing): each value whose
    // line is whole is read, nothing else, and the file goes aside as it was.
    for (size_t length = 1; length + 1 < whole.size(); ++length)
    {
        // Lengths run from 1 to two less than the file size, since cutting only the final newline
        // would leave every line whole.
        const std::string cut = whole.substr(0, length);
        SCOPED_TRACE(length);
        fs::remove_all(root + "/config");
        WriteText(file, cut);
        ReloadSettings();
        DebugOutputCapture debug;
        // Music is queried first because that first access loads the file and writes the report
        // the capture must see.
        const Read music = Query("SOFTWARE\\A", "Music");
        EXPECT_NE(debug.Text().find("damaged"), std::string::npos) << "the player is told";
        EXPECT_EQ(ReadText(file + ".damaged"), cut) << "kept aside byte for byte";
        const Read got[] = {music, Query("SOFTWARE\\A", "Name"), Query("SOFTWARE\\A", "Sound")};
        for (size_t i = 0; i < 3; ++i)
        {
            const size_t at = whole.find(values[i].first);
            // A line counts only if all of it, newline included, fits in the cut: the Music line
            // is 17 bytes, so if it began at offset 20 it would need a length of 37, and a cut at
            // 36 leaves it out.
            if (at + values[i].first.size() <= length)
                EXPECT_EQ(got[i].bytes, values[i].second) << values[i].first;
            else
                EXPECT_NE(got[i].result, ERROR_SUCCESS) << values[i].first << " is not whole";
        }
        // What was read is saved whole at once and reads without a word next time.
        if (music.result == ERROR_SUCCESS)
        {
            // Once a partial file has loaded, the store rewrites it whole, so this reload reads
            // cleanly and prints nothing.
            ReloadSettings();
            DebugOutputCapture again;
            EXPECT_EQ(Query("SOFTWARE\\A", "Music").bytes, Dword(85));
            EXPECT_EQ(again.Text(), "");
        }
    }

    // One bad line in the middle costs that line only.
    fs::remove_all(root + "/config");
    // The only str: in the file belongs to Name, so renaming its type breaks that one line alone.
    std::string damaged = whole;
    damaged.replace(damaged.find("str:"), 4, "rts:");
    WriteText(file, damaged);
    ReloadSettings();
    EXPECT_EQ(Query("SOFTWARE\\A", "Music").bytes, Dword(85));
    EXPECT_EQ(Query("SOFTWARE\\A", "Sound").bytes, Dword(70));
    EXPECT_EQ(Query("SOFTWARE\\A", "Name").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadText(file + ".damaged"), damaged);
}

// 17 << 20 is 17,825,792 bytes (17 MiB) of zeros; the store treats a file this large as damaged,
// moves it aside whole and does not parse it.
TEST_F(RegistryTest, OversizedFileIsDamagedNotLoaded)
{
    WriteText(file, "");
    // resize_file pads the empty file with zero bytes up to that size.
    fs::resize_file(file, 17u << 20);
    ReloadSettings();
    EXPECT_EQ(Query("SOFTWARE\\A", "x").result, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(fs::exists(file + ".damaged"));
    EXPECT_EQ(fs::file_size(file + ".damaged"), 17u << 20);
}

// A folder, a pipe, a link to a device, a link into a folder that is not there (a synchronised folder not mounted
// yet) or a file without read permission where the settings belong: it goes aside like a damaged file, saying why,
// and the settings made afterwards are saved and read back.
TEST_F(RegistryTest, AnUnreadableFileInThePlaceOfTheSettingsGoesAsideAndSavingGoesOn)
{
    // Each case gives what to put in place of the file, how to make it, and the reason the report
    // must give.
    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a folder", [&] { fs::create_directories(file + "/inside"); }, "it cannot be read"},
        {"a pipe", [&] { ASSERT_EQ(std::system(("mkfifo '" + file + "'").c_str()), 0); }, "it cannot be read"},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", file); }, "it cannot be read"},
        {"a link into a missing folder", [&] { fs::create_symlink(root + "/sync/zest/settings.ini", file); },
         "whose folder does not exist"},
        {"no read permission",
         [&]
         {
             WriteText(file, "[\"SOFTWARE\\\\A\"]\n\"x\" = int:1\n");
             fs::permissions(file, fs::perms::none);
         },
         "it cannot be read"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(root + "/config");
        fs::create_directories(root + "/config/zest");
        c.make();
        // As superuser the file stays readable even with no permissions, so that case cannot
        // happen and is skipped.
        if (std::string(c.what) == "no read permission" && std::ifstream(file)) continue; // the superuser reads it
        ReloadSettings();
        DebugOutputCapture debug;
        EXPECT_EQ(Query("SOFTWARE\\A", "x").result, ERROR_FILE_NOT_FOUND);
        EXPECT_NE(debug.Text().find("kept as " + file + ".damaged"), std::string::npos) << debug.Text();
        EXPECT_NE(debug.Text().find(c.reason), std::string::npos) << debug.Text();
        // symlink_status checks the moved entry itself, so a moved link whose target is missing
        // still counts; fs::exists would follow it and report false.
        EXPECT_TRUE(fs::exists(fs::symlink_status(file + ".damaged")));

        // Once the unreadable entry is out of the way, a normal file takes its place and survives
        // a reload.
        HKEY key = Create("SOFTWARE\\A");
        EXPECT_EQ(Set(key, "x", REG_DWORD, Dword(2)), ERROR_SUCCESS);
        RegCloseKey(key);
        ReloadSettings();
        EXPECT_EQ(Query("SOFTWARE\\A", "x").bytes, Dword(2)) << "saved and read back";
    }
}

// A file typed by hand, with CRLF line ends, blank lines, # and ; comments, spaces around brackets
// and equals signs, leading zeros, mixed-case hex and hex escapes inside strings, must load
// without being taken for damage.
TEST_F(RegistryTest, HandEditedFilesAreRead)
{
    // The second section differs only in case and a trailing separator, so it is the same key, and
    // its X replaces the earlier x.
    WriteText(file, "# comment\r\n; another\r\n\r\n  [ \"software\\\\A\" ]  \r\n"
                    "  \"x\"=int:0042\r\n\"s\" = str:\"\\x41\\x62c\"\r\n\"b\"=bin:DEadBEef\r\n"
                    "[\"SOFTWARE\\\\a\\\\\"]\n\"X\" = int:-7\n");
    ReloadSettings();
    EXPECT_FALSE(fs::exists(file + ".damaged"));
    Read x = Query("SOFTWARE\\A", "x");
    EXPECT_EQ(x.type, REG_DWORD);
    // -7 stored as a DWORD is 0xFFFFFFF9.
    EXPECT_EQ(x.bytes, Dword(static_cast<uint32_t>(-7))) << "a key met twice is one key; the later value wins";
    EXPECT_EQ(Query("SOFTWARE\\A", "s").bytes, "Abc");
    EXPECT_EQ(Query("SOFTWARE\\A", "b").bytes, "\xde\xad\xbe\xef");
}

// A UTF-8 byte order mark, as some editors add, is skipped before the first section.
TEST_F(RegistryTest, AByteOrderMarkIsSkippedNotTakenForDamage)
{
    WriteText(file, "\xEF\xBB\xBF[\"SOFTWARE\\\\A\"]\n\"x\" = int:5\n");
    ReloadSettings();
    EXPECT_EQ(Query("SOFTWARE\\A", "x").bytes, Dword(5));
    EXPECT_FALSE(fs::exists(file + ".damaged"));
}

// Loading cleans up temporaries left by killed saves, using the process id in each name to tell a
// dead writer from a live one.
TEST_F(RegistryTest, TemporariesOfKilledSavesGoWhenTheFileIsRead)
{
    // A process id that runs no process: past the kernel's largest.
    const std::string dead = ".settings.ini.tmp-999999999-3";
    // This temporary carries the test's own process id, which is running, so its file must stay.
    const std::string mine = ".settings.ini.tmp-" + std::to_string(CurrentProcessId()) + "-0";
    WriteText(file, "[\"SOFTWARE\\\\A\"]\n\"x\" = int:1\n");
    for (const std::string& name : {dead, mine, std::string(".other.tmp-1x-2"), std::string("notes.txt")})
        WriteText(root + "/config/zest/" + name, "partial");
    // The query triggers the load, and with it the cleanup; the other name fails the pattern and
    // notes.txt is not a temporary, so both stay.
    ReloadSettings();
    EXPECT_EQ(Query("SOFTWARE\\A", "x").bytes, Dword(1));
    EXPECT_EQ(Listing(root + "/config/zest"),
              (std::vector<std::string>{".other.tmp-1x-2", mine, "notes.txt", "settings.ini"}))
        << "only the dead process's temporary goes; a live writer's and other names stay";
}

// Changes made inside a batch are visible at once but are written only when the outermost batch
// commits.
TEST_F(RegistryTest, ABatchSavesOnceAtItsEnd)
{
    HKEY key = Create("SOFTWARE\\A");
    // Creating the key has already saved the file, so the check at 636 compares against a real
    // file, not a missing one.
    const std::string before = ReadText(file);
    {
        SettingsBatch batch;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(Set(key, "v" + std::to_string(i), REG_DWORD, Dword(i)), ERROR_SUCCESS);
        {
            // A nested batch ending does not save; the save waits for the outer batch.
            SettingsBatch inner; // nested: the outer one saves
        }
        EXPECT_EQ(ReadText(file), before) << "nothing written while the batch lives";
        EXPECT_EQ(Query("SOFTWARE\\A", "v8").bytes, Dword(8)) << "but every change is visible at once";
        EXPECT_TRUE(batch.Commit());
    }
    ReloadSettings();
    EXPECT_EQ(Query("SOFTWARE\\A", "v0").bytes, Dword(0));
    EXPECT_EQ(Query("SOFTWARE\\A", "v8").bytes, Dword(8));

    // A batch whose save fails says so, keeps its changes in memory, and a later save writes them.
    {
        SettingsBatch batch;
        EXPECT_EQ(Set(key, "late", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        // The argument is how many bytes the next save writes before it fails; with 0 it fails
        // before writing any.
        InjectWriteFailureAfter(0);
        EXPECT_FALSE(batch.Commit());
    }
    // Unlike a single set whose save fails, a failed batch keeps its changes in memory.
    EXPECT_EQ(Query("SOFTWARE\\A", "late").bytes, Dword(1));
    // This set saves the whole store, so "late" is written with it and survives the reload.
    EXPECT_EQ(Set(key, "later", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    RegCloseKey(key);
    ReloadSettings();
    EXPECT_EQ(Query("SOFTWARE\\A", "late").bytes, Dword(1));
}

TEST_F(RegistryTest, SettingsThatCannotBeSavedAreReportedOnce)
{
    HKEY key = Create("SOFTWARE\\A");
    DebugOutputCapture seen;
    for (int i = 0; i < 3; ++i)
    {
        // Each injected failure is used up by one save, so it is armed again on every pass.
        InjectWriteFailureAfter(0);
        EXPECT_EQ(Set(key, "x", REG_DWORD, Dword(i)), ERROR_CANTWRITE);
    }
    RegCloseKey(key);
    const std::string text = seen.Text();
    // The report names the file and the reason the write failed; the injected failure reports a
    // full disk.
    const size_t first = text.find("Settings cannot be saved to " + file);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("(the disk is full)", first), std::string::npos) << "the reason, not a guess: " << text;
    // Searching again from just past the first report finds no second one, although three saves
    // failed.
    EXPECT_EQ(text.find("Settings cannot be saved", first + 1), std::string::npos) << "said more than once: " << text;
}

TEST_F(RegistryTest, SaveThatFailsHalfWayLeavesThePreviousFileAndState)
{
    HKEY key = Create("SOFTWARE\\A");
    ASSERT_EQ(Set(key, "Level", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    const std::string before = ReadText(file);

    // Fails before the first byte, ten bytes in, and one byte short of the whole file.
    for (int64_t after : {int64_t{0}, int64_t{10}, static_cast<int64_t>(before.size()) - 1})
    {
        SCOPED_TRACE(after);
        InjectWriteFailureAfter(after);
        EXPECT_EQ(Set(key, "Level", REG_DWORD, Dword(4)), ERROR_CANTWRITE);
        // After each failure the file on disk is unchanged, no temporary is left, and memory again
        // holds the old value 3.
        EXPECT_EQ(ReadText(file), before);
        EXPECT_EQ(Listing(root + "/config/zest"), std::vector<std::string>{"settings.ini"}) << "no temporary left";
        EXPECT_EQ(Query("SOFTWARE\\A", "Level").bytes, Dword(3)) << "the failed change is undone in memory too";
    }
    // Deletes and key creation roll back the same way; the new key's handle stays null.
    InjectWriteFailureAfter(5);
    EXPECT_EQ(RegDeleteValue(key, "Level"), ERROR_CANTWRITE);
    EXPECT_EQ(Query("SOFTWARE\\A", "Level").bytes, Dword(3));
    InjectWriteFailureAfter(5);
    HKEY other = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\B", 0, "", 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_CANTWRITE);
    EXPECT_EQ(other, nullptr);

    // No fault is armed now, so this save succeeds, and the reload shows 4 saved and key B never
    // created.
    EXPECT_EQ(Set(key, "Level", REG_DWORD, Dword(4)), ERROR_SUCCESS);
    RegCloseKey(key);
    ReloadSettings();
    EXPECT_EQ(Query("SOFTWARE\\A", "Level").bytes, Dword(4));
    EXPECT_EQ(Query("SOFTWARE\\B", "x").result, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, InjectedFaultsFailTheChosenCall)
{
    HKEY key = Create("SOFTWARE\\A");
    RegCloseKey(key);

    // Each fault makes only its own kind of call fail, with ERROR_ACCESS_DENIED.
    SetRegistryFault(RegistryFault::Open, true);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\A", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    SetRegistryFault(RegistryFault::Create, true);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\A", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    SetRegistryFault(RegistryFault::Open, false);
    SetRegistryFault(RegistryFault::Create, false);

    // Only the Set fault is on, so Create still succeeds and only the value write is refused.
    SetRegistryFault(RegistryFault::Set, true);
    key = Create("SOFTWARE\\A");
    EXPECT_EQ(Set(key, "x", REG_DWORD, Dword(1)), ERROR_ACCESS_DENIED);
    ClearRegistryFaults();
    EXPECT_EQ(Set(key, "x", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SettingsFileFollowsTheConfigFolderOrAnExplicitPath)
{
    // By default the file sits under the config folder; an explicit path then moves saving there,
    // and nothing is written at the default place.
    EXPECT_EQ(SettingsFile(), file);
    SetSettingsFile(root + "/elsewhere/store.ini");
    HKEY key = Create("SOFTWARE\\A");
    EXPECT_EQ(Set(key, "x", REG_SZ, "y"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(root + "/elsewhere/store.ini"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RegistryTest, DefaultFileLivesInAFolderNamedAfterTheKey)
{
    // Backslashes and slashes both separate folder levels, "." and ".." parts and empty parts are
    // dropped, and a name with nothing left falls back to "zest".
    const struct
    {
        const char* key;
        const char* folder;
    } cases[] = {
        {"Maker\\Product", "Maker/Product"},
        {"Maker/Product", "Maker/Product"},
        {"\\..\\Maker\\.\\", "Maker"},
        {"..", "zest"},
        {"", "zest"},
    };
    for (const auto& c : cases)
    {
        SetSettingsFolderName(c.key);
        EXPECT_EQ(SettingsFile(), root + "/config/" + c.folder + "/settings.ini") << c.key;
    }
    // The folder comes from this name, not from the key path used below.
    SetSettingsFolderName("Maker\\Product");
    HKEY key = Create("SOFTWARE\\Maker\\Product");
    EXPECT_EQ(Set(key, "x", REG_SZ, "y"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(root + "/config/Maker/Product/settings.ini"));
    // An explicit file still wins over the key's folder.
    SetSettingsFile(root + "/elsewhere/store.ini");
    EXPECT_EQ(SettingsFile(), root + "/elsewhere/store.ini");
    SetSettingsFile("");
    // An empty folder name maps back to "zest", as the cases above show.
    SetSettingsFolderName("");
}
