// What the shell's screens draw and where: justified text, the hint panel's placement and fade, the loading
// screen's phases, the map's points, pictures, effects and shop devices. Handles are bound to recording images of
// chosen sizes and to fixed-width fonts.
#include "ShellTestSupport.h"

#include "game/core/GameResources.h"
#include "game/screens/PlayerDialogs.h"
#include "game/screens/TipWnd.h"
#include "tests/core/ResourceHandles.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <map>

using namespace Zest;
using WidgetTest::DrawCall;
using WidgetTest::FixedFont;
using WidgetTest::RecordingImage;

namespace
{

// Every resource name answers with a recording image (10 x 10 unless sized here) or a font of its own.
class FakeResources : public ResourceLookup
{
public:
    // Each lookup replaces the entry for its id, so a second lookup of the same id destroys the
    // image the first one returned. The handles bound once in SetUp point at the entry that stays
    // alive.
    std::map<std::string, std::unique_ptr<RecordingImage>> images;
    std::map<std::string, std::unique_ptr<FixedFont>> fonts;
    // Only pictures whose size the layouts below depend on are listed. Every other id falls back
    // to 10 x 10 in GetImageThrow; for example IMAGE_MONITOR_SMALL is 10 x 10 and IMAGE_MAP is
    // 1600 x 600.
    std::map<std::string, std::pair<int, int>> sizes = {
        {"IMAGE_W_HINT", {300, 180}},   {"IMAGE_W_HINT_ARROW_LEFT_UP", {40, 30}},
        {"IMAGE_SMBUTTON", {150, 40}},  {"IMAGE_SMBUTTON100", {90, 36}},
        {"IMAGE_CHECKBOX", {48, 24}},   {"IMAGE_MAP", {1600, 600}},
        {"IMAGE_AKKUM", {60, 40}},      {"IMAGE_COFE_MAC", {60, 40}},
        {"IMAGE_PLATE", {40, 30}},      {"IMAGE_PLATE_FOOD", {50, 30}},
        {"IMAGE_STAR_FULL", {16, 16}},  {"IMAGE_MONITOR", {700, 560}},
        {"IMAGE_BIGBUTTON", {200, 50}},
    };
    Image* GetImageThrow(const std::string& id) override
    {
        // count is checked first because operator[] on sizes would insert an entry for every
        // unsized id.
        auto [w, h] = sizes.count(id) ? sizes[id] : std::pair<int, int>{10, 10};
        auto& slot = images[id];
        slot = std::make_unique<RecordingImage>(w, h);
        return slot.get();
    }
    int GetSoundThrow(const std::string&) override { return 0; }
    // Each font id gets its own FixedFont, so TextsOf can tell apart the text drawn in
    // FONT_DEFAULT, FONT_DEFAULT_BLUE and FONT_BUTTON_SMALL. Replacement works as it does for
    // images.
    Font* GetFontThrow(const std::string& id) override
    {
        auto& slot = fonts[id];
        slot = std::make_unique<FixedFont>();
        return slot.get();
    }
};

// Spawn does nothing, so effects never pile up between cases; only the number of Draw calls is
// kept.
class CountingEffects : public MapEffectPlayer
{
public:
    int draws = 0;
    void Spawn(MapEffect, float, float, int) override {}
    void Draw(Graphics*) override { ++draws; }
};

class DrawingTest : public ShellTest
{
protected:
    FakeResources res;

    // The handles are bound before the shell's own setup and cleared only after its teardown, so
    // they stay bound for the whole life of the shell the base class builds.
    void SetUp() override
    {
        CoreTest::ExtractAllResources(res);
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        CoreTest::ClearResourceHandles();
    }
    // Blits of one image into the target, as (x, y) positions.
    static std::vector<std::pair<int, int>> BlitsOf(const RecordingImage& target, const Image* image)
    {
        // Draw calls are matched by image pointer and kept in drawing order. Each position is the
        // top-left corner of the blit's rectangle.
        std::vector<std::pair<int, int>> out;
        for (const DrawCall& c : target.calls)
            if (c.image == image) out.emplace_back(c.rect.mX, c.rect.mY);
        return out;
    }
    // Text accumulates across Draw calls until a test clears the font's list, which is why some
    // checks look at back() or clear first.
    std::vector<FixedFont::Text> TextsOf(const std::string& font) { return *res.fonts[font]->drawn; }
};

} // namespace

TEST_F(DrawingTest, JustifiedStringPlacesByJustificationAndRestoresState)
{
    RecordingImage target(800, 600);
    Graphics g(&target);
    FixedFont font;                           // 7 pixels a character
    // 101 / 7 is 14, plus one makes 15 characters, which at 7 pixels each is 105 pixels wide.
    const std::string text(101 / 7 + 1, 'x'); // 105 pixels
    const struct
    {
        int justification;
        int wantX; // -1: nothing drawn
    } cases[] = {{-1, 200}, {0, 200 - 105 / 2}, {1, 200 - 105}, {2, -1}};
    for (const auto& c : cases)
    {
        font.drawn->clear();
        g.SetColor(Color(1, 2, 3));
        DrawJustifiedString(&g, &font, 200, 50, text, c.justification, Color(255, 255, 255));
        if (c.wantX < 0)
        {
            EXPECT_TRUE(font.drawn->empty());
        }
        else
        {
            ASSERT_EQ(font.drawn->size(), 1u);
            EXPECT_EQ((*font.drawn)[0].x, c.wantX);
            EXPECT_EQ((*font.drawn)[0].y, 50);
        }
        // Colour and font are put back after every case, including the one that draws nothing.
        EXPECT_EQ(g.GetColor(), Color(1, 2, 3));
        EXPECT_EQ(g.GetFont(), nullptr);
    }
}

TEST_F(DrawingTest, HintPlacementFollowsThePointAndKeepsTheRightEdge)
{
    app->ToTitle("Ann");
    HintWnd& hint = *app->hintWnd;
    const struct
    {
        int x, y, placement;
        Rect want;
        int arrowX;
    } cases[] = {
        {100, 400, 0, {100 - 43 - 5, 185, 300, 180}, 43},
        {780, 400, 0, {780 - 280 - 5, 185, 300, 180}, 280}, // right edge at 795
        {100, 100, 1, {100 - 43 - 1, 100 + 30 - 8, 300, 180}, 43},
        {10, 10, 2, {10 - 268, 10 - 216, 300, 180}, 43}, // not clamped
        // Where the screen ends the panel turns to the other side of its point, its text always on the screen.
        {100, 150, 0, {100 - 43 - 1, 150 + 30 - 8, 300, 180}, 43},
        {100, 215, 0, {100 - 43 - 5, 0, 300, 180}, 43},
        {100, 500, 1, {100 - 43 - 5, 500 - 215, 300, 180}, 43},
        {100, 398, 1, {100 - 43 - 1, 398 + 30 - 8, 300, 180}, 43},
    };
    for (const auto& c : cases)
    {
        hint.SetHint(c.x, c.y, c.placement);
        EXPECT_EQ(hint.GetRect(), c.want) << c.x << "," << c.placement;
        if (c.placement < 2)
        {
            EXPECT_EQ(hint.arrowX, c.arrowX);
        }
        EXPECT_EQ(hint.textRect, Rect(12, 15, 260, 120));
        EXPECT_EQ(hint.okButton->GetRect(), Rect(170, 130, 90, 36));
    }
    const Rect before = hint.GetRect();
    // Placement 3 leaves the panel where it was.
    hint.SetHint(500, 500, 3);
    EXPECT_EQ(hint.GetRect(), before);

    // Alpha rises by about 255/50 per shown update, truncated: 25 gives 127 (from 127.5) and 49
    // gives 249 (from 249.9). From 50 on it holds at 255.
    const int alphas[][2] = {{0, 0}, {25, 127}, {49, 249}, {50, 255}, {60, 255}};
    for (const auto& a : alphas)
    {
        hint.shownUpdates = a[0];
        EXPECT_EQ(hint.Alpha(), a[1]);
    }
    RecordingImage target(800, 600);
    Graphics g(&target);
    // Placement 3 draws no arrow; placement 2 draws the right arrow only.
    hint.SetHint(500, 500, 3);
    hint.Draw(&g);
    EXPECT_TRUE(BlitsOf(target, IMAGE_W_HINT_ARROW_LEFT).empty());
    EXPECT_TRUE(BlitsOf(target, IMAGE_W_HINT_ARROW_RIGHT).empty());
    hint.SetHint(500, 500, 2);
    hint.Draw(&g);
    EXPECT_EQ(BlitsOf(target, IMAGE_W_HINT_ARROW_RIGHT), (std::vector<std::pair<int, int>>{{223, 176}}));
}

TEST_F(DrawingTest, HintPassesTheMouseToThePlayFieldAtScreenPositions)
{
    app->ToTitle("Ann");
    HintWnd& hint = *app->hintWnd;
    app->ShowHint(300, 400, 0, "t");
    hint.MouseMove(5, 6);
    hint.MouseDown(5, 6, 1);
    // The hint's local point (5, 6) reaches the play field offset by the hint's own position.
    const std::string at = StandInPlayScreen::Pos(hint.x + 5, hint.y + 6);
    // With no dish held, the press is not passed on; only the earlier move reaches the play field.
    EXPECT_EQ(app->Play().calls, (std::vector<std::string>{"Move " + at}));
    app->Play().holdsDish = true;
    hint.MouseDown(5, 6, 1);
    // Once a dish is held, the press reaches the play field as the second call, and the last call
    // is again a move to the same point.
    EXPECT_EQ(app->Play().calls.back(), "Move " + at);
    EXPECT_EQ(app->Play().calls[1], "Down " + at + " 1");
}

TEST_F(DrawingTest, LoadingScreenShowsItsMessageUntilTheLinkAppears)
{
    app->CreateTitleScreen();
    LogoFileData logos;
    logos.loadingImages.push_back({"no/such/picture", 5, 5, false});
    app->titleScreen->LoadLogos(logos);
    TitleScreen& screen = *app->titleScreen;
    RecordingImage target(800, 600);
    Graphics g(&target);
    screen.showingLogos = false;
    // Before any update the screen fills black once and draws nothing else.
    screen.Draw(&g); // before the first update: black
    ASSERT_EQ(target.Fills().size(), 1u);
    EXPECT_EQ(target.Fills()[0].color, Color(0, 0, 0));

    app->Step(1);
    screen.Draw(&g);
    EXPECT_EQ(BlitsOf(target, IMAGE_LOAD_SCREEN), (std::vector<std::pair<int, int>>{{0, 0}}));
    ASSERT_EQ(TextsOf("FONT_DEFAULT").size(), 1u);
    EXPECT_EQ(TextsOf("FONT_DEFAULT")[0].text, "text4");
    EXPECT_EQ(TextsOf("FONT_DEFAULT")[0].y, 450);
    // The five-character message is 35 pixels wide and centred on 400: 400 - 17 = 383.
    EXPECT_EQ(TextsOf("FONT_DEFAULT")[0].x, 400 - 7 * 5 / 2);

    app->OnLoadingDone();
    res.fonts["FONT_DEFAULT"]->drawn->clear();
    screen.Draw(&g);
    EXPECT_TRUE(TextsOf("FONT_DEFAULT").empty());
    // The link, in the buttons' letters, stands with its letters' middle (half a cap height, taken as seven
    // tenths of the ascent, over the baseline) on the middle of the loading bar.
    const Rect link = screen.continueLink->GetRect();
    // The link is centred the same way, so its text is also five characters wide.
    EXPECT_EQ(link.mX, 400 - 7 * 5 / 2);
    Font* font = FONT_BUTTON_SMALL;
    const int baseline = link.mY + font->GetAscent();
    const int capTop = baseline - (font->GetAscent() - font->GetAscentPadding()) * 7 / 10;
    // The tolerance of 1 absorbs the integer division in capTop and in the midpoint.
    EXPECT_NEAR((capTop + baseline) / 2, TitleScreen::kBarMiddle, 1);
}

TEST_F(DrawingTest, MapPointsShowOnlyThePizzeriaInPlayAhead)
{
    app->ToTitle("Ann");
    MapFileData data;
    // Seventy points, 20 pixels apart, along one row.
    for (int k = 0; k < 70; ++k) data.levelPoints[k] = {20 * k, 300};
    app->mapWnd->LoadMap(data);

    const struct
    {
        int level;
        int complete, open;
    } cases[] = {{1, 1, 9}, {11, 11, 11}}; // level 11: open points run to level 22
    for (const auto& c : cases)
    {
        app->players[0]->level = c.level;
        app->mapWnd->model.Enter();
        RecordingImage target(800, 600);
        Graphics g(&target);
        app->mapWnd->DrawPoints(&g);
        EXPECT_EQ(BlitsOf(target, IMAGE_MAP_POINT_COMPLETE).size(), static_cast<size_t>(c.complete)) << c.level;
        EXPECT_EQ(BlitsOf(target, IMAGE_MAP_POINT).size(), static_cast<size_t>(c.open)) << c.level;
    }
}

TEST_F(DrawingTest, EffectsDrawTwiceInMessageViewsOnceOnTheMap)
{
    // The map keeps a raw pointer to the local CountingEffects, so it is cleared again at the end,
    // before the local goes out of scope.
    app->ToTitle("Ann");
    CountingEffects effects;
    app->mapWnd->effects = &effects;
    RecordingImage target(800, 600);
    Graphics g(&target);
    const struct
    {
        int level;
        bool secondStage;
        int draws;
        int chefMessages;
    } cases[] = {{1, false, 2, 1}, {5, false, 1, 0}, {71, false, 2, 0}, {71, true, 2, 1}};
    for (const auto& c : cases)
    {
        app->players[0]->level = c.level;
        app->mapWnd->model.Enter();
        app->mapWnd->model.endingSecondStage = c.secondStage;
        // The counter and the recorded calls are reset for each case, so every case checks only
        // its own draw.
        effects.draws = 0;
        target.calls.clear();
        app->mapWnd->Draw(&g);
        EXPECT_EQ(effects.draws, c.draws) << c.level;
        EXPECT_EQ(BlitsOf(target, IMAGE_MAP_CHEF).size(), static_cast<size_t>(c.chefMessages)) << c.level;
    }
    app->mapWnd->effects = nullptr;
}

TEST_F(DrawingTest, ShopPanelDrawsDevicesStarsAndMoney)
{
    app->ToTitle("Ann");
    PlayerProfile& ann = *app->players[0];
    ann.level = 12;
    ann.money = 1234;
    ann.upgrades[4] = 1;
    app->mapWnd->model.Enter();
    app->mapWnd->model.EnterShopPhase();
    RecordingImage target(800, 600);
    Graphics g(&target);
    app->mapWnd->Draw(&g);
    // The Akkum is drawn around y 495 although it is hit around 480.
    EXPECT_EQ(BlitsOf(target, IMAGE_AKKUM), (std::vector<std::pair<int, int>>{{520 - 30, 495 - 20}}));
    // Recipe 0 shows one half star; recipe 7 four full ones.
    const MapRect r0 = MapModel::kRecipeAreas[0], r7 = MapModel::kRecipeAreas[7];
    const auto halves = BlitsOf(target, IMAGE_STAR_HALF);
    // Recipe stars start 32 left of the area's middle and sit on its bottom edge.
    EXPECT_NE(std::find(halves.begin(), halves.end(), std::pair<int, int>{r0.x + r0.w / 2 - 32, r0.y + r0.h}),
              halves.end());
    int fullOver7 = 0;
    for (auto [x, y] : BlitsOf(target, IMAGE_STAR_FULL))
        if (y == r7.y + r7.h && x >= r7.x + r7.w / 2 - 32 && x <= r7.x + r7.w / 2 + 16) ++fullOver7;
    EXPECT_EQ(fullOver7, 4);
    // Plate level 1 of 2: one full star, one empty, side by side at y 526.
    const auto plateEmpty = BlitsOf(target, IMAGE_STAR_EMPTY);
    EXPECT_NE(std::find(plateEmpty.begin(), plateEmpty.end(), std::pair<int, int>{665, 526}), plateEmpty.end());
    bool money = false;
    for (const auto& t : TextsOf("FONT_DEFAULT"))
        money |= t.text == "text64 text651234" && t.x == 510 - 7 * 17 && t.y == 78;
    EXPECT_TRUE(money);
}

namespace
{

// The update count lives in the play screen, not in the customer, so it stays readable after the
// tip window destroys its customer.
class StillCustomer : public TipCustomer
{
public:
    int* updates;
    explicit StillCustomer(int* counter) : updates(counter) {}
    void Update() override { ++*updates; }
    void Draw(Graphics*) override {}
};

class TipPlayScreen : public StandInPlayScreen
{
public:
    int customerUpdates = 0;
    std::vector<int> madeTypes;
    // Every tip customer must be made at (-20, 40); the type is recorded to check the order.
    std::unique_ptr<TipCustomer> MakeTipCustomer(int type, int x, int y) override
    {
        madeTypes.push_back(type);
        EXPECT_EQ(x, -20);
        EXPECT_EQ(y, 40);
        return std::make_unique<StillCustomer>(&customerUpdates);
    }
};

} // namespace

TEST_F(DrawingTest, TipWindowNamesTheCustomerFadesInAndHandsBackTheKeyboard)
{
    app->playScreen = std::make_unique<TipPlayScreen>();
    app->ToTitle("Ann");
    auto& play = static_cast<TipPlayScreen&>(*app->playScreen);
    for (int type : {0, 11})
    {
        app->OpenTipWindow(type);
        auto* tip = dynamic_cast<TipWnd*>(app->GetDialog(DIALOG_TEXT_ENTRY));
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->IsModal());
        RecordingImage target(800, 600);
        Graphics g(&target);
        res.fonts["FONT_DEFAULT_BLUE"]->drawn->clear();
        tip->Draw(&g);
        ASSERT_FALSE(TextsOf("FONT_DEFAULT_BLUE").empty());
        // The name line and the description both follow the customer type, at offsets 168 and 180.
        // The name starts fully transparent.
        EXPECT_EQ(TextsOf("FONT_DEFAULT_BLUE")[0].text, "text" + std::to_string(168 + type));
        EXPECT_EQ(TextsOf("FONT_DEFAULT_BLUE")[0].color.mAlpha, 0);
        EXPECT_EQ(tip->DescriptionText(), 180 + type);
        // The first window is closed before the second opens; the second stays open for the checks
        // below.
        if (type == 0) app->CloseDialog(tip);
    }
    EXPECT_EQ(play.madeTypes, (std::vector<int>{0, 11}));
    auto* tip = dynamic_cast<TipWnd*>(app->GetDialog(DIALOG_TEXT_ENTRY));
    // Sixty updates take the fade to full and update the customer once each.
    for (int i = 0; i < 60; ++i) tip->Update();
    EXPECT_EQ(tip->Alpha(), 255);
    EXPECT_EQ(play.customerUpdates, 60);

    // The board interface is added so that closing the window has a widget to hand focus back to.
    app->Manager().AddWidget(app->boardInterface());
    tip->ButtonReleased(TipWnd::kOkId);
    EXPECT_EQ(app->GetDialog(DIALOG_TEXT_ENTRY), nullptr);
    EXPECT_EQ(app->Manager().focusWidget, app->boardInterface());
}

TEST_F(DrawingTest, LeaveQuestionIsASmallBoardWithItsButtonsSideBySide)
{
    app->ToTitle("Ann");
    app->answers = {DIALOG_BUTTON_NO};
    // Answering No makes ConfirmLeaveGame return false, and exactly one question is recorded.
    EXPECT_FALSE(app->ConfirmLeaveGame());
    ASSERT_EQ(app->waited.size(), 1u);
    const auto& q = app->waited[0];
    // The small board, centred on the screen; Yes and No on one line (the shipped pictures' layout test sees them
    // inside the board).
    const int w = IMAGE_MONITOR_SMALL->GetWidth(), h = IMAGE_MONITOR_SMALL->GetHeight();
    // The board is centred on 800 x 600. With the default 10 x 10 picture that is (395, 295, 10,
    // 10).
    EXPECT_EQ(q.rect, Rect(400 - w / 2, 300 - h / 2, w, h));
    EXPECT_EQ(q.yes.mY, q.no.mY);
    EXPECT_LT(q.yes.mX + q.yes.mWidth, q.no.mX);
    EXPECT_EQ(q.yesLabel, "text14");
    EXPECT_EQ(q.noLabel, "text15");
}

TEST_F(DrawingTest, TitleButtonsSitInTheRightColumnAndQuitIgnoresItsRim)
{
    app->ToTitle("Ann");
    TitleWnd& title = *app->titleWnd;
    // Centred on the menu board (505..775, middle 640).
    EXPECT_EQ(title.playButton->GetRect(), Rect(640 - 75, 100, 150, 40));
    EXPECT_EQ(title.quitButton->GetRect(), Rect(640 - 75, 280, 150, 40));
    EXPECT_FALSE(title.personMakerButton->visible);
    // The change-player button is six characters of 7 pixels, 42 wide, centred at 619.
    EXPECT_EQ(title.changePlayerButton->GetRect(), Rect(640 - 7 * 6 / 2, TitleWnd::kChangeCookY, 7 * 6, 20));

    // The press lands 5 pixels inside the quit button's top-left corner, on its rim, and must not
    // quit.
    app->Manager().MouseMove(570, 285);
    app->Manager().MouseDown(570, 285, 1);
    app->Manager().MouseUp(570, 285, 1);
    EXPECT_FALSE(app->mShutdown);
    // A press in the button's middle does quit.
    app->Manager().MouseMove(640, 300);
    app->Manager().MouseDown(640, 300, 1);
    app->Manager().MouseUp(640, 300, 1);
    EXPECT_TRUE(app->mShutdown);
}

TEST_F(DrawingTest, WelcomeLineFollowsTheCurrentPlayer)
{
    app->ToTitle("Ann");
    RecordingImage target(800, 600);
    Graphics g(&target);
    app->titleWnd->Draw(&g);
    ASSERT_EQ(TextsOf("FONT_BUTTON_SMALL").size(), 1u);
    // The welcome line carries the current player's name.
    EXPECT_EQ(TextsOf("FONT_BUTTON_SMALL")[0].text, "text20, Ann");
    EXPECT_EQ(TextsOf("FONT_BUTTON_SMALL")[0].y, TitleWnd::kWelcomeBaseline);
    app->players.push_back(std::make_unique<PlayerProfile>());
    app->players[1]->name = "Bo";
    app->currentPlayer = 1;
    app->titleWnd->Draw(&g);
    EXPECT_EQ(TextsOf("FONT_BUTTON_SMALL").back().text, "text20, Bo");
    // With no current player the welcome line is not drawn at all.
    app->currentPlayer = -1;
    res.fonts["FONT_BUTTON_SMALL"]->drawn->clear();
    app->titleWnd->Draw(&g);
    EXPECT_TRUE(TextsOf("FONT_BUTTON_SMALL").empty());
}

TEST_F(DrawingTest, IdleTitleIsNotRedrawnButAnythingOverItIs)
{
    app->ToTitle("Ann");
    TitleWnd& title = *app->titleWnd;
    RecordingImage target(800, 600);
    Graphics g(&target);
    title.Draw(&g); // as the screen draw does
    // Two steps let any pending change settle before dirty is cleared and watched.
    app->Step(2);
    title.dirty = false;
    app->Step(3);
    EXPECT_FALSE(title.dirty); // nothing changed, nothing to draw

    // Something in front that is redrawn on every update (a sliding panel, the fade): the title with it.
    Widget cover;
    // The cover marks itself dirty on every update, as a sliding panel or fade would.
    cover.flagChange.add |= WIDGETFLAGS_MARK_DIRTY;
    cover.Resize(100, 100, 50, 50);
    app->Manager().AddWidget(&cover);
    for (int i = 0; i < 3; ++i)
    {
        title.dirty = false;
        app->Step(1);
        EXPECT_TRUE(title.dirty) << i;
    }
    app->Manager().RemoveWidget(&cover);
    title.dirty = false;
    app->Step(1);
    // One more redraw follows the removal, then the title goes still again.
    EXPECT_TRUE(title.dirty); // once more, to wipe where the cover was
    title.dirty = false;
    app->Step(1);
    EXPECT_FALSE(title.dirty);

    // A still dialog in front (the first start's name prompt, a notice) leaves it still; what changes in the
    // dialog, see-through, marks the title behind it.
    Dialog still(nullptr, nullptr, 1, true, "header", "lines", "", DIALOG_BUTTONS_NONE);
    still.Resize(100, 100, 200, 100);
    app->Manager().AddWidget(&still);
    app->Step(2);
    title.dirty = false;
    app->Step(3);
    EXPECT_FALSE(title.dirty) << "redrawn behind a dialog that did not change";
    still.dirty = false; // as after the screen draw
    // The dialog is first marked clean so that MarkDirty is a real change; that change reaches the
    // title behind it.
    still.MarkDirty();
    EXPECT_TRUE(title.dirty);
    app->Manager().RemoveWidget(&still);

    // A panel that slid in (the choice of cook) redraws it while it moves, and leaves it still once it rests.
    OpenPlayerChoice(app.get());
    Widget* panel = app->GetDialog(DIALOG_MENU);
    ASSERT_NE(panel, nullptr);
    title.dirty = false;
    app->Step(1);
    EXPECT_TRUE(title.dirty) << "not redrawn behind a sliding panel";
    // After 100 steps the panel is taken to be at rest.
    app->Step(100);
    title.dirty = false;
    app->Step(5);
    EXPECT_FALSE(title.dirty) << "redrawn behind a panel at rest";
    app->CloseDialog(DIALOG_MENU);

    // A new current player shows at once.
    title.dirty = false;
    app->players.push_back(std::make_unique<PlayerProfile>());
    app->players[1]->name = "Bo";
    app->currentPlayer = 1;
    app->Step(1);
    EXPECT_TRUE(title.dirty);
}
