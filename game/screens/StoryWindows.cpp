// The game-mode, story and game-complete windows: their flights, blinking buttons and the fresh start they make.
#include "StoryWindows.h"

#include "BoardTransition.h"
#include "GameApp.h"
#include "SlidePanel.h"
#include "TitleWnd.h"
#include "game/core/GameResources.h"
#include "game/core/TextIds.h"
#include "graphics/Graphics.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

namespace
{

// Label colour of the game-complete button in the second half of each blink period; the first half
// uses brown.
const Color kWhite(255, 255, 255, 255);

// Gives b the small-button picture at its own size, the given hover and pressed pictures and a
// hand cursor, places it at (bx, by) and adds it as owner's child; b stays owned by the caller.
void SetUpSmallButton(ButtonWidget& b, Widget& owner, int bx, int by, Image* over, Image* down)
{
    b.buttonImage = IMAGE_SMBUTTON;
    b.overImage = over;
    b.downImage = down;
    b.showHandCursor = true;
    b.Resize(bx, by, ImageWidth(IMAGE_SMBUTTON), ImageHeight(IMAGE_SMBUTTON));
    owner.AddWidget(&b);
}

// A fresh game for the current player, saved at once.
void ResetCurrentPlayer(GameApp* app)
{
    // With no current player nothing is reset, but the players are still saved.
    if (PlayerProfile* p = app->CurrentPlayer())
    {
        p->money = 0;
        p->level = 1;
    }
    app->SavePlayers();
}

} // namespace

// ---- game mode ----

GameModeWnd::GameModeWnd(GameApp* gameApp, HistoryWnd* historyWnd) : app(gameApp), history(historyWnd)
{
    for (int i = 0; i < 2; ++i)
    {
        // Both buttons lead to ButtonReleased, which ignores the id. These start places equal the
        // rest places Update reaches at counters 30 and 40.
        buttons[i] = std::make_unique<ButtonWidget>(i, this);
        SetUpSmallButton(*buttons[i], *this, i == 0 ? 434 : 254, i == 0 ? 364 : 352, IMAGE_SMBUTTON, IMAGE_SMBUTTON);
    }
    // Redrawn on every update so the flight and the darkening show.
    flagChange.add |= WIDGETFLAGS_MARK_DIRTY;
    Resize(0, 0, 800, 600);
}

GameModeWnd::~GameModeWnd()
{
    // The buttons are unique_ptr members destroyed after this body, so they leave the child list
    // first.
    RemoveAllWidgets(false);
}

void GameModeWnd::Update()
{
    Widget::Update();
    ++counter;
    // After 100 updates the positions are no longer set; they have been at rest since counter 40.
    if (counter > 100) return;
    const int bw = ImageWidth(IMAGE_SMBUTTON), bh = ImageHeight(IMAGE_SMBUTTON);
    if (counter < 30)
    {
        // Picture 1 and button 0 fly in from the bottom-right corner as t counts down to 0. At
        // counter 1, t = 29 gives picture1X = 383 + 12093/30 = 786 and picture1Y = 99 + 484 = 583.
        // The button keeps its offset (51, 265) from the picture.
        const int t = 30 - counter;
        picture1X = 383 + t * 417 / 30;
        picture1Y = 99 + t * 501 / 30;
        buttons[0]->Resize(434 + t * 417 / 30, 364 + t * 501 / 30, bw, bh);
    }
    else
    {
        picture1X = 383, picture1Y = 99;
        buttons[0]->Resize(434, 364, bw, bh);
    }
    if (counter < 40)
    {
        const int c = counter;
        // Picture 2 and button 1 come from the bottom-left over 40 updates: at counter 20, X = 184
        // - 200 = -16 and Y = 84 + 258 = 342.
        picture2X = 184 + (c - 40) * 400 / 40;
        picture2Y = 84 + (40 - c) * 516 / 40;
        buttons[1]->Resize(254 + (c - 40) * 400 / 40, 352 + (40 - c) * 516 / 40, bw, bh);
    }
    else
    {
        picture2X = 184, picture2Y = 84;
        buttons[1]->Resize(254, 352, bw, bh);
    }
}

int GameModeWnd::Alpha() const
{
    // The darkening ramps linearly up to 150 over 50 updates: counter 25 gives 75.
    return counter < 50 ? counter * 150 / 50 : 150;
}

void GameModeWnd::Draw(Graphics* g)
{
    g->SetColor(Color(0, 0, 0, Alpha()));
    g->FillRect(0, 0, width, height);
    if (IMAGE_SMBUTTON)
    {
        g->DrawImage(IMAGE_SMBUTTON, picture1X, picture1Y);
        g->DrawImage(IMAGE_SMBUTTON, picture2X, picture2Y);
    }
}

void GameModeWnd::ButtonReleased(int id)
{
    app->PlayClick();
    (void)id;
    WidgetManager* manager = app->mWidgetManager.get();
    // Removed before anything else, so the window is gone even when no fade or story follows.
    manager->RemoveWidget(this);
    ResetCurrentPlayer(app);
    // The application's story window unless one was given.
    HistoryWnd* story = history != nullptr ? history : app->historyWnd.get();
    if (story) story->ReleasePicture();
    BoardTransition* fade = app->boardTransition.get();
    if (fade == nullptr || story == nullptr) return;
    fade->Reset();
    // The fade shows the story in place of the title window and gives the story focus.
    fade->addList = {story};
    fade->removeList = {app->titleWnd.get()};
    fade->focusTarget = story;
    manager->AddWidget(fade);
}

// ---- story ----

HistoryWnd::HistoryWnd(GameApp* gameApp) : app(gameApp)
{
    startButton = std::make_unique<ButtonWidget>(0, this);
    SetUpSmallButton(*startButton, *this, 500, 530, IMAGE_SMBUTTON_OVER, IMAGE_SMBUTTON_OVER);
    startButton->label = app->Text(TXT_CONTINUE);
    if (FONT_DEFAULT) startButton->SetFont(FONT_DEFAULT);
    flagChange.add |= WIDGETFLAGS_MARK_DIRTY;
    Resize(0, 0, 800, 600);
}

HistoryWnd::~HistoryWnd()
{
    RemoveAllWidgets(false);
}

void HistoryWnd::Update()
{
    Widget::Update();
    // While hovered the button keeps its picture. Otherwise it switches between the plain and
    // hover pictures every 50 updates, a period of 100.
    if (startButton->isOver) return;
    startButton->buttonImage = app->GetUpdateCount() % 100 < 50 ? IMAGE_SMBUTTON : IMAGE_SMBUTTON_OVER;
}

void HistoryWnd::Draw(Graphics* g)
{
    if (picture) g->DrawImage(picture, 0, 0);
}

void HistoryWnd::ButtonReleased(int id)
{
    app->PlayClick();
    (void)id;
    // The level is prepared before the fade shows the play field and its input widget, which then
    // takes focus.
    if (app->playScreen) app->playScreen->StartLevel();
    BoardTransition* fade = app->boardTransition.get();
    if (fade == nullptr) return;
    fade->Reset();
    fade->addList = {app->board(), app->boardInterface()};
    fade->removeList = {this};
    fade->focusTarget = app->boardInterface();
    app->mWidgetManager->AddWidget(fade);
}

// ---- game complete ----

GameCompleteWnd::GameCompleteWnd(GameApp* gameApp) : app(gameApp)
{
    button = std::make_unique<ButtonWidget>(0, this);
    SetUpSmallButton(*button, *this, 530, 550, IMAGE_SMBUTTON_OVER, IMAGE_SMBUTTON_DOWN);
    button->label = app->Text(TXT_CONTINUE);
    if (FONT_DEFAULT) button->SetFont(FONT_DEFAULT);
    flagChange.add |= WIDGETFLAGS_MARK_DIRTY;
    Resize(0, 0, 800, 600);
}

GameCompleteWnd::~GameCompleteWnd()
{
    RemoveAllWidgets(false);
}

void GameCompleteWnd::Update()
{
    Widget::Update();
    if (button->isOver) return;
    // Same 50-update blink as the story button, with the label colour switching along with the
    // picture.
    const bool first = app->GetUpdateCount() % 100 < 50;
    button->SetColor(0, first ? Color(91, 35, 0) : kWhite);
    button->buttonImage = first ? IMAGE_SMBUTTON : IMAGE_SMBUTTON_OVER;
}

void GameCompleteWnd::ButtonReleased(int id)
{
    app->PlayClick();
    (void)id;
    app->mWidgetManager->RemoveWidget(this);
    // The window is already removed when the score is submitted.
    app->SubmitScore();
    // Closed during the name prompt, the game keeps its ending for the next start.
    if (!app->mShutdown) ResetCurrentPlayer(app);
}

} // namespace Zest
