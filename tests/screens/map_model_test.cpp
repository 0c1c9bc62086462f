// Map of pizzerias: the map file, pizzeria numbering, chef walk, totals, effect schedule, scrolling, shop routing.
#include "base/Random.h"
#include "game/screens/MapModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

using namespace Zest;

namespace
{

// Records one MapSpawn call from the model. The defaulted == lets a test compare a whole expected
// spawn in one EXPECT_EQ, as the cloud test does for effect, position and cloud index together.
struct Spawn
{
    MapEffect effect;
    float x, y;
    int cloud;
    bool operator==(const Spawn&) const = default;
};

// Stands in for the map's host. Each callback the model makes is recorded as a string in calls, a
// mode in shops, a cursor, a hint flag or a spawn. Tests can then check what the model asked for
// and in what order. Every answer the model reads back comes from a public field that a test may
// change before Enter.
class RecordingHost : public MapHost
{
public:
    PlayerProfile profile;
    // When false, MapProfile hands the model a null profile.
    bool hasProfile = true;
    std::vector<Spawn> spawns;
    std::vector<std::string> calls;
    std::vector<int> shops;
    int cursor = -1;
    bool hintShown = false;
    // Indexed by recipe number. MapRecipeCost answers -1 past the end, so shrinking the vector
    // (the shop click test resizes it to 7) makes recipe 7 count as having no dish type.
    std::vector<int32_t> recipeCosts{0, 300, 500, 800, 1200, 1600, 2000, 2500};
    // Indexed by device. The click test runs at level 12, so the fourth device, opening at 30,
    // stays shut while the first three are open.
    int32_t enableLevel[4] = {1, 5, 12, 30};
    // Seeded so its sequence is known. The cloud test builds a second generator with the same
    // seed, 1234, and predicts each value the model draws through MapRand, so the model's draws
    // must come in a fixed order.
    MersenneRandom random{1234};

    PlayerProfile* MapProfile() override { return hasProfile ? &profile : nullptr; }
    void MapClickSound() override { calls.push_back("click"); }
    void MapSubmitScore() override { calls.push_back("submit"); }
    void MapConfirmLeave() override { calls.push_back("leave"); }
    void MapStartLevel() override { calls.push_back("start"); }
    // The model learns whether the hint stands only through MapHintShown, so showing and hiding
    // must keep hintShown in step.
    void MapShowShopHint() override
    {
        hintShown = true;
        calls.push_back("showhint");
    }
    void MapHideHint() override
    {
        hintShown = false;
        calls.push_back("hidehint");
    }
    bool MapHintShown() override { return hintShown; }
    void MapOpenShop(int mode) override { shops.push_back(mode); }
    void MapSetCursor(int c) override { cursor = c; }
    // Out-of-range recipes answer -1 rather than reading past the vector.
    int32_t MapRecipeCost(int k) override { return k < static_cast<int>(recipeCosts.size()) ? recipeCosts[k] : -1; }
    int32_t MapDeviceEnableLevel(int d) override { return enableLevel[d]; }
    MapPoint MapDeviceSize(int) override { return {60, 40}; }
    void MapSpawn(MapEffect e, float x, float y, int cloud) override { spawns.push_back({e, x, y, cloud}); }
    // Width grows with the cloud index, so a cloud entering at x -(100 + k) shows the model
    // starting it one full width left of the screen.
    int32_t MapCloudWidth(int cloud) override { return 100 + cloud; }
    uint32_t MapRand() override { return random.Next(); }
};

// Seventy level points run 20 pixels apart from x 100, with y cycling through 200 to 240 over
// every five points; for example, point 68 sits at x 1460. Six pizzerias stand 250 apart from x
// 150 at y 300, so pizzeria 0 is at 150 and pizzeria 1 at 400.
MapFileData GridData()
{
    MapFileData data;
    for (int k = 0; k < 70; ++k) data.levelPoints[k] = {100 + 20 * k, 200 + (k % 5) * 10};
    for (int k = 0; k < 6; ++k) data.pizzeriaPoints[k] = {150 + 250 * k, 300};
    return data;
}

// Sets the profile's level, then the grid data; each test calls Enter itself, after any further
// profile changes.
struct Fixture
{
    RecordingHost host;
    MapModel map{host};
    explicit Fixture(int level)
    {
        host.profile.level = level;
        map.SetData(GridData());
    }
};

// A random_device number in the name keeps separate tests from writing the same file; the caller
// removes it after loading.
std::string WriteTemp(const std::string& text)
{
    std::random_device rd;
    auto path = std::filesystem::temp_directory_path() / ("ember_map_" + std::to_string(rd()) + ".xml");
    std::ofstream(path) << text;
    return path.string();
}

} // namespace

TEST(MapFile, PointsPicturesAndTheirRules)
{
    const std::string file = WriteTemp(R"(<Map><Points><Point x="10" y="20"/><Deep><Point x="30" y=""/></Deep>
        <Point x="abc" y="7"/></Points><PizzeriaPoint PizzeriaX="5" PizzeriaY="6"/>
        <PizzeriaPicure x="1" y="2" Pizzeria="3" Level="4" Image="images/map/house1"/>
        <PizzeriaPicure x="9" y="8" Level="11" Image="h2" xSin="3" ySin="-4"/></Map>)");
    MapFileData data;
    data.levelPoints[1].y = 999; // a missing coordinate keeps what was there
    ASSERT_TRUE(LoadMapFile(file, data));
    std::filesystem::remove(file);
    // Point y values come back 85 higher (20 gives 105, 7 gives 92, pizzeria y 6 gives 91). A
    // non-numeric x reads as 0, a Point nested under another element still counts, and a point the
    // file lacks stays zero.
    EXPECT_EQ(data.levelPoints[0], (MapPoint{10, 105}));
    EXPECT_EQ(data.levelPoints[1], (MapPoint{30, 999}));
    EXPECT_EQ(data.levelPoints[2], (MapPoint{0, 92}));
    EXPECT_EQ(data.levelPoints[3], (MapPoint{0, 0}));
    EXPECT_EQ(data.pizzeriaPoints[0], (MapPoint{5, 91}));
    ASSERT_EQ(data.pictures.size(), 2u);
    EXPECT_EQ(data.pictures[0].image, "images/map/house1");
    EXPECT_EQ(data.pictures[0].y, 2); // pictures keep the file's y
    EXPECT_EQ(data.pictures[0].pizzeria, 3);
    EXPECT_EQ(data.pictures[0].level, 4);
    // xSin is absent from the first picture and reads as 0.
    EXPECT_EQ(data.pictures[0].xSin, 0);
    EXPECT_EQ(data.pictures[1].ySin, -4);
}

TEST(MapFile, ExtraPointsAreIgnoredAndAMissingFileReadsNothing)
{
    std::string xml = "<Map>";
    // 75 points and 8 pizzeria points are written, but only the first 70 and 6 are kept: point 69
    // still holds x 69 and pizzeria 5 holds x 5.
    for (int i = 0; i < 75; ++i) xml += "<Point x=\"" + std::to_string(i) + "\" y=\"0\"/>";
    for (int i = 0; i < 8; ++i) xml += "<PizzeriaPoint PizzeriaX=\"" + std::to_string(i) + "\"/>";
    xml += "</Map>";
    const std::string file = WriteTemp(xml);
    MapFileData data;
    ASSERT_TRUE(LoadMapFile(file, data));
    std::filesystem::remove(file);
    EXPECT_EQ(data.levelPoints[69].x, 69);
    EXPECT_EQ(data.pizzeriaPoints[5].x, 5);

    MapFileData none;
    // A file that cannot be opened returns false and leaves the data empty.
    EXPECT_FALSE(LoadMapFile("no/such/map.xml", none));
    EXPECT_TRUE(none.pictures.empty());
}

TEST(MapModel, PizzeriaIndexTable)
{
    const struct
    {
        int level, current, previous;
    } cases[] = {{1, 0, 0},  {10, 0, 0}, {11, 1, 0}, {12, 1, 1}, {22, 1, 1},
                 {23, 2, 1}, {47, 4, 3}, {59, 5, 4}, {70, 5, 5}, {71, 5, 5}};
    for (const auto& c : cases)
    {
        Fixture f(c.level);
        EXPECT_EQ(f.map.GetPizzeriaIndex(), c.previous) << c.level;
        EXPECT_EQ(f.map.currentPizzeria, c.current) << c.level;
    }
}

TEST(MapModel, WalkArrivesExactlyAfterTwoHundredUpdates)
{
    // At level 2 the chef starts on point 0 (x 100) and walks to point 1.
    Fixture f(2);
    f.map.Enter();
    const MapPoint from = f.map.Data().levelPoints[0], to = f.map.Data().levelPoints[1];
    EXPECT_EQ(f.map.chefX, from.x);
    EXPECT_EQ(f.map.scroll, 0); // 100 - 400 clamped
    EXPECT_TRUE(f.map.leaveVisible);
    // Update 199 must still be short of the target, and update 200 lands exactly on it with no
    // steps left.
    for (int u = 1; u <= 199; ++u) f.map.Update(u, 400, 300);
    EXPECT_NE(f.map.chefX, static_cast<float>(to.x));
    f.map.Update(200, 400, 300);
    EXPECT_EQ(f.map.chefX, static_cast<float>(to.x));
    EXPECT_EQ(f.map.chefY, static_cast<float>(to.y));
    EXPECT_EQ(f.map.walkSteps, 0);

    Fixture late(70);
    late.map.Enter();
    // Point 68 is at 1460; 1460 - 400 = 1060, which clamps to 800.
    EXPECT_EQ(late.map.scroll, std::clamp(late.map.Data().levelPoints[68].x - 400, 0, 800));
    Fixture end(71);
    end.map.Enter();
    // Past the last level the chef stands on point 59 and the leave button is hidden.
    EXPECT_EQ(end.map.chefX, static_cast<float>(end.map.Data().levelPoints[59].x));
    EXPECT_FALSE(end.map.leaveVisible);
}

TEST(MapModel, TotalsCountUpTenThenOneEveryThirdUpdateAfterFrame170)
{
    Fixture f(3);
    f.host.profile.dayProfits[0] = 40;
    f.host.profile.expertFlags[0] = 1;
    f.host.profile.dayProfits[1] = 150;
    f.host.profile.expertFlags[1] = 1;
    f.map.Enter();
    // With these two days the display starts at 140 and counts toward 390.
    EXPECT_EQ(f.map.displayedTotal, 140);
    EXPECT_EQ(f.map.targetTotal, 390);

    std::vector<int32_t> seen;
    for (int u = 1; u <= 600; ++u)
    {
        const int32_t before = f.map.displayedTotal;
        f.map.Update(u, 400, 300);
        if (f.map.displayedTotal != before) seen.push_back(f.map.frame);
        if (f.map.frame <= 170)
        {
            EXPECT_EQ(f.map.displayedTotal, 140);
        }
    }
    EXPECT_EQ(f.map.displayedTotal, 390);
    ASSERT_FALSE(seen.empty());
    // The count holds until frame 171, the first multiple of 3 after 170, and then moves only on
    // every third frame.
    EXPECT_EQ(seen[0], 171);
    EXPECT_EQ(seen[0] % 3, 0);
    // 250 to go: 15 steps of 10 leave 100, then 100 steps of 1.
    EXPECT_EQ(seen.size(), 115u);
    // 115 changes three frames apart end at 171 + 114 * 3 = 513.
    EXPECT_EQ(seen.back(), 171 + 114 * 3);
}

TEST(MapModel, ExpertCelebrationAndFireworksOnlyAfterAnExpertLevel)
{
    for (int expert : {0, 1})
    {
        Fixture f(11);
        // Index 9 is the day just finished when entering level 11.
        f.host.profile.expertFlags[9] = expert;
        f.map.Enter();
        f.host.spawns.clear();
        for (int u = 1; u <= 700; ++u) f.map.Update(u, 400, 300);
        int drinks = 0, fireworks = 0;
        for (const Spawn& s : f.host.spawns)
        {
            if (s.effect == MapEffect::DrinkAppear)
            {
                ++drinks;
                // The drink appears at x 50, y 580, the spot tied to previous pizzeria 0.
                EXPECT_EQ(s.x, 100 * 0 + 50); // previous pizzeria 0
                EXPECT_EQ(s.y, 580);
            }
            if (s.effect == MapEffect::Fireworks1 || s.effect == MapEffect::Fireworks2)
            {
                ++fireworks;
                // Over pizzeria 0, not over the current one.
                EXPECT_GE(s.x, 150 - f.map.scroll - 50);
                // Pizzeria 0 is at x 150, moved left by the scroll.
                EXPECT_LT(s.x, 150 - f.map.scroll + 50);
                EXPECT_LE(s.y, 300 - 50);
            }
        }
        EXPECT_EQ(drinks, expert);
        // Multiples of 67 below 570: 8; of 83: 6.
        EXPECT_EQ(fireworks, expert ? 14 : 0);
    }
}

TEST(MapModel, NewBuildingRaisesDustToolsAndSparklesAtTheCurrentPizzeria)
{
    // At level 11, pizzeria 1 (x 400) is the current one; only its effects are counted, not
    // clouds.
    Fixture f(11);
    MapFileData data = GridData();
    data.pictures.push_back({"b", 0, 0, 11, 1, 0, 0});
    data.pictures.push_back({"old", 0, 0, 3, 0, 0, 0});
    f.map.SetData(data);
    f.map.Enter();
    f.host.spawns.clear();
    for (int u = 1; u <= 200; ++u) f.map.Update(u, 400, 300);
    int fog = 0, build = 0, drink = 0;
    for (const Spawn& s : f.host.spawns)
    {
        if (s.effect == MapEffect::Fog) ++fog;
        if (s.effect == MapEffect::MapBuild) ++build;
        if (s.effect == MapEffect::DrinkAppear) ++drink;
        if (s.effect != MapEffect::Cloud)
        {
            // Within 60 pixels of pizzeria 1's x, moved left by the scroll.
            EXPECT_GE(s.x, 400 - f.map.scroll - 60);
            EXPECT_LT(s.x, 400 - f.map.scroll + 60);
        }
    }
    EXPECT_EQ(fog, 31);  // multiples of 5 below 160
    EXPECT_EQ(build, 3); // 40, 80, 120
    EXPECT_EQ(drink, 4); // 30, 60, 90, 120
}

TEST(MapModel, CloudsFollowTheGeneratorInOrder)
{
    Fixture f(5);
    // Each of the seven clouds draws three numbers in turn: x mod 800, then y mod 50 plus 35, then
    // kind mod 3.
    f.map.Enter(); // seven clouds
    MersenneRandom expect(1234);
    ASSERT_EQ(f.host.spawns.size(), 7u);
    for (const Spawn& s : f.host.spawns)
    {
        const float x = static_cast<float>(expect.Next() % 800);
        const float y = static_cast<float>(expect.Next() % 50 + 35);
        const int k = static_cast<int>(expect.Next() % 3);
        EXPECT_EQ(s, (Spawn{MapEffect::Cloud, x, y, k}));
    }
    f.host.spawns.clear();
    // Within 1000 updates exactly one new cloud comes in. It draws only y and kind, and its x is
    // minus its own width.
    for (int u = 1; u <= 1000; ++u) f.map.Update(u, 400, 300);
    ASSERT_EQ(f.host.spawns.size(), 1u);
    const float y = static_cast<float>(expect.Next() % 50 + 35);
    const int k = static_cast<int>(expect.Next() % 3);
    EXPECT_EQ(f.host.spawns[0], (Spawn{MapEffect::Cloud, static_cast<float>(-(100 + k)), y, k}));
}

TEST(MapModel, TheChefWelcomesEachPlayerOnce)
{
    Fixture f(1);
    f.map.Enter();
    EXPECT_TRUE(f.map.intro);
    // The first entry marks the welcome as seen in the profile, so later entries skip it.
    EXPECT_EQ(f.host.profile.hintsShown[PlayerProfile::kWelcomeSeenEntry], 1);
    // Back on the first day's map (a lost day, a new game): the map itself, panning, Continue starting day 1.
    f.host.calls.clear();
    f.map.Enter();
    EXPECT_FALSE(f.map.intro);
    // A second entry brings no intro and calls nothing on the host.
    EXPECT_TRUE(f.host.calls.empty());
    EXPECT_EQ(f.map.continuePos, (MapPoint{625, 545}));
    f.map.ContinuePressed();
    EXPECT_EQ(f.host.calls.back(), "start");
    // A player who starts further on is never greeted.
    Fixture later(5);
    later.map.Enter();
    EXPECT_FALSE(later.map.intro);
    EXPECT_EQ(later.host.profile.hintsShown[PlayerProfile::kWelcomeSeenEntry], 0);
}

TEST(MapModel, AutoPanAtTheEndsEdgeScrollBetween)
{
    Fixture first(1);
    first.map.Enter();
    EXPECT_TRUE(first.map.intro);
    EXPECT_EQ(first.map.continuePos, (MapPoint{625, 545}));
    // The intro pan at level 1 carries the scroll to its limit of 800 and then ends.
    for (uint32_t u = 1; u <= 3 * 800; ++u) first.map.Update(u, 790, 100);
    EXPECT_EQ(first.map.scroll, 800);
    EXPECT_FALSE(first.map.panRight);
    first.map.Update(2403, 790, 100);
    // Once the pan is off, the mouse at x 790 no longer holds the scroll at 800; the next update
    // moves it back by one.
    EXPECT_EQ(first.map.scroll, 799);

    Fixture mid(30);
    mid.map.Enter();
    const int32_t start = mid.map.scroll;
    // Near the right edge each update scrolls one pixel; near the left edge the scroll moves back.
    mid.map.Update(1, 780, 100);
    EXPECT_EQ(mid.map.scroll, start + 1);
    mid.map.Update(2, 780, 540); // over the bottom strip: no scrolling
    EXPECT_EQ(mid.map.scroll, start + 1);
    mid.map.Update(3, 10, 100);
    mid.map.Update(4, 10, 100);
    EXPECT_EQ(mid.map.scroll, start - 1);
}

TEST(MapModel, ContinueLeadsThroughShopAndEnding)
{
    Fixture f(5);
    // Recipe 1 costs 300, so nothing in the shop is affordable and no hint comes up.
    f.host.profile.money = 100; // cannot afford recipe 1
    f.map.Enter();
    // The first press only clicks and switches from the map to the shop; the second starts the
    // level.
    f.map.ContinuePressed();
    EXPECT_FALSE(f.map.mapPhase);
    EXPECT_FALSE(f.map.leaveVisible);
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"click"}));
    f.map.ContinuePressed();
    EXPECT_TRUE(f.map.levelStarting);
    EXPECT_EQ(f.host.calls.back(), "start");
    const int32_t frame = f.map.frame;
    f.map.Update(1, 400, 300);
    EXPECT_EQ(f.map.frame, frame); // frozen until the next StartGame

    Fixture one(1);
    one.map.Enter();
    // At level 1 the map's Continue starts the day at once, without the shop.
    one.map.ContinuePressed();
    EXPECT_EQ(one.host.calls.back(), "start");

    Fixture end(71);
    end.map.Enter();
    // Past the last level, the first press goes to the ending's second stage and the second
    // submits the score.
    end.map.ContinuePressed();
    EXPECT_TRUE(end.map.endingSecondStage);
    EXPECT_EQ(end.map.continuePos, (MapPoint{625, 545}));
    EXPECT_EQ(end.host.calls.back(), "click");
    end.map.ContinuePressed();
    EXPECT_EQ(end.host.calls.back(), "submit");

    Fixture leave(5);
    leave.map.Enter();
    leave.map.LeavePressed();
    // Leave clicks and then asks the host to confirm.
    EXPECT_EQ(leave.host.calls, (std::vector<std::string>{"click", "leave"}));
}

// The shop is reached from the map after a won day and from the lost day's window; both ways show the same
// panel, without the map's leave button, which would stand over the shop's frame.
TEST(MapModel, BothWaysIntoTheShopShowTheSamePanel)
{
    // Neither lambda captures anything, so each converts to a plain function pointer for this
    // table.
    const struct
    {
        const char* way;
        void (*enter)(MapModel&);
    } ways[] = {{"continue on the map", [](MapModel& map) { map.ContinuePressed(); }},
                {"the lost day's map button", [](MapModel& map) { map.EnterShopPhase(); }}};
    for (const auto& w : ways)
    {
        Fixture f(4);
        // 300 pays exactly for recipe 1, which is what lets the hint appear.
        f.host.profile.money = 300;
        f.map.Enter();
        ASSERT_TRUE(f.map.leaveVisible) << w.way;
        w.enter(f.map);
        EXPECT_FALSE(f.map.mapPhase) << w.way;
        EXPECT_FALSE(f.map.leaveVisible) << w.way;
        EXPECT_EQ(f.map.continuePos, (MapPoint{-1, -1})) << w.way;
        EXPECT_EQ(f.map.hoveredRecipe, -1) << w.way;
        EXPECT_TRUE(f.host.hintShown) << w.way;
        EXPECT_FALSE(f.map.continueEnabled) << w.way;
    }
}

TEST(MapModel, ShopHintGatesTheFirstPurchase)
{
    Fixture f(4);
    f.host.profile.money = 300;
    f.map.Enter();
    f.map.ContinuePressed();
    EXPECT_TRUE(f.host.hintShown);
    EXPECT_FALSE(f.map.continueEnabled);
    f.map.ContinuePressed(); // the disabled button does nothing
    EXPECT_FALSE(f.map.levelStarting);

    // While the hint stands, only a single left click (1) on recipe 1 counts. A device, a right
    // click (-1) and a double click (2) are ignored.
    f.map.MouseDown(215, 480, 1); // coffee machine while the hint shows: ignored
    EXPECT_TRUE(f.host.shops.empty());
    const MapRect r = MapModel::kRecipeAreas[1];
    f.map.MouseDown(r.x + 5, r.y + 5, -1); // right click
    f.map.MouseDown(r.x + 5, r.y + 5, 2);  // double click
    EXPECT_TRUE(f.host.shops.empty());
    f.map.MouseDown(r.x + 5, r.y + 5, 1);
    EXPECT_FALSE(f.host.hintShown);
    EXPECT_TRUE(f.map.continueEnabled);
    // Buying hides the hint, enables Continue and opens the shop in recipe mode for recipe 1.
    EXPECT_EQ(f.host.shops, (std::vector<int>{ShopRecipe0 + 1}));

    // With hints off, or the recipe owned, no hint.
    Fixture quiet(4);
    quiet.host.profile.money = 300;
    quiet.host.profile.noHints = true;
    quiet.map.Enter();
    quiet.map.ContinuePressed();
    EXPECT_FALSE(quiet.host.hintShown);
}

TEST(MapModel, AVisitLeftUnderTheShopHintLeavesTheNextVisitsContinueAlive)
{
    Fixture f(2);
    f.host.profile.money = 300;
    f.map.Enter();
    f.map.ContinuePressed();
    ASSERT_FALSE(f.map.continueEnabled);
    // Left for the title without buying; the map is entered again.
    f.map.Enter();
    EXPECT_TRUE(f.map.continueEnabled);
    EXPECT_FALSE(f.host.hintShown) << "the last visit's hint does not stand over the map";
    f.map.ContinuePressed();
    EXPECT_FALSE(f.map.mapPhase);
    EXPECT_TRUE(f.host.hintShown) << "the shop asks for the recipe again";
    EXPECT_FALSE(f.map.continueEnabled);
}

TEST(MapModel, ShopClicksOpenByModeAndCursorShowsWhatCanBeBought)
{
    Fixture f(12);
    // Recipes 1 and 2 are owned, so clicks on them open nothing and leave the plain cursor.
    f.host.profile.recipes[2] = 1;
    f.host.profile.recipes[1] = 1;
    f.host.recipeCosts.resize(7); // no dish type 7: not offered
    f.map.Enter();
    f.map.ContinuePressed();
    struct Click
    {
        int x, y, wantShop, wantCursor;
    };
    // A cursor of 1 appears exactly where a click opens a shop mode, and 0 where it does nothing.
    const Click clicks[] = {
        {226, 200, -1, 0}, // recipe 0 is owned from the start
        {480, 200, -1, 0},         {620, 200, ShopRecipe0 + 3, 1}, {600, 300, -1, 0}, // recipe 7 has no dish type
        {215, 480, ShopCoffee, 1}, {365, 490, ShopFood, 1},        {520, 470, ShopAkkum, 1},
        {665, 490, -1, 0}, // plate opens at level 30
        {10, 10, -1, 0},
    };
    for (const Click& c : clicks)
    {
        f.host.shops.clear();
        f.map.MouseMove(c.x, c.y);
        EXPECT_EQ(f.host.cursor, c.wantCursor) << c.x << "," << c.y;
        f.map.MouseDown(c.x, c.y, 1);
        EXPECT_EQ(f.host.shops, c.wantShop < 0 ? std::vector<int>{} : std::vector<int>{c.wantShop})
            << c.x << "," << c.y;
    }
    // Akkum is hit around y 480 although drawn at 495: y 505 lies outside the 40-pixel area.
    f.host.shops.clear();
    f.map.MouseDown(520, 505, 1);
    EXPECT_TRUE(f.host.shops.empty());
}

// The arrow over the recipe under the mouse leaves it once the recipe is bought, though the mouse has not moved;
// the cards of a row stand on one line, pins and names level.
TEST(MapModel, TheArrowLeavesABoughtRecipeAndTheCardsOfARowLineUp)
{
    Fixture f(12);
    f.host.profile.money = 5000;
    f.map.Enter();
    f.map.ContinuePressed();
    const MapRect r = MapModel::kRecipeAreas[2];
    // The pointed recipe is worked out from the last mouse position and the profile at each call,
    // so buying clears the arrow without a move.
    f.map.MouseMove(r.x + 5, r.y + 5);
    EXPECT_EQ(f.map.PointedRecipe(), 2);
    f.host.profile.recipes[2] = 1;
    EXPECT_EQ(f.map.PointedRecipe(), -1);
    f.map.MouseMove(10, 10);
    EXPECT_EQ(f.map.PointedRecipe(), -1);

    // Cards 0 to 3 and 4 to 7 form rows: each shares the first card's y and height, and starts at
    // or after the end of the card before it.
    for (int row = 0; row < 2; ++row)
        for (int k = 4 * row + 1; k < 4 * row + 4; ++k)
        {
            const MapRect& first = MapModel::kRecipeAreas[4 * row];
            const MapRect& card = MapModel::kRecipeAreas[k];
            EXPECT_EQ(card.y, first.y) << "card " << k;
            EXPECT_EQ(card.h, first.h) << "card " << k;
            EXPECT_LE(MapModel::kRecipeAreas[k - 1].x + MapModel::kRecipeAreas[k - 1].w, card.x) << "card " << k;
        }
}

TEST(MapModel, PicturesStandFadeInOrStayHidden)
{
    const struct
    {
        // want is -1 for hidden, 255 for standing, and a fade value in between.
        int pictureLevel, picturePizzeria, level, previous, frame, want;
    } cases[] = {
        {3, 0, 11, 0, 0, 255},   // an earlier building of a reached pizzeria stands
        {3, 2, 11, 0, 0, -1},    // two pizzerias ahead: not yet
        {11, 1, 11, 0, 225, -1}, // this level's building: hidden until frame 226
        {11, 1, 11, 0, 226, 1},   {11, 1, 11, 0, 300, 127}, {11, 1, 11, 0, 374, 253},
        {11, 1, 11, 0, 375, 255}, {12, 1, 11, 0, 999, -1}, // a later level's building
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapModel::PictureAlpha(c.pictureLevel, c.picturePizzeria, c.level, c.previous, c.frame), c.want)
            << c.pictureLevel << " " << c.frame;
}
