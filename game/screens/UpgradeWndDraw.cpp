// The shop's pages: device steps with their lamps and prices, the plate, and a recipe's pizza on its burners.
#include "UpgradeWnd.h"

#include "GameApp.h"
#include "game/board/BoardModel.h"
#include "game/core/GameResources.h"
#include "game/core/TextIds.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>

namespace Zest
{

namespace
{

// Every text on the shop pages is drawn in this colour.
const Color kWhite(255, 255, 255, 255);

// How a device page shows its two rows.
struct DevicePage
{
    // These point at the resource variables, so each draw reads the image loaded at that moment,
    // or null if none has loaded.
    Image** picture;
    int pictureX, pictureY;
    // These are text ids: the page's subtitle, each row's level caption and each row's value
    // caption.
    int subtitle;
    int levelText[2];
    // This is the number of lamps per row, and also the count in the step caption's (n/count).
    int lampCount;
    // Per row, the lamp picture for a step already reached and the one for a step not yet reached.
    Image** lampsOn[2];
    Image** lampsOff[2];
    int valueText[2];
    // How a value reads: 0 plain, 1 followed by "%", 2 after the money sign.
    int valueStyle[2];
    // The y of the first row's price; the second row's price is fixed at 382.
    int nextPriceY;
};

// Coffee has eight lamps a row, with its first value in percent and its second plain.
const DevicePage kCoffeePage = {&IMAGE_COFE_MAC,
                                65,
                                30,
                                69,
                                {61, 62},
                                8,
                                {&IMAGE_SMILE_ON, &IMAGE_TIME_ON},
                                {&IMAGE_SMILE_OFF, &IMAGE_TIME_OFF},
                                {66, 67},
                                {1, 0},
                                255};
// Akkum has five lamps a row, with both values plain.
const DevicePage kAkkumPage = {
    &IMAGE_AKKUM, 75,     55, 70, {71, 72}, 5, {&IMAGE_LIGHT_ON, &IMAGE_TIME_ON}, {&IMAGE_LIGHT_OFF, &IMAGE_TIME_OFF},
    {73, 74},     {0, 0}, 257};
// Food has ten lamps a row, with its first value as money and its second in percent.
const DevicePage kFoodPage = {&IMAGE_PLATE_FOOD,
                              75,
                              70,
                              75,
                              {76, 77},
                              10,
                              {&IMAGE_MONEY_ON, &IMAGE_SMILE_ON},
                              {&IMAGE_MONEY_OFF, &IMAGE_SMILE_OFF},
                              {78, 79},
                              {2, 1},
                              257};

// Example: value 25 in style 1 reads "25%"; any style other than 1 or 2 gives the bare number.
std::string Styled(const std::string& sign, int value, int style)
{
    if (style == 1) return std::to_string(value) + "%";
    if (style == 2) return MoneyText(sign, value);
    return std::to_string(value);
}

} // namespace

void UpgradeWnd::Draw(Graphics* g)
{
    g->ClearClipRect();
    // A zero or negative height is taken as 1, so the division below is never by zero.
    const int h = height > 0 ? height : 1;
    // The screen behind darkens as the panel rises: alpha = 200 * (1 - (y + h - 600) / h). With h
    // 400, the panel at y 600, just under the screen, gives 0; at y 200, with its bottom on the
    // screen's bottom, it gives 200.
    const int alpha = static_cast<int>(200.0f * (1.0f - static_cast<float>(y + h - 600) / static_cast<float>(h)));
    g->SetColor(Color(0, 0, 0, alpha));
    // In panel coordinates (-x, -y) is the screen's corner, so the whole 800 by 600 screen is
    // shaded before the panel itself is drawn over it.
    g->FillRect(-x, -y, 800, 600);
    Dialog::Draw(g);
    // Mode 4 matches none of these branches and shows only the dialog itself.
    if (mode == kCoffee || mode == kAkkum || mode == kFood)
        DrawDevicePage(g);
    else if (mode == kPlate)
        DrawPlatePage(g);
    else if (mode > kRecipe0)
        DrawRecipes(g);
}

void UpgradeWnd::DrawDevicePage(Graphics* g)
{
    // Any mode other than coffee or Akkum takes the food layout; Draw calls this only for the
    // three device pages.
    const DevicePage& page = mode == kCoffee ? kCoffeePage : mode == kAkkum ? kAkkumPage : kFoodPage;
    const int w = ImageWidth(IMAGE_MONITOR), bw = ImageWidth(IMAGE_SMBUTTON);
    // This is the centre of the Upgrade buttons, which end at x 600, so the money, price and
    // next-step texts stand centred over that column.
    const int cx = kDeviceButtonRight - bw / 2;
    const std::string& sign = app->Text(TXT_MONEY_SIGN);
    const PlayerProfile* player = app->CurrentPlayer();

    if (*page.picture) g->DrawImage(*page.picture, page.pictureX, page.pictureY);
    DrawJustifiedString(g, FONT_BUTTON_SMALL, w / 2, 80, app->Text(TXT_UPGRADE), 0, kWhite);
    DrawJustifiedString(g, FONT_DEFAULT_BLUE, w / 2, 100, app->Text(page.subtitle), 0, kWhite);
    if (IMAGE_LINE_BLUE)
    {
        g->DrawImage(IMAGE_LINE_BLUE, 40, 155);
        g->DrawImage(IMAGE_LINE_BLUE, 40, 280);
    }
    DrawJustifiedString(g, FONT_DEFAULT, cx, 152,
                        app->Text(TXT_MONEY) + " " + MoneyText(sign, player ? player->money : 0), 0, kWhite);

    const int upgrades[2] = {BuyUpgrade(), SecondUpgrade()};
    static const int kRowTop[2] = {187, 312};
    static const int kLampY[2] = {195, 320};
    static const int kValueY[2] = {257, 382};
    static const int kNextValueY[2] = {187, 310};
    // Row 0 shows the page's first counter and row 1 its second, each with its own lamps and texts
    // at the y values above.
    for (int row = 0; row < 2; ++row)
    {
        const int u = upgrades[row];
        const std::vector<UpgradeRecord>& table = Table(u);
        const int n = Level(u);
        const int max = MaxLevel(u);
        // Without a table (no play model) the step reads 0.
        DrawJustifiedString(g, FONT_DEFAULT, 80, kRowTop[row],
                            app->Text(page.levelText[row]) + " (" + std::to_string(std::max(n, 0)) + "/" +
                                std::to_string(page.lampCount) + ")",
                            -1, kWhite);
        Image* on = *page.lampsOn[row];
        Image* off = *page.lampsOff[row];
        const int lampW = ImageWidth(on ? on : off);
        // Lamp i is lit once the step has reached i: at step 3 of 8, lamps 1 to 3 are lit and 4 to
        // 8 are dark. Each lamp sits one lamp width plus one pixel right of the last, starting at
        // x 60.
        for (int i = 1; i <= page.lampCount; ++i)
        {
            Image* lamp = n >= i ? on : off;
            if (lamp) g->DrawImage(lamp, 60 + (lampW + 1) * (i - 1), kLampY[row]);
        }
        // The current value comes from the current step's record and is left out when the step
        // lies outside the table, as it does when there is no table.
        if (n >= 0 && n < static_cast<int>(table.size()))
            DrawJustifiedString(g, FONT_DEFAULT, 65, kValueY[row],
                                app->Text(page.valueText[row]) + " " +
                                    Styled(sign, table[static_cast<size_t>(n)].intValue, page.valueStyle[row]),
                                -1, kWhite);
        // Price and effect of the next step, only while there is one.
        if (n < 0 || n >= max) continue;
        const UpgradeRecord& next = table[static_cast<size_t>(n + 1)];
        // The first row's price sits at the page's own height, the second row's at 382.
        DrawJustifiedString(g, FONT_DEFAULT_BLUE, cx, row == 0 ? page.nextPriceY : 382,
                            app->Text(TXT_PRICE) + " " + MoneyText(sign, next.price), 0, kWhite);
        DrawJustifiedString(g, FONT_DEFAULT_BLUE, cx, kNextValueY[row],
                            app->Text(TXT_NEXT_STEP) + " " + Styled(sign, next.intValue, page.valueStyle[row]), 0,
                            kWhite);
    }
}

void UpgradeWnd::DrawPlatePage(Graphics* g)
{
    const int w = ImageWidth(IMAGE_MONITOR);
    const int u = PlayerProfile::UpgradePlate;
    const std::vector<UpgradeRecord>& table = Table(u);
    const int n = Level(u);
    const std::string& sign = app->Text(TXT_MONEY_SIGN);
    const PlayerProfile* player = app->CurrentPlayer();
    // The plate picture is centred across the panel at y 160.
    if (IMAGE_PLATE) g->DrawImage(IMAGE_PLATE, w / 2 - IMAGE_PLATE->GetWidth() / 2, 160);
    DrawJustifiedString(g, FONT_BUTTON_SMALL, w / 2, 80, app->Text(TXT_UPGRADE), 0, kWhite);
    DrawJustifiedString(g, FONT_DEFAULT_BLUE, w / 2, 100, app->Text(TXT_BIGGER_OVEN_PLATE_GIVES), 0, kWhite);
    // This is true while a further step exists, and it guards both texts that read record n+1.
    const bool below = n >= 0 && n < MaxLevel(u);
    if (below)
        DrawJustifiedString(g, FONT_DEFAULT_BLUE, w / 2, 300,
                            app->Text(TXT_PRICE) + " " + MoneyText(sign, table[static_cast<size_t>(n + 1)].price), 0,
                            kWhite);
    // The current size reads as the step's value over 8, for example "5/8".
    if (n >= 0 && n < static_cast<int>(table.size()))
        DrawJustifiedString(g, FONT_DEFAULT_BLUE, w / 2, 330,
                            app->Text(TXT_PLATE_SIZE_COLUMNS_ROWS) + " " +
                                std::to_string(table[static_cast<size_t>(n)].intValue) + "/8",
                            0, kWhite);
    if (below)
        DrawJustifiedString(g, FONT_DEFAULT_BLUE, w / 2, 350,
                            app->Text(TXT_NEXT_STEP) + " " +
                                std::to_string(table[static_cast<size_t>(n + 1)].intValue) + "/8",
                            0, kWhite);
    DrawJustifiedString(g, FONT_DEFAULT, w / 2, 400,
                        app->Text(TXT_MONEY) + " " + MoneyText(sign, player ? player->money : 0), 0, kWhite);
}

UpgradeWnd::BurnerGrid UpgradeWnd::RecipeBurners(const DishType& dish) const
{
    // The pizza on its burners with a ring of cold ones around, in the middle of the room between the recipe's
    // name and the Buy button; a large pizza is drawn smaller where the room is not enough for its ring.
    const int across = dish.sizeX + 2, down = dish.sizeY + 2;
    // Cells are as large as the room's height allows for the pizza plus its ring, capped at 49,
    // the size at which pictures are drawn unscaled. The room is 410 - 116 = 294 high: a dish 5
    // deep needs 7 rows, giving 294 / 7 = 42; one 4 deep needs 6 rows, giving 49.
    const int cell = std::max(1, std::min(49, (kBurnersBottom - kBurnersTop) / std::max(down, 1)));
    const int w = ImageWidth(IMAGE_MONITOR);
    // The grid is centred across the panel and on the room's middle, y 263. With 7 rows of 42, it
    // starts at 263 - 147 = 116.
    return {cell, w / 2 - across * cell / 2, (kBurnersTop + kBurnersBottom) / 2 - down * cell / 2, across * cell,
            down * cell};
}

void UpgradeWnd::DrawRecipes(Graphics* g)
{
    const int r = mode - kRecipe0;
    const int w = ImageWidth(IMAGE_MONITOR);
    const std::string& sign = app->Text(TXT_MONEY_SIGN);
    const PlayerProfile* player = app->CurrentPlayer();
    DrawJustifiedString(g, FONT_BUTTON, w / 2, 65, app->Text(TXT_RECIPE), 0, kWhite);
    const DishType* dish = Recipe(r);
    Image* pizza = RecipePicture(r);
    if (dish && pizza)
    {
        const BurnerGrid grid = RecipeBurners(*dish);
        const int cell = grid.cell;
        // The pizza picture scales with the cell: at cell 42, a picture 98 wide is drawn 84 wide.
        const int pw = pizza->GetWidth() * cell / 49, ph = pizza->GetHeight() * cell / 49;
        // The pizza's own burners start one cell in from the ring's top-left corner.
        const int x0 = grid.x + cell, y0 = grid.y + cell;
        const auto burner = [&](Image* img, int x, int y)
        {
            // At the full 49 the picture is drawn as it is; otherwise it is stretched to one cell.
            if (cell == 49)
                g->DrawImage(img, x, y);
            else
                g->DrawImage(img, x, y, cell, cell);
        };
        // The loop runs from -1 to the size inclusive, so the extra row and column on each side
        // form the ring.
        for (int i = -1; i <= dish->sizeX; ++i)
            for (int j = -1; j <= dish->sizeY; ++j)
            {
                const bool inner = i >= 0 && i < dish->sizeX && j >= 0 && j < dish->sizeY;
                // The pizza's own burners are drawn lit and at full colour.
                if (inner)
                {
                    if (IMAGE_BURNER_ONON) burner(IMAGE_BURNER_ONON, x0 + i * cell, y0 + j * cell);
                    continue;
                }
                if (IMAGE_BURNER_ON == nullptr) continue;
                // The ring uses the plain burner picture colourized to white at alpha 100, so it
                // shows faint. Colourizing is switched off after each burner, so nothing drawn
                // later is tinted.
                g->SetColorizeImages(true);
                g->SetColor(Color(255, 255, 255, 100));
                burner(IMAGE_BURNER_ON, x0 + i * cell, y0 + j * cell);
                g->SetColorizeImages(false);
            }
        // The pizza is laid over its burners, starting from their top-left corner.
        if (cell == 49)
            g->DrawImage(pizza, x0, y0);
        else
            g->DrawImage(pizza, x0, y0, pw, ph);
        DrawJustifiedString(g, FONT_DEFAULT_BLUE, w / 3, 455,
                            app->Text(TXT_PRICE) + " " + MoneyText(sign, dish->recipeCost), 1, kWhite);
    }
    DrawJustifiedString(g, FONT_DEFAULT, w / 3, 485,
                        app->Text(TXT_MONEY) + " " + MoneyText(sign, player ? player->money : 0), 1, kWhite);
    // The name and the money line are drawn even when the recipe cannot be shown; price, size and
    // pay need the dish.
    DrawJustifiedString(g, FONT_TEST, w / 2, 105,
                        app->Text(TXT_MARGHERITA + r) /* the recipes' names in recipe order */, 0, kWhite);
    if (dish == nullptr) return;
    // Size and pay stand in a column two thirds across, while price and money stand in one at a
    // third.
    const int third = 2 * w / 3;
    DrawJustifiedString(g, FONT_DEFAULT_BLUE, third, 455,
                        app->Text(TXT_SIZE) + " " + std::to_string(dish->sizeX) + "/" + std::to_string(dish->sizeY), -1,
                        kWhite);
    DrawJustifiedString(g, FONT_DEFAULT_BLUE, third, 485,
                        app->Text(TXT_PAYS_PER_PIZZA) + " " + MoneyText(sign, dish->dishCost), -1, kWhite);
}

} // namespace Zest
