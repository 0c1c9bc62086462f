// The map's behaviour: where the chef walks, what counts up, which effects rise when, and where clicks lead.
#include "MapModel.h"

#include "base/Common.h"
#include "data/XMLParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Zest
{

namespace
{

// A present attribute is a non-empty one; its value is read as a whole number (0 when it is none).
bool Attribute(const XMLElement& element, const char* name, int32_t& out)
{
    // A missing or empty attribute returns false and leaves out as it was. ParseInt's own result
    // is not checked, so a present attribute counts as read whatever its text.
    auto it = element.mAttributes.find(name);
    if (it == element.mAttributes.end() || it->second.empty()) return false;
    int value = 0;
    ParseInt(it->second, value);
    out = value;
    return true;
}

} // namespace

// Fills the fixed-size point arrays in document order and ignores any points past their size,
// while pictures are appended without limit. Only a file that cannot be opened returns false; a
// parse error is printed to stderr and what was read before it is kept. Elements other than start
// tags are skipped.
bool LoadMapFile(const std::string& fileName, MapFileData& data)
{
    XMLParser parser;
    if (!parser.OpenFile(fileName)) return false;
    size_t points = 0, pizzerias = 0;
    XMLElement e;
    while (parser.ReadNextElement(e))
    {
        if (e.mType != XMLElement::TypeStartTag) continue;
        if (e.mValue == "Point")
        {
            if (points >= data.levelPoints.size()) continue;
            MapPoint& p = data.levelPoints[points++];
            Attribute(e, "x", p.x);
            // The 85 px shift applies only when y is present; a point without y keeps its earlier
            // y unshifted. Example: y="100" gives p.y 185.
            if (Attribute(e, "y", p.y)) p.y += 85;
        }
        else if (e.mValue == "PizzeriaPoint")
        {
            if (pizzerias >= data.pizzeriaPoints.size()) continue;
            MapPoint& p = data.pizzeriaPoints[pizzerias++];
            Attribute(e, "PizzeriaX", p.x);
            if (Attribute(e, "PizzeriaY", p.y)) p.y += 85;
        }
        else if (e.mValue == "PizzeriaPicure")
        {
            MapPictureEntry picture;
            Attribute(e, "x", picture.x);
            Attribute(e, "y", picture.y);
            Attribute(e, "Pizzeria", picture.pizzeria);
            Attribute(e, "Level", picture.level);
            // Image is taken as written, even when empty, and is not run through Attribute's
            // emptiness test.
            auto it = e.mAttributes.find("Image");
            if (it != e.mAttributes.end()) picture.image = it->second;
            Attribute(e, "xSin", picture.xSin);
            Attribute(e, "ySin", picture.ySin);
            data.pictures.push_back(std::move(picture));
        }
    }
    if (parser.HasFailed())
        std::fprintf(stderr, "%s: %s (line %d)\n", fileName.c_str(), parser.GetErrorText().c_str(),
                     parser.GetLineNumber());
    return true;
}

// Days 1 to 10 map to pizzeria 0, then each 12 days to the next, capped at 5. Examples: 11 gives
// (0)/12+1 = 1, 22 gives 1, 23 gives 2, 71 gives 6, clamped to 5.
int PizzeriaOfLevel(int n)
{
    if (n <= 10) return 0;
    return std::min(5, (n - 11) / 12 + 1);
}

// Without a profile the map behaves as the first day.
int MapModel::Level() const
{
    const PlayerProfile* p = mHost.MapProfile();
    return p ? p->level : 1;
}

// Days are 1-based; no profile or a day outside 1..kNumLevels reads as 0, so callers may pass
// level - 1 on day 1.
int32_t MapModel::Expert(int level) const
{
    const PlayerProfile* p = mHost.MapProfile();
    if (!p || level < 1 || level > PlayerProfile::kNumLevels) return 0;
    return p->expertFlags[level - 1];
}

int32_t MapModel::Profit(int level) const
{
    const PlayerProfile* p = mHost.MapProfile();
    if (!p || level < 1 || level > PlayerProfile::kNumLevels) return 0;
    return p->dayProfits[level - 1];
}

// Sets currentPizzeria for the day about to be played and returns the one of the day just
// finished. Example: level 11 sets current 1 and returns 0, so the effects can mark the move to a
// new pizzeria.
int MapModel::GetPizzeriaIndex()
{
    const int level = Level();
    currentPizzeria = PizzeriaOfLevel(level);
    return PizzeriaOfLevel(level - 1);
}

// On day 1 or before, the function returns before touching walkSteps or scroll; Enter sets scroll
// for day 1 itself.
void MapModel::PlaceChef()
{
    previousPizzeria = GetPizzeriaIndex();
    const int level = Level();
    if (level <= 1)
    {
        leaveVisible = false;
        // The welcome view shows the chef; it stands on the first point rather than wherever it last was.
        chefX = static_cast<float>(mData.levelPoints[0].x);
        chefY = static_cast<float>(mData.levelPoints[0].y);
        return;
    }
    // Past the last day the chef stands still on point 59 with no walk.
    if (level > PlayerProfile::kNumLevels)
    {
        leaveVisible = false;
        walkSteps = 0;
        walkTarget = mData.levelPoints[59];
    }
    else
    {
        // Otherwise the chef starts on the previous day's point and walks kWalkSteps updates to
        // today's.
        leaveVisible = true;
        walkSteps = kWalkSteps;
        walkTarget = mData.levelPoints[level - 1];
        const MapPoint& from = mData.levelPoints[level - 2];
        chefX = static_cast<float>(from.x);
        chefY = static_cast<float>(from.y);
    }
    if (level > PlayerProfile::kNumLevels)
    {
        chefX = static_cast<float>(walkTarget.x);
        chefY = static_cast<float>(walkTarget.y);
    }
    // Centres the view on the chef within the 0..800 scroll range. Example: chefX 1000 gives 600;
    // chefX 300 gives 0.
    scroll = std::clamp(static_cast<int32_t>(chefX) - 400, 0, 800);
}

// The counter starts at the total before the last day and counts up to include it. Example: level
// 4, profits 50, 60, 70, expert only on day 2: displayed 50 + 60 + 100 = 210, target 210 + 70 =
// 280.
void MapModel::ComputeTotals()
{
    const int level = Level();
    int32_t total = 0;
    for (int l = 1; l <= level - 2; ++l) total += Profit(l) + 100 * (Expert(l) == 1 ? 1 : 0);
    displayedTotal = total;
    targetTotal = total + Profit(level - 1) + 100 * Expert(level - 1);
}

void MapModel::SpawnClouds()
{
    // Seven clouds with x below 800, y 35..84 and kind 0..2; each takes three draws in this order.
    for (int i = 0; i < 7; ++i)
    {
        const float x = static_cast<float>(mHost.MapRand() % 800);
        const float y = static_cast<float>(mHost.MapRand() % 50 + 35);
        const int k = static_cast<int>(mHost.MapRand() % 3);
        mHost.MapSpawn(MapEffect::Cloud, x, y, k);
    }
}

void MapModel::Enter()
{
    PlaceChef();
    levelStarting = false;
    frame = 0;
    mapPhase = true;
    intro = false;
    endingSecondStage = false;
    continuePos = {625, 553};
    // The shop's first-visit hint holds the day back only while it shows in the shop; an earlier visit left
    // without buying (to the title, say) must not leave the map's continue dead, nor its panel standing.
    continueEnabled = true;
    if (mHost.MapHintShown()) mHost.MapHideHint();
    // Day 1 pans the whole map instead of counting totals, and shows the chef's greeting at most
    // once per player.
    if (Level() == 1)
    {
        // The chef greets each player once; later visits to the first day's map show the map itself.
        PlayerProfile* player = mHost.MapProfile();
        intro = player == nullptr || player->hintsShown[PlayerProfile::kWelcomeSeenEntry] == 0;
        // Kept with the next save of the players (a day's end, the shop, the options), as the hints are.
        if (player && intro) player->hintsShown[PlayerProfile::kWelcomeSeenEntry] = 1;
        scroll = 0;
        panRight = true;
        continuePos = {625, 545};
        SpawnClouds();
    }
    else
    {
        ComputeTotals();
        SpawnClouds();
    }
}

// Screen position: the point minus scroll, plus a random offset, minus the centring offset.
// Example: point (500,300), scroll 200, dx 70, dy 40, ox 60, oy 50, up false gives (310, 290).
void MapModel::SpawnAroundPoint(MapEffect effect, const MapPoint& p, int rx, int ry, int ox, int oy, bool yFirst,
                                bool up)
{
    // The order of the two draws is part of what a replay reproduces.
    int32_t dx = 0, dy = 0;
    if (yFirst)
    {
        dy = static_cast<int32_t>(mHost.MapRandBelow(ry));
        dx = static_cast<int32_t>(mHost.MapRandBelow(rx));
    }
    else
    {
        dx = static_cast<int32_t>(mHost.MapRandBelow(rx));
        dy = static_cast<int32_t>(mHost.MapRandBelow(ry));
    }
    const float x = static_cast<float>(p.x - scroll + dx - ox);
    const float y = static_cast<float>(up ? p.y - dy - oy : p.y + dy - oy);
    mHost.MapSpawn(effect, x, y, -1);
}

// Effects follow frame counts from entering the map: fireworks are spawned only when the day just
// finished was expert, and the counter moves only after frame 170.
void MapModel::UpdateEffects()
{
    ++frame;
    const int level = Level();
    const bool expertBefore = level > 1 && Expert(level - 1) == 1;
    if (frame == 70 && expertBefore)
        mHost.MapSpawn(MapEffect::DrinkAppear, static_cast<float>(100 * previousPizzeria + 50), 580.0f, -1);
    if (frame > 170 && frame % 3 == 0 && level > 1)
    {
        // Large gaps close 10 at a time, then by ones. Example: 210 to 280 is a gap of 70, so it
        // closes 1 per third frame and ends 210 frames later.
        if (displayedTotal < targetTotal)
            displayedTotal += targetTotal - displayedTotal > 100 ? 10 : 1;
        else if (displayedTotal > targetTotal)
            displayedTotal -= 1;
    }
    // The clamp keeps the index inside the six pizzeria points.
    const MapPoint& previous = mData.pizzeriaPoints[std::clamp(previousPizzeria, 0, 5)];
    if (frame < 570 && frame % 67 == 0 && expertBefore)
        SpawnAroundPoint(MapEffect::Fireworks1, previous, 100, 100, 50, 50, true, true);
    if (frame < 570 && frame % 83 == 0 && expertBefore)
        SpawnAroundPoint(MapEffect::Fireworks2, previous, 100, 100, 50, 50, true, true);
    const MapPoint& current = mData.pizzeriaPoints[std::clamp(currentPizzeria, 0, 5)];
    // These spawns repeat for each picture of the current day, so two such pictures double the
    // fog, building and drink effects.
    for (const MapPictureEntry& picture : mData.pictures)
    {
        if (picture.level != level) continue;
        if (frame < 160 && frame % 5 == 0) SpawnAroundPoint(MapEffect::Fog, current, 120, 100, 60, 50, true, false);
        if (frame < 125 && frame % 40 == 0)
            SpawnAroundPoint(MapEffect::MapBuild, current, 40, 40, 20, 20, false, false);
        if (frame < 125 && frame % 30 == 0)
            SpawnAroundPoint(MapEffect::DrinkAppear, current, 40, 40, 20, 20, false, false);
    }
    // Every 1000 frames a cloud enters from the left, placed its own width off screen.
    if (frame % 1000 == 0)
    {
        const float y = static_cast<float>(mHost.MapRand() % 50 + 35);
        const int k = static_cast<int>(mHost.MapRand() % 3);
        mHost.MapSpawn(MapEffect::Cloud, static_cast<float>(-mHost.MapCloudWidth(k)), y, k);
    }
}

void MapModel::Update(uint32_t updateCount, int mouseX, int mouseY)
{
    // After Continue has started a day, the map stops updating.
    if (levelStarting) return;
    const int level = Level();
    if (mapPhase)
    {
        UpdateEffects();
        if (level > PlayerProfile::kNumLevels)
        {
            for (MapEffect effect : {MapEffect::Fireworks1, MapEffect::Fireworks2})
            {
                if (frame % (effect == MapEffect::Fireworks1 ? 70 : 120) != 0) continue;
                const float y = static_cast<float>(mHost.MapRandBelow(130) + 20);
                const float x = static_cast<float>(mHost.MapRandBelow(700) + 50);
                mHost.MapSpawn(effect, x, y, -1);
            }
        }
    }
    if (level == 1 || level > PlayerProfile::kNumLevels)
    {
        // Day 1 and the ending pan by one pixel every third update and turn at 0 and 800.
        if (updateCount % 3 == 0)
        {
            scroll += panRight ? 1 : -1;
            if (scroll >= 800) panRight = false;
            if (scroll <= 0) panRight = true;
        }
    }
    else
    {
        if (walkSteps > 0)
        {
            // Each step is the remaining distance over the remaining steps, so the chef lands on
            // the target exactly. Example: 100 to 200 in 10 steps moves 10 each; after one step,
            // 90 remains over 9 steps.
            const float stepX = std::fabs(static_cast<float>(walkTarget.x) - chefX) / static_cast<float>(walkSteps);
            const float stepY = std::fabs(static_cast<float>(walkTarget.y) - chefY) / static_cast<float>(walkSteps);
            chefX += chefX < static_cast<float>(walkTarget.x) ? stepX : -stepX;
            chefY += chefY < static_cast<float>(walkTarget.y) ? stepY : -stepY;
            --walkSteps;
        }
        // Holding the mouse within 25 px of either side, above y 535, scrolls by one pixel per
        // update.
        if (mouseX > 775 && mouseY < 535 && scroll < 800) ++scroll;
        if (mouseX < 25 && mouseY < 535 && scroll > 0) --scroll;
    }
}

void MapModel::ContinuePressed()
{
    mHost.MapClickSound();
    const int level = Level();
    // The ending takes two presses: the first moves to the second stage, the second submits the
    // score.
    if (mapPhase && level > PlayerProfile::kNumLevels)
    {
        if (endingSecondStage)
        {
            mHost.MapSubmitScore();
            return;
        }
        endingSecondStage = true;
        continuePos = {625, 545};
        leaveVisible = false;
        return;
    }
    // From day 2 the map's Continue opens the shop; from the shop, or from the map on day 1, it
    // starts the day unless the shop hint holds it back.
    if (mapPhase && level >= 2)
    {
        EnterShopPhase();
        return;
    }
    if (!continueEnabled) return;
    levelStarting = true;
    mHost.MapStartLevel();
}

void MapModel::EnterShopPhase()
{
    mapPhase = false;
    hoveredRecipe = -1;
    continuePos = {-1, -1}; // the widget puts it at the bottom centre
    // The leave button would stand over the shop panel's frame.
    leaveVisible = false;
    CheckShopHint();
}

void MapModel::LeavePressed()
{
    mHost.MapClickSound();
    mHost.MapConfirmLeave();
}

// -1 means not drawn. Pictures of earlier days within one pizzeria past the previous one show
// fully; today's fade in from frame 225 to 375. Example: frame 300 gives 75 * 255 / 150 = 127.
int MapModel::PictureAlpha(int pictureLevel, int picturePizzeria, int level, int previousPizzeria, int frame)
{
    if (pictureLevel < level && picturePizzeria <= previousPizzeria + 1) return 255;
    if (pictureLevel != level || frame <= 225) return -1;
    return frame < 375 ? (frame - 225) * 255 / 150 : 255;
}

bool MapModel::RecipeOffered(int k) const
{
    // A dish type the play model does not have cannot be bought.
    const PlayerProfile* p = mHost.MapProfile();
    // Offered means a valid index, not yet owned, and a cost of 0 or more.
    return p && k >= 0 && k < 8 && p->recipes[k] == 0 && mHost.MapRecipeCost(k) >= 0;
}

bool MapModel::DeviceUnlocked(int device) const
{
    return mHost.MapDeviceEnableLevel(device) <= Level();
}

bool MapModel::DeviceHit(int device, int x, int y) const
{
    const MapPoint size = mHost.MapDeviceSize(device);
    const MapPoint c = kDeviceHitCentres[device];
    // The hit box is centred on the device's fixed centre with the device's own size; odd sizes
    // round the left and top edges toward the centre.
    return MapRect{c.x - size.x / 2, c.y - size.y / 2, size.x, size.y}.Contains(x, y);
}

void MapModel::HitTestShop(int x, int y)
{
    bool hand = false;
    // The hand cursor appears only in the shop, over a buyable recipe or an unlocked device.
    if (!mapPhase)
    {
        for (int k = 0; k < 8 && !hand; ++k) hand = RecipeOffered(k) && kRecipeAreas[k].Contains(x, y);
        for (int d = 0; d < 4 && !hand; ++d) hand = DeviceUnlocked(d) && DeviceHit(d, x, y);
    }
    mHost.MapSetCursor(hand ? 1 : 0);
}

void MapModel::MouseMove(int x, int y)
{
    HitTestShop(x, y);
    if (mapPhase) return;
    hoveredRecipe = -1;
    for (int k = 0; k < 8; ++k)
        if (RecipeOffered(k) && kRecipeAreas[k].Contains(x, y))
        {
            hoveredRecipe = k;
            break;
        }
}

// Returns whether a click may go on to the shop. Once recipe 1 is owned the hint is hidden; while
// it shows, only a click on recipe 1 that the player can afford passes, and it also brings back
// Continue.
bool MapModel::CheckHintClick(int x, int y)
{
    const PlayerProfile* p = mHost.MapProfile();
    if (!p) return false;
    if (p->recipes[1] != 0) mHost.MapHideHint();
    if (!mHost.MapHintShown()) return true;
    const int32_t cost = mHost.MapRecipeCost(1);
    if (p->recipes[1] == 0 && kRecipeAreas[1].Contains(x, y) && cost >= 0 && p->money >= cost)
    {
        mHost.MapHideHint();
        continueEnabled = true;
        return true;
    }
    return false;
}

void MapModel::CheckShopHint()
{
    const PlayerProfile* p = mHost.MapProfile();
    if (!p) return;
    const int32_t cost = mHost.MapRecipeCost(1);
    // The hint and the held-back Continue come only when recipe 1 is affordable, not owned, and
    // hints are on.
    if (cost >= 0 && p->money >= cost && !p->noHints && p->recipes[1] == 0)
    {
        mHost.MapShowShopHint();
        continueEnabled = false;
    }
}

void MapModel::MouseDown(int x, int y, int clickCount)
{
    // Only single clicks in the shop count; recipes are tried before devices, and the first hit
    // opens its page.
    if (mapPhase || clickCount != 1) return;
    if (!CheckHintClick(x, y)) return;
    for (int k = 0; k < 8; ++k)
        if (RecipeOffered(k) && kRecipeAreas[k].Contains(x, y))
        {
            mHost.MapOpenShop(ShopRecipe0 + k);
            return;
        }
    for (int device : {ShopPlate, ShopCoffee, ShopAkkum, ShopFood})
        if (DeviceUnlocked(device) && DeviceHit(device, x, y))
        {
            mHost.MapOpenShop(device);
            return;
        }
}

} // namespace Zest
