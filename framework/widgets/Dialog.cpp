// Zest::Dialog and Zest::DialogButton: layout of header, lines, footer and buttons, the frame, dragging within
// the screen, and the nested wait for a result.
#include "widgets/Dialog.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/DialogListener.h"
#include "widgets/SystemFonts.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

namespace
{

// Worked example: ClampBetween(5, 8, 3) clamps to the range 8..max(8, 3), which is 8..8, and so
// gives 8.
int ClampBetween(int value, int low, int high)
{
    // A dialog smaller than the margins has high below low; the low bound wins then.
    return std::clamp(value, low, std::max(low, high));
}

} // namespace

DialogButton::DialogButton(Image* image, int buttonId, ButtonListener* buttonListener)
    : ButtonWidget(buttonId, buttonListener), componentImage(image)
{
    // Six RGB rows, handed to SetColors as the button's colour slots in order.
    static const int kDefaultColors[6][3] = {
        {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
    };
    SetColors(kDefaultColors, 6);
    showHandCursor = true;
    dirty = false; // setting the colours marked it; a new widget starts clean
}

// Draws the button as pieces of componentImage: the whole image, or the sub-rectangle for its
// state.
void DialogButton::Draw(Graphics* g)
{
    if (noDraw) return;
    // Without an image the base button drawing does everything, label included.
    if (componentImage == nullptr)
    {
        ButtonWidget::Draw(g);
        return;
    }
    // A label with no font gets one of size 12 here, so the text block below has a font to draw
    // with.
    if (!label.empty() && font == nullptr) EnsureFont(12, true);

    bool pressed = IsButtonDown();
    // The whole drawing moves by (translateX, translateY) while held down. The shift is undone at
    // the end, so nothing may return between the two.
    if (pressed) g->Translate(translateX, translateY);

    Rect whole(0, 0, width, height);
    // A zero-width normalRect means no sub-rectangles were set: the whole image is stretched over
    // the button, whatever its state.
    if (normalRect.mWidth == 0)
    {
        g->DrawImageBox(whole, componentImage);
    }
    else if (disabled && disabledRect.mWidth > 0)
    {
        // The disabled look applies only when a disabledRect was given. Otherwise a disabled
        // button falls through to the pressed, hover or normal cases.
        g->DrawImageBox(disabledRect, whole, componentImage);
    }
    else if (pressed)
    {
        g->DrawImageBox(downRect, whole, componentImage);
    }
    else if (overAlpha > 0)
    {
        if (overAlpha < 1.0) g->DrawImageBox(normalRect, whole, componentImage);
        bool wasColorizing = g->GetColorizeImages();
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(overAlpha * 255.0)));
        g->DrawImageBox(overRect, whole, componentImage);
        g->SetColorizeImages(wasColorizing);
    }
    else
    {
        // With overAlpha at 0, isOver alone picks the piece.
        g->DrawImageBox(isOver ? overRect : normalRect, whole, componentImage);
    }

    if (font != nullptr)
    {
        g->SetFont(font.get());
        g->SetColor(GetColor(isOver ? BUTTON_COLOR_TEXT_HOVER : BUTTON_COLOR_TEXT));
        int ascent = font->GetAscent();
        // Centres the label. A width of 100 and a string width of 40 give labelX = textOffsetX +
        // 30.
        int labelX = textOffsetX + (width - font->StringWidth(label)) / 2;
        // Vertical placement, traced: ascent 12, height 24 and ascent padding 0 give (12 + 24 - 2
        // - 0 - 1) / 2 = 16 as the baseline, plus textOffsetY.
        int labelY = textOffsetY + (ascent + height - ascent / 6 - font->GetAscentPadding() - 1) / 2;
        g->DrawString(label, labelX, labelY);
    }

    if (pressed) g->Translate(-translateX, -translateY);
}

// The listener defaults to the application. The button height is the button image's height, or 24
// without an image.
Dialog::Dialog(Image* frameImage, Image* buttonImage, int dialogId, bool modal, const std::string& headerText,
               const std::string& linesText, const std::string& footerText, int mode)
    : dialogListener(GetWidgetApp()), componentImage(frameImage), header(headerText), footer(footerText),
      lines(linesText), buttonMode(mode), buttonHeight(buttonImage != nullptr ? buttonImage->GetHeight() : 24),
      id(dialogId), isModal(modal)
{
    // The mode picks the labels. Yes/no and OK/cancel make two buttons, the footer mode makes one
    // labelled with the footer text, and any other mode makes none.
    const char* yesLabel = nullptr;
    const char* noLabel = nullptr;
    if (mode == DIALOG_BUTTONS_YES_NO)
    {
        yesLabel = "YES";
        noLabel = "NO";
    }
    else if (mode == DIALOG_BUTTONS_OK_CANCEL)
    {
        yesLabel = "OK";
        noLabel = "CANCEL";
    }
    if (yesLabel != nullptr)
    {
        yesButton = std::make_unique<DialogButton>(buttonImage, DIALOG_BUTTON_YES, this);
        yesButton->label = yesLabel;
        noButton = std::make_unique<DialogButton>(buttonImage, DIALOG_BUTTON_NO, this);
        noButton->label = noLabel;
    }
    else if (mode == DIALOG_BUTTONS_FOOTER)
    {
        yesButton = std::make_unique<DialogButton>(buttonImage, DIALOG_BUTTON_YES, this);
        yesButton->label = footer;
    }

    translucent = true;
    seeThrough = true;
    priority = 1;

    // Without a button image the buttons are plain bevels, whose text reads better in black. This dialog's
    // own colours only: the defaults of other dialogs stay as they are.
    int defaults[7][3] = {
        {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
        {255, 255, 255}, {80, 80, 80},  {255, 255, 255},
    };
    if (buttonImage == nullptr)
    {
        // Rows 3 and 4 are the button text and button hover text slots, set to black.
        for (int row : {DIALOG_COLOR_BUTTON_TEXT, DIALOG_COLOR_BUTTON_TEXT_HOVER})
            defaults[row][0] = defaults[row][1] = defaults[row][2] = 0;
    }
    SetColors(defaults, 7);
    dirty = false; // setting the colours marked it; a new widget starts clean
}

// Every WaitForResult still running on this dialog (nested ones are chained through outer) is told
// the dialog is gone. Each then returns from its own stack copy and never touches the deleted
// members.
Dialog::~Dialog()
{
    for (WaitState* state = waitState; state != nullptr; state = state->outer) state->destroyed = true;
    // The buttons take themselves out of the manager as they go.
    yesButton.reset();
    noButton.reset();
}

void Dialog::SetButtonFont(Font* font)
{
    if (yesButton != nullptr) yesButton->SetFont(font);
    if (noButton != nullptr) noButton->SetFont(font);
}

// The dialog keeps its own duplicate, so the caller keeps ownership of the font it passed. Null
// drops the font, and EnsureFonts makes the default again.
void Dialog::SetHeaderFont(Font* font)
{
    headerFont = font != nullptr ? font->Duplicate() : nullptr;
}

void Dialog::SetLinesFont(Font* font)
{
    linesFont = font != nullptr ? font->Duplicate() : nullptr;
}

// Defaults of size 14 for the header and 12 for the lines. Measuring and drawing both call this
// first, so neither font is ever null there.
void Dialog::EnsureFonts()
{
    if (headerFont == nullptr) headerFont = MakeDefaultWidgetFont(14);
    if (linesFont == nullptr) linesFont = MakeDefaultWidgetFont(12);
}

// Adds up the heights that Draw lays out. Worked example: insets of 0 and 24, a header of height
// 16 with no padding, and a yes button of height 24 give 48 + 16 + 8 + 8 + 24 = 104.
int Dialog::GetPreferredHeight(int forWidth)
{
    EnsureFonts();
    int h = backgroundInsets.mTop + backgroundInsets.mBottom + contentInsets.mTop + contentInsets.mBottom;
    bool anyText = false;
    if (!header.empty())
    {
        h += headerFont->GetHeight() - headerFont->GetAscentPadding();
        anyText = true;
    }
    if (!lines.empty())
    {
        if (!header.empty()) h += spaceAfterHeader;
        // A bare Graphics used only so the wrapped text can be measured with the lines font.
        Graphics measure;
        measure.SetFont(linesFont.get());
        // The 4 matches Draw, which insets the text area by 2 pixels on each side.
        int textWidth = forWidth - backgroundInsets.mLeft - contentInsets.mLeft - backgroundInsets.mRight -
                        contentInsets.mRight - 4;
        h += MeasureWrappedText(&measure, textWidth, lines, linesFont->GetLineSpacing() + lineSpacingOffset);
        anyText = true;
    }
    // In footer mode the footer text is the button's label, not a line of text.
    if (!footer.empty() && buttonMode != DIALOG_BUTTONS_FOOTER)
    {
        if (anyText) h += 8;
        h += headerFont->GetLineSpacing();
        anyText = true;
    }
    if (yesButton != nullptr)
    {
        if (anyText) h += 8;
        h += 8 + buttonHeight;
    }
    return h;
}

bool Dialog::IsModal()
{
    return isModal;
}

int Dialog::WaitForResult(bool autoKill)
{
    WidgetApp* app = GetWidgetApp();
    // Without an application no loop can run, so the current result comes back at once.
    if (app == nullptr) return result;

    const int dialogId = id;
    // The manager outlives the dialog, which may be closed and deleted during the wait.
    WidgetManager* manager = widgetManager;
    // The frame lives on this stack and is linked in front of any outer wait on the same dialog.
    // ButtonReleased and the destructor reach every frame through this chain.
    WaitState state{result, false, waitState};
    waitState = &state;
    for (;;)
    {
        bool running = app->RunLoopStep(true);
        // Once the dialog has been deleted, only locals are used: the saved manager and the result
        // copied into the frame.
        if (state.destroyed)
        {
            if (manager != nullptr) manager->RefreshMouseOver();
            return state.result;
        }
        // The loop stops when the id now names another dialog or none, the application loop has
        // stopped, the dialog has left its manager, or a result is set.
        if (app->GetDialog(dialogId) != this || !running || widgetManager == nullptr || result != DIALOG_NO_RESULT)
            break;
    }
    // Unlinks this frame so that only outer waits stay reachable.
    waitState = state.outer;
    int finalResult = result;
    // Closes the dialog only when it is still the one registered under its id, so a dialog that
    // was replaced is left alone.
    if (autoKill && app->GetDialog(dialogId) == this) app->CloseDialog(dialogId);
    // The widgets the dialog covered take the hover back from where the mouse is now, without waiting for it
    // to move.
    if (manager != nullptr) manager->RefreshMouseOver();
    return finalResult;
}

// The buttons are siblings in the manager, not children, so they get positions in screen
// coordinates (see Resize).
void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // The buttons go in as siblings, at the dialog's depth so that they land in front of it.
    for (DialogButton* button : {yesButton.get(), noButton.get()})
    {
        if (button == nullptr) continue;
        button->zOrder = zOrder;
        manager->AddWidget(button);
    }
}

void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (yesButton != nullptr) manager->RemoveWidget(yesButton.get());
    if (noButton != nullptr) manager->RemoveWidget(noButton.get());
}

void Dialog::OnZOrderChanged()
{
    if (widgetManager == nullptr) return;
    // The manager keeps its widgets ordered by layer first: a button left on the layer it was added on would be
    // put back behind a dialog raised since, under the panel and out of the mouse's reach.
    for (DialogButton* button : {yesButton.get(), noButton.get()})
    {
        if (button == nullptr) continue;
        button->zOrder = zOrder;
        widgetManager->MoveInFrontOf(button, this);
    }
}

// Dialog slots 3 and 4 are also passed to the buttons' text and hover slots. Every other slot
// changes only the dialog.
void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    int buttonSlot = -1;
    if (index == DIALOG_COLOR_BUTTON_TEXT)
        buttonSlot = BUTTON_COLOR_TEXT;
    else if (index == DIALOG_COLOR_BUTTON_TEXT_HOVER)
        buttonSlot = BUTTON_COLOR_TEXT_HOVER;
    if (buttonSlot < 0) return;
    if (yesButton != nullptr) yesButton->SetColor(buttonSlot, color);
    if (noButton != nullptr) noButton->SetColor(buttonSlot, color);
}

// Places the buttons along the bottom inside both insets. Worked example: width 300 and side
// insets of 24 with no padding and spacing 8 give two buttons of width (300 - 48 - 8) / 2 = 122,
// at x + 24 and x + 154. A single button spans 252.
void Dialog::Resize(int newX, int newY, int newWidth, int newHeight)
{
    Widget::Resize(newX, newY, newWidth, newHeight);
    if (yesButton == nullptr) return;
    int left = backgroundInsets.mLeft + contentInsets.mLeft;
    int right = backgroundInsets.mRight + contentInsets.mRight;
    int buttonY = newY + newHeight - contentInsets.mBottom - backgroundInsets.mBottom - buttonHeight;
    if (noButton != nullptr)
    {
        int buttonWidth = (newWidth - left - right - 2 * buttonSidePadding - buttonHorzSpacing) / 2;
        int firstX = newX + left + buttonSidePadding;
        yesButton->Resize(firstX, buttonY, buttonWidth, buttonHeight);
        noButton->Resize(firstX + buttonWidth + buttonHorzSpacing, buttonY, buttonWidth, buttonHeight);
    }
    else
    {
        yesButton->Resize(newX + left, buttonY, newWidth - left - right, buttonHeight);
    }
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    const int w = width;
    const int h = height;
    const int left = backgroundInsets.mLeft + contentInsets.mLeft;
    const int right = backgroundInsets.mRight + contentInsets.mRight;

    if (componentImage != nullptr)
    {
        g->DrawImageBox(Rect(backgroundInsets.mLeft, backgroundInsets.mTop,
                             w - backgroundInsets.mLeft - backgroundInsets.mRight,
                             h - backgroundInsets.mTop - backgroundInsets.mBottom),
                        componentImage);
    }
    else
    {
        // The generated frame: an outline 12 pixels in, a fill inside it, and two half-transparent
        // black bands along the right and bottom edges.
        g->SetColor(GetColor(DIALOG_COLOR_FRAME_OUTLINE));
        g->DrawRect(12, 12, w - 25, h - 25);
        g->SetColor(GetColor(DIALOG_COLOR_FRAME_FILL));
        g->FillRect(13, 13, w - 26, h - 26);
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(w - 12, 24, 12, h - 36);
        g->FillRect(24, h - 12, w - 24, 12);
    }
    if (titleBand != nullptr) g->DrawImage(titleBand, w / 2 - titleBand->GetWidth() / 2, backgroundInsets.mTop);

    int lineY = contentInsets.mTop + backgroundInsets.mTop;
    if (!header.empty())
    {
        g->SetFont(headerFont.get());
        g->SetColor(GetColor(DIALOG_COLOR_HEADER));
        // The header's baseline is the content top, less the font's ascent padding, plus its
        // ascent.
        WriteCenteredLine(g, lineY - headerFont->GetAscentPadding() + headerFont->GetAscent(), header);
        lineY = lineY - headerFont->GetAscentPadding() + headerFont->GetHeight() + spaceAfterHeader;
    }

    int linesHeight = 0;
    if (!lines.empty())
    {
        g->SetFont(linesFont.get());
        g->SetColor(GetColor(DIALOG_COLOR_LINES));
        Rect area(backgroundInsets.mLeft + 2 + contentInsets.mLeft, lineY, w - left - right - 4, h - lineY);
        linesHeight =
            DrawWrappedText(g, area, lines, linesFont->GetLineSpacing() + lineSpacingOffset, textJustification);
    }

    if (!footer.empty() && buttonMode != DIALOG_BUTTONS_FOOTER)
    {
        g->SetFont(headerFont.get());
        g->SetColor(GetColor(DIALOG_COLOR_FOOTER));
        // The footer goes 8 pixels below the wrapped lines plus one line spacing. Without a header
        // it starts from the content top.
        WriteCenteredLine(g, lineY + linesHeight + 8 + headerFont->GetLineSpacing(), footer);
    }
}

void Dialog::MouseUp(int mx, int my, int button, int clickCount)
{
    Widget::MouseUp(mx, my, button, clickCount);
    // Ends a drag and puts the pointer cursor back.
    if (!dragging) return;
    if (widgetManager != nullptr && widgetManager->app != nullptr) widgetManager->app->SetCursor(CURSOR_POINTER);
    dragging = false;
}

void Dialog::MouseDrag(int mx, int my)
{
    if (!dragging || widgetManager == nullptr) return;
    // (mx, my) is relative to the dialog: keep the grip point under the mouse, within 8 pixels of the screen.
    int newX = ClampBetween(x + mx - dragMouseX, -8, widgetManager->width + 8 - width);
    int newY = ClampBetween(y + my - dragMouseY, -8, widgetManager->height + 8 - height);
    // The grip point is recomputed so it follows the mouse when the dialog stops at an edge. With
    // x 500, mx 50 and dragMouseX 20, the clamped newX is 508 and the grip becomes 550 - 508 = 42.
    dragMouseX = ClampBetween(x + mx - newX, 8, width - 9);
    dragMouseY = ClampBetween(y + my - newY, 8, height - 9);
    Move(newX, newY);
}

void Dialog::ButtonPress(int buttonId)
{
    // Only the dialog's own two ids reach the listener. Other ids are ignored here.
    if (buttonId != DIALOG_BUTTON_YES && buttonId != DIALOG_BUTTON_NO) return;
    if (dialogListener != nullptr) dialogListener->DialogButtonPress(id, buttonId);
}

void Dialog::ButtonReleased(int buttonId)
{
    if (buttonId != DIALOG_BUTTON_YES && buttonId != DIALOG_BUTTON_NO) return;
    // The result is recorded before the listener hears of it. Every waiting frame gets a copy as
    // well, so WaitForResult still has it if the listener deletes the dialog.
    result = buttonId;
    for (WaitState* state = waitState; state != nullptr; state = state->outer) state->result = buttonId;
    if (dialogListener != nullptr) dialogListener->DialogButtonReleased(id, buttonId);
}

bool Dialog::EscapeKey()
{
    // The order is the named escape button, then the no button, then in footer mode the single
    // button. Any other dialog leaves the key unused.
    if (escapeButton != nullptr) return PressButton(escapeButton);
    if (noButton != nullptr) return PressButton(noButton.get());
    return buttonMode == DIALOG_BUTTONS_FOOTER && PressButton(yesButton.get());
}

bool Dialog::EnterKey()
{
    return PressButton(defaultButton != nullptr ? defaultButton : yesButton.get());
}

bool Dialog::PressButton(ButtonWidget* button)
{
    if (button == nullptr || !button->visible || button->disabled || button->listener == nullptr) return false;
    // A click count of 1, then the release, in the order that a mouse click gives them.
    button->listener->ButtonPress(button->id, 1);
    button->listener->ButtonReleased(button->id);
    return true;
}

} // namespace Zest
