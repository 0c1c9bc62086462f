// The play screen painted from the model every frame: no picture is cached, and nothing here changes the model.
#include "game/board/BoardView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/board/BoardModel.h"
#include "game/board/BoardParticles.h"
#include "game/core/GameResources.h"
#include "game/core/LngTable.h"
#include "game/core/PlayerProfile.h"
#include "game/core/TextIds.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "graphics/Transform.h"

namespace Zest
{

namespace
{

// Angles for the shakes, pulses and rotations below are in radians, so a sine of f * kPi / 9
// repeats every 18 updates.
constexpr float kPi = 3.14159265358979f;
const Color kWhite(255, 255, 255, 255);
// Between a label's text and the picture that follows it: about a space of the label fonts.
constexpr int kLabelIconGap = 4;

// Size helpers return 0 for a picture that failed to load, so the layout arithmetic below can use
// them without checking for null first.
int W(const Image* img)
{
    return img ? img->GetWidth() : 0;
}
int H(const Image* img)
{
    return img ? img->GetHeight() : 0;
}
int CelW(const Image* img)
{
    return img ? img->GetCelWidth() : 0;
}
// The number of cels counts every cel in the grid, so a 4 by 3 sheet yields 12.
int Cels(const Image* img)
{
    return img ? img->GetCelColumns() * img->GetCelRows() : 0;
}

// Draws the picture multiplied by the colour, so its alpha makes it translucent. Colourising is
// switched off again, but the colour set here stays in the Graphics state.
void DrawTinted(Graphics& g, Image* img, int x, int y, const Color& c)
{
    g.SetColor(c);
    g.SetColorizeImages(true);
    g.DrawImage(img, x, y);
    g.SetColorizeImages(false);
}

// Maps a label's font number to a loaded font. Any number outside LabelFont falls back to the
// default font, so a label never goes without one.
Font* LabelFontOf(int font)
{
    switch (font)
    {
    case FontDefault:
        return FONT_DEFAULT;
    case FontDefaultBlue:
        return FONT_DEFAULT_BLUE;
    case FontTest:
        return FONT_TEST;
    case FontButton:
        return FONT_BUTTON;
    case FontButtonSmall:
        return FONT_BUTTON_SMALL;
    default:
        return FONT_DEFAULT;
    }
}

// Kinds 0 to 3 match Dish::itemKind (three snacks and ice cream). Any other kind, including the
// pizza's -1, yields null, and the drawing calls then draw nothing.
Image* FoodImage(int kind)
{
    Image* const food[4] = {IMAGE_FOOD1, IMAGE_FOOD2, IMAGE_FOOD3, IMAGE_FOOD4};
    return kind >= 0 && kind < 4 ? food[kind] : nullptr;
}

Image* FoodBigImage(int kind)
{
    Image* const food[4] = {IMAGE_FOOD1_BIG, IMAGE_FOOD2_BIG, IMAGE_FOOD3_BIG, IMAGE_FOOD4_BIG};
    return kind >= 0 && kind < 4 ? food[kind] : nullptr;
}

// Sizes 2 to 5 on each side map onto 16 pictures as (w - 2) * 4 + (h - 2). For example, a 3 by 4
// pizza gives 4 + 2 = 6, and a 5 by 5 gives 15. Sizes outside that range are clamped to the
// nearest edge.
int PizzaIndex(int w, int h)
{
    return std::clamp(w, 2, 5) * 4 - 8 + std::clamp(h, 2, 5) - 2;
}

} // namespace

// Turns a label's BoardImage into a loaded picture. The six pizzerias are found by their offset
// from Pizzeria1, and any value not handled yields null, which the callers treat as no picture.
Image* BoardPicture(BoardImage image)
{
    switch (image)
    {
    case BoardImage::Akkum:
        return IMAGE_AKKUM;
    case BoardImage::CoffeeMachine:
        return IMAGE_COFE_MAC;
    case BoardImage::Money:
        return IMAGE_MONEY;
    case BoardImage::Goal:
        return IMAGE_GOAL;
    case BoardImage::ExpertGoal:
        return IMAGE_EXPERT_GOAL;
    case BoardImage::MonitorSmall:
        return IMAGE_MONITOR_SMALL;
    case BoardImage::Ramka:
        return IMAGE_RAMKA;
    case BoardImage::LightOn:
        return IMAGE_LIGHT_ON;
    case BoardImage::MoodFace:
        return IMAGE_FACE_FINE;
    default:
        break;
    }
    Image* const pizzerias[6] = {IMAGE_PIZZERIA1, IMAGE_PIZZERIA2, IMAGE_PIZZERIA3,
                                 IMAGE_PIZZERIA4, IMAGE_PIZZERIA5, IMAGE_PIZZERIA6};
    const int k = static_cast<int>(image) - static_cast<int>(BoardImage::Pizzeria1);
    return k >= 0 && k < 6 ? pizzerias[k] : nullptr;
}

BoardView::BoardView(BoardModel& boardModel, BoardParticles* boardParticles)
    : model(boardModel), particles(boardParticles)
{
}

BoardView::~BoardView() = default;

// Looks the customer's current frame up through its type. A character index outside Characters
// yields null, so DrawPerson then skips the body.
Image* BoardView::FrameImage(const Person& person)
{
    if (person.character < 0 || person.character >= static_cast<int>(model.Characters.size())) return nullptr;
    return model.Characters[static_cast<size_t>(person.character)]->FrameImage(person.state, person.frame);
}

// Paints back to front. Clouds go under dishes, and resting dishes go before sliding ones so that
// a moving dish passes over them. Customers and their small clouds come next, then the HUD, the
// machines and the hint arrows. The dragged dish is drawn last so it stays on top, and it is
// hidden while a hint runs.
void BoardView::Draw(Graphics& g)
{
    BoardModel& m = model;
    if (Image* background = m.Background()) g.DrawImage(background, 0, 0);
    // The PixelHunt level has no grid, dishes or stock, and it paints its own set of layers.
    if (m.LevelKind == 3)
    {
        DrawPixelHunt(g);
        return;
    }
    DrawGrid(g);
    const int level = m.PlayerLevel();
    // The stock slots show only from the level that enables food and only on level kind 0. A count
    // is written under a slot only when something is in stock.
    if (m.FoodEnableLevel <= level && m.LevelKind == 0)
        for (int k = 0; k < 3; ++k)
        {
            g.DrawImage(FoodImage(k), m.StockSlotPos[k][0], m.StockSlotPos[k][1]);
            if (m.StockCount[k] > 0)
                DrawCentred(g, FONT_DEFAULT_BLUE, m.StockSlotPos[k][0] + 23, 580, std::to_string(m.StockCount[k]));
        }
    // Customers are walked from the back of the list, so the first one in Persons is painted last
    // and ends up in front.
    for (auto it = m.Persons.rbegin(); it != m.Persons.rend(); ++it) DrawCloud(g, **it);
    for (const auto& d : m.Dishes)
        if (d->moveFrames == 0 && d.get() != m.DraggedDish) DrawDish(g, *d);
    for (const auto& d : m.Dishes)
        if (d->moveFrames != 0 && d.get() != m.DraggedDish) DrawDish(g, *d);
    for (auto it = m.Persons.rbegin(); it != m.Persons.rend(); ++it) DrawPerson(g, **it);
    for (auto it = m.Persons.rbegin(); it != m.Persons.rend(); ++it) DrawSmallCloud(g, **it);
    DrawHud(g);
    if (m.AkkumEnableLevel <= level) DrawAkkum(g);
    if (m.HintPiece) DrawHintArrows(g, *m.HintPiece);
    if (m.CoffeeEnableLevel <= level) DrawCoffee(g);
    if (m.DraggedDish && m.HintId == -1) DrawDish(g, *m.DraggedDish);
}

// Caches text widths in a small ring, so that labels redrawn every frame do not measure their
// string again. A hit is found by a linear search on font and text. A miss overwrites the slot
// after the one written last, so the oldest entry goes first, and only then asks the font for the
// width.
int BoardView::MeasuredWidth(Font* font, const std::string& text)
{
    for (const MeasuredText& m : mMeasured)
        if (m.font == font && m.text == text) return m.width;
    MeasuredText& slot = mMeasured[mNextMeasured];
    mNextMeasured = (mNextMeasured + 1) % mMeasured.size();
    slot = {font, text, font->StringWidth(text)};
    return slot.width;
}

// Centres the text horizontally on x, with y passed straight to DrawString. A null font draws
// nothing. The state push and pop keep this font and the white colour from reaching later drawing.
void BoardView::DrawCentred(Graphics& g, Font* font, int x, int y, const std::string& text)
{
    if (!font) return;
    const int width = MeasuredWidth(font, text);
    g.PushState();
    g.SetFont(font);
    g.SetColor(kWhite);
    g.DrawString(text, x - width / 2, y);
    g.PopState();
}

void BoardView::DrawHud(Graphics& g)
{
    BoardModel& m = model;
    const int f = m.App.UpdateCount();
    // Goal text: the expert goal once the goal is reached, and from the start on a day without a goal.
    const std::string& sign = m.Text(TXT_MONEY_SIGN);
    // Shows the plain goal only while a day that has one is still below it. Once the goal is
    // reached, or on a day without one, the expert goal is shown.
    const bool toGoal = m.DayHasGoal && m.DayProfit < m.Goal;
    const std::string& goalLabel = m.Text(toGoal ? TXT_GOAL : TXT_EXPERT_GOAL);
    const int goal = toGoal ? m.Goal : m.ExpertGoal;
    DrawCentred(g, FONT_DEFAULT_BLUE, 600, 535,
                Line(mGoalLine, goalLabel, goal, [&] { return goalLabel + " " + MoneyText(sign, goal); }));
    // Clock: the last cel when the level has no length at all.
    const int n = Cels(IMAGE_CLOCK);
    // Counts up through the cels as time runs out. With 12 cels: when TimeLeft equals TimeTotal
    // the result is -1, which is clamped to 0. At half time it is 12 - 6 - 1 = 5, and at no time
    // left it is the last cel, 11. The multiply is done in 64 bits so a long level cannot overflow
    // it.
    int cel = m.TimeTotal > 0 ? n - static_cast<int>(static_cast<long long>(n) * m.TimeLeft / m.TimeTotal) - 1 : n - 1;
    cel = std::clamp(cel, 0, std::max(0, n - 1));
    g.DrawImageCel(IMAGE_CLOCK, 125, 5, cel);
    // The closed sign hangs at rest once time is over. On the last tick it slides down from fully
    // above its place, reaching y 0 about 100 updates after TimeUpFrame.
    if (m.TimeLeft <= 0)
        g.DrawImage(IMAGE_CLOSED, 119, 0);
    else if (m.TimeLeft == 1)
        g.DrawImageSubpixel(IMAGE_CLOSED, 119.0f,
                            static_cast<float>(H(IMAGE_CLOSED) * ((f - m.TimeUpFrame) / 100.0 - 1.0)));
    const std::string& dayLabel = m.Text(TXT_DAY);
    const int day = m.PlayerLevel();
    DrawCentred(g, FONT_DEFAULT, 121 + CelW(IMAGE_CLOCK) / 2, 94,
                Line(mDayLine, dayLabel, day, [&] { return dayLabel + " " + std::to_string(day); }));
    DrawCentred(g, FONT_BUTTON_SMALL, 600, 575,
                Line(mProfitLine, sign, m.DayProfit, [&] { return MoneyText(sign, m.DayProfit); }));
}

void BoardView::DrawAkkum(Graphics& g)
{
    BoardModel& m = model;
    const int f = m.App.UpdateCount();
    float dx = 0, dy = 0;
    // Shakes while running. A charged machine (ten or more) also shakes in 150 out of every 977
    // updates, with the cycle shifted by 133 so it does not line up with the other frame-count
    // cycles.
    if (m.AkkumRunning || (m.AkkumCharge >= 10 && (f + 133) % 977 < 150))
    {
        dx = 0.5f * std::sin(f * kPi / 9);
        dy = 0.5f * std::sin(f * kPi / 7);
    }
    // A charged machine that is not running flashes its ready picture, in the 49 updates out of
    // every 100 where f % 100 is above 50.
    Image* body = !m.AkkumRunning && m.AkkumCharge >= 10 && f % 100 > 50 ? IMAGE_AKKUM_READY : IMAGE_AKKUM;
    g.DrawImageSubpixel(body, m.AkkumX + dx, m.AkkumY + dy);
    // The charge shown may exceed the ten lamps after a regeneration or from an old profile.
    const int lamps = std::clamp(m.AkkumCharge, 0, 10);
    for (int i = 0; i < lamps; ++i)
        g.DrawImage(IMAGE_AKKUM_LIGHT, static_cast<int>(m.AkkumLampPos[i][0] + m.AkkumX + dx),
                    static_cast<int>(m.AkkumLampPos[i][1] + m.AkkumY + dy));
    if (m.AkkumRunning)
    {
        const int n = Cels(IMAGE_CLOCK_SMALL);
        // The full run length is the work-time upgrade value times 100 frames, at least 100, so
        // that the divide below never sees zero.
        const long long t =
            100LL * std::max(1, m.UpgradeValue(m.AkkumWorkTimeUpgrades,
                                               m.Player().upgrades[PlayerProfile::UpgradeAkkumWorkTime]));
        // The small clock moves from cel 0 at the start of a run to the last cel at its end. For
        // example, with 10 cels, t 500 and 250 frames left: 10 - 9 * 250 / 500 - 1 = 10 - 4 - 1 =
        // 5.
        const int cel = std::clamp(static_cast<int>(n - (n - 1) * m.AkkumFramesLeft / t - 1), 0, std::max(0, n - 1));
        g.DrawImageCel(IMAGE_CLOCK_SMALL, m.AkkumX + W(IMAGE_AKKUM) / 2 - CelW(IMAGE_CLOCK_SMALL) / 2 - 5,
                       m.AkkumY + H(IMAGE_AKKUM) / 2 - H(IMAGE_CLOCK_SMALL) / 2 + 5, cel);
    }
}

void BoardView::DrawCoffee(Graphics& g)
{
    BoardModel& m = model;
    const int f = m.App.UpdateCount();
    // A machine without capacity is never full and shows no gauge.
    const bool full = m.CoffeeCapacity > 0 && m.CoffeeFill >= m.CoffeeCapacity;
    float dx = 0, dy = 0;
    // A full machine only shakes to draw attention while some customer is angry, in 150 out of
    // every 400 updates.
    if (full && f % 400 < 150 && m.SomeoneAngry)
    {
        dx = 0.5f * std::sin(f * kPi / 9);
        dy = -0.5f * std::sin(f * kPi / 7);
    }
    g.DrawImageSubpixel(full && f % 100 > 50 ? IMAGE_COFE_MAC_READY : IMAGE_COFE_MAC, 270 + dx, 460 + dy);
    // The gauge fills from the bottom. The clip's top edge sits at 525 + h minus the filled share
    // of h, so with h 60 and a half-full machine only the lower 30 pixels show. The fill is
    // clamped so that an overfull value cannot raise the clip above the picture.
    if (m.CoffeeCapacity > 0 && IMAGE_COFE_PR)
    {
        const int w = W(IMAGE_COFE_PR), h = H(IMAGE_COFE_PR);
        const int fill = std::clamp(m.CoffeeFill, 0, m.CoffeeCapacity);
        g.SetClipRect(326, 525 + h - static_cast<int>(static_cast<long long>(h) * fill / m.CoffeeCapacity), w, h);
        g.DrawImageSubpixel(IMAGE_COFE_PR, 326 + dx, 525 + dy);
        g.ClearClipRect();
    }
    // A dragged cup follows the pointer, centred on it. Otherwise the cup waits under the machine
    // only when the machine is full.
    if (m.CupDragged)
        g.DrawImage(IMAGE_COFE_CUP, m.App.LastMouseX() - W(IMAGE_COFE_CUP) / 2,
                    m.App.LastMouseY() - H(IMAGE_COFE_CUP) / 2);
    else if (full)
        g.DrawImageSubpixel(IMAGE_COFE_CUP, 276 + dx, 555 + dy);
}

void BoardView::DrawGrid(Graphics& g)
{
    BoardModel& m = model;
    // Rows are counted from the bottom: row r is drawn at Y + (Rows - 1 - r) * K, so row 0 sits
    // lowest on the screen.
    const int X = m.GridX, Y = m.GridY, K = m.CellSize, Wd = m.Columns * K;
    const int t = m.FreezeCountdown;
    // The frozen field is hidden while the countdown is above 30. Over its last 30 steps the idle
    // burners and the frame fade in, with alpha 255 - t * 255 / 30: 0 at t 30, 128 at t 15.
    if (t > 30) return;
    // The frame is the two side pictures plus black bars drawn as filled rectangles above and
    // below the field, in the colour given.
    const auto frame = [&](const Color& bars)
    {
        g.DrawImage(IMAGE_RAMKA_LEFT, X - 3, Y - 3);
        g.DrawImage(IMAGE_RAMKA_RIGHT, X + Wd, Y - 3);
        g.SetColorizeImages(false);
        g.SetColor(bars);
        g.FillRect(X, Y - 3, Wd, 3);
        g.FillRect(X, Y + 8 * K, Wd, 3);
    };
    if (t > 0)
    {
        const int a = 255 - t * 255 / 30;
        g.SetColor(Color(255, 255, 255, a));
        g.SetColorizeImages(true);
        for (int c = 0; c < m.Columns; ++c)
            for (int r = 0; r < m.Rows; ++r) g.DrawImage(IMAGE_BURNER_OFF, X + c * K, Y + (m.Rows - 1 - r) * K);
        frame(Color(0, 0, 0, a));
        return;
    }
    // T is the full battery run in frames and L the frames left in it; together they drive the
    // pulse of cells in state 2.
    const long long T = 100LL * std::max(1, m.UpgradeValue(m.AkkumWorkTimeUpgrades,
                                                           m.Player().upgrades[PlayerProfile::UpgradeAkkumWorkTime]));
    const long long L = m.AkkumFramesLeft;
    for (int c = 0; c < m.Columns; ++c)
        for (int r = 0; r < m.Rows; ++r)
        {
            g.SetColor(Color(0, 0, 0, 255));
            const int s = m.CellState[c][r], a = m.CellAlpha[c][r];
            const int x = X + c * K, y = Y + (m.Rows - 1 - r) * K;
            // A lit cell shows the second, stronger picture while a dish is being dragged over the
            // field.
            Image* lit = m.DraggedDish && s == 1 ? IMAGE_BURNER_ONON : IMAGE_BURNER_ON;
            // Cells with a negative state have no burner and draw nothing at all.
            if (s < 0) continue;
            if (s == 1 && a >= 255)
            {
                g.DrawImage(lit, x, y);
                continue;
            }
            int alpha = a;
            // In state 2 the first 100 frames of a run raise the alpha from 50 towards 150. After
            // that it swings between 120 and 180 with a period of 100 frames, and it is capped by
            // the frames left, so it dies away at the end of the run.
            if (s == 2)
            {
                alpha = L > T - 100 ? static_cast<int>(T - L + 50)
                                    : static_cast<int>(std::min<double>(static_cast<double>(L),
                                                                        150.0 + 30.0 * std::sin((950 - L) * kPi / 50)));
            }
            g.DrawImage(IMAGE_BURNER_OFF, x, y);
            // A state-0 cell with alpha left over is still fading out, so the lit picture is laid
            // over the off one at that alpha.
            if (s != 0 || alpha > 0) DrawTinted(g, lit, x, y, Color(255, 255, 255, std::clamp(alpha, 0, 255)));
        }
    // Pieces are clipped to the field so that those falling in from above stay hidden until they
    // enter it. DrawTopping clears the clip for a bomb, so the clip is set again after each bomb.
    g.SetClipRect(X, Y, Wd, m.Rows * K);
    for (const auto& column : m.Grid)
        for (const auto& piece : column)
        {
            DrawTopping(g, *piece);
            if (piece->bomb > 0) g.SetClipRect(X, Y, Wd, m.Rows * K);
        }
    g.ClearClipRect();
    frame(Color(0, 0, 0, 255));
}

void BoardView::DrawTopping(Graphics& g, const Topping& p)
{
    BoardModel& m = model;
    // A piece being removed stays visible only until its removal delay runs out.
    if (p.removing && p.removalDelay <= 0) return;
    const int t = m.App.UpdateCount();
    bool tinted = false;
    // Pieces under a dish are drawn at half alpha. The colour is used only through
    // SetColorizeImages(tinted) further down.
    if (m.IsCellUnderDish(p.column, p.row))
    {
        g.SetColor(Color(255, 255, 255, 128));
        tinted = true;
    }
    if (p.hover && p.atRest)
    {
        g.SetColor(Color(255, 255, 255, 30));
        g.FillRect(static_cast<int>(p.x - 24), static_cast<int>(p.y - 24), 48, 48);
    }
    // A lightning effect is drawn under the piece. Ice cream and bomb effects are drawn over it,
    // further down, and are hidden while the field settles.
    ParticleSystem* carried = particles ? particles->Attached(p) : nullptr;
    if (p.carriesLightning && carried) carried->Render(g, accelerated);
    Image* img = nullptr;
    float ox = 0, oy = 0;
    if (p.isAkkumCharge)
        img = IMAGE_LM_ON;
    else if (p.isIceCream)
        img = IMAGE_FOOD4;
    else if (p.bomb > 0)
    {
        img = IMAGE_BOMB;
        // A bomb, and the effect drawn after it, may reach outside the field, so the clip is
        // lifted here. DrawGrid puts it back after the bomb.
        g.ClearClipRect();
        if (p.removing || p.hover)
        {
            ox = 0.5f * std::sin(t * kPi / 5);
            oy = 0.5f * std::cos(t * kPi / 7);
        }
    }
    else if (p.IsPlain() && p.kind < 6)
        img = m.ToppingImages[static_cast<size_t>(p.kind)].get();
    if (img)
    {
        g.SetColorizeImages(tinted);
        const int left = static_cast<int>(p.x) - W(img) / 2, top = static_cast<int>(p.y) - H(img) / 2;
        if (ox != 0 || oy != 0)
            g.DrawImageSubpixel(img, left + ox, top + oy);
        else
            g.DrawImage(img, left, top);
    }
    g.SetColorizeImages(false);
    if ((p.isIceCream || p.bomb > 0) && carried && !m.Settling) carried->Render(g, accelerated);
    if (&p == m.SelectedPiece)
        g.DrawImage(IMAGE_SELECT, static_cast<int>(p.x) - W(IMAGE_SELECT) / 2,
                    static_cast<int>(p.y) - H(IMAGE_SELECT) / 2);
}

void BoardView::DrawHintArrows(Graphics& g, const Topping& p)
{
    // The two arrows move in opposite directions by up to 3 pixels, over a period of 100 updates.
    const float s = 3.0f * std::sin(model.App.UpdateCount() * kPi / 50);
    // Only a single step along one axis gets arrows. A zero, diagonal or longer hint offset draws
    // nothing. The pair is placed 25 pixels from the piece's centre towards the neighbour, one
    // arrow beside the other.
    if ((p.hintDx == -1 || p.hintDx == 1) && p.hintDy == 0)
    {
        const float ex = p.x + 25.0f * p.hintDx;
        const int wL = W(IMAGE_ARROW_LEFT), hL = H(IMAGE_ARROW_LEFT);
        g.DrawImageSubpixel(IMAGE_ARROW_LEFT, ex - wL / 2 + 1 + s, p.y - hL + 3);
        g.DrawImageSubpixel(IMAGE_ARROW_RIGHT, ex - wL / 2 - 1 - s, p.y);
    }
    else if (p.hintDx == 0 && (p.hintDy == -1 || p.hintDy == 1))
    {
        const float ey = p.y + 25.0f * p.hintDy;
        const int wU = W(IMAGE_ARROW_UP), hU = H(IMAGE_ARROW_UP);
        g.DrawImageSubpixel(IMAGE_ARROW_UP, p.x - wU, ey - hU / 2 + 1 + s);
        g.DrawImageSubpixel(IMAGE_ARROW_DOWN, p.x, ey - hU / 2 - 1 - s);
    }
}

void BoardView::DrawFootprint(Graphics& g, const Dish& d, Image* picture, bool turned)
{
    const int K = model.CellSize;
    // The footprint is the dish's cell size, centred on its x and y, so a 3 by 2 dish with K 48
    // covers 144 by 96 pixels.
    const int fw = d.width * K, fh = d.height * K;
    const int left = static_cast<int>(d.x) - fw / 2, top = static_cast<int>(d.y) - fh / 2;
    const Color footprint(50, 128, 78, 100);
    // While cooking and not yet ready, a translucent green patch marks the cells the dish covers.
    if (d.cooking && !d.ready)
    {
        g.SetColor(footprint);
        g.FillRect(left, top, fw, fh);
    }
    if (d.held)
    {
        // The cells say where the dish would land; only the field has cells, so none is drawn over its frame.
        Graphics field(g);
        field.ClipRect(Rect(model.GridX, model.GridY, model.Columns * K, model.Rows * K));
        for (int i = 0; i < d.width; ++i)
            for (int j = 0; j < d.height; ++j)
            {
                // A cell whose offset FindPair finds in the dish's cells is green, and any other
                // is red.
                field.SetColor(d.FindPair(i, j) ? Color(0, 255, 0, 150) : Color(255, 0, 0, 150));
                field.FillRect(left + i * K, top + j * K, K, K);
            }
        field.SetColor(Color(0, 0, 0, 255));
        for (int i = 0; i < d.width; ++i)
            for (int j = 0; j < d.height; ++j) field.DrawRect(left + i * K, top + j * K, K, K);
    }
    if (!picture) return;
    // Only a cooking dish is shown at full strength. Anywhere else the picture is colourised to
    // 100 alpha.
    g.SetColor(d.cooking ? kWhite : Color(255, 255, 255, 100));
    g.SetColorizeImages(!d.cooking);
    // A turned picture is rotated a quarter turn about the footprint's centre. An unturned one is
    // drawn from the footprint's top-left corner.
    if (turned)
        g.DrawImageRotated(picture, left + fw / 2 - W(picture) / 2, top + fh / 2 - H(picture) / 2, kPi / 2);
    else
        g.DrawImage(picture, left, top);
    g.SetColorizeImages(false);
}

void BoardView::DrawPreview(Graphics& g, const Dish& d)
{
    // Pizzas use the picture for their exact width and height. Snacks use their big food picture,
    // turned when the dish is taller than it is wide.
    if (d.itemKind == -1)
        DrawFootprint(g, d, model.PizzaImages[static_cast<size_t>(PizzaIndex(d.width, d.height))].get(), false);
    else
        DrawFootprint(g, d, FoodBigImage(d.itemKind), d.width < d.height);
}

void BoardView::DrawDish(Graphics& g, const Dish& d)
{
    if (d.itemKind != -1)
    {
        DrawDishItem(g, d);
        return;
    }
    BoardModel& m = model;
    const int sx = m.ShelfX;
    const int sy = static_cast<int>(d.shelfY);
    // Pack steps 1 to 3 play the box being closed. From step 4 the ready box waits until the dish
    // is sent, then fades while it slides away with alpha 5 * moveFrames. For example, 20 frames
    // left gives alpha 100, and 51 or more stay fully opaque.
    if (d.ready && d.packStep > 0)
    {
        Image* const boxes[3] = {IMAGE_BOX2, IMAGE_BOX3, IMAGE_BOX4B};
        if (d.packStep <= 3)
            g.DrawImage(boxes[d.packStep - 1], sx - 135, sy - 50);
        else if (!d.sent)
            g.DrawImage(IMAGE_BOX_READY, sx - 55, sy - 42);
        else if (d.IsSliding())
            DrawTinted(g, IMAGE_BOX_READY, sx - 55, sy - 42, Color(255, 255, 255, std::min(255, 5 * d.moveFrames)));
    }
    // Sorting the sides first makes 3 by 2 and 2 by 3 share one small picture, index 6 in this
    // case.
    const int big = std::max(d.width, d.height), small = std::min(d.width, d.height);
    Image* smallPic = m.SmallPizzaImages[static_cast<size_t>(PizzaIndex(big, small))].get();
    // On the shelf the order stands in its customer's bubble, scaled to the bubble's body; on its way to or from
    // the burners it keeps that size, so that it does not jump as it arrives.
    // The shelf row lies ShelfY - 400 below the customer's slot y (as the walk up keeps it).
    const Rect body = OrderBubbleBody(sy - (m.ShelfY - 400));
    const int bx = body.mX + body.mWidth / 2, by = body.mY + body.mHeight / 2;
    // While the order is away from the shelf, a faded copy stays in its bubble to mark the place
    // it will return to.
    if (smallPic && (d.held || d.cooking || d.IsSliding()))
    {
        g.SetColor(Color(255, 255, 255, 100));
        g.SetColorizeImages(true);
        DrawFitted(g, smallPic, body, bx, by);
        g.SetColorizeImages(false);
    }
    if (!d.held && !d.cooking)
    {
        if (smallPic && !d.sent && d.packStep < 4)
        {
            if (d.IsSliding())
                DrawFitted(g, smallPic, body, static_cast<int>(d.x), static_cast<int>(d.y) + by - sy);
            else
                DrawFitted(g, smallPic, body, bx, static_cast<int>(d.y) + by - sy);
        }
    }
    else
    {
        DrawFootprint(g, d, m.PizzaImages[static_cast<size_t>(PizzaIndex(d.width, d.height))].get(), false);
    }
    g.SetColorizeImages(false);
    // The box's lid goes over the pizza at the last closing step, so the pizza looks as if it lies
    // inside the box.
    if (d.ready && d.packStep == 3) g.DrawImage(IMAGE_BOX4T, sx - 135, sy - 50);
    if (d.cooking && m.LevelKind == 0)
    {
        const DishType* type = m.TypeOf(d);
        const int n = Cels(IMAGE_CLOCK_SMALL);
        // A dish type without a cooking time shows the finished clock.
        const int cel = type && type->cookingTime > 0
                            ? (n - 1) - static_cast<int>(static_cast<long long>(n - 1) * d.cookLeft / type->cookingTime)
                            : n - 1;
        g.DrawImageCel(IMAGE_CLOCK_SMALL, static_cast<int>(d.x) + 5 - CelW(IMAGE_CLOCK_SMALL) / 2,
                       static_cast<int>(d.y) - 5 - H(IMAGE_CLOCK_SMALL) / 2, std::clamp(cel, 0, std::max(0, n - 1)));
        DrawCentred(g, FONT_DEFAULT_BLUE, bx, by + 6, m.Text(TXT_COOKING));
    }
}

void BoardView::DrawDishItem(Graphics& g, const Dish& d)
{
    BoardModel& m = model;
    // FoodImage is null for an itemKind outside 0 to 3, and the draws below then show nothing.
    Image* item = FoodImage(d.itemKind);
    if (!d.held && !d.cooking)
    {
        // A snack has no place on the shelf: off the burners it shows only on its way. Once there, it is in its
        // customer's hands or counted in its stock slot, and its shelf place (never set) is the screen's corner.
        if (d.IsSliding() && !d.delivered)
            g.DrawImage(item, static_cast<int>(d.x) - W(item) / 2, static_cast<int>(d.y) - H(item) / 2);
        return;
    }
    DrawFootprint(g, d, FoodBigImage(d.itemKind), d.width < d.height);
    if (d.cooking && m.LevelKind == 0 && IMAGE_CLOCK_SMALL)
    {
        const DishType* type = m.TypeOf(d);
        const int n = Cels(IMAGE_CLOCK_SMALL);
        const int cel = type && type->cookingTime > 0
                            ? (n - 1) - static_cast<int>(static_cast<long long>(n - 1) * d.cookLeft / type->cookingTime)
                            : n - 1;
        const int cw = CelW(IMAGE_CLOCK_SMALL), ch = H(IMAGE_CLOCK_SMALL);
        // The clock is drawn into a rectangle two thirds of its size, so it fits over the smaller
        // food picture.
        g.DrawImageCel(
            IMAGE_CLOCK_SMALL,
            Rect(static_cast<int>(d.x + 3 - cw / 3.0f), static_cast<int>(d.y - H(item) / 3.0f), 2 * cw / 3, 2 * ch / 3),
            std::clamp(cel, 0, std::max(0, n - 1)));
    }
}

void BoardView::DrawPerson(Graphics& g, const Person& p)
{
    BoardModel& m = model;
    if (p.leaving) return;
    const int t = m.App.UpdateCount();
    Image* img = FrameImage(p);
    // The body is placed at the customer's slot, plus the type's shift, plus the shift of the
    // current frame when that frame exists.
    int fx = p.slotX, fy = p.slotY;
    if (p.character >= 0 && p.character < static_cast<int>(m.Characters.size()))
    {
        const PersonAnime& def = *m.Characters[static_cast<size_t>(p.character)];
        fx += def.shiftX;
        fy += def.shiftY;
        if (p.state >= 0 && p.state < static_cast<int>(def.animes.size()) && p.frame >= 0 &&
            p.frame < static_cast<int>(def.animes[static_cast<size_t>(p.state)].size()))
        {
            const PersonFrame& fr = def.animes[static_cast<size_t>(p.state)][static_cast<size_t>(p.frame)];
            fx += fr.shiftX;
            fy += fr.shiftY;
        }
    }
    // A customer asking for attention shakes by up to a pixel, with periods of 14 and 26 updates,
    // so the movement does not repeat as a simple line.
    const float shakeX = p.attention ? std::sin(t * kPi / 7) : 0.0f;
    const float shakeY = p.attention ? -std::sin(t * kPi / 13) : 0.0f;
    const auto body = [&]
    {
        if (p.attention)
            g.DrawImageSubpixel(img, fx + shakeX, fy + shakeY);
        else
            g.DrawImage(img, fx, fy);
    };
    if (img)
    {
        body();
        if (p.mood < 35.0f)
        {
            // An unhappy customer pulses red within each 300 updates. The alpha rises to 130 over
            // the first 50 (65 at step 25), holds for 50, falls for 50, then stays off for 150.
            const int c = p.angryCounter % 300;
            if (c < 150)
            {
                const int a = c < 50    ? c * 130 / 50
                              : c < 100 ? 130
                                        : static_cast<int>((1.0f - (c - 100) / 50.0f) * 130);
                g.SetColor(Color(255, 0, 0, a));
                g.SetColorizeImages(true);
                body();
                g.SetColorizeImages(false);
            }
        }
        // Green marks the customer under the pointer as the place a cup or held item would go.
        if (m.HoverPerson == &p && p.hover && (m.CupDragged || m.HeldSlot != -1))
        {
            g.SetColor(Color(0, 255, 0, 90));
            g.SetColorizeImages(true);
            body();
            g.SetColorizeImages(false);
        }
    }
    // Customers in state 2 and those with a hidden mood show no meter.
    if (p.state == 2 || p.moodHidden) return;
    // Mood below 35 shows the bad face, below 70 the good one, and anything higher the fine one.
    Image* face = p.mood < 35.0f ? IMAGE_FACE_BAD : p.mood < 70.0f ? IMAGE_FACE_GOOD : IMAGE_FACE_FINE;
    Image* bar = p.mood < 35.0f ? IMAGE_MOOD_BAD : p.mood < 70.0f ? IMAGE_MOOD_GOOD : IMAGE_MOOD_FINE;
    const Point meter = MoodMeterAt(m, p.slotY);
    int mx = meter.mX, my = meter.mY;
    if (p.mood < 35.0f && p.attention)
    {
        mx = static_cast<int>(mx + shakeX);
        my = static_cast<int>(my + shakeY);
    }
    g.DrawImage(face, mx, my);
    // The bar starts 31 pixels right of the face, and 33 pixels of it stand for full mood, so a
    // mood of 50 shows 16 pixels. The mood is clamped to 0 to 100 first.
    g.SetClipRect(mx + 31, my, static_cast<int>(std::clamp(p.mood, 0.0f, 100.0f) * 33 / 100), 25);
    g.DrawImage(bar, mx, my);
    g.ClearClipRect();
}

void BoardView::DrawCloud(Graphics& g, const Person& p)
{
    BoardModel& m = model;
    // Only customers who are still awaiting an order get a bubble.
    if (p.leaving || !p.awaitingOrder) return;
    const LevelObject* wanted = nullptr;
    if (m.LevelKind == 3)
    {
        // On a PixelHunt level the bubble shows the object wanted. A bad index or an object
        // already done shows no bubble.
        if (p.huntItem < 0 || p.huntItem >= static_cast<int>(m.LevelObjects.size())) return;
        wanted = m.LevelObjects[static_cast<size_t>(p.huntItem)].get();
        if (wanted->Done()) return;
    }
    else
    {
        // A bubble says what the customer waits for: a customer who came for a snack alone has no pizza to show.
        const bool ordered =
            std::any_of(m.Dishes.begin(), m.Dishes.end(),
                        [&](const auto& d) { return d->customerId == p.id && d->itemKind == -1 && !d->delivered; });
        if (!ordered) return;
    }
    // Bubble placement must stay in step with OrderBubbleBody, which repeats this arithmetic to
    // find the bubble's body.
    const int cx = m.ShelfX - 2 - W(IMAGE_CLOUDLET) / 2, cy = p.slotY + 80 - H(IMAGE_CLOUDLET) / 2;
    g.DrawImage(IMAGE_CLOUDLET, cx, cy);
    // The bubble lights up faintly while the pointer is on this customer's dish resting on the
    // shelf.
    if (m.HoverDish && m.HoverDish->customerId == p.id && !m.HoverDish->held && !m.HoverDish->cooking)
        DrawTinted(g, IMAGE_CLOUDLET, cx, cy, Color(255, 255, 255, 30));
    if (wanted)
    {
        Image* pic = wanted->isMoney ? IMAGE_MONEY : wanted->isLight ? IMAGE_LIGHT_ON : wanted->image.get();
        if (!pic) return;
        // Half size, or less where half of a large object would still stand out of the bubble.
        const Rect body = OrderBubbleBody(p.slotY);
        // The scale is the smallest of one half and the two fits to the body. For example, a
        // 200-pixel-wide picture in an 80-pixel body gives 0.4.
        const float scale = std::min({0.5f, static_cast<float>(body.mWidth) / static_cast<float>(std::max(1, W(pic))),
                                      static_cast<float>(body.mHeight) / static_cast<float>(std::max(1, H(pic)))});
        Transform half;
        half.Scale(scale, scale);
        g.SetColor(Color(255, 255, 255, 120));
        g.SetColorizeImages(true);
        g.DrawImageTransform(pic, half, static_cast<float>(body.mX + body.mWidth / 2),
                             static_cast<float>(body.mY + body.mHeight / 2));
        g.SetColorizeImages(false);
    }
}

Rect BoardView::OrderBubbleBody(int slotY) const
{
    // Measured on the cloud picture: its body spans about 18% to 80% of the width and 15% to 72% of the height;
    // below that the tail runs down to the customer.
    const int w = W(IMAGE_CLOUDLET), h = H(IMAGE_CLOUDLET);
    // The body rectangle is given by the percentages below, taken from the same cloud position as
    // DrawCloud uses.
    const int left = model.ShelfX - 2 - w / 2, top = slotY + 80 - h / 2;
    return Rect(left + w * 18 / 100, top + h * 15 / 100, w * 62 / 100, h * 57 / 100);
}

Point BoardView::MoodMeterAt(const BoardModel& model, int slotY)
{
    // Right of the head and over the top of the customer's own bubble: further left, it would lie on the hands of
    // the customer behind, which hang down beside this one's head.
    return Point(model.ShelfX - 44, slotY + 20);
}

void BoardView::DrawFitted(Graphics& g, Image* picture, const Rect& box, int cx, int cy)
{
    const int w = W(picture), h = H(picture);
    // A picture of no size, including a missing one, draws nothing.
    if (w <= 0 || h <= 0) return;
    // A picture that fits is drawn at its own size, centred on (cx, cy), and is never enlarged.
    if (w <= box.mWidth && h <= box.mHeight)
    {
        g.DrawImage(picture, cx - w / 2, cy - h / 2);
        return;
    }
    // The longer side against the box decides, so that an oblong order keeps its shape.
    const double scale = std::min(static_cast<double>(box.mWidth) / w, static_cast<double>(box.mHeight) / h);
    const int fw = std::max(1, static_cast<int>(w * scale)), fh = std::max(1, static_cast<int>(h * scale));
    g.DrawImage(picture, cx - fw / 2, cy - fh / 2, fw, fh);
}

void BoardView::DrawSmallCloud(Graphics& g, const Person& p)
{
    BoardModel& m = model;
    // A customer with no wish, or in state 2, shows no small cloud.
    if (p.leaving || p.state == 2 || p.wish == -1) return;
    const int cx = m.WishItemX() - 30, cy = p.slotY + 50;
    g.DrawImage(IMAGE_CLOUDLET_SMALL, cx, cy);
    Image* item = FoodImage(p.wish);
    const int ix = cx + 30 - W(item) / 2, iy = cy + 43 - H(item) / 2;
    // A wish already under way is shown faded.
    if (p.wishUnderWay)
        DrawTinted(g, item, ix, iy, Color(255, 255, 255, 100));
    else
        g.DrawImage(item, ix, iy);
    // The attention mark blinks in 50 of each 100 updates, only while the wish is not under way
    // and the customer awaits no order.
    if (!p.wishUnderWay && !p.awaitingOrder && m.App.UpdateCount() % 100 < 50)
        g.DrawImage(IMAGE_ATTENTION, cx + 30 - W(IMAGE_ATTENTION) / 2, cy + 43 - H(IMAGE_ATTENTION) / 2);
}

void BoardView::DrawPixelHunt(Graphics& g)
{
    BoardModel& m = model;
    const int f = m.App.UpdateCount();
    const auto drawObject = [&](const LevelObject& o, bool fade)
    {
        Image* pic = o.isMoney ? IMAGE_MONEY : o.isLight ? IMAGE_LIGHT_ON : o.image.get();
        if (!pic) return; // a picture that did not load is not drawn
        if (fade)
        {
            // While the first customer is awaited, objects fade in as WaitFirstPerson counts down
            // from 150: near 0 alpha at 150 and about 128 at 75. A 25-point shimmer with a period
            // of 20 updates is added, then the result is clamped.
            const int a = static_cast<int>(255 - m.WaitFirstPerson * 255 / 150 + 25 * std::sin(f * kPi / 10));
            g.SetColor(Color(255, 255, 255, std::clamp(a, 0, 255)));
            g.SetColorizeImages(true);
        }
        // With accelerated drawing an object is rotated and scaled about its centre. Without it,
        // only the scale is applied and rot is not drawn.
        if (accelerated)
        {
            Transform tr;
            tr.RotateDeg(static_cast<float>(o.rot));
            tr.Scale(o.w, o.h);
            g.DrawImageTransform(pic, tr, o.x, o.y);
        }
        else
        {
            const int w = static_cast<int>(W(pic) * o.w), h = static_cast<int>(H(pic) * o.h);
            g.DrawImage(pic, static_cast<int>(o.x) - w / 2, static_cast<int>(o.y) - h / 2, w, h);
        }
        g.SetColorizeImages(false);
    };
    for (const auto& o : m.LevelObjects)
    {
        // Objects not yet found vanish during the freeze countdown or a hint, so they cannot be
        // picked then.
        if (o->Found() || m.FreezeCountdown > 0 || m.HintId != -1) continue;
        drawObject(*o, m.WaitFirstPerson > 0);
    }
    // Found objects that are not yet done are drawn in a second pass, over the unfound ones, at
    // full strength.
    for (const auto& o : m.LevelObjects)
        if (o->Found() && !o->Done()) drawObject(*o, false);
    for (auto it = m.Persons.rbegin(); it != m.Persons.rend(); ++it) DrawCloud(g, **it);
    for (auto it = m.Persons.rbegin(); it != m.Persons.rend(); ++it) DrawPerson(g, **it);
    DrawHud(g);
    if (m.AkkumEnableLevel <= m.PlayerLevel()) DrawAkkum(g);
    if (m.CoffeeEnableLevel <= m.PlayerLevel()) DrawCoffee(g);
}

void BoardView::DrawLabel(Graphics& g, const FloatingLabel& l)
{
    // A label is drawn only after its start delay and while it has some alpha left.
    if (l.alpha <= 0 || l.startDelay > 0) return;
    if (l.alpha < 255)
    {
        g.SetColor(Color(255, 255, 255, l.alpha));
        g.SetColorizeImages(true);
    }
    if (Image* img = BoardPicture(l.image))
    {
        // A cel of -1 draws the whole picture; otherwise only that cel is drawn.
        if (l.cel < 0)
            g.DrawImageSubpixel(img, l.x, l.y);
        else
            g.DrawImageSubpixel(img, l.x, l.y, img->GetCelRect(l.cel));
    }
    if (!l.text.empty())
        if (Font* font = LabelFontOf(l.font))
        {
            g.SetFont(font);
            g.SetColor(Color(255, 255, 255, l.alpha));
            const int width = MeasuredWidth(font, l.text);
            // The text is centred horizontally on x and placed half a font height above y.
            const int left = static_cast<int>(l.x - width / 2);
            const int baseline = static_cast<int>(l.y - font->GetHeight() / 2);
            g.DrawString(l.text, left, baseline);
            if (Image* icon = BoardPicture(l.textIcon))
            {
                // Centred on the letters, which stand from the baseline up to the ascent less its empty top.
                const int middle = baseline - (font->GetAscent() - font->GetAscentPadding()) / 2;
                // The icon starts one gap after the measured end of the text, centred on the
                // letters' middle.
                g.DrawImage(icon, left + width + kLabelIconGap, middle - icon->GetHeight() / 2);
            }
        }
    g.SetColorizeImages(false);
}

void BoardView::DrawEffects(Graphics& g)
{
    // Labels that are not on top are drawn first, so that the particle effects cover them.
    for (const auto& l : model.Labels)
        if (!l->onTop) DrawLabel(g, *l);
    if (particles) particles->Render(g, accelerated);
    // Labels of runs and placed dishes stand in front of the particle effects.
    for (const auto& l : model.Labels)
        if (l->onTop) DrawLabel(g, *l);
}

} // namespace Zest
