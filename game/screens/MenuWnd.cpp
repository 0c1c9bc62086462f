// The in-game menu (continue, restart, main menu, options, how to play) and the four how-to-play pages.
#include "MenuWnd.h"

#include "GameApp.h"
#include "OptionsDialog.h"
#include "ResultWindows.h"
#include "ScreenPictures.h"
#include "game/board/BoardModel.h"
#include "game/core/GameResources.h"
#include "game/core/TextIds.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Zest
{

namespace
{

const Color kWhite(255, 255, 255, 255);
const Color kGreen(13, 94, 36, 255);
constexpr int kKeyEscape = 27;
constexpr int kKeyF1 = 112;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;

// The buttons stand in two columns mirrored about the panel's middle, Continue alone on that middle above them;
// each icon is centred over its button, kIconGap above it. Columns are given by their centres.
constexpr int kPanelMiddle = 320;
constexpr int kColumnOffset = 167;
constexpr int kIconGap = 12;

struct MenuButtonPlace
{
    int centreX, y, label;
    Image** icon;
};

const MenuButtonPlace kMenuButtons[5] = {
    {kPanelMiddle - kColumnOffset, 239, 40, &IMAGE_ICON_MENU},
    {kPanelMiddle - kColumnOffset, 414, 41, &IMAGE_ICON_HOW},
    {kPanelMiddle + kColumnOffset, 414, 22, &IMAGE_ICON_OPTIONS},
    {kPanelMiddle + kColumnOffset, 239, 42, &IMAGE_ICON_RESTART},
    {kPanelMiddle, 102, 39, &IMAGE_ICON_CONTINUE},
};

} // namespace

// ---- in-game menu ----

MenuWnd::MenuWnd(GameApp* gameApp) : SlidePanel(gameApp, IMAGE_MONITOR, nullptr, DIALOG_MENU)
{
    for (int i = 0; i < 5; ++i)
    {
        buttons[i] = std::make_unique<ButtonWidget>(i, this);
        const MenuButtonPlace& p = kMenuButtons[i];
        SetUpButton(*buttons[i], app->Text(p.label), IMAGE_BIGBUTTON, IMAGE_BIGBUTTON_OVER, IMAGE_BIGBUTTON_DOWN,
                    nullptr, FONT_BUTTON_SMALL, p.centreX - ImageWidth(IMAGE_BIGBUTTON) / 2, p.y);
    }
    defaultButton = buttons[ContinueId].get();
}

MenuWnd::~MenuWnd()
{
    RemoveAllWidgets(false);
}

void MenuWnd::Update()
{
    Dialog::Update();
    if (!SlideStep()) return;
    SetVisible(false);
    if (app->playScreen) app->playScreen->ShowMenuButton();
    app->CloseDialog(this);
    app->FocusGameWidget();
}

void MenuWnd::Draw(Graphics* g)
{
    FillScreen(g, DimAlpha(200));
    Dialog::Draw(g);
    for (const MenuButtonPlace& p : kMenuButtons)
        if (Image* icon = *p.icon)
            g->DrawImage(icon, p.centreX - icon->GetWidth() / 2, p.y - icon->GetHeight() - kIconGap);
}

bool MenuWnd::EscapeKey()
{
    // As Continue: back to the day, once the board has finished zooming in.
    if (!(app->playScreen && app->playScreen->Zooming())) closing = true;
    return true;
}

void MenuWnd::KeyDown(int keyCode)
{
    if (keyCode == kKeyEscape)
    {
        EscapeKey();
        return;
    }
    if (keyCode == kKeyF1)
    {
        // Straight to the map: the day is abandoned and nothing of it is recorded.
        if (app->playScreen) app->playScreen->ShowMenuButton();
        app->CloseDialog(this);
        app->FocusGameWidget();
        app->StartGame();
    }
}

void MenuWnd::ButtonReleased(int id)
{
    Dialog::ButtonReleased(id);
    if (closing) return;
    app->PlayClick();
    switch (id)
    {
    case ContinueId:
        closing = true;
        break;
    case RestartId:
    {
        BoardModel* model = PlayModel(app);
        const bool won = model && model->ResultShown && !model->LevelFailed;
        // The day's takings go with a restart: asked first, as leaving is. No keeps the menu open.
        if (!won && !app->ConfirmRestartDay()) break;
        app->CloseDialog(this);
        if (app->playScreen) app->playScreen->ShowMenuButton();
        if (!won && app->playScreen) app->playScreen->StartLevel();
        // The menu had the keyboard; the play field gets it back.
        app->FocusGameWidget();
        break;
    }
    case MainMenuId:
        if (app->ConfirmLeaveGame()) app->CloseDialog(this);
        break;
    case OptionsId:
        OpenOptionsDialog(app);
        break;
    case HowToPlayId:
        OpenHowDialog(app);
        break;
    default:
        break;
    }
}

// ---- how to play ----

void OpenHowDialog(GameApp* app)
{
    auto* how = new HowDialog(app);
    const int w = ImageWidth(IMAGE_MONITOR), h = ImageHeight(IMAGE_MONITOR);
    how->Resize(400 - w / 2, 600 - h, w, h);
    app->AddDialog(DIALOG_SHOP, how);
    // The arrow keys turn the pages: the keyboard goes to the pages while they are open, and back to the menu after.
    app->mWidgetManager->SetFocus(how);
}

HowDialog::HowDialog(GameApp* gameApp)
    : Dialog(IMAGE_MONITOR, nullptr, DIALOG_SHOP, true, "", "", "", DIALOG_BUTTONS_NONE), app(gameApp)
{
    // The first page's picture is held while the pages are open.
    ScreenPictures::Acquire(ScreenPictures::HelpPage1);
    if (FONT_DEFAULT)
    {
        SetHeaderFont(FONT_DEFAULT);
        SetLinesFont(FONT_DEFAULT);
    }
    for (int c : {0, 1}) SetColor(c, kWhite);
    const int rowY = ButtonRowY();
    auto setUp = [&](std::unique_ptr<ButtonWidget>& b, int id, int label, Image* normal, Image* over, Image* down,
                     Image* disabledImage, int bx)
    {
        b = std::make_unique<ButtonWidget>(id, this);
        b->label = app->Text(label);
        b->buttonImage = normal;
        b->overImage = over;
        b->downImage = down;
        // A page button at its end page shows that it does nothing.
        b->disabledImage = disabledImage;
        if (FONT_DEFAULT_BLUE) b->SetFont(FONT_DEFAULT_BLUE);
        b->SetColor(0, kWhite);
        b->SetColor(1, kWhite);
        b->showHandCursor = true;
        b->Resize(bx, rowY, ImageWidth(normal), ImageHeight(normal));
        AddWidget(b.get());
    };
    const int indicatorWidth = FONT_DEFAULT ? FONT_DEFAULT->StringWidth(PageIndicator(1)) : 0;
    setUp(closeButton, kCloseId, 51, IMAGE_SMBUTTON, IMAGE_SMBUTTON_OVER, IMAGE_SMBUTTON_DOWN, nullptr, 50);
    setUp(nextButton, kNextId, 144, IMAGE_SMBUTTON100, IMAGE_SMBUTTON100_OVER, IMAGE_SMBUTTON100_OVER,
          IMAGE_SMBUTTON100_DISABLED, NextButtonX());
    setUp(previousButton, kPreviousId, 145, IMAGE_SMBUTTON100, IMAGE_SMBUTTON100_OVER, IMAGE_SMBUTTON100_OVER,
          IMAGE_SMBUTTON100_DISABLED, NextButtonX() - (indicatorWidth + 20) - ImageWidth(IMAGE_SMBUTTON100));
    escapeButton = closeButton.get();
    // The pages open on the first: there is nothing to go back to.
    previousButton->SetDisabled(true);
    // Its title is written by the pages themselves.
    titleBand = IMAGE_TITLE_BAND;
}

bool HowDialog::EnterKey()
{
    // Page by page, and closed from the last one.
    return PressButton(nextButton.get()) || PressButton(closeButton.get());
}

void HowDialog::KeyDown(int keyCode)
{
    // Left and Right turn the pages as the page buttons do, and do nothing past either end.
    if (keyCode == kKeyLeft) PressButton(previousButton.get());
    if (keyCode == kKeyRight) PressButton(nextButton.get());
}

HowDialog::~HowDialog()
{
    RemoveAllWidgets(false);
    ScreenPictures::Release(ScreenPictures::HelpPage1);
}

std::string HowDialog::PageIndicator(int p) const
{
    return app->Text(TXT_PAGE) + " " + std::to_string(p) + " " + app->Text(TXT_OF) + " " + std::to_string(pageCount);
}

void HowDialog::ButtonReleased(int id)
{
    Dialog::ButtonReleased(id);
    app->PlayClick();
    switch (id)
    {
    case kCloseId:
        app->CloseDialog(this);
        break;
    case kNextId:
        if (++page >= pageCount)
        {
            page = pageCount;
            nextButton->SetDisabled(true);
        }
        previousButton->SetDisabled(false);
        break;
    case kPreviousId:
        if (--page <= 1)
        {
            page = 1;
            previousButton->SetDisabled(true);
        }
        nextButton->SetDisabled(false);
        break;
    default:
        break;
    }
}

int HowDialog::ButtonRowY()
{
    // The row stands at 480 where the frame leaves room under it; a frame whose rim would run through the buttons
    // (or the screen's edge cut them) lifts the row until the tallest button ends kButtonRowMargin above the bottom.
    const int tallest = std::max(ImageHeight(IMAGE_SMBUTTON), ImageHeight(IMAGE_SMBUTTON100));
    return std::min(kButtonRowY, ImageHeight(IMAGE_MONITOR) - tallest - kButtonRowMargin);
}

int HowDialog::NextButtonX()
{
    // Likewise the next-page button (and the indicator and previous-page button left of it) moves in from 545 when
    // it would reach over the frame's right edge.
    return std::min(kNextButtonX, ImageWidth(IMAGE_MONITOR) - ImageWidth(IMAGE_SMBUTTON100) - kButtonSideMargin);
}

void HowDialog::Wrapped(Graphics* g, Font* font, const Color& color, int textId, const Rect& rect, int spacing,
                        int justification)
{
    if (font == nullptr) return;
    g->SetFont(font);
    g->SetColor(color);
    DrawWrappedText(g, rect, app->Text(textId), spacing, justification);
}

void HowDialog::Draw(Graphics* g)
{
    Dialog::Draw(g);
    const int w = ImageWidth(IMAGE_MONITOR);
    DrawJustifiedString(g, FONT_BUTTON_SMALL, w / 2, 55, app->Text(TXT_HOW_PLAY), 0, kWhite);
    DrawJustifiedString(g, FONT_DEFAULT, NextButtonX() - 10, ButtonRowY() + 30, PageIndicator(page), 1, kWhite);
    DrawJustifiedString(g, FONT_DEFAULT, w / 2, 75,
                        app->Text(TXT_BASICS + (page - 1)) /* the four page titles follow each other */, 0, kWhite);
    switch (page)
    {
    case 1:
        DrawPage1(g);
        break;
    case 2:
        DrawPage2(g);
        break;
    case 3:
        DrawPage3(g);
        break;
    default:
        DrawPage4(g);
        break;
    }
}

namespace
{

void DrawCentred(Graphics* g, Image* image, int cx, int cy)
{
    if (image) g->DrawImage(image, cx - image->GetWidth() / 2, cy - image->GetHeight() / 2);
}

// Centred by width: the picture's width stands in for its height too, so icons of different heights share a top.
void DrawCentredByWidth(Graphics* g, Image* image, int cx, int cy)
{
    if (image) g->DrawImage(image, cx - image->GetWidth() / 2, cy - image->GetWidth() / 2);
}

} // namespace

void HowDialog::DrawPage1(Graphics* g)
{
    const int w = ImageWidth(IMAGE_MONITOR), h = ImageHeight(IMAGE_MONITOR);
    if (IMAGE_HELP_PAGE1)
        g->DrawImage(IMAGE_HELP_PAGE1, w / 2 - IMAGE_HELP_PAGE1->GetWidth() / 2,
                     h / 2 - IMAGE_HELP_PAGE1->GetHeight() / 2);
    Wrapped(g, FONT_DEFAULT_BLUE, kWhite, 139, Rect(60, 85, 190, 60), 15, 0);
    Wrapped(g, FONT_DEFAULT_BLUE, kWhite, 140, Rect(260, 85, 200, 60), 15, 0);
    Wrapped(g, FONT_DEFAULT_BLUE, kWhite, 141, Rect(470, 85, 190, 60), 15, 0);
    Wrapped(g, FONT_SIMPLE, kGreen, 146, Rect(270, 326, 175, 50), 15, 1);
    Wrapped(g, FONT_SIMPLE, kGreen, 147, Rect(270, 375, 175, 50), 15, 1);
    Wrapped(g, FONT_SIMPLE, kGreen, 148, Rect(50, 385, 210, 70), 15, 0);
    // The third column's caption, under its picture as the first column's is.
    Wrapped(g, FONT_SIMPLE, kGreen, TXT_BAKED_ORDERS_GO_TO_CUSTOMERS, Rect(505, 318, 116, 90), 15, 0);
}

void HowDialog::DrawPage2(Graphics* g)
{
    const int cofeHalf = ImageWidth(IMAGE_COFE_MAC) / 2, akkumHalf = ImageWidth(IMAGE_AKKUM) / 2;
    const int helpHalf = ImageWidth(IMAGE_HELP_PAGE2) / 2, plateHalf = ImageWidth(IMAGE_PLATE_FOOD) / 2;
    DrawCentred(g, IMAGE_COFE_MAC, 122, 152);
    // Each heading and its text keep kIconGap from the picture beside them; the text starts under the heading's line.
    const int coffeeX = 122 + cofeHalf + kIconGap, batteryRight = 575 - akkumHalf - kIconGap;
    const int snackX = 132 + helpHalf + kIconGap;
    DrawJustifiedString(g, FONT_DEFAULT_BLUE, coffeeX, 110, app->Text(TXT_COFFEE_MACHINE), -1, kWhite);
    DrawJustifiedString(g, FONT_DEFAULT_BLUE, batteryRight, 200, app->Text(TXT_EMBER_BATTERY), 1, kWhite);
    DrawJustifiedString(g, FONT_DEFAULT_BLUE, snackX, 300, app->Text(TXT_SNACK_COUNTER), -1, kWhite);
    DrawCentred(g, IMAGE_AKKUM, 575, 228);
    DrawCentred(g, IMAGE_PLATE_FOOD, 570, 425);
    DrawCentred(g, IMAGE_HELP_PAGE2, 132, 350);
    Body(g, TXT_COFFEE_MACHINE_FILLS_AS, Rect(coffeeX, 110 + kHeadingGap, 440, 65), -1);
    Body(g, TXT_CLICK_GLOWING_PIECES_CHARGE, Rect(batteryRight - 320, 200 + kHeadingGap, 320, 65), 1);
    Body(g, TXT_CUSTOMERS_MAY_WISH_SNACK, Rect(snackX, 300 + kHeadingGap, 400, 65), -1);
    Body(g, TXT_UPGRADE_SHOP_BETWEEN_DAYS, Rect(570 - plateHalf - kIconGap - 380, 390, 380, 65), 1);
}

int HowDialog::Page3TextX()
{
    // Right of the widest picture of the column (the face with its mood bar), with kIconGap to spare.
    const int faceLeft = 80 - ImageWidth(IMAGE_FACE_FINE) / 2;
    const int widest = std::max({faceLeft + ImageWidth(IMAGE_FACE_FINE), faceLeft + ImageWidth(IMAGE_MOOD_FINE),
                                 80 + ImageWidth(IMAGE_BOMB) / 2, 120, 80 + ImageWidth(IMAGE_FOOD4) / 2});
    return std::max(130, widest + kIconGap);
}

void HowDialog::DrawPage3(Graphics* g)
{
    // Six rows, each a picture in the column at x 80 with its title and text beside it: the customer's mood, the
    // bomb, four toppings in a row (the lightning), the ice cream, a topping alone (the chains) and the order.
    static const int kWords[kPage3Rows] = {TXT_MOOD, TXT_BOMB, TXT_LIGHTNING, TXT_ICE_CREAM, TXT_CHAINS, TXT_ORDER};
    static const int kTexts[kPage3Rows] = {TXT_FACE_BAR_SHOW_CUSTOMERS,  TXT_MATCH_BOMB_CLEAR_EVERY,
                                           TXT_FOUR_IN_ROW_LIGHTNING,    TXT_CLICK_ICE_CREAM_CHEER,
                                           TXT_NEW_TOPPINGS_CHAIN_BONUS, TXT_SMALL_PIZZA_SPEECH_BUBBLE};
    BoardModel* model = PlayModel(app);
    Image* grib = model ? model->ToppingImages[0].get() : nullptr;
    Image* chees = model ? model->ToppingImages[1].get() : nullptr;
    Image* pizza = model ? model->SmallPizzaImages[0].get() : nullptr;
    // The foot of each row's picture, below the heading's line at y.
    const auto pictureFoot = [&](int row, int y)
    {
        const auto byWidth = [](Image* image, int cy)
        { return image ? cy - image->GetWidth() / 2 + image->GetHeight() : cy; };
        switch (row)
        {
        case 0:
            return std::max(byWidth(IMAGE_FACE_FINE, y + 20),
                            y + 20 - ImageWidth(IMAGE_FACE_FINE) / 2 + ImageHeight(IMAGE_MOOD_FINE));
        case 1:
            return byWidth(IMAGE_BOMB, y + 20);
        case 2:
            return y + 30;
        case 3:
            return byWidth(IMAGE_FOOD4, y + 20);
        case 4:
            return chees ? y + 10 - chees->GetHeight() / 2 + chees->GetHeight() : y;
        default:
            return byWidth(pizza, y + 10);
        }
    };
    // The rows are as tall as their words (or their picture) need, and share out what is left of the board.
    const int textX = Page3TextX(), textWidth = kPage3TextRight - textX;
    Font* body = FONT_DEFAULT;
    Graphics measure;
    measure.SetFont(body);
    // Six rows share the board: their lines stand a little closer than the other pages'.
    const int spacing = body ? body->GetLineSpacing() - 3 : 15;
    const int headingAscent = FONT_DEFAULT_BLUE ? FONT_DEFAULT_BLUE->GetAscent() : 12;
    int rowHeight[kPage3Rows];
    int total = 0;
    for (int i = 0; i < kPage3Rows; ++i)
    {
        const int textFoot =
            kHeadingGap + (body ? MeasureWrappedText(&measure, textWidth, app->Text(kTexts[i]), spacing) : 0);
        rowHeight[i] = std::max(textFoot, pictureFoot(i, 0)) + headingAscent;
        total += rowHeight[i];
    }
    const int firstTop = 92 - headingAscent, foot = ButtonRowY() - 8;
    const int gap = std::clamp((foot - firstTop - total) / (kPage3Rows - 1), 4, 20);
    int top = firstTop;
    for (int i = 0; i < kPage3Rows; ++i)
    {
        const int y = top + headingAscent;
        switch (i)
        {
        case 0:
            if (IMAGE_FACE_FINE)
            {
                DrawCentredByWidth(g, IMAGE_FACE_FINE, 80, y + 20);
                const int fw = IMAGE_FACE_FINE->GetWidth();
                if (IMAGE_MOOD_FINE) g->DrawImage(IMAGE_MOOD_FINE, 80 - fw / 2, y + 20 - fw / 2);
            }
            break;
        case 1:
            DrawCentredByWidth(g, IMAGE_BOMB, 80, y + 20);
            break;
        case 2:
            if (grib)
                for (int gx : {40, 60, 80, 100}) g->DrawImage(grib, gx, y + 10, 20, 20);
            break;
        case 3:
            DrawCentredByWidth(g, IMAGE_FOOD4, 80, y + 20);
            break;
        case 4:
            DrawCentred(g, chees, 80, y + 10);
            break;
        default:
            DrawCentredByWidth(g, pizza, 80, y + 10);
            break;
        }
        DrawJustifiedString(g, FONT_DEFAULT_BLUE, textX, y, app->Text(kWords[i]), -1, kWhite);
        Wrapped(g, body, kWhite, kTexts[i], Rect(textX, y + kHeadingGap, textWidth, 40), spacing, -1);
        top += rowHeight[i] + gap;
    }
}

void HowDialog::DrawPage4(Graphics* g)
{
    static const int kRowY[5] = {100, 165, 230, 295, 360};
    for (int i = 0; i < 5; ++i) Body(g, TXT_PLAN_AHEAD_LIGHT_PATCH + i, Rect(70, kRowY[i], 540, 40), -1);
}

void HowDialog::Body(Graphics* g, int textId, const Rect& rect, int justification)
{
    // The pages' texts are written in the letters every other window uses for its words.
    Wrapped(g, FONT_DEFAULT, kWhite, textId, rect, FONT_DEFAULT ? FONT_DEFAULT->GetLineSpacing() : 15, justification);
}

} // namespace Zest
