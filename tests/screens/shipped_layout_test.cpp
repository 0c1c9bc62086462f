// The windows as the player sees them: drawn by the real windows with the game's own pictures, fonts and texts.
// Nothing a window draws lies on its frame or outside it, the how-to-play captions stand under their pictures, and
// the shop's recipe cards show their recipe and neither overlap nor touch the edge of their board.
#include "WindowsTestSupport.h"

#include "data/ImageLib.h"
#include "game/board/BoardView.h"
#include "game/core/TextIds.h"
#include "game/screens/BoardScreen.h"
#include "game/screens/GameApp.h"
#include "game/screens/HintWnd.h"
#include "game/screens/ManagerResources.h"
#include "game/screens/MapWnd.h"
#include "game/screens/MenuWnd.h"
#include "game/screens/PlayerDialogs.h"
#include "game/screens/ResultWindows.h"
#include "game/screens/TitleDialogs.h"
#include "game/screens/TitleWnd.h"
#include "game/screens/UpgradeWnd.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "widgets/EditWidget.h"

#include <cctype>
#include <cstdlib>
#include <functional>

#ifdef ZEST_CONTENT_DATA

using namespace Zest;

namespace
{

struct Rgb
{
    int r, g, b, a;
};

Rgb At(Image* image, int px, int py)
{
    auto* memory = dynamic_cast<MemoryImage*>(image);
    const uint32_t c = memory->GetBits()[py * memory->GetWidth() + px];
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF),
            static_cast<int>(c >> 24)};
}

int Distance(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The board inside a panel picture's frame: from the middle outwards, up to the first strong change of colour
// (the ink line between the board and the wood).
Rect BoardOf(Image* panel)
{
    const int w = panel->GetWidth(), h = panel->GetHeight(), cx = w / 2, cy = h / 2;
    const auto edge = [&](int x, int y, int dx, int dy)
    {
        Rgb last = At(panel, x, y);
        while (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
        {
            const Rgb next = At(panel, x + dx, y + dy);
            if (Distance(next, last) > 60) return dx + dy > 0 ? (dx ? x : y) + 1 : (dx ? x : y);
            last = next, x += dx, y += dy;
        }
        return dx + dy > 0 ? (dx ? w : h) : 0;
    };
    const int left = edge(cx, cy, -1, 0), right = edge(cx, cy, 1, 0);
    const int top = edge(cx, cy / 2, 0, -1), bottom = edge(cx, cy, 0, 1);
    return Rect(left, top, right - left, bottom - top);
}

class ShippedLayoutTest : public WindowsTest
{
protected:
    std::unique_ptr<TestApp> loader;
    std::unique_ptr<ManagerResources> shipped;
    MemoryImage screen{nullptr};

    void SetUp() override
    {
        WindowsTest::SetUp();
        // ZEST_LAYOUT_CONTENT checks another build's content tree instead.
        const char* content = std::getenv("ZEST_LAYOUT_CONTENT");
        Platform::SetCurrentDirectory(content ? content : ZEST_CONTENT_DATA);
        loader = std::make_unique<TestApp>();
        loader->Init();
        ResourceManager& manager = *loader->mResourceManager;
        ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml")) << manager.GetErrorText();
        for (const char* group : {"Init", "TitleScreen", "Game", "Screens"})
            ASSERT_TRUE(manager.LoadResources(group)) << group << ": " << manager.GetErrorText();
        shipped = std::make_unique<ManagerResources>(manager);
        ASSERT_TRUE(ExtractInitResources(*shipped));
        ASSERT_TRUE(ExtractGameResources(*shipped));
        ASSERT_TRUE(ExtractScreenResources(*shipped));
        app.reset();
        app = std::make_unique<WindowsApp>();
        app->lngTable = std::make_unique<LngTable>(true);
        ASSERT_GT(app->lngTable->strings.size(), 200u);
        app->dataFolder = root + "/data/Quillbrook/CookEmber/";
        app->StartWithPlayer("Ann", 12, 99999);
        screen.Create(800, 600);
        app->Manager().screenImage = &screen;
    }
    void TearDown() override
    {
        if (app) app->Manager().screenImage = nullptr;
        app.reset();
        shipped.reset();
        loader.reset();
        WindowsTest::TearDown();
    }
    uint32_t Pixel(int px, int py) { return screen.GetBits()[py * 800 + px]; }
    // The real play screen on the widget manager, the coffee machine and the combo oven at their usual levels.
    BoardScreen& ShowPlayScreen()
    {
        auto made = std::make_unique<BoardScreen>(*app);
        BoardScreen& real = *made;
        app->playScreen = std::move(made);
        app->Manager().AddWidget(app->board());
        app->Manager().AddWidget(app->boardInterface());
        real.board->model->CoffeeEnableLevel = 4, real.board->model->AkkumEnableLevel = 6;
        return real;
    }
    void Draw(const std::string& name)
    {
        app->Manager().MarkEverythingDirty();
        ASSERT_TRUE(app->Manager().DrawScreen());
        const char* folder = std::getenv("ZEST_WINDOW_PICTURES");
        if (folder == nullptr) return;
        auto picture = ImageLib::Image::Create(800, 600);
        std::copy(screen.GetBits(), screen.GetBits() + 800 * 600, picture->GetBits());
        ImageLib::WritePNGImage(std::string(folder) + "/" + name + ".png", *picture);
    }
    // The points of the panel's opaque frame (outside its board) where the screen shows something other than the
    // frame: text or a button drawn over it, or running out past it. Reported as a count and the first few.
    std::string OnTheFrame(const Widget& window, Image* panel)
    {
        const Rect board = BoardOf(panel);
        // A titled window's band belongs on its frame's top edge.
        Rect band;
        if (const auto* dialog = dynamic_cast<const Dialog*>(&window); dialog && dialog->titleBand)
            band = Rect(window.width / 2 - dialog->titleBand->GetWidth() / 2, 0, dialog->titleBand->GetWidth(),
                        dialog->titleBand->GetHeight());
        int count = 0;
        std::string where;
        for (int y = 0; y < panel->GetHeight(); ++y)
            for (int x = 0; x < panel->GetWidth(); ++x)
            {
                if (board.Contains(x, y) || band.Contains(x, y)) continue;
                const Rgb frame = At(panel, x, y);
                const int sx = window.x + x, sy = window.y + y;
                if (frame.a != 255 || sx < 0 || sy < 0 || sx >= 800 || sy >= 600) continue;
                const uint32_t c = Pixel(sx, sy);
                const Rgb seen{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>(c & 0xFF), 255};
                if (Distance(seen, frame) <= 24) continue;
                if (++count <= 3) where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        return count ? std::to_string(count) + " points:" + where : "";
    }
    template <class T>
    T* Open(int id)
    {
        app->Step(60);
        return app->Dialog<T>(id);
    }
};

} // namespace

TEST_F(ShippedLayoutTest, NothingIsDrawnOnTheFramesOfTheLargeWindows)
{
    // The in-game menu, every how-to-play page over it, and every page of the shop.
    app->windows->OpenInGameMenu();
    auto* menu = Open<MenuWnd>(DIALOG_MENU);
    ASSERT_NE(menu, nullptr);
    Draw("layout_menu");
    EXPECT_EQ(OnTheFrame(*menu, IMAGE_MONITOR), "");
    OpenHowDialog(app.get());
    auto* how = app->Dialog<HowDialog>(DIALOG_SHOP);
    ASSERT_NE(how, nullptr);
    for (int page = 1; page <= how->pageCount; ++page)
    {
        how->page = page;
        Draw("layout_how_to_play_" + std::to_string(page));
        EXPECT_EQ(OnTheFrame(*how, IMAGE_MONITOR), "") << "how to play, page " << page;
    }
    app->CloseDialog(DIALOG_SHOP);
    app->CloseDialog(DIALOG_MENU);
    app->ProcessDeferredDeletes();

    for (int mode = 0; mode < UpgradeWnd::kRecipe0 + 8; ++mode)
    {
        app->windows->OpenShop(mode);
        auto* shop = Open<UpgradeWnd>(DIALOG_SHOP);
        ASSERT_NE(shop, nullptr);
        Draw("layout_shop_" + std::to_string(mode));
        EXPECT_EQ(OnTheFrame(*shop, IMAGE_MONITOR), "") << "shop page " << mode;
        app->CloseDialog(DIALOG_SHOP);
        app->ProcessDeferredDeletes();
    }
}

TEST_F(ShippedLayoutTest, NothingIsDrawnOnTheFramesOfTheOtherWindows)
{
    // The day's tally and the lost day over the play field, and the title menu's windows.
    app->model->DayProfit = 1491;
    app->model->ExpertGoal = 222;
    app->model->Goal = 148;
    struct Case
    {
        const char* name;
        std::function<void()> open;
        int id;
        Image* const* panel;
    } cases[] = {
        {"level_complete", [&] { app->windows->OpenLevelComplete(); }, DIALOG_LEVEL_COMPLETE, &IMAGE_W_LEVEL_COMPLETE},
        {"level_complete_goal_only",
         [&]
         {
             app->model->DayProfit = 180;
             app->windows->OpenLevelComplete();
         },
         DIALOG_LEVEL_COMPLETE, &IMAGE_W_LEVEL_COMPLETE},
        {"game_over", [&] { app->windows->OpenGameOver(); }, DIALOG_TEXT_ENTRY, &IMAGE_GAME_OVER_WND},
        {"options", [&] { app->windows->OpenOptions(); }, DIALOG_OPTIONS, &IMAGE_MONITOR_SMALL},
        {"player_choice", [&] { app->windows->OpenPlayerChoice(); }, DIALOG_MENU, &IMAGE_MONITOR},
        {"best_chefs", [&] { app->windows->OpenHighscores(2); }, DIALOG_HIGHSCORES, &IMAGE_MONITOR},
        {"continue", [&] { app->windows->OpenContinueDialog(); }, DIALOG_CONTINUE, &IMAGE_MONITOR_SMALL},
    };
    for (const Case& c : cases)
    {
        c.open();
        auto* window = Open<Dialog>(c.id);
        ASSERT_NE(window, nullptr) << c.name;
        Draw(std::string("layout_") + c.name);
        EXPECT_EQ(OnTheFrame(*window, *c.panel), "") << c.name;
        app->CloseDialog(c.id);
        app->ProcessDeferredDeletes();
    }
}

TEST_F(ShippedLayoutTest, QuestionsAndMessagesKeepTheirTextsOnTheirBoards)
{
    // The windows with the longest texts the game writes into the generic question and message: nothing of them
    // lies on the frame or runs past it.
    // A yes/no question's board is sized to it: its words and its buttons lie on the board, the words above the
    // buttons, and neither the band over the words nor the one between them and the buttons takes a third of it.
    const auto drawWaited = [&](const std::string& name)
    {
        return [this, name](Dialog* d)
        {
            Draw("layout_" + name);
            EXPECT_EQ(OnTheFrame(*d, d->componentImage), "") << name;
            const Rect board = BoardOf(d->componentImage);
            const Rect onScreen(d->x + board.mX, d->y + board.mY, board.mWidth, board.mHeight);
            Graphics measure;
            measure.SetFont(d->linesFont.get());
            const int wordsTop = d->y + d->contentInsets.mTop;
            const int wordsBottom =
                wordsTop + d->MeasureWrappedText(&measure,
                                                 d->width - d->contentInsets.mLeft - d->contentInsets.mRight - 4,
                                                 d->lines, d->linesFont->GetLineSpacing());
            int buttonsTop = 600;
            for (Widget* b : {static_cast<Widget*>(d->yesButton.get()), static_cast<Widget*>(d->noButton.get())})
            {
                EXPECT_TRUE(onScreen.Contains(b->x, b->y) &&
                            onScreen.Contains(b->x + b->width - 1, b->y + b->height - 1))
                    << name << ": a button off its board";
                buttonsTop = std::min(buttonsTop, b->y);
            }
            EXPECT_GE(wordsTop, onScreen.mY) << name;
            EXPECT_LT(wordsBottom, buttonsTop) << name << ": the words run into the buttons";
            EXPECT_LT(3 * (wordsTop - onScreen.mY), onScreen.mHeight) << name << ": empty board over the words";
            EXPECT_LT(3 * (buttonsTop - wordsBottom), onScreen.mHeight) << name << ": empty board under the words";
            return DIALOG_BUTTON_NO;
        };
    };
    app->respond = drawWaited("leave_from_title");
    app->ConfirmLeaveGame();
    app->Manager().AddWidget(app->board());
    app->respond = drawWaited("leave_from_board");
    app->ConfirmLeaveGame();
    app->respond = drawWaited("restart_question");
    app->ConfirmRestartDay();
    app->Manager().RemoveWidget(app->board());
    app->ProcessDeferredDeletes();

    struct Message
    {
        const char* name;
        int header, text;
    } messages[] = {{"name_taken", TXT_NAME_TAKEN, TXT_ANOTHER_COOK_ALREADY_USES},
                    {"kitchen_full", TXT_KITCHEN_FULL, TXT_THERE_TOO_MANY_COOKS},
                    {"window_does_not_fit", TXT_FULL_SCREEN_ONLY, TXT_WINDOW_DOES_NOT_FIT}};
    for (const Message& m : messages)
    {
        app->TellPlayer(app->Text(m.header), app->Text(m.text));
        Dialog* d = Open<Dialog>(DIALOG_NOTICE);
        ASSERT_NE(d, nullptr) << m.name;
        Draw(std::string("layout_") + m.name);
        EXPECT_EQ(OnTheFrame(*d, IMAGE_MONITOR_SMALL), "") << m.name;
        app->CloseDialog(DIALOG_NOTICE);
        app->ProcessDeferredDeletes();
    }

    // A blank name refused: the word under the field stays on the board.
    app->respond = [&](Dialog* dialog)
    {
        auto* edit = dynamic_cast<DialogWithEdit*>(dialog);
        EXPECT_NE(edit, nullptr);
        if (edit == nullptr) return 0;
        edit->editWidget->SetText("   ");
        edit->ButtonReleased(DialogWithEdit::kOkId);
        EXPECT_FALSE(edit->refusal.empty());
        Draw("layout_name_refused");
        EXPECT_EQ(OnTheFrame(*edit, IMAGE_MONITOR_SMALL), "");
        return 0;
    };
    std::string name;
    app->windows->AskText(app->Text(TXT_NEW_COOK_2), app->Text(TXT_PLEASE_TYPE_NAME), "", 12, true, name);
    app->ProcessDeferredDeletes();

    // A full name field: the note under it stays on the board too.
    app->respond = [&](Dialog* dialog)
    {
        auto* edit = dynamic_cast<DialogWithEdit*>(dialog);
        EXPECT_NE(edit, nullptr);
        if (edit == nullptr) return 0;
        for (char c : std::string("Marta Kowalska")) app->Manager().KeyChar(c);
        EXPECT_EQ(edit->refusal, app->Text(TXT_NAME_FIELD_FULL));
        Draw("layout_name_full");
        EXPECT_EQ(OnTheFrame(*edit, IMAGE_MONITOR_SMALL), "");
        return 0;
    };
    app->windows->AskText(app->Text(TXT_NEW_COOK_2), app->Text(TXT_PLEASE_TYPE_NAME), "", 12, true, name);
    app->ProcessDeferredDeletes();
}

TEST_F(ShippedLayoutTest, TheNamePromptsFitTheirSmallWindow)
{
    // The first cook's name, and the name for the board of best chefs at the end of the game: the prompt is one
    // line above the field, so it has to fit between the frame's sides; the field's letters (white with a dark
    // outline) and its caret have to show on it.
    struct Case
    {
        int header, prompt;
    } cases[] = {{18, 7}, {212, 44}};
    for (const Case& c : cases)
    {
        app->respond = [&](Dialog* dialog)
        {
            auto* edit = dynamic_cast<DialogWithEdit*>(dialog);
            EXPECT_NE(edit, nullptr);
            if (edit)
            {
                Draw("layout_name_prompt_" + std::to_string(c.prompt));
                EXPECT_EQ(OnTheFrame(*edit, IMAGE_MONITOR_SMALL), "") << "prompt " << c.prompt;
                // The typed letters and the caret stand out from the field.
                const auto light = [&](int index)
                {
                    const Color& k = edit->editWidget->GetColor(index);
                    return (k.mRed * 299 + k.mGreen * 587 + k.mBlue * 114) / 1000;
                };
                EXPECT_GT(std::abs(light(EDIT_COLOR_TEXT) - light(EDIT_COLOR_BACKGROUND)), 128);
                EXPECT_GT(std::abs(light(EDIT_COLOR_CURSOR) - light(EDIT_COLOR_BACKGROUND)), 80);
            }
            return 0;
        };
        std::string name;
        const std::string header = c.header == 212 ? app->Text(212) + " 123456!" : app->Text(c.header);
        app->windows->AskText(header, app->Text(c.prompt), "Ann", 12, true, name);
        app->ProcessDeferredDeletes();
    }
}

TEST_F(ShippedLayoutTest, TheTitleMenuSitsOnItsBoardWhateverTheName)
{
    // The menu board of the title picture: from its middle out to its walnut rim.
    Image* title = IMAGE_TITLE;
    const auto edge = [&](int x, int y, int dx)
    {
        Rgb last = At(title, x, y);
        while (x + dx >= 0 && x + dx < title->GetWidth() && Distance(At(title, x + dx, y), last) <= 60)
            last = At(title, x + dx, y), x += dx;
        return x;
    };
    const int left = edge(640, 200, -1), right = edge(640, 200, 1);
    ASSERT_LT(left, 560);
    ASSERT_GT(right, 720);
    const int centre = (left + right) / 2;
    TitleWnd& menu = *app->titleWnd;
    for (ButtonWidget* b : {menu.playButton.get(), menu.optionsButton.get(), menu.highscoresButton.get(),
                            menu.quitButton.get(), menu.changePlayerButton.get()})
        EXPECT_NEAR(b->x + b->width / 2, centre, 2) << b->label;
    // The welcome line, also for the longest names, leaves the scene beside the board as it is.
    for (const char* name : {"Ann", "Maximiliano", "WWWWWWWWWWWW", "Mmmmmmmmmmmm"})
    {
        app->Player().name = name;
        Draw(std::string("layout_title_") + name);
        int spilled = 0;
        for (int y = 30; y < 80; ++y)
            for (int x = 0; x < 800; ++x)
            {
                if (x >= left - 4 && x <= right + 4) continue;
                const uint32_t c = Pixel(x, y);
                const Rgb seen{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>(c & 0xFF), 255};
                if (Distance(seen, At(title, x, y)) > 24) ++spilled;
            }
        EXPECT_EQ(spilled, 0) << name << " in " << (menu.WelcomeFont() == FONT_BUTTON_SMALL ? "large" : "small");
        // Down the board's middle, above Play: the board's rim, then the welcome line and the change-cook line,
        // each a run of rows with letters on it, apart from the rim and from one another.
        int rim = 200;
        while (rim > 0 && Distance(At(title, centre, rim - 1), At(title, centre, rim)) <= 60) --rim;
        std::vector<std::pair<int, int>> runs;
        for (int y = rim; y < menu.playButton->y; ++y)
        {
            bool ink = false;
            for (int x = left + 4; x < right - 4 && !ink; ++x)
            {
                const uint32_t c = Pixel(x, y);
                const Rgb seen{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>(c & 0xFF), 255};
                ink = Distance(seen, At(title, x, y)) > 60;
            }
            if (!ink) continue;
            if (!runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.emplace_back(y, y);
        }
        ASSERT_EQ(runs.size(), 2u) << name << ": the welcome and change-cook lines touch";
        EXPECT_GE(runs[0].first - rim, 5) << name << ": the welcome line touches the board's rim";
        EXPECT_GE(runs[1].first - runs[0].second, 4) << name << ": the welcome line touches the line below";
    }
}

TEST_F(ShippedLayoutTest, TheFirstHowToPlayPageHasAPictureOverEachCaption)
{
    // The three headings are centred on x 155, 360 and 565 of the panel and the caption under the first picture
    // on x 155: below each heading the page's picture has a panel of its own, centred on the same x.
    Image* help = IMAGE_HELP_PAGE1;
    const int left = IMAGE_MONITOR->GetWidth() / 2 - help->GetWidth() / 2;
    const int top = IMAGE_MONITOR->GetHeight() / 2 - help->GetHeight() / 2;
    const auto spanAround = [&](int panelX, int panelY, int& from, int& to)
    {
        const int x = panelX - left, y = panelY - top;
        if (y < 0 || y >= help->GetHeight() || x < 0 || x >= help->GetWidth() || At(help, x, y).a < 128) return false;
        from = to = x;
        while (from > 0 && At(help, from - 1, y).a >= 128) --from;
        while (to + 1 < help->GetWidth() && At(help, to + 1, y).a >= 128) ++to;
        return true;
    };
    for (const int centre : {155, 360, 565})
    {
        int from = 0, to = 0;
        ASSERT_TRUE(spanAround(centre, 200, from, to)) << "no picture under the heading centred on " << centre;
        EXPECT_NEAR((from + to) / 2 + left, centre, 4) << "the picture under the heading centred on " << centre;
        EXPECT_LT(to - from, 190) << "the picture under the heading centred on " << centre << " is no panel of its own";
    }
    int from = 0, to = 0;
    ASSERT_TRUE(spanAround(155, 360, from, to)) << "no picture above the caption centred on 155";
    EXPECT_NEAR((from + to) / 2 + left, 155, 4);
}

// The how-to-play pages keep their words apart from their pictures: on the third page a clear stripe runs down the
// whole page between the column of pictures and the column of words, on the second page no word comes within 8
// pixels of the picture beside it, and the first page's third column has a caption under its picture as the first
// column has.
TEST_F(ShippedLayoutTest, TheHowToPlayPagesKeepTheirWordsClearOfThePictures)
{
    Image* panel = IMAGE_MONITOR;
    OpenHowDialog(app.get());
    auto* how = app->Dialog<HowDialog>(DIALOG_SHOP);
    ASSERT_NE(how, nullptr);
    // Whether the page shows something other than the panel's own board at (x, y) of the panel.
    const auto inked = [&](int x, int y)
    {
        const uint32_t c = Pixel(how->x + x, how->y + y);
        const Rgb seen{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                       static_cast<int>(c & 0xFF), 255};
        return Distance(seen, At(panel, x, y)) > 60;
    };
    const int foot = HowDialog::ButtonRowY() - 4;

    how->page = 3;
    Draw("layout_how_to_play_gaps_3");
    std::vector<bool> column(200, false);
    for (int x = 0; x < 200; ++x)
        for (int y = 90; y < foot && !column[x]; ++y) column[x] = inked(x, y);
    // The widest run of blank columns that has pictures left of it and words right of it.
    int run = 0, best = 0;
    bool seenPicture = false;
    for (int x = 30; x < 200; ++x)
    {
        if (column[x])
        {
            if (seenPicture) best = std::max(best, run);
            seenPicture = true;
            run = 0;
        }
        else
            ++run;
    }
    EXPECT_GE(best, 8) << "the third page's pictures touch their words";
    // And its last row ends above the buttons.
    int low = 0;
    for (int y = foot - 4; y < HowDialog::ButtonRowY(); ++y)
        for (int x = 130; x < 600; ++x) low += inked(x, y);
    EXPECT_EQ(low, 0) << "the third page's words run down to the buttons";

    how->page = 2;
    Draw("layout_how_to_play_gaps_2");
    const auto clearBeside = [&](Image* image, int cx, int cy, int side)
    {
        const int left = cx - image->GetWidth() / 2, top = cy - image->GetHeight() / 2;
        const int from = side > 0 ? left + image->GetWidth() : left - 8;
        int count = 0;
        for (int y = std::max(top, 90); y < std::min(top + image->GetHeight(), foot); ++y)
            for (int x = from; x < from + 8; ++x) count += inked(x, y);
        return count;
    };
    EXPECT_EQ(clearBeside(IMAGE_COFE_MAC, 122, 152, 1), 0) << "words against the coffee machine";
    EXPECT_EQ(clearBeside(IMAGE_AKKUM, 575, 228, -1), 0) << "words against the battery";
    EXPECT_EQ(clearBeside(IMAGE_HELP_PAGE2, 132, 350, 1), 0) << "words against the snack counter";
    EXPECT_EQ(clearBeside(IMAGE_PLATE_FOOD, 570, 425, -1), 0) << "words against the plate";

    how->page = 1;
    Draw("layout_how_to_play_gaps_1");
    // Under the third column's picture (centred on x 565, like its heading) and above the buttons.
    Image* help = IMAGE_HELP_PAGE1;
    const int left = panel->GetWidth() / 2 - help->GetWidth() / 2, top = panel->GetHeight() / 2 - help->GetHeight() / 2;
    int pictureFoot = 200;
    while (pictureFoot - top + 1 < help->GetHeight() && At(help, 565 - left, pictureFoot - top + 1).a >= 128)
        ++pictureFoot;
    int caption = 0;
    for (int y = pictureFoot + 4; y < foot; ++y)
        for (int x = 480; x < 650; ++x)
        {
            const int px = x - left, py = y - top;
            const bool onPicture =
                px >= 0 && px < help->GetWidth() && py >= 0 && py < help->GetHeight() && At(help, px, py).a >= 128;
            caption += !onPicture && inked(x, y);
        }
    EXPECT_GT(caption, 100) << "no caption under the third column's picture";
}

TEST_F(ShippedLayoutTest, TheKitchenShopKeepsItsWordsOnItsBoards)
{
    // The kitchen shop on day 4 (the snack counter still to come), every recipe card with its price.
    app->Player().level = 4;
    app->Player().recipes = {1, 1, 0, 0, 0, 0, 0, 0};
    for (auto& picture : app->model->PizzaImages)
        if (!picture)
        {
            picture = std::make_unique<MemoryImage>(nullptr);
            static_cast<MemoryImage&>(*picture).Create(98, 98);
        }
    app->model->DishTypes.resize(8);
    for (int k = 0; k < 8; ++k) app->model->DishTypes[k].sizeX = 2 + k % 3, app->model->DishTypes[k].sizeY = 2;
    MapWnd& map = *app->mapWnd;
    app->Manager().AddWidget(&map);
    map.model.EnterShopPhase();
    map.ApplyButtons();
    Draw("layout_kitchen_shop");
    app->Manager().RemoveWidget(&map);
    // Each price on its card's paper, inside the card; the devices still to come say from which day.
    for (int k = 0; k < 8; ++k)
    {
        const MapRect& a = MapModel::kRecipeAreas[k];
        EXPECT_LE(FONT_SIMPLE->StringWidth(map.PriceLabel(k)), a.w - 8) << "the price of recipe " << k;
        // The card's paper reaches 3 below its area, its rim the last of it.
        EXPECT_LE(FONT_SIMPLE->GetDescent(), MapWnd::kCardPriceBaselineUp + 2) << "the price runs over the card's edge";
    }
    EXPECT_NE(map.LockedLabel(ShopAkkum).find("6"), std::string::npos);
    // The chalk menu at the left holds the player's day, every line within it.
    const auto lines = map.DaySummary(app->Player());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("4"), std::string::npos);
    EXPECT_NE(lines[3].find("2 / 8"), std::string::npos);
    for (const std::string& line : lines) EXPECT_LE(FONT_SIMPLE->StringWidth(line), 140 - 12) << line;
}

// The shop's first tip, shown until the first recipe is bought, points at that recipe's card from above and
// leaves every card and the player's money in sight; without a button, the panel is only as tall as its words.
TEST_F(ShippedLayoutTest, TheShopsFirstTipLeavesTheCardsInSight)
{
    app->Player().level = 2;
    MapWnd& map = *app->mapWnd;
    app->Manager().AddWidget(&map);
    map.model.EnterShopPhase();
    map.MapShowShopHint();
    ASSERT_NE(app->hintWnd, nullptr);
    HintWnd& hint = *app->hintWnd;
    Draw("layout_shop_tip");
    const Rect panel(hint.x, hint.y, hint.width, hint.height);
    for (int k = 0; k < 8; ++k)
    {
        const MapRect& a = MapModel::kRecipeAreas[k];
        EXPECT_FALSE(panel.Intersects(Rect(a.x, a.y, a.w, a.h))) << "the tip hides recipe " << k;
    }
    // The till's plate, where the money is written (right-aligned at 510, 78).
    EXPECT_FALSE(panel.Intersects(Rect(400, 56, 120, 30)))
        << "the tip hides the money: " << panel.mX << "," << panel.mY << " " << panel.mWidth << "x" << panel.mHeight;
    EXPECT_GE(panel.mY, 0);
    Graphics measure;
    measure.SetFont(FONT_SIMPLE);
    const int words = hint.MeasureWrappedText(&measure, hint.textRect.mWidth, hint.text, -1);
    EXPECT_LE(words, hint.textRect.mHeight) << "the words run off the note";
    EXPECT_LE(hint.textRect.mHeight - words, 16) << "an empty note under the words";
    app->HideHint();
    app->Manager().RemoveWidget(&map);
}

// The first shop tip keeps the other recipe cards shut until its recipe is bought: a click on another card opens
// nothing, and the tip says why.
TEST_F(ShippedLayoutTest, TheShopsFirstTipSaysTheOtherCardsWaitForItsRecipe)
{
    app->Player().level = 2;
    app->StartGame();
    for (int i = 0; i < 300 && app->Shows(app->boardTransition.get()); ++i) app->Step(1);
    app->Manager().KeyDown(13); // into the shop
    ASSERT_FALSE(app->mapWnd->model.mapPhase);
    ASSERT_TRUE(app->Shows(app->hintWnd.get()));
    const MapRect& other = MapModel::kRecipeAreas[3];
    const int cx = other.x + other.w / 2, cy = other.y + other.h / 2;
    app->Manager().MouseMove(cx, cy);
    app->Manager().MouseDown(cx, cy, 1);
    app->Manager().MouseUp(cx, cy, 1);
    EXPECT_EQ(app->GetDialog(DIALOG_SHOP), nullptr) << "the other card opened during the tip";
    const std::string& tip = app->hintWnd->text;
    EXPECT_NE(tip.find("the other cards open"), std::string::npos) << tip;
    app->Step(60);
    Draw("layout_shop_first_tip");
}

// The title's Continue starts the day in progress over, and its question says so, as the leave question did when
// the cook left the day.
TEST_F(ShippedLayoutTest, TheTitlesContinueSaysTheDayStartsOver)
{
    app->Click(app->titleWnd->playButton.get());
    auto* dialog = app->Dialog<Dialog>(DIALOG_CONTINUE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->lines.find("starts that day over"), std::string::npos) << dialog->lines;
    EXPECT_EQ(dialog->lines.find("where you left off"), std::string::npos) << dialog->lines;
    EXPECT_NE(app->Text(TXT_LEAVE_DAY_FOR_MENU).find("the day starts over"), std::string::npos);
    app->Step(60);
    Draw("layout_continue_question");
}

// Every lesson of the play field stands clear of what it speaks of and of the Menu button, on the screen; one on
// the first customer in the queue (in any of the four places, the queue full) leaves that customer's face and
// bubbles and the faces of the others in sight too.
TEST_F(ShippedLayoutTest, LessonPanelsLeaveWhatTheySpeakOfAndTheMenuInSight)
{
    BoardScreen& real = ShowPlayScreen();
    BoardModel& m = *real.board->model;
    PlayerProfile& player = app->Player();
    HintWnd& hint = *app->hintWnd;
    const Rect menu = real.input->menuButton->GetRect();
    ASSERT_GT(menu.mWidth, 0);
    const auto size = [](Image* image) { return Rect(0, 0, image->GetWidth(), image->GetHeight()); };
    const auto at = [](Rect r, int x, int y) { return Rect(x, y, r.mWidth, r.mHeight); };
    const Rect cloud = size(IMAGE_CLOUDLET), small = size(IMAGE_CLOUDLET_SMALL), meter = size(IMAGE_MOOD_GOOD);
    const auto meterOf = [&](const Person& p)
    {
        const Point where = BoardView::MoodMeterAt(m, p.slotY);
        return at(meter, where.mX, where.mY);
    };
    // The first customer's mood meter, order bubble and wish bubble, as the play field draws them.
    const auto customer = [&](const Person& p)
    {
        return std::vector<Rect>{meterOf(p),
                                 at(cloud, m.ShelfX - 2 - cloud.mWidth / 2, p.slotY + 80 - cloud.mHeight / 2),
                                 at(small, m.WishItemX() - 30, p.slotY + 50)};
    };

    struct Case
    {
        int lesson, level;
        bool onCustomer;
        std::function<void()> setUp;
        std::function<std::vector<Rect>()> subject;
    };
    const int s = m.CellSize;
    const std::vector<Case> cases = {
        {20, 1, true, [&] { m.Persons.front()->mood = 40.0f; }, {}},
        // The snack in the little bubble, and the order beside it.
        {6, 2, true, [] {},
         [&]
         {
             const Person& p = *m.Persons.front();
             return std::vector<Rect>{customer(p)[2], BoardView(m, nullptr).OrderBubbleBody(p.slotY)};
         }},
        {8, 2, true, [&] { m.Persons.front()->wish = -1; }, {}},
        {13, 4, true, [&] { m.CupDragged = true; }, {}},
        {15, 6, true, [&] { m.AkkumRunning = true; }, {}},
        {12, 4, false, [&] { m.CoffeeCapacity = m.CoffeeFill = 3; },
         [&] { return std::vector<Rect>{at(size(IMAGE_COFE_MAC), 270, 460)}; }},
        {14, 6, false, [] {}, [&] { return std::vector<Rect>{at(size(IMAGE_AKKUM), m.AkkumX, m.AkkumY)}; }},
        {21, 1, false, [&] { m.TimeLeft = 0; },
         [&] { return std::vector<Rect>{Rect(125, 5, IMAGE_CLOCK->GetCelWidth(), IMAGE_CLOCK->GetHeight())}; }},
        {1, 1, false, [] {}, [&] { return std::vector<Rect>{customer(*m.Persons.front())[1]}; }},
        // A bomb right of the field's middle rows, whose lesson would stand below it, over the Menu button.
        {9, 3, false, [&] { m.Grid[7][1]->bomb = 2; },
         [&] { return std::vector<Rect>{Rect(m.CellCenterX(7) - s / 2, m.CellCenterY(1) - s / 2, s, s)}; }},
    };
    for (const Case& c : cases)
        for (int place = 0; place < (c.onCustomer ? 4 : 1); ++place)
        {
            SCOPED_TRACE("lesson " + std::to_string(c.lesson) + ", the first customer in place " +
                         std::to_string(place));
            app->HideHint();
            Testing::SetGrid(m, std::vector<std::string>(8, "01234012"));
            m.GridY = 50;
            for (int col = 0; col < m.Columns; ++col)
                for (int row = 0; row < m.Rows; ++row)
                    m.Grid[static_cast<size_t>(col)][static_cast<size_t>(row)]->SetPosition(
                        static_cast<float>(m.CellCenterX(col)), static_cast<float>(m.CellCenterY(row)));
            m.CupDragged = m.AkkumRunning = false;
            m.TimeLeft = 100;
            m.CustomerTipsShown = true;
            player.level = c.level;
            player.hintsShown.fill(1);
            player.hintsShown[static_cast<size_t>(c.lesson)] = 0;
            // The queue full, the first customer (the one with the order) in the given place.
            for (int k = 0; k < 4; ++k)
            {
                const int q = (place + k) % 4;
                auto p = std::make_unique<Person>(q, k + 1);
                p->slotX = 10 * q - 50, p->slotY = 400 - 100 * q, p->queueIndex = q;
                p->awaitingOrder = true;
                m.Persons.push_back(std::move(p));
            }
            auto dish = std::make_unique<Dish>(place, 1);
            dish->width = dish->height = 2;
            dish->shelfY = static_cast<float>(m.Persons.front()->slotY + m.ShelfY - 400);
            dish->x = static_cast<float>(m.ShelfX), dish->y = dish->shelfY;
            m.Dishes.push_back(std::move(dish));
            c.setUp();
            m.UpdateHints();
            ASSERT_EQ(m.HintId, c.lesson);
            const Rect panel(hint.x, hint.y, hint.width, hint.height);
            const std::string where = std::to_string(panel.mX) + "," + std::to_string(panel.mY);
            EXPECT_TRUE(panel.mX >= 0 && panel.mY >= 0 && panel.mX + panel.mWidth <= 800 &&
                        panel.mY + panel.mHeight <= 600)
                << "off the screen at " << where;
            EXPECT_FALSE(panel.Intersects(menu)) << "over the Menu button at " << where;
            // A panel beside its point reaches it with the sideways arrow.
            if (hint.side != 0)
            {
                const Rect& a = hint.sideArrow;
                EXPECT_EQ(panel.mX + (hint.side < 0 ? a.mX : a.mX + a.mWidth), m.HintX);
                EXPECT_EQ(panel.mY + a.mY + a.mHeight / 2, m.HintY);
            }
            const Person& first = *m.Persons.front();
            for (const Rect& r : c.subject ? c.subject() : customer(first))
            {
                EXPECT_FALSE(panel.Intersects(r))
                    << "over what it speaks of (" << r.mX << "," << r.mY << ") at " << where;
            }
            if (!c.onCustomer) continue;
            for (const auto& other : m.Persons)
            {
                if (other.get() == &first) continue;
                EXPECT_FALSE(panel.Intersects(meterOf(*other)))
                    << "over the face of the customer in place " << other->queueIndex << " at " << where;
            }
        }
    app->HideHint();
}

// Each lesson shows or hides its Continue button and no-hints box as the lesson table says, and leaves one the table
// has a dash for as the lesson before left it; a lesson with neither is only its note, stays so when it follows
// what it points at, and is not answered by Enter (the player's move ends it).
TEST_F(ShippedLayoutTest, LessonsShowTheirContinueAndNoHintsBoxAsEachAsks)
{
    BoardScreen& real = ShowPlayScreen();
    BoardModel& m = *real.board->model;
    PlayerProfile& player = app->Player();
    HintWnd& hint = *app->hintWnd;
    const int full = IMAGE_W_HINT->GetHeight();
    constexpr int kDash = -1; // the control is left as it is

    struct Case
    {
        int lesson, level;
        std::function<void()> setUp;
        int ok, box;
    };
    const std::vector<Case> cases = {
        {0, 1, [] {}, 0, 0},
        {22, 1, [&] { m.CellAlpha[4][4] = 255; }, 1, kDash},
        {1, 1, [] {}, 0, kDash},
        {2, 1, [&] { m.DraggedDish = m.Dishes.front().get(); }, kDash, kDash},
        {3, 1, [&] { m.Dishes.front()->ready = true, m.Dishes.front()->packStep = 4; }, 1, kDash},
        {5, 1, [&] { m.Persons.front()->gone = true; }, 1, kDash},
        {20, 1, [&] { m.Persons.front()->mood = 40.0f; }, 1, kDash},
        {21, 1, [&] { m.TimeLeft = 0; }, 1, kDash},
        {6, 2, [] {}, 0, 0},
        {7, 2, [&] { m.HeldSlot = 0; }, kDash, kDash},
        {8, 2, [&] { m.Persons.front()->wish = -1; }, 1, kDash},
        {12, 4, [&] { m.CoffeeCapacity = m.CoffeeFill = 3; }, 0, 0},
        {13, 4, [&] { m.CupDragged = true; }, 0, 0},
        {14, 6, [] {}, 0, 0},
        {15, 6, [&] { m.AkkumRunning = true; }, 1, 1},
        {16, 6, [] {}, 1, 1},
        {9, 3, [&] { m.Grid[2][3]->bomb = 2; }, 0, 0},
        {10, 3, [&] { m.Grid[2][3]->isIceCream = true; }, 0, 0},
        {18, 3, [&] { m.Grid[2][3]->carriesLightning = true; }, 1, 1},
        {23, 3, [&] { m.LevelKind = 1, m.CellAlpha[4][4] = 255; }, 1, 0},
        {24, 3, [&] { m.LevelKind = 3; }, 1, 0},
    };
    for (const Case& c : cases)
        // The lesson before left both controls shown, or both hidden.
        for (const bool before : {true, false})
        {
            SCOPED_TRACE("lesson " + std::to_string(c.lesson) +
                         (before ? ", both shown before" : ", both hidden before"));
            app->HideHint();
            hint.okButton->SetVisible(before);
            hint.noHintsCheckbox->SetVisible(before);
            Testing::SetGrid(m, std::vector<std::string>(8, "01234012"));
            for (int col = 0; col < m.Columns; ++col)
                for (int row = 0; row < m.Rows; ++row)
                    m.Grid[static_cast<size_t>(col)][static_cast<size_t>(row)]->SetPosition(
                        static_cast<float>(m.CellCenterX(col)), static_cast<float>(m.CellCenterY(row)));
            m.CupDragged = m.AkkumRunning = m.InlayHintShown = false;
            m.LevelKind = 0;
            m.CellAlpha[4][4] = 0;
            m.CustomerTipsShown = true;
            m.DraggedDish = nullptr;
            m.HeldSlot = -1;
            m.TimeLeft = 6000;
            m.Persons.clear();
            m.Dishes.clear();
            player.level = c.level;
            player.hintsShown.fill(1);
            player.hintsShown[static_cast<size_t>(c.lesson)] = 0;
            for (int k = 0; k < 3; ++k)
            {
                auto p = std::make_unique<Person>(k, k + 1);
                p->slotY = 400 - 100 * k, p->queueIndex = k;
                p->awaitingOrder = true;
                m.Persons.push_back(std::move(p));
            }
            auto dish = std::make_unique<Dish>(0, 1);
            dish->width = dish->height = 2;
            dish->shelfY = static_cast<float>(m.ShelfY);
            dish->x = static_cast<float>(m.ShelfX), dish->y = dish->shelfY;
            m.Dishes.push_back(std::move(dish));
            c.setUp();
            m.UpdateHints();
            ASSERT_EQ(m.HintId, c.lesson);
            const bool ok = c.ok == kDash ? before : c.ok == 1;
            const bool box = c.box == kDash ? before : c.box == 1;
            EXPECT_EQ(hint.okButton->visible, ok);
            EXPECT_EQ(hint.noHintsCheckbox->visible, box);
            if (ok || box)
            {
                EXPECT_EQ(hint.height, full) << "the strip for the button and box is cut off";
            }
            else
            {
                EXPECT_LT(hint.height, full) << "an empty strip under the note";
                const int fitted = hint.height;
                real.MoveHint(m.HintX, m.HintY + 10, m.HintPlacement);
                EXPECT_EQ(hint.height, fitted) << "the panel grew back when it moved";
            }
            real.input->KeyDown(WidgetManager::kKeyEnter);
            EXPECT_EQ(m.HintId, ok ? -1 : c.lesson) << "Enter is not what the Continue button does";
            real.input->KeyDown(WidgetManager::kKeyEscape);
            EXPECT_EQ(m.HintId, -1) << "Esc leaves the lesson up";
            m.DraggedDish = nullptr;
            m.HeldSlot = -1;
        }
    app->HideHint();
}

// A lost day's way on is named after where it leads: the kitchen shop, not the map.
TEST_F(ShippedLayoutTest, TheLostDaysWayOnNamesTheShopItOpens)
{
    const auto lower = [](std::string text)
    {
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    app->windows->OpenGameOver();
    auto* lost = Open<GameOverWnd>(DIALOG_TEXT_ENTRY);
    ASSERT_NE(lost, nullptr);
    const std::string label = lower(lost->mapButton->label);
    ASSERT_FALSE(label.empty());
    EXPECT_NE(lower(app->Text(TXT_KITCHEN_SHOP)).find(label), std::string::npos) << label;
    app->Click(lost->mapButton.get());
    EXPECT_FALSE(app->mapWnd->model.mapPhase) << "it opens the shop";
}

// The first lesson's arrows show the swap it asks for; ended any other way than by that swap, the lesson takes them
// along.
TEST_F(ShippedLayoutTest, TheFirstLessonsArrowsGoWithTheLesson)
{
    BoardScreen& real = ShowPlayScreen();
    BoardModel& m = *real.board->model;
    PlayerProfile& player = app->Player();
    const struct
    {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"Escape on the board", [&] { app->Manager().KeyDown(WidgetManager::kKeyEscape); }},
        {"Escape on the panel", [&] { app->hintWnd->KeyDown(WidgetManager::kKeyEscape); }},
        {"the day left for the title", [&] { app->HideHint(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Testing::SetGrid(m, std::vector<std::string>(8, "01234012"));
        for (int col = 0; col < m.Columns; ++col)
            for (int row = 0; row < m.Rows; ++row)
                m.Grid[static_cast<size_t>(col)][static_cast<size_t>(row)]->SetPosition(
                    static_cast<float>(m.CellCenterX(col)), static_cast<float>(m.CellCenterY(row)));
        player.level = 1;
        player.hintsShown.fill(0);
        app->FocusGameWidget();
        m.UpdateHints();
        ASSERT_EQ(m.HintId, 0);
        ASSERT_EQ(m.HintPiece, m.PieceAt(4, 4)) << "the lesson shows its arrows";
        c.close();
        EXPECT_EQ(m.HintId, -1);
        EXPECT_EQ(m.HintPiece, nullptr) << "the arrows stay without their lesson";
        app->CloseDialog(DIALOG_MENU);
        app->ProcessDeferredDeletes();
    }
}

// A pizza taken with a short click stays on the hand and goes down with the next click, also when a lesson on
// carrying comes up meanwhile: the drop lesson with its Continue, and the lesson on turning, which has none (the
// click is the player's only way on; it must not be swallowed until the pizza is turned).
TEST_F(ShippedLayoutTest, APizzaTakenWithAClickGoesDownWithTheNextUnderTheCarryLessons)
{
    BoardScreen& real = ShowPlayScreen();
    app->boardInterface()->Resize(0, 0, 800, 600);
    app->FocusGameWidget();
    BoardModel& m = *real.board->model;
    PlayerProfile& player = app->Player();
    HintWnd& hint = *app->hintWnd;

    struct Case
    {
        int lesson, level, dishType;
        bool ok;
    };
    for (const Case& c : {Case{2, 1, 0, true}, Case{19, 12, 1, false}})
    {
        SCOPED_TRACE("lesson " + std::to_string(c.lesson));
        // A still field without a run, a lit 2x2 patch at its top left, the pizza in its bubble right of it.
        std::vector<std::string> rows;
        for (int r = 0; r < 8; ++r)
            rows.push_back(std::string("012340123401234").substr(static_cast<size_t>(r % 5), 8));
        Testing::SetGrid(m, rows);
        m.FreezeCountdown = 0, m.WaitFirstPerson = 1000000, m.TimeLeft = 1000;
        m.LevelKind = 0, m.LevelEnding = false, m.CustomerTipsShown = true;
        for (int col : {0, 1})
            for (int row : {6, 7}) m.CellState[col][row] = 1;
        player.level = c.level;
        player.hintsShown.fill(1);
        player.hintsShown[static_cast<size_t>(c.lesson)] = 0;
        m.Dishes.push_back(std::make_unique<Dish>(0, 1));
        Dish& dish = *m.Dishes.back();
        dish.width = dish.height = 2;
        dish.dishType = c.dishType;
        dish.x = 750, dish.y = 200;
        app->Step(2);
        ASSERT_EQ(m.HintId, -1);

        // A short click takes it; the lesson comes up over the pizza in hand.
        const int px = static_cast<int>(dish.x), py = static_cast<int>(dish.y);
        app->Manager().MouseMove(px, py);
        app->Manager().MouseDown(px, py, 1);
        app->Step(2);
        app->Manager().MouseUp(px, py, 1);
        app->Step(3);
        ASSERT_EQ(m.DraggedDish, &dish) << "a short click leaves the pizza on the hand";
        ASSERT_EQ(m.HintId, c.lesson);
        ASSERT_TRUE(app->Shows(&hint));
        EXPECT_EQ(hint.okButton->visible, c.ok);

        // Carried over the lit patch and put down with the next click.
        const int x = m.GridX + 49, y = m.GridY + 49;
        for (int i = 1; i <= 5; ++i)
        {
            app->Manager().MouseMove(px + (x - px) * i / 5, py + (y - py) * i / 5);
            app->Step(2);
        }
        app->Manager().MouseDown(x, y, 1);
        app->Step(2);
        app->Manager().MouseUp(x, y, 1);
        app->Step(1);
        EXPECT_EQ(m.DraggedDish, nullptr) << "the click was swallowed: the pizza is still on the hand";
        EXPECT_TRUE(dish.cooking) << "the pizza is not down on the burners";
        EXPECT_EQ(m.HintId, -1);
        EXPECT_FALSE(app->Shows(&hint));
    }
}

// The device pages' Upgrade buttons end where the lines that part their rows end, inside the board.
TEST_F(ShippedLayoutTest, TheUpgradeButtonsStayWithinTheirRowsLines)
{
    const int lineRight = 40 + IMAGE_LINE_BLUE->GetWidth();
    for (int mode : {UpgradeWnd::kCoffee, UpgradeWnd::kFood, UpgradeWnd::kAkkum})
    {
        app->windows->OpenShop(mode);
        auto* shop = Open<UpgradeWnd>(DIALOG_SHOP);
        ASSERT_NE(shop, nullptr);
        for (ButtonWidget* b : {shop->buyButton.get(), shop->secondButton.get()})
        {
            EXPECT_LE(b->x + b->width, lineRight) << "shop page " << mode;
            EXPECT_GE(b->x, 40) << "shop page " << mode;
        }
        app->CloseDialog(DIALOG_SHOP);
        app->ProcessDeferredDeletes();
    }
}

// An owned recipe's stamp stays on its card's paper, also on the narrowest card.
TEST_F(ShippedLayoutTest, TheOwnedStampStaysOnItsCard)
{
    for (int k = 0; k < 8; ++k)
    {
        const MapRect& a = MapModel::kRecipeAreas[k];
        const Rect stamp = MapWnd::OwnedStamp(a);
        EXPECT_GE(stamp.mX, a.x + MapWnd::kCardPaperInset) << "card " << k;
        EXPECT_LE(stamp.mX + stamp.mWidth, a.x + a.w - MapWnd::kCardPaperInset) << "card " << k;
        EXPECT_GE(stamp.mY, a.y) << "card " << k;
        EXPECT_GT(stamp.mWidth, ImageWidth(IMAGE_SOLD) * 3 / 4) << "card " << k;
    }
}

// The recipe page sets its burners in the middle of the room between the recipe's name and the Buy button: no
// empty band under them that is taller than the one over them, whatever the pizza's size.
TEST_F(ShippedLayoutTest, TheRecipePageSetsItsBurnersBetweenTheNameAndTheButtons)
{
    app->model->DishTypes.resize(8);
    const int sizes[8][2] = {{2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}, {5, 5}, {2, 5}};
    for (int k = 0; k < 8; ++k)
        app->model->DishTypes[k].sizeX = sizes[k][0], app->model->DishTypes[k].sizeY = sizes[k][1];
    // Recipe 0 is every player's from the start: the shop never offers it.
    for (int r = 1; r < 8; ++r)
    {
        app->windows->OpenShop(UpgradeWnd::kRecipe0 + r);
        auto* shop = Open<UpgradeWnd>(DIALOG_SHOP);
        ASSERT_NE(shop, nullptr);
        const UpgradeWnd::BurnerGrid grid = shop->RecipeBurners(app->model->DishTypes[static_cast<size_t>(r)]);
        const int nameBaseline = 105;
        const int over = grid.y - nameBaseline, under = shop->buyButton->y - (grid.y + grid.height);
        EXPECT_GT(under, 0) << "recipe " << r << ": the burners run into the Buy button";
        EXPECT_LE(under, over + 12) << "recipe " << r << ": an empty band over the buttons";
        EXPECT_GE(grid.x, 30) << "recipe " << r;
        app->CloseDialog(DIALOG_SHOP);
        app->ProcessDeferredDeletes();
    }
}

// Best chefs: Reset and Continue, one under the other, wear the same letters.
TEST_F(ShippedLayoutTest, TheBestChefsButtonsShareTheirLetters)
{
    app->windows->OpenHighscores(2);
    auto* window = Open<HighscoresWnd>(DIALOG_HIGHSCORES);
    ASSERT_NE(window, nullptr);
    const std::string sample = "Reset Continue";
    for (ButtonWidget* b : {window->resetButton.get(), window->closeButton.get()})
    {
        ASSERT_NE(b->font, nullptr) << b->label;
        EXPECT_EQ(b->font->StringWidth(sample), FONT_BUTTON_SMALL->StringWidth(sample)) << b->label;
        EXPECT_EQ(b->font->GetAscent(), FONT_BUTTON_SMALL->GetAscent()) << b->label;
    }
    app->CloseDialog(DIALOG_HIGHSCORES);
    app->ProcessDeferredDeletes();
}

TEST_F(ShippedLayoutTest, RecipeCardsShowTheirRecipeAndKeepApart)
{
    Image* shop = IMAGE_SHOP;
    // Card paper is light; the cork board between the cards is a mid brown (darker in a card's shadow).
    const auto cork = [&](int x, int y)
    {
        const Rgb c = At(shop, x, y);
        return c.r >= 110 && c.r <= 225 && c.g >= 70 && c.g <= 185 && c.b <= 130 && c.r - c.b >= 60;
    };
    const auto corkBetween = [&](int x0, int x1, int y)
    {
        int run = 0;
        for (int x = x0; x <= x1; ++x)
            if ((run = cork(x, y) ? run + 1 : 0) >= 2) return true;
        return false;
    };
    const auto& areas = MapModel::kRecipeAreas;
    for (int k = 0; k < 8; ++k)
    {
        const MapRect& a = areas[k];
        const int midY = a.y + a.h / 2;
        if (k % 4 != 3)
        {
            // The neighbour to the right in the same row: cork shows between the two.
            const MapRect& b = areas[k + 1];
            EXPECT_TRUE(corkBetween(a.x + a.w / 2, b.x + b.w / 2, std::min(midY, b.y + b.h / 2)))
                << "cards " << k << " and " << k + 1 << " touch";
        }
        else
        {
            // The last card of a row keeps cork between itself and the board's right edge.
            EXPECT_TRUE(corkBetween(a.x + a.w / 2, a.x + a.w + 20, midY)) << "card " << k << " touches the edge";
        }
    }
    // Each card shows the recipe's pizza and name within the card.
    app->model->DishTypes.resize(8);
    const int sizes[8][2] = {{2, 2}, {3, 2}, {2, 2}, {4, 2}, {3, 3}, {3, 3}, {4, 3}, {4, 4}};
    for (int k = 0; k < 8; ++k)
        app->model->DishTypes[k].sizeX = sizes[k][0], app->model->DishTypes[k].sizeY = sizes[k][1];
    for (int i = 0; i < 16; ++i)
        if (!app->model->PizzaImages[static_cast<size_t>(i)])
        {
            auto picture = std::make_unique<MemoryImage>(nullptr);
            const int cw = 2 + i / 4, ch = 2 + i % 4;
            picture->Create(cw * 49, ch * 49);
            app->model->PizzaImages[static_cast<size_t>(i)] = std::move(picture);
        }
    MapWnd& map = *app->mapWnd;
    for (int k = 0; k < 8; ++k)
    {
        const MapRect& a = areas[k];
        const MapRect p = map.RecipeCardPicture(k, a);
        EXPECT_GT(p.w, 20) << "card " << k;
        EXPECT_GT(p.h, 20) << "card " << k;
        EXPECT_TRUE(p.x >= a.x && p.y >= a.y && p.x + p.w <= a.x + a.w && p.y + p.h <= a.y + a.h) << "card " << k;
        EXPECT_FALSE(app->Text(89 + k).empty());
        EXPECT_LE(FONT_SIMPLE->StringWidth(app->Text(89 + k)), a.w - 4) << "the name of recipe " << k;
    }
}

// A recipe page names its recipe above the pizza on its burners: at every size, 4x4 and 5x5 too, the burners
// (and their ring) stay clear of the name's line.
TEST_F(ShippedLayoutTest, RecipeNamesStandClearOfTheBurners)
{
    app->model->DishTypes.resize(8);
    for (int i = 0; i < 16; ++i)
        if (!app->model->PizzaImages[static_cast<size_t>(i)])
        {
            auto picture = std::make_unique<MemoryImage>(nullptr);
            picture->Create((2 + i / 4) * 49, (2 + i % 4) * 49);
            app->model->PizzaImages[static_cast<size_t>(i)] = std::move(picture);
        }
    Image* const on = IMAGE_BURNER_ON;
    Image* const onon = IMAGE_BURNER_ONON;
    ASSERT_TRUE(on && onon);
    for (int size = 2; size <= 5; ++size)
    {
        app->model->DishTypes[1].sizeX = app->model->DishTypes[1].sizeY = size;
        app->windows->OpenShop(UpgradeWnd::kRecipe0 + 1);
        auto* shop = Open<UpgradeWnd>(DIALOG_SHOP);
        ASSERT_NE(shop, nullptr);
        Draw("layout_recipe_" + std::to_string(size));
        const std::vector<uint32_t> with(screen.GetBits(), screen.GetBits() + 800 * 600);
        IMAGE_BURNER_ON = IMAGE_BURNER_ONON = nullptr;
        Draw("layout_recipe_no_burners");
        IMAGE_BURNER_ON = on, IMAGE_BURNER_ONON = onon;
        // The name's line: from its top (baseline less the font's ascent) to below its descent.
        const int top = shop->y + 105 - FONT_TEST->GetAscent(), bottom = shop->y + 105 + FONT_TEST->GetDescent() + 2;
        int differ = 0;
        for (int y = std::max(0, top); y < std::min(600, bottom); ++y)
            for (int x = shop->x; x < std::min(800, shop->x + shop->width); ++x)
                if (with[static_cast<size_t>(y * 800 + x)] != screen.GetBits()[y * 800 + x]) ++differ;
        EXPECT_EQ(differ, 0) << size << "x" << size << ": burners drawn on the name's line";
        app->CloseDialog(DIALOG_SHOP);
        app->ProcessDeferredDeletes();
    }
}

// Each cursor clicks where its picture points: the hot spot lies on the drawn shape; the hand's is the tip of its
// raised finger (nothing of the picture above it), the text bar's the middle of its stem.
// The day's card shows the house of the day's pizzeria, as the map does: each of the six wears a roof of its own
// colour, so that no two are taken for one another.
TEST_F(ShippedLayoutTest, EveryPizzeriaHasARoofOfItsOwnColour)
{
    Image* const pictures[6] = {IMAGE_PIZZERIA1, IMAGE_PIZZERIA2, IMAGE_PIZZERIA3,
                                IMAGE_PIZZERIA4, IMAGE_PIZZERIA5, IMAGE_PIZZERIA6};
    // The middle of the roof: the house stands scaled in the middle of its picture, its roof's middle a fifth of
    // the way down from the house's top.
    Rgb roofs[6];
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_NE(pictures[k], nullptr);
        const int cx = pictures[k]->GetWidth() / 2, cy = pictures[k]->GetHeight() * 2 / 5;
        Rgb sum{0, 0, 0, 0};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const Rgb c = At(pictures[k], cx + dx, cy + dy);
                sum.r += c.r, sum.g += c.g, sum.b += c.b;
            }
        roofs[k] = {sum.r / 25, sum.g / 25, sum.b / 25, 255};
    }
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_GT(Distance(roofs[a], roofs[b]), 60) << "pizzerias " << a + 1 << " and " << b + 1;
}

TEST(ShippedCursors, HotSpotsLieWhereThePicturesPoint)
{
    for (const CursorPicture& c : kCursorPictures)
    {
        const auto image = ImageLib::GetImage(std::string(ZEST_CONTENT_DATA) + "/" + c.path + ".png");
        ASSERT_TRUE(image) << c.path;
        const int w = image->GetWidth(), h = image->GetHeight();
        ASSERT_TRUE(c.hotX >= 0 && c.hotY >= 0 && c.hotX < w && c.hotY < h) << c.path;
        const auto solid = [&](int x, int y) { return (image->GetBits()[y * w + x] >> 24) >= 128; };
        EXPECT_TRUE(solid(c.hotX, c.hotY)) << c.path << ": the hot spot is on the shape";
        if (c.shape == CURSOR_HAND)
        {
            for (int y = 0; y + 1 < c.hotY; ++y)
                for (int x = 0; x < w; ++x)
                {
                    EXPECT_FALSE(solid(x, y)) << c.path << " above the fingertip at " << x;
                }
        }
        if (c.shape == CURSOR_TEXT)
        {
            // The stem: the solid run of the row through the hot spot's column, away from the bar's ends and its
            // cross piece; the hot spot stands in its middle, and halfway between the stem's ends.
            int top = c.hotY, bottom = c.hotY;
            while (top > 0 && solid(c.hotX, top - 1)) --top;
            while (bottom + 1 < h && solid(c.hotX, bottom + 1)) ++bottom;
            EXPECT_NEAR(c.hotY, (top + bottom) / 2, 2) << c.path;
            const int row = (top + c.hotY) / 2;
            int left = c.hotX, right = c.hotX;
            while (left > 0 && solid(left - 1, row)) --left;
            while (right + 1 < w && solid(right + 1, row)) ++right;
            EXPECT_NEAR(c.hotX, (left + right) / 2.0, 1.0) << c.path;
            EXPECT_LE(right - left, 5) << c.path << ": a stem, not the bar's cross piece";
        }
    }
}

#endif
