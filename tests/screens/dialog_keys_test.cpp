// Escape and Enter over every window of the game: Escape leaves the window in front as its Cancel, No or Back
// does, Enter presses its default button, whichever widget had the keyboard when the window opened.
#include "WindowsTestSupport.h"

#include "game/screens/BoardScreen.h"
#include "game/screens/MenuWnd.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/PlayerDialogs.h"
#include "game/screens/ResultWindows.h"
#include "game/screens/TipWnd.h"
#include "game/screens/TitleDialogs.h"
#include "game/screens/UpgradeWnd.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

#include <functional>

using namespace Zest;

namespace
{

// Taken from the widget manager so that Press feeds KeyDown the same codes it names; the arrow
// tests further down write their keys as plain numbers instead.
constexpr int kEscape = WidgetManager::kKeyEscape;
constexpr int kEnter = WidgetManager::kKeyEnter;

// Every case in the loops below calls Fresh itself, so no window, focus or player change from one
// case can reach the next.
class DialogKeysTest : public WindowsTest
{
protected:
    // A fresh game on the title menu: Ann (current, day 5) and Ben.
    void Fresh()
    {
        // The old app is destroyed before the new one is built, so two game apps never exist at
        // the same time.
        app.reset();
        app = std::make_unique<WindowsApp>();
        app->dataFolder = root + "/data/Quillbrook/CookEmber/";
        // Ann starts as the current cook on day 5 with 1000 of money; the shop cases check that
        // money is still 1000 to tell Continue apart from Buy.
        app->StartWithPlayer("Ann", 5, 1000);
        // Ben is appended after Ann, so he is player 1; the cook list shows the new-cook line
        // first, which puts him at list row 2.
        auto ben = std::make_unique<PlayerProfile>();
        ben->name = "Ben";
        app->players.push_back(std::move(ben));
    }
    // The key goes straight to the manager's KeyDown, not through a window queue, so whichever
    // widget has the keyboard at that moment receives it.
    void Press(int key) { app->Manager().KeyDown(key); }
    // Over the play field, whose input widget has the keyboard.
    void OnBoard()
    {
        // Both the board and its interface must be in the manager before FocusGameWidget hands the
        // keyboard to the play field's input widget.
        app->Manager().AddWidget(app->board());
        app->Manager().AddWidget(app->boardInterface());
        app->FocusGameWidget();
    }
    // On the map, after the fade.
    void OnMap()
    {
        // StartGame begins a fade, and the 200 updates let it finish so the map itself is what
        // receives the next key.
        app->StartGame();
        app->Step(200);
    }
};

} // namespace

// Each case opens its window, then presses one key, then asks its check for a reason; an empty
// reason passes, anything else is printed next to the case name.
TEST_F(DialogKeysTest, EscapeLeavesAndEnterPressesTheDefaultOfTheWindowInFront)
{
    struct Case
    {
        const char* what;
        int key;
        std::function<void()> open;
        // Empty when the key did what it should, else what went wrong.
        std::function<std::string()> check;
    };
    // Turns a condition into the empty string when it holds, else into the failure text, so each
    // check reads as a single expression.
    const auto is = [](bool ok, const char* why) { return ok ? std::string() : std::string(why); };
    // The lambdas capture by reference and read app only when called, so each one works on the app
    // that Fresh built for that same pass.
    const Case cases[] = {
        {"in-game menu, Escape", kEscape, [&] { OnBoard(), app->windows->OpenInGameMenu(); },
         [&] { return is(app->Dialog<MenuWnd>(DIALOG_MENU)->closing, "menu stays"); }},
        {"in-game menu, Enter", kEnter, [&] { OnBoard(), app->windows->OpenInGameMenu(); },
         [&] { return is(app->Dialog<MenuWnd>(DIALOG_MENU)->closing, "Continue not pressed"); }},
        {"how to play, Escape", kEscape, [&] { OnBoard(), app->windows->OpenInGameMenu(), OpenHowDialog(app.get()); },
         [&]
         {
             // Escape over the pages must close only the pages: the DIALOG_SHOP slot is empty
             // again while the menu under them is not closing.
             return is(app->GetDialog(DIALOG_SHOP) == nullptr && !app->Dialog<MenuWnd>(DIALOG_MENU)->closing,
                       "the pages stay, or the menu went with them");
         }},
        {"how to play, Enter", kEnter, [&] { OnBoard(), app->windows->OpenInGameMenu(), OpenHowDialog(app.get()); },
         [&] { return is(app->Dialog<HowDialog>(DIALOG_SHOP)->page == 2, "not on the next page"); }},
        {"upgrade shop, Escape", kEscape, [&] { OnMap(), app->windows->OpenShop(UpgradeWnd::kCoffee); },
         [&] { return is(app->Dialog<UpgradeWnd>(DIALOG_SHOP)->closing, "shop stays"); }},
        {"upgrade shop, Enter", kEnter, [&] { OnMap(), app->windows->OpenShop(UpgradeWnd::kCoffee); },
         [&]
         {
             // Money unchanged at 1000 shows that Enter took Continue and not Buy.
             return is(app->Dialog<UpgradeWnd>(DIALOG_SHOP)->closing && app->Player().money == 1000,
                       "Continue not pressed, or something bought");
         }},
        // The pages of one thing for sale show their Continue under Buy, in place of the big one.
        {"recipe page of the shop, Enter", kEnter, [&] { OnMap(), app->windows->OpenShop(UpgradeWnd::kRecipe0 + 2); },
         [&]
         {
             return is(app->Dialog<UpgradeWnd>(DIALOG_SHOP)->closing && app->Player().money == 1000,
                       "Continue not pressed, or something bought");
         }},
        {"plate page of the shop, Enter", kEnter, [&] { OnMap(), app->windows->OpenShop(UpgradeWnd::kPlate); },
         [&]
         {
             return is(app->Dialog<UpgradeWnd>(DIALOG_SHOP)->closing && app->Player().money == 1000,
                       "Continue not pressed, or something bought");
         }},
        {"lesson panel, Enter", kEnter,
         [&]
         {
             OnBoard();
             // The lesson panel does not take the keyboard by itself here, so focus is set on it
             // directly before the key is pressed.
             app->ShowHint(200, 300, 0, "lesson");
             app->Manager().SetFocus(app->hintWnd.get());
         },
         [&] { return is(!app->Shows(app->hintWnd.get()), "the lesson stays"); }},
        {"choose your cook, Escape", kEscape,
         [&] { app->windows->OpenPlayerChoice(), app->Dialog<ChPlayerDialog>(DIALOG_MENU)->list->SetSelect(2); },
         [&]
         {
             // Row 2 (Ben) is selected, but Escape must leave the current cook at 0 (Ann) while
             // the list closes.
             return is(app->Dialog<ChPlayerDialog>(DIALOG_MENU)->closing && app->currentPlayer == 0,
                       "stays, or changed the cook");
         }},
        {"choose your cook, Enter", kEnter,
         [&] { app->windows->OpenPlayerChoice(), app->Dialog<ChPlayerDialog>(DIALOG_MENU)->list->SetSelect(2); },
         [&] { return is(app->currentPlayer == 1, "Ben not chosen"); }},
        {"continue or new, Escape", kEscape, [&] { app->windows->OpenContinueDialog(); },
         [&]
         {
             // A result of -1 is read as the window never closing within the updates
             // StepUntilClosed allows.
             const int steps = app->StepUntilClosed(DIALOG_CONTINUE);
             // No call reached the play screen and Ann is still on level 5, so Escape started
             // neither a continued day nor a new game.
             return is(steps != -1 && app->Play().calls.empty() && app->Player().level == 5,
                       "stays, or started something");
         }},
        {"continue or new, Enter", kEnter, [&] { app->windows->OpenContinueDialog(); },
         [&] { return is(app->Play().calls == std::vector<std::string>{"StartLevel"}, "Continue not pressed"); }},
        {"best chefs, Escape", kEscape, [&] { app->windows->OpenHighscores(-1); },
         [&] { return is(app->Dialog<HighscoresWnd>(DIALOG_HIGHSCORES)->closing, "stays"); }},
        {"options, Escape", kEscape, [&] { app->windows->OpenOptions(); },
         [&] { return is(app->GetDialog(DIALOG_OPTIONS) == nullptr, "stays"); }},
        {"options, Enter", kEnter, [&] { app->windows->OpenOptions(); },
         [&] { return is(app->GetDialog(DIALOG_OPTIONS) == nullptr, "stays"); }},
        {"day complete, Enter", kEnter, [&] { OnBoard(), app->windows->OpenLevelComplete(); },
         [&] { return is(app->Dialog<LevelCompleteWnd>(DIALOG_LEVEL_COMPLETE)->closing, "stays"); }},
        {"day lost, Enter", kEnter, [&] { OnBoard(), app->windows->OpenGameOver(); },
         [&]
         {
             // Retry is judged by the last call the play screen recorded, so an earlier call in
             // the list does not matter.
             const auto& calls = app->Play().calls;
             return is(!calls.empty() && calls.back() == "StartLevel", "not tried again");
         }},
        {"day lost, Escape", kEscape, [&] { OnBoard(), app->windows->OpenGameOver(); },
         [&] { return is(!app->mapWnd->model.mapPhase, "not back on the map's shop"); }},
        {"name taken, Enter", kEnter,
         [&]
         {
             app->windows->OpenPlayerChoice();
             // The message is opened over the cook list, so Enter must close only the message and
             // leave the list open with Ann chosen.
             app->OpenDialog(DIALOG_PLAYER_MESSAGE, true, "Name taken", "Another cook", "OK", DIALOG_BUTTONS_FOOTER);
         },
         [&]
         {
             return is(app->GetDialog(DIALOG_PLAYER_MESSAGE) == nullptr && app->currentPlayer == 0 &&
                           !app->Dialog<ChPlayerDialog>(DIALOG_MENU)->closing,
                       "the message stays, or the list behind it chose");
         }},
        {"map, Escape", kEscape, [&] { OnMap(); },
         [&] { return is(app->waitedIds == std::vector<int>{DIALOG_QUESTION}, "no leave question"); }},
        {"map's shop, Escape", kEscape, [&] { OnMap(), app->mapWnd->ButtonReleased(MapWnd::kContinueId); },
         [&]
         {
             // The map's Continue moves it into its shop phase, and Escape there must still ask
             // the same single leave question.
             return is(!app->mapWnd->model.mapPhase && app->waitedIds == std::vector<int>{DIALOG_QUESTION},
                       "no leave question");
         }},
        {"map, Enter", kEnter, [&] { OnMap(); },
         [&] { return is(!app->mapWnd->model.mapPhase, "Continue not pressed"); }},
    };
    // 60 updates let the opened window finish appearing before the key is pressed; one more update
    // lets the key's effect settle before the check runs.
    for (const Case& c : cases)
    {
        Fresh();
        c.open();
        app->Step(60);
        Press(c.key);
        app->Step(1);
        EXPECT_EQ(c.check(), "") << c.what;
    }
}

// These windows block inside the app's wait, so the key can only be pressed from the respond
// callback, which then hands the dialog's own result back as the answer.
TEST_F(DialogKeysTest, QuestionsAndTheNamePromptAnswerTheirKeys)
{
    // The windows the game waits on: the key is pressed while it waits.
    struct Case
    {
        const char* what;
        int key;
        int expected;
    } questions[] = {{"leave, Escape", kEscape, 0}, {"leave, Enter", kEnter, 1}};
    for (const Case& c : questions)
    {
        Fresh();
        OnMap();
        // The callback captures c by reference; this is sound because it only runs during this
        // pass, while the loop variable is alive.
        app->respond = [&](Dialog* d)
        {
            Press(c.key);
            return d->result;
        };
        // Escape must count as No (false) and Enter as Yes (true).
        EXPECT_EQ(app->ConfirmLeaveGame(), c.expected == 1) << c.what;
    }
    const Case prompts[] = {{"name, Escape", kEscape, 0}, {"name, Enter", kEnter, 1}};
    for (const Case& c : prompts)
    {
        Fresh();
        app->respond = [&](Dialog* d)
        {
            Press(c.key);
            return d->result;
        };
        std::string name;
        // With Cancel allowed, Enter returns 1 and hands back the prefilled "Cleo", while Escape
        // returns 0 and leaves the name empty.
        EXPECT_EQ(app->windows->AskText("New cook", "Name:", "Cleo", 12, true, name), c.expected) << c.what;
        EXPECT_EQ(name, c.expected ? "Cleo" : "") << c.what;
    }
    // Escape cannot skip the first cook's name, whose Cancel is greyed: the prompt stays.
    Fresh();
    // Escape is pressed first and the prompt must still be the text-entry window in front; only
    // then does Enter accept the prefilled "Dora".
    app->respond = [&](Dialog* d)
    {
        Press(kEscape);
        EXPECT_EQ(app->GetDialog(DIALOG_TEXT_ENTRY), d);
        Press(kEnter);
        return d->result;
    };
    std::string name;
    EXPECT_EQ(app->windows->AskText("New cook", "Name:", "Dora", 12, false, name), 1);
    EXPECT_EQ(name, "Dora");
}

// Every window that lies over a screen, closed by each of its ways out, leaves that screen's own keys working:
// the map and its shop ask to leave on Escape and go on with Enter; the day's board opens its menu on Escape and
// answers a lesson's Continue on Enter.
TEST_F(DialogKeysTest, EveryWindowGivesTheKeysBackToTheScreenUnderIt)
{
    // Names the screen each case should end on, which selects the key checks run after the windows
    // close.
    enum Screen
    {
        OnTheMap,
        InTheShop,
        OnTheBoard
    };
    struct Case
    {
        const char* what;
        Screen screen;
        std::function<void()> openAndClose;
    };
    // Steps at most 300 updates, stopping early once no dialog is open and no board transition is
    // shown; the deferred deletes then really remove the closed windows before they are counted.
    const auto settle = [&]
    {
        for (int i = 0; i < 300 && (app->GetDialogCount() > 0 || app->Shows(app->boardTransition.get())); ++i)
            app->Step(1);
        app->ProcessDeferredDeletes();
    };
    // The 60 updates let the shop page finish opening, so its buttons can be clicked once it is
    // returned.
    const auto shop = [&](int mode) -> UpgradeWnd*
    {
        app->windows->OpenShop(mode);
        app->Step(60);
        return app->Dialog<UpgradeWnd>(DIALOG_SHOP);
    };
    // The menu is opened by the board's own Escape, so this also checks that the board has the
    // keyboard at that point.
    const auto menu = [&]() -> MenuWnd*
    {
        Press(kEscape);
        app->Step(60);
        return app->Dialog<MenuWnd>(DIALOG_MENU);
    };
    // The map's Continue switches the map into its shop phase, which the InTheShop cases start
    // from.
    const auto toShop = [&] { OnMap(), app->mapWnd->ButtonReleased(MapWnd::kContinueId); };
    const Case cases[] = {
        {"leave question answered No, over the map", OnTheMap, [&] { OnMap(), Press(kEscape); }},
        {"day's tally, Continue", OnTheMap,
         [&]
         {
             OnBoard(), app->windows->OpenLevelComplete(), app->Step(60);
             app->Click(app->Dialog<LevelCompleteWnd>(DIALOG_LEVEL_COMPLETE)->okButton.get());
         }},
        {"lost day's tally, to the shop", InTheShop,
         [&]
         {
             OnBoard(), app->windows->OpenGameOver(), app->Step(60);
             app->Click(app->Dialog<GameOverWnd>(DIALOG_TEXT_ENTRY)->mapButton.get());
         }},
        {"leave question answered No, over the shop", InTheShop, [&] { toShop(), Press(kEscape); }},
        {"coffee page, Escape", InTheShop, [&] { toShop(), shop(UpgradeWnd::kCoffee), Press(kEscape); }},
        {"food page, its Continue", InTheShop,
         [&] { toShop(), app->Click(shop(UpgradeWnd::kFood)->closeButton.get()); }},
        {"plate page, bought", InTheShop, [&] { toShop(), app->Click(shop(UpgradeWnd::kPlate)->buyButton.get()); }},
        {"recipe page, its Continue", InTheShop,
         [&] { toShop(), app->Click(shop(UpgradeWnd::kRecipe0 + 2)->secondButton.get()); }},
        {"recipe page, bought", InTheShop,
         [&] { toShop(), app->Click(shop(UpgradeWnd::kRecipe0 + 3)->buyButton.get()); }},
        {"menu, Escape", OnTheBoard, [&] { OnBoard(), menu(), Press(kEscape); }},
        {"menu, Continue", OnTheBoard, [&] { OnBoard(), app->Click(menu()->buttons[MenuWnd::ContinueId].get()); }},
        {"menu's options, OK, then the menu's Continue", OnTheBoard,
         [&]
         {
             OnBoard();
             MenuWnd* m = menu();
             app->Click(m->buttons[MenuWnd::OptionsId].get());
             // The two updates after OK let the options window close and the menu take the keys
             // back, so the following Escape closes the menu.
             app->Click(app->Dialog<DemoDialog>(DIALOG_OPTIONS)->okButton.get());
             app->Step(2);
             Press(kEscape);
         }},
        {"menu's pages, closed, then the menu's Escape", OnTheBoard,
         [&]
         {
             OnBoard();
             MenuWnd* m = menu();
             app->Click(m->buttons[MenuWnd::HowToPlayId].get());
             // The first Escape closes the pages and the second one the menu, with two updates in
             // between for the keyboard to return to the menu.
             Press(kEscape);
             app->Step(2);
             Press(kEscape);
         }},
        {"menu's restart, No, then Continue", OnTheBoard,
         [&]
         {
             OnBoard();
             MenuWnd* m = menu();
             // The restart question gets the app's default answer, and the menu must still be
             // there afterwards to take Continue.
             app->Click(m->buttons[MenuWnd::RestartId].get());
             app->Click(m->buttons[MenuWnd::ContinueId].get());
         }},
        {"menu's restart, Yes", OnTheBoard,
         [&]
         {
             OnBoard();
             MenuWnd* m = menu();
             // Yes is given only for this click; respond is cleared again right after so that
             // later waits in this case get the default answer.
             app->respond = [](Dialog*) { return DIALOG_BUTTON_YES; };
             app->Click(m->buttons[MenuWnd::RestartId].get());
             app->respond = nullptr;
         }},
        {"menu's main menu, No, then Continue", OnTheBoard,
         [&]
         {
             OnBoard();
             MenuWnd* m = menu();
             app->Click(m->buttons[MenuWnd::MainMenuId].get());
             app->Click(m->buttons[MenuWnd::ContinueId].get());
         }},
        {"new customer's tip, OK", OnTheBoard,
         [&]
         {
             OnBoard(), app->OpenTipWindow(3), app->Step(60);
             app->Click(app->Dialog<TipWnd>(DIALOG_TEXT_ENTRY)->okButton.get());
         }},
        {"lost day's tally, Retry", OnTheBoard,
         [&]
         {
             OnBoard(), app->windows->OpenGameOver(), app->Step(60);
             app->Click(app->Dialog<GameOverWnd>(DIALOG_TEXT_ENTRY)->retryButton.get());
         }},
        {"a notice, OK", OnTheBoard,
         [&]
         {
             OnBoard();
             app->OpenDialog(DIALOG_NOTICE, true, "Notice", "Something to say", "OK", DIALOG_BUTTONS_FOOTER);
             // Enter is the notice's only way out in this case, with the board underneath it.
             Press(kEnter);
         }},
    };
    for (const Case& c : cases)
    {
        Fresh();
        app->Player().recipes[1] = 1; // no first-visit hint holds the shop's Continue
        BoardModel& m = *app->model;
        // Two plate upgrades and eight dish types give the shop pages content. For r = 3 the dish
        // entry holds 900 and 23, and the recipe pages opened as kRecipe0+2 and +3 fall inside the
        // eight.
        m.PlateUpgrades = {{"none", 0, 0}, {"one", 100, 10}};
        m.DishTypes.clear();
        for (int r = 0; r < 8; ++r) m.DishTypes.push_back({3, 3, 300 * r, 20 + r, 100, ""});
        // Every pizza picture becomes a 98 by 98 recording image, so the shop and board can draw
        // without any resources.
        for (auto& picture : m.PizzaImages) picture = std::make_unique<WidgetTest::RecordingImage>(98, 98);
        // Board cases need a real BoardScreen as the play screen, because it owns the board model
        // whose hint and menu handling is checked below.
        if (c.screen == OnTheBoard) app->playScreen = std::make_unique<BoardScreen>(*app);
        c.openAndClose();
        settle();
        // ASSERT ends the whole test at the first case that leaves a window open, since all the
        // cases share one test body.
        ASSERT_EQ(app->GetDialogCount(), 0) << c.what;
        // Any question that was waited on while closing is forgotten, so only the screen's own
        // Escape is compared below.
        app->waitedIds.clear();
        switch (c.screen)
        {
        case OnTheMap:
            ASSERT_TRUE(app->Shows(app->mapWnd.get()) && app->mapWnd->model.mapPhase) << c.what;
            Press(kEscape);
            EXPECT_EQ(app->waitedIds, std::vector<int>{DIALOG_QUESTION}) << c.what << ": the map's Escape";
            Press(kEnter);
            EXPECT_FALSE(app->mapWnd->model.mapPhase) << c.what << ": the map's Enter";
            break;
        case InTheShop:
            ASSERT_TRUE(app->Shows(app->mapWnd.get()) && !app->mapWnd->model.mapPhase) << c.what;
            Press(kEscape);
            EXPECT_EQ(app->waitedIds, std::vector<int>{DIALOG_QUESTION}) << c.what << ": the shop's Escape";
            Press(kEnter);
            EXPECT_TRUE(app->mapWnd->model.levelStarting) << c.what << ": the shop's Enter";
            break;
        case OnTheBoard:
        {
            ASSERT_TRUE(app->Shows(app->boardInterface())) << c.what;
            // The hint state is read from the BoardScreen's own board model, the one that answers
            // the key.
            BoardModel& model = *static_cast<BoardScreen&>(*app->playScreen).board->model;
            app->ShowHint(200, 300, 0, "lesson");
            app->hintWnd->okButton->SetVisible(true);
            // With the lesson's OK visible and hint 3 set, Enter over the board must clear the
            // hint to -1.
            model.HintId = 3;
            Press(kEnter);
            EXPECT_EQ(model.HintId, -1) << c.what << ": the board's Enter";
            Press(kEscape);
            EXPECT_NE(app->GetDialog(DIALOG_MENU), nullptr) << c.what << ": the board's Escape";
            break;
        }
        }
    }
}

// The how-to-play pages opened from the in-game menu: Back is unavailable on the first page, Left and Right turn the
// pages as the page buttons do and stop at either end; the menu has the keyboard again once the pages close.
TEST_F(DialogKeysTest, ArrowKeysTurnTheHowToPlayPagesAndBackWaitsForAPageToGoBackTo)
{
    // The Windows virtual-key codes for the Left and Right arrows.
    constexpr int kLeft = 37, kRight = 39;
    Fresh();
    OnBoard();
    app->windows->OpenInGameMenu();
    app->Step(60);
    auto* menu = app->Dialog<MenuWnd>(DIALOG_MENU);
    ASSERT_NE(menu, nullptr);
    app->Click(menu->buttons[MenuWnd::HowToPlayId].get());
    auto* how = app->Dialog<HowDialog>(DIALOG_SHOP);
    ASSERT_NE(how, nullptr);
    EXPECT_TRUE(how->previousButton->disabled) << "Back looks ready on the first page";
    // Clears the recorded sounds so that the click counts below cover only this test's clicks and
    // keys.
    app->samples.clear();
    // A disabled Back neither turns the page nor makes a click.
    app->Click(how->previousButton.get());
    EXPECT_EQ(how->page, 1);
    EXPECT_EQ(app->Count(click), 0) << "Back answered on the first page";

    const struct
    {
        int key, page;
        bool previousDisabled, nextDisabled;
    } steps[] = {{kLeft, 1, true, false},  {kRight, 2, false, false}, {kRight, 3, false, false},
                 {kRight, 4, false, true}, {kRight, 4, false, true},  {kLeft, 3, false, false},
                 {kLeft, 2, false, false}, {kLeft, 1, true, false}};
    // There are four pages. The first Left (already on page 1) and the second Right on page 4 turn
    // nothing, and Next is disabled only on page 4.
    for (const auto& s : steps)
    {
        Press(s.key);
        EXPECT_EQ(how->page, s.page);
        EXPECT_EQ(how->previousButton->disabled, s.previousDisabled) << s.page;
        EXPECT_EQ(how->nextButton->disabled, s.nextDisabled) << s.page;
    }
    // Eight keys were pressed and two of them turned no page, which leaves exactly 6 clicks.
    EXPECT_EQ(app->Count(click), 6) << "a key that turned no page clicked";
    Press(kEscape);
    EXPECT_EQ(app->GetDialog(DIALOG_SHOP), nullptr);
    // Escape closes the pages and the keyboard returns to the menu that opened them.
    EXPECT_EQ(app->Manager().focusWidget, menu);
}

// On the choose-your-cook list Up and Down move the selection a line at a time, stopping at either end, and Enter
// chooses the cook it stands on.
TEST_F(DialogKeysTest, UpAndDownMoveTheCookChoice)
{
    // The Windows virtual-key codes for the Up and Down arrows.
    constexpr int kUp = 38, kDown = 40;
    Fresh(); // the new-cook line, Ann (current) and Ben
    app->windows->OpenPlayerChoice();
    auto* choice = app->Dialog<ChPlayerDialog>(DIALOG_MENU);
    ASSERT_NE(choice, nullptr);
    app->Step(60);
    // Row 1 is Ann, the current cook, which is where the list starts.
    ASSERT_EQ(choice->list->selectIndex, 1);
    const struct
    {
        int key, selected;
    } steps[] = {{kDown, 2}, {kDown, 2}, {kUp, 1}, {kUp, 0}, {kUp, 0}, {kDown, 1}, {kDown, 2}};
    // Down on row 2 and Up on row 0 stay where they are; the walk ends back on row 2 (Ben).
    for (const auto& s : steps)
    {
        Press(s.key);
        EXPECT_EQ(choice->list->selectIndex, s.selected);
    }
    Press(kEnter);
    // Row 2 is the second profile, so Enter makes player 1 current.
    EXPECT_EQ(app->currentPlayer, 1) << "Ben not chosen";
}
