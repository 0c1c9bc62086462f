// Starting and ending a level: the intro, music, carried charge, the result tests, the tally and the time bonus.
#include <gtest/gtest.h>

#include <cmath>

#include "BoardTestHost.h"

namespace Zest::Testing
{
namespace
{

struct LevelTest : ::testing::Test
{
    BoardFixture f;
    BoardModel& m = f.model;
    RecordingHost& host = f.host;

    void Start(int level)
    {
        host.player.level = level;
        m.StartLevel();
    }
    // Runs until the level has shown a result or the limit is reached.
    void RunToResult(int limit)
    {
        for (int i = 0; i < limit && host.levelCompletes + host.gameOvers == 0; ++i) f.Step();
    }
};

TEST_F(LevelTest, FirstLevelUsesTheStartPatternAndDropsTheGridIn)
{
    Start(1);
    EXPECT_EQ(m.Columns, 8);
    EXPECT_EQ(m.GridX, 310);
    EXPECT_EQ(GridText(m)[3], "12021230") << "row 4, the one the first hint completes";
    EXPECT_EQ(GridText(m)[4], "03212120");
    EXPECT_EQ(m.FreezeCountdown, 400);
    EXPECT_EQ(m.WaitFirstPerson, 300);
    EXPECT_EQ(m.Labels.size(), 6u);
    EXPECT_EQ(m.Labels[1]->text, "T102 1");
    EXPECT_EQ(m.Labels[4]->text, "T100 T65100");
    const Topping* p = m.PieceAt(2, 5);
    EXPECT_EQ(p->y, static_cast<float>(m.GridY - 49 * 6));
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) EXPECT_EQ(m.CellState[c][r], 0);
    f.Step(400);
    EXPECT_EQ(p->y, static_cast<float>(m.GridY - 49 * 6)) << "frozen for 400 updates";
    f.Step();
    EXPECT_GT(p->y, static_cast<float>(m.GridY - 49 * 6));
}

TEST_F(LevelTest, ABonusDaySaysOnItsCardWhatKindOfDayItIs)
{
    const struct
    {
        int level;
        const char* line; // the card's extra line, or null for an ordinary day
    } cases[] = {{1, nullptr}, {7, "T218"}, {8, "T219"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        m.Labels.clear();
        Start(c.level);
        int found = 0;
        for (const auto& l : m.Labels)
            if (l->text == "T218" || l->text == "T219")
            {
                ++found;
                EXPECT_EQ(l->text, c.line ? c.line : "");
                EXPECT_EQ(l->x, 400);
            }
        EXPECT_EQ(found, c.line ? 1 : 0);
    }
}

// An Inlay day is never lost, so its goal decides nothing: its card names the expert goal alone, in the middle,
// and only the expert goal is celebrated. A picture hunt is lost below its goal and names both.
TEST_F(LevelTest, OnlyADayThatCanBeLostNamesAndCelebratesItsGoal)
{
    const struct
    {
        int level;
        bool hasGoal;
        float expertX;
    } cases[] = {{5, true, 490}, {7, false, 400}, {8, true, 490}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        Start(c.level);
        const std::string goal = "T100 T65" + std::to_string(m.Goal);
        const std::string expert = "T101 T65" + std::to_string(m.ExpertGoal);
        int goals = 0, experts = 0;
        for (const auto& l : m.Labels)
        {
            if (l->text == goal) ++goals;
            if (l->text != expert) continue;
            ++experts;
            EXPECT_EQ(l->x, c.expertX);
        }
        EXPECT_EQ(goals, c.hasGoal ? 1 : 0);
        EXPECT_EQ(experts, 1);
        if (m.LevelKind == 3) continue; // a hunt celebrates nothing
        host.sounds.clear();
        m.AddMoney(m.Goal);
        EXPECT_EQ(host.Count(BoardSound::MainGoal), c.hasGoal ? 1 : 0);
        m.AddMoney(m.ExpertGoal);
        EXPECT_EQ(host.Count(BoardSound::ExpertGoal), 1);
    }
}

TEST_F(LevelTest, MusicStartsOnlyWhenItsTrackIsNotPlaying)
{
    Start(5);
    EXPECT_EQ(host.playingTrack, 1);
    EXPECT_EQ(host.musicStarts, 1);
    Start(5);
    EXPECT_EQ(host.musicStarts, 1);
}

TEST_F(LevelTest, StartSetsTheDevicesFromThePlayer)
{
    m.AkkumChargeUpgrades[3].intValue = 6;
    host.player.upgrades[PlayerProfile::UpgradeAkkumCharge] = 3;
    host.player.akkumCharge = 9;
    Start(5);
    EXPECT_EQ(m.AkkumCharge, 9) << "a carried charge of 9 beats 10 - 6";
    EXPECT_EQ(m.AkkumChargeScale, 10);
    host.player.akkumCharge = 500;
    Start(5);
    EXPECT_EQ(m.AkkumCharge, 10) << "a damaged profile still shows ten lamps at most";
    host.player.upgrades[PlayerProfile::UpgradeCoffeeCapacity] = 2;
    Start(5);
    EXPECT_EQ(m.CoffeeCapacity, 26);
    EXPECT_EQ(m.Columns, 10) << "SX 10 in the level file";
    EXPECT_EQ(m.GridX, 260);
}

TEST_F(LevelTest, LevelColumnsOverrideThePlate)
{
    BoardFixture rules(FixtureDir() + "rules/");
    rules.host.player.level = 20;
    rules.host.player.upgrades[PlayerProfile::UpgradePlate] = 2;
    rules.model.StartLevel();
    EXPECT_EQ(rules.model.Columns, 9);
    EXPECT_EQ(rules.model.GridX, 285);
    EXPECT_FALSE(rules.model.CustomerTipsShown) << "P3 is 80: a new customer type gets its tip window";
    rules.model.Background();
    rules.model.StartLevel();
    rules.model.Background();
    EXPECT_EQ(std::count(rules.host.loadedImages.begin(), rules.host.loadedImages.end(), "images/gameplay/bg_a"), 1);
    Start(5);
    EXPECT_TRUE(m.CustomerTipsShown);
}

TEST_F(LevelTest, WaitingCustomerHoldsTheEndUntilItLeavesOrHasPaid)
{
    Start(5);
    m.FreezeCountdown = 0;
    m.TimeLeft = 0;
    m.DayProfit = m.Goal;
    m.Persons.push_back(std::make_unique<Person>(0, 50));
    m.Persons.back()->slotY = 400;
    f.Step(200);
    EXPECT_EQ(host.levelCompletes, 0);
    EXPECT_FALSE(m.LevelEnding);
    m.Persons[0]->paid = true;
    RunToResult(3000);
    EXPECT_EQ(host.levelCompletes, 1) << "a profit equal to the goal wins";
    EXPECT_EQ(host.Count(BoardSound::LevelComplete), 1);
    f.Step(3000);
    EXPECT_EQ(host.levelCompletes, 1) << "the result shows once";
    EXPECT_EQ(host.gameOvers, 0);
}

// One number runs the day: the goal is celebrated when the counter reaches it, and a day whose goal came up is
// won, whatever a customer who walked out before the first coin came in cost.
TEST_F(LevelTest, TheGoalCelebratedIsTheGoalThatWinsTheDay)
{
    const struct
    {
        int shortOfGoal;
        bool won;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shortOfGoal);
        Start(5);
        host.levelCompletes = host.gameOvers = 0;
        host.sounds.clear();
        m.FreezeCountdown = 0;
        m.Labels.clear(); // the intro
        m.Persons.push_back(std::make_unique<Person>(0, 7));
        m.Persons.back()->slotY = 400;
        m.Persons.back()->gone = true;
        f.Step();
        ASSERT_EQ(m.LostCount, 1);
        m.AddMoney(m.Goal - c.shortOfGoal);
        EXPECT_EQ(host.Count(BoardSound::MainGoal), c.won ? 1 : 0);
        m.TimeLeft = 0;
        RunToResult(3000);
        EXPECT_EQ(host.levelCompletes, c.won ? 1 : 0);
        EXPECT_EQ(host.gameOvers, c.won ? 0 : 1);
        EXPECT_EQ(m.DayProfit, m.Goal - c.shortOfGoal) << "the card shows the number the day was judged by";
    }
}

// What was celebrated is kept: a customer who walks out after a goal costs only what the profit has above the
// highest goal reached, so the day is still won (and its expert star given), the counter never drops back under
// the goal, and neither jingle plays twice. Before the goal a walk-out costs its full 10.
TEST_F(LevelTest, AGoalReachedStaysReachedWhoeverWalksOutAfterwards)
{
    // Day 5: goal 150, expert goal 400.
    const struct
    {
        int earned, walkOuts, left;
        const char* lastLabel; // the last walk-out's label
        bool expert;
    } cases[] = {
        {150, 1, 150, "T80", false},        // at the goal exactly: nothing to take
        {159, 1, 150, "T80 -T659", false},  // nine above: the label says nine
        {175, 3, 150, "T80 -T655", false},  // three walk-outs after +25: 10, 10, then the 5 left
        {175, 2, 155, "T80 -T6510", false}, // above the goal a walk-out still costs its 10
        {403, 2, 400, "T80", true},         // the expert goal is held the same way
        {140, 1, 130, "T80 -T6510", false}, // before the goal: the full 10, and the day is lost
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.earned) + "/" + std::to_string(c.walkOuts));
        Start(5);
        ASSERT_EQ(m.Goal, 150);
        ASSERT_EQ(m.ExpertGoal, 400);
        host.levelCompletes = host.gameOvers = 0;
        host.sounds.clear();
        m.FreezeCountdown = 0;
        m.WaitFirstPerson = 1000000;
        m.Labels.clear(); // the intro
        m.AddMoney(c.earned);
        for (int i = 0; i < c.walkOuts; ++i)
        {
            m.Persons.push_back(std::make_unique<Person>(0, 7));
            m.Persons.back()->slotY = 400;
            m.Persons.back()->gone = true;
            f.Step();
        }
        ASSERT_EQ(m.LostCount, c.walkOuts);
        EXPECT_EQ(m.DayProfit, c.left);
        ASSERT_FALSE(m.Labels.empty());
        EXPECT_EQ(m.Labels.back()->text, c.lastLabel);
        m.AddMoney(1); // the next coin celebrates nothing again
        EXPECT_EQ(host.Count(BoardSound::MainGoal) + host.Count(BoardSound::ExpertGoal), c.earned >= m.Goal ? 1 : 0);
        m.TimeLeft = 0;
        RunToResult(3000);
        const bool won = c.earned >= m.Goal;
        EXPECT_EQ(host.levelCompletes, won ? 1 : 0);
        EXPECT_EQ(host.gameOvers, won ? 0 : 1);
        EXPECT_EQ(m.DayProfit >= m.ExpertGoal, c.expert) << "the tally's expert star";
    }
}

// A walk-out's label is read where the customer stood: over their place, above the counter's wood and so clear of
// the snack counter's icons on it, all its life long, for the first in the queue and for one further up.
TEST_F(LevelTest, AWalkOutsLabelRisesAboveTheCounter)
{
    for (const int queueIndex : {0, 1})
    {
        SCOPED_TRACE(queueIndex);
        Start(5);
        m.FreezeCountdown = 0;
        m.WaitFirstPerson = 1000000;
        m.Labels.clear(); // the intro
        m.AddMoney(50);
        m.Persons.push_back(std::make_unique<Person>(0, 7));
        m.Persons.back()->queueIndex = queueIndex;
        m.Persons.back()->slotY = (4 - queueIndex) * 100;
        m.Persons.back()->gone = true;
        f.Step();
        ASSERT_EQ(m.LostCount, 1);
        ASSERT_FALSE(m.Labels.empty());
        const FloatingLabel& l = *m.Labels.back();
        ASSERT_EQ(l.text, "T80 -T6510");
        int iconsTop = 600;
        for (const auto& slot : m.StockSlotPos) iconsTop = std::min(iconsTop, slot[1]);
        ASSERT_LE(m.CounterTopY, iconsTop);
        // It only rises: its lowest point is where it starts.
        EXPECT_LE(l.vy, 0.0f);
        EXPECT_LE(l.y + BoardModel::kWalkOutLabelHalfHeight, m.CounterTopY) << "over the counter's wood";
        EXPECT_GE(l.y + l.vy * static_cast<float>(l.life) - BoardModel::kWalkOutLabelHalfHeight, 0.0f);
        const int slotY = (4 - queueIndex) * 100;
        EXPECT_GE(l.y, slotY) << "over the customer's place";
        EXPECT_LT(l.y, slotY + 100) << "over the customer's place";
    }
}

// Trying a day again after losing it by a hair: the new grid settles with its runs paid silently, and nothing of
// the lost day sounds in the new one.
TEST_F(LevelTest, ARetryOpensWithoutTheLostDaysJingle)
{
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        Start(5);
        m.FreezeCountdown = 0;
        m.WaitFirstPerson = 1000000;
        m.TimeLeft = 0;
        m.DayProfit = m.Goal - 1;
        host.gameOvers = 0;
        RunToResult(3000);
        ASSERT_EQ(host.gameOvers, 1);
        host.sounds.clear();
        f.effects.spawned.clear();
        Start(5); // the game-over window's retry
        EXPECT_EQ(host.Count(BoardSound::MainGoal), 0);
        EXPECT_EQ(f.effects.Count(BoardEffect::Goal), 0);
        EXPECT_EQ(m.DayProfit, 0);
    }
}

TEST_F(LevelTest, LossBanksTheProfitAndSavesExactlyOnce)
{
    Start(5);
    host.player.money = 1000;
    m.FreezeCountdown = 0;
    m.TimeLeft = 0;
    m.DayProfit = 40;
    m.AkkumCharge = 7;
    f.Step(2000);
    EXPECT_EQ(host.gameOvers, 1);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.player.money, 1040);
    EXPECT_EQ(host.player.akkumCharge, 7);
    EXPECT_TRUE(m.LevelFailed);
    EXPECT_EQ(host.Count(BoardSound::LevelFailed), 1);
    Start(5);
    EXPECT_FALSE(m.LevelFailed) << "a new start clears the last result";
    EXPECT_FALSE(m.ResultShown);
}

TEST_F(LevelTest, TallyCashesBurnersRowByRowThenStockThenCoffee)
{
    Start(5);
    m.FreezeCountdown = 0;
    m.TimeLeft = 0;
    m.DayProfit = m.Goal;
    m.CellState[2][5] = 1;
    m.CellState[3][5] = 2;
    m.CellState[0][1] = 1;
    m.StockCount[1] = 2;
    m.CoffeeCapacity = 30;
    m.CoffeeFill = 30;
    m.Labels.clear(); // the intro
    host.updateCount = 29;
    const int before = m.DayProfit;
    f.Step();
    EXPECT_EQ(m.DayProfit, before + 2) << "the higher row first";
    ASSERT_EQ(m.Labels.size(), 2u);
    EXPECT_EQ(m.Labels[0]->text, "+T651");
    EXPECT_EQ(m.Labels[0]->y, static_cast<float>(m.CellCenterY(5))) << "at the cell's own centre";
    f.Step(30);
    EXPECT_EQ(m.DayProfit, before + 3);
    f.Step(30);
    EXPECT_EQ(m.DayProfit, before + 3 + 2 * 5);
    f.Step(30);
    EXPECT_EQ(m.DayProfit, before + 3 + 10 + 50);
    EXPECT_EQ(host.levelCompletes, 0) << "waits for the labels";
    RunToResult(1000);
    EXPECT_EQ(host.levelCompletes, 1);
    EXPECT_EQ(host.updateCount % 30, 0);
}

// The tally cashes the three snack slots side by side, one after another: each sum rises clear of the ones made
// before it instead of over them.
TEST_F(LevelTest, LabelsMadeOnOneSpotStandApart)
{
    Start(5);
    m.FreezeCountdown = 0;
    m.TimeLeft = 0;
    m.DayProfit = m.Goal;
    for (int& count : m.StockCount) count = 3;
    m.Labels.clear(); // the intro
    host.updateCount = 29;
    int most = 0;
    for (int i = 0; i < 200; ++i)
    {
        f.Step();
        most = std::max(most, static_cast<int>(m.Labels.size()));
        for (size_t a = 0; a < m.Labels.size(); ++a)
            for (size_t b = a + 1; b < m.Labels.size(); ++b)
            {
                const FloatingLabel &la = *m.Labels[a], &lb = *m.Labels[b];
                EXPECT_FALSE(std::fabs(la.x - lb.x) < 40 && std::fabs(la.y - lb.y) < 20)
                    << la.text << " at " << la.x << "," << la.y << " and " << lb.text << " at " << lb.x << "," << lb.y
                    << " after " << i;
            }
    }
    EXPECT_EQ(most, 3) << "all three float at once";
}

TEST_F(LevelTest, CoffeeMachineWithoutCapacityIsNeverCashed)
{
    Start(5);
    m.FreezeCountdown = 0;
    m.TimeLeft = 0;
    m.DayProfit = m.Goal;
    m.CoffeeCapacity = 0;
    m.CoffeeFill = 0;
    RunToResult(1000);
    EXPECT_EQ(host.levelCompletes, 1);
    EXPECT_EQ(m.DayProfit, m.Goal);
}

TEST_F(LevelTest, PixelHuntEndsEarlyWhenEverythingIsFound)
{
    Start(8);
    ASSERT_EQ(m.LevelKind, 3);
    ASSERT_EQ(m.LevelObjects.size(), 4u);
    m.FreezeCountdown = 0;
    m.WaitFirstPerson = 100000;
    m.Goal = 0;
    for (auto& o : m.LevelObjects) o->flags |= 1 | 4;
    m.TimeLeft = 33;
    f.Step();
    EXPECT_EQ(m.TimeLeft, 0);
    EXPECT_EQ(m.DayProfit, 33);
    EXPECT_EQ(host.Count(BoardSound::MainGoal), 0) << "no goal celebrations in PixelHunt";
    RunToResult(1000);
    EXPECT_EQ(host.levelCompletes, 1);
    m.LevelObjects.clear();
    Start(8);
    m.LevelObjects.clear();
    m.FreezeCountdown = 0;
    m.TimeLeft = 20;
    f.Step();
    EXPECT_EQ(m.DayProfit, 20) << "with no objects at all the seconds convert at the first test";
}

TEST_F(LevelTest, InlayTimeBonusCountsDownAndPaysWhatItShows)
{
    Start(7);
    ASSERT_EQ(m.LevelKind, 1);
    m.FreezeCountdown = 0;
    m.InlayStage = 3;
    m.TimeLeft = 12;
    host.updateCount = 14;
    std::vector<int> seen;
    for (int i = 0; i < 60; ++i)
    {
        f.Step();
        if (seen.empty() || seen.back() != m.TimeLeft) seen.push_back(m.TimeLeft);
    }
    EXPECT_EQ(seen, (std::vector<int>{7, 2, 0}));
    EXPECT_EQ(host.Count(BoardSound::GetMoney), 2);
    EXPECT_EQ(host.Count(BoardSound::AppearBomb), 1);
    EXPECT_EQ(m.DayProfit, 12);
    RunToResult(2000);
    EXPECT_EQ(host.levelCompletes, 1);
    EXPECT_EQ(m.LevelKind, 0);
    f.Step(3000);
    EXPECT_EQ(host.gameOvers, 0) << "an Inlay level is never lost, even below its goal";
    EXPECT_EQ(host.levelCompletes, 1);
    for (auto& col : m.Grid) EXPECT_TRUE(col.empty()) << "no grid is conjured behind the window";
}

} // namespace
} // namespace Zest::Testing
