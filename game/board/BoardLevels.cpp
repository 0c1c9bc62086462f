// The level files (levels, dishes, upgrades, customer animations) and the start and end of a level.
#include <algorithm>
#include <cmath>

#include "base/Common.h"
#include "base/Random.h"
#include "data/XMLParser.h"
#include "game/board/BoardModel.h"
#include "game/core/LngTable.h"
#include "game/core/PlayerProfile.h"
#include "game/core/TextIds.h"
#include "graphics/MemoryImage.h"
#include "platform/System.h"

namespace Zest
{

namespace
{

// An attribute that is present and not empty.
const std::string* Attr(const XMLElement& e, const char* name)
{
    // Finds the attribute by name and treats an empty value the same as a missing one, so
    // `Name=""` never reaches a parser and the callers keep their defaults.
    const auto it = e.mAttributes.find(name);
    if (it == e.mAttributes.end() || it->second.empty()) return nullptr;
    return &it->second;
}

// A number attribute: false (value untouched) when missing or empty; a non-number reads as 0.
bool IntAttr(const XMLElement& e, const char* name, int& value)
{
    // Goes through Attr, so an empty attribute returns false and leaves the caller's value as it
    // was.
    const std::string* text = Attr(e, name);
    if (!text) return false;
    int v = 0;
    ParseInt(*text, v);
    value = v;
    return true;
}

// Works like IntAttr but reads a double through ParseDouble and narrows it to float; a missing or
// empty attribute leaves the value untouched.
bool FloatAttr(const XMLElement& e, const char* name, float& value)
{
    const std::string* text = Attr(e, name);
    if (!text) return false;
    double v = 0;
    ParseDouble(*text, v);
    value = static_cast<float>(v);
    return true;
}

// Rows each upgrade table holds; steps beyond them are read and dropped.
constexpr size_t kPlateRows = 3, kCoffeeRows = 9, kAkkumRows = 6, kFoodRows = 11;

} // namespace

bool BoardModel::ReadProblem(const XMLParser& parser, const std::string& file)
{
    if (!parser.HasFailed()) return false;
    App.DataFileProblem(parser.GetLineNumber() > 0
                            ? file + " is damaged (line " + std::to_string(parser.GetLineNumber()) + ": " +
                                  parser.GetErrorText() + ")"
                            : file + " is missing");
    return true;
}

// Loads the background lazily, on the first draw after BackgroundName changes. An empty name gives
// a null picture.
Image* BoardModel::Background()
{
    if (BackgroundLoadedName != BackgroundName)
    {
        BackgroundImage = BackgroundName.empty() ? nullptr : App.LoadImage("images/gameplay/" + BackgroundName);
        if (auto* mem = dynamic_cast<MemoryImage*>(BackgroundImage.get()))
            mem->mHintFlags |= MemoryImage::Hint_Texture8888;
        // The loaded name is recorded even when LoadImage returns null, so a picture that cannot
        // be loaded is tried once per name, not on every draw.
        BackgroundLoadedName = BackgroundName;
    }
    return BackgroundImage.get();
}

// Scans levels.xml for the Level whose Num equals the player's level and reads the elements inside
// it until its end tag.
bool BoardModel::LoadLevels()
{
    XMLParser parser;
    if (!parser.OpenFile(LevelFolder + "levels.xml"))
    {
        ReadProblem(parser, LevelFolder + "levels.xml");
        return false;
    }
    // Reset before the scan, so a file without the player's level, or a Level without Type, leaves
    // an ordinary day (kind 0).
    LevelKind = 0;
    // Every order slot starts empty: a day that lists fewer customers per stage than an earlier day must not
    // inherit that day's extra customers (their stage could not be finished with this day's burners).
    for (auto& stage : InlayOrders)
        for (InlayOrder& order : stage) order = InlayOrder{};
    // Numbering of Persons groups (stageIndex), Person entries within a group (personIndex) and
    // Board grids (boardIndex), all counted from the matched Level only.
    bool found = false;
    int personIndex = 0, stageIndex = 0, boardIndex = 0;
    const int level = PlayerLevel();
    const PlayerProfile& player = Player();
    XMLElement e;
    while (parser.ReadNextElement(e))
    {
        if (e.mType == XMLElement::TypeStartTag)
        {
            if (e.mValue == "Level")
            {
                int num = 0;
                // Once found, no later Num is checked; the end tag of the matched Level stops the
                // scan at the TypeEndTag branch.
                if (!found && IntAttr(e, "Num", num) && num == level) found = true;
                if (!found) continue;
                int time = 0;
                // Time sets both the countdown and its total. Goal, ExpertGoal, LightWeight and
                // BreakPlate keep whatever they held before when absent, while TipsCount falls
                // back to 5 and WaitFirstPerson to 0.
                if (IntAttr(e, "Time", time))
                {
                    TimeLeft = time;
                    TimeTotal = time;
                }
                IntAttr(e, "Goal", Goal);
                IntAttr(e, "ExpertGoal", ExpertGoal);
                IntAttr(e, "LightWeight", LightWeight);
                IntAttr(e, "BreakPlate", BreakPlate);
                if (!IntAttr(e, "TipsCount", TipsCount)) TipsCount = 5;
                if (!IntAttr(e, "WaitFirstPerson", WaitFirstPerson)) WaitFirstPerson = 0;
                if (const std::string* bg = Attr(e, "Background"); bg && *bg != BackgroundName)
                {
                    // The last day's goes now; this day's is loaded when the board is drawn. The picture and
                    // the name it was loaded for go together, so a day whose picture was dropped before it was
                    // drawn again still finds it missing and loads it.
                    BackgroundImage.reset();
                    BackgroundLoadedName.clear();
                    BackgroundName = *bg;
                }
                // Set again per matched Level; only "Inlay" (1) and "PixelHunt" (3) change it, and
                // any other Type value stays 0.
                LevelKind = 0;
                if (const std::string* type = Attr(e, "Type"))
                {
                    if (*type == "Inlay")
                        LevelKind = 1;
                    else if (*type == "PixelHunt")
                        LevelKind = 3;
                }
                continue;
            }
            // Every element before the matched Level belongs to other days and is skipped.
            if (!found) continue;
            if (e.mValue == "DishWeights")
            {
                static const int kEntry[8] = {0, 4, 5, 8, 9, 10, 13, 15};
                // Grows the table to 16 entries, filled with 0, without touching entries already
                // there. Only W attributes present overwrite their kEntry slot.
                if (DishWeights.size() < 16) DishWeights.resize(16, 0);
                for (int k = 1; k <= 8; ++k)
                {
                    // A weight counts only when the player owns the matching recipe. For example,
                    // W3=40 with recipes[2]==0 stores 0 in slot kEntry[2].
                    int w = 0;
                    if (IntAttr(e, ("W" + std::to_string(k)).c_str(), w))
                        DishWeights[kEntry[k - 1]] = w * (player.recipes[k - 1] != 0 ? 1 : 0);
                }
            }
            else if (e.mValue == "PersonWeights")
            {
                for (int k = 1; k <= kNumCharacters; ++k)
                {
                    // Each weight is zeroed before its attribute is read, so a customer type the
                    // Level does not name cannot come on this day.
                    PersonWeights[k - 1] = 0;
                    IntAttr(e, ("P" + std::to_string(k)).c_str(), PersonWeights[k - 1]);
                }
            }
            else if (e.mValue == "FoodWants")
            {
                IntAttr(e, "TimeCheck", FoodWantsTimeCheck);
                IntAttr(e, "Prob", FoodWantsProb);
                IntAttr(e, "TimeCount", FoodWantsTimeCount);
            }
            else if (e.mValue == "Board")
            {
                // A level has at most three stages; a further Board is ignored whole.
                if (boardIndex >= kInlayStages) continue;
                // Every Board read resets the stage counter. Columns defaults to 8 when SX is
                // missing and then goes through ClampColumns.
                InlayStage = 0;
                int sx = 8;
                IntAttr(e, "SX", sx);
                Columns = sx;
                ClampColumns(Columns);
                for (int n = 1; n <= 8; ++n)
                {
                    const std::string* row = Attr(e, ("r" + std::to_string(n)).c_str());
                    if (!row) continue;
                    // Row attributes count from the top: r1 fills grid row 7 and r8 fills row 0.
                    // Characters past kMaxColumns are ignored.
                    const int r = 8 - n;
                    const int count = std::min<int>(kMaxColumns, static_cast<int>(row->size()));
                    for (int i = 0; i < count; ++i)
                    {
                        // A '0' takes the cell out of play in this stage's mask and clears its
                        // state; any other character marks it in play. Every listed cell has its
                        // alpha reset.
                        if ((*row)[i] == '0')
                        {
                            LevelMask[boardIndex][i][r] = 0;
                            CellState[i][r] = 0;
                        }
                        else
                        {
                            LevelMask[boardIndex][i][r] = 1;
                        }
                        CellAlpha[i][r] = 0;
                    }
                }
            }
            else if (e.mValue == "Person")
            {
                // Orders beyond kInlayStages groups or kInlayOrders per group are counted but not
                // stored. Pizza and Snack keep the reset defaults when absent.
                if (stageIndex < kInlayStages && personIndex < kInlayOrders)
                {
                    InlayOrder& order = InlayOrders[stageIndex][personIndex];
                    IntAttr(e, "Pizza", order.pizza);
                    IntAttr(e, "Snack", order.snack);
                }
                ++personIndex;
            }
            else if (e.mValue == "Object")
            {
                // "money" and "light" are drawn items with no own picture; any other Pic loads
                // images/objects/<Pic>. Coordinates x and y are read as integers, and w and h as
                // floats, since they may be negative for mirrored pictures.
                auto o = std::make_unique<LevelObject>();
                if (const std::string* pic = Attr(e, "Pic"))
                {
                    o->pic = *pic;
                    if (*pic == "money")
                        o->isMoney = true;
                    else if (*pic == "light")
                        o->isLight = true;
                    else
                        o->image = App.LoadImage("images/objects/" + *pic);
                }
                int v = 0;
                if (IntAttr(e, "x", v)) o->x = static_cast<float>(v);
                if (IntAttr(e, "y", v)) o->y = static_cast<float>(v);
                IntAttr(e, "rot", o->rot);
                FloatAttr(e, "w", o->w);
                FloatAttr(e, "h", o->h);
                LevelObjects.push_back(std::move(o));
            }
        }
        else if (e.mType == XMLElement::TypeEndTag && found)
        {
            // The end of the matched Level ends the scan; later Levels are never read.
            if (e.mValue == "Level") break;
            if (e.mValue == "Persons")
            {
                // The end of each Persons group moves on to the next stage's orders and restarts
                // the order index at 0.
                ++stageIndex;
                personIndex = 0;
            }
            else if (e.mValue == "Board")
            {
                ++boardIndex;
            }
        }
    }
    // Reports a parse failure that came up during the scan. Not finding the level is not a failure
    // here.
    return !ReadProblem(parser, LevelFolder + "levels.xml");
}

bool BoardModel::LoadDishes()
{
    XMLParser parser;
    if (!parser.OpenFile(LevelFolder + "Dishes.xml"))
    {
        ReadProblem(parser, LevelFolder + "Dishes.xml");
        return false;
    }
    // work lives across all Type elements, so an attribute a Type omits keeps the previous Type's
    // value. SmallPicFileName is reset for each Type, and an empty value stays empty.
    DishType work;
    XMLElement e;
    while (parser.ReadNextElement(e))
    {
        if (e.mType != XMLElement::TypeStartTag || e.mValue != "Type") continue;
        IntAttr(e, "SizeX", work.sizeX);
        IntAttr(e, "SizeY", work.sizeY);
        IntAttr(e, "RecipeCost", work.recipeCost);
        IntAttr(e, "DishCost", work.dishCost);
        IntAttr(e, "CookingTime", work.cookingTime);
        const auto it = e.mAttributes.find("SmallPicFileName");
        work.smallPicFileName = it == e.mAttributes.end() ? std::string() : it->second;
        // Only the stored copy is clamped; work keeps the raw value. For example, SizeX=7 is
        // stored as 5, and a following Type without SizeX again carries 7 into its copy, which is
        // clamped to 5.
        DishType stored = work;
        // Pizza pictures and the order tables exist for sizes 2 to 5 only.
        stored.sizeX = std::clamp(stored.sizeX, 2, 5);
        stored.sizeY = std::clamp(stored.sizeY, 2, 5);
        DishTypes.push_back(stored);
    }
    return !ReadProblem(parser, LevelFolder + "Dishes.xml");
}

bool BoardModel::LoadUpgrades()
{
    // Tables get their fixed row counts of default records before the file is opened. A missing or
    // short file therefore leaves sized tables for UpgradeValue to index.
    PlateUpgrades.assign(kPlateRows, {});
    CoffeeCapacityUpgrades.assign(kCoffeeRows, {});
    CoffeeSweetnessUpgrades.assign(kCoffeeRows, {});
    AkkumChargeUpgrades.assign(kAkkumRows, {});
    AkkumWorkTimeUpgrades.assign(kAkkumRows, {});
    FoodPriceUpgrades.assign(kFoodRows, {});
    FoodTasteUpgrades.assign(kFoodRows, {});
    XMLParser parser;
    if (!parser.OpenFile(LevelFolder + "Upgrades.xml"))
    {
        ReadProblem(parser, LevelFolder + "Upgrades.xml");
        return false;
    }
    // device counts Device tags from 1 (1 plate, 2 coffee, 3 akkum, 4 food), param counts Param
    // tags within a device, and step counts Upgrade tags within a param.
    int device = 0, param = 0, step = 0;
    // As with dishes, Price and IntValue carry over from the previous Upgrade when omitted; Name
    // is reset for each entry.
    UpgradeRecord work;
    XMLElement e;
    while (parser.ReadNextElement(e))
    {
        if (e.mType != XMLElement::TypeStartTag) continue;
        if (e.mValue == "Device")
        {
            ++device;
            param = 0;
            int enable = 0;
            if (IntAttr(e, "EnableLevel", enable))
            {
                if (device == 1) PlateEnableLevel = enable;
                if (device == 2) CoffeeEnableLevel = enable;
                if (device == 3) AkkumEnableLevel = enable;
                if (device == 4) FoodEnableLevel = enable;
            }
        }
        else if (e.mValue == "Param")
        {
            ++param;
            step = 0;
        }
        else if (e.mValue == "Upgrade")
        {
            const auto it = e.mAttributes.find("Name");
            work.name = it == e.mAttributes.end() ? std::string() : it->second;
            IntAttr(e, "Price", work.price);
            IntAttr(e, "IntValue", work.intValue);
            // A device or param outside the listed pairs gives no table, so its upgrades are read
            // and dropped.
            std::vector<UpgradeRecord>* table = nullptr;
            if (device == 1 && param == 1) table = &PlateUpgrades;
            if (device == 2 && param == 1) table = &CoffeeCapacityUpgrades;
            if (device == 2 && param == 2) table = &CoffeeSweetnessUpgrades;
            if (device == 3 && param == 1) table = &AkkumChargeUpgrades;
            if (device == 3 && param == 2) table = &AkkumWorkTimeUpgrades;
            if (device == 4 && param == 1) table = &FoodPriceUpgrades;
            if (device == 4 && param == 2) table = &FoodTasteUpgrades;
            // Steps past a table's row count still advance step and are dropped. For example, a
            // fourth plate Upgrade (step 3) is ignored because kPlateRows is 3.
            if (table && step >= 0 && step < static_cast<int>(table->size())) (*table)[step] = work;
            ++step;
        }
    }
    return !ReadProblem(parser, LevelFolder + "Upgrades.xml");
}

bool BoardModel::LoadCharacters()
{
    // One PersonAnime is pushed per kCharacterNames entry, even when its file fails. A character's
    // index in Characters therefore always matches its index in kCharacterNames and in
    // PersonWeights.
    Characters.clear();
    bool ok = true;
    for (const char* name : kCharacterNames)
    {
        auto def = std::make_unique<PersonAnime>();
        XMLParser parser;
        const std::string file = CharacterFolder + name + "_anime.xml";
        const bool opened = parser.OpenFile(file);
        if (!opened)
        {
            ReadProblem(parser, file);
            ok = false;
        }
        else
        {
            PersonFrame work;
            XMLElement e;
            while (parser.ReadNextElement(e))
            {
                if (e.mType != XMLElement::TypeStartTag) continue;
                if (e.mValue == "PersonAnime")
                {
                    int mood = 0;
                    // Only a positive MoodDownTime replaces the animation's own default. Shifts
                    // are reset to 0 before they are read.
                    if (IntAttr(e, "MoodDownTime", mood) && mood > 0) def->moodDownTime = mood;
                    def->shiftX = def->shiftY = 0;
                    IntAttr(e, "ShiftX", def->shiftX);
                    IntAttr(e, "ShiftY", def->shiftY);
                }
                else if (e.mValue == "Image" && e.mSection == "PersonAnime/Images")
                {
                    // Only Image tags inside PersonAnime/Images are taken, so Image tags elsewhere
                    // do not add frames' pictures.
                    if (const std::string* src = Attr(e, "src")) def->imageNames.push_back(*src);
                }
                else if (e.mValue == "Anime")
                {
                    // Each named Anime opens a new, empty animation that the following State tags
                    // fill.
                    if (Attr(e, "name")) def->animes.emplace_back();
                }
                else if (e.mValue == "State")
                {
                    // A frame before any animation has nowhere to go.
                    if (def->animes.empty()) continue;
                    // img and time carry over from the previous State when omitted, while the
                    // frame shifts start at 0 for each State.
                    IntAttr(e, "img", work.img);
                    IntAttr(e, "time", work.time);
                    work.shiftX = work.shiftY = 0;
                    IntAttr(e, "ShiftX", work.shiftX);
                    IntAttr(e, "ShiftY", work.shiftY);
                    def->animes.back().push_back(work);
                }
            }
        }
        // A file that opened but failed while being parsed also marks the set as incomplete; the
        // failure to open was already reported above.
        if (opened && ReadProblem(parser, file)) ok = false;
        Characters.push_back(std::move(def));
    }
    return ok;
}

void BoardModel::StartLevel()
{
    App.HideHint();
    HintId = -1;
    PlayerProfile& player = Player();
    // Columns starts from the plate upgrade. A Board in the level file can then override it inside
    // LoadLevels, and UpdateGridX runs only after that.
    Columns = UpgradeValue(PlateUpgrades, player.upgrades[PlayerProfile::UpgradePlate]);
    ClampColumns(Columns);
    ClearLists();
    if (!LoadLevels()) DataComplete = false;
    UpdateGridX();
    // Inlay days have no goal to reach; the other kinds do.
    DayHasGoal = LevelKind != 1;
    if (LevelKind == 0)
    {
        ResetLevel();
        // The flag is raised only for this opening settle. Whatever the settle left in CellState
        // and CellAlpha is then cleared, so the day starts with no cell state.
        OpeningSettle = true;
        SettleGrid();
        OpeningSettle = false;
        for (auto& col : CellState)
            for (int& s : col) s = 0;
        for (auto& col : CellAlpha)
            for (int& a : col) a = 0;
        SpawnInterval = 300;
    }
    else if (LevelKind == 1)
    {
        InlayPaidSound = false;
    }
    else if (LevelKind == 3)
    {
        SpawnInterval = 200;
    }
    ServedCount = LostCount = FoodServedCount = 0;
    DayProfit = TipTotal = 0;
    // chargeStart is 10 minus the charge upgrade's value. For example, a value of 3 gives 7; with
    // 9 saved on the player, max gives 9, and the clamp keeps it within 0..10.
    const int chargeStart = 10 - UpgradeValue(AkkumChargeUpgrades, player.upgrades[PlayerProfile::UpgradeAkkumCharge]);
    // The lamps show at most ten steps, whatever an old or damaged player file carries.
    AkkumCharge = std::clamp(std::max(chargeStart, player.akkumCharge), 0, 10);
    AkkumChargeScale = 10;
    InlayHintShown = false;
    TimeBonusBase = -1;
    AkkumRunning = false;
    AkkumFramesLeft = 0;
    ChargePieceCounter = 0;
    ChargePieceInterval = 30;
    RepairCounter = 0;
    RepairInterval = 60;
    CoffeeCapacity = UpgradeValue(CoffeeCapacityUpgrades, player.upgrades[PlayerProfile::UpgradeCoffeeCapacity]);
    CoffeeFill = 0;
    CupDragged = false;
    MarkerOn = false;
    ChainCount = 0;
    IdleFrames = 0;
    HintId = -1;
    Rehover = false;
    DeliveryPending = false;
    PendingIceCream = false;
    CoffeeReadyAnnounced = 0;
    LevelEnding = false;
    LevelFailed = false;
    ResultShown = false;
    // Only the player's first level gets the fixed start pattern.
    if (player.level == 1) ApplyStartPattern();
    StockCount[0] = StockCount[1] = StockCount[2] = 0;
    Labels.clear();
    Effects->KillAll();
    // Pictures of the customer types this level can bring are loaded now, not at a customer's first appearance
    // (a hitch in play); the others are released so that a long game holds only one level's customers.
    for (int i = 0; i < kNumCharacters && i < static_cast<int>(Characters.size()); ++i)
    {
        // Uses the weights LoadLevels just read: a positive weight loads that type's pictures, and
        // weight 0 frees them.
        if (PersonWeights[i] > 0)
            Characters[static_cast<size_t>(i)]->LoadImages(App);
        else
            Characters[static_cast<size_t>(i)]->FreeImages();
    }
    // What loading and freeing the customers' pictures left free in the heap goes back to the system, not to the
    // day's peak.
    Platform::ReleaseFreeMemory();
    // There are four tracks in turn by day, for example day 6 plays track 2. A track already
    // playing is left running rather than faded out and in again.
    const int track = PlayerLevel() % 4;
    if (!App.IsMusicPlaying(track))
    {
        App.FadeOutAllMusic();
        App.FadeInMusic(track);
    }
    // Clamped so that Pizzeria1 + pizzeria stays within the six pizzeria pictures, whatever the
    // application returns.
    const int pizzeria = std::clamp(App.PizzeriaIndex(PlayerLevel()), 0, 5);
    // Centres a picture label on (x, y) by half its image size. A text label (None) is placed at
    // (x, y) itself. Each label starts at alpha 0 with a fade-in step of 10.
    const auto intro = [this](BoardImage image, float x, float y, const std::string& text, int font)
    {
        BoardImageSize size = App.ImageSize(image);
        FloatingLabel& l = AddLabel(image, x - size.width / 2, y - size.height / 2, 0.0f, 0.0f, 320);
        if (image == BoardImage::None)
        {
            l.x = x;
            l.y = y;
        }
        l.text = text;
        l.font = font;
        l.alpha = 0;
        l.fadeInStep = 10;
    };
    intro(BoardImage::MonitorSmall, 400, 300, "", FontDefault);
    intro(BoardImage::None, 400, 240, Text(TXT_DAY) + " " + std::to_string(PlayerLevel()), FontButton);
    intro(static_cast<BoardImage>(static_cast<int>(BoardImage::Pizzeria1) + pizzeria), 400, 290, "", FontDefault);
    intro(BoardImage::Ramka, 400, 290, "", FontDefault);
    // A bonus day says on its card what makes it different.
    if (LevelKind == 1 || LevelKind == 3)
        intro(BoardImage::None, 400, 362, Text(LevelKind == 1 ? TXT_BONUS_DAY_FIT_WHOLE : TXT_BONUS_DAY_PICTURE_HUNT),
              FontDefault);
    // A day that cannot be lost names no goal, only the expert goal, in the middle.
    if (DayHasGoal)
        intro(BoardImage::None, 310, 400, Text(TXT_GOAL) + " " + MoneyText(Text(TXT_MONEY_SIGN), Goal),
              FontDefaultBlue);
    // With a goal, the two goal texts sit side by side at 310 and 490; without one, the expert
    // goal moves to the middle at 400.
    intro(BoardImage::None, DayHasGoal ? 490 : 400, 400,
          Text(TXT_EXPERT_GOAL) + " " + MoneyText(Text(TXT_MONEY_SIGN), ExpertGoal), FontDefault);
    if (LevelKind == 0)
    {
        // Ordinary days add 300 to the level file's wait, saturating so a large value cannot
        // overflow. Other kinds ignore the file and use 150.
        WaitFirstPerson = SaturatingAdd(WaitFirstPerson, 300);
        FreezeCountdown = 400;
    }
    else
    {
        WaitFirstPerson = 150;
        FreezeCountdown = 300;
    }
    // Each piece starts above the field, one cell height per row: for example with CellSize 40, a
    // piece in row 2 starts at GridY - 120.
    for (auto& col : Grid)
        for (auto& p : col) p->y = static_cast<float>(GridY - CellSize * (p->row + 1));
    // Starts false only when some customer type has a weight of exactly 80.
    CustomerTipsShown = std::none_of(std::begin(PersonWeights), std::end(PersonWeights), [](int w) { return w == 80; });
}

void BoardModel::EndLevel()
{
    // Once a result window is open, further calls do nothing. EndLevel is called again until it
    // opens one.
    if (ResultShown) return;
    const int frame = App.UpdateCount();
    if (LevelKind == 1)
    {
        // With nothing held, once every dish is cooking and each customer's wish is gone or under
        // way, cooking is set to 200 for every dish and the day starts ending. Empty lists count
        // as all done.
        if (!LevelEnding && HeldSlot == -1)
        {
            bool allCooking = std::all_of(Dishes.begin(), Dishes.end(), [](const auto& d) { return d->cooking; });
            bool wishesTaken = std::all_of(Persons.begin(), Persons.end(),
                                           [](const auto& p) { return p->wish == -1 || p->wishUnderWay; });
            if (allCooking && wishesTaken)
            {
                for (auto& d : Dishes) d->cookLeft = 200;
                LevelEnding = true;
            }
        }
        if (!Persons.empty()) return;
        // TimeBonusBase captures the time left once, when the last stage is over and the customers
        // are gone; the payout uses this value.
        if (TimeLeft > 0 && InlayStage > 2 && TimeBonusBase == -1) TimeBonusBase = TimeLeft;
        // Every 15th update takes 5 off the clock. For example, 23 runs 18, 13, 8, 3, then -2,
        // which is set to 0, after 75 updates, and then 23 is paid with the two labels.
        if (TimeLeft > 0 && InlayStage > 2 && frame % 15 == 0)
        {
            TimeLeft -= 5;
            if (TimeLeft > 0)
            {
                App.PlaySample(BoardSound::GetMoney);
            }
            else
            {
                TimeLeft = 0;
                FloatingLabel& a = AddLabel(BoardImage::None, 200, 100, 0.3f, 0.3f, 200);
                a.text = Text(TXT_TIME_BONUS);
                a.font = FontTest;
                FloatingLabel& b = AddLabel(BoardImage::None, 200, 130, 0.3f, 0.3f, 200);
                b.text = " +" + MoneyText(Text(TXT_MONEY_SIGN), TimeBonusBase);
                b.font = FontTest;
                // The money matches what the label promises.
                AddMoney(std::max(0, TimeBonusBase));
                App.PlaySample(BoardSound::AppearBomb);
            }
        }
        if (TimeLeft > 0) return;
        // The window opens only after all labels have gone and on a 15-update boundary. LevelKind
        // returns to 0 so that later calls take the ordinary path.
        if (!Labels.empty() || frame % 15 != 0) return;
        LevelEnding = true;
        OpenLevelComplete();
        LevelKind = 0;
        IdleFrames = 0;
        return;
    }
    // A picture hunt whose objects are all found, with its customers gone, pays the remaining time
    // as money once and zeroes the clock. An empty object list counts as all found.
    if (LevelKind == 3 && Persons.empty() && TimeLeft > 0 && !LevelEnding)
    {
        const bool allFound =
            std::all_of(LevelObjects.begin(), LevelObjects.end(), [](const auto& o) { return o->Found(); });
        if (!allFound) return;
        FloatingLabel& l = AddLabel(BoardImage::None, 200, 100, 0.2f, 0.2f, 200);
        l.text = "+" + MoneyText(Text(TXT_MONEY_SIGN), TimeLeft);
        l.font = FontButtonSmall;
        AddMoney(TimeLeft);
        App.PlaySample(BoardSound::GetMoney);
        TimeLeft = 0;
    }
    if (TimeLeft > 0) return;
    // Ending waits until no customer remains, or only one who has already paid.
    if (!(Persons.empty() || (Persons.size() == 1 && Persons[0]->paid))) return;
    // The same number that was celebrated at the goal and stands on the counter: a day whose goal came up is won.
    if (DayProfit < Goal)
    {
        LevelLost();
        return;
    }
    LevelEnding = true;
    // TallyLevelEnd pays out a step at a time and returns true only when it is done. The window
    // therefore opens on a later call; LevelEnding is already set for those calls.
    if (TallyLevelEnd()) OpenLevelComplete();
}

bool BoardModel::TallyLevelEnd()
{
    // The akkum is stopped on every call, even between the 30-update steps.
    AkkumRunning = false;
    AkkumFramesLeft = 0;
    if (App.UpdateCount() % 30 != 0) return false;
    // Pays 1 for each cell with a positive state, one row per 30-update step, starting from the
    // top row (Rows - 1). A row with such cells ends the step.
    for (int r = Rows - 1; r >= 0; --r)
    {
        bool any = false;
        for (int c = 0; c < Columns; ++c)
        {
            if (CellState[c][r] <= 0) continue;
            any = true;
            FloatingLabel& l = AddLabel(BoardImage::None, static_cast<float>(CellCenterX(c)),
                                        static_cast<float>(CellCenterY(r)), 0.0f, -0.2f, 150);
            l.text = "+" + MoneyText(Text(TXT_MONEY_SIGN), 1);
            l.font = FontDefault;
            CellState[c][r] = 0;
            AddMoney(1);
        }
        if (any)
        {
            App.PlaySample(BoardSound::GetMoney);
            return false;
        }
    }
    for (int k = 0; k < 3; ++k)
    {
        if (StockCount[k] <= 0) continue;
        // The food price is multiplied in long long before the saturating add, so a large stock
        // count cannot overflow int. One stock slot is paid per step.
        const int amount =
            SaturatingAdd(0, static_cast<long long>(
                                 UpgradeValue(FoodPriceUpgrades, Player().upgrades[PlayerProfile::UpgradeFoodPrice])) *
                                 StockCount[k]);
        FloatingLabel& l = AddLabel(BoardImage::None, static_cast<float>(StockSlotPos[k][0] + 10),
                                    static_cast<float>(StockSlotPos[k][1] + 20), 0.0f, -0.2f, 200);
        l.text = "+" + MoneyText(Text(TXT_MONEY_SIGN), amount);
        l.font = FontButtonSmall;
        AddMoney(amount);
        StockCount[k] = 0;
        App.PlaySample(BoardSound::GetMoney);
        return false;
    }
    // A machine without capacity (no upgrade data) is never full.
    if (CoffeeCapacity > 0 && CoffeeFill >= CoffeeCapacity)
    {
        CoffeeFill = 0;
        App.PlaySample(BoardSound::GetMoney);
        const BoardImageSize size = App.ImageSize(BoardImage::CoffeeMachine);
        FloatingLabel& l = AddLabel(BoardImage::CoffeeMachine, static_cast<float>(270 + size.width / 2),
                                    static_cast<float>(460 + size.height / 2), 0.0f, -0.2f, 200);
        l.text = "+" + MoneyText(Text(TXT_MONEY_SIGN), 50);
        l.font = FontButton;
        AddMoney(50);
    }
    // Payouts add labels, so this is true only on a later step, once every floating label,
    // including the coffee one just added, has gone.
    return Labels.empty();
}

void BoardModel::FreeCustomerImages()
{
    // A customer still walking off keeps its pictures until the next level start decides about its type.
    for (size_t i = 0; i < Characters.size(); ++i)
    {
        // A type is freed when no customer of it is present except ones that are leaving.
        const bool shown =
            std::any_of(Persons.begin(), Persons.end(),
                        [i](const auto& p) { return !p->leaving && p->character == static_cast<int>(i); });
        if (!shown) Characters[i]->FreeImages();
    }
}

void BoardModel::OpenLevelComplete()
{
    // Set first, so that EndLevel returns at once on every later update.
    ResultShown = true;
    FreeCustomerImages();
    App.OpenLevelCompleteWindow();
    App.StopAllMusic();
    App.PlaySample(BoardSound::LevelComplete);
}

void BoardModel::LevelLost()
{
    ResultShown = true;
    LevelFailed = true;
    FreeCustomerImages();
    App.StopAllMusic();
    PlayerProfile& player = Player();
    // The day's profit is added to the player's money even on a lost day, with saturation. The
    // shown akkum charge is kept, and the players file is written before the game-over window
    // opens.
    player.money = SaturatingAdd(player.money, DayProfit);
    player.akkumCharge = ShownAkkumCharge();
    App.SavePlayers();
    App.OpenGameOverWindow();
    App.PlaySample(BoardSound::LevelFailed);
}

} // namespace Zest
