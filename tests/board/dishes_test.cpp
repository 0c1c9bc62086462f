// Pizzas on the field, slides and falls, hit boxes, the Akkum, the coffee machine, money and the order clicks.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "BoardTestHost.h"
#include "graphics/MemoryImage.h"

namespace Zest::Testing
{
namespace
{

struct DishTest : ::testing::Test
{
    // The grid is a full 8x8 with every cell lit (CellState 1), so any placement inside the grid
    // can succeed.
    BoardFixture f;
    BoardModel& m = f.model;
    RecordingHost& host = f.host;

    void SetUp() override
    {
        SetGrid(m, std::vector<std::string>(8, "01234567"));
        m.WaitFirstPerson = 1000000;
        m.FreezeCountdown = 0;
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r) m.CellState[c][r] = 1;
    }
    // A w x h pizza whose top-left cell is (column, top row).
    Dish& DishAt(int w, int h, int column, int topRow)
    {
        // The centre is the grid origin plus 49-pixel cells plus half the dish. Rows count from
        // the bottom, so topRow 7 is the screen's top row. A 2x2 dish at (0, 7) on 8 rows gets x =
        // GridX + 49 and y = GridY + 49.
        m.Dishes.push_back(std::make_unique<Dish>(0, 1));
        Dish& d = *m.Dishes.back();
        d.width = w;
        d.height = h;
        d.dishType = m.FindDishType(d);
        d.x = static_cast<float>(m.GridX + column * 49) + w * 49 / 2.0f;
        d.y = static_cast<float>(m.GridY + (m.Rows - 1 - topRow) * 49) + h * 49 / 2.0f;
        return d;
    }
};

TEST_F(DishTest, PlacementNeedsEveryCellLitAndInside)
{
    const struct
    {
        int column, top, state;
        bool placed;
    } cases[] = {
        {0, 7, 1, true}, {0, 7, 2, true}, {0, 7, 0, false}, {0, 7, -1, false}, {7, 7, 1, false}, {0, 0, 1, false},
    };
    // CellState 1 or 2 counts as lit, while 0 or -1 blocks. A 2-wide dish at column 7 overhangs
    // the right edge, and a 2-high dish at top row 0 overhangs the bottom. A refusal leaves cells
    // empty.
    for (const auto& c : cases)
    {
        m.Dishes.clear();
        m.CellState[1][6] = c.state; // a cell under the dish when it sits at (0, 7)
        Dish& d = DishAt(2, 2, c.column, c.top);
        EXPECT_EQ(m.PlaceDish(d), c.placed) << c.column << "," << c.top << " state " << c.state;
        EXPECT_EQ(d.cells.empty(), !c.placed);
    }
}

TEST_F(DishTest, TurnedPizzaFitsTheOtherWay)
{
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) m.CellState[c][r] = (c < 2 && r >= 5) ? 1 : 0; // a block 2 wide, 3 high
    // The 3x2 does not fit the 2-wide, 3-high lit block, but the 2x3 does. It is still priced and
    // typed as a 3x2: 30 and type 1.
    Dish& wide = DishAt(3, 2, 0, 7);
    EXPECT_FALSE(m.PlaceDish(wide));
    Dish& tall = DishAt(2, 3, 0, 7);
    EXPECT_TRUE(m.PlaceDish(tall));
    EXPECT_EQ(m.GetDishPrice(tall), 30) << "priced as the 3x2 it is";
    EXPECT_EQ(tall.dishType, 1);
}

TEST_F(DishTest, RepairToolRelightsABrokenCellNotUnderADish)
{
    // The grid is 4 wide and 3 high. The tool sits at column 0, row 2 (the picture's top-left),
    // and two bottom-row cells are broken.
    SetGrid(m, {"R123", "4012", "1234"});
    m.CellState[1][0] = -1;
    m.CellState[2][0] = -1;
    Topping* tool = m.PieceAt(0, 2);
    // Pressing on the tool picks it up, which turns the marker on and marks the tool as removing.
    // A broken cell under a cooking dish refuses repair. Clicking the free broken cell (1, 0)
    // relights it to 1 and ends the marker.
    m.MouseMove(static_cast<int>(tool->x), static_cast<int>(tool->y));
    m.MouseDown(static_cast<int>(tool->x), static_cast<int>(tool->y), 1);
    EXPECT_TRUE(m.MarkerOn);
    EXPECT_TRUE(tool->removing);
    m.Dishes.push_back(std::make_unique<Dish>(0, 1));
    m.Dishes.back()->cooking = true;
    m.Dishes.back()->cells = {{2, 0}};
    EXPECT_FALSE(m.RepairCell(2, 0));
    EXPECT_EQ(m.CellState[2][0], -1);
    m.MouseDown(m.CellCenterX(1), m.CellCenterY(0), 1);
    EXPECT_EQ(m.CellState[1][0], 1);
    EXPECT_FALSE(m.MarkerOn);
}

TEST_F(DishTest, DishesMayTouchButNotOverlap)
{
    // Two 2x2 dishes side by side may touch. A third at (1, 6) would overlap both and is refused.
    ASSERT_TRUE(m.PlaceDish(DishAt(2, 2, 0, 7)));
    EXPECT_TRUE(m.PlaceDish(DishAt(2, 2, 2, 7)));
    EXPECT_FALSE(m.PlaceDish(DishAt(2, 2, 1, 6)));
    EXPECT_TRUE(m.IsCellUnderDish(3, 6));
    EXPECT_FALSE(m.IsCellUnderDish(4, 6));
}

TEST_F(DishTest, PlacementSnapsToTheCells)
{
    // Shifted 17 pixels right and 20 up, the dish still snaps to the 2x2 at (0, 7), centred at
    // GridX + 49, GridY + 49. Placing it starts cooking for 600 updates and records its four
    // cells.
    Dish& d = DishAt(2, 2, 0, 7);
    d.x += 17;
    d.y -= 20;
    ASSERT_TRUE(m.PlaceDish(d));
    EXPECT_EQ(d.x, static_cast<float>(m.GridX + 49));
    EXPECT_EQ(d.y, static_cast<float>(m.GridY + 49));
    EXPECT_TRUE(d.cooking);
    EXPECT_EQ(d.cookLeft, 600);
    EXPECT_EQ(d.cells.size(), 4u);
    EXPECT_TRUE(d.FindPair(0, 7) && d.FindPair(1, 6));
}

TEST_F(DishTest, EveryPizzaAlreadyCookingPaysFiveOnPlacement)
{
    // Each placement pays 5 for every pizza already cooking. The first pays nothing, the second 5
    // and the third 10, so DayProfit is 15.
    ASSERT_TRUE(m.PlaceDish(DishAt(2, 2, 0, 7)));
    EXPECT_EQ(m.DayProfit, 0);
    EXPECT_TRUE(m.Labels.empty());
    ASSERT_TRUE(m.PlaceDish(DishAt(2, 2, 2, 7)));
    ASSERT_TRUE(m.PlaceDish(DishAt(2, 2, 4, 7)));
    EXPECT_EQ(m.DayProfit, 5 + 10);
    ASSERT_EQ(m.Labels.size(), 3u) << "the second bonus's labels take the place of the first's";
    EXPECT_EQ(m.Labels[2]->text, "T6510") << "the money sign before the amount, as everywhere";
}

// The grid's chains and the burners' bonus both say "Chain bonus!": whichever comes while the other's labels still
// float takes their place, so that two never stack.
TEST_F(DishTest, OneChainBonusFloatsAtATime)
{
    // Three kind-0 pieces stacked in column 7, rows 0 to 2, make a vertical run. ChainCount 1
    // makes this a chain step, so FindMatches raises the chain bonus.
    const auto gridChain = [&]
    {
        for (int r = 0; r < 3; ++r) m.PieceAt(7, r)->kind = 0;
        m.ChainCount = 1; // the second step of a chain
        ASSERT_TRUE(m.FindMatches());
    };
    const auto cookingBonus = [&] { ASSERT_TRUE(m.PlaceDish(DishAt(2, 2, 2, 7))); };
    const struct
    {
        const char* order;
        std::function<void()> first, second;
    } cases[] = {
        {"a grid chain, then a pizza put down beside one cooking", gridChain, cookingBonus},
        {"a pizza put down beside one cooking, then a grid chain", cookingBonus, gridChain},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.order);
        std::vector<std::string> rows;
        for (int r = 0; r < 8; ++r)
        {
            std::string row;
            // In the picture, neighbours along a row differ by 1 mod 5 and neighbours up a column
            // differ by 2 mod 5, so no three match. Row 0 reads 12345123 and row 1 reads 34512345.
            for (int col = 0; col < 8; ++col) row += static_cast<char>('1' + (col + 2 * r) % 5); // no run anywhere
            rows.push_back(row);
        }
        SetGrid(m, rows);
        m.Labels.clear();
        // SetGrid clears every CellState to 0, so all cells are lit again before the dishes go
        // down.
        for (int col = 0; col < 8; ++col)
            for (int r = 0; r < 8; ++r) m.CellState[col][r] = 1;
        ASSERT_TRUE(m.PlaceDish(DishAt(2, 2, 0, 7))); // cooking already
        c.first();
        f.Step(10);
        c.second();
        int chainLabels = 0;
        for (const auto& l : m.Labels)
            if (!l->done && l->text == "T58") ++chainLabels;
        EXPECT_EQ(chainLabels, 1);
    }
}

TEST_F(DishTest, CookedPizzaSwitchesItsBurnersOffAndGoesBackToTheShelf)
{
    // With cookLeft 2, the pizza still cooks after one step and is done after the second. Its own
    // cells go dark (0), while the neighbour (2, 7) stays lit.
    Dish& d = DishAt(2, 2, 0, 7);
    d.shelfX = m.ShelfX;
    ASSERT_TRUE(m.PlaceDish(d));
    d.cookLeft = 2;
    f.Step();
    EXPECT_TRUE(d.cooking);
    f.Step();
    EXPECT_FALSE(d.cooking);
    EXPECT_TRUE(d.ready);
    EXPECT_EQ(m.CellState[0][7], 0);
    EXPECT_EQ(m.CellState[1][6], 0);
    EXPECT_EQ(m.CellState[2][7], 1);
    EXPECT_EQ(host.Count(BoardSound::PizzaReady), 1);
    // The trip back to the shelf point (185, 475) takes distance * 100 / 1000 frames.
    EXPECT_EQ(d.moveFrames, static_cast<int>(Distance(d.x, d.y, 185.0f, 475.0f) * 100 / 1000));
}

TEST_F(DishTest, DishOnTheGridCooksOnlyInNormalLevelsOrAtTheEnd)
{
    // On LevelKind 1 and 3, a placed pizza does not cook until LevelEnding is set; then cookLeft
    // falls one per update.
    for (int kind : {1, 3})
    {
        m.LevelKind = kind;
        m.LevelEnding = false;
        m.Dishes.clear();
        Dish& d = DishAt(2, 2, 0, 7);
        ASSERT_TRUE(m.PlaceDish(d));
        const int left = d.cookLeft;
        d.Update(m);
        EXPECT_EQ(d.cookLeft, left);
        m.LevelEnding = true;
        d.Update(m);
        EXPECT_EQ(d.cookLeft, left - 1);
    }
}

TEST_F(DishTest, ReadyPizzaPacksInFourStepsEverySixUpdates)
{
    Dish& d = DishAt(2, 2, 0, 7);
    d.ready = true;
    m.Persons.push_back(std::make_unique<Person>(0, 1));
    host.updateCount = 0;
    for (int i = 0; i < 24; ++i)
    {
        ++host.updateCount;
        d.Update(m);
        // packStep is updateCount / 6: step 1 at update 6 and step 4 at update 24. Finished
        // packing sets DeliveryPending and clears the customer's awaitingOrder.
        EXPECT_EQ(d.packStep, host.updateCount / 6) << host.updateCount;
    }
    EXPECT_TRUE(m.DeliveryPending);
    EXPECT_FALSE(m.Persons[0]->awaitingOrder);
}

TEST_F(DishTest, SlidesEndOnTheirLastFrame)
{
    for (int frames : {1, 2, 15})
    {
        Topping t;
        t.x = t.y = 0;
        // A slide over n frames has x at its target after n - 1 steps. The n-th StepSlide returns
        // true with the final y set. With 1 frame, the first step ends it.
        t.MoveTo(frames, 0, 0, 30, 60);
        for (int i = 1; i < frames; ++i)
        {
            EXPECT_TRUE(t.StepSlide() == false);
        }
        if (frames > 1)
        {
            EXPECT_EQ(t.x, 30.0f) << "reached after frames - 1 steps";
        }
        EXPECT_TRUE(t.StepSlide());
        EXPECT_EQ(t.y, 60.0f);
        EXPECT_FALSE(t.IsSliding());
    }
    Dish d(0, 1);
    // With 1000 as the last argument, 300 pixels take 30 frames, the same distance * 100 / 1000
    // rule. With -1, the given 5 frames are used as they are.
    d.MoveTo(0, 0, 300, 0, 5, 1000);
    EXPECT_EQ(d.moveFrames, 30);
    d.MoveTo(0, 0, 300, 0, 5, -1);
    EXPECT_EQ(d.moveFrames, 5);
}

TEST_F(DishTest, FallingPieceAcceleratesAndLandsOnce)
{
    Topping* p = m.PieceAt(0, 0);
    const float rest = static_cast<float>(p->restY);
    p->y = rest - 2.0f;
    p->atRest = false;
    m.MatchPending = false;
    // The fall speeds up by 0.12 per update: the first update moves 0.12 and the second 0.24 more,
    // 0.36 in all. The piece lands exactly on restY, sets atRest and asks for one match search.
    p->Update(m);
    EXPECT_FLOAT_EQ(p->y, rest - 2.0f + 0.12f);
    p->Update(m);
    EXPECT_FLOAT_EQ(p->y, rest - 2.0f + 0.36f);
    for (int i = 0; i < 10; ++i) p->Update(m);
    EXPECT_EQ(p->y, rest);
    EXPECT_TRUE(p->atRest);
    EXPECT_TRUE(m.MatchPending);
    m.MatchPending = false;
    p->Update(m);
    EXPECT_FALSE(m.MatchPending) << "a piece at rest asks for no second search";
}

TEST_F(DishTest, HitBoxes)
{
    Topping* p = m.PieceAt(0, 0);
    // A piece's hit box is the 48x48 square starting 24 pixels left of and above its centre. Left
    // and top are included, +48 is excluded, and a removing piece is never hit.
    const int left = static_cast<int>(p->x - 24), top = static_cast<int>(p->y - 24);
    EXPECT_TRUE(p->HitTest(left, top));
    EXPECT_TRUE(p->HitTest(left + 47, top + 47));
    EXPECT_FALSE(p->HitTest(left + 48, top));
    EXPECT_FALSE(p->HitTest(left, top - 1));
    p->removing = true;
    EXPECT_FALSE(p->HitTest(left + 5, top + 5));
    Dish d(0, 1);
    d.width = d.height = 2;
    d.x = 185;
    d.y = 475;
    // On the shelf, the unheld dish is hit 47 pixels right of its centre but not 50. Once held,
    // its footprint reaches 48.
    EXPECT_TRUE(d.HitTest(m, 185 + 47, 475));
    EXPECT_FALSE(d.HitTest(m, 185 + 50, 475));
    d.held = true;
    EXPECT_TRUE(d.HitTest(m, 185 + 48, 475)) << "a held pizza is hit by its footprint";
}

// Orders of two customers on neighbouring shelf rows: a click on either picks that customer's own pizza, whatever
// the two sizes, with the small pictures as large as the shipped ones.
TEST_F(DishTest, ShelfClickPicksTheOrderUnderTheMouse)
{
    // Each row gives the pizza's width and height, then its small picture's width and height. The
    // picture is stored at (w-2)*4 + (h-2), so a 4x3 goes to index 9.
    const int sizes[8][4] = {{2, 2, 59, 59}, {3, 2, 87, 59}, {3, 3, 87, 87}, {4, 2, 96, 50},
                             {4, 3, 96, 73}, {4, 4, 96, 96}, {5, 3, 96, 59}, {5, 5, 96, 96}};
    for (const auto& z : sizes)
    {
        auto pic = std::make_unique<MemoryImage>();
        pic->Create(z[2], z[3]);
        m.SmallPizzaImages[static_cast<size_t>((z[0] - 2) * 4 + (z[1] - 2))] = std::move(pic);
    }
    // The order sits on shelf row `row`, ShelfStep higher per row, for the customer with id row +
    // 1.
    const auto order = [&](int row, const int* z) -> Dish*
    {
        m.Dishes.push_back(std::make_unique<Dish>(row, row + 1));
        Dish& d = *m.Dishes.back();
        d.width = z[0];
        d.height = z[1];
        d.x = static_cast<float>(m.ShelfX);
        d.y = static_cast<float>(m.ShelfY - m.ShelfStep * row);
        d.shelfX = m.ShelfX;
        return &d;
    };
    for (const auto& lower : sizes)
        for (const auto& upper : sizes)
        {
            m.Dishes.clear();
            Dish* dishes[2] = {order(0, lower), order(1, upper)};
            // For every pair of sizes, a click at each order's centre, 40 pixels off in each
            // direction, or 30 pixels diagonally must hover that order and not its neighbour.
            for (Dish* own : dishes)
                for (const auto& [dx, dy] : {std::pair{0, 0}, {0, 40}, {0, -40}, {40, 0}, {-40, 0}, {30, 30}})
                {
                    const int x = static_cast<int>(own->x) + dx, y = static_cast<int>(own->y) + dy;
                    m.HoverDish = nullptr;
                    m.MouseMove(x, y);
                    EXPECT_EQ(m.HoverDish, own) << lower[0] << "x" << lower[1] << " under " << upper[0] << "x"
                                                << upper[1] << ", click at " << x << "," << y;
                }
        }
    // An extra item waiting off the grid is taken within the same circle, beyond its own small footprint.
    Dish item(0, 1);
    // The 1x1 item at (100, 100) is hit 40 pixels away but not 49.
    item.itemKind = 0;
    item.width = item.height = 1;
    item.x = 100;
    item.y = 100;
    EXPECT_TRUE(item.HitTest(m, 140, 100));
    EXPECT_FALSE(item.HitTest(m, 149, 100));
}

// On an Inlay day a pizza put down on the burners can be taken up again anywhere on its footprint, even where the
// board lies under it; one on the shelf is still only as large as its small picture.
TEST_F(DishTest, PlacedPizzaOnAnInlayDayIsTakenAnywhereOnIt)
{
    m.LevelKind = 1;
    m.Grid.clear(); // an Inlay day's burners carry no toppings
    auto pic = std::make_unique<MemoryImage>();
    pic->Create(96, 73);
    m.SmallPizzaImages[static_cast<size_t>((4 - 2) * 4 + (3 - 2))] = std::move(pic);
    // The 4x3 dish at column 2, top row 6 covers 196 x 147 pixels from (left, top).
    Dish& d = DishAt(4, 3, 2, 6);
    ASSERT_TRUE(m.PlaceDish(d));
    ASSERT_TRUE(d.cooking);
    const int left = m.GridX + 2 * 49, top = m.GridY + (m.Rows - 1 - 6) * 49;
    const struct
    {
        int x, y;
        bool hit;
    } cases[] = {{left, top, true},
                 {left + 4 * 49 - 1, top + 3 * 49 - 1, true},
                 {left + 3, top + 140, true},
                 {left - 1, top + 70, false},
                 {left + 100, top - 1, false}};
    for (const auto& c : cases)
    {
        m.HoverDish = nullptr;
        m.MouseMove(c.x, c.y);
        EXPECT_EQ(m.HoverDish == &d, c.hit) << c.x - left << "," << c.y - top;
    }
    // Pressed at its corner, it comes up into the hand.
    m.MouseMove(left + 2, top + 2);
    // A press on the placed pizza lifts it into the hand (DraggedDish) and stops its cooking.
    m.MouseDown(left + 2, top + 2, 1);
    EXPECT_EQ(m.DraggedDish, &d);
    EXPECT_FALSE(d.cooking);
    // Back on the shelf it is the small picture again.
    m.SendDishBack(d);
    d.x = static_cast<float>(m.ShelfX), d.y = static_cast<float>(m.ShelfY);
    EXPECT_FALSE(d.HitTest(m, m.ShelfX + 49 + 48, m.ShelfY)) << "half the footprint, beyond the small picture";
}

// Odd footprints have a whole-pixel half (rounded down): a pizza just fitting at either edge is taken, one pixel
// further is refused, the preview says the same, and the snapped centre is a whole pixel.
TEST_F(DishTest, OddAndEvenSizesPlaceOnWholePixels)
{
    const int s = m.CellSize;
    for (int w = 2; w <= 5; ++w)
        for (int h = 2; h <= 3; ++h)
        {
            // half rounds down for odd widths. The dish's left edge (centre - half) snaps to the
            // nearest column within 24 pixels either way. For w = 3 and a cell of 49: half is 73,
            // leftMost is GridX + 49 (edge at GridX - 24), rightMost is GridX + 342, and that
            // snaps to GridX + 318.
            const int half = w * s / 2;
            // The top edge lies one cell below GridY, so the dish starts on the second screen row.
            const int y = m.GridY + s + h * s / 2;
            const int leftMost = m.GridX - s / 2 + half;
            const int rightMost = m.GridX + m.Columns * s - 1 - s / 2 - (w - 1) * s + half;
            const struct
            {
                int x;
                bool placed;
                int snapped;
            } cases[] = {{leftMost, true, m.GridX + half},
                         {leftMost - 1, false, 0},
                         {rightMost, true, m.GridX + (m.Columns - w) * s + half},
                         {rightMost + 1, false, 0}};
            for (const auto& c : cases)
            {
                m.Dishes.clear();
                m.Dishes.push_back(std::make_unique<Dish>(0, 1));
                Dish& d = *m.Dishes.back();
                d.width = w;
                d.height = h;
                d.x = static_cast<float>(c.x);
                d.y = static_cast<float>(y);
                // UpdateDishDropCells is the preview. It must list all w*h cells exactly when
                // PlaceDish accepts the drop.
                m.UpdateDishDropCells(d);
                const bool previewAll = static_cast<int>(d.cells.size()) == w * h;
                const bool placed = m.PlaceDish(d);
                EXPECT_EQ(placed, c.placed) << w << "x" << h << " at x " << c.x;
                EXPECT_EQ(previewAll, c.placed) << w << "x" << h << " preview at x " << c.x;
                if (placed)
                {
                    EXPECT_EQ(d.x, static_cast<float>(c.snapped)) << w << "x" << h << " at x " << c.x;
                    EXPECT_EQ(d.y, static_cast<float>(m.GridY + s + h * s / 2)) << w << "x" << h;
                }
            }
        }
}

TEST_F(DishTest, AkkumStartsOnlyWhenFullInNormalLevels)
{
    // The Akkum works from level 6, and the player is at 10. It is refused at charge 9, on an
    // Inlay day, and one pixel left of its box.
    host.player.level = 10;
    m.AkkumEnableLevel = 6;
    m.AkkumChargeScale = 10;
    m.CellState[3][3] = 0;
    m.CellState[4][3] = -1;
    m.AkkumCharge = 9;
    EXPECT_FALSE(m.ClickAkkum(m.AkkumX + 5, m.AkkumY + 5));
    m.AkkumCharge = 10;
    m.LevelKind = 1;
    EXPECT_FALSE(m.ClickAkkum(m.AkkumX + 5, m.AkkumY + 5));
    m.LevelKind = 0;
    EXPECT_FALSE(m.ClickAkkum(m.AkkumX - 1, m.AkkumY + 5));
    ASSERT_TRUE(m.ClickAkkum(m.AkkumX + 5, m.AkkumY + 5));
    // Starting empties the charge, turns the dark cell (3, 3) into 2, leaves the broken -1 cell
    // alone, runs for 500 frames and plays one sound. StopAkkum turns the 2 back to 0 and leaves
    // lit cells lit.
    EXPECT_EQ(m.AkkumCharge, 0);
    EXPECT_EQ(m.CellState[3][3], 2);
    EXPECT_EQ(m.CellState[4][3], -1);
    EXPECT_EQ(m.AkkumFramesLeft, 500);
    EXPECT_EQ(host.Count(BoardSound::AkkumWorking), 1);
    m.StopAkkum();
    EXPECT_EQ(m.CellState[3][3], 0);
    EXPECT_EQ(m.CellState[2][3], 1);
}

TEST_F(DishTest, AkkumWithoutWorkTimeDataStillRunsOneSecond)
{
    // With no work-time data, StartAkkum runs for 100 frames, so after 150 steps it has stopped.
    m.AkkumWorkTimeUpgrades.clear();
    m.StartAkkum();
    EXPECT_EQ(m.AkkumFramesLeft, 100);
    f.Step(150);
    EXPECT_FALSE(m.AkkumRunning);
}

TEST_F(DishTest, ChargePieceFliesIntoTheAkkumAndHoldsAtTen)
{
    // The picture's top row is row 1, so both C pieces are in column 0. Charge 9 goes to 10 and
    // stays at 10 on the second take. Each take plays its sound, and the piece flies and is
    // removed after 30 frames.
    SetGrid(m, {"C1", "C2"});
    m.AkkumCharge = 9;
    m.TakeChargePiece(*m.PieceAt(0, 0));
    m.TakeChargePiece(*m.PieceAt(0, 1));
    EXPECT_EQ(m.AkkumCharge, 10);
    EXPECT_EQ(m.PieceAt(0, 0)->removalDelay, 30);
    EXPECT_EQ(m.PieceAt(0, 0)->moveFrames, 30);
    EXPECT_EQ(host.Count(BoardSound::TakeCharge), 2);
}

TEST_F(DishTest, CoffeeCup)
{
    // Coffee works from level 4, and the cup needs a full fill of 30. Clicking (280, 470) picks up
    // the cup. Dropping it with no hovered customer puts it back with the fill kept. Dropping it
    // on a hovered customer at mood 95 sets the target to 100 and empties the fill.
    host.player.level = 10;
    m.CoffeeEnableLevel = 4;
    m.CoffeeCapacity = 30;
    m.CoffeeFill = 29;
    EXPECT_FALSE(m.GiveCoffee(280, 470)) << "one piece short";
    m.CoffeeFill = 30;
    ASSERT_TRUE(m.GiveCoffee(280, 470));
    EXPECT_TRUE(m.CupDragged);
    EXPECT_TRUE(m.GiveCoffee(600, 100)) << "dropped beside every customer";
    EXPECT_FALSE(m.CupDragged);
    EXPECT_EQ(m.CoffeeFill, 30);
    ASSERT_TRUE(m.GiveCoffee(280, 470));
    m.Persons.push_back(std::make_unique<Person>(0, 1));
    m.Persons[0]->mood = 95;
    m.HoverPerson = m.Persons[0].get();
    EXPECT_TRUE(m.GiveCoffee(50, 300));
    EXPECT_EQ(m.Persons[0]->targetMood, 100.0f);
    EXPECT_EQ(m.CoffeeFill, 0);
    EXPECT_EQ(host.Count(BoardSound::GiveCoffee), 1);
}

TEST_F(DishTest, MoneyAndGoals)
{
    m.Goal = 100;
    m.ExpertGoal = 150;
    // DayProfit never drops below 0. Crossing both goals with one amount plays only the expert
    // sound. On LevelKind 3, reaching 120 plays no main-goal sound. Going from 99 to 100 on a
    // normal day plays it once.
    m.AddMoney(-30);
    EXPECT_EQ(m.DayProfit, 0);
    m.AddMoney(200);
    EXPECT_EQ(host.Count(BoardSound::ExpertGoal), 1);
    EXPECT_EQ(host.Count(BoardSound::MainGoal), 0) << "one amount across both goals celebrates the higher";
    m.AddMoney(-200);
    m.LevelKind = 3;
    m.AddMoney(120);
    EXPECT_EQ(host.Count(BoardSound::MainGoal), 0);
    m.LevelKind = 0;
    m.DayProfit = 99;
    m.AddMoney(1);
    EXPECT_EQ(host.Count(BoardSound::MainGoal), 1);
}

// The goal picture is centred on the field: after the burst of its effect, or at once and longer when the particle
// manager has no room for the effect.
TEST_F(DishTest, GoalPictureIsCentredOnTheField)
{
    // The label's corner is the field centre minus half the image size, using whole-pixel halves
    // (Goal 201x75 gives 100 and 37). With room for the effect, the label waits 120 updates and
    // lives 50; when the particle manager is full, it shows at once and lives 170.
    const float cx = static_cast<float>(m.GridX + m.Columns * m.CellSize / 2);
    const float cy = static_cast<float>(m.GridY + m.Rows * m.CellSize / 2);
    const struct
    {
        int amount;
        bool full;
        BoardImage image;
        int life, delay;
    } cases[] = {{100, false, BoardImage::Goal, 50, 120},
                 {100, true, BoardImage::Goal, 170, 0},
                 {150, false, BoardImage::ExpertGoal, 50, 120},
                 {150, true, BoardImage::ExpertGoal, 170, 0}};
    for (const auto& c : cases)
    {
        m.Goal = 100;
        m.ExpertGoal = 150;
        m.DayProfit = 0;
        m.Labels.clear();
        f.effects.full = c.full;
        m.AddMoney(c.amount);
        ASSERT_EQ(m.Labels.size(), 1u);
        const FloatingLabel& l = *m.Labels[0];
        const BoardImageSize size = host.ImageSize(c.image);
        EXPECT_EQ(l.image, c.image);
        EXPECT_EQ(l.x, cx - static_cast<float>(size.width / 2)) << c.amount << (c.full ? " full" : "");
        EXPECT_EQ(l.y, cy - static_cast<float>(size.height / 2)) << c.amount << (c.full ? " full" : "");
        EXPECT_EQ(l.life, c.life) << c.amount << (c.full ? " full" : "");
        EXPECT_EQ(l.startDelay, c.delay) << c.amount << (c.full ? " full" : "");
    }
}

TEST_F(DishTest, ExtremeDataNeitherWrapsMoneyNorLeavesTheLamps)
{
    // Two adds of INT_MAX stay at INT_MAX. Charge upgrade values of -50 and 99 bring the charge to
    // 10 and 0 after StopAkkum.
    m.AddMoney(std::numeric_limits<int>::max());
    m.AddMoney(std::numeric_limits<int>::max());
    EXPECT_EQ(m.DayProfit, std::numeric_limits<int>::max());
    m.AkkumChargeUpgrades[0].intValue = -50;
    m.StopAkkum();
    EXPECT_EQ(m.AkkumCharge, 10);
    m.AkkumChargeUpgrades[0].intValue = 99;
    m.StopAkkum();
    EXPECT_EQ(m.AkkumCharge, 0);
}

TEST_F(DishTest, WishMarkerBoxIsHalfOpen)
{
    host.player.level = 10;
    m.FoodEnableLevel = 3;
    m.Persons.push_back(std::make_unique<Person>(0, 4));
    Person& p = *m.Persons[0];
    p.slotY = 400;
    p.wish = 1;
    const struct
    {
        int x, y;
        bool hit;
    } cases[] = {{m.WishItemX() - 17, 475, true},  {m.WishItemX() + 17, 509, true}, {m.WishItemX() + 18, 480, false},
                 {m.WishItemX() - 18, 480, false}, {m.WishItemX(), 474, false},     {m.WishItemX(), 510, false}};
    for (const auto& c : cases)
    {
        // The hand and the dishes are cleared before each click, so no case starts with something
        // carried or under way.
        p.wishUnderWay = false;
        m.HeldSlot = -1;
        m.DraggedDish = nullptr;
        m.Dishes.clear();
        EXPECT_EQ(m.ClickDish(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(DishTest, WishedSnackTakenFromStockOrCarriedToTheField)
{
    host.player.level = 10;
    m.FoodEnableLevel = 3;
    m.Persons.push_back(std::make_unique<Person>(0, 4));
    Person& p = *m.Persons[0];
    p.slotY = 400;
    p.wish = 0;
    m.StockCount[0] = 1;
    // With one snack 0 in stock, the click sends it straight away. After its flight the wish is
    // cleared, the food count is 1 and DayProfit is 5.
    ASSERT_TRUE(m.ClickDish(m.WishItemX(), 480));
    EXPECT_EQ(m.StockCount[0], 0);
    ASSERT_EQ(m.Dishes.size(), 1u);
    EXPECT_TRUE(m.Dishes[0]->sent);
    f.Step(m.Dishes[0]->moveFrames);
    EXPECT_EQ(p.wish, -1);
    EXPECT_EQ(m.FoodServedCount, 1);
    EXPECT_EQ(m.DayProfit, 5) << "the food price of the first row";
    p.wish = 2;
    host.mouseX = m.CellCenterX(1); // the 3x1 item then covers columns 0..2 of the top row
    host.mouseY = m.CellCenterY(7);
    // For wish 2 the click puts a 3x1 item in the hand from slot 2. A click at the mouse place
    // sets it on the burners, cooking for 150 updates with one PutPizza sound.
    ASSERT_TRUE(m.ClickDish(m.WishItemX(), 480));
    ASSERT_NE(m.DraggedDish, nullptr);
    EXPECT_EQ(m.HeldSlot, 2);
    EXPECT_EQ(m.DraggedDish->width, 3);
    ASSERT_TRUE(m.ClickDish(host.mouseX, host.mouseY));
    EXPECT_EQ(m.HeldSlot, -1);
    EXPECT_TRUE(m.Dishes.back()->cooking);
    EXPECT_EQ(m.Dishes.back()->cookLeft, 150);
    EXPECT_EQ(host.Count(BoardSound::PutPizza), 1);
}

// The tally counts each pizza and each snack a customer is handed once: the pay lifts the customer's snack again
// with the boxed pizza, and that is no second snack.
TEST_F(DishTest, ASnackHandedOverCountsOnceWhenItsCustomerPays)
{
    host.player.level = 10;
    m.FoodEnableLevel = 3;
    m.Persons.push_back(std::make_unique<Person>(0, 4));
    Person& p = *m.Persons[0];
    p.slotY = 400;
    p.wish = 0;
    m.StockCount[0] = 1;
    ASSERT_TRUE(m.ClickDish(m.WishItemX(), 480));
    f.Step(m.Dishes[0]->moveFrames);
    ASSERT_EQ(m.FoodServedCount, 1);
    // First the snack is handed over. Then a ready, packed pizza for the same customer follows,
    // with targetMood -1 so the mood does not delay payment.
    const int paidForSnack = m.DayProfit;
    Dish& pizza = DishAt(2, 2, 0, 7);
    pizza.customerId = 4;
    pizza.ready = true;
    pizza.packStep = 4;
    p.targetMood = -1.0f;
    m.DeliveryPending = true;
    // The customer has up to 60 steps to pay and 40 more for the box and snack to rise. The tally
    // then holds one snack and one pizza, and DayProfit has grown.
    for (int i = 0; i < 60 && !p.paid; ++i) f.Step();
    ASSERT_TRUE(p.paid);
    f.Step(40); // the pizza's box and the snack rise to the customer
    EXPECT_EQ(m.FoodServedCount, 2) << "one snack and one pizza";
    EXPECT_GT(m.DayProfit, paidForSnack);
}

} // namespace
} // namespace Zest::Testing
