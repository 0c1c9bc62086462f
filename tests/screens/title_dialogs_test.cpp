// The options dialog, the continue-or-new dialog, the high-score window and the game-mode, story and
// game-complete windows.
#include "WindowsTestSupport.h"

#include "game/core/TextIds.h"
#include "game/screens/MapWnd.h"
#include "game/screens/MenuWnd.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/PlayerDialogs.h"
#include "game/screens/ResultWindows.h"
#include "game/screens/StoryWindows.h"
#include "game/screens/TitleDialogs.h"
#include "widgets/Checkbox.h"

#include <functional>

using namespace Zest;

namespace
{

// Starts a player at level 5 with 300 money on the title screen. The helpers open the options,
// read the shade, rebuild the application as after a restart, and run updates until windows and
// the board transition are gone.
class TitleDialogsTest : public WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        app->StartWithPlayer("Ann", 5, 300);
    }
    // Returns the alpha of the first fill that covers the whole 800 x 600 screen, the shade drawn
    // behind a dialog. Returns 0 when no such fill is drawn.
    int Alpha(Widget& w)
    {
        for (const auto& c : DrawWidget(w))
            if (c.op == "fill" && c.rect == Rect(0, 0, 800, 600)) return c.color.mAlpha;
        return 0;
    }
    DemoDialog* OpenOptions()
    {
        app->windows->OpenOptions();
        return app->Dialog<DemoDialog>(DIALOG_OPTIONS);
    }
    static Point Centre(Widget& w) { return {w.x + w.width / 2, w.y + w.height / 2}; }
    // The game closed by its close box (no question asked), then started again up to the title menu.
    void CloseAndStartAgain()
    {
        // A WM_CLOSE message is queued and the queue drained until ProcessQueuedInput reports
        // nothing left. The shutdown flag must then be set, with no question asked.
        app->mQueue.push_back({nullptr, Platform::WM_CLOSE, 0, 0});
        while (app->ProcessQueuedInput())
        {
        }
        ASSERT_TRUE(app->mShutdown);
        // A new application on the same data folder goes through the title's start-up: logos
        // loaded from empty data, loading finished, and title button 1 pressed. The saved player 0
        // must then be selected, so only what reached the disk survives.
        app.reset();
        app = std::make_unique<WindowsApp>();
        app->dataFolder = root + "/data/Quillbrook/CookEmber/";
        app->CreateTitleScreen();
        app->titleScreen->LoadLogos(LogoFileData{});
        app->OnLoadingDone();
        app->titleScreen->ButtonReleased(1);
        app->ProcessDeferredDeletes();
        ASSERT_EQ(app->currentPlayer, 0);
    }
    // Updates until no window and no screen change is left.
    void Settle()
    {
        // Runs at most 300 single updates, stopping once no dialog is open and the board
        // transition is not shown. Deferred deletes then run so closed windows are gone.
        for (int i = 0; i < 300 && (app->GetDialogCount() > 0 || app->Shows(app->boardTransition.get())); ++i)
            app->Step(1);
        app->ProcessDeferredDeletes();
    }
};

} // namespace

// The options dialog is modal, yet its sliders and boxes receive the mouse. Slider rects are
// placed from the dialog's corner at 190, 150 and its width of 420.
TEST_F(TitleDialogsTest, OptionsControlsTakeTheMouseAboveTheModalDialog)
{
    DemoDialog* options = OpenOptions();
    ASSERT_NE(options, nullptr);
    WidgetManager& m = app->Manager();
    EXPECT_FALSE(m.modalLayers.empty());
    EXPECT_EQ(options->musicSlider->GetRect(), Rect(190 + 40, 150 + 85, 150, 20));
    EXPECT_EQ(options->soundSlider->GetRect(), Rect(190 + 420 - 40 - 150, 150 + 85, 150, 20));
    EXPECT_EQ(options->threeDBox->GetRect(), Rect(230, 255 + 15, 24, 24));
    EXPECT_EQ(options->noHintsBox->GetRect(), Rect(230, 255 + 50, 24, 24));

    // The sound slider dragged from its thumb: the volume follows at once, the click comes once, on release.
    const Rect thumb(options->soundSlider->x + options->soundSlider->ThumbPosition(), options->soundSlider->y, 20, 20);
    // The drag starts in the middle of the 20-pixel thumb.
    const int sx = thumb.mX + 10, sy = thumb.mY + 10;
    m.MouseMove(sx, sy);
    m.MouseDown(sx, sy, 1);
    std::vector<double> volumes;
    for (int dx : {-20, -40, -60})
    {
        m.MouseMove(sx + dx, sy);
        volumes.push_back(app->GetSfxVolume());
    }
    // The volume follows each move, but the click sound waits for the release and comes only once.
    EXPECT_EQ(app->Count(click), 0);
    m.MouseUp(sx - 60, sy, 1);
    EXPECT_EQ(app->Count(click), 1);
    EXPECT_GT(volumes[0], volumes[1]);
    EXPECT_GT(volumes[1], volumes[2]);
    // The thumb stood at pixel 110 (0.85 of 130) and moved 60 pixels to the left.
    EXPECT_NEAR(app->GetSfxVolume(), 50.0 / 130.0, 1e-9);

    // The music slider dragged to its start: silent at once.
    const Point music(options->musicSlider->x + options->musicSlider->ThumbPosition() + 10, sy);
    m.MouseMove(music.mX, music.mY);
    m.MouseDown(music.mX, music.mY, 1);
    m.MouseMove(0, music.mY);
    m.MouseUp(0, music.mY, 1);
    // Dragging far left of the track clamps the music volume to exactly 0.
    EXPECT_EQ(app->GetMusicVolume(), 0.0);

    // The no-hints box changes the profile at once and is saved with OK.
    const std::string before = PlayersFile();
    const Point box = Centre(*options->noHintsBox);
    m.MouseMove(box.mX, box.mY);
    m.MouseDown(box.mX, box.mY, 1);
    m.MouseUp(box.mX, box.mY, 1);
    EXPECT_TRUE(app->Player().noHints);
    EXPECT_EQ(PlayersFile(), before);
    app->Click(options->okButton.get());
    EXPECT_NE(PlayersFile(), before);
    EXPECT_EQ(app->GetDialog(DIALOG_OPTIONS), nullptr);
    // The mode asked for is the one in force: nothing was changed.
    ASSERT_EQ(app->screenModes.size(), 1u);
    // Closing with OK requests exactly one screen mode: the windowed state already in force,
    // paired with false.
    EXPECT_EQ(app->screenModes[0], std::make_pair(app->mIsWindowed, false));
    app->ProcessDeferredDeletes();
    // After the deferred delete, the dialog and its controls are no longer in the widget manager.
    EXPECT_FALSE(m.HasWidget(options)); // the controls went with it
}

// The 3D box never turns on: clicking it leaves it clear and opens a message instead. With full
// screen forced, the full-screen box starts checked and stays checked when clicked, and a message
// with another header appears.
TEST_F(TitleDialogsTest, OptionsRefuseThreeDAndKeepAForcedFullScreen)
{
    DemoDialog* options = OpenOptions();
    app->Click(options->threeDBox.get());
    EXPECT_FALSE(options->threeDBox->checked);
    Dialog* message = app->GetDialog(DIALOG_OPTIONS_MESSAGE);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->header, "text31");
    EXPECT_EQ(message->lines, "text33");
    app->CloseDialog(DIALOG_OPTIONS_MESSAGE);

    app->mIsWindowed = false;
    app->mFullScreenForced = true;
    app->CloseDialog(DIALOG_OPTIONS);
    app->ProcessDeferredDeletes();
    options = OpenOptions();
    EXPECT_TRUE(options->fullScreenBox->checked);
    app->Click(options->fullScreenBox.get());
    EXPECT_TRUE(options->fullScreenBox->checked);
    EXPECT_EQ(app->GetDialog(DIALOG_OPTIONS_MESSAGE)->header, "text35");
}

TEST_F(TitleDialogsTest, OptionsCloseOnEscapeAsOnOkAndTheirBoxFollowsTheWindow)
{
    // Escape reaches the dialog (the keyboard is its own) and closes it as OK does: the mode asked for, saved.
    DemoDialog* options = OpenOptions();
    // Escape (27) reaches the options because they hold the focus, and clicking a box does not
    // move it. Escape closes with the same single mode request and save as OK.
    EXPECT_EQ(app->Manager().focusWidget, options);
    app->Click(options->noHintsBox.get());
    EXPECT_EQ(app->Manager().focusWidget, options); // a box takes no keyboard
    const std::string before = PlayersFile();
    app->Manager().KeyDown(27);
    EXPECT_EQ(app->GetDialog(DIALOG_OPTIONS), nullptr);
    ASSERT_EQ(app->screenModes.size(), 1u);
    EXPECT_NE(PlayersFile(), before);
    app->ProcessDeferredDeletes();
    // A second Escape with no dialog open must not request another screen mode.
    app->Manager().KeyDown(27); // nothing left to close, nothing switched again
    EXPECT_EQ(app->screenModes.size(), 1u);

    // A switch made while the dialog is open (Alt+Enter) shows in its box, both ways.
    app->mIsWindowed = false;
    options = OpenOptions();
    EXPECT_TRUE(options->fullScreenBox->checked);
    // The qualified call reaches the base class's SwitchScreenMode without virtual dispatch. The
    // open dialog's full-screen box follows the switch both ways, and no message appears.
    app->ZestAppBase::SwitchScreenMode(true);
    EXPECT_TRUE(app->mIsWindowed);
    EXPECT_FALSE(options->fullScreenBox->checked);
    app->ZestAppBase::SwitchScreenMode(false);
    EXPECT_TRUE(options->fullScreenBox->checked);
    EXPECT_EQ(app->GetDialog(DIALOG_OPTIONS_MESSAGE), nullptr);
}

// The options shade, alpha 170, is drawn only while the title window is shown; over the play field
// there is none. With no current player, the no-hints box is disabled.
TEST_F(TitleDialogsTest, OptionsShadeTheTitleButNotThePlayField)
{
    DemoDialog* options = OpenOptions();
    EXPECT_EQ(Alpha(*options), 170);
    app->Manager().RemoveWidget(app->titleWnd.get());
    EXPECT_EQ(Alpha(*options), 0);
    // Without a current player there is nobody to keep the hint setting for.
    app->CloseDialog(DIALOG_OPTIONS);
    app->currentPlayer = -1;
    options = OpenOptions();
    EXPECT_TRUE(options->noHintsBox->disabled);
}

// The continue dialog, 301 high, rises for 38 updates to y 300 - 150 = 150, centred on the
// 600-high screen, while its shade reaches 200. Its level line sits 151 below its top.
TEST_F(TitleDialogsTest, ContinueOrNewRisesToTheMiddle)
{
    app->windows->OpenContinueDialog();
    auto* dialog = app->Dialog<ContinueGameWnd>(DIALOG_CONTINUE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Alpha(*dialog), 0);
    app->Step(38);
    EXPECT_EQ(dialog->y, 300 - 301 / 2);
    EXPECT_EQ(Alpha(*dialog), 200);
    ClearDrawn();
    DrawWidget(*dialog);
    const auto* level = FindText("FONT_DEFAULT_BLUE", "text158 5");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->y, 150 + 301 - 150);
    // The continue button is 130 wide, centred on x 210 within the dialog, and 140 above its
    // bottom edge.
    EXPECT_EQ(dialog->continueButton->GetRect(), Rect(210 - 65, 301 - 140, 130, 40));

    // Continue closes the dialog and starts the level once. The board transition then brings in
    // the board and its interface and gives the focus to the interface.
    app->Click(dialog->continueButton.get());
    EXPECT_EQ(app->GetDialog(DIALOG_CONTINUE), nullptr);
    EXPECT_EQ(app->Play().calls, std::vector<std::string>{"StartLevel"});
    EXPECT_EQ(app->boardTransition->addList, (std::vector<Widget*>{app->board(), app->boardInterface()}));
    EXPECT_EQ(app->boardTransition->focusTarget, app->boardInterface());
}

// After Play and Continue from the title, the title is gone once the transition ends. The options
// opened from the in-game menu therefore find no title to shade.
TEST_F(TitleDialogsTest, ContinueFromTheTitleLeavesNoTitleUnderThePlayScreen)
{
    app->Click(app->titleWnd->playButton.get());
    auto* dialog = app->Dialog<ContinueGameWnd>(DIALOG_CONTINUE);
    ASSERT_NE(dialog, nullptr);
    app->Step(38);
    app->Click(dialog->continueButton.get());
    for (int i = 0; i < 300 && app->Shows(app->boardTransition.get()); ++i) app->Step(1);
    ASSERT_FALSE(app->Shows(app->boardTransition.get()));
    EXPECT_TRUE(app->Shows(app->boardInterface()));
    EXPECT_FALSE(app->Shows(app->titleWnd.get()));
    // The options from the in-game menu therefore draw no shade over the play field.
    app->windows->OpenInGameMenu();
    auto* menu = app->Dialog<MenuWnd>(DIALOG_MENU);
    ASSERT_NE(menu, nullptr);
    app->Step(60);
    app->Click(menu->buttons[MenuWnd::OptionsId].get());
    DemoDialog* options = app->Dialog<DemoDialog>(DIALOG_OPTIONS);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Alpha(*options), 0);
}

TEST_F(TitleDialogsTest, ContinueGoesBackToWhereThePlayerLeftForTheTitle)
{
    // Left from the map, and from the map's shop: Continue comes back to the map, with the shop still to visit,
    // and starts no day. Left from the board: Continue starts the day again on the board.
    const auto leaveAndContinue = [&](const std::function<void()>& goThere)
    {
        goThere();
        app->respond = [](Dialog*) { return DIALOG_BUTTON_YES; };
        ASSERT_TRUE(app->ConfirmLeaveGame());
        app->respond = nullptr;
        ASSERT_TRUE(app->Shows(app->titleWnd.get()));
        app->Play().calls.clear();
        app->Click(app->titleWnd->playButton.get());
        auto* dialog = app->Dialog<ContinueGameWnd>(DIALOG_CONTINUE);
        ASSERT_NE(dialog, nullptr);
        app->Step(38);
        app->Click(dialog->continueButton.get());
        for (int i = 0; i < 300 && app->Shows(app->boardTransition.get()); ++i) app->Step(1);
        app->ProcessDeferredDeletes();
    };
    const auto toMap = [&]
    {
        // StartGame, followed by waiting out its transition, leaves the player on the map between
        // days.
        app->StartGame();
        for (int i = 0; i < 300 && app->Shows(app->boardTransition.get()); ++i) app->Step(1);
    };
    leaveAndContinue(toMap);
    EXPECT_TRUE(app->Shows(app->mapWnd.get()));
    EXPECT_TRUE(app->mapWnd->model.mapPhase);
    EXPECT_FALSE(app->Shows(app->boardInterface()));
    EXPECT_EQ(std::count(app->Play().calls.begin(), app->Play().calls.end(), "StartLevel"), 0);

    leaveAndContinue(
        [&]
        {
            toMap();
            app->mapWnd->ButtonReleased(MapWnd::kContinueId); // into the shop
        });
    EXPECT_TRUE(app->Shows(app->mapWnd.get()));
    EXPECT_EQ(std::count(app->Play().calls.begin(), app->Play().calls.end(), "StartLevel"), 0);

    leaveAndContinue(
        [&]
        {
            // The board route swaps the map for the board and its interface by hand and gives the
            // game widget the focus, as during a day in progress.
            app->mWidgetManager->RemoveWidget(app->mapWnd.get());
            app->Manager().AddWidget(app->board());
            app->Manager().AddWidget(app->boardInterface());
            app->FocusGameWidget();
        });
    EXPECT_TRUE(app->Shows(app->boardInterface()));
    EXPECT_FALSE(app->Shows(app->mapWnd.get()));
    // Only the board route starts a level on Continue, and exactly one.
    EXPECT_EQ(std::count(app->Play().calls.begin(), app->Play().calls.end(), "StartLevel"), 1);
}

// A cook who won a day, opened the shop (its first-visit hint up) and left for the title before buying: the map
// answers its Continue and Enter again, and where the cook left survives the program's restart. Once the day has
// begun from the map, Continue goes to the day's board again.
TEST_F(TitleDialogsTest, LeftFromTheShopTheMapAnswersAgainAndARestartKeepsTheWayBack)
{
    app->Player().level = 2; // 300 buys the first recipe: the shop's hint holds the day until it is bought
    // Every hint marked as seen, as a file may have them: that says nothing of where the cook left.
    app->Player().hintsShown.fill(1);
    // Every hint flag at 1 still does not count as having left on the map. The profile is saved
    // before any route is taken.
    EXPECT_FALSE(app->ResumesOnMap());
    app->SavePlayers();
    const auto settle = [&]
    {
        for (int i = 0; i < 300 && app->Shows(app->boardTransition.get()); ++i) app->Step(1);
        app->ProcessDeferredDeletes();
    };
    const auto continueFromTitle = [&]
    {
        app->Click(app->titleWnd->playButton.get());
        auto* dialog = app->Dialog<ContinueGameWnd>(DIALOG_CONTINUE);
        ASSERT_NE(dialog, nullptr);
        app->Step(38);
        app->Click(dialog->continueButton.get());
        settle();
    };
    std::string question;
    // Escape from the shop is answered Yes, with the question's text kept for the check below, and
    // must bring the title back.
    const auto leaveWithEscape = [&]
    {
        app->respond = [&](Dialog* d)
        {
            question = d->lines;
            return DIALOG_BUTTON_YES;
        };
        app->Manager().KeyDown(27);
        app->respond = nullptr;
        ASSERT_TRUE(app->Shows(app->titleWnd.get()));
    };
    // A new application reads the saved players. It succeeds only if player 0 is selected again at
    // level 2.
    const auto restart = [&]
    {
        app.reset();
        app = std::make_unique<WindowsApp>();
        app->dataFolder = root + "/data/Quillbrook/CookEmber/";
        app->CreateTitleScreen();
        app->titleScreen->LoadLogos(LogoFileData{});
        app->OnLoadingDone();
        app->titleScreen->ButtonReleased(1);
        app->ProcessDeferredDeletes();
        return app->currentPlayer == 0 && app->Player().level == 2;
    };
    const auto startedDays = [&]
    { return std::count(app->Play().calls.begin(), app->Play().calls.end(), "StartLevel"); };

    // StartGame leads to the map, and Enter (13) goes into the shop. There the hint shows and the
    // map's continue button stays disabled, since the 300 money can still buy the first recipe.
    app->StartGame();
    settle();
    app->Manager().KeyDown(13);
    ASSERT_FALSE(app->mapWnd->model.mapPhase) << "Enter leads into the shop";
    ASSERT_TRUE(app->Shows(app->hintWnd.get()));
    ASSERT_TRUE(app->mapWnd->continueButton->disabled);
    leaveWithEscape();
    EXPECT_EQ(question, app->Text(TXT_LEAVE_SHOP_FOR_MENU)) << "the question says Continue comes back to the map";
    EXPECT_FALSE(app->Shows(app->hintWnd.get())) << "the shop's hint went with the shop";

    // Continue from the title lands on the map in its map phase with its continue button usable
    // again. Enter still leads into the shop, with its hint.
    continueFromTitle();
    ASSERT_TRUE(app->Shows(app->mapWnd.get()));
    EXPECT_TRUE(app->mapWnd->model.mapPhase);
    EXPECT_FALSE(app->mapWnd->continueButton->disabled);
    app->Manager().KeyDown(13);
    EXPECT_FALSE(app->mapWnd->model.mapPhase) << "the map's Enter leads into the shop again";
    EXPECT_TRUE(app->Shows(app->hintWnd.get()));

    // Left from the shop again; the program closes and starts again.
    leaveWithEscape();
    // After leaving the shop again and restarting, Continue returns to the map and starts no
    // level.
    ASSERT_TRUE(restart());
    continueFromTitle();
    EXPECT_TRUE(app->Shows(app->mapWnd.get()));
    EXPECT_TRUE(app->mapWnd->model.mapPhase);
    EXPECT_FALSE(app->Shows(app->boardInterface()));
    EXPECT_EQ(startedDays(), 0);

    // The recipe bought, the day begins from the shop; the program closes in the middle of it.
    app->Player().recipes[1] = 1;
    app->Manager().KeyDown(13);
    app->Manager().KeyDown(13);
    EXPECT_EQ(startedDays(), 1);
    // A restart in the middle of that day makes Continue start it again on the board. The count of
    // 1 is the new application's own StartLevel.
    ASSERT_TRUE(restart());
    continueFromTitle();
    EXPECT_TRUE(app->Shows(app->boardInterface()));
    EXPECT_FALSE(app->Shows(app->mapWnd.get()));
    EXPECT_EQ(startedDays(), 1);
}

// A cook between days who closes the game (its close box, Alt+F4 or a signal: no question asked) finds the map
// again on the next start's Play and Continue, not the next day's board past the shop: where the cook stands
// between days is on disk from the moment the cook gets there.
TEST_F(TitleDialogsTest, ClosedBetweenDaysTheNextStartComesBackToTheMap)
{
    // Each case starts a new application on a saved day in progress, plays up to a point between
    // days, closes with no question and restarts. Play and Continue must then show the map in its
    // map phase and start no level.
    const auto settle = [&] { Settle(); };
    const auto onBoard = [&]
    {
        app->Manager().AddWidget(app->board());
        app->Manager().AddWidget(app->boardInterface());
        app->FocusGameWidget();
    };
    // Dismisses the day's tally with its OK after sixty updates, then settles, which lands on the
    // map.
    const auto tallyContinue = [&]
    {
        app->Step(60);
        app->Click(app->Dialog<LevelCompleteWnd>(DIALOG_LEVEL_COMPLETE)->okButton.get());
        settle();
    };
    const struct
    {
        const char* what;
        std::function<void()> play;
    } cases[] = {
        {"a won day, closed over its tally", [&] { onBoard(), app->windows->OpenLevelComplete(), app->Step(60); }},
        {"a won day, closed on the map", [&] { onBoard(), app->windows->OpenLevelComplete(), tallyContinue(); }},
        {"a won day, closed in the shop",
         [&]
         {
             onBoard(), app->windows->OpenLevelComplete(), tallyContinue();
             app->Manager().KeyDown(13);
         }},
        {"a lost day, closed in the shop",
         [&]
         {
             // A lost day's game-over window, left through its map button, also ends between days.
             onBoard(), app->windows->OpenGameOver(), app->Step(60);
             app->Click(app->Dialog<GameOverWnd>(DIALOG_TEXT_ENTRY)->mapButton.get());
             settle();
         }},
        {"a day left for the map from its menu",
         [&]
         {
             onBoard(), app->windows->OpenInGameMenu(), app->Step(60);
             app->Manager().KeyDown(112); // F1
             settle();
         }},
    };
    for (const auto& c : cases)
    {
        app.reset();
        app = std::make_unique<WindowsApp>();
        app->dataFolder = root + "/data/Quillbrook/CookEmber/";
        app->StartWithPlayer("Ann", 5, 300);
        app->Player().recipes[1] = 1; // no first-visit hint in the shop
        app->SavePlayers();           // a day in progress
        SCOPED_TRACE(c.what);
        c.play();
        // The close comes with no question asked. The restart therefore shows whether the place
        // between days was already on disk.
        CloseAndStartAgain();
        app->Click(app->titleWnd->playButton.get());
        auto* dialog = app->Dialog<ContinueGameWnd>(DIALOG_CONTINUE);
        ASSERT_NE(dialog, nullptr) << c.what;
        app->Step(38);
        app->Click(dialog->continueButton.get());
        settle();
        EXPECT_TRUE(app->Shows(app->mapWnd.get()) && app->mapWnd->model.mapPhase) << c.what;
        EXPECT_FALSE(app->Shows(app->boardInterface())) << c.what;
        EXPECT_EQ(std::count(app->Play().calls.begin(), app->Play().calls.end(), "StartLevel"), 0) << c.what;
    }
}

// A cook who won the last day and closed the game at any moment of its ending (no question asked) meets the whole
// ending at the next start's Play: the farewell, the game-complete page and the name prompt; once it is through,
// the next start begins a new game and the table holds the cook once.
TEST_F(TitleDialogsTest, ClosedDuringTheEndingTheNextStartFinishesItOnce)
{
    // Each case closes the game at a different moment of the ending and restarts. Play must then
    // skip the continue dialog and resume on the map past the last level. From there it leads
    // through the farewell, the game-complete page and exactly one name prompt.
    const auto mapContinue = [&]
    {
        ASSERT_TRUE(app->Shows(app->mapWnd.get()));
        app->Click(app->mapWnd->continueButton.get());
    };
    const auto toFarewell = [&]
    {
        app->Step(60);
        app->Click(app->Dialog<LevelCompleteWnd>(DIALOG_LEVEL_COMPLETE)->okButton.get());
        Settle();
    };
    const auto annRows = [&]
    {
        return std::count_if(app->highscores.begin(), app->highscores.end(),
                             [](const HighscoreEntry& row) { return row.name == "Ann"; });
    };
    // Any dialog other than the name prompt is answered No. At the prompt, a WM_CLOSE is processed
    // while it is still up, and the dialog's own result is returned, so the game closes with no
    // name entered.
    const auto closeAtTheNamePrompt = [&](Dialog* d)
    {
        if (dynamic_cast<DialogWithEdit*>(d) == nullptr) return DIALOG_BUTTON_NO;
        app->mQueue.push_back({nullptr, Platform::WM_CLOSE, 0, 0});
        while (app->ProcessQueuedInput())
        {
        }
        return d->result;
    };
    const struct
    {
        const char* what;
        std::function<void()> play;
    } cases[] = {
        {"over the last day's tally", [&] { app->Step(60); }},
        {"over the farewell's fireworks", [&] { toFarewell(); }},
        {"over the chef's farewell", [&] { toFarewell(), mapContinue(); }},
        {"over the game-complete page", [&] { toFarewell(), mapContinue(), mapContinue(); }},
        {"at the name prompt",
         [&]
         {
             toFarewell(), mapContinue(), mapContinue();
             ASSERT_TRUE(app->Shows(app->gameCompleteWnd.get()));
             app->respond = closeAtTheNamePrompt;
             app->Click(app->gameCompleteWnd->button.get());
             app->respond = nullptr;
             ASSERT_EQ(app->waitedIds, std::vector<int>{DIALOG_TEXT_ENTRY});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        app.reset();
        app = std::make_unique<WindowsApp>();
        app->dataFolder = root + "/data/Quillbrook/CookEmber/";
        // Removing the data folder restores the default score table, so a row from an earlier case
        // cannot satisfy the single-row checks.
        std::filesystem::remove_all(app->dataFolder); // the table of defaults, without the last case's entry
        // Starting at the last level makes the tally opened below the last day's.
        app->StartWithPlayer("Ann", PlayerProfile::kNumLevels, 0);
        app->Player().dayProfits[0] = 50000; // a score for the best chefs' table
        app->SavePlayers();
        app->Manager().AddWidget(app->board());
        app->Manager().AddWidget(app->boardInterface());
        app->FocusGameWidget();
        app->windows->OpenLevelComplete();
        c.play();
        CloseAndStartAgain();

        app->Click(app->titleWnd->playButton.get());
        EXPECT_EQ(app->GetDialog(DIALOG_CONTINUE), nullptr);
        Settle();
        ASSERT_TRUE(app->Shows(app->mapWnd.get()));
        // The restart resumes the ending with the level one past the last. The first map continue
        // reaches the chef's farewell, and the second the game-complete page.
        EXPECT_EQ(app->Player().level, PlayerProfile::kNumLevels + 1);
        mapContinue();
        EXPECT_TRUE(app->mapWnd->model.endingSecondStage) << "the chef's farewell";
        mapContinue();
        ASSERT_TRUE(app->Shows(app->gameCompleteWnd.get()));
        app->waitedIds.clear();
        // The name prompt is accepted by clicking its OK inside the modal loop. waitedIds must
        // then hold that prompt alone.
        app->respond = [&](Dialog* d)
        {
            if (auto* entry = dynamic_cast<DialogWithEdit*>(d)) app->Click(entry->okButton.get());
            return d->result;
        };
        app->Click(app->gameCompleteWnd->button.get());
        app->respond = nullptr;
        EXPECT_EQ(app->waitedIds, std::vector<int>{DIALOG_TEXT_ENTRY}) << "the name is asked for";
        EXPECT_EQ(annRows(), 1);

        // Once through, never again: the next start's Play begins a new game, and the table holds Ann once.
        CloseAndStartAgain();
        // After the ending, the profile is reset to level 1 with 0 money. Play then leads to a new
        // game's map without the farewell stage.
        EXPECT_EQ(app->Player().level, 1);
        EXPECT_EQ(app->Player().money, 0);
        EXPECT_EQ(annRows(), 1);
        app->Click(app->titleWnd->playButton.get());
        Settle();
        ASSERT_TRUE(app->Shows(app->mapWnd.get()));
        EXPECT_EQ(app->Player().level, 1);
        EXPECT_FALSE(app->mapWnd->model.endingSecondStage);
    }
}

// Continue's question says where Continue leads: to a day in progress, or back to the map when no day was begun.
TEST_F(TitleDialogsTest, ContinuesQuestionSaysWhetherADayIsInProgress)
{
    // The left-on-map entry of hintsShown decides the question: set to kLeftOnMapMark it speaks of
    // the waiting map, cleared it speaks of a day in progress. EscapeKey closes the dialog before
    // the next pass.
    for (const bool onMap : {false, true})
    {
        app->Player().hintsShown[PlayerProfile::kLeftOnMapEntry] = onMap ? PlayerProfile::kLeftOnMapMark : 0;
        app->Click(app->titleWnd->playButton.get());
        auto* dialog = app->Dialog<ContinueGameWnd>(DIALOG_CONTINUE);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->lines, app->Text(onMap ? TXT_KITCHEN_WAITS_ON_MAP : TXT_HAVE_DAY_PROGRESS_CONTINUE));
        dialog->EscapeKey();
        Settle();
    }
}

// The chef greets a new cook on the first day's map once, also when the game is closed before anything else is
// saved (during the first day, or from its menu).
TEST_F(TitleDialogsTest, TheChefsWelcomeIsMetOnceAcrossARestart)
{
    // A level-1 player saved before playing is greeted on the first map. After Enter begins the
    // first day and a restart follows, the greeting is not repeated.
    app->Player().level = 1;
    app->SavePlayers();
    app->Click(app->titleWnd->playButton.get());
    Settle();
    ASSERT_TRUE(app->mapWnd->model.intro) << "the chef greets the new cook";
    app->Manager().KeyDown(13); // the first day begins
    Settle();
    CloseAndStartAgain();
    app->Click(app->titleWnd->playButton.get());
    Settle();
    ASSERT_TRUE(app->Shows(app->mapWnd.get()));
    EXPECT_FALSE(app->mapWnd->model.intro) << "greeted again";
}

// New game resets the in-memory player to level 1 and sends the transition to the map, but writes
// nothing to players.dat.
TEST_F(TitleDialogsTest, NewGameStartsAtTheFirstLevelWithoutSaving)
{
    app->SavePlayers();
    const std::string before = PlayersFile();
    app->windows->OpenContinueDialog();
    auto* dialog = app->Dialog<ContinueGameWnd>(DIALOG_CONTINUE);
    app->Click(dialog->newGameButton.get());
    EXPECT_EQ(app->Player().level, 1);
    EXPECT_EQ(app->boardTransition->focusTarget, app->mapWnd.get());
    EXPECT_EQ(PlayersFile(), before);
}

namespace
{

// Opens the score table and lets it slide in for 42 updates. Rows returns the default-font texts
// of one fresh draw.
class HighscoresTest : public TitleDialogsTest
{
protected:
    HighscoresWnd* Open(int highlight)
    {
        app->windows->OpenHighscores(highlight);
        auto* w = app->Dialog<HighscoresWnd>(DIALOG_HIGHSCORES);
        app->Step(42);
        return w;
    }
    std::vector<WidgetTest::FixedFont::Text> Rows(HighscoresWnd& w)
    {
        ClearDrawn();
        DrawWidget(w);
        return Drawn("FONT_DEFAULT");
    }
};

} // namespace

TEST_F(HighscoresTest, ShowsTenRowsWithTheNewEntryInYellow)
{
    app->highscores[3] = {"Zed", 4321, {}};
    for (int highlight : {-1, 3})
    {
        HighscoresWnd* w = Open(highlight);
        const auto rows = Rows(*w);
        // Each of ten rows draws three texts: rank, name and score, 30 in all. The row index is i
        // / 3; only row 3 is yellow when highlighted, and none is when the highlight is -1.
        ASSERT_EQ(rows.size(), 30u);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].color, static_cast<int>(i / 3) == highlight ? Color(255, 255, 0) : Color(255, 255, 255));
        EXPECT_EQ(rows[27].text, "10.");
        // Row 10's rank starts at x 280 and y 100 + 140 + 180. The rows are 20 pixels apart, nine
        // steps below the first row at 140.
        EXPECT_EQ(rows[27].x, 80 + 200);
        EXPECT_EQ(rows[27].y, 100 + 140 + 180);
        // Entry 3 is the fourth row, so its name and score are texts 10 and 11.
        EXPECT_EQ(rows[10].text, "Zed");
        EXPECT_EQ(rows[11].text, "4321");
        // Scores of every length end on one right edge.
        for (size_t i = 2; i < rows.size(); i += 3)
            EXPECT_EQ(rows[i].x + 7 * static_cast<int>(rows[i].text.size()), 80 + HighscoresWnd::kScoreRight)
                << rows[i].text;
        app->CloseDialog(DIALOG_HIGHSCORES);
        app->ProcessDeferredDeletes();
    }
    // A short table shows what it has.
    app->highscores.resize(4);
    HighscoresWnd* w = Open(-1);
    EXPECT_EQ(Rows(*w).size(), 12u);
}

TEST_F(HighscoresTest, ResetAsksAndRewritesOnlyOnYes)
{
    app->highscores[0] = {"Zed", 99999, {}};
    app->SaveHighscores();
    const std::string path = app->dataFolder + "highscores.dat";
    const std::string before = ReadFile(path);
    HighscoresWnd* w = Open(0);
    // With no answer set, the question is waited on and not accepted, so the table and the file
    // stay as they were.
    app->Click(w->resetButton.get());
    EXPECT_EQ(app->waitedIds, std::vector<int>{DIALOG_QUESTION});
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(app->highscores[0].name, "Zed");
    app->respond = [](Dialog* d)
    {
        EXPECT_EQ(d->lines, "text210");
        return DIALOG_BUTTON_YES;
    };
    // With Yes, the table becomes the defaults ResetHighscores builds and is written to disk. The
    // window stays open with its highlight unchanged.
    app->Click(w->resetButton.get());
    std::vector<HighscoreEntry> defaults;
    ResetHighscores(defaults);
    EXPECT_EQ(app->highscores, defaults);
    EXPECT_NE(ReadFile(path), before);
    EXPECT_EQ(app->GetDialog(DIALOG_HIGHSCORES), w);
    EXPECT_EQ(w->highlight, 0);
}

TEST_F(HighscoresTest, CloseTurnsTheSlideAndResetIsIgnoredWhileItSinks)
{
    app->windows->OpenHighscores(-1);
    auto* w = app->Dialog<HighscoresWnd>(DIALOG_HIGHSCORES);
    // Five updates raise the table 12 pixels each, to y 540. Closing turns it, so the next update
    // lowers it by 12, and reset is ignored while it sinks.
    app->Step(5);
    app->Click(w->closeButton.get());
    app->Step(1);
    EXPECT_EQ(w->y, 600 - 5 * 12 + 12);
    w->ButtonReleased(HighscoresWnd::kResetId);
    EXPECT_TRUE(app->waitedIds.empty());
    EXPECT_EQ(app->StepUntilClosed(DIALOG_HIGHSCORES), 5);
}

TEST_F(HighscoresTest, EscapeClosesTheTableAsItsCloseButtonDoes)
{
    HighscoresWnd* w = Open(-1);
    EXPECT_EQ(app->Manager().focusWidget, w);
    // Escape reaches the table because it holds the focus and marks it closing. It then sinks out
    // over the same 42 updates that Open let it rise.
    app->Manager().KeyDown(27);
    EXPECT_TRUE(w->closing);
    EXPECT_EQ(app->StepUntilClosed(DIALOG_HIGHSCORES), 42);
}

TEST_F(HighscoresTest, SubmittedScoreIsHighlightedInTheOpenTable)
{
    // With money and the map's target total both at 50000, SubmitScore asks for the name, accepted
    // here. The table then opens with the highlight on the player's new row, a valid index below
    // kNumHighscores.
    app->Player().money = 50000;
    app->mapWnd->model.targetTotal = 50000;
    app->respond = [&](Dialog* d)
    {
        if (auto* entry = dynamic_cast<DialogWithEdit*>(d)) app->Click(entry->okButton.get());
        return d->result;
    };
    app->SubmitScore();
    auto* w = app->Dialog<HighscoresWnd>(DIALOG_HIGHSCORES);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->highlight, 0);
    ASSERT_LT(w->highlight, kNumHighscores);
    EXPECT_EQ(app->highscores[static_cast<size_t>(w->highlight)].name, "Ann");
}

TEST_F(HighscoresTest, OnlyPlayerNamePromptsTakeTheNamePromptHeaderFont)
{
    app->Player().money = 50000;
    app->mapWnd->model.targetTotal = 50000;
    const struct
    {
        const char* prompt;
        std::function<void()> ask;
        std::string header;
        const char* font;
    } cases[] = {
        {"high-score name", [&] { app->SubmitScore(); }, "text212 50000!", "FONT_DEFAULT"},
        {"editor prompt", [&] { app->AskForText("Speed", "Value:", "1"); }, "Speed", "FONT_DEFAULT"},
        {"new player", [&] { app->AskForNewPlayer(); }, "text18", "FONT_BUTTON_SMALL"},
    };
    for (const auto& c : cases)
    {
        std::string headerFont;
        // Each prompt is drawn inside the modal loop and answered No. The header text is looked
        // for in both fonts, and only the new-player prompt uses the small button font.
        app->respond = [&](Dialog* d)
        {
            if (auto* entry = dynamic_cast<DialogWithEdit*>(d))
            {
                ClearDrawn();
                DrawWidget(*entry);
                for (const char* f : {"FONT_DEFAULT", "FONT_BUTTON_SMALL"})
                    if (DrewText(f, c.header)) headerFont = f;
            }
            return DIALOG_BUTTON_NO;
        };
        c.ask();
        EXPECT_EQ(headerFont, c.font) << c.prompt;
    }
}

TEST_F(TitleDialogsTest, GameModeFliesInThenStartsAFreshGameWithTheStory)
{
    // The mode window's counter drives the flight. Picture 1 starts 417 right and 501 below its
    // rest at 383, 99 and arrives at counter 30. Picture 2 starts 400 left and 516 below 184, 84
    // and arrives at 40. Alpha is 3 times the counter in each checked row. At counter 15, picture
    // 1 stands at 383 + 15 * 417 / 30 = 591.
    HistoryWnd history(app.get());
    GameModeWnd mode(app.get(), &history);
    app->Manager().AddWidget(&mode);
    const struct
    {
        int counter;
        int p1x, p1y, p2x, p2y, alpha;
    } flights[] = {{1, 383 + 29 * 417 / 30, 99 + 29 * 501 / 30, 184 - 39 * 400 / 40, 84 + 39 * 516 / 40, 3},
                   {15, 383 + 15 * 417 / 30, 99 + 15 * 501 / 30, 184 - 25 * 400 / 40, 84 + 25 * 516 / 40, 45},
                   {30, 383, 99, 184 - 10 * 400 / 40, 84 + 10 * 516 / 40, 90},
                   {39, 383, 99, 184 - 400 / 40, 84 + 516 / 40, 117},
                   {40, 383, 99, 184, 84, 120},
                   {50, 383, 99, 184, 84, 150}};
    for (const auto& f : flights)
    {
        while (mode.counter < f.counter) app->Step(1);
        EXPECT_EQ(mode.picture1X, f.p1x) << f.counter;
        EXPECT_EQ(mode.picture1Y, f.p1y) << f.counter;
        EXPECT_EQ(mode.picture2X, f.p2x) << f.counter;
        EXPECT_EQ(mode.picture2Y, f.p2y) << f.counter;
        // At each checked counter, the first button stands 51 pixels right of picture 1.
        EXPECT_EQ(mode.buttons[0]->x - mode.picture1X, 434 - 383);
        EXPECT_EQ(mode.Alpha(), f.alpha);
    }
    app->Player().money = 777;
    // Choosing the first mode starts a fresh game at level 1 with money 0 despite the 777, saves
    // the player, and sends the transition to the story window with the focus.
    mode.ButtonReleased(0);
    EXPECT_FALSE(app->Shows(&mode));
    EXPECT_EQ(app->Player().level, 1);
    EXPECT_EQ(app->Player().money, 0);
    EXPECT_NE(PlayersFile().find("Ann"), std::string::npos);
    EXPECT_EQ(app->boardTransition->addList, std::vector<Widget*>{&history});
    EXPECT_EQ(app->boardTransition->focusTarget, &history);
    app->Manager().RemoveWidget(app->boardTransition.get());
}

TEST_F(TitleDialogsTest, StoryButtonBlinksEveryFiftyUpdatesUnlessHovered)
{
    HistoryWnd history(app.get());
    app->Manager().AddWidget(&history);
    std::vector<Image*> seen;
    // Over 100 updates, the start button shows each of its two images 50 times.
    for (int i = 0; i < 100; ++i)
    {
        app->Step(1);
        seen.push_back(history.startButton->buttonImage);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), IMAGE_SMBUTTON), 50);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), IMAGE_SMBUTTON_OVER), 50);
    // With the mouse over the button at 565, 550, its image stops changing for the next 60
    // updates.
    app->Manager().MouseMove(565, 550);
    Image* held = history.startButton->buttonImage;
    app->Step(60);
    EXPECT_EQ(history.startButton->buttonImage, held);
    // Its click starts the level and sends the focus to the board interface.
    app->Click(history.startButton.get());
    EXPECT_EQ(app->Play().calls, std::vector<std::string>{"StartLevel"});
    EXPECT_EQ(app->boardTransition->focusTarget, app->boardInterface());
    app->Manager().RemoveWidget(&history);
    app->Manager().RemoveWidget(app->boardTransition.get());
}

TEST_F(TitleDialogsTest, GameCompleteBlinksAndEndsTheGameWithTheScore)
{
    GameCompleteWnd done(app.get());
    app->Manager().AddWidget(&done);
    EXPECT_EQ(done.button->GetRect(), Rect(530, 550, 130, 40));
    std::vector<Color> colours;
    // The game-complete button's colour and image change together: colour 91, 35, 0 goes with the
    // plain image, any other with the over image, for 50 of 100 updates each.
    for (int i = 0; i < 100; ++i)
    {
        app->Step(1);
        colours.push_back(done.button->GetColor(0));
        EXPECT_EQ(done.button->buttonImage, colours.back() == Color(91, 35, 0) ? IMAGE_SMBUTTON : IMAGE_SMBUTTON_OVER);
    }
    EXPECT_EQ(std::count(colours.begin(), colours.end(), Color(91, 35, 0)), 50);
    // One million money beats every default row, so the entered name lands on top. The game ends
    // with level 1, money 0 and the score table open.
    app->Player().money = 1000000; // above every default row
    app->mapWnd->model.targetTotal = 1000000;
    app->respond = [&](Dialog* d)
    {
        if (auto* entry = dynamic_cast<DialogWithEdit*>(d)) app->Click(entry->okButton.get());
        return d->result;
    };
    app->Click(done.button.get());
    EXPECT_FALSE(app->Shows(&done));
    EXPECT_NE(app->GetDialog(DIALOG_HIGHSCORES), nullptr);
    EXPECT_EQ(app->Player().level, 1);
    EXPECT_EQ(app->Player().money, 0);
    EXPECT_EQ(app->highscores[0].name, "Ann");
}

TEST_F(TitleDialogsTest, TheApplicationOwnsTheStoryWindowsAndEndsTheGameWithItsCompletePage)
{
    // The application holds the mode, story and complete windows from the start, each hidden and
    // covering the full 800 x 600 screen.
    ASSERT_NE(app->gameModeWnd, nullptr);
    ASSERT_NE(app->historyWnd, nullptr);
    ASSERT_NE(app->gameCompleteWnd, nullptr);
    for (Widget* w : {static_cast<Widget*>(app->gameModeWnd.get()), static_cast<Widget*>(app->historyWnd.get()),
                      static_cast<Widget*>(app->gameCompleteWnd.get())})
    {
        EXPECT_FALSE(app->Shows(w));
        EXPECT_EQ(w->GetRect(), Rect(0, 0, 800, 600));
    }
    // The game-mode choice leads to the application's own story window.
    app->gameModeWnd->ButtonReleased(0);
    EXPECT_EQ(app->boardTransition->addList, std::vector<Widget*>{app->historyWnd.get()});
    app->Manager().RemoveWidget(app->boardTransition.get());

    // After the last day: the map's fireworks, its farewell, then the game-complete page; its button enters the
    // score and brings the title back.
    app->Player().level = 71;
    app->Player().money = 1000000;
    app->StartGame();
    for (int i = 0; i < 300 && app->Shows(app->boardTransition.get()); ++i) app->Step(1);
    ASSERT_TRUE(app->Shows(app->mapWnd.get()));
    app->mapWnd->model.targetTotal = 1000000;
    app->Click(app->mapWnd->continueButton.get());
    EXPECT_FALSE(app->Shows(app->gameCompleteWnd.get()));
    app->Click(app->mapWnd->continueButton.get());
    ASSERT_TRUE(app->Shows(app->gameCompleteWnd.get()));
    EXPECT_EQ(app->Manager().focusWidget, app->gameCompleteWnd.get());
    EXPECT_FALSE(app->mapWnd->continueButton->visible);
    EXPECT_EQ(app->GetDialog(DIALOG_HIGHSCORES), nullptr) << "the score waits for the page's button";
    EXPECT_EQ(app->Player().level, 71);

    app->respond = [&](Dialog* d)
    {
        if (auto* entry = dynamic_cast<DialogWithEdit*>(d)) app->Click(entry->okButton.get());
        return d->result;
    };
    // The page's button enters the score, with the prompt accepted, and returns to the title with
    // the score table open. It also resets level and money, and the next StartGame shows the map's
    // continue button again.
    app->Click(app->gameCompleteWnd->button.get());
    EXPECT_FALSE(app->Shows(app->gameCompleteWnd.get()));
    EXPECT_FALSE(app->Shows(app->mapWnd.get()));
    EXPECT_TRUE(app->Shows(app->titleWnd.get()));
    EXPECT_NE(app->GetDialog(DIALOG_HIGHSCORES), nullptr);
    EXPECT_EQ(app->highscores[0].name, "Ann");
    EXPECT_EQ(app->Player().level, 1);
    EXPECT_EQ(app->Player().money, 0);
    app->CloseDialog(DIALOG_HIGHSCORES);
    app->StartGame();
    EXPECT_TRUE(app->mapWnd->continueButton->visible) << "the map's own button is back for the next game";
}

// Every button of the game's windows shows the hand while the mouse is over it, and only then.
TEST_F(TitleDialogsTest, ButtonsShowTheHandWhileHovered)
{
    // Moves to the button's centre and records the cursor, then moves to 5, 595, where the pointer
    // must return.
    const auto hovered = [&](Widget* button)
    {
        const Point p = button->GetAbsolutePosition();
        app->Manager().MouseMove(p.mX + button->width / 2, p.mY + button->height / 2);
        const int over = app->mCursorId;
        app->Manager().MouseMove(5, 595);
        EXPECT_EQ(app->mCursorId, CURSOR_POINTER);
        return over;
    };
    EXPECT_EQ(hovered(app->titleWnd->playButton.get()), CURSOR_HAND);
    DemoDialog* options = OpenOptions();
    app->Step(5);
    EXPECT_EQ(hovered(options->okButton.get()), CURSOR_HAND);
}

// The window manager's close ends the game as Quit on the title does, whatever window or panel is up.
TEST_F(TitleDialogsTest, ACloseRequestEndsTheGameWhateverIsOpen)
{
    // Each case builds a new application, opens one window or panel, lets 30 updates pass and
    // sends WM_CLOSE. Both shutdown and closing must then be set, whatever is up.
    const struct
    {
        const char* what;
        std::function<void(WindowsApp&)> open;
    } cases[] = {
        {"options", [](WindowsApp& a) { a.windows->OpenOptions(); }},
        {"continue or new", [](WindowsApp& a) { a.windows->OpenContinueDialog(); }},
        {"player choice", [](WindowsApp& a) { a.windows->OpenPlayerChoice(); }},
        {"best chefs", [](WindowsApp& a) { a.windows->OpenHighscores(-1); }},
        {"hint panel", [](WindowsApp& a) { a.ShowHint(100, 300, 0, "a hint"); }},
        {"in-game menu", [](WindowsApp& a) { a.windows->OpenInGameMenu(); }},
        {"customer tip", [](WindowsApp& a) { a.OpenTipWindow(0); }},
        {"shop", [](WindowsApp& a) { a.windows->OpenShop(0); }},
        {"level complete", [](WindowsApp& a) { a.windows->OpenLevelComplete(); }},
        {"game over", [](WindowsApp& a) { a.windows->OpenGameOver(); }},
    };
    for (const auto& c : cases)
    {
        app.reset();
        app = std::make_unique<WindowsApp>();
        app->dataFolder = root + "/data/Quillbrook/CookEmber/";
        app->StartWithPlayer("Ann", 5, 300);
        c.open(*app);
        app->Step(30);
        app->mQueue.push_back({nullptr, Platform::WM_CLOSE, 0, 0});
        while (app->ProcessQueuedInput())
        {
        }
        EXPECT_TRUE(app->mShutdown) << c.what;
        EXPECT_TRUE(app->mClosing) << c.what;
    }
}

TEST_F(TitleDialogsTest, VolumeSetInTheOptionsIsThereAfterARestart)
{
    DemoDialog* options = OpenOptions();
    WidgetManager& m = app->Manager();
    const int tx = options->musicSlider->x + options->musicSlider->ThumbPosition() + 10;
    const int ty = options->musicSlider->y + 10;
    m.MouseMove(tx, ty);
    m.MouseDown(tx, ty, 1);
    m.MouseMove(tx - 39, ty); // 0.85 of 130 pixels is pixel 110; 71 / 130 = 0.546...
    m.MouseUp(tx - 39, ty, 1);
    // After OK and writing the settings, a new application starts at the default 0.85 until
    // ReadFromRegistry. That call brings the music back as 0.54, dropping the fraction of a
    // percent; the untouched sound volume reads 0.85.
    app->Click(options->okButton.get());
    EXPECT_NEAR(app->GetMusicVolume(), 71.0 / 130.0, 1e-9);
    app->WriteToRegistry();
    app.reset();
    app = std::make_unique<WindowsApp>();
    EXPECT_EQ(app->GetMusicVolume(), 0.85);
    app->ReadFromRegistry();
    EXPECT_EQ(app->GetMusicVolume(), 0.54); // kept in whole percent
    EXPECT_EQ(app->GetSfxVolume(), 0.85);
}

TEST_F(TitleDialogsTest, OnlyWindowsWithATitleWearTheBand)
{
    // The ember band on a frame's top edge marks a title; the plain frames of the in-game menu, the questions and
    // the untitled messages go without it.
    struct Case
    {
        const char* what;
        std::function<Dialog*()> open;
        Image* band;
    };
    // Each case opens a window and checks the band image its frame carries. It then closes and
    // deletes the window before the next case.
    const Case cases[] = {
        {"in-game menu", [&] { return app->windows->OpenInGameMenu(), app->GetDialog(DIALOG_MENU); }, nullptr},
        {"choose your cook", [&] { return app->windows->OpenPlayerChoice(), app->GetDialog(DIALOG_MENU); },
         IMAGE_TITLE_BAND},
        {"options", [&] { return app->windows->OpenOptions(), app->GetDialog(DIALOG_OPTIONS); },
         IMAGE_TITLE_BAND_SMALL},
        {"continue or new", [&] { return app->windows->OpenContinueDialog(), app->GetDialog(DIALOG_CONTINUE); },
         IMAGE_TITLE_BAND_SMALL},
        {"a titled message",
         [&] { return app->OpenDialog(DIALOG_PLAYER_MESSAGE, true, "Name taken", "l", "OK", DIALOG_BUTTONS_FOOTER); },
         IMAGE_TITLE_BAND_SMALL},
        {"an untitled message",
         [&] { return app->OpenDialog(DIALOG_PLAYER_MESSAGE, true, "", "l", "OK", DIALOG_BUTTONS_FOOTER); }, nullptr},
    };
    // The band image must be loaded, or the null expected for the plain frames would prove
    // nothing.
    ASSERT_NE(IMAGE_TITLE_BAND, nullptr);
    for (const Case& c : cases)
    {
        Dialog* d = c.open();
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(d->titleBand, c.band) << c.what;
        app->CloseDialog(d);
        app->ProcessDeferredDeletes();
    }
    // The leave question, answered No, must carry no band either.
    app->respond = [](Dialog* d)
    {
        EXPECT_EQ(d->titleBand, nullptr) << "the leave question";
        return DIALOG_BUTTON_NO;
    };
    app->ConfirmLeaveGame();
}
