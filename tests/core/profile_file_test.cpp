// Players file and its companion: exact bytes, cut and damaged files, moving aside, atomic saves.
#include "CoreTestSupport.h"
#include "base/Buffer.h"
#include "game/core/GameFiles.h"
#include "game/core/ProfileFile.h"
#include "platform/Files.h"
#include "platform/programs/PermissionsHold.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

using namespace Zest;

namespace
{

// Copies a Buffer's bytes into a std::string, so that whole files and slices of them can be
// compared byte for byte and sliced with substr.
std::string Bytes(const Buffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetDataPtr()), static_cast<size_t>(b.GetDataLen()));
}

// Builds a profile with every field set away from its default, so that a field the encoder drops
// or misplaces shows up in ExpectSame. The seed shifts money, expert flags and day profits so that
// two players differ. For seed 1, money is 123457 and dayProfits[59] is 59001, values the later
// tests check for.
std::unique_ptr<PlayerProfile> Everything(const std::string& name, int seed)
{
    auto p = std::make_unique<PlayerProfile>();
    p->name = name;
    p->level = 37;
    p->money = 123456 + seed;
    p->reservedValue = -7;
    p->reservedFlag = false;
    p->noHints = true;
    // Recipes alternate 0, 1, 0, 1 so that a shifted or swapped recipe slot does not compare
    // equal.
    for (int i = 0; i < PlayerProfile::kNumRecipes; ++i) p->recipes[i] = i % 2;
    // Each of these upgrade values lies inside the ranges the decoder mends to, so a round trip
    // keeps them unchanged.
    p->upgrades = {1, 2, 3, 4, 2, 5, 6};
    p->akkumCharge = 9;
    for (int i = 0; i < PlayerProfile::kNumLevels; ++i)
    {
        // With seed 1, level 0 is expert and level 1 is not; seed 2 flips that, so the two
        // players' flag arrays differ.
        p->expertFlags[i] = (i + seed) % 2;
        p->dayProfits[i] = 1000 * i + seed;
    }
    // Every third hint is marked shown, which gives a pattern unlike the recipes' alternation.
    for (int i = 0; i < PlayerProfile::kNumHints; ++i) p->hintsShown[i] = i % 3 == 0;
    return p;
}

// Compares every field; results only of the levels held in players.dat unless `levels` says otherwise.
void ExpectSame(const PlayerProfile& a, const PlayerProfile& b, int levels = PlayerProfile::kNumLevels)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.money, b.money);
    EXPECT_EQ(a.reservedValue, b.reservedValue);
    EXPECT_EQ(a.reservedFlag, b.reservedFlag);
    EXPECT_EQ(a.noHints, b.noHints);
    EXPECT_EQ(a.recipes, b.recipes);
    EXPECT_EQ(a.upgrades, b.upgrades);
    EXPECT_EQ(a.akkumCharge, b.akkumCharge);
    // Only the first `levels` results are compared. Callers that decode players.dat without its
    // companion pass kNumStoredLevels.
    for (int i = 0; i < levels; ++i)
    {
        EXPECT_EQ(a.expertFlags[i], b.expertFlags[i]) << i;
        EXPECT_EQ(a.dayProfits[i], b.dayProfits[i]) << i;
    }
    EXPECT_EQ(a.hintsShown, b.hintsShown);
}

} // namespace

// Pins the exact byte layout of players.dat. It is an 8-byte header, then one record per player,
// little-endian, with the reserved value stored before the money.
TEST(ProfileFile, GoldenBytesOfHeaderAndOneNewRecord)
{
    PlayerList none;
    Buffer empty;
    EncodePlayers(empty, -1, none);
    // An empty list with current -1 encodes to the header alone: four magic bytes, then the
    // current index as four FF bytes.
    EXPECT_EQ(Bytes(empty), std::string("\x54\x04\x00\x00\xff\xff\xff\xff", 8));

    PlayerList one;
    one.push_back(std::make_unique<PlayerProfile>());
    one[0]->name = "Ann";
    // Each byte of this value and of the reserved value is distinct, so the expected bytes show
    // both the field order and the little-endian byte order.
    one[0]->money = 0x01020304;
    one[0]->reservedValue = 0x0a0b0c0d;
    Buffer b;
    EncodePlayers(b, 0, one);
    const std::string s = Bytes(b);
    // A record is 680 bytes besides its name, so the three bytes of "Ann" make it 683.
    ASSERT_EQ(s.size(), 8u + 683u);
    // The current player, 0, is the second header word.
    EXPECT_EQ(s.substr(4, 4), std::string("\0\0\0\0", 4));
    // The name is a 2-byte little-endian length, here 3, followed by its bytes with no terminator.
    EXPECT_EQ(s.substr(8, 5), std::string("\x03\x00"
                                          "Ann",
                                          5));
    // A default profile stores level 1, a first flag byte of 1 and a second of 0, and has recipe 0
    // owned.
    EXPECT_EQ(s.substr(13, 4), std::string("\x01\0\0\0", 4));         // level
    EXPECT_EQ(s.substr(17, 4), std::string("\x0d\x0c\x0b\x0a", 4));   // reserved value before money
    EXPECT_EQ(s.substr(21, 4), std::string("\x04\x03\x02\x01", 4));   // money
    EXPECT_EQ(s.substr(25, 2), std::string("\x01\x00", 2));           // reserved flag, no hints
    EXPECT_EQ(s.substr(27, 8), std::string("\x01\0\0\0\0\0\0\0", 8)); // recipe 0 owned
}

// Encodes both files, decodes them into a fresh list and re-encodes. Equal bytes show that
// decoding loses nothing players.dat holds and that the encoding is deterministic.
TEST(ProfileFile, RoundTripKeepsEveryFieldAndIsStable)
{
    PlayerList players;
    players.push_back(Everything("Ann", 1));
    players.push_back(Everything("Bob the 2nd", 2));
    Buffer b;
    EncodePlayers(b, 1, players);
    Buffer ext;
    EncodePlayersExt(ext, players);

    PlayerList back;
    // The -5 is a sentinel that DecodePlayers must overwrite with the stored index 1.
    int32_t current = -5;
    ASSERT_TRUE(DecodePlayers(b, current, back));
    // The companion is applied to the list DecodePlayers just filled, matching its entries against
    // those players.
    ASSERT_TRUE(DecodePlayersExt(ext, back));
    EXPECT_EQ(current, 1);
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) ExpectSame(*players[i], *back[i]);

    Buffer again;
    EncodePlayers(again, current, back);
    EXPECT_EQ(Bytes(again), Bytes(b));
}

// Cuts the file inside its second record. A cut record becomes a player only if its name, level
// and money are all present, and then with a short name only. The fields after the money read as
// zero.
TEST(ProfileFile, CutRecordReadsZerosWhenItsNameLevelAndMoneyAreThere)
{
    const struct
    {
        const char* name;
        std::string second; // the second player's name
        // 2 + 3 covers the length and the name "Bob", and 12 covers level, reserved value and
        // money. The extra 1 keeps one byte past the money.
        int cut;            // bytes kept of the second record
        size_t wantPlayers;
    } cases[] = {
        {"the second record stops after its money", "Bob", 2 + 3 + 12 + 1, 2},
        {"the second record stops after its name", "Bob", 2 + 3, 1},
        {"the second record stops inside its level", "Bob", 2 + 3 + 2, 1},
        {"the second record stops inside its money", "Bob", 2 + 3 + 10, 1},
        {"a second record with a name longer than the prompt takes stops after its money", "Thirteen char",
         2 + 13 + 12 + 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerList players;
        players.push_back(Everything("Ann", 1));
        players.push_back(Everything(c.second, 2));
        Buffer full;
        EncodePlayers(full, 1, players);
        Buffer b;
        // 8 + 683 is the header plus Ann's whole record. Only c.cut bytes of Bob's record follow.
        b.SetData(full.GetDataPtr(), 8 + 683 + c.cut);
        PlayerList back;
        int32_t current = 0;
        bool skipped = false;
        ASSERT_TRUE(DecodePlayers(b, current, back, &skipped));
        ASSERT_EQ(back.size(), c.wantPlayers);
        // Dropping a partial record must be reported through the out flag. Keeping Bob from a cut
        // record is not reported.
        EXPECT_EQ(skipped, c.wantPlayers == 1);
        // Ann's record lies whole in the file, so her stored levels must decode exactly.
        ExpectSame(*players[0], *back[0], PlayerProfile::kNumStoredLevels);
        // The remaining checks apply only when Bob was kept from his partial record.
        if (c.wantPlayers < 2) continue;
        EXPECT_EQ(current, 1);
        EXPECT_EQ(back[1]->name, "Bob");
        EXPECT_EQ(back[1]->level, 37);
        EXPECT_EQ(back[1]->money, players[1]->money);
        // noHints was true in the saved profile. It lies past the cut, so it reads as zero.
        EXPECT_FALSE(back[1]->noHints) << "read as zero";
        EXPECT_EQ(back[1]->upgrades[0], 0);
    }
}

// Values outside their ranges are clamped to the nearest end. The ranges are 0..8 for upgrade 0,
// 0..2 for upgrade 4 and 0..10 for the charge. A current index outside -1..size-1 becomes 0.
TEST(ProfileFile, OutOfRangeValuesAndCurrentPlayerAreMended)
{
    struct Case
    {
        int32_t upgrade0, upgrade4, charge, current;
        int32_t wantUpgrade0, wantUpgrade4, wantCharge, wantCurrent;
    };
    // In the third case, upgrade0 -1 becomes 0, upgrade4 3 becomes 2 and charge 11 becomes 10. The
    // current index 1 is past a one-player list and becomes 0. Current -1 is kept, but -2 becomes
    // 0.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},     // valid values untouched
        {8, 2, 10, -1, 8, 2, 10, -1}, // the top of every range is valid
        {-1, 3, 11, 1, 0, 2, 10, 0},  // below and above; current past the list
        {99, -4, -3, -2, 8, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        PlayerList players;
        players.push_back(std::make_unique<PlayerProfile>());
        players[0]->name = "Ann";
        players[0]->upgrades[0] = c.upgrade0;
        players[0]->upgrades[4] = c.upgrade4;
        players[0]->akkumCharge = c.charge;
        Buffer b;
        EncodePlayers(b, c.current, players);
        PlayerList back;
        // 99 is a sentinel, so the expectations see only the decoded value.
        int32_t current = 99;
        ASSERT_TRUE(DecodePlayers(b, current, back));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->upgrades[0], c.wantUpgrade0);
        EXPECT_EQ(back[0]->upgrades[4], c.wantUpgrade4);
        EXPECT_EQ(back[0]->akkumCharge, c.wantCharge);
        EXPECT_EQ(current, c.wantCurrent);
    }
    Buffer headerOnly;
    // With no players, a stored current index of 3 is mended to -1, the value for no current
    // player.
    EncodePlayers(headerOnly, 3, {});
    PlayerList none;
    int32_t current = 0;
    ASSERT_TRUE(DecodePlayers(headerOnly, current, none));
    EXPECT_EQ(current, -1);
}

// A record that lies whole inside the file is a player whatever its values (brought into range); bytes after the
// last record (text, random bytes, a length running past the end) make no cook, and nothing after them is read.
TEST(ProfileFile, WholeRecordsArePlayersAndTrailingBytesAreNot)
{
    using Change = std::function<void(PlayerProfile&)>;
    // Encodes players made by Everything with the given names after letting `change` alter one of
    // them. The last player is current.
    const auto file = [](const std::vector<std::string>& names, size_t changed, const Change& change)
    {
        PlayerList players;
        for (const std::string& name : names) players.push_back(Everything(name, 1));
        change(*players[changed]);
        Buffer b;
        EncodePlayers(b, static_cast<int32_t>(names.size()) - 1, players);
        return Bytes(b);
    };
    const Change none = [](PlayerProfile&) {};
    // A fixed seed makes the noise the same on every run, so any failure repeats.
    std::mt19937 random(1108);
    std::string noise(100, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string three = file({"Ann", "Bob", "Cid"}, 0, none);
    std::string longName = three;
    // The name length of the third record.
    const size_t third = 8 + 2 * 683;
    // Writes 30000 as a little-endian name length. It runs far past the end of the file, so the
    // third record and everything after it is dropped.
    longName[third] = static_cast<char>(30000 & 0xff);
    longName[third + 1] = static_cast<char>(30000 >> 8);
    const struct
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> wantNames;
        // The defaults are what Everything stores with seed 1: level 37, money 123456 + 1, upgrade
        // 1 and charge 9. Cases override only what they change.
        bool wantDamaged;                           // bytes passed over or a value brought into range
        int32_t wantLevel = 37, wantMoney = 123457; // of the second player
        int32_t wantUpgrade0 = 1, wantCharge = 9;
    } cases[] = {
        {"100 bytes of text after one record", file({"Ann"}, 0, none) + std::string(100, 'A'), {"Ann"}, true},
        {"100 random bytes after three records", three + noise, {"Ann", "Bob", "Cid"}, true},
        {"a name length of 30,000 in the third record", longName, {"Ann", "Bob"}, true},
        {"an empty name in the middle", file({"Ann", "", "Cid"}, 0, none), {"Ann", "", "Cid"}, false},
        {"a 13-byte name in the middle",
         file({"Ann", "Thirteen char", "Cid"}, 0, none),
         {"Ann", "Thirteen char", "Cid"},
         false},
        {"level 0 in the middle",
         file({"Ann", "Bob", "Cid"}, 1, [](PlayerProfile& p) { p.level = 0; }),
         {"Ann", "Bob", "Cid"},
         true,
         1},
        {"level 72 in the middle",
         file({"Ann", "Bob", "Cid"}, 1, [](PlayerProfile& p) { p.level = 72; }),
         {"Ann", "Bob", "Cid"},
         true,
         71},
        {"money below 0 in the middle",
         file({"Ann", "Bob", "Cid"}, 1, [](PlayerProfile& p) { p.money = -102035507; }),
         {"Ann", "Bob", "Cid"},
         false,
         37,
         -102035507},
        {"an upgrade and the charge past their tables in the middle",
         file({"Ann", "Bob", "Cid"}, 1,
              [](PlayerProfile& p)
              {
                  p.upgrades[0] = 99;
                  p.akkumCharge = -3;
              }),
         {"Ann", "Bob", "Cid"},
         true,
         37,
         123457,
         8,
         0},
        {"a charge of 39 in the middle, as earlier saves stored a full one after a rebuilt grid",
         file({"Ann", "Bob", "Cid"}, 1, [](PlayerProfile& p) { p.akkumCharge = 39; }),
         {"Ann", "Bob", "Cid"},
         false,
         37,
         123457,
         1,
         10},
        {"a charge of 41 in the middle, above any the game stored",
         file({"Ann", "Bob", "Cid"}, 1, [](PlayerProfile& p) { p.akkumCharge = 41; }),
         {"Ann", "Bob", "Cid"},
         true,
         37,
         123457,
         1,
         10},
        {"the longest prompt name, the last level, money at both ends",
         file({"Ann", "Twelve chars", "Bob"}, 2,
              [](PlayerProfile& p)
              {
                  p.level = 71;
                  p.money = INT32_MAX;
              }) +
             file({"Zed"}, 0, [](PlayerProfile& p) { p.money = 0; }).substr(8),
         {"Ann", "Twelve chars", "Bob", "Zed"},
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer b;
        // The encoded bytes are loaded into a Buffer so that DecodePlayers sees exactly the
        // constructed file.
        b.SetData(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        PlayerList back;
        int32_t current = -1;
        bool damaged = false;
        ASSERT_TRUE(DecodePlayers(b, current, back, &damaged));
        std::vector<std::string> names;
        for (const auto& p : back) names.push_back(p->name);
        EXPECT_EQ(names, c.wantNames);
        EXPECT_EQ(damaged, c.wantDamaged);
        // Whatever the file held, the decoded current index must name an existing player.
        EXPECT_GE(current, 0);
        EXPECT_LT(current, static_cast<int32_t>(back.size()));
        if (back.size() < 2) continue;
        EXPECT_EQ(back[1]->level, c.wantLevel);
        EXPECT_EQ(back[1]->money, c.wantMoney);
        EXPECT_EQ(back[1]->upgrades[0], c.wantUpgrade0);
        EXPECT_EQ(back[1]->akkumCharge, c.wantCharge);
        // Fields after the mended ones are still read from their own offsets: 1000 * 59 + 1 for
        // seed 1.
        EXPECT_EQ(back[1]->dayProfits[59], 59001) << "the rest of the record read as it stands";
        EXPECT_EQ(back.back()->dayProfits[59], 59001);
    }
}

// Companion entries carry the later levels' results. An entry is applied only where the player at
// the same index has the same name, and only if the entry is complete.
TEST(ProfileFile, CompanionAppliesOnlyToTheSameNameAtTheSamePlace)
{
    PlayerList saved;
    saved.push_back(Everything("Ann", 1));
    saved.push_back(Everything("Bob", 2));
    saved.push_back(Everything("Cid", 3));
    Buffer ext;
    EncodePlayersExt(ext, saved);
    // A cut last entry is not applied either.
    Buffer cut;
    // One byte short drops Cid's entry, though Ann's entry still applies.
    cut.SetData(ext.GetDataPtr(), ext.GetDataLen() - 1);

    PlayerList now;
    now.push_back(std::make_unique<PlayerProfile>());
    now[0]->name = "Ann";
    now.push_back(std::make_unique<PlayerProfile>());
    // The name differs at index 1, so Bob's saved entry must not reach Zed.
    now[1]->name = "Zed"; // Bob was replaced
    now.push_back(std::make_unique<PlayerProfile>());
    now[2]->name = "Cid";
    ASSERT_TRUE(DecodePlayersExt(cut, now));
    // Indices 60 and up come from the companion, so Ann gets her saved values.
    EXPECT_EQ(now[0]->dayProfits[60], saved[0]->dayProfits[60]);
    EXPECT_EQ(now[0]->expertFlags[69], saved[0]->expertFlags[69]);
    EXPECT_EQ(now[0]->dayProfits[59], 0); // levels 1..60 come from players.dat only
    EXPECT_EQ(now[1]->dayProfits[60], 0);
    EXPECT_EQ(now[2]->dayProfits[69], 0);

    // A block holding only the players file's magic and the companion version, with nothing after
    // them, is refused.
    Buffer wrong;
    wrong.WriteLong(kPlayersFileMagic);
    wrong.WriteLong(kPlayersExtVersion);
    EXPECT_FALSE(DecodePlayersExt(wrong, now));
}

TEST(ProfileStore, SaveThenLoadThroughTheDataFolder)
{
    // The store's folder ends in a subfolder that does not exist yet, and Save is expected to
    // succeed there.
    CoreTest::TempFolder dir;
    DiskGameFiles files;
    ProfileStore store(files, dir.Folder() + "deeper/");
    PlayerList players;
    players.push_back(Everything("Ann", 1));
    ASSERT_TRUE(store.Save(0, players));

    PlayerList back;
    int32_t current = -1;
    std::string notice;
    // A normal load leaves the notice empty. The notice is only for the player to be told of
    // damage or refusal.
    store.Load(current, back, notice);
    EXPECT_TRUE(notice.empty());
    EXPECT_EQ(current, 0);
    ASSERT_EQ(back.size(), 1u);
    ExpectSame(*players[0], *back[0]);

    // Without the companion the last ten days are simply empty.
    std::filesystem::remove(dir.path / "deeper" / kPlayersExtFileName);
    // A missing companion is not damage. Only indices 60 and up read as zero, and the stored
    // levels still load.
    PlayerList noExt;
    store.Load(current, noExt, notice);
    ASSERT_EQ(noExt.size(), 1u);
    EXPECT_EQ(noExt[0]->dayProfits[59], players[0]->dayProfits[59]);
    EXPECT_EQ(noExt[0]->dayProfits[60], 0);
}

// No players.dat at all is a first start: no players, current -1 and nothing to tell.
TEST(ProfileStore, MissingFileMeansNoPlayers)
{
    CoreTest::TempFolder dir;
    DiskGameFiles files;
    ProfileStore store(files, dir.Folder());
    PlayerList players;
    int32_t current = 5;
    std::string notice;
    store.Load(current, players, notice);
    EXPECT_EQ(current, -1);
    EXPECT_TRUE(players.empty());
    EXPECT_TRUE(notice.empty());
}

// A players.dat with the wrong magic is moved aside, not read. An existing .damaged copy is kept,
// and the new one takes the next free name, .damaged-2. The companion goes aside beside it.
TEST(ProfileStore, DamagedFileIsMovedAsideWithItsCompanionNeverOverwritten)
{
    CoreTest::TempFolder dir;
    DiskGameFiles files;
    ProfileStore store(files, dir.Folder());
    // The file has the right length for a header but a different magic value.
    const std::string badMagic("\x53\x04\x00\x00\x00\x00\x00\x00", 8); // 1107
    dir.Write("players.dat", badMagic);
    dir.Write("players_ext.dat", "companion");
    dir.Write("players.dat.damaged", "an older casualty");

    PlayerList players;
    int32_t current = 3;
    std::string notice;
    store.Load(current, players, notice);
    EXPECT_EQ(current, -1);
    EXPECT_TRUE(players.empty());
    // The notice names the file the damaged copy went to, so the player can find it.
    EXPECT_NE(notice.find("players.dat.damaged-2"), std::string::npos) << notice;
    EXPECT_FALSE(dir.Exists("players.dat"));
    EXPECT_EQ(dir.Read("players.dat.damaged"), "an older casualty");
    EXPECT_EQ(dir.Read("players.dat.damaged-2"), badMagic);
    EXPECT_EQ(dir.Read("players_ext.dat.damaged"), "companion");

    // Starting over works as on a first start and the next save is clean.
    players.push_back(std::make_unique<PlayerProfile>());
    players[0]->name = "New";
    ASSERT_TRUE(store.Save(0, players));
    PlayerList back;
    store.Load(current, back, notice);
    EXPECT_TRUE(notice.empty());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->name, "New");
}

namespace
{
// The disk, except that players.dat cannot be read for want of permission: what mode 000 does to a user who is
// not root (root reads it whatever its mode). The game's own file layer finds such a file by opening it, so it does
// not "exist" either.
class NoPermissionFiles : public DiskGameFiles
{
public:
    // Reports players.dat as absent when refused, since the file layer finds a file by opening it.
    bool Exists(const std::string& name) override { return !Refused(name) && DiskGameFiles::Exists(name); }
    bool ReadStart(const std::string& name, Buffer& buffer, int64_t maxBytes) override
    {
        return Refused(name) ? false : DiskGameFiles::ReadStart(name, buffer, maxBytes);
    }
    std::string ReadRefusal(const std::string& name) override
    {
        return Refused(name) ? "you have no permission to read it" : DiskGameFiles::ReadRefusal(name);
    }

private:
    // Matches only names ending in "/players.dat". The companion and the damaged copies pass
    // through to the disk.
    static bool Refused(const std::string& name) { return name.ends_with("/players.dat"); }
};
} // namespace

// A players.dat that cannot be read, or whose folder may not be entered, may hold players all the same: it is left
// as it is, the player is told why, and no save replaces it.
TEST(ProfileStore, UnreadablePlayersFileIsLeftAsItIsAndNeverSavedOver)
{
    // The first save, in its own scope, leaves a real players.dat and companion whose bytes must
    // survive every case.
    CoreTest::TempFolder dir;
    {
        DiskGameFiles disk;
        ProfileStore first(disk, dir.Folder());
        PlayerList players;
        players.push_back(Everything("Kept", 1));
        ASSERT_TRUE(first.Save(0, players));
    }
    const std::string before = dir.Read("players.dat");
    const std::string extBefore = dir.Read("players_ext.dat");
    namespace fs = std::filesystem;
    const fs::path file = fs::path(dir.Folder()) / "players.dat";
    const std::string noPermission = "you have no permission to read it";

    NoPermissionFiles simulated;
    DiskGameFiles disk;
    const struct
    {
        const char* what;
        GameFiles* files;
        // An empty path means the case refuses reads through NoPermissionFiles and changes no
        // modes.
        fs::path shut; // made mode 000 for the case
        std::string why;
    } cases[] = {
        {"permission refused", &simulated, fs::path(), noPermission},
        {"mode 000 on the disk", &disk, file, noPermission},
        {"its folder at mode 000 on the disk", &disk, dir.path,
         "you have no permission to enter its folder " + dir.path.string()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears every permission bit on the file or folder for this case only. It is restored
        // after the store is done.
        if (!c.shut.empty()) fs::permissions(c.shut, fs::perms::none);
        {
            // Root reads and writes whatever the modes say, unless it sets that power aside.
            Platform::Programs::PermissionsHold hold;
            // Without the hold a root user could still read the file, and the case would not test
            // a refusal.
            ASSERT_TRUE(hold.Holds());
            ProfileStore store(*c.files, dir.Folder());
            PlayerList players;
            int32_t current = 7;
            std::string notice;
            // Load must neither read nor move the file. It reports the reason from the file layer.
            store.Load(current, players, notice);
            EXPECT_EQ(current, -1);
            EXPECT_TRUE(players.empty());
            EXPECT_EQ(notice, "The player file " + dir.Folder() + "players.dat cannot be read: " + c.why +
                                  ". It is left as it is; until it can be read, the game starts without its players "
                                  "and saves no progress over it.");
            // A new player's save must not replace the players nobody could read.
            players.push_back(Everything("New", 2));
            // Save is refused so that the unread players are not replaced. SaveRefusal carries the
            // same reason.
            EXPECT_FALSE(store.Save(0, players));
            EXPECT_NE(store.SaveRefusal().find("cannot be read (" + c.why + ")"), std::string::npos);
        }
        // Restores read and write for the file, or full owner access for the folder, so that the
        // checks below and the next case can read them.
        if (!c.shut.empty())
            fs::permissions(c.shut,
                            c.shut == file ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::owner_all);
        // No damaged copy may appear, because an unreadable file is not a damaged one.
        EXPECT_FALSE(dir.Exists("players.dat.damaged"));
        EXPECT_FALSE(dir.Exists("players_ext.dat.damaged"));
        EXPECT_EQ(dir.Read("players.dat"), before);
        EXPECT_EQ(dir.Read("players_ext.dat"), extBefore);
    }
}

TEST(ProfileStore, EmptyOrTinyFileCountsAsDamaged)
{
    // An empty file and a 2-byte file are both shorter than the 8-byte header.
    for (const std::string& bytes : {std::string(), std::string("\x53\x04", 2)})
    {
        CoreTest::TempFolder dir;
        DiskGameFiles files;
        ProfileStore store(files, dir.Folder());
        dir.Write("players.dat", bytes);
        PlayerList players;
        int32_t current = 0;
        std::string notice;
        store.Load(current, players, notice);
        EXPECT_EQ(current, -1);
        EXPECT_FALSE(notice.empty());
        EXPECT_TRUE(dir.Exists("players.dat.damaged"));
    }
}

namespace
{

// Cuts the write of players.dat short after 50 bytes, as a full disk or a crash would.
class CutPlayersWrite : public DiskGameFiles
{
public:
    // For file names ending in "players.dat" only, it makes the disk layer fail after 50 bytes of
    // the write. The companion is written in full.
    bool Write(const std::string& fileName, const Buffer& buffer) override
    {
        if (fileName.size() >= 11 && fileName.compare(fileName.size() - 11, 11, "players.dat") == 0)
            Platform::InjectWriteFailureAfter(50);
        const bool ok = DiskGameFiles::Write(fileName, buffer);
        // Resets the injected failure so that later writes in the same test are not cut.
        Platform::InjectWriteFailureAfter(-1);
        return ok;
    }
};

} // namespace

TEST(ProfileStore, FailedSaveKeepsThePreviousFile)
{
    CoreTest::TempFolder dir;
    DiskGameFiles files;
    PlayerList players;
    players.push_back(Everything("Ann", 1));
    // A first good save gives the file that the failed save must leave in place.
    ASSERT_TRUE(ProfileStore(files, dir.Folder()).Save(0, players));
    const std::string before = dir.Read("players.dat");

    players.push_back(Everything("Bob", 2));
    CutPlayersWrite cutting;
    // The store writes the companion first, and the cut players.dat write makes Save fail.
    EXPECT_FALSE(ProfileStore(cutting, dir.Folder()).Save(1, players));
    EXPECT_EQ(dir.Read("players.dat"), before);
    // No temporary file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);

    // The companion already names Bob at place 1; with the old players.dat the entry is ignored.
    PlayerList back;
    int32_t current = -1;
    std::string notice;
    ProfileStore(files, dir.Folder()).Load(current, back, notice);
    ASSERT_EQ(back.size(), 1u);
    ExpectSame(*players[0], *back[0]);
    // Ann is still at index 0 under her name, so her companion entry applies.
    EXPECT_EQ(back[0]->dayProfits[65], players[0]->dayProfits[65]);
}

// After a crash, the companion may be newer than players.dat. Matching entries by name and index
// keeps each players.dat with results that fit it.
TEST(ProfileStore, CompanionMatchesWhicheverPlayersFileACrashLeaves)
{
    CoreTest::TempFolder dir;
    DiskGameFiles files;
    ProfileStore store(files, dir.Folder());
    PlayerList players;
    players.push_back(Everything("Ann", 1));
    players.push_back(Everything("Bob", 2));
    ASSERT_TRUE(store.Save(0, players));

    // Ann is deleted and Bob's last days change; the companion is written, players.dat is not.
    PlayerList after;
    after.push_back(Everything("Bob", 2));
    // 777 marks Bob's new result, so it can be told apart from the saved one.
    after[0]->dayProfits[65] = 777;
    CutPlayersWrite cutting;
    ProfileStore crashing(cutting, dir.Folder());
    int32_t current = -1;
    std::string notice;
    PlayerList loaded;
    crashing.Load(current, loaded, notice);
    // This save writes the new companion, with Bob at index 0, but players.dat is cut and fails.
    EXPECT_FALSE(crashing.Save(0, after));

    // The old players.dat finds its own entries: Bob keeps his results at his old place.
    PlayerList back;
    ProfileStore(files, dir.Folder()).Load(current, back, notice);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1]->name, "Bob");
    // The old players.dat still has Ann at 0 and Bob at 1. The new entry names Bob at 0, where the
    // name is Ann, so it is ignored. Bob's result at index 65 is the one saved earlier.
    EXPECT_EQ(back[1]->dayProfits[65], players[1]->dayProfits[65]);
    EXPECT_EQ(back[0]->dayProfits[69], players[0]->dayProfits[69]);

    // Once players.dat is written too, the new entries apply.
    ProfileStore next(files, dir.Folder());
    PlayerList again;
    next.Load(current, again, notice);
    // A complete save writes both files, so the companion entry for Bob at index 0 now matches.
    ASSERT_TRUE(next.Save(0, after));
    PlayerList now;
    ProfileStore(files, dir.Folder()).Load(current, now, notice);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->dayProfits[65], 777);
}

TEST(ProfileStore, DamagedCompanionIsKeptAsideAndItsWholeEntriesRead)
{
    // Two players' results in one block: magic, version, count, sum, length (offsets 0..19), then Ann's entry
    // (85 bytes from offset 20) and Bob's (85 bytes from offset 105).
    PlayerList saved;
    saved.push_back(Everything("Ann", 1));
    saved.push_back(Everything("Bob", 2));
    struct Case
    {
        const char* name;
        // `at` is a byte offset in the 190-byte block. Replacing at 190, the very end, appends the
        // bytes.
        size_t at; // where `bytes` replace the file's own
        std::string bytes;
        size_t cutBy; // bytes cut off the end
        bool annKept, bobKept;
    };
    const std::string zero4(4, '\0'), minus1(4, '\xff');
    const Case cases[] = {
        {"block count 0", 8, zero4, 0, true, true},
        {"block count -1", 8, minus1, 0, true, true},
        {"block length 0", 16, zero4, 0, false, false},
        {"first name length 0x7fff", 20, "\xff\x7f", 0, false, false},
        {"second name length 0xffff", 105, "\xff\xff", 0, true, false},
        {"version 1 with a version 2 body", 4, std::string("\x01\0\0\0", 4), 0, true, true},
        {"cut by 12", 0, "", 12, true, false},
        {"cut by one entry", 0, "", 85, true, false},
        {"cut into the first entry", 0, "", 100, false, false},
        {"a byte left over", 190, "x", 0, true, true},
    };
    for (const Case& c : cases)
    {
        CoreTest::TempFolder dir;
        DiskGameFiles files;
        ASSERT_TRUE(ProfileStore(files, dir.Folder()).Save(0, saved)) << c.name;
        const std::string whole = dir.Read(kPlayersExtFileName);
        // 20 header bytes plus two 85-byte entries for the three-letter names.
        ASSERT_EQ(whole.size(), 190u);
        std::string mutant = whole.substr(0, whole.size() - c.cutBy);
        mutant.replace(c.at, c.bytes.size(), c.bytes);
        dir.Write(kPlayersExtFileName, mutant);

        ProfileStore store(files, dir.Folder());
        PlayerList players;
        int32_t current = -1;
        std::string notice;
        // players.dat itself is sound, so both players load. Only their later results depend on
        // the damaged companion.
        store.Load(current, players, notice);
        ASSERT_EQ(players.size(), 2u) << c.name;
        EXPECT_NE(notice.find("results file"), std::string::npos) << c.name << ": the player is told";
        // The companion as found is kept aside under ".damaged" before anything is written over
        // it.
        EXPECT_EQ(dir.Read(std::string(kPlayersExtFileName) + ".damaged"), mutant) << c.name << ": kept aside";
        for (int i = 0; i < 2; ++i)
        {
            const bool kept = i == 0 ? c.annKept : c.bobKept;
            EXPECT_EQ(players[i]->dayProfits[65], kept ? saved[i]->dayProfits[65] : 0) << c.name << " " << i;
            EXPECT_EQ(players[i]->expertFlags[69], kept ? saved[i]->expertFlags[69] : 0) << c.name << " " << i;
        }
        // What was read is on disk again whole, before any save; the next start reads it without a word.
        PlayerList again;
        // The load above already rewrote the companion with what it read, so this second load has
        // nothing to report.
        ProfileStore(files, dir.Folder()).Load(current, again, notice);
        EXPECT_TRUE(notice.empty()) << c.name << ": " << notice;
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[0]->dayProfits[65], players[0]->dayProfits[65]) << c.name;
        EXPECT_EQ(again[1]->dayProfits[65], players[1]->dayProfits[65]) << c.name;
        // The save after that must leave the damaged copy as it was.
        ASSERT_TRUE(store.Save(0, players));
        EXPECT_EQ(dir.Read(std::string(kPlayersExtFileName) + ".damaged"), mutant) << c.name << ": never saved over";
    }
}

TEST(ProfileStore, PlayersFileCutShortIsCopiedAsideAndWrittenWhole)
{
    CoreTest::TempFolder dir;
    DiskGameFiles files;
    PlayerList saved;
    saved.push_back(Everything("Ann", 1));
    saved.push_back(Everything("Bob", 2));
    ASSERT_TRUE(ProfileStore(files, dir.Folder()).Save(1, saved));
    // Drops the last 12 bytes, so Bob's record loses fields after his money but keeps his name,
    // level and money.
    const std::string mutant = dir.Read(kPlayersFileName).substr(0, dir.Read(kPlayersFileName).size() - 12);
    dir.Write(kPlayersFileName, mutant);

    PlayerList players;
    int32_t current = -1;
    std::string notice;
    ProfileStore(files, dir.Folder()).Load(current, players, notice);
    // The cut file is copied aside under its exact bytes, and a whole one is written in its place.
    EXPECT_NE(notice.find("players.dat.damaged"), std::string::npos) << notice;
    EXPECT_EQ(dir.Read("players.dat.damaged"), mutant);
    ASSERT_EQ(players.size(), 2u);
    ExpectSame(*saved[0], *players[0]);
    EXPECT_EQ(players[1]->money, saved[1]->money);
    // Bob is still at index 1 under his name, so his companion entry applies.
    EXPECT_EQ(players[1]->dayProfits[65], saved[1]->dayProfits[65]) << "its results still found";

    PlayerList again;
    ProfileStore(files, dir.Folder()).Load(current, again, notice);
    // The rewritten file is whole, so the next start says nothing.
    EXPECT_TRUE(notice.empty()) << notice;
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1]->dayProfits[65], saved[1]->dayProfits[65]);
}

// Bytes after the last record, or a last record cut before its level and money, are no cook; a value brought into
// range keeps its cook, as does a name length that reads as an empty name. Either way the file as it was goes aside and
// a whole one with the cooks read takes its place.
TEST(ProfileStore, FilesNoSaveWritesGoAsideWithTheDamagedCopy)
{
    using Make = std::function<std::string(const std::string& one, const std::string& three)>;
    // Each case makes the damaged file from two saved files: one holding Ann alone, and one
    // holding Ann, Bob and Cid.
    const struct
    {
        const char* name;
        Make make; // from the files of one and of three cooks
        size_t wantCooks;
        std::string wantSecondName = "Bob";
        int32_t wantSecondLevel = 37;
    } cases[] = {
        {"100 bytes of text after the last record",
         [](const std::string& one, const std::string&) { return one + std::string(100, 'A'); }, 1},
        {"a second record cut after its name",
         [](const std::string&, const std::string& three) { return three.substr(0, 8 + 683 + 2 + 3); }, 1},
        {"a second record at level 500",
         [](const std::string&, const std::string& three)
         {
             std::string bytes = three;
             // The offset of Bob's level, just past his 2-byte length and three-byte name.
             const size_t level = 8 + 683 + 2 + 3;
             // 500 is written little-endian into the level's low two bytes and is read back
             // clamped to 71.
             bytes[level] = static_cast<char>(500 & 0xff);
             bytes[level + 1] = static_cast<char>(500 >> 8);
             return bytes;
         },
         3, "Bob", 71},
        {"a second record whose name length reads FF FF, with no name after it",
         [](const std::string&, const std::string& three)
         {
             const size_t second = 8 + 683;
             // Replaces Bob's length and name with FF FF. The test expects an empty name, with the
             // level read from the bytes right after, so Bob keeps level 37.
             return three.substr(0, second) + "\xff\xff" + three.substr(second + 2 + 3);
         },
         3, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CoreTest::TempFolder dir;
        DiskGameFiles files;
        PlayerList saved;
        saved.push_back(Everything("Ann", 1));
        ASSERT_TRUE(ProfileStore(files, dir.Folder()).Save(0, saved));
        const std::string one = dir.Read(kPlayersFileName);
        saved.push_back(Everything("Bob", 2));
        saved.push_back(Everything("Cid", 3));
        ASSERT_TRUE(ProfileStore(files, dir.Folder()).Save(0, saved));
        // The second save wrote all three players, so `one` and this file differ only in the
        // players they hold.
        const std::string mutant = c.make(one, dir.Read(kPlayersFileName));
        dir.Write(kPlayersFileName, mutant);

        PlayerList players;
        int32_t current = -1;
        std::string notice;
        ProfileStore(files, dir.Folder()).Load(current, players, notice);
        EXPECT_NE(notice.find("players.dat.damaged"), std::string::npos) << notice;
        EXPECT_EQ(dir.Read("players.dat.damaged"), mutant);
        ASSERT_EQ(players.size(), c.wantCooks);
        ExpectSame(*saved[0], *players[0]);
        if (c.wantCooks == 3)
        {
            EXPECT_EQ(players[1]->name, c.wantSecondName);
            EXPECT_EQ(players[1]->level, c.wantSecondLevel);
            EXPECT_EQ(players[1]->money, saved[1]->money);
            ExpectSame(*saved[2], *players[2]);
        }
        Buffer whole;
        // Re-encoding what was loaded, with the mended current index, must give exactly the file
        // now on disk.
        EncodePlayers(whole, current, players);
        EXPECT_EQ(dir.Read(kPlayersFileName), Bytes(whole)) << "written whole, with the cooks read";
        if (c.wantCooks == 1)
        {
            // When only Ann was read, the rewritten file must equal her own earlier save byte for
            // byte.
            EXPECT_EQ(dir.Read(kPlayersFileName), one);
        }
    }
}

// A file longer than the bound a start reads goes aside once: the players written back in its place fit that
// bound, so the next start finds nothing wrong, whether the file was one byte over or far over.
TEST(ProfileStore, OverLongPlayersFileGoesAsideOnceAndWhatReplacesItStays)
{
    // Whole records of empty names but the last, of `lastName` bytes (a record is 680 bytes besides its name).
    const auto make = [](int records, size_t lastName)
    {
        PlayerList players;
        for (int i = 0; i < records; ++i)
            players.push_back(Everything(i + 1 == records ? std::string(lastName, 'n') : "", i));
        Buffer b;
        EncodePlayers(b, records - 1, players);
        return Bytes(b);
    };
    const int64_t bound = kMaxPlayersFileBytes;
    // fit is the number of empty-name records that fit after the header, and spare is what is
    // left. If the bound were 10000, fit would be 14 and spare 472.
    const int fit = static_cast<int>((bound - 8) / 680);
    const size_t spare = static_cast<size_t>(bound - 8 - fit * 680);
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one byte over, of whole records", make(fit, spare + 1)},
        {"at the bound exactly", make(fit, spare)},
        {"far over, a record cut by the bound", make(fit + 40, 5)},
    };
    // 8 + fit * 680 + spare + 1 is the bound plus one. Without the +1 the file is exactly the
    // bound.
    ASSERT_EQ(cases[0].bytes.size(), static_cast<size_t>(bound + 1));
    ASSERT_EQ(cases[1].bytes.size(), static_cast<size_t>(bound));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CoreTest::TempFolder dir;
        DiskGameFiles files;
        dir.Write(kPlayersFileName, c.bytes);
        // Only a file longer than the bound counts as over. A file exactly at the bound loads
        // without a word.
        const bool over = c.bytes.size() > static_cast<size_t>(bound);

        PlayerList players;
        int32_t current = -1;
        std::string notice;
        ProfileStore(files, dir.Folder()).Load(current, players, notice);
        EXPECT_EQ(notice.find("far too long") != std::string::npos, over) << notice;
        EXPECT_EQ(dir.Exists("players.dat.damaged"), over);
        if (over)
        {
            EXPECT_EQ(dir.Read("players.dat.damaged"), c.bytes);
        }
        // Whatever replaces an over-long file must fit the bound, or every start would move it
        // aside again.
        EXPECT_LE(dir.Read(kPlayersFileName).size(), static_cast<size_t>(bound));
        EXPECT_GE(current, 0);
        EXPECT_LT(current, static_cast<int32_t>(players.size()));

        // The second and third starts must both be silent, which shows the replacement stays as
        // written.
        for (int start = 2; start <= 3; ++start)
        {
            PlayerList again;
            ProfileStore(files, dir.Folder()).Load(current, again, notice);
            EXPECT_TRUE(notice.empty()) << "start " << start << ": " << notice;
            EXPECT_EQ(again.size(), players.size()) << "start " << start;
        }
        // No second damaged copy means the file went aside only once.
        EXPECT_FALSE(dir.Exists("players.dat.damaged-2"));
        if (!over)
        {
            EXPECT_EQ(dir.Read(kPlayersFileName), c.bytes);
        }
    }
}

// A name of any length a record can hold, of any bytes, is a player's: read back as it was saved, with its results
// from the companion, and the file is not taken for damaged.
TEST(ProfileStore, NamesOfAnyLengthAndAnyBytesLoadAsSaved)
{
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    const struct
    {
        const char* name;
        std::string cook;
    } cases[] = {
        {"255 bytes", std::string(255, 'x')},
        {"256 bytes", std::string(256, 'y')},
        {"32767 bytes", std::string(Buffer::kMaxStringLength, 'z')},
        {"every byte value", everyByte},
        {"every byte value backwards", std::string(everyByte.rbegin(), everyByte.rend())},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CoreTest::TempFolder dir;
        DiskGameFiles files;
        PlayerList saved;
        saved.push_back(Everything("Ann", 1));
        saved.push_back(Everything(c.cook, 2));
        saved.push_back(Everything("Bob", 3));
        ASSERT_TRUE(ProfileStore(files, dir.Folder()).Save(1, saved));
        const std::string before = dir.Read(kPlayersFileName);
        // Three records of 680 bytes, the header, and the names of 3, c.cook.size() and 3 bytes.
        ASSERT_EQ(before.size(), 8 + 3 * 680 + 3 + c.cook.size() + 3);

        PlayerList players;
        int32_t current = -1;
        std::string notice;
        ProfileStore(files, dir.Folder()).Load(current, players, notice);
        EXPECT_TRUE(notice.empty()) << notice;
        EXPECT_EQ(current, 1);
        ASSERT_EQ(players.size(), 3u);
        for (size_t i = 0; i < 3; ++i) ExpectSame(*saved[i], *players[i]);
        EXPECT_FALSE(dir.Exists("players.dat.damaged"));
        // A file that loads cleanly is not rewritten. Its bytes stay as they were.
        EXPECT_EQ(dir.Read(kPlayersFileName), before);
    }
}

// A sound file followed by zeros, a little or a gigabyte of them (sparse: no disk used): every player is kept, the
// file as it was goes aside and a whole one takes its place.
TEST(ProfileStore, PlayersFileGrownWithZerosKeepsItsPlayers)
{
    const struct
    {
        const char* name;
        uint64_t zeros;
    } cases[] = {{"a few records' worth", 3000}, {"a gigabyte", uint64_t{1} << 30}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CoreTest::TempFolder dir;
        DiskGameFiles files;
        PlayerList saved;
        saved.push_back(Everything("Ann", 1));
        saved.push_back(Everything("Bob", 2));
        ASSERT_TRUE(ProfileStore(files, dir.Folder()).Save(1, saved));
        const uint64_t size = std::filesystem::file_size(dir.path / kPlayersFileName);
        // resize_file pads with zero bytes after the sound records, which leaves a file with
        // trailing data.
        std::filesystem::resize_file(dir.path / kPlayersFileName, size + c.zeros);

        PlayerList players;
        int32_t current = -1;
        std::string notice;
        ProfileStore(files, dir.Folder()).Load(current, players, notice);
        EXPECT_NE(notice.find("players.dat.damaged"), std::string::npos) << notice;
        // The copy aside keeps the whole padded size, even a gigabyte.
        EXPECT_EQ(std::filesystem::file_size(dir.path / "players.dat.damaged"), size + c.zeros) << "kept whole";
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(current, 1);
        ExpectSame(*saved[0], *players[0]);
        ExpectSame(*saved[1], *players[1]);

        PlayerList again;
        ProfileStore(files, dir.Folder()).Load(current, again, notice);
        EXPECT_TRUE(notice.empty()) << notice;
        EXPECT_EQ(again.size(), 2u);
        // The rewritten players.dat is back to exactly the size of the original save.
        EXPECT_EQ(std::filesystem::file_size(dir.path / kPlayersFileName), size) << "written whole";
    }
}

TEST(ProfileStore, PlayersFileThatIsALinkIsSavedThroughIt)
{
    CoreTest::TempFolder dir;
    DiskGameFiles files;
    std::filesystem::create_directories(dir.path / "sync");
    std::filesystem::create_directories(dir.path / "data");
    PlayerList players;
    players.push_back(Everything("Ann", 1));
    ASSERT_TRUE(ProfileStore(files, dir.Folder() + "sync/").Save(0, players));
    // The relative target resolves from the data folder, so the link points to sync/players.dat.
    std::filesystem::create_symlink("../sync/players.dat", dir.path / "data" / "players.dat");

    ProfileStore store(files, dir.Folder() + "data/");
    PlayerList loaded;
    int32_t current = -1;
    std::string notice;
    store.Load(current, loaded, notice);
    ASSERT_EQ(loaded.size(), 1u);
    loaded[0]->money = 999;
    // The save must write through the link rather than replace it with a plain file.
    ASSERT_TRUE(store.Save(0, loaded));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "data" / "players.dat")) << "the link is kept";
    PlayerList back;
    // Loading from the sync folder reads the file the link points to, which shows the save reached
    // it.
    ProfileStore(files, dir.Folder() + "sync/").Load(current, back, notice);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->money, 999) << "the file the link leads to holds the save";
}
