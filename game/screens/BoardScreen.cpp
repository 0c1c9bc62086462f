// The play screen wired to the game: sounds, pictures, music, hints, windows and input state from the application.
#include "BoardScreen.h"

#include "BoardTransition.h"
#include "GameApp.h"
#include "HintWnd.h"
#include "MapModel.h"
#include "MapWnd.h"
#include "game/board/BoardView.h"
#include "game/core/GameResources.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

BoardScreen::BoardScreen(GameApp& gameApp) : app(gameApp)
{
    board = std::make_unique<Board>(*this);
    input = std::make_unique<BoardInterface>(*this, *board, IMAGE_SMBUTTON100, IMAGE_SMBUTTON100_OVER);
    // The game's body font, white with its dark rim, reads on the orange button; the toolkit's plain fallback
    // font did not.
    if (FONT_DEFAULT) input->menuButton->SetFont(FONT_DEFAULT);
}

BoardScreen::~BoardScreen()
{
    if (app.mWidgetManager)
    {
        app.mWidgetManager->RemoveWidget(input.get());
        app.mWidgetManager->RemoveWidget(board.get());
    }
    input.reset();
    board.reset();
}

Widget* BoardScreen::BoardWidget()
{
    return board.get();
}

Widget* BoardScreen::InputWidget()
{
    return input.get();
}

void BoardScreen::StartLevel()
{
    // The map knows which pizzeria the level belongs to before the board asks.
    if (app.mapWnd) app.mapWnd->GetPizzeriaIndex();
    board->model->StartLevel();
}

void BoardScreen::SetDimCounter(int value)
{
    board->dim = value;
}

void BoardScreen::ShowMenuButton()
{
    input->ShowMenuButton();
}

void BoardScreen::OpenMenu()
{
    board->OpenMenu();
}

void BoardScreen::ClearEffects()
{
    board->model->Labels.clear();
    board->model->Effects->KillAll();
}

void BoardScreen::SetShownHint(int id)
{
    BoardModel& model = *board->model;
    // The first lesson's arrows show the swap it asks for: a lesson ended any other way (Escape, its panel closed,
    // the day left) takes them along, or they would stay on the board with no lesson to explain them.
    if (id == -1 && model.HintId == 0) model.HintPiece = nullptr;
    model.HintId = id;
}

int32_t BoardScreen::RecipeCost(int dishType)
{
    const auto& types = board->model->DishTypes;
    if (dishType < 0 || dishType >= static_cast<int>(types.size())) return -1;
    return types[static_cast<size_t>(dishType)].recipeCost;
}

int32_t BoardScreen::DeviceEnableLevel(int device)
{
    const BoardModel& m = *board->model;
    switch (device)
    {
    case ShopCoffee:
        return m.CoffeeEnableLevel;
    case ShopFood:
        return m.FoodEnableLevel;
    case ShopAkkum:
        return m.AkkumEnableLevel;
    case ShopPlate:
        return m.PlateEnableLevel;
    default:
        return 1000;
    }
}

void BoardScreen::ForwardMouseMove(int x, int y)
{
    board->model->MouseMove(x, y);
    board->model->UpdateCursor(x, y);
}

void BoardScreen::ForwardMouseDrag(int x, int y)
{
    board->model->MouseDrag(x, y);
}

void BoardScreen::ForwardMouseDown(int x, int y, int clickCount)
{
    board->model->MouseDown(x, y, clickCount);
}

bool BoardScreen::HoldsDish()
{
    return board->model->DraggedDish != nullptr;
}

void BoardScreen::DrawHeldDish(Graphics* g, int x, int y)
{
    // The field leaves the carried dish out while a hint shows; the hint panel, drawn over it, puts it back on
    // top so that the hand never carries something unseen. (x, y) is the panel's place on the screen.
    BoardModel& m = *board->model;
    if (g == nullptr || m.DraggedDish == nullptr || !board->view) return;
    g->PushState();
    g->Translate(-x, -y);
    board->view->DrawDish(*g, *m.DraggedDish);
    g->PopState();
}

namespace
{

// The new customer of a tip: its waiting animation at a fixed place, drawn by the play field's own customer drawing
// (without mood meter or bubbles) in the tip window's coordinates.
class BoardTipCustomer : public TipCustomer
{
public:
    BoardTipCustomer(BoardModel& model, BoardView& view, int type, int x, int y)
        : model(model), view(view), person(0, 0)
    {
        person.character = type;
        person.slotX = x;
        person.slotY = y;
        person.moodHidden = true;
        person.awaitingOrder = false;
    }
    void Update() override
    {
        if (person.character < 0 || person.character >= static_cast<int>(model.Characters.size())) return;
        const PersonAnime& def = *model.Characters[static_cast<size_t>(person.character)];
        if (def.animes.empty() || def.animes[0].empty()) return;
        const auto& frames = def.animes[0];
        if (++person.frameTick > frames[static_cast<size_t>(person.frame) % frames.size()].time)
        {
            person.frameTick = 0;
            person.frame = (person.frame + 1) % static_cast<int>(frames.size());
        }
    }
    void Draw(Graphics* g) override
    {
        if (g) view.DrawPerson(*g, person);
    }

private:
    BoardModel& model;
    BoardView& view;
    Person person;
};

} // namespace

std::unique_ptr<TipCustomer> BoardScreen::MakeTipCustomer(int type, int x, int y)
{
    if (!board || !board->model || !board->view) return nullptr;
    BoardModel& m = *board->model;
    if (type < 0 || type >= static_cast<int>(m.Characters.size())) return nullptr;
    return std::make_unique<BoardTipCustomer>(m, *board->view, type, x, y);
}

void BoardScreen::StartPersonMaker()
{
    board->model->StartPersonMaker();
}

int BoardScreen::UpdateCount() const
{
    return app.GetUpdateCount();
}

PlayerProfile& BoardScreen::Player()
{
    PlayerProfile* player = app.CurrentPlayer();
    return player ? *player : mNobody;
}

const LngTable& BoardScreen::Lng() const
{
    return app.lngTable ? *app.lngTable : mNoTexts;
}

void BoardScreen::SavePlayers()
{
    app.SavePlayers();
}

void BoardScreen::PlaySample(BoardSound sound)
{
    const int* ids[] = {&SOUND_APPEAR_BOMB,
                        &SOUND_APPEAR_ICECREAM,
                        &SOUND_BOMB,
                        &SOUND_COFFEE_READY,
                        &SOUND_EXPERT_GOAL,
                        &SOUND_GET_MONEY,
                        &SOUND_GIVE_COFFEE,
                        &SOUND_LEVEL_COMPLETE,
                        &SOUND_LEVEL_FAILED,
                        &SOUND_LIGHTING,
                        &SOUND_LM_WORKING,
                        &SOUND_MAIN_GOAL,
                        &SOUND_MATCH,
                        &SOUND_MATCH4,
                        &SOUND_MATCH5,
                        &SOUND_MOVE,
                        &SOUND_NEW_PERSON,
                        &SOUND_PERSON_ANGRY,
                        &SOUND_PERSON_GOT_FOOD,
                        &SOUND_PERSON_LEAVE,
                        &SOUND_PERSON_WANT_FOOD,
                        &SOUND_PIZZA_READY,
                        &SOUND_PUT_PIZZA,
                        &SOUND_SELECT,
                        &SOUND_TAKE_ICECREEM,
                        &SOUND_TAKE_LM,
                        &SOUND_TAKE_PIZZA,
                        &SOUND_TIME_IS_UP};
    static_assert(sizeof(ids) / sizeof(ids[0]) == static_cast<size_t>(BoardSound::Count));
    const int index = static_cast<int>(sound);
    if (index >= 0 && index < static_cast<int>(BoardSound::Count)) app.PlaySample(*ids[index]);
}

BoardImageSize BoardScreen::ImageSize(BoardImage which) const
{
    const Image* img = BoardPicture(which);
    return img ? BoardImageSize{img->GetWidth(), img->GetHeight()} : BoardImageSize{};
}

std::unique_ptr<Image> BoardScreen::LoadImage(const std::string& path)
{
    return app.GetImage(path);
}

bool BoardScreen::IsMusicPlaying(int track)
{
    return app.music->IsPlaying(track);
}

void BoardScreen::FadeInMusic(int track)
{
    app.music->FadeIn(track, 0, 0.005, true);
}

void BoardScreen::FadeOutAllMusic()
{
    app.music->FadeOutAll(true, 0.005);
}

void BoardScreen::StopAllMusic()
{
    app.music->StopAll();
}

void BoardScreen::ShowHint(int x, int y, int placement, const std::string& text)
{
    app.ShowHint(x, y, placement, text, hintAreas);
}

void BoardScreen::HideHint()
{
    app.HideHint();
}

void BoardScreen::MoveHint(int x, int y, int placement)
{
    // The panel goes along with what it points at; its fade-in carries on rather than starting again.
    if (!app.hintWnd) return;
    const int32_t shown = app.hintWnd->shownUpdates;
    app.hintWnd->keepClear = hintAreas;
    app.hintWnd->SetHint(x, y, placement);
    // A panel without its button and box stays fitted to its note wherever it goes.
    if (!app.hintWnd->okButton->visible && !app.hintWnd->noHintsCheckbox->visible) app.hintWnd->FitToText();
    app.hintWnd->shownUpdates = shown;
}

void BoardScreen::SetHintControls(int okShown, int checkboxShown)
{
    // -1 leaves a control as the panel has it: as the hint before left it.
    if (!app.hintWnd) return;
    HintWnd& hint = *app.hintWnd;
    if (okShown != -1) hint.okButton->SetVisible(okShown != 0);
    if (checkboxShown != -1) hint.noHintsCheckbox->SetVisible(checkboxShown != 0);
    // A lesson that only the player's move ends has neither: its panel is only its note, no empty strip under it.
    if (!hint.okButton->visible && !hint.noHintsCheckbox->visible) hint.FitToText();
}

bool BoardScreen::HintContinueShown() const
{
    return app.hintWnd && app.hintWnd->okButton->visible;
}

void BoardScreen::SetHintAreas(const HintAreas& areas)
{
    hintAreas = areas;
    // A lesson never hides the way to the menu.
    if (input && input->menuButton) hintAreas.subject.push_back(input->menuButton->GetRect());
}

void BoardScreen::OpenMenuWindow()
{
    app.windows->OpenInGameMenu();
}

void BoardScreen::OpenLevelCompleteWindow()
{
    app.windows->OpenLevelComplete();
}

void BoardScreen::OpenGameOverWindow()
{
    app.windows->OpenGameOver();
}

void BoardScreen::OpenTipWindow(int personType)
{
    app.OpenTipWindow(personType);
}

int BoardScreen::PizzeriaIndex(int level) const
{
    return PizzeriaOfLevel(level);
}

void BoardScreen::SetLastMouse(int x, int y)
{
    // One position for the play screen and the map, as each screen's mouse handlers leave it: the carried cup, a
    // snack just taken, the Space key's pick-up and the hover replayed under a still mouse all read it back.
    app.mouseX = x;
    app.mouseY = y;
}

void BoardScreen::SetCursor(int cursor)
{
    app.SetCursor(cursor);
}

int BoardScreen::LastMouseX() const
{
    return app.mouseX;
}

int BoardScreen::LastMouseY() const
{
    return app.mouseY;
}

void BoardScreen::SetShiftDown(bool down)
{
    app.shiftDown = down;
}

bool BoardScreen::IsShiftDown() const
{
    return app.shiftDown;
}

bool BoardScreen::InputWidgetHasFocus() const
{
    return app.mWidgetManager && app.mWidgetManager->focusWidget == input.get();
}

bool BoardScreen::FadeWidgetHasFocus() const
{
    return app.mWidgetManager && app.boardTransition && app.mWidgetManager->focusWidget == app.boardTransition.get();
}

} // namespace Zest
