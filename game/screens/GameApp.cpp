// The game application: start-up, loading, hand-over, players and high scores, screen changes and dialogs.
#include "GameApp.h"

#include "BoardScreen.h"
#include "BoardTransition.h"
#include "GameWindows.h"
#include "HintWnd.h"
#include "Logos.h"
#include "ManagerResources.h"
#include "MapWnd.h"
#include "OptionsDialog.h"
#include "ScreenPictures.h"
#include "SlidePanel.h"
#include "StoryWindows.h"
#include "TipWnd.h"
#include "TitleScreen.h"
#include "TitleWnd.h"
#include "base/Common.h"
#include "data/ImageLib.h"
#include "game/core/GameFiles.h"
#include "game/core/GameResources.h"
#include "game/core/TextIds.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Debug.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetDefaults.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdio>

namespace Zest
{

// The arrow's tip, the hand's fingertip, the middle of the closed hand, the middle of the text bar's stem.
const CursorPicture kCursorPictures[4] = {{CURSOR_POINTER, "images/cursors/pointer", 2, 2},
                                          {CURSOR_HAND, "images/cursors/hand", 11, 2},
                                          {CURSOR_DRAGGING, "images/cursors/dragging", 16, 18},
                                          {CURSOR_TEXT, "images/cursors/text", 7, 15}};

namespace
{

GameApp* gGameApp = nullptr;
const Color kWhite(255, 255, 255, 255);

} // namespace

GameApp* GetGameApp()
{
    return gGameApp;
}

void DrawJustifiedString(Graphics* g, Font* font, int x, int y, const std::string& text, int justification,
                         const Color& color)
{
    if (g == nullptr) return;
    g->PushState();
    g->SetFont(font);
    g->SetColor(color);
    const int width = font ? font->StringWidth(text) : 0;
    switch (justification)
    {
    case -1:
        g->DrawString(text, x, y);
        break;
    case 0:
        g->DrawString(text, x - width / 2, y);
        break;
    case 1:
        g->DrawString(text, x - width, y);
        break;
    default:
        break;
    }
    g->PopState();
}

GameApp::GameApp()
{
    gGameApp = this;
    mProductName = "Ember Cook";
    mTitle = "Ember Cook";
    mWindowIconImage = "images/logos/icon";
    mCompanyName = "Quillbrook";
    mProductVersion = EMBERCOOK_VERSION;
    mRegKey = "Quillbrook\\CookEmber";
    // Players, high scores, saves and the framework's own files share the settings' folder name.
    mDataFolderName = kDataFolderName;
    mWidth = 800;
    mHeight = 600;
    mColorDepth = 32;
    // Full screen unless the stored settings say otherwise.
    mIsWindowed = false;
    // "main.pak" is registered by the base start-up, ahead of the loose files.

    mFiles = std::make_unique<AppGameFiles>(*this);
    music = std::make_unique<SilentMusic>();
    playScreen = std::make_unique<StandInPlayScreen>();
    windows = std::make_unique<GameWindows>(*this);
}

GameApp::~GameApp()
{
    manifestReader.reset();
    // The group goes as a whole below; screens closing from here on free nothing.
    ScreenPictures::Deactivate();
    if (mWidgetManager)
    {
        for (Widget* w : {board(), boardInterface(), static_cast<Widget*>(boardTransition.get())})
            if (w) mWidgetManager->RemoveWidget(w);
    }
    lngTable.reset();
    playScreen.reset();
    boardTransition.reset();
    for (Widget* w : {static_cast<Widget*>(hintWnd.get()), static_cast<Widget*>(titleScreen.get()),
                      static_cast<Widget*>(titleWnd.get()), static_cast<Widget*>(mapWnd.get()),
                      static_cast<Widget*>(gameModeWnd.get()), static_cast<Widget*>(historyWnd.get()),
                      static_cast<Widget*>(gameCompleteWnd.get())})
        if (w && mWidgetManager) mWidgetManager->RemoveWidget(w);
    hintWnd.reset();
    titleScreen.reset();
    titleWnd.reset();
    mapWnd.reset();
    gameModeWnd.reset();
    historyWnd.reset();
    gameCompleteWnd.reset();
    while (!players.empty()) players.pop_back();
    highscores.clear();
    // The cursor pictures belong to the group "Init": the cursors let go of them first.
    for (int shape : {CURSOR_POINTER, CURSOR_HAND, CURSOR_DRAGGING, CURSOR_TEXT}) SetCursorImage(shape, nullptr);
    if (resources)
    {
        resources->DeleteResources("Init");
        resources->DeleteResources("TitleScreen");
        resources->DeleteResources("Game");
        resources->DeleteResources("Screens");
    }
    if (gGameApp == this) gGameApp = nullptr;
}

Widget* GameApp::board() const
{
    return playScreen ? playScreen->BoardWidget() : nullptr;
}

Widget* GameApp::boardInterface() const
{
    return playScreen ? playScreen->InputWidget() : nullptr;
}

const std::string& GameApp::Text(int n) const
{
    static const std::string empty;
    return lngTable ? lngTable->Get(n) : empty;
}

void GameApp::PlayClick()
{
    PlaySample(SOUND_CLICK);
}

std::string GameApp::GetAppDataFolder()
{
    // One folder per user, the one the framework uses.
    const std::string base = Platform::DataFolder();
    if (base.empty()) return std::string();
    return base + "/" + kDataFolderName + "/";
}

bool GameApp::MoveOldDataFolder()
{
    // Earlier versions kept the players under the product's name spelt the other way round. A folder of the old
    // name is moved across whole, once, while none of the new name exists; neither is ever merged or replaced.
    const std::string base = Platform::DataFolder();
    if (base.empty()) return false;
    const std::string from = base + "/" + kOldDataFolderName;
    const std::string to = base + "/" + kDataFolderName;
    if (!Platform::DirectoryExists(from) || Platform::PathExists(to)) return false;
    if (Platform::RenameFile(from, to)) return true;
    std::fprintf(stderr, "Could not move %s to %s; the players there are not found\n", from.c_str(), to.c_str());
    return false;
}

// ---- start-up ----

void GameApp::FatalResourceError(const std::string& why)
{
    mLoadingFailed = true;
    std::string text = why;
    if (text.empty() && !resources)
        text = "No resource manager";
    else if (text.empty())
    {
        text = resources->GetErrorText();
        // A file of the pack that cannot be used means the pack is damaged: said in those words, with where it
        // is, as for a pack that cannot be opened at all.
        const std::string damaged = DescribeDamagedPack(resources->GetFailedFile(), text);
        if (!damaged.empty()) text = damaged;
    }
    EndWithFatalError(text);
}

void GameApp::Init()
{
    // The big pictures of single screens are freed and loaded again as the screens change: each gives its memory
    // back when freed.
    Platform::MapBigBlocksAlone();
    // Before the framework names or writes anything in the data folder.
    MoveOldDataFolder();
    // The manifest and the start-up groups load while the framework shows the window (LoadWhileWindowShows).
    mStartUpLoad = StartUpLoad::Wanted;
    ZestAppBase::Init();
    if (mShutdown) return;
    switch (mStartUpLoad)
    {
    case StartUpLoad::NotWanted:
    case StartUpLoad::Wanted:
    case StartUpLoad::Failed:
        FatalResourceError();
        return;
    case StartUpLoad::NoManifest:
        // Without the manifest the game has no data at all: usually because main.pak is missing or damaged,
        // which the player is told in those words.
        FatalResourceError(DataFileProblem());
        return;
    case StartUpLoad::Done:
        break;
    }
    // The texts are read from the data once it is known to be there: without it their file is missing too, and
    // saying so first would bury the one message that matters (what is wrong with main.pak).
    lngTable = std::make_unique<LngTable>();
    CreateTitleScreen();
    if (useAppMusic && mMusicInterface) music = std::make_unique<AppMusic>(*mMusicInterface);
    LoadMusicTracks();
    music->FadeIn(0, 0, 0.002, true);
    // Screens under a modal dialog stand still.
    mWidgetManager->defaultBelowModalFlagChange.remove |= WIDGETFLAGS_UPDATE;
    dataFolder = GetAppDataFolder();
    shiftDown = false;
    if (logosAhead)
        titleScreen->LoadLogos(*logosAhead);
    else
        titleScreen->LoadLogos();
    logosAhead.reset();
    // Last: making the first cursor waits for the server, which is still copying the window's first picture in
    // (about ten milliseconds here, on a fresh shared image); the work above runs meanwhile.
    Image* const cursorImages[4] = {IMAGE_CUSTOM_POINTER, IMAGE_CUSTOM_HAND, IMAGE_CUSTOM_DRAGGING, IMAGE_CUSTOM_TEXT};
    for (int i = 0; i < 4; ++i)
        SetCursorImage(kCursorPictures[i].shape, cursorImages[i], kCursorPictures[i].hotX, kCursorPictures[i].hotY);
    EnableCustomCursors(true);
}

void GameApp::BeforeDisplayInit()
{
    if (mStartUpLoad != StartUpLoad::Wanted || manifestReader) return;
    if (!resources && mResourceManager) resources = std::make_unique<ManagerResources>(*mResourceManager);
    if (!resources) return;
    // The connection to the window system (its libraries, the keyboard's input method) is made first, alone: made
    // beside the decoding it took about twice as long (the decoders slow this thread down), which held the window
    // back by more than the decoding gained from starting early. The first query of the desktop makes it.
    Platform::GetSystemMetrics(Platform::SM_CXFULLSCREEN);
    // Making the window and its surfaces and showing it then hold this thread for tens of milliseconds more.
    // Meanwhile the manifest is read and the start-up groups' pictures decoded and fonts made on the other
    // processors (both are memory pictures: they need nothing of the display); nothing else touches the resources
    // until LoadWhileWindowShows joins this.
    manifestReader = Platform::CreateThread(
        [this]
        {
            manifestRead = resources->LoadManifest();
            if (manifestRead) DecodeStartUpGroupsAhead();
        },
        "start-up");
}

void GameApp::DecodeStartUpGroupsAhead()
{
    // In the order they are needed: the logos load with the title screen, before the game group.
    resources->DecodeAhead("Init");
    resources->DecodeAhead("TitleScreen");
    auto logos = std::make_unique<LogoFileData>();
    if (ReadLogoFile(kLogoFile, *logos))
    {
        // By the names and with the colour the title screen's GetImage gives.
        const uint32_t colour = ImageLib::gAlphaComposeColor.load(std::memory_order_relaxed);
        std::vector<std::pair<std::string, uint32_t>> pictures;
        for (const LogoScreenEntry& screen : logos->screens)
            for (const LogoPictureEntry& picture : screen.pictures)
                if (!picture.image.empty()) pictures.emplace_back(picture.image, colour);
        for (const LogoPictureEntry& picture : logos->loadingImages)
            if (!picture.image.empty()) pictures.emplace_back(picture.image, colour);
        ImageLib::DecodeAhead(pictures);
        logosAhead = std::move(logos);
    }
    resources->DecodeAhead("Game");
}

void GameApp::LoadWhileWindowShows()
{
    // Only the game's own start asks for them; the framework's Init alone loads nothing.
    if (mStartUpLoad != StartUpLoad::Wanted) return;
    mStartUpLoad = StartUpLoad::Failed;
    if (manifestReader)
    {
        manifestReader->Join();
        manifestReader.reset();
    }
    else
    {
        if (!resources && mResourceManager) resources = std::make_unique<ManagerResources>(*mResourceManager);
        manifestRead = resources && resources->LoadManifest();
        if (manifestRead) DecodeStartUpGroupsAhead();
    }
    if (!manifestRead)
    {
        mStartUpLoad = StartUpLoad::NoManifest;
        return;
    }
    // Each group's lookups before the next group loads: a missing start-up resource stops the start there.
    if (!resources->LoadResources("Init") || !ExtractInitResources(*resources)) return;
    if (!resources->LoadResources("TitleScreen") || !ExtractLoaderBarResources(*resources)) return;
    mStartUpLoad = StartUpLoad::Done;
    mLoadingTasksTotal = resources->GetNumResources("Game");
    // The game's own pictures and sounds start loading while the window is still being shown, in the order the
    // loading thread takes them; it goes on from the first one not loaded. A failure here is met again there.
    if (!WindowShowing()) return;
    resources->StartLoadResources("Game");
    while (WindowShowing() && resources->LoadNextResource()) ++mLoadingTasksDone;
    // All of it loaded: the loading thread only binds it, and the first frame shows the link at once.
    if (mLoadingTasksDone >= mLoadingTasksTotal) mHandOverAtStart = true;
}

void GameApp::CreateTitleScreen()
{
    titleScreen = std::make_unique<TitleScreen>(this);
    titleScreen->Resize(0, 0, 800, 600);
    titleScreen->CreateContinueLink();
    mWidgetManager->AddWidget(titleScreen.get());
}

void GameApp::LoadMusicTracks()
{
    // A track that cannot be loaded is simply not heard.
    music->LoadMusic(0, "music/music3.ogg");
    music->LoadMusic(1, "music/music2.ogg");
    music->LoadMusic(2, "music/music1.ogg");
    music->LoadMusic(3, "music/music4.ogg");
}

void GameApp::LoadingProcedure()
{
    if (!resources) return;
    resources->StartLoadResources("Game");
    while (resources->LoadNextResource())
    {
        ++mLoadingTasksDone;
        if (mShutdown)
        {
            // Cut short: what was loaded is not a game to hand over.
            mLoadingFailed = true;
            return;
        }
    }
    // The error box is shown by the main thread once loading is over (OnLoadingDone).
    if (resources->HadError() || !ExtractGameResources(*resources)) mLoadingFailed = true;
    // What decoding freed stays in this thread's heap otherwise.
    Platform::ReleaseFreeMemory();
}

void GameApp::OnLoadingDone()
{
    if (mLoadingFailed)
    {
        // A load cut short by a quit has nothing to say; a failed one ends the game as a failure at start-up does,
        // instead of leaving it on the loading screen for ever.
        if (!mShutdown) FatalResourceError();
        return;
    }
    // Controls made from here on take the game's look.
    WidgetDefaults& defaults = GetWidgetDefaults();
    defaults.checkboxImage = IMAGE_CHECKBOX;
    defaults.sliderTrackImage = IMAGE_SLIDER_TRACK;
    defaults.sliderThumbImage = IMAGE_SLIDER_THUMB;
    defaults.listFont = FONT_DEFAULT;
    if (titleScreen)
    {
        titleScreen->ShowContinueLink();
        titleScreen->MarkDirty();
        // The link goes on screen with the next draw, even when the loading screen's slower pace held the present
        // back when it was drawn (otherwise nothing else would change to present it for a second).
        mForceDraw = true;
    }
    // From here on the big pictures of single screens live only while their screen is open.
    ScreenPictures::Activate(resources.get());
    LoadPlayers();
    ResetHighscores();
    LoadHighscores();
}

void GameApp::OnTitleScreenDone()
{
    // The screen took itself and its link out and is queued for deletion after this update.
    titleScreen.release();
    if (useRealBoard) playScreen = std::make_unique<BoardScreen>(*this);
    if (resources) resources->DeleteResources("TitleScreen");
    if (Widget* b = board())
    {
        b->Resize(0, 0, 0, 0);
        // All mouse input goes to the input widget over it.
        b->flagChange.remove |= WIDGETFLAGS_ALLOW_MOUSE;
    }
    if (Widget* bi = boardInterface()) bi->Resize(0, 0, 800, 600);
    boardTransition = std::make_unique<BoardTransition>();
    boardTransition->Resize(0, 0, 800, 600);
    boardTransition->onDone = [this]
    {
        if (playScreen) playScreen->SetDimCounter(0);
    };
    titleWnd = std::make_unique<TitleWnd>(this);
    titleWnd->Resize(0, 0, 800, 600);
    mWidgetManager->AddWidget(titleWnd.get());
    mWidgetManager->SetFocus(titleWnd.get());
    mapWnd = std::make_unique<MapWnd>(this);
    mapWnd->Resize(0, 0, 800, 600);
    // They size themselves to the screen.
    gameModeWnd = std::make_unique<GameModeWnd>(this);
    historyWnd = std::make_unique<HistoryWnd>(this);
    gameCompleteWnd = std::make_unique<GameCompleteWnd>(this);
    hintWnd = std::make_unique<HintWnd>(this);
    hintWnd->Resize(0, 0, ImageWidth(IMAGE_W_HINT), ImageHeight(IMAGE_W_HINT));
    if (!playersNotice.empty())
    {
        ShowNotice("Your files", playersNotice);
        playersNotice.clear();
    }
    if (mWindowChoiceKept && !mWindowNoticeShown)
    {
        mWindowNoticeShown = true;
        ShowNotice(Text(TXT_FULL_SCREEN_ONLY), Text(TXT_WINDOW_DOES_NOT_FIT));
    }
    if (currentPlayer == -1) AskForNewPlayer();
}

bool GameApp::AskForNewPlayer()
{
    std::string name;
    const int result =
        windows->AskText(Text(TXT_NEW_COOK_2), Text(TXT_PLEASE_TYPE_NAME), "New Player", 12, false, name);
    if (result != 1 || name.empty()) return false;
    lastEditText = name;
    auto profile = std::make_unique<PlayerProfile>();
    profile->name = GetLastEditText();
    players.push_back(std::move(profile));
    // The new profile is the one to play, also when older ones exist without a current one.
    currentPlayer = static_cast<int32_t>(players.size()) - 1;
    SavePlayers();
    return true;
}

// ---- players and high scores ----

void GameApp::LoadPlayers()
{
    if (!players.empty()) return;
    Profiles().Load(currentPlayer, players, playersNotice);
}

void GameApp::SavePlayers()
{
    NoteSaveResult(Profiles().Save(currentPlayer, players), playersSaveFailing, "Your progress",
                   Profiles().SaveRefusal());
}

void GameApp::NoteSaveResult(bool saved, bool& failing, const std::string& what, const std::string& why)
{
    if (saved)
    {
        failing = false;
        return;
    }
    if (failing) return; // said already; the next save tries again all the same
    failing = true;
    // A save refused on purpose (`why`) is not tried again while its cause stands.
    TellPlayer("Not saved", why.empty() ? what + " could not be saved: " + Platform::LastWriteFailure() +
                                              ". The game tries again at the next save."
                                        : what + " is not saved: " + why + ".");
}

void GameApp::TellPlayer(const std::string& header, const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!titleWnd)
    {
        AddNotice(playersNotice, text);
        return;
    }
    ShowNotice(header, text);
}

namespace
{

// The text with each absolute path cut to its file name: the dialog has room for a few lines only, and standard
// error has the full paths.
std::string FileNamesOnly(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == '/' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '('))
        {
            const size_t end = text.find_first_of(" ,;)", i);
            const size_t last = text.find_last_of('/', end == std::string::npos ? std::string::npos : end - 1);
            i = last + 1;
            continue;
        }
        out += text[i++];
    }
    return out;
}

} // namespace

void GameApp::ShowNotice(const std::string& header, const std::string& text)
{
    // A notice never waits for its answer: the game plays on behind it, and an unattended run is not held up.
    mNoticeLines = GetDialog(DIALOG_NOTICE) ? mNoticeLines + "\n" + FileNamesOnly(text) : FileNamesOnly(text);
    Dialog* notice = OpenDialog(DIALOG_NOTICE, true, header, mNoticeLines, Text(TXT_OK), DIALOG_BUTTONS_FOOTER);
    // In front of every screen, also of one that comes in while the notice waits (the map after a day whose
    // save failed): the player sees it and answers it before anything else.
    notice->zOrder = kNoticeZOrder;
    mWidgetManager->BringToFront(notice);
}

void GameApp::RunUpdate()
{
    ZestAppBase::RunUpdate();
    if (titleWnd && Platform::HasUserReports())
        for (const std::string& text : Platform::TakeUserReports()) ShowNotice("Your files", text);
}

void GameApp::SavePlayersWithCurrent(const PlayerProfile& current)
{
    PlayerList copy;
    for (size_t i = 0; i < players.size(); ++i)
    {
        const bool isCurrent = static_cast<int32_t>(i) == currentPlayer;
        copy.push_back(std::make_unique<PlayerProfile>(isCurrent ? current : *players[i]));
    }
    NoteSaveResult(Profiles().Save(currentPlayer, copy), playersSaveFailing, "Your progress", Profiles().SaveRefusal());
}

ProfileStore& GameApp::Profiles()
{
    if (!mProfileStore || mProfileStore->DataFolder() != dataFolder)
        mProfileStore = std::make_unique<ProfileStore>(*mFiles, dataFolder);
    return *mProfileStore;
}

void GameApp::ResetHighscores()
{
    Zest::ResetHighscores(highscores);
}

void GameApp::LoadHighscores()
{
    std::string notice;
    Zest::LoadHighscores(*mFiles, dataFolder + kHighscoresFileName, highscores, &notice);
    // Said together with the players' notice, once the title is up.
    if (!notice.empty()) AddNotice(playersNotice, notice);
}

void GameApp::SaveHighscores()
{
    NoteSaveResult(Zest::SaveHighscores(*mFiles, dataFolder + kHighscoresFileName, highscores), highscoresSaveFailing,
                   "The high scores");
}

PlayerProfile* GameApp::CurrentPlayer()
{
    if (currentPlayer < 0 || currentPlayer >= static_cast<int32_t>(players.size())) return nullptr;
    return players[static_cast<size_t>(currentPlayer)].get();
}

bool GameApp::FindPlayer(const std::string& name) const
{
    return std::any_of(players.begin(), players.end(), [&](const auto& p) { return p->name == name; });
}

void GameApp::ToTitleMusic(int offset)
{
    if (music->IsPlaying(0)) return;
    music->FadeOutAll(true, 0.005);
    music->FadeIn(0, offset, 0.005, true);
}

void GameApp::SubmitScore()
{
    for (Widget* w : {static_cast<Widget*>(mapWnd.get()), board(), boardInterface()})
        if (w) mWidgetManager->RemoveWidget(w);
    if (titleWnd) mWidgetManager->AddWidget(titleWnd.get());
    music->FadeOutAll(true, 0.005);
    music->FadeIn(0, 0, 0.005, true);
    PlayerProfile* player = CurrentPlayer();
    if (player == nullptr || highscores.size() < static_cast<size_t>(kNumHighscores)) return;
    // The game's score is what its days earned, as the map counted it; the till is what is left of it after the
    // shop. The score decides whether the cook is one of the best and is what the table keeps: a cook told so is
    // in the table, and one who spent the till still gets the place the days earned.
    const int32_t score = mapWnd ? std::max(mapWnd->model.displayedTotal, mapWnd->model.targetTotal) : 0;
    if (score < highscores[kNumHighscores - 1].score) return;
    windows->OpenHighscores(-1);
    std::string name;
    const int result = windows->AskText(Text(TXT_CONGRATULATIONS_SCORE) + " " + std::to_string(score) + "!",
                                        Text(TXT_ONE_BEST_CHEFS_NAME), player->name, 12, true, name, false);
    // A game closed while the name is asked for is not over: the file keeps the won last day, and the next start
    // brings the ending and this prompt back. An answered prompt (a name or Cancel) ends it.
    if (mShutdown) return;
    player->level = 1;
    SavePlayers();
    if (result != 1) return;
    lastEditText = name;
    const int place = InsertHighscore(highscores, {name, score, ExpertCounts(*player)});
    windows->SetHighscoreHighlight(place);
    SaveHighscores();
}

// ---- screen flow ----

void GameApp::StartGame()
{
    if (!mapWnd || !boardTransition) return;
    // From a day (its tally, the lost day's way to the shop, the menu's way to the map) the cook now stands
    // between days: a game closed from here on, without the leave question, must bring Continue back to the map
    // and its shop, not on to the next day's board.
    if (board() != nullptr && mWidgetManager->HasWidget(board())) NoteLeftOnMap(true);
    boardTransition->Reset();
    boardTransition->addList = {mapWnd.get()};
    boardTransition->removeList = {titleWnd.get(), boardInterface(), board()};
    boardTransition->focusTarget = mapWnd.get();
    mWidgetManager->AddWidget(boardTransition.get());
    ToTitleMusic(-1);
    if (playScreen) playScreen->ClearEffects();
    mapWnd->model.Enter();
    mapWnd->ApplyButtons();
}

void GameApp::ShowGameComplete()
{
    if (!gameCompleteWnd)
    {
        SubmitScore();
        return;
    }
    // The window lies over the map's farewell; the map's own continue would sit beside its button, so it goes
    // until the map is entered again.
    if (mapWnd) mapWnd->continueButton->SetVisible(false);
    mWidgetManager->AddWidget(gameCompleteWnd.get());
    mWidgetManager->SetFocus(gameCompleteWnd.get());
}

void GameApp::MarkTitle(Dialog& dialog)
{
    if (dialog.titleBand != nullptr || dialog.header.empty()) return;
    if (dialog.componentImage == IMAGE_MONITOR)
        dialog.titleBand = IMAGE_TITLE_BAND;
    else if (dialog.componentImage == IMAGE_MONITOR_SMALL)
        dialog.titleBand = IMAGE_TITLE_BAND_SMALL;
}

void GameApp::AddDialog(int id, Dialog* dialog)
{
    if (dialog != nullptr) MarkTitle(*dialog);
    ZestAppBase::AddDialog(id, dialog);
}

bool GameApp::AskQuestion(const std::string& text)
{
    // The small board of the game's other questions, not the large one: a few lines of question and two buttons
    // would leave most of a large board empty. Yes and No sit side by side at its foot, and the question stands
    // centred in the room above them.
    Dialog* dialog = NewDialog(DIALOG_QUESTION, true, "", text, "", DIALOG_BUTTONS_YES_NO);
    dialog->yesButton->label = Text(TXT_YES);
    dialog->noButton->label = Text(TXT_NO);
    int textHeight = 0;
    if (Font* font = dialog->linesFont.get())
    {
        const Insets& in = dialog->contentInsets;
        Graphics measure;
        measure.SetFont(font);
        textHeight = dialog->MeasureWrappedText(&measure, dialog->width - in.mLeft - in.mRight - 4, text,
                                                font->GetLineSpacing() + dialog->lineSpacingOffset);
    }
    const int room = dialog->yesButton->y - dialog->y;
    dialog->contentInsets.mTop = std::max(dialog->contentInsets.mTop, (room - textHeight) / 2);
    AddDialog(DIALOG_QUESTION, dialog);
    const int result = WaitForDialog(dialog);
    if (GetDialog(DIALOG_QUESTION) == dialog) CloseDialog(DIALOG_QUESTION);
    return result == DIALOG_BUTTON_YES;
}

bool GameApp::ResumesOnMap() const
{
    const bool known = currentPlayer >= 0 && currentPlayer < static_cast<int32_t>(players.size());
    const PlayerProfile* player = known ? players[static_cast<size_t>(currentPlayer)].get() : nullptr;
    return player != nullptr && player->hintsShown[PlayerProfile::kLeftOnMapEntry] == PlayerProfile::kLeftOnMapMark;
}

bool GameApp::NoteLeftOnMap(bool onMap)
{
    PlayerProfile* player = CurrentPlayer();
    if (player == nullptr) return false;
    int32_t& left = player->hintsShown[PlayerProfile::kLeftOnMapEntry];
    if ((left == PlayerProfile::kLeftOnMapMark) == onMap) return false;
    left = onMap ? PlayerProfile::kLeftOnMapMark : 0;
    // The program may be closed at the title: where Continue leads must be on disk before that.
    SavePlayers();
    return true;
}

bool GameApp::ConfirmRestartDay()
{
    return AskQuestion(Text(TXT_START_DAY_OVER));
}

bool GameApp::ConfirmLeaveGame()
{
    // From the board the day's takings are lost; from the map nothing is, and the question says which. From the
    // shop it says that Continue comes back to the map, from which the shop is a click away.
    const bool onBoard = board() != nullptr && mWidgetManager->HasWidget(board());
    const bool inShop = !onBoard && mapWnd && !mapWnd->model.mapPhase;
    if (!AskQuestion(Text(onBoard  ? TXT_LEAVE_DAY_FOR_MENU
                          : inShop ? TXT_LEAVE_SHOP_FOR_MENU
                                   : TXT_LEAVE_MAP_FOR_MENU)))
        return false;
    NoteLeftOnMap(!onBoard);
    // A hint panel (the shop's first-visit hint, a lesson on the board) belongs to the screen left.
    HideHint();
    for (Widget* w2 : {static_cast<Widget*>(mapWnd.get()), board(), boardInterface()})
        if (w2) mWidgetManager->RemoveWidget(w2);
    if (titleWnd) mWidgetManager->AddWidget(titleWnd.get());
    ToTitleMusic(0);
    if (playScreen)
    {
        playScreen->ShowMenuButton();
        playScreen->SetDimCounter(0);
    }
    return true;
}

int GameApp::WaitForDialog(Dialog* dialog)
{
    return dialog->WaitForResult(true);
}

bool GameApp::AskYesNo(Dialog* question)
{
    question->yesButton->label = Text(TXT_YES);
    question->noButton->label = Text(TXT_NO);
    AddDialog(DIALOG_QUESTION, question);
    const int answer = WaitForDialog(question);
    if (GetDialog(DIALOG_QUESTION) == question) CloseDialog(DIALOG_QUESTION);
    return answer == DIALOG_BUTTON_YES;
}

void GameApp::ShowHint(int x, int y, int placement, const std::string& text, const HintAreas& keepClear)
{
    if (!hintWnd) return;
    // The panel's Continue and its "no hints" box stay as they are: the code that shows the hint sets each one it
    // has a say on right after this, and one it leaves alone keeps what the hint before left. A lesson that hides
    // its Continue ends by doing what it asks, and Escape closes any.
    mWidgetManager->AddWidget(hintWnd.get());
    hintWnd->keepClear = keepClear;
    hintWnd->SetHint(x, y, placement);
    hintWnd->SetText(text);
}

void GameApp::HideHint()
{
    if (hintWnd) mWidgetManager->RemoveWidget(hintWnd.get());
    if (playScreen) playScreen->SetShownHint(-1);
}

void GameApp::FocusGameWidget()
{
    if (Widget* bi = boardInterface()) mWidgetManager->SetFocus(bi);
}

void GameApp::OpenTipWindow(int customerType)
{
    // Under the one dialog id a second tip would close the first before the player has read it.
    if (dynamic_cast<TipWnd*>(GetDialog(DIALOG_TEXT_ENTRY)))
    {
        pendingTips.push_back(customerType);
        return;
    }
    // Tips left waiting behind a tip that another window replaced belong to a day gone by.
    pendingTips.clear();
    AddDialog(DIALOG_TEXT_ENTRY, new TipWnd(this, customerType));
}

bool GameApp::OpenNextTip()
{
    if (pendingTips.empty()) return false;
    const int next = pendingTips.front();
    pendingTips.pop_front();
    AddDialog(DIALOG_TEXT_ENTRY, new TipWnd(this, next));
    return true;
}

std::string GameApp::AskForText(const std::string& header, const std::string& line, const std::string& initial)
{
    std::string text;
    if (windows->AskText(header, line, initial, 255, true, text, false) != 1) return std::string();
    lastEditText = text;
    return text;
}

// ---- framework hooks ----

void GameApp::OnShutdown()
{
    // Runs twice when the title menu quits; removing what is not there is harmless.
    if (!mWidgetManager) return;
    if (Widget* b = board()) mWidgetManager->RemoveWidget(b);
    if (Widget* bi = boardInterface()) mWidgetManager->RemoveWidget(bi);
}

void GameApp::LostFocus()
{
    ZestAppBase::LostFocus();
    Widget* bi = boardInterface();
    if (bi && mWidgetManager->focusWidget == bi && mWidgetManager->HasWidget(bi) && playScreen) playScreen->OpenMenu();
}

Dialog* GameApp::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                           const std::string& footer, int buttonMode)
{
    auto* dialog = new Dialog(IMAGE_MONITOR_SMALL, IMAGE_SMBUTTON, id, modal, header, lines, footer, buttonMode);
    if (FONT_DEFAULT_BLUE) dialog->SetButtonFont(FONT_DEFAULT_BLUE);
    if (FONT_DEFAULT) dialog->SetLinesFont(FONT_DEFAULT);
    if (FONT_BUTTON_SMALL) dialog->SetHeaderFont(FONT_BUTTON_SMALL);
    dialog->contentInsets = Insets(30, 30, 30, 50);
    for (int c : {0, 1, 3, 4}) dialog->SetColor(c, kWhite);
    dialog->spaceAfterHeader = 20;
    const int w = ImageWidth(IMAGE_MONITOR_SMALL), h = ImageHeight(IMAGE_MONITOR_SMALL);
    dialog->Resize(400 - w / 2, 300 - h / 2, w, h);
    StyleDialogButtons(*dialog);
    return dialog;
}

void GameApp::ButtonPress(int id)
{
    if (id == 2000 + DIALOG_OPTIONS_MESSAGE) CloseDialog(DIALOG_OPTIONS_MESSAGE);
}

void GameApp::DialogButtonReleased(int dialogId, int buttonId)
{
    PlayClick();
    if (buttonId == DIALOG_BUTTON_YES &&
        (dialogId == DIALOG_PLAYER_MESSAGE || dialogId == DIALOG_ONLY_PLAYER || dialogId == DIALOG_NOTICE))
    {
        CloseDialog(dialogId);
        return;
    }
    ZestAppBase::DialogButtonReleased(dialogId, buttonId);
}

void GameApp::SwitchScreenMode(bool wantWindowed, bool is3d, bool force)
{
    ZestAppBase::SwitchScreenMode(wantWindowed, is3d, force);
    if (auto* options = dynamic_cast<DemoDialog*>(GetDialog(DIALOG_OPTIONS))) options->ShowScreenMode(!mIsWindowed);
}

void GameApp::SwitchScreenMode(bool windowed, bool threeD)
{
    SwitchScreenMode(windowed, threeD, false);
}

} // namespace Zest
