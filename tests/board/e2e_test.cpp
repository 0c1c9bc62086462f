// Whole levels on the headless board with fixed seeds: the first lesson, a bot playing a normal level, the Inlay
// and PixelHunt bonus levels, determinism, and damaged level files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BoardBot.h"

namespace Zest::Testing
{
namespace
{

using BotFixture = BasicBoardFixture<BankingHost>;

// Each call builds its own fixture from the seed, so two calls with the same seed start from the
// same board, player and random state. The report it returns also counts the host's saves.
BotReport PlayLevel(uint32_t seed, int level, int maxUpdates = 20000)
{
    BotFixture f(FixtureDir() + "basic/", seed);
    f.host.player.level = level;
    f.host.player.upgrades[PlayerProfile::UpgradeCoffeeCapacity] = 5; // a quicker machine: the bot uses it
    f.host.player.recipes = {1, 1, 1, 0, 0, 0, 0, 0};
    f.model.StartLevel();
    BoardBot bot(f.host, f.model);
    BotReport report = bot.Play(maxUpdates, 500);
    // Saves are weighted by 1000 so that they stay apart from the bot's own count: one save and a
    // bot count of 2 leave lost at 1002.
    report.lost += f.host.saves * 1000; // a save happens only on a loss
    return report;
}

// Plays level one from the default fixture. It waits for the opening board to settle, then makes
// one swap by mouse and checks when the run is found, when the Match sound plays, the refilled
// grid and the pay.
TEST(BoardLevelOne, ScriptedFirstSwap)
{
    BoardFixture f;
    RecordingHost& host = f.host;
    BoardModel& m = f.model;
    host.player.level = 1;
    m.StartLevel();
    // 400 updates first, then single updates until no match is pending and the grid is idle. The
    // cap of 500 makes a board that never settles fail the EXPECT_NEAR below instead of hanging
    // the test.
    f.Step(400);
    int settle = 0;
    while ((m.MatchPending || !m.IsGridIdle()) && settle < 500) f.Step(), ++settle;
    EXPECT_NEAR(settle, 85, 15);
    EXPECT_EQ(m.ChainCount, 0) << "the start pattern holds no run";
    EXPECT_TRUE(m.HasMove());

    // The two click points share x and lie 49 pixels apart in y, one cell height, so the second
    // press lands on the neighbour below the selected piece and swaps them.
    m.MouseMove(530, 221);
    m.MouseDown(530, 221, 1);
    EXPECT_EQ(host.Count(BoardSound::Select), 1);
    m.MouseMove(530, 270);
    m.MouseDown(530, 270, 1);
    EXPECT_EQ(host.Count(BoardSound::Move), 1);
    // The swap slide lasts fifteen updates: after 14 no run is counted yet, and the fifteenth ends
    // the slide and finds both runs.
    f.Step(14);
    EXPECT_EQ(m.ChainCount, 0);
    f.Step();
    EXPECT_EQ(m.ChainCount, 2) << "rows 3 and 4, columns 3 to 5";
    // Each of the six cells covered by the two runs has its state set to 1.
    for (int c = 3; c <= 5; ++c)
        for (int r = 3; r <= 4; ++r) EXPECT_EQ(m.CellState[c][r], 1) << c << "," << r;
    // The Match sound comes 50 updates after the runs are found: 49 updates give nothing and the
    // 50th plays it once.
    f.Step(49);
    EXPECT_EQ(host.Count(BoardSound::Match), 0);
    f.Step();
    EXPECT_EQ(host.Count(BoardSound::Match), 1);
    f.Settle();
    EXPECT_EQ(m.ChainCount, 0);
    std::ostringstream text;
    for (const auto& row : GridText(m)) text << row << "\n";
    // Golden for seed 1234: the refill above the two cleared runs.
    EXPECT_EQ(text.str(), "00432032\n"
                          "01323211\n"
                          "20113041\n"
                          "12004230\n"
                          "03231020\n"
                          "30020403\n"
                          "04232041\n"
                          "30143210\n");
    // Two findings pay 1, one less than their count, the rule that grid_test checks directly.
    EXPECT_EQ(m.DayProfit, 1);
}

TEST(BoardBotPlay, NormalLevelEndsOnceWithItsMoneyBankedOnce)
{
    const BotReport r = PlayLevel(42, 6);
    // Each recorded fault becomes its own failure, so the log lists all of them instead of
    // stopping at the first.
    for (const auto& fault : r.faults) ADD_FAILURE() << fault;
    EXPECT_EQ(r.results, 1);
    // Money is banked exactly once when the day earned anything, and not at all for a zero profit.
    EXPECT_EQ(r.moneyChanges, r.dayProfit != 0 ? 1 : 0);
    EXPECT_GT(r.moves, 20);
    EXPECT_GT(r.pizzasPlaced, 3);
    EXPECT_GT(r.served, 3);
    EXPECT_GT(r.coffees, 0);
    EXPECT_GT(r.updates, 12000);
    // Regression golden for seed 42: any change to the rules or their random draws moves it.
    EXPECT_EQ(r.digests.back(), 0x8d425fe456ed16ceull);
    EXPECT_EQ(r.updates, 14240);
}

TEST(BoardBotPlay, SameSeedSameGame)
{
    // The same seed twice must give the same digest after every update; ASSERT stops at the first
    // update that differs and prints its index.
    const BotReport a = PlayLevel(7, 6, 6000);
    const BotReport b = PlayLevel(7, 6, 6000);
    ASSERT_EQ(a.digests.size(), b.digests.size());
    for (size_t i = 0; i < a.digests.size(); ++i) ASSERT_EQ(a.digests[i], b.digests[i]) << "update " << i;
    // A different seed must end on a different digest, which shows the digest depends on the seed.
    const BotReport c = PlayLevel(8, 6, 6000);
    EXPECT_NE(a.digests.back(), c.digests.back());
}

// Many seeds and all normal levels; slow, so it runs only when BOARD_BOT_SEEDS names a count.
TEST(BoardBotPlay, ManySeeds)
{
    const char* env = std::getenv("BOARD_BOT_SEEDS");
    if (!env) GTEST_SKIP() << "set BOARD_BOT_SEEDS to run";
    // atoi returns 0 for text that is not a number, so a value like that runs no levels and the
    // test passes with nothing played.
    const int seeds = std::atoi(env);
    int wins = 0;
    for (int s = 1; s <= seeds; ++s)
        for (int level : {1, 5, 6})
        {
            const BotReport r = PlayLevel(static_cast<uint32_t>(s), level, 30000);
            for (const auto& fault : r.faults) ADD_FAILURE() << "seed " << s << " level " << level << ": " << fault;
            EXPECT_EQ(r.results, 1) << s << " " << level;
            EXPECT_EQ(r.moneyChanges, r.dayProfit != 0 ? 1 : 0) << s << " " << level;
            // Wins are only counted and printed; the test asserts results and banking but not
            // winning.
            wins += r.won;
        }
    // seeds * 3 matches the three levels played for each seed.
    std::printf("bot won %d of %d levels\n", wins, seeds * 3);
}

// Plays the Inlay level with no grid. Each time InlayStage moves on, it fits and places every dish
// that is neither cooking nor ready, then checks one update later that they all cook from the same
// start.
TEST(BoardBonusLevels, InlayStagesCookTogetherAndFinishWithTheTimeBonus)
{
    BoardFixture f;
    BoardModel& m = f.model;
    RecordingHost& host = f.host;
    host.player.level = 7;
    m.StartLevel();
    ASSERT_EQ(m.LevelKind, 1);
    EXPECT_TRUE(m.Grid.empty()) << "no toppings in an Inlay level";
    int stagesSeen = 0;
    std::vector<int> paySoundsAtStage;
    for (int i = 0; i < 8000 && host.levelCompletes == 0; ++i)
    {
        f.Step();
        if (m.InlayStage != stagesSeen)
        {
            stagesSeen = m.InlayStage;
            // The GetMoney count is taken as each stage begins, so 0, 1, 2 means exactly one
            // payment lands before each following stage.
            paySoundsAtStage.push_back(host.Count(BoardSound::GetMoney));
            for (auto& d : m.Dishes)
                if (!d->cooking && !d->ready)
                {
                    ASSERT_TRUE(FitDish(m, *d)) << "stage " << stagesSeen;
                    ASSERT_TRUE(m.PlaceDish(*d));
                }
            f.Step();
            // All dishes of a stage are placed in the same update, so after one step each has the
            // same 200 updates left.
            for (auto& d : m.Dishes) EXPECT_EQ(d->cookLeft, 200) << "the stage cooks together";
            EXPECT_TRUE(m.LevelEnding);
        }
    }
    EXPECT_EQ(stagesSeen, 3);
    EXPECT_EQ(paySoundsAtStage, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(host.levelCompletes, 1);
    EXPECT_EQ(host.gameOvers, 0);
    EXPECT_EQ(m.ServedCount, 3);
    EXPECT_GT(m.TimeBonusBase, 0);
    EXPECT_EQ(m.TimeLeft, 0);
    // Three prices (20, 30, 20) plus three tips (10, 15, 10) make 105, and the time bonus is added
    // on top.
    EXPECT_EQ(m.DayProfit, 20 + 30 + 20 + 10 + 15 + 10 + m.TimeBonusBase) << "prices, full-mood tips and the bonus";
    // 3000 more updates after the end must not raise a game over or a second completion.
    f.Step(3000);
    EXPECT_EQ(host.gameOvers, 0);
    EXPECT_EQ(host.levelCompletes, 1);
}

// Plays the PixelHunt level as a perfect hunter: it collects two objects by hand, then in every
// update collects the item of each customer who still wants one.
TEST(BoardBonusLevels, PixelHuntPicturesFlyToTheirCustomers)
{
    BoardFixture f;
    BoardModel& m = f.model;
    RecordingHost& host = f.host;
    host.player.level = 8;
    m.StartLevel();
    ASSERT_EQ(m.LevelKind, 3);
    // Together these two objects add exactly kMoneyObjectValue to the day and play TakeCharge
    // once.
    m.CollectLevelObject(*m.LevelObjects[2]);
    m.CollectLevelObject(*m.LevelObjects[3]);
    EXPECT_EQ(m.DayProfit, BoardModel::kMoneyObjectValue);
    EXPECT_EQ(host.Count(BoardSound::TakeCharge), 1);
    int served = 0;
    for (int i = 0; i < 6000 && host.levelCompletes == 0; ++i)
    {
        f.Step();
        for (auto& p : m.Persons)
        {
            LevelObject& o = *m.LevelObjects[p->huntItem];
            // Collecting is only done for items not yet found and for customers not leaving, so no
            // item is collected twice.
            if (!o.Found() && !p->leaving)
            {
                m.CollectLevelObject(o);
                // The collected item records the id of the customer it was hunted for, and its
                // size stays non-negative.
                EXPECT_EQ(o.customerId, p->id);
                EXPECT_GE(o.w, 0.0f);
                EXPECT_GE(o.h, 0.0f);
                ++served;
            }
        }
    }
    EXPECT_EQ(served, 2);
    EXPECT_EQ(m.ServedCount, 2);
    EXPECT_EQ(host.levelCompletes, 1);
    EXPECT_GT(m.DayProfit, BoardModel::kMoneyObjectValue) << "the seconds left became money";
    EXPECT_EQ(host.Count(BoardSound::MainGoal) + host.Count(BoardSound::ExpertGoal), 0);
    // The number of heart effects is a fixed value for this fixture.
    EXPECT_EQ(f.effects.Count(BoardEffect::Hearts), 18);
}

// Damaged level files: cut short, attributes dropped, numbers out of range, elements repeated.
TEST(BoardRobustness, MutatedLevelFilesLoadAndPlay)
{
    const std::string source = FixtureDir() + "basic/";
    // Reads the whole file in binary so the edits work on the exact bytes.
    const auto read = [](const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string originals[3] = {read(source + "levels.xml"), read(source + "Dishes.xml"),
                                      read(source + "Upgrades.xml")};
    const char* names[3] = {"levels.xml", "Dishes.xml", "Upgrades.xml"};
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zest-board-mutate-" + std::to_string(reinterpret_cast<uintptr_t>(&source)));
    std::filesystem::create_directories(dir);
    // A fixed seed makes every round's edits the same on each run, so a failing round can be
    // reproduced.
    MersenneRandom rng(2024);
    // The values include the int limits, zero, negatives, text that is not a number and an empty
    // string.
    const char* numbers[] = {"0", "-1", "-999999", "999999", "2147483647", "-2147483648", "12", "x", ""};
    // BOARD_MUTATIONS overrides the default of 24 rounds.
    const int rounds = std::getenv("BOARD_MUTATIONS") ? std::atoi(std::getenv("BOARD_MUTATIONS")) : 24;
    for (int round = 0; round < rounds; ++round)
    {
        for (int k = 0; k < 3; ++k)
        {
            std::string text = originals[k];
            // Each file gets 1 to 6 edits, each applied to the text as the earlier edits left it.
            const int edits = 1 + static_cast<int>(rng.Next() % 6);
            for (int e = 0; e < edits; ++e)
            {
                // The modulo needs a non-empty text; the guard after the switch makes sure of
                // that.
                const size_t at = rng.Next() % text.size();
                switch (rng.Next() % 4)
                {
                case 0: // a number replaced
                {
                    // Replaces whatever lies between the next two quotes after at. If fewer than
                    // two quotes remain, the text is left unchanged.
                    const size_t q = text.find('"', at);
                    const size_t q2 = q == std::string::npos ? q : text.find('"', q + 1);
                    if (q2 != std::string::npos) text.replace(q + 1, q2 - q - 1, numbers[rng.Next() % 9]);
                    break;
                }
                case 1: // an attribute dropped
                {
                    // Erases from the next space after at through the closing quote of the next
                    // quoted value, which removes one attribute with its value.
                    const size_t sp = text.find(' ', at);
                    const size_t q = sp == std::string::npos ? sp : text.find('"', text.find('"', sp) + 1);
                    if (q != std::string::npos) text.erase(sp, q - sp + 1);
                    break;
                }
                case 2: // a stretch repeated
                    // Inserts a copy of up to 399 characters starting at at. substr stops at the
                    // end of the text, so a start near the end copies less.
                    text.insert(at, text.substr(at, rng.Next() % 400));
                    break;
                default: // cut short
                    // Only one draw in three actually cuts the text, so files are less often left
                    // nearly empty.
                    if (rng.Next() % 3 == 0) text.resize(at);
                    break;
                }
                // A one-character text keeps the next modulo by text.size() from dividing by zero.
                if (text.empty()) text = "<";
            }
            std::ofstream(dir / names[k], std::ios::binary) << text;
        }
        BotFixture f(dir.string() + "/", 100 + round);
        // Only the three edited files are written to the temporary folder, so the characters come
        // from the untouched fixture.
        f.model.CharacterFolder = FixtureDir() + "characters/";
        for (int level : {1, 5, 6, 7, 8})
        {
            f.host.player.level = level;
            // The upgrade levels and the charge mix negative and oversized values with ordinary
            // ones; the charge ranges from -20 to 79.
            f.host.player.upgrades = {static_cast<int>(rng.Next() % 20) - 5, 50, -1, 7, 99, 3, -8};
            f.host.player.akkumCharge = static_cast<int>(rng.Next() % 100) - 20;
            f.model.StartLevel();
            BoardBot bot(f.host, f.model);
            BotReport report;
            // The bot is stepped directly and only its faults are checked, since a damaged level
            // may never reach a result.
            for (int i = 0; i < 2000; ++i) bot.Step(report);
            for (const auto& fault : report.faults)
                ADD_FAILURE() << "round " << round << " level " << level << ": " << fault;
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace Zest::Testing
