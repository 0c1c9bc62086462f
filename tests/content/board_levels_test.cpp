// The shipped days on the game's own board: every level, dish list, upgrade table and customer file loads through
// the play screen's loaders, and every day starts and runs its first minute headless.
#include <gtest/gtest.h>

#include "tests/board/BoardBot.h"
#include "tests/board/BoardTestHost.h"

#include "game/core/TextIds.h"

#include "data/ImageLib.h"
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace Zest::Testing
{
namespace
{

// The recording host, loading the pictures the board asks for from the shipped tree.
class ContentHost : public BankingHost
{
public:
    std::unique_ptr<Image> LoadImage(const std::string& path) override
    {
        loadedImages.push_back(path);
        std::string file = std::string(ZEST_CONTENT_DATA) + "/" + path;
        std::replace(file.begin(), file.end(), '\\', '/');
        std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(file);
        if (!decoded)
        {
            missing.insert(path);
            return nullptr;
        }
        auto image = std::make_unique<MemoryImage>(nullptr);
        image->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight());
        return image;
    }
    std::set<std::string> missing;
};

struct ShippedDay
{
    ContentHost host;
    RecordingEffects effects;
    BoardModel model{host};

    explicit ShippedDay(int level)
    {
        SeedRandom(static_cast<uint32_t>(level));
        model.LevelFolder = std::string(ZEST_CONTENT_DATA) + "/levels/";
        model.CharacterFolder = std::string(ZEST_CONTENT_DATA) + "/characters/";
        model.Effects = &effects;
        host.player.level = level;
        // A player who has bought everything: every recipe's order weight takes part.
        for (int& recipe : host.player.recipes) recipe = 1;
        model.Init();
    }
};

bool Mentions(std::string text, const std::string& word)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find(word) != std::string::npos;
}

TEST(ShippedBoard, DishesUpgradesAndCustomersLoad)
{
    ShippedDay b(1);
    EXPECT_GE(b.model.DishTypes.size(), 8u);
    ASSERT_EQ(b.model.Characters.size(), 12u);
    for (size_t i = 0; i < b.model.Characters.size(); ++i)
        EXPECT_TRUE(b.model.Characters[i] && b.model.Characters[i]->IsUsable())
            << BoardModel::kCharacterNames[i] << " would never be spawned";
    EXPECT_TRUE(b.host.missing.empty()) << *b.host.missing.begin();
}

TEST(ShippedBoard, EveryDayStartsAndRunsItsFirstMinute)
{
    static const std::set<int> kInlay = {5, 17, 29, 41, 53, 65}, kHunt = {9, 21, 33, 45, 57, 69};
    for (int level = 1; level <= 70; ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        ShippedDay b(level);
        b.model.StartLevel();
        EXPECT_GT(b.model.TimeTotal, 0);
        EXPECT_EQ(b.model.LevelKind, kInlay.count(level) ? 1 : kHunt.count(level) ? 3 : 0);
        // Each day is played in its own pizzeria: the kitchen, or on a picture hunt the pantry.
        EXPECT_EQ(b.model.BackgroundName, std::string(kHunt.count(level) ? "bg_pantry" : "bg_pizzeria") +
                                              std::to_string(b.host.PizzeriaIndex(level) + 1));
        EXPECT_GE(b.model.Columns, 8);
        EXPECT_LE(b.model.Columns, 10);
        if (b.model.LevelKind == 3)
        {
            EXPECT_FALSE(b.model.LevelObjects.empty());
        }
        for (int i = 0; i < 6000; ++i)
        {
            ++b.host.updateCount;
            b.model.Update();
        }
        EXPECT_GT(b.host.Count(BoardSound::NewPerson), 0) << "no customer came in the first minute";
        EXPECT_TRUE(b.host.missing.empty()) << *b.host.missing.begin();
    }
}

TEST(ShippedTexts, HintsSpeakOfWhatThePlayerSeesAndHas)
{
    LngTable texts(false);
    texts.Load(std::string(ZEST_CONTENT_DATA) + "/properties/lng.xml");
    ASSERT_GT(texts.strings.size(), 217u);
    // The order is drawn in the customer's speech bubble: no text may send the player to a shelf.
    for (size_t i = 0; i < texts.strings.size(); ++i) EXPECT_FALSE(Mentions(texts.strings[i], "shelf")) << i;

    // The first day's hints name no device that the first day does not have.
    ShippedDay day(1);
    ASSERT_GT(day.model.CoffeeEnableLevel, 1);
    ASSERT_GT(day.model.AkkumEnableLevel, 1);
    ASSERT_GT(day.model.FoodEnableLevel, 1);
    for (int n : {114, 115, 116, 117, 118, 122, 164, 165})
        for (const char* device : {"coffee", "battery", "snack"})
            EXPECT_FALSE(Mentions(texts(n), device)) << "text " << n << " speaks of the " << device;
    EXPECT_NE(texts(217), texts(103)) << "a lost day has a title of its own";
}

// Every lesson on every day it comes up for a new cook who plays along: what the lesson has the player use is
// there that day, the click its opening asks for is taken, and its words name no device the day does not have yet.
TEST(ShippedLessons, EveryLessonTeachesWhatItsDayHas)
{
    LngTable texts(false);
    texts.Load(std::string(ZEST_CONTENT_DATA) + "/properties/lng.xml");
    enum Device
    {
        Snacks,
        Coffee,
        Battery
    };
    // The lessons that have the player use a device, by hint number; the others use the board alone.
    const std::map<int, Device> uses = {{6, Snacks},  {7, Snacks},   {8, Snacks},   {12, Coffee},
                                        {13, Coffee}, {14, Battery}, {15, Battery}, {16, Battery}};
    const std::pair<Device, const char*> names[] = {{Snacks, "snack"}, {Coffee, "coffee"}, {Battery, "battery"}};
    std::set<int> shown;
    for (int level = 1; level <= 70; ++level)
    {
        ShippedDay day(level);
        BoardModel& m = day.model;
        day.host.player.hintsShown.fill(0);
        m.StartLevel();
        const auto enabled = [&](Device d) {
            return (d == Snacks ? m.FoodEnableLevel : d == Coffee ? m.CoffeeEnableLevel : m.AkkumEnableLevel) <= level;
        };
        const auto click = [&](int x, int y)
        {
            m.MouseMove(x, y);
            m.MouseDown(x, y, 1);
            m.MouseUp(x, y, 1);
        };
        BoardBot bot(day.host, m);
        bot.servesCoffee = false; // a machine kept full, so that its lesson need not wait for the matches
        BotReport report;
        for (int i = 0; i < 9000 && day.host.levelCompletes + day.host.gameOvers == 0; ++i)
        {
            m.CoffeeFill = m.CoffeeCapacity;
            const int hint = m.HintId;
            const bool wasHeld = m.HeldSlot != -1;
            if (hint != -1)
            {
                ASSERT_FALSE(day.host.hints.empty());
                const int number = std::stoi(day.host.hints.back().substr(1));
                const std::string where = "lesson " + std::to_string(hint) + " (text " + std::to_string(number) +
                                          ") on day " + std::to_string(level);
                if (const auto it = uses.find(hint); it != uses.end())
                {
                    EXPECT_TRUE(enabled(it->second)) << where << ": what it teaches is not there that day";
                }
                for (const auto& [device, word] : names)
                {
                    if (!enabled(device))
                    {
                        EXPECT_FALSE(Mentions(texts(number), word)) << where << " speaks of " << word;
                    }
                }
                const Person* first = m.Persons.empty() ? nullptr : m.Persons.front().get();
                // The openings ask for a click; the click is made, and it has to do what the lesson said.
                if (hint == 6 && first)
                {
                    click(m.ShelfX - 50, first->slotY + 92);
                    EXPECT_EQ(m.HeldSlot, 0) << where << ": the wished snack could not be taken";
                }
                else if (hint == 12)
                {
                    click(275, 465);
                    EXPECT_TRUE(m.CupDragged) << where << ": no cup came from the machine";
                }
                else if (hint == 13 && first)
                {
                    click(first->slotX + 20, first->slotY + 20);
                    EXPECT_FALSE(m.CupDragged) << where << ": the cup was not given";
                }
                else if (hint == 14)
                {
                    click(m.AkkumX + 5, m.AkkumY + 5);
                    EXPECT_TRUE(m.AkkumRunning) << where << ": the battery did not start";
                }
                shown.insert(hint);
            }
            // The snack in hand goes onto lit burners an update later, as its lesson says.
            if (wasHeld && m.HintId == -1 && m.HeldSlot != -1 && m.DraggedDish && FitDish(m, *m.DraggedDish))
            {
                day.host.mouseX = static_cast<int>(m.DraggedDish->x);
                day.host.mouseY = static_cast<int>(m.DraggedDish->y);
                m.ClickDish(day.host.mouseX, day.host.mouseY);
            }
            bot.Step(report); // closes any other lesson with its button and plays on
        }
    }
    for (int lesson : {6, 7, 8, 12, 13, 14, 15, 16})
        EXPECT_TRUE(shown.count(lesson)) << "lesson " << lesson << " never came";
}

// Each lightning lesson names the rule the grid plays for the piece it points at, in the words the how-to-play page
// uses for it: a lightning topping clears its row and its column, four in a row clear the one line they lie in.
TEST(ShippedLessons, LightningLessonsSayWhatTheGridClears)
{
    LngTable texts(false);
    texts.Load(std::string(ZEST_CONTENT_DATA) + "/properties/lng.xml");
    struct Seen
    {
        int text = -1;
        bool row = false, column = false, elsewhere = false;
    };
    // Day 4 from a grid laid by hand until the lesson comes; then the lightning of the piece (column c, row r) has
    // fired, and what it took is read off the grid.
    const auto play = [&](const std::vector<std::string>& grid, int lesson, int c, int r)
    {
        ShippedDay day(4);
        BoardModel& m = day.model;
        day.host.player.hintsShown.fill(1);
        day.host.player.hintsShown[static_cast<size_t>(lesson)] = 0;
        m.StartLevel();
        m.FreezeCountdown = 0;
        m.WaitFirstPerson = 1000000;
        m.LightWeight = m.BreakPlate = 0;
        SetGrid(m, grid);
        m.MatchPending = true;
        // Where each piece lay: pieces taken before the lesson shows make those above them fall.
        std::map<const Topping*, std::pair<int, int>> laid;
        for (int pc = 0; pc < m.Columns; ++pc)
            for (int pr = 0; pr < m.Rows; ++pr) laid[m.PieceAt(pc, pr)] = {pc, pr};
        Seen seen;
        for (int i = 0; i < 200 && m.HintId != lesson; ++i)
        {
            ++day.host.updateCount;
            m.Update();
        }
        if (m.HintId != lesson) return seen;
        seen.text = std::stoi(day.host.hints.back().substr(1));
        m.HintId = -1;
        Topping* piece = m.PieceAt(c, r);
        if (piece->carriesLightning)
        {
            piece->removing = true; // matched
            piece->removalDelay = 0;
            m.UpdateGrid();
        }
        // Every piece of the row (the column) still there is taken, none elsewhere.
        seen.row = seen.column = true;
        for (const auto& col : m.Grid)
            for (const auto& p : col)
            {
                // A piece dropping in since is new (it may have been given a taken piece's memory).
                const auto it = laid.find(p.get());
                if (it == laid.end() || p->y < static_cast<float>(m.GridY)) continue;
                const auto [pc, pr] = it->second;
                if (pr == r && pc != c) seen.row = seen.row && p->removing;
                if (pc == c && pr != r) seen.column = seen.column && p->removing;
                if (pr != r && pc != c && p->removing) seen.elsewhere = true;
            }
        return seen;
    };
    // No run anywhere: each kind differs from its neighbours in both directions.
    std::vector<std::string> calm;
    for (int r = 7; r >= 0; --r)
    {
        std::string row;
        for (int c = 0; c < 8; ++c) row += static_cast<char>('0' + (c + 2 * r) % 5);
        calm.push_back(row);
    }
    const auto says = [&](int text, const char* words) { return text >= 0 && Mentions(texts(text), words); };

    std::vector<std::string> topping = calm;
    topping[7 - 3][4] = static_cast<char>('a' + topping[7 - 3][4] - '0'); // the same kind, carrying a lightning
    const Seen carrier = play(topping, 18, 4, 3);
    ASSERT_GE(carrier.text, 0) << "the lightning topping's lesson never came";
    EXPECT_TRUE(carrier.row && carrier.column && !carrier.elsewhere);
    EXPECT_TRUE(says(carrier.text, "row and column")) << texts(carrier.text);

    std::vector<std::string> upright = calm, across = calm;
    for (int k = 0; k < 4; ++k)
    {
        upright[7 - k][2] = '9'; // column 2, rows 0 to 3
        across[7][2 + k] = '9';  // row 0, columns 2 to 5
    }
    for (const Seen& four : {play(upright, 11, 2, 0), play(across, 11, 2, 0)})
    {
        ASSERT_GE(four.text, 0) << "the lesson on four in a row never came";
        EXPECT_NE(four.row, four.column) << "four in a row clear the one line they lie in";
        EXPECT_FALSE(four.elsewhere);
        EXPECT_TRUE(says(four.text, "row or column")) << texts(four.text);
        EXPECT_FALSE(says(four.text, "row and column")) << texts(four.text);
    }
    // The how-to-play page gives both rules in the lessons' words.
    EXPECT_TRUE(says(TXT_FOUR_IN_ROW_LIGHTNING, "row or column")) << texts(TXT_FOUR_IN_ROW_LIGHTNING);
    EXPECT_TRUE(says(TXT_FOUR_IN_ROW_LIGHTNING, "row and column")) << texts(TXT_FOUR_IN_ROW_LIGHTNING);
}

// A number in the shop's device rows and in the day's tally says what it counts: the unit or the things counted
// stand in its caption (the tally's dishes are the pizzas paid for and the snacks handed over).
TEST(ShippedTexts, NumbersSayWhatTheyCount)
{
    LngTable texts(false);
    texts.Load(std::string(ZEST_CONTENT_DATA) + "/properties/lng.xml");
    const std::pair<int, const char*> captions[] = {
        {TXT_SWEETNESS_NOW, "mood"},    {TXT_BREWING_SPEED_NOW, "toppings"}, {TXT_CHARGE_NEEDED_NOW, "pieces"},
        {TXT_RUN_TIME_NOW, "seconds"},  {TXT_SNACK_PRICE_NOW, "price"},      {TXT_SNACK_TASTE_NOW, "mood"},
        {TXT_CUSTOMERS_SERVED, "paid"}, {TXT_DISHES_SERVED, "pizzas"},       {TXT_DISHES_SERVED, "snacks"}};
    for (const auto& [text, counted] : captions) EXPECT_TRUE(Mentions(texts(text), counted)) << texts(text);
}

// No text and no page of the README tells the player to carry a finished order to its customer: a boxed pizza and
// a warm snack go to the customer by themselves.
TEST(ShippedTexts, NoTextSendsThePlayerToCarryAnOrderToTheCustomer)
{
    LngTable texts(false);
    texts.Load(std::string(ZEST_CONTENT_DATA) + "/properties/lng.xml");
    std::ifstream readme(ZEST_README);
    ASSERT_TRUE(readme.good());
    std::stringstream all;
    all << readme.rdbuf();
    std::string howToPlay = all.str();
    const size_t from = howToPlay.find("## How to play");
    ASSERT_NE(from, std::string::npos);
    howToPlay = howToPlay.substr(from, howToPlay.find("\n## ", from + 1) - from);
    std::replace(howToPlay.begin(), howToPlay.end(), '\n', ' ');
    // A drag whose goal, within the same clause, is a customer or the bubble over one.
    const std::regex carry(R"(drag[^.!?:;]*\bto\b(\s+[a-z-]+){0,4}\s+(customer|bubble))", std::regex::icase);
    for (size_t i = 0; i < texts.strings.size(); ++i) EXPECT_FALSE(std::regex_search(texts.strings[i], carry)) << i;
    EXPECT_FALSE(std::regex_search(howToPlay, carry)) << howToPlay;
    // The lesson on the boxed pizza says so.
    EXPECT_TRUE(Mentions(texts(118), "by itself")) << texts(118);
}

// A bonus day has no snack counter and an Inlay stage ends only when every wish is taken: its customers ask for
// what the stage ordered and for nothing else, however long they are kept waiting.
TEST(ShippedBoard, BonusDayCustomersAskOnlyForWhatTheirStageOrdered)
{
    for (int level = 1; level <= 70; ++level)
    {
        ShippedDay b(level);
        b.model.StartLevel();
        if (b.model.LevelKind == 0) continue;
        SCOPED_TRACE("level " + std::to_string(level));
        std::map<int, int> ordered; // customer id -> the snack its stage ordered
        for (int i = 0; i < b.model.TimeTotal * 100; ++i)
        {
            // A lesson is read and closed; nothing is placed or found, so every customer waits the whole day.
            if (b.model.HintId != -1) b.model.HintId = -1;
            ++b.host.updateCount;
            b.model.Update();
            for (const auto& p : b.model.Persons)
            {
                const auto [it, fresh] = ordered.emplace(p->id, p->wish);
                if (!fresh && p->wish != it->second && p->wish != -1)
                    ADD_FAILURE() << "customer " << p->id << " asked for snack " << p->wish << " after " << i / 100
                                  << " s; the stage ordered " << it->second;
            }
        }
        EXPECT_EQ(b.host.Count(BoardSound::PersonWantFood), 0);
        if (b.model.LevelKind == 1)
        {
            EXPECT_FALSE(ordered.empty());
        }
    }
}

// The battery's first table is the charge steps it needs: unbought it starts the day and every run dark, and each
// step bought lights one more lamp.
TEST(ShippedBoard, EveryBatteryStepBoughtLightsOneMoreLamp)
{
    ShippedDay b(6);
    ASSERT_EQ(b.model.AkkumChargeUpgrades.size(), 6u);
    for (int step = 0; step < static_cast<int>(b.model.AkkumChargeUpgrades.size()); ++step)
    {
        b.host.player.upgrades[PlayerProfile::UpgradeAkkumCharge] = step;
        b.model.StartLevel();
        EXPECT_EQ(b.model.AkkumCharge, step) << "day start at step " << step;
        b.model.StartAkkum();
        b.model.StopAkkum();
        EXPECT_EQ(b.model.AkkumCharge, step) << "after a run at step " << step;
    }
}

// The orders of an Inlay day are the day's own, whichever Inlay day was played before it in the same run.
TEST(ShippedBoard, InlayOrdersDoNotCarryOverFromAnEarlierDay)
{
    std::vector<int> inlayDays;
    ShippedDay probe(1);
    for (int level = 1; level <= 70; ++level)
    {
        probe.host.player.level = level;
        ASSERT_TRUE(probe.model.LoadLevels());
        if (probe.model.LevelKind == 1) inlayDays.push_back(level);
    }
    ASSERT_GE(inlayDays.size(), 2u);
    using Orders = std::vector<std::pair<int, int>>;
    const auto ordersOf = [](const BoardModel& m)
    {
        Orders orders;
        for (const auto& stage : m.InlayOrders)
            for (const InlayOrder& order : stage) orders.emplace_back(order.pizza, order.snack);
        return orders;
    };
    std::map<int, Orders> fresh;
    for (int day : inlayDays)
    {
        ShippedDay d(day);
        ASSERT_TRUE(d.model.LoadLevels());
        fresh[day] = ordersOf(d.model);
    }
    // One model through every ordered pair of bonus days, as one run of the program plays them.
    for (int before : inlayDays)
        for (int day : inlayDays)
        {
            if (before == day) continue;
            probe.host.player.level = before;
            ASSERT_TRUE(probe.model.LoadLevels());
            probe.host.player.level = day;
            ASSERT_TRUE(probe.model.LoadLevels());
            EXPECT_EQ(ordersOf(probe.model), fresh[day]) << "day " << day << " after day " << before;
        }
}

} // namespace
} // namespace Zest::Testing
