// The tutorial lessons of the snack, coffee and Akkum days: each hint shows once, holds the play and lets only the
// asked click through, which closes it and lets the play go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoardTestHost.h"

namespace Zest::Testing
{
namespace
{

class HintHost : public RecordingHost
{
public:
    void SetLastMouse(int x, int y) override { mouseX = x, mouseY = y; }
    void ShowHint(int x, int y, int placement, const std::string& text) override
    {
        RecordingHost::ShowHint(x, y, placement, text);
        pointer = {x, y, placement};
    }
    void MoveHint(int x, int y, int placement) override { pointer = {x, y, placement}; }
    // Where the shown hint points now, and its placement.
    struct Pointer
    {
        int x = 0, y = 0, placement = -1;
        bool operator==(const Pointer&) const = default;
    } pointer;
};

struct HintFlowTest : ::testing::Test
{
    BasicBoardFixture<HintHost> f;
    BoardModel& m = f.model;
    HintHost& host = f.host;

    void SetUp() override
    {
        SetGrid(m, std::vector<std::string>(8, "01234012"));
        m.WaitFirstPerson = 1000000;
        m.FreezeCountdown = 0;
        m.FoodEnableLevel = 0;
        m.CoffeeEnableLevel = 4;
        m.AkkumEnableLevel = 6;
        host.player.hintsShown.fill(0);
        for (int i = 0; i < 4; ++i) m.PersonWeights[i] = 10; // the fixture's characters
    }
    void Updates(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ++host.updateCount;
            m.Update();
        }
    }
    // The play holds while a hint shows: the clock does not move.
    void ExpectPaused()
    {
        const int time = m.TimeLeft;
        Updates(200);
        EXPECT_EQ(m.TimeLeft, time);
    }
    void Click(int x, int y)
    {
        m.MouseMove(x, y);
        m.MouseDown(x, y, 1);
        m.MouseUp(x, y, 1);
    }
    int Shown(int hintText) const
    {
        return static_cast<int>(std::count(host.hints.begin(), host.hints.end(), "T" + std::to_string(hintText)));
    }
};

TEST_F(HintFlowTest, SnackDayTeachesTheWishThenTheStock)
{
    host.player.level = 2;
    m.SpawnPerson();
    m.UpdateHints();
    ASSERT_EQ(m.HintId, 6);
    EXPECT_EQ(m.Persons[0]->wish, 0) << "the first customer is made to wish";
    EXPECT_EQ(m.CellState[4][3], 1);
    EXPECT_EQ(m.CellAlpha[5][4], 255);
    ExpectPaused();
    Click(500, 300); // not what the hint asks
    EXPECT_EQ(m.HintId, 6);
    Click(m.StockSlotPos[0][0] + 5, m.StockSlotPos[0][1] + 5);
    EXPECT_EQ(m.HintId, -1);
    EXPECT_EQ(m.HeldSlot, 0) << "the click went on to take the item";
    m.UpdateHints();
    EXPECT_EQ(m.HintId, 7);
    m.HintId = -1; // closed with its OK button
    m.HeldSlot = -1;
    Updates(5);
    EXPECT_EQ(Shown(123), 1);
    EXPECT_EQ(Shown(124), 1);
}

TEST_F(HintFlowTest, CoffeeDayTeachesTheCupThenTheCustomer)
{
    host.player.level = 4;
    m.SpawnPerson();
    m.CoffeeCapacity = 3, m.CoffeeFill = 3;
    m.UpdateHints();
    ASSERT_EQ(m.HintId, 12);
    EXPECT_FLOAT_EQ(m.Persons[0]->mood, 35.0f);
    ExpectPaused();
    Click(270 + 5, 460 + 5); // the machine
    EXPECT_EQ(m.HintId, -1);
    EXPECT_TRUE(m.CupDragged);
    m.UpdateHints();
    EXPECT_EQ(m.HintId, 13);
    const Person& first = *m.Persons[0];
    Click(first.slotX + 20, first.slotY + 20);
    EXPECT_EQ(m.HintId, -1);
    EXPECT_FALSE(m.CupDragged) << "the cup was given";
    Updates(5);
    EXPECT_EQ(Shown(126), 1);
    EXPECT_EQ(Shown(127), 1);
}

TEST_F(HintFlowTest, AkkumDayChargesItAndWaitsForTheClick)
{
    host.player.level = 6;
    m.AkkumWorkTimeUpgrades = {{"", 0, 5}};
    for (int i = 0; i < 3; ++i)
    {
        m.SpawnPerson();
        for (auto& p : m.Persons) p->slotY = (4 - p->queueIndex) * 100; // walked up
    }
    ASSERT_EQ(m.Persons.size(), 3u);
    m.UpdateHints();
    ASSERT_EQ(m.HintId, 14);
    EXPECT_EQ(m.AkkumCharge, m.AkkumChargeScale);
    ExpectPaused();
    Click(m.AkkumX + 5, m.AkkumY + 5);
    EXPECT_EQ(m.HintId, -1);
    EXPECT_TRUE(m.AkkumRunning);
    m.UpdateHints();
    EXPECT_EQ(m.HintId, 15);
    m.HintId = -1;
    Updates(5);
    EXPECT_EQ(Shown(132), 1);
    EXPECT_EQ(Shown(133), 1);
}

// A lesson that falls due while the button is down on a piece waits for the release: the swipe goes through, and
// the lesson comes up once the hand is empty (a move without the button says so too, should a release go amiss).
TEST_F(HintFlowTest, ALessonDueDuringASwipeWaitsForTheHandToEmpty)
{
    host.player.level = 3;
    std::vector<std::string> rows;
    for (int r = 7; r >= 0; --r)
    {
        std::string row;
        for (int c = 0; c < 8; ++c) row += static_cast<char>('0' + (c + 2 * r) % 6); // no run anywhere
        rows.push_back(row);
    }
    rows[0][7] = 'B';
    SetGrid(m, rows);
    for (bool released : {true, false})
    {
        SCOPED_TRACE(released ? "released" : "release lost");
        host.player.hintsShown[9] = 0;
        Topping* a = m.PieceAt(0, 0);
        const int ax = m.CellCenterX(0), ay = m.CellCenterY(0);
        m.MouseMove(ax, ay);
        m.MouseDown(ax, ay, 1);
        Updates(5);
        EXPECT_EQ(m.HintId, -1) << "the bomb lesson came up under the held button";
        m.MouseDrag(m.CellCenterX(1), ay);
        EXPECT_EQ(m.PieceAt(1, 0), a) << "the swipe was lost";
        if (released)
            m.MouseUp(m.CellCenterX(1), ay, 1);
        else
            m.MouseMove(m.CellCenterX(1), ay);
        Updates(100); // the swap slides, finds no run and slides back
        EXPECT_EQ(m.HintId, 9) << "the lesson comes once the hand is empty";
        EXPECT_EQ(m.PieceAt(0, 0), a);
        m.HintId = -1;
    }
}

// The snack lesson comes up while the snack is carried; the snack goes on following the hand under it, and the
// release over the lit burners puts it down and ends the lesson.
TEST_F(HintFlowTest, TheSnackFollowsTheHandUnderItsLesson)
{
    host.player.level = 2;
    m.SpawnPerson();
    m.Persons[0]->slotY = 400;
    Updates(1);
    ASSERT_EQ(m.HintId, 6);
    const int mx = m.ShelfX - 50, my = m.Persons[0]->slotY + 92;
    m.MouseMove(mx, my);
    m.MouseDown(mx, my, 1); // pressed on the wish, and held
    ASSERT_EQ(m.HeldSlot, 0);
    Dish* snack = m.DraggedDish;
    ASSERT_NE(snack, nullptr);
    Updates(1);
    ASSERT_EQ(m.HintId, 7) << "the lesson on the snack in hand";
    // The 2x1 snack over cells (4, 4) and (5, 4) of the patch the lesson lit.
    const int dropX = m.GridX + 5 * m.CellSize, dropY = m.CellCenterY(4);
    for (int i = 1; i <= 10; ++i)
    {
        m.MouseDrag(mx + (dropX - mx) * i / 10, my + (dropY - my) * i / 10);
        Updates(5);
    }
    EXPECT_EQ(static_cast<int>(snack->x), dropX) << "the snack stayed behind under the lesson";
    EXPECT_EQ(static_cast<int>(snack->y), dropY);
    m.MouseUp(dropX, dropY, 1);
    EXPECT_TRUE(snack->cooking) << "put down on the lit burners";
    EXPECT_EQ(m.DraggedDish, nullptr);
    EXPECT_EQ(m.HeldSlot, -1);
    EXPECT_EQ(m.HintId, -1) << "the release ends the lesson";
}

// The snack lesson points at the snack in the wish bubble and stays there while the customer's pizza goes from the
// shelf to the burners; the lesson after it points at the customer's mood face.
TEST_F(HintFlowTest, TheSnackLessonsPointAtTheCustomerNotAtThePizza)
{
    host.player.level = 2;
    m.SpawnPerson();
    Person& first = *m.Persons[0];
    first.slotY = 400;
    Updates(1);
    ASSERT_EQ(m.HintId, 6);
    const HintHost::Pointer atWish{m.WishItemX(), first.slotY + 75, 0};
    EXPECT_EQ(host.pointer, atWish);
    EXPECT_TRUE(m.OnWishItem(first.slotY, host.pointer.x, host.pointer.y + 1));
    ASSERT_FALSE(m.Dishes.empty());
    Dish& pizza = *m.Dishes.front();
    pizza.x = static_cast<float>(m.GridX + 100), pizza.y = static_cast<float>(m.GridY + 40); // carried up the field
    Updates(1);
    EXPECT_EQ(host.pointer, atWish);

    host.player.hintsShown[6] = host.player.hintsShown[7] = 1;
    m.HintId = -1;
    first.wish = -1;
    Updates(1);
    ASSERT_EQ(m.HintId, 8);
    EXPECT_EQ(host.pointer, (HintHost::Pointer{m.MeterEndX(), BoardModel::MeterEndY(first.slotY), 0}));
}

// A dish sitting in its bubble right of the field, and a lit 2x2 patch in the top-left corner to drop it on.
struct CarryTest : HintFlowTest
{
    Dish* dish = nullptr;
    int dropX = 0, dropY = 0;

    void SetUp() override
    {
        HintFlowTest::SetUp();
        host.player.level = 1;
        for (int seen : {0, 22, 1}) host.player.hintsShown[static_cast<size_t>(seen)] = 1;
        m.Dishes.push_back(std::make_unique<Dish>(0, 1));
        dish = m.Dishes.back().get();
        dish->width = dish->height = 2;
        dish->dishType = m.FindDishType(*dish);
        dish->x = 750, dish->y = 200;
        for (int c : {0, 1})
            for (int r : {6, 7}) m.CellState[c][r] = 1;
        dropX = m.GridX + 49, dropY = m.GridY + 49;
    }
    void Press()
    {
        const int x = static_cast<int>(dish->x), y = static_cast<int>(dish->y);
        m.MouseMove(x, y), m.MouseDown(x, y, 1);
    }
    // The hand moves with the button held for a second, then lets go over the lit patch.
    void DragAndRelease()
    {
        const int x = static_cast<int>(dish->x), y = static_cast<int>(dish->y);
        for (int i = 1; i <= 10; ++i)
        {
            m.MouseDrag(x + (dropX - x) * i / 10, y + (dropY - y) * i / 10);
            Updates(10);
        }
        m.MouseUp(dropX, dropY, 1);
    }
};

TEST_F(CarryTest, TheDropLessonFollowsTheHandAndEndsWithTheRelease)
{
    Press();
    ASSERT_EQ(m.DraggedDish, dish);
    Updates(1);
    ASSERT_EQ(m.HintId, 2) << "the drop lesson comes up while the pizza is carried";
    // It points at the pizza in hand, and its pointer goes where the pizza goes.
    EXPECT_EQ(host.pointer, (HintHost::Pointer{750, 200, 1}));
    m.MouseDrag(450, 480);
    Updates(1);
    EXPECT_EQ(host.pointer, (HintHost::Pointer{450, 480, 0}));
    DragAndRelease();
    EXPECT_EQ(m.DraggedDish, nullptr) << "released over lit burners: nothing left on the cursor";
    EXPECT_TRUE(dish->cooking);
    EXPECT_EQ(m.HintId, -1);
    EXPECT_EQ(host.hideHints, 1);
}

TEST_F(CarryTest, AMissedDropSendsThePizzaBackAndTheLessonComesAgain)
{
    m.CellState[1][6] = 0; // one burner of the patch is out
    Press();
    Updates(1);
    ASSERT_EQ(m.HintId, 2);
    DragAndRelease();
    EXPECT_EQ(m.DraggedDish, nullptr);
    EXPECT_FALSE(dish->cooking);
    EXPECT_EQ(m.HintId, -1);
    Updates(30); // back in its place
    Press();
    Updates(1);
    EXPECT_EQ(m.HintId, 2);
    EXPECT_EQ(Shown(117), 2);
}

// The lesson on turning points at the pizza in hand, and its pointer goes where the pizza goes: below it in the
// upper part of the screen, above it lower down.
TEST_F(CarryTest, TheTurningLessonsPointerFollowsThePizzaInHand)
{
    host.player.hintsShown[2] = 1;
    host.player.level = 3;
    dish->dishType = 1;
    Press();
    Updates(1);
    ASSERT_EQ(m.HintId, 19);
    EXPECT_EQ(host.pointer, (HintHost::Pointer{750, 200, 1}));
    m.MouseDrag(500, 300);
    Updates(1);
    EXPECT_EQ(host.pointer, (HintHost::Pointer{500, 300, 1}));
    m.MouseDrag(450, 480);
    Updates(1);
    EXPECT_EQ(host.pointer, (HintHost::Pointer{450, 480, 0}));
    EXPECT_EQ(m.HintId, 19) << "still the same lesson";
}

TEST_F(CarryTest, OtherHintsWaitUntilTheCarriedPizzaIsDown)
{
    host.player.hintsShown[2] = 1;
    m.SpawnPerson();
    m.Persons[0]->mood = 30.0f;
    m.Persons[0]->targetMood = 30.0f;
    Press();
    ASSERT_EQ(m.DraggedDish, dish);
    Updates(1);
    EXPECT_EQ(m.HintId, -1) << "no hint comes up under the moving hand";
    DragAndRelease();
    EXPECT_EQ(m.DraggedDish, nullptr);
    EXPECT_TRUE(dish->cooking);
    Updates(1);
    EXPECT_EQ(m.HintId, 20) << "the patience hint shows once the pizza is down";
}

} // namespace
} // namespace Zest::Testing
