// The shop: purchases over every device and recipe at their bounds, the money and saved profile after each, the
// enabling of its buttons, its slide, and what each page draws.
#include "WindowsTestSupport.h"

#include "game/core/ProfileFile.h"
#include "game/screens/UpgradeWnd.h"

using namespace Zest;

namespace
{

// Step k of a table costs 100 * k and is worth 10 * k.
std::vector<UpgradeRecord> Table(int records)
{
    // Each record is {name, price, value}; entry k is named "step" plus k, costs 100 * k and is
    // worth 10 * k. Table(9) therefore ends at record 8, priced 800 and worth 80, and entry 0 is
    // free and worth 0.
    std::vector<UpgradeRecord> table(static_cast<size_t>(records));
    for (int k = 0; k < records; ++k) table[static_cast<size_t>(k)] = {"step" + std::to_string(k), 100 * k, 10 * k};
    return table;
}

// Gives every shop page tables of known length, so each counter's maximum is one less than its
// table's size. It also rebuilds eight dish types with known sizes and prices. The player starts
// at level 12 with no money, so every purchase depends on the money each case sets.
class ShopTest : public WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        app->StartWithPlayer("Ann", 12, 0);
        BoardModel& m = *app->model;
        // Three plate records give a maximum of 2, nine coffee records 8, six Akkum records 5 and
        // eleven food records 10. The cases, the level texts and the lamp counts below rely on
        // these maxima.
        m.PlateUpgrades = Table(3);
        m.CoffeeCapacityUpgrades = Table(9);
        m.CoffeeSweetnessUpgrades = Table(9);
        m.AkkumChargeUpgrades = Table(6);
        m.AkkumWorkTimeUpgrades = Table(6);
        m.FoodPriceUpgrades = Table(11);
        m.FoodTasteUpgrades = Table(11);
        m.DishTypes.clear();
        // Dish r is (2 + r % 4) by (2 + r / 2 % 4), with price 300 * r and fourth field 20 + r.
        // For r = 5 that is 3 by 4 (5 / 2 = 2, plus 2) at 1500. Only dish 3 is checked, and the
        // next line pins it.
        for (int r = 0; r < 8; ++r) m.DishTypes.push_back({2 + r % 4, 2 + r / 2 % 4, 300 * r, 20 + r, 100, ""});
        // Recipe 3 becomes a 3 x 3 dish at 900. Its fourth field, 40, is the figure the recipe
        // page prints after text 131.
        m.DishTypes[3] = {3, 3, 900, 40, 100, ""};
        // Every pizza picture becomes a 98 x 98 recording image, so a recipe page has an image to
        // draw and its draw calls can be inspected.
        for (auto& picture : m.PizzaImages) picture = std::make_unique<WidgetTest::RecordingImage>(98, 98);
    }
    UpgradeWnd* Open(int mode)
    {
        // The page shown is chosen by mode: kCoffee, kFood, kAkkum, kPlate, or kRecipe0 plus a
        // recipe index. The window returned is the one registered under DIALOG_SHOP.
        app->windows->OpenShop(mode);
        return app->Dialog<UpgradeWnd>(DIALOG_SHOP);
    }
    void CloseShop()
    {
        // The closed shop goes through the deferred-delete pass at once, so each pass of a loop
        // that calls Open starts with a new shop.
        app->CloseDialog(DIALOG_SHOP);
        app->ProcessDeferredDeletes();
    }
    // The profile as players.dat now holds it.
    PlayerProfile Saved()
    {
        // Reads players.dat back through the game's own decoder. A failed decode or an empty list
        // yields a default profile, so the field comparisons fail instead of dereferencing
        // nothing. The first entry is taken because the only player is the one SetUp starts.
        Buffer buffer;
        const std::string bytes = PlayersFile();
        buffer.SetData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        int32_t current = -1;
        PlayerList list;
        if (!DecodePlayers(buffer, current, list) || list.empty()) return PlayerProfile{};
        return *list[0];
    }
};

} // namespace

// Each case sets one counter and the money, saves, opens the page, presses one button, then checks
// the counter, money, closing flag and sounds. Prices follow Table, so going from step L to L + 1
// costs 100 * (L + 1); for example, coffee speed 7 to 8 costs 800 and leaves 4200 of 5000.
TEST_F(ShopTest, PurchasesAtTheirBoundsChangeMoneyStepAndSavedProfileOnce)
{
    using P = PlayerProfile;
    const struct
    {
        int mode, button;
        int upgrade; // counter the button buys, -1 a recipe
        int level;   // the counter's step (or: the recipe is owned when 1)
        int money;
        int wantLevel, wantMoney;
        bool wantClosing, wantBuySound;
    } cases[] = {
        // Coffee: the buy button raises sweetness, the second one the speed (nine records, maximum 8).
        {UpgradeWnd::kCoffee, 0, P::UpgradeCoffeeSweetness, 0, 100, 1, 0, false, true},     // money == price
        {UpgradeWnd::kCoffee, 0, P::UpgradeCoffeeSweetness, 0, 99, 0, 99, false, false},    // cannot afford
        {UpgradeWnd::kCoffee, 1, P::UpgradeCoffeeCapacity, 7, 5000, 8, 4200, false, true},  // last step
        {UpgradeWnd::kCoffee, 1, P::UpgradeCoffeeCapacity, 8, 5000, 8, 5000, false, false}, // maximum reached
        {UpgradeWnd::kFood, 0, P::UpgradeFoodPrice, 9, 1000, 10, 0, false, true},
        {UpgradeWnd::kFood, 1, P::UpgradeFoodTaste, 10, 9999, 10, 9999, false, false},
        {UpgradeWnd::kAkkum, 0, P::UpgradeAkkumCharge, 4, 500, 5, 0, false, true},
        {UpgradeWnd::kAkkum, 1, P::UpgradeAkkumWorkTime, 5, 9999, 5, 9999, false, false},
        {UpgradeWnd::kAkkum, 1, P::UpgradeAkkumWorkTime, 2, 299, 2, 299, false, false},
        // Plate: a purchase also closes the shop; the second button only closes it.
        {UpgradeWnd::kPlate, 0, P::UpgradePlate, 1, 200, 2, 0, true, true},
        {UpgradeWnd::kPlate, 0, P::UpgradePlate, 2, 9999, 2, 9999, false, false},
        {UpgradeWnd::kPlate, 1, P::UpgradePlate, 0, 9999, 0, 9999, true, false},
        // Damaged steps count as the maximum: nothing to buy, nothing read past the table.
        {UpgradeWnd::kCoffee, 0, P::UpgradeCoffeeSweetness, 9, 9999, 9, 9999, false, false},
        {UpgradeWnd::kFood, 1, P::UpgradeFoodTaste, -3, 9999, -3, 9999, false, false},
        // Recipes: recipe 3 costs 900.
        {UpgradeWnd::kRecipe0 + 3, 0, -1, 0, 900, 1, 0, true, true},
        {UpgradeWnd::kRecipe0 + 3, 0, -1, 0, 899, 0, 899, false, false},
        {UpgradeWnd::kRecipe0 + 3, 0, -1, 1, 5000, 1, 5000, false, false}, // already owned
        {UpgradeWnd::kRecipe0 + 3, 1, -1, 0, 5000, 0, 5000, true, false},
        // Page 4 is never opened and sells nothing.
        {UpgradeWnd::kRecipe0, 0, -1, 0, 5000, 0, 5000, false, false},
    };
    for (const auto& c : cases)
    {
        PlayerProfile& p = app->Player();
        p.upgrades.fill(0);
        p.recipes = {1, 0, 0, 0, 0, 0, 0, 0};
        p.money = c.money;
        // Binds to the upgrade counter the case names, or to recipe 3 when upgrade is -1, so one
        // set of checks covers devices and recipes. Negative and past-maximum levels are written
        // here unchanged to stand for damaged steps.
        int32_t& counter = c.upgrade >= 0 ? p.upgrades[static_cast<size_t>(c.upgrade)] : p.recipes[3];
        counter = c.level;
        // Saving first and keeping the file's bytes lets refused cases prove that nothing was
        // written, and purchases that the new state was.
        app->SavePlayers();
        const std::string before = PlayersFile();
        UpgradeWnd* shop = Open(c.mode);
        // Forty-two updates finish the slide in before anything is pressed; the dimming test below
        // reaches full shade at 42. Clearing the samples afterwards leaves only the button's own
        // sounds to count.
        app->Step(42);
        app->samples.clear();
        ButtonWidget* button = c.button == 0 ? shop->buyButton.get() : shop->secondButton.get();
        // Calls the window's handler directly instead of clicking, so no mouse click sound can
        // arise. The click count of 0 below therefore shows the shop itself plays nothing but the
        // buy sound.
        shop->ButtonReleased(button->id);
        const std::string label = "mode " + std::to_string(c.mode) + " button " + std::to_string(c.button) + " level " +
                                  std::to_string(c.level) + " money " + std::to_string(c.money);
        EXPECT_EQ(counter, c.wantLevel) << label;
        EXPECT_EQ(p.money, c.wantMoney) << label;
        EXPECT_EQ(shop->closing, c.wantClosing) << label;
        EXPECT_EQ(app->Count(buy), c.wantBuySound ? 1 : 0) << label;
        EXPECT_EQ(app->Count(click), 0) << label; // buying is heard as the purchase alone
        if (c.wantBuySound)
        {
            // After a purchase the saved money, counters and recipes equal the in-memory ones, so
            // each purchase writes the profile at once.
            const PlayerProfile saved = Saved();
            EXPECT_EQ(saved.money, c.wantMoney) << label;
            EXPECT_EQ(saved.upgrades, p.upgrades) << label;
            EXPECT_EQ(saved.recipes, p.recipes) << label;
        }
        else
        {
            // Refusals, maxima, damaged steps and the plate's close-only button all leave
            // players.dat byte for byte as it was.
            EXPECT_EQ(PlayersFile(), before) << label; // nothing bought, nothing written
        }
        CloseShop();
    }
}

// With 900 money and sweetness at 7, the last sweetness step costs 800 and leaves 100. That is
// exactly the price of capacity step 1, after which 0 money disables that button too.
TEST_F(ShopTest, ButtonsFollowMoneyAndMaximumPerCounter)
{
    PlayerProfile& p = app->Player();
    p.money = 900;
    p.upgrades[PlayerProfile::UpgradeCoffeeSweetness] = 7;
    UpgradeWnd* shop = Open(UpgradeWnd::kCoffee);
    EXPECT_FALSE(shop->buyButton->disabled);
    EXPECT_FALSE(shop->secondButton->disabled);
    EXPECT_EQ(shop->buyButton->GetRect(), Rect(470, 194, 130, 40));
    shop->ButtonReleased(UpgradeWnd::kBuyId); // the last sweetness step: 800
    EXPECT_TRUE(shop->buyButton->disabled);
    EXPECT_FALSE(shop->secondButton->disabled); // 100 left buys speed step 1
    shop->ButtonReleased(UpgradeWnd::kSecondId);
    EXPECT_TRUE(shop->secondButton->disabled);
    EXPECT_EQ(p.money, 0);
    EXPECT_FALSE(shop->closing); // device pages stay open
    CloseShop();

    shop = Open(UpgradeWnd::kFood);
    // Every device page's buttons end at x 600, where the lines that part the rows end.
    EXPECT_EQ(shop->buyButton->GetRect(), Rect(470, 194, 130, 40));
    EXPECT_EQ(shop->secondButton->GetRect(), Rect(470, 319, 130, 40));
    CloseShop();

    // A recipe whose dish type is missing cannot be bought, whatever the money.
    p.money = 100000;
    // Only five dish types remain, so recipe 6 has none. Its buy button is disabled even with
    // 100000 money, and pressing it spends nothing.
    app->model->DishTypes.resize(5);
    shop = Open(UpgradeWnd::kRecipe0 + 6);
    EXPECT_TRUE(shop->buyButton->disabled);
    EXPECT_FALSE(shop->secondButton->disabled);
    // The recipe page hides its close box and centres its 130-wide buy button on x 320, lower down
    // at y 420.
    EXPECT_FALSE(shop->closeButton->visible);
    EXPECT_EQ(shop->buyButton->GetRect(), Rect(320 - 65, 420, 130, 40));
    EXPECT_EQ(shop->buyButton->label, "text130");
    EXPECT_EQ(shop->secondButton->label, "text39");
    shop->ButtonReleased(UpgradeWnd::kBuyId);
    EXPECT_EQ(p.money, 100000);
    // Drawing must still succeed when the dish for the page's recipe is absent.
    DrawWidget(*shop); // the page draws without its dish
}

// Five thousand money would buy the first coffee step, so an unchanged balance after pressing buy
// shows that a sinking shop refuses sales.
TEST_F(ShopTest, EscapeAndCloseSinkTheShopAndNothingIsSoldWhileItSinks)
{
    app->Player().money = 5000;
    UpgradeWnd* shop = Open(UpgradeWnd::kCoffee);
    EXPECT_EQ(app->Manager().focusWidget, shop);
    app->Step(10);
    const int y = shop->y;
    // Escape (key 27) after ten updates reverses the slide midway. The very next update moves the
    // shop down 12 pixels, the same step it rises by.
    app->Manager().KeyDown(27);
    app->Step(1);
    EXPECT_EQ(shop->y, y + 12); // the motion turns back at once
    shop->ButtonReleased(UpgradeWnd::kBuyId);
    EXPECT_EQ(app->Player().money, 5000);
    // StepUntilClosed returns -1 when the shop never closes, so any other count means it left.
    EXPECT_NE(app->StepUntilClosed(DIALOG_SHOP), -1);
    app->ProcessDeferredDeletes();

    shop = Open(UpgradeWnd::kAkkum);
    app->Step(42);
    // Clicking the close box plays one click sound. A shop that rose for 42 updates then takes 42
    // to sink out.
    app->Click(shop->closeButton.get());
    EXPECT_TRUE(shop->closing);
    EXPECT_EQ(app->Count(click), 1);
    EXPECT_EQ(app->StepUntilClosed(DIALOG_SHOP), 42);
}

namespace
{

// Records one page's draw calls and drawn text, so both can be inspected after the shop has
// already been closed.
class ShopDrawingTest : public ShopTest
{
protected:
    std::vector<WidgetTest::DrawCall> calls;
    int CountImage(Image* image, int alpha = -1)
    {
        // Counts draw calls of one image. A negative alpha counts every call; any other value
        // counts only calls drawn with that alpha.
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const auto& c)
                                              { return c.image == image && (alpha < 0 || c.color.mAlpha == alpha); }));
    }
    void DrawPage(int mode)
    {
        UpgradeWnd* shop = Open(mode);
        app->Step(42);
        // ClearDrawn empties the text log, so Drawn, FindText and DrewText afterwards see only
        // this page. The calls and texts stay available after CloseShop.
        ClearDrawn();
        calls = DrawWidget(*shop);
        CloseShop();
    }
    // The lines that say what the next step brings (text 166), drawn as the prices are.
    std::vector<WidgetTest::FixedFont::Text> NextSteps()
    {
        std::vector<WidgetTest::FixedFont::Text> found;
        for (const auto& t : Drawn("FONT_DEFAULT_BLUE"))
            if (t.text.rfind("text166", 0) == 0) found.push_back(t);
        return found;
    }
};

} // namespace

// Sweetness at 3 of 8 lights 3 smile lamps, leaves 5 dark, and shows value 10 * 3 = 30. Capacity
// at 8 is full, so only sweetness shows a next price, 100 * 4 = 400, and next value 40.
TEST_F(ShopDrawingTest, DevicePagesShowStepsLampsAndNextPricesBelowTheMaximum)
{
    PlayerProfile& p = app->Player();
    p.money = 1234;
    p.upgrades[PlayerProfile::UpgradeCoffeeSweetness] = 3;
    p.upgrades[PlayerProfile::UpgradeCoffeeCapacity] = 8;
    DrawPage(UpgradeWnd::kCoffee);
    EXPECT_EQ(CountImage(IMAGE_SMILE_ON), 3);
    EXPECT_EQ(CountImage(IMAGE_SMILE_OFF), 5);
    EXPECT_EQ(CountImage(IMAGE_TIME_ON), 8); // speed at its maximum: every lamp lit
    EXPECT_EQ(CountImage(IMAGE_TIME_OFF), 0);
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text61 (3/8)"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text66 30%"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text67 80"));
    // Next step of sweetness only: its price at y 255 (coffee), centred on the button.
    const auto* price = FindText("FONT_DEFAULT_BLUE", "text68 text65400");
    ASSERT_NE(price, nullptr);
    // Prices are drawn at the page's y plus their offset. The shop rests at y 100, so the coffee
    // price sits at 355.
    EXPECT_EQ(price->y, 100 + 255);
    EXPECT_TRUE(DrewText("FONT_DEFAULT_BLUE", "text166 40%"));
    EXPECT_EQ(NextSteps().size(), 1u);
    int prices = 0;
    for (const auto& t : Drawn("FONT_DEFAULT_BLUE")) prices += t.text.rfind("text68", 0) == 0;
    EXPECT_EQ(prices, 1);
    const auto* money = FindText("FONT_DEFAULT", "text64 text651234");
    ASSERT_NE(money, nullptr);
    // The money line is centred on the buy button's middle, x 80 + 470 + 65 = 615. Its 17
    // characters of 7 pixels make 119, so it starts 59 to the left, at 556.
    EXPECT_EQ(money->x, 80 + 470 + 65 - 17 * 7 / 2);

    // Akkum charge at step 1 shows a next price of 100 * 2 = 200 and a current value of 10 * 1 =
    // 10. The price is drawn at offset 257, not the coffee page's 255.
    p.upgrades[PlayerProfile::UpgradeAkkumCharge] = 1;
    DrawPage(UpgradeWnd::kAkkum);
    price = FindText("FONT_DEFAULT_BLUE", "text68 text65200");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->y, 100 + 257);
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text73 10"));

    // Food price at step 2 shows value 20 and the next step's 30, each behind the same text 65
    // prefix that the money and prices carry. Taste at 0 shows 0%.
    p.upgrades[PlayerProfile::UpgradeFoodPrice] = 2;
    DrawPage(UpgradeWnd::kFood);
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text78 text6520"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text79 0%"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT_BLUE", "text166 text6530"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text76 (2/10)"));
}

// Each device row is tried one below, at and past its maximum. The row's button is disabled
// exactly at or past the top, the other row's button never is, and both the level text and the lit
// lamps are clamped to the maximum.
TEST_F(ShopDrawingTest, EveryDeviceRowAtAndPastItsTopStepOffersNoFurtherStep)
{
    using P = PlayerProfile;
    const struct
    {
        int mode, row, upgrade, max, levelText;
        Image** lampOn;
    } rows[] = {
        {UpgradeWnd::kCoffee, 0, P::UpgradeCoffeeSweetness, 8, 61, &IMAGE_SMILE_ON},
        {UpgradeWnd::kCoffee, 1, P::UpgradeCoffeeCapacity, 8, 62, &IMAGE_TIME_ON},
        {UpgradeWnd::kAkkum, 0, P::UpgradeAkkumCharge, 5, 71, &IMAGE_LIGHT_ON},
        {UpgradeWnd::kAkkum, 1, P::UpgradeAkkumWorkTime, 5, 72, &IMAGE_TIME_ON},
        {UpgradeWnd::kFood, 0, P::UpgradeFoodPrice, 10, 76, &IMAGE_MONEY_ON},
        {UpgradeWnd::kFood, 1, P::UpgradeFoodTaste, 10, 77, &IMAGE_SMILE_ON},
    };
    for (const auto& r : rows)
    {
        // One below the top, the top, and a stored step past it (an edited or older player file).
        for (const int stored : {r.max - 1, r.max, r.max + 1})
        {
            SCOPED_TRACE("mode " + std::to_string(r.mode) + " row " + std::to_string(r.row) + " stored " +
                         std::to_string(stored));
            PlayerProfile& p = app->Player();
            p.upgrades.fill(0);
            p.money = 100000;
            p.upgrades[static_cast<size_t>(r.upgrade)] = stored;
            const bool top = stored >= r.max;
            // A stored value past the maximum is shown as the maximum. For example, Akkum charge
            // stored as 6 reads (5/5), with five lamps lit.
            const int shown = std::min(stored, r.max);
            UpgradeWnd* shop = Open(r.mode);
            ButtonWidget* button = r.row == 0 ? shop->buyButton.get() : shop->secondButton.get();
            ButtonWidget* other = r.row == 0 ? shop->secondButton.get() : shop->buyButton.get();
            EXPECT_EQ(button->disabled, top);
            EXPECT_FALSE(other->disabled);
            // The button state comes from this open. The drawing comes from a second open, through
            // DrawPage.
            CloseShop();
            DrawPage(r.mode);
            EXPECT_TRUE(DrewText("FONT_DEFAULT", "text" + std::to_string(r.levelText) + " (" + std::to_string(shown) +
                                                     "/" + std::to_string(r.max) + ")"));
            // The other row is at step 0 and always has a next step: one line each of price and value.
            int prices = 0;
            for (const auto& t : Drawn("FONT_DEFAULT_BLUE")) prices += t.text.rfind("text68", 0) == 0;
            // Below the top, both rows offer a next step: two price lines and two value lines. At
            // or past it, only the other row's lines remain.
            EXPECT_EQ(prices, top ? 1 : 2);
            const auto values = NextSteps();
            ASSERT_EQ(values.size(), top ? 1u : 2u);
            if (top)
            {
                // Row 0's next-step line is drawn at y offset 187 and row 1's at 310. The
                // remaining line's position therefore shows it belongs to the other row.
                EXPECT_EQ(values[0].y, 100 + (r.row == 0 ? 310 : 187)); // the other row's
            }
            EXPECT_EQ(CountImage(*r.lampOn), shown);
        }
    }
}

// Plate at 2 is its maximum, and money is 0. The page shows the current value 20 over 8 and the
// money, with no next step and no 300 price. At step 1 the next step costs 200 and is worth 20.
TEST_F(ShopDrawingTest, PlateAtItsMaximumShowsOnlyValueAndMoney)
{
    app->Player().upgrades[PlayerProfile::UpgradePlate] = 2;
    DrawPage(UpgradeWnd::kPlate);
    EXPECT_TRUE(DrewText("FONT_DEFAULT_BLUE", "text138 20/8"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT", "text64 text650"));
    EXPECT_TRUE(NextSteps().empty());
    EXPECT_FALSE(DrewText("FONT_DEFAULT_BLUE", "text68 text65300"));
    app->Player().upgrades[PlayerProfile::UpgradePlate] = 1;
    DrawPage(UpgradeWnd::kPlate);
    EXPECT_TRUE(DrewText("FONT_DEFAULT_BLUE", "text68 text65200"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT_BLUE", "text166 20/8"));
}

TEST_F(ShopDrawingTest, RecipePageSetsThePizzaOnItsBurnersWithTheDishFigures)
{
    app->Player().money = 50;
    DrawPage(UpgradeWnd::kRecipe0 + 3); // a 3 x 3 dish
    // Nine burners under the 3 x 3 pizza use the ONON image, and sixteen others are drawn at alpha
    // 100.
    EXPECT_EQ(CountImage(IMAGE_BURNER_ONON), 9);
    EXPECT_EQ(CountImage(IMAGE_BURNER_ON, 100), 16);
    EXPECT_TRUE(DrewText("FONT_TEST", "text92"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT_BLUE", "text97 3/3"));
    EXPECT_TRUE(DrewText("FONT_DEFAULT_BLUE", "text131 text6540"));
    const auto* cost = FindText("FONT_DEFAULT_BLUE", "text68 text65900");
    ASSERT_NE(cost, nullptr);
    // The cost is right-aligned at x 80 + 640 / 3 = 293. Its 16 characters of 7 pixels make 112,
    // so it starts at 181.
    EXPECT_EQ(cost->x, 80 + 640 / 3 - 16 * 7); // right-aligned at a third of the width
}

// The full-screen shade follows the shop's rise from y 600 to 100 at 12 per update. After 21
// updates the shop is at 348, still 248 short of its rest, so alpha is 200 * (1 - 248 / 500),
// truncated to 100. After 42 updates it is full at 200.
TEST_F(ShopDrawingTest, DimmingFollowsTheSlide)
{
    UpgradeWnd* shop = Open(UpgradeWnd::kCoffee);
    auto alpha = [&]
    {
        for (const auto& c : DrawWidget(*shop))
            if (c.op == "fill" && c.rect == Rect(0, 0, 800, 600)) return c.color.mAlpha;
        return 0;
    };
    EXPECT_EQ(alpha(), 0);
    app->Step(21);
    EXPECT_EQ(alpha(), static_cast<int>(200.0f * (1.0f - 248.0f / 500.0f)));
    app->Step(21);
    EXPECT_EQ(alpha(), 200);
}
