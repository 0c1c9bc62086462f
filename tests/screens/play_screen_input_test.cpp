// The real play screen inside the game application, driven by mouse and key messages through the widget manager:
// what the hand carries is drawn where the mouse is, and the cursor follows what lies under it.
#include "WindowsTestSupport.h"

#include "game/screens/BoardScreen.h"

using namespace Zest;

namespace
{

constexpr int kKeySpace = 32;

class PlayScreenTest : public WindowsTest
{
protected:
    BoardScreen* screen = nullptr;
    BoardModel* model = nullptr;

    // A day with the coffee machine full and the snacks in stock slots, the map's last mouse position left far
    // from anything the test touches; no lesson comes up.
    void SetUp() override
    {
        WindowsTest::SetUp();
        app->StartWithPlayer("Ann", 6, 0);
        app->Player().noHints = true;
        app->Player().hintsShown.fill(1);
        auto real = std::make_unique<BoardScreen>(*app);
        screen = real.get();
        app->playScreen = std::move(real);
        app->Manager().RemoveWidget(app->titleWnd.get());
        app->boardInterface()->Resize(0, 0, 800, 600);
        app->Manager().AddWidget(app->board());
        app->Manager().AddWidget(app->boardInterface());
        app->FocusGameWidget();
        app->mouseX = 20, app->mouseY = 30;
        model = screen->board->model.get();
        model->LevelKind = 0;
        model->CoffeeEnableLevel = model->FoodEnableLevel = 1;
        model->CoffeeCapacity = model->CoffeeFill = 3;
        model->StockSlotPos[0][0] = 120, model->StockSlotPos[0][1] = 540;
        model->StockSlotSize[0][0] = 2, model->StockSlotSize[0][1] = 1;
    }

    // Where the board draws a picture (an empty rectangle when it does not).
    Rect DrawnAt(Image* picture)
    {
        for (const auto& c : DrawWidget(*app->board()))
            if (c.image == picture) return c.rect;
        return {};
    }
};

} // namespace

TEST_F(PlayScreenTest, TheCarriedCupIsDrawnUnderTheHandWhetherMovedOrDragged)
{
    ASSERT_NE(IMAGE_COFE_CUP, nullptr);
    const int w = IMAGE_COFE_CUP->GetWidth(), h = IMAGE_COFE_CUP->GetHeight();
    // The machine's picture is 10 x 10 at (270, 460).
    app->Manager().MouseMove(275, 465);
    EXPECT_EQ(app->mCursorId, CURSOR_HAND) << "the full machine can be clicked";
    app->Manager().MouseDown(275, 465, 1);
    ASSERT_TRUE(model->CupDragged);
    // Held button: the cup goes along with the drag.
    for (const auto& [x, y] : {std::pair{330, 400}, std::pair{480, 260}})
    {
        app->Manager().MouseMove(x, y);
        EXPECT_EQ(DrawnAt(IMAGE_COFE_CUP), Rect(x - w / 2, y - h / 2, w, h)) << "dragged to " << x << ", " << y;
    }
    app->Manager().MouseUp(480, 260, 1);
    // Button up: the cup stays on the hand and follows plain moves.
    for (const auto& [x, y] : {std::pair{600, 150}, std::pair{250, 300}})
    {
        app->Manager().MouseMove(x, y);
        EXPECT_EQ(DrawnAt(IMAGE_COFE_CUP), Rect(x - w / 2, y - h / 2, w, h)) << "moved to " << x << ", " << y;
    }
}

TEST_F(PlayScreenTest, ASnackTakenOrAPizzaPickedUpWithSpaceStartsUnderTheHand)
{
    // A click on the empty stock slot takes a snack: it is drawn at once where the click was.
    app->Manager().MouseMove(130, 550);
    EXPECT_EQ(app->mCursorId, CURSOR_HAND);
    app->Manager().MouseDown(130, 550, 1);
    ASSERT_NE(model->DraggedDish, nullptr);
    EXPECT_EQ(model->HeldSlot, 0);
    EXPECT_EQ(model->DraggedDish->x, 130.0f);
    EXPECT_EQ(model->DraggedDish->y, 550.0f);
    const int k = model->CellSize;
    const Rect snack = DrawnAt(IMAGE_FOOD1_BIG);
    EXPECT_EQ(snack.mX, 130 - model->DraggedDish->width * k / 2);
    EXPECT_EQ(snack.mY, 550 - model->DraggedDish->height * k / 2);
    app->Manager().MouseUp(130, 550, 1);

    // Space takes the first pizza off the shelf onto the hand where the mouse last was: after a move over the
    // field, or, on a day started from the keyboard, where the mouse rested when the field came on screen.
    for (const bool startFromKeyboard : {false, true})
    {
        SCOPED_TRACE(startFromKeyboard ? "day started from the keyboard" : "mouse moved over the field");
        if (startFromKeyboard)
        {
            app->Manager().RemoveWidget(app->boardInterface());
            app->Manager().MouseMove(470, 280);
            app->Manager().AddWidget(app->boardInterface());
            app->FocusGameWidget();
            screen->StartLevel();
            model->LevelKind = 0;
        }
        else
        {
            app->Manager().MouseMove(470, 280);
        }
        model->DraggedDish = nullptr;
        model->HeldSlot = -1;
        model->Dishes.clear();
        model->Dishes.push_back(std::make_unique<Dish>(0, 1));
        model->Dishes.back()->width = model->Dishes.back()->height = 2;
        app->Manager().KeyDown(kKeySpace);
        ASSERT_EQ(model->DraggedDish, model->Dishes.back().get());
        EXPECT_EQ(model->DraggedDish->x, 470.0f);
        EXPECT_EQ(model->DraggedDish->y, 280.0f);
        app->mouseX = 20, app->mouseY = 30;
    }
}

// The battery's lesson after its run comes due while a pizza is dragged: it waits for the hand, and the pizza let go
// where it does not fit flies back to its shelf before the lesson stops the field.
TEST_F(PlayScreenTest, ALessonDueDuringADragWaitsUntilThePizzaLetGoIsBackOnTheShelf)
{
    PlayerProfile& player = app->Player();
    player.noHints = false;
    player.hintsShown[16] = 0;
    model->AkkumEnableLevel = player.level;
    model->TimeLeft = 100;
    model->Dishes.push_back(std::make_unique<Dish>(0, 1));
    Dish& dish = *model->Dishes.back();
    dish.width = dish.height = 2;
    dish.shelfX = model->ShelfX;
    dish.SetPosition(*model, static_cast<float>(model->ShelfX), static_cast<float>(model->ShelfY));
    const float shelfX = dish.x, shelfY = dish.y;

    app->Manager().MouseMove(static_cast<int>(shelfX), static_cast<int>(shelfY));
    app->Manager().MouseDown(static_cast<int>(shelfX), static_cast<int>(shelfY), 1);
    ASSERT_EQ(model->DraggedDish, &dish);
    app->Manager().MouseMove(650, 120); // over no burner
    app->Step(60);
    EXPECT_EQ(model->HintId, -1) << "no lesson under a busy hand";
    app->Manager().MouseUp(650, 120, 1);
    ASSERT_EQ(model->DraggedDish, nullptr);
    ASSERT_TRUE(dish.IsSliding()) << "sent back to the shelf";
    int updates = 0;
    while (model->HintId == -1 && updates < 300) app->Step(1), ++updates;
    ASSERT_EQ(model->HintId, 16);
    EXPECT_FALSE(dish.IsSliding()) << "nothing hangs in mid-air over the stopped field";
    EXPECT_EQ(dish.x, shelfX);
    EXPECT_EQ(dish.y, shelfY);
    app->Step(20);
    EXPECT_EQ(dish.x, shelfX) << "and it stays on its shelf";
}
