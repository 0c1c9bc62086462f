// The shop: which steps and recipes can be bought, what a purchase costs and saves, and the slide.
#include "UpgradeWnd.h"

#include "GameApp.h"
#include "ResultWindows.h"
#include "game/board/BoardModel.h"
#include "game/core/GameResources.h"
#include "game/core/TextIds.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

namespace
{
// The one key KeyDown reacts to; every other key code is ignored there.
constexpr int kKeyEscape = 27;
// Table returns this when there is no play model or the counter is unknown. Being static, the
// reference it hands out stays valid, and its size of 0 makes MaxLevel answer -1.
const std::vector<UpgradeRecord> kNoTable;
} // namespace

// The page is registered as the shop dialog and given the keyboard focus before it is placed. It
// is centred on the 800-wide screen with its top at y 600, the screen's bottom edge, so it starts
// out of sight below the screen.
void OpenShop(GameApp* app, int mode)
{
    app->SetCursor(CURSOR_POINTER);
    auto* shop = new UpgradeWnd(app, mode);
    app->AddDialog(DIALOG_SHOP, shop);
    app->mWidgetManager->SetFocus(shop);
    const int w = ImageWidth(IMAGE_MONITOR), h = ImageHeight(IMAGE_MONITOR);
    shop->Resize(400 - w / 2, 600, w, h);
}

UpgradeWnd::UpgradeWnd(GameApp* gameApp, int shopMode)
    : SlidePanel(gameApp, IMAGE_MONITOR, nullptr, DIALOG_SHOP), mode(shopMode)
{
    // On device pages both small buttons end at x 600, the first row's at y 194 and the second
    // row's at 319. UpdateButtons moves them on plate and recipe pages.
    buyButton = std::make_unique<ButtonWidget>(kBuyId, this);
    SetUpButton(*buyButton, app->Text(TXT_UPGRADE), IMAGE_SMBUTTON, IMAGE_SMBUTTON_OVER, IMAGE_SMBUTTON_DOWN,
                IMAGE_SMBUTTON_DISABLED, FONT_DEFAULT_BLUE, kDeviceButtonRight - ImageWidth(IMAGE_SMBUTTON), 194);
    secondButton = std::make_unique<ButtonWidget>(kSecondId, this);
    SetUpButton(*secondButton, app->Text(TXT_UPGRADE), IMAGE_SMBUTTON, IMAGE_SMBUTTON_OVER, IMAGE_SMBUTTON_DOWN,
                IMAGE_SMBUTTON_DISABLED, FONT_DEFAULT_BLUE, kDeviceButtonRight - ImageWidth(IMAGE_SMBUTTON), 319);
    closeButton = std::make_unique<ButtonWidget>(kCloseId, this);
    SetUpButton(*closeButton, app->Text(TXT_CONTINUE), IMAGE_BIGBUTTON, IMAGE_BIGBUTTON_OVER, IMAGE_BIGBUTTON_DOWN,
                nullptr, FONT_BUTTON_SMALL, 230, 410);
    // The page writes its title itself.
    titleBand = IMAGE_TITLE_BAND;
    // Continue is the default: Enter never spends money.
    defaultButton = closeButton.get();
    // The page starts open, and the buttons' enabled state and layout are set from the player's
    // money and steps before the first frame.
    closing = false;
    UpdateButtons();
}

UpgradeWnd::~UpgradeWnd()
{
    // This takes the buttons out of the widget tree while they still exist; the unique_ptr members
    // that own them are destroyed only after this body runs.
    RemoveAllWidgets(false);
}

BoardModel* UpgradeWnd::Model() const
{
    return PlayModel(app);
}

PlayerProfile* UpgradeWnd::Player() const
{
    return app->CurrentPlayer();
}

// Maps a profile counter to the play model's list of steps, where record k is step k. Only records
// from 1 upward are ever charged, since BuyStep and CanBuyStep read record n + 1.
const std::vector<UpgradeRecord>& UpgradeWnd::Table(int upgrade) const
{
    const BoardModel* m = Model();
    if (m == nullptr) return kNoTable;
    switch (upgrade)
    {
    case PlayerProfile::UpgradeCoffeeSweetness:
        return m->CoffeeSweetnessUpgrades;
    case PlayerProfile::UpgradeCoffeeCapacity:
        return m->CoffeeCapacityUpgrades;
    case PlayerProfile::UpgradeAkkumCharge:
        return m->AkkumChargeUpgrades;
    case PlayerProfile::UpgradeAkkumWorkTime:
        return m->AkkumWorkTimeUpgrades;
    case PlayerProfile::UpgradePlate:
        return m->PlateUpgrades;
    case PlayerProfile::UpgradeFoodPrice:
        return m->FoodPriceUpgrades;
    case PlayerProfile::UpgradeFoodTaste:
        return m->FoodTasteUpgrades;
    default:
        return kNoTable;
    }
}

int UpgradeWnd::MaxLevel(int upgrade) const
{
    // Size minus one: a table of 6 records has steps 0 to 5, and an empty one gives -1.
    return static_cast<int>(Table(upgrade).size()) - 1;
}

int UpgradeWnd::Level(int upgrade) const
{
    const PlayerProfile* p = Player();
    const int max = MaxLevel(upgrade);
    // Without a player, or for a counter outside the profile's range, the highest step is
    // answered, so nothing looks buyable. Example: with 6 records, a stored 9 or -3 reads as 5.
    if (p == nullptr || upgrade < 0 || upgrade >= PlayerProfile::kNumUpgrades) return max;
    const int n = p->upgrades[static_cast<size_t>(upgrade)];
    return n < 0 || n > max ? max : n;
}

bool UpgradeWnd::CanBuyStep(int upgrade) const
{
    const PlayerProfile* p = Player();
    if (p == nullptr || upgrade < 0) return false;
    // The maximum is tested before the next record is read: at the maximum there is none.
    const int n = Level(upgrade);
    // This also turns away the -1 counters that BuyUpgrade and SecondUpgrade answer, because their
    // empty table makes both Level and MaxLevel -1.
    if (n < 0 || n >= MaxLevel(upgrade)) return false;
    return p->money >= Table(upgrade)[static_cast<size_t>(n + 1)].price;
}

Image* UpgradeWnd::RecipePicture(int r) const
{
    const BoardModel* m = Model();
    if (m == nullptr || r < 0 || r >= static_cast<int>(m->DishTypes.size())) return nullptr;
    const DishType& d = m->DishTypes[static_cast<size_t>(r)];
    // Pizza pictures are indexed by width, then height, for sides 2 to 5, giving indices 0 to 15.
    // A 3 by 4 dish takes index (3-2)*4 + (4-2) = 6.
    if (d.sizeX < 2 || d.sizeX > 5 || d.sizeY < 2 || d.sizeY > 5) return nullptr;
    return m->PizzaImages[static_cast<size_t>((d.sizeX - 2) * 4 + (d.sizeY - 2))].get();
}

const DishType* UpgradeWnd::Recipe(int r) const
{
    // A picture found also proves that the model exists and that r lies inside DishTypes, so the
    // dereference below needs no test of its own.
    if (RecipePicture(r) == nullptr) return nullptr;
    return &Model()->DishTypes[static_cast<size_t>(r)];
}

bool UpgradeWnd::CanBuyRecipe(int r) const
{
    const PlayerProfile* p = Player();
    const DishType* d = Recipe(r);
    // Recipe 0 is never sold, and r must also fall inside the profile's recipe flags.
    if (p == nullptr || d == nullptr || r < 1 || r >= PlayerProfile::kNumRecipes) return false;
    // A recipe is sold once.
    if (p->recipes[static_cast<size_t>(r)] != 0) return false;
    return p->money >= d->recipeCost;
}

int UpgradeWnd::BuyUpgrade() const
{
    switch (mode)
    {
    case kCoffee:
        return PlayerProfile::UpgradeCoffeeSweetness;
    case kFood:
        return PlayerProfile::UpgradeFoodPrice;
    case kAkkum:
        return PlayerProfile::UpgradeAkkumCharge;
    case kPlate:
        return PlayerProfile::UpgradePlate;
    default:
        return -1;
    }
}

int UpgradeWnd::SecondUpgrade() const
{
    switch (mode)
    {
    case kCoffee:
        return PlayerProfile::UpgradeCoffeeCapacity;
    case kFood:
        return PlayerProfile::UpgradeFoodTaste;
    case kAkkum:
        return PlayerProfile::UpgradeAkkumWorkTime;
    default:
        return -1;
    }
}

void UpgradeWnd::Enable(ButtonWidget& button, bool enabled)
{
    button.SetDisabled(!enabled);
    // A disabled button is written in the blue font and an enabled one in the default font. A font
    // that has not loaded leaves the button's font as it was.
    Font* font = enabled ? FONT_DEFAULT : FONT_DEFAULT_BLUE;
    if (font) button.SetFont(font);
}

void UpgradeWnd::UpdateButtons()
{
    const int w = ImageWidth(IMAGE_MONITOR), bw = ImageWidth(IMAGE_SMBUTTON), bh = ImageHeight(IMAGE_SMBUTTON);
    // Device pages keep both Upgrade buttons where the constructor put them and only enable each
    // one that can be paid for now.
    if (mode == kCoffee || mode == kAkkum || mode == kFood)
    {
        Enable(*buyButton, CanBuyStep(BuyUpgrade()));
        Enable(*secondButton, CanBuyStep(SecondUpgrade()));
        return;
    }
    // The recipe-0 page keeps the constructor's layout and enabled state unchanged.
    if (mode == kRecipe0) return;
    // Plate and recipe pages sell one thing. Buy and Continue stand in a column centred on the
    // page at y 420 and 470, and the big Continue is hidden, so EnterKey presses the small one.
    buyButton->Resize(w / 2 - bw / 2, 420, bw, bh);
    secondButton->Resize(w / 2 - bw / 2, 470, bw, bh);
    secondButton->label = app->Text(TXT_CONTINUE);
    buyButton->label = app->Text(TXT_BUY);
    closeButton->SetVisible(false);
    // Buy is live only while the plate step or recipe r = mode - 4 (mode 6 is recipe 2) can be
    // paid for; Continue always is.
    Enable(*buyButton, mode == kPlate ? CanBuyStep(PlayerProfile::UpgradePlate) : CanBuyRecipe(mode - kRecipe0));
    Enable(*secondButton, true);
}

void UpgradeWnd::Update()
{
    // The dialog's own update runs every frame. Only when SlideStep answers true is the page
    // hidden and handed to CloseDialog.
    Dialog::Update();
    if (!SlideStep()) return;
    SetVisible(false);
    app->CloseDialog(this);
}

void UpgradeWnd::KeyDown(int keyCode)
{
    if (keyCode == kKeyEscape) EscapeKey();
}

bool UpgradeWnd::EnterKey()
{
    // The page's Continue, wherever the page shows it: the big button below, or the small one under Buy on the
    // pages of one thing for sale. Enter never buys.
    return PressButton(closeButton->visible ? closeButton.get() : secondButton.get());
}

bool UpgradeWnd::EscapeKey()
{
    // Sinks away as Continue does, without its click.
    closing = true;
    return true;
}

bool UpgradeWnd::BuyStep(int upgrade)
{
    // CanBuyStep has already proved that there is a player, a next record and enough money, so the
    // dereference and the read of record n+1 hold. Example: at step 2, with record 3 priced 150
    // and 400 in hand, the step becomes 3 and 250 is left.
    if (!CanBuyStep(upgrade)) return false;
    PlayerProfile& p = *Player();
    const int n = Level(upgrade);
    p.upgrades[static_cast<size_t>(upgrade)] = n + 1;
    p.money -= Table(upgrade)[static_cast<size_t>(n + 1)].price;
    // The profile is saved at once, then the buttons are refreshed, so Upgrade greys out when the
    // money is short for the following step or the top is reached.
    app->SavePlayers();
    UpdateButtons();
    app->PlaySample(SOUND_BUY);
    return true;
}

void UpgradeWnd::ButtonReleased(int id)
{
    Dialog::ButtonReleased(id);
    // Once the page is sliding out, every further click is ignored, so a quick second click cannot
    // buy again.
    if (closing) return;
    if (id == kCloseId)
    {
        app->PlayClick();
        closing = true;
        return;
    }
    if (id != kBuyId && id != kSecondId) return;
    if (mode == kCoffee || mode == kFood || mode == kAkkum)
    {
        BuyStep(id == kBuyId ? BuyUpgrade() : SecondUpgrade());
        return;
    }
    if (mode == kRecipe0) return;
    // On the one-item pages the small second button is Continue, and it closes without the click
    // sound the big one plays.
    if (id == kSecondId)
    {
        closing = true;
        return;
    }
    if (mode == kPlate)
    {
        // A bought plate step closes the page; a refused one leaves it open.
        if (BuyStep(PlayerProfile::UpgradePlate)) closing = true;
        return;
    }
    const int r = mode - kRecipe0;
    // The same test that enabled Buy is repeated before any money is taken; it also proves Player
    // and Recipe non-null for the lines below.
    if (!CanBuyRecipe(r)) return;
    PlayerProfile& p = *Player();
    p.money -= Recipe(r)->recipeCost;
    // Flag 1 marks the recipe as owned, and CanBuyRecipe then refuses to sell it again.
    p.recipes[static_cast<size_t>(r)] = 1;
    app->SavePlayers();
    closing = true;
    app->PlaySample(SOUND_BUY);
}

} // namespace Zest
