// Zest::EditWidget: the key state machine, undo, clipboard, limits, scrolling, mouse selection, blinking and drawing.
#include "widgets/EditWidget.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/EditListener.h"
#include "widgets/SystemFonts.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

EditWidget::EditWidget(EditListener* editListener) : listener(editListener)
{
    // Rows follow the EditColor slots: a white background, a black outline, black text, a black
    // cursor block, and white text inside the block.
    static const int kDefaultColors[5][3] = {
        {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255},
    };
    SetColors(kDefaultColors, 5);
    dirty = false;
}

EditWidget::~EditWidget() = default;

void EditWidget::EnsureFont()
{
    if (font == nullptr) font = MakeDefaultWidgetFont(10);
}

void EditWidget::SetFont(Font* newFont, Font* widthCheckFont)
{
    // The field keeps its own duplicate, so the caller may destroy its font afterwards; a null
    // font is replaced by the default face at the next EnsureFont.
    font = newFont != nullptr ? newFont->Duplicate() : nullptr;
    // Earlier width-check fonts are dropped, so each call leaves at most one, and its limit of -1
    // holds it to maxPixels.
    widthCheckFonts.clear();
    if (widthCheckFont != nullptr) widthCheckFonts.emplace_back(widthCheckFont->Duplicate(), -1);
}

bool EditWidget::IsKeyHeld(int keyCode) const
{
    // Without a manager, or for a code outside the manager's key table, the key counts as not held
    // instead of indexing past the table.
    return widgetManager != nullptr && keyCode >= 0 && static_cast<size_t>(keyCode) < widgetManager->keyDown.size() &&
           widgetManager->keyDown[static_cast<size_t>(keyCode)];
}

void EditWidget::SetAppCursor(int cursorId)
{
    if (widgetManager != nullptr && widgetManager->app != nullptr) widgetManager->app->SetCursor(cursorId);
}

const std::string& EditWidget::GetDisplayString()
{
    if (passwordChar == 0) return text;
    // The mask depends only on the text's length, so it is rebuilt only when that differs: "abc"
    // with passwordChar '*' shows as "***".
    if (passwordDisplay.size() != text.size()) passwordDisplay.assign(text.size(), passwordChar);
    return passwordDisplay;
}

int EditWidget::ShownWidth(int end)
{
    EnsureFont();
    const std::string& display = GetDisplayString();
    const int len = static_cast<int>(display.size());
    // Both ends are clamped into the shown string: with leftPos 2 and end 5 the width is that of
    // characters 2, 3 and 4, and an end at or before leftPos measures an empty string.
    const int from = std::clamp(static_cast<int>(leftPos), 0, len);
    const int to = std::clamp(end, from, len);
    return font->StringWidth(display.substr(size_t(from), size_t(to - from)));
}

void EditWidget::SetText(const std::string& newText, bool leaveCursor)
{
    text = newText;
    // The cursor at the end and hilitePos at 0 together select the whole new text.
    cursorPos = static_cast<int32_t>(text.size());
    hilitePos = 0;
    if (leaveCursor)
        leftPos = 0;
    else
        FocusCursor(true);
    MarkDirty();
}

bool EditWidget::IsPartOfWord(char chr)
{
    unsigned char c = static_cast<unsigned char>(chr);
    // Only ASCII letters, digits and underscore count, so any byte above 127 breaks a word for
    // Ctrl+arrow moves and double-click selection.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void EditWidget::EraseSelection()
{
    const int len = static_cast<int>(text.size());
    // Works whichever end of the selection the cursor is at; every caller here checks HasSelection
    // first, since with hilitePos at -1 the range would run from the start of the text to the
    // cursor.
    const int start = std::clamp(std::min<int>(cursorPos, hilitePos), 0, len);
    const int end = std::clamp(std::max<int>(cursorPos, hilitePos), 0, len);
    text.erase(size_t(start), size_t(end - start));
    cursorPos = start;
    // Afterwards the cursor sits where the selection began and no selection remains.
    hilitePos = -1;
}

bool EditWidget::FitsLimits(const std::string& candidate)
{
    // Counts characters only; -1 turns this check off.
    if (maxChars != -1 && static_cast<int>(candidate.size()) > maxChars) return false;
    // With no width-check fonts the main font is held to maxPixels; a limit of 0 or less, or no
    // font, lets any width pass.
    if (widthCheckFonts.empty()) return maxPixels <= 0 || font == nullptr || font->StringWidth(candidate) <= maxPixels;
    for (auto& [checkFont, ownLimit] : widthCheckFonts)
    {
        // Each extra font uses its own limit when positive, otherwise maxPixels; a font whose
        // limit ends up 0 or below is not checked.
        const int limit = ownLimit > 0 ? ownLimit : maxPixels;
        if (limit > 0 && checkFont != nullptr && checkFont->StringWidth(candidate) > limit) return false;
    }
    return true;
}

void EditWidget::ProcessKey(int keyCode, char chr)
{
    // Shift and Control alone change nothing; whether they are held is read from the manager when
    // another key arrives.
    if (keyCode == EDIT_KEY_SHIFT || keyCode == EDIT_KEY_CONTROL) return;
    if (keyCode == EDIT_KEY_ENTER)
    {
        // Enter hands the text over and edits nothing: what the listener made of it (a word of refusal, say) is
        // the last word on this key.
        if (listener != nullptr) listener->EditTextEntered(id, text);
        return;
    }
    EnsureFont();
    const bool shift = IsKeyHeld(EDIT_KEY_SHIFT);
    const bool ctrl = IsKeyHeld(EDIT_KEY_CONTROL);
    const unsigned char c = static_cast<unsigned char>(chr);

    // Without Shift any key drops the selection at the end; cases that must keep it set this to
    // false.
    bool clearSelection = !shift;
    bool modified = false;
    // Shift starts a selection anchored at the current cursor, so the arrow that follows extends
    // it from there.
    if (shift && hilitePos == -1) hilitePos = cursorPos;
    // This snapshot serves both to roll back an edit the listener vetoes and as the undo state
    // when this key edits.
    const std::string oldText = text;
    const int32_t oldCursor = cursorPos;
    const int32_t oldHilite = hilitePos;
    // Indices from before (a SetText, an undo state) may lie past the text; every case below starts inside it.
    cursorPos = std::clamp<int32_t>(cursorPos, 0, static_cast<int32_t>(text.size()));
    if (hilitePos > static_cast<int32_t>(text.size())) hilitePos = static_cast<int32_t>(text.size());

    if (c == EDIT_CHAR_SELECT_ALL)
    {
        // The whole text, with the cursor at its end, as every text field selects it.
        hilitePos = 0;
        cursorPos = static_cast<int32_t>(text.size());
        clearSelection = false;
    }
    else if (c == EDIT_CHAR_COPY || c == EDIT_CHAR_CUT)
    {
        if (HasSelection())
        {
            // The shown characters go out, so a password field gives away only its mask.
            const std::string& display = GetDisplayString();
            const int len = static_cast<int>(display.size());
            const int start = std::clamp(std::min<int>(cursorPos, hilitePos), 0, len);
            const int end = std::clamp(std::max<int>(cursorPos, hilitePos), 0, len);
            // Falls back to GetWidgetApp when the field is not in a manager; with no app the copy
            // is skipped, but a cut still erases.
            WidgetApp* app = widgetManager != nullptr ? widgetManager->app : GetWidgetApp();
            if (app != nullptr) app->CopyToClipboard(display.substr(size_t(start), size_t(end - start)));
            if (c == EDIT_CHAR_CUT)
            {
                EraseSelection();
                modified = true;
            }
        }
        if (c == EDIT_CHAR_COPY) clearSelection = false;
    }
    else if (c == EDIT_CHAR_PASTE)
    {
        WidgetApp* app = widgetManager != nullptr ? widgetManager->app : GetWidgetApp();
        std::string clip = app != nullptr ? app->GetClipboard() : std::string();
        // Only the clipboard's first line is used: the text up to the first CR or LF, or all of it
        // when there is none.
        clip = clip.substr(0, clip.find_first_of("\r\n"));
        std::string paste;
        for (char pc : clip)
        {
            // Characters the font draws with no width, or that the listener refuses, are dropped
            // one by one and the rest of the paste goes on.
            if (font->CharWidth(pc) > 0 && (listener == nullptr || listener->AllowChar(id, pc))) paste += pc;
        }
        // What does not fit is left out of the paste; the text already there is never cut to make room.
        std::string base = text;
        int32_t at = cursorPos;
        if (HasSelection())
        {
            const int32_t len = static_cast<int32_t>(text.size());
            at = std::clamp<int32_t>(std::min(cursorPos, hilitePos), 0, len);
            base.erase(size_t(at), size_t(std::clamp<int32_t>(std::max(cursorPos, hilitePos), 0, len) - at));
        }
        // Binary search for the longest prefix of the paste that fits where it would go: for 5
        // characters of which 3 fit, fits and over go 0/6, 3/6, 3/4 and stop at 3. It assumes a
        // longer prefix never fits when a shorter one does not.
        size_t fits = 0, over = paste.size() + 1;
        while (over - fits > 1)
        {
            const size_t mid = (fits + over) / 2;
            if (FitsLimits(std::string(base).insert(size_t(at), paste, 0, mid)))
                fits = mid;
            else
                over = mid;
        }
        paste.resize(fits);
        if (!paste.empty())
        {
            if (HasSelection()) EraseSelection();
            // EraseSelection has moved the cursor to the selection's start, the same place at
            // measured.
            text.insert(size_t(cursorPos), paste);
            cursorPos += static_cast<int32_t>(paste.size());
            hilitePos = -1;
            modified = true;
        }
    }
    else if (c == EDIT_CHAR_UNDO)
    {
        // Resetting the run marker makes the next typed or deleted character start a new undo
        // step.
        lastModifyIdx = -1;
        // Swapping rather than copying makes a second Ctrl+Z redo what the first undid; the
        // restored cursor and selection may lie past the text, and the clamps below handle that.
        std::swap(text, undoText);
        std::swap(cursorPos, undoCursor);
        std::swap(hilitePos, undoHilitePos);
        clearSelection = false;
    }
    else if (keyCode == EDIT_KEY_LEFT)
    {
        const std::string& display = GetDisplayString();
        // With Ctrl the cursor first skips the non-word characters to its left, then the word
        // itself, landing at that word's start: in "ab  " with the cursor at 4 it passes the
        // spaces to 2, then "ab" to 0.
        if (ctrl)
        {
            while (cursorPos > 0 && !IsPartOfWord(display[size_t(cursorPos) - 1])) --cursorPos;
            while (cursorPos > 0 && IsPartOfWord(display[size_t(cursorPos) - 1])) --cursorPos;
        }
        else if (HasSelection() && !shift)
            cursorPos = std::min(cursorPos, hilitePos);
        else
            --cursorPos;
    }
    else if (keyCode == EDIT_KEY_RIGHT)
    {
        const std::string& display = GetDisplayString();
        const int len = static_cast<int>(display.size());
        if (ctrl)
        {
            // Over the rest of this word, then the gap, so the final step lands at the next word's start.
            while (cursorPos < len - 1 && IsPartOfWord(display[size_t(cursorPos) + 1])) ++cursorPos;
            while (cursorPos < len - 1 && !IsPartOfWord(display[size_t(cursorPos) + 1])) ++cursorPos;
        }
        // The Ctrl branch falls through to here, so after its loops the cursor takes one more
        // step, or jumps to the selection's right end; a step past the end is clamped below.
        if (HasSelection() && !shift)
            cursorPos = std::max(cursorPos, hilitePos);
        else
            ++cursorPos;
    }
    else if (keyCode == EDIT_KEY_BACKSPACE)
    {
        if (!text.empty())
        {
            if (HasSelection())
            {
                EraseSelection();
                modified = true;
            }
            else if (cursorPos > 0)
            {
                text.erase(size_t(cursorPos) - 1, 1);
                --cursorPos;
                hilitePos = -1;
                // Consecutive backspaces form one undo step: deleting at cursor 5 leaves the
                // cursor at 4 and the marker at 3, and the next backspace leaves the cursor at 3,
                // so modified is false and the undo state keeps the text from before the run.
                modified = cursorPos != lastModifyIdx;
                lastModifyIdx = cursorPos - 1;
            }
        }
    }
    else if (keyCode == EDIT_KEY_DELETE)
    {
        if (!text.empty())
        {
            if (HasSelection())
            {
                EraseSelection();
                modified = true;
            }
            else if (cursorPos < static_cast<int32_t>(text.size()))
            {
                text.erase(size_t(cursorPos), 1);
                // Repeated deletes at one position form a single undo step, since the marker stays
                // on that position.
                modified = cursorPos != lastModifyIdx;
                lastModifyIdx = cursorPos;
            }
        }
    }
    else if (keyCode == EDIT_KEY_HOME)
    {
        cursorPos = 0;
    }
    else if (keyCode == EDIT_KEY_END)
    {
        cursorPos = static_cast<int32_t>(text.size());
    }
    else
    {
        WidgetApp* app = widgetManager != nullptr ? widgetManager->app : GetWidgetApp();
        // Without an app, or when the app allows extended characters, bytes up to 255 are
        // accepted; otherwise only up to 127.
        const unsigned limit = (app == nullptr || app->ExtendedChars()) ? 255 : 127;
        // Control characters below 32 and glyphs the font draws with no width are refused before
        // the listener is asked.
        bool accepted = c >= 32 && c <= limit && font->StringWidth(std::string(1, chr)) >= 1 &&
                        (listener == nullptr || listener->AllowChar(id, chr));
        if (accepted)
        {
            // A character that would not fit is refused; the end of the text is never cut off to make room.
            std::string candidate = text;
            int32_t at = cursorPos;
            if (HasSelection())
            {
                const int32_t len = static_cast<int32_t>(text.size());
                at = std::clamp<int32_t>(std::min(cursorPos, hilitePos), 0, len);
                candidate.erase(size_t(at), size_t(std::clamp<int32_t>(std::max(cursorPos, hilitePos), 0, len) - at));
            }
            candidate.insert(size_t(at), 1, chr);
            accepted = FitsLimits(candidate);
        }
        if (accepted)
        {
            if (HasSelection())
            {
                EraseSelection();
                modified = true;
            }
            else
            {
                // Typing continues a run when it lands just after the last typed character: typing
                // at 4 sets the marker to 4, and the next character, at 5, equals marker plus one,
                // so the undo state is not refreshed.
                modified = cursorPos != lastModifyIdx + 1;
                lastModifyIdx = cursorPos;
            }
            text.insert(size_t(cursorPos), 1, chr);
            ++cursorPos;
            hilitePos = -1;
            // Typing scrolls one character at a time.
            FocusCursor(false);
        }
        else
        {
            // Also the 0 that KeyDown passes for keys it does not act on: nothing changes, the selection stays.
            clearSelection = false;
        }
    }

    // Whatever the case did, text longer than maxChars is cut from its end; a negative maxChars
    // other than -1 empties it.
    if (maxChars != -1 && static_cast<int>(text.size()) > maxChars) text.resize(size_t(std::max(0, maxChars)));

    // Width limits are enforced the same way, dropping characters from the end until each font's
    // limit holds; this covers text an undo brought back and limits changed since the last edit.
    if (maxPixels > 0 || !widthCheckFonts.empty())
    {
        if (widthCheckFonts.empty())
        {
            while (!text.empty() && font->StringWidth(text) > maxPixels) text.pop_back();
        }
        else
        {
            for (auto& [checkFont, ownLimit] : widthCheckFonts)
            {
                const int limit = ownLimit > 0 ? ownLimit : maxPixels;
                if (limit <= 0 || checkFont == nullptr) continue;
                while (!text.empty() && checkFont->StringWidth(text) > limit) text.pop_back();
            }
        }
    }

    const int32_t len = static_cast<int32_t>(text.size());
    cursorPos = std::clamp<int32_t>(cursorPos, 0, len);
    // An undo state or a cut may leave the other end of the selection past the text.
    hilitePos = std::min(hilitePos, len);
    // Any cursor move restarts the blink with the cursor shown, so it is visible right after
    // moving.
    if (cursorPos != oldCursor)
    {
        blinkAcc = 0;
        showingCursor = true;
    }
    FocusCursor(true);

    // A selection that has collapsed onto the cursor is stored as none.
    if (clearSelection || hilitePos == cursorPos) hilitePos = -1;

    // A key that changed nothing (the character a window sends with Enter, one refused) is no edit to vet.
    const bool changed = text != oldText || cursorPos != oldCursor || hilitePos != oldHilite;
    // The listener sees the finished text and may veto it, which rolls text, cursor and selection
    // back; a vetoed edit leaves the undo state as it was.
    if (changed && listener != nullptr && !listener->AllowText(id, text))
    {
        text = oldText;
        cursorPos = oldCursor;
        hilitePos = oldHilite;
        FocusCursor(true);
    }
    else if (modified)
    {
        // Only an edit that starts a new undo step (a cut, a paste, a selection replaced, or a
        // break in a run) refreshes the undo state.
        undoText = oldText;
        undoCursor = oldCursor;
        undoHilitePos = oldHilite;
    }
    MarkDirty();
}

void EditWidget::FocusCursor(bool bigJump)
{
    const int step = bigJump ? 10 : 1;
    // Stops at 0 even for a cursor set below it from outside.
    while (cursorPos < leftPos && leftPos > 0)
    {
        leftPos = std::max(0, leftPos - step);
        MarkDirty();
    }
    // Without a font, or with no room inside the margins, only the leftward correction above
    // applies.
    if (font == nullptr || width <= 8) return;
    const int len = static_cast<int>(GetDisplayString().size());
    // Scrolls right while the cursor's position, measured from leftPos, reaches into the last 8
    // pixels: with width 100, a cursor 93 pixels in triggers it. leftPos never passes the last
    // character.
    while (leftPos < len - 1 && ShownWidth(cursorPos) >= width - 8)
    {
        leftPos = std::min(len - 1, leftPos + step);
        MarkDirty();
    }
}

int EditWidget::GetCharAt(int mx, int my)
{
    (void)my;
    EnsureFont();
    const int len = static_cast<int>(GetDisplayString().size());
    // A click left of the first shown character lands before it, not at the start of the hidden part.
    int result = std::clamp(static_cast<int>(leftPos), 0, len);
    // A click lands after character i once mx reaches that character's midpoint plus 5: a
    // character spanning 0 to 8 pixels from leftPos has midpoint 4, so clicks at 9 or more land
    // past it. Widths grow with i, so the last such i wins.
    for (int i = result; i < len; ++i)
    {
        const int w1 = ShownWidth(i);
        const int w2 = ShownWidth(i + 1);
        if ((w1 + w2) / 2 + 5 <= mx) result = i + 1;
    }
    return result;
}

void EditWidget::HiliteWord()
{
    const std::string& display = GetDisplayString();
    const int len = static_cast<int>(display.size());
    cursorPos = std::clamp<int32_t>(cursorPos, 0, len);
    // A cursor at or past the end selects nothing.
    if (cursorPos >= len) return;
    // The selection runs from the word's start to just past its end: in "ab cd" with the cursor on
    // 'c' at 3, hilitePos stays 3, the cursor moves to 4, then one past to 5, selecting "cd".
    hilitePos = cursorPos;
    while (hilitePos > 0 && IsPartOfWord(display[size_t(hilitePos) - 1])) --hilitePos;
    while (cursorPos < len - 1 && IsPartOfWord(display[size_t(cursorPos) + 1])) ++cursorPos;
    if (cursorPos < len) ++cursorPos;
}

void EditWidget::MarkDirty()
{
    // A see-through background needs what lies behind it redrawn too.
    if (GetColor(EDIT_COLOR_BACKGROUND).mAlpha != 255)
        MarkDirtyDeep();
    else
        Widget::MarkDirty();
}

void EditWidget::MoveSystemCaret()
{
    WidgetApp* app = widgetManager != nullptr ? widgetManager->app : nullptr;
    if (app == nullptr || !app->SystemCaret()) return;
    Point abs = GetAbsolutePosition();
    app->ShowSystemCaret(abs.mX, abs.mY, height);
}

void EditWidget::Update()
{
    Widget::Update();
    if (!hasFocus) return;
    // blinkAcc counts updates; once it passes blinkDelay the cursor flips and the count restarts,
    // so with the default of 40 the cursor toggles every 41 updates.
    if (++blinkAcc > blinkDelay)
    {
        // The blink is the only thing that moves on a still dialog: it costs its own redraw, not a busy loop.
        if (widgetManager != nullptr)
            widgetManager->MarkDirtyOnBeat(this);
        else
            MarkDirty();
        blinkAcc = 0;
        showingCursor = !showingCursor;
    }
    // Tells the manager how many updates remain before the next flip: with blinkAcc at 10 and a
    // delay of 40, that is 31.
    if (widgetManager != nullptr) widgetManager->ExpectChangeIn(blinkDelay + 1 - blinkAcc);
    MoveSystemCaret();
}

void EditWidget::Draw(Graphics* g)
{
    EnsureFont();
    g->SetColor(GetColor(EDIT_COLOR_BACKGROUND));
    g->FillRect(0, 0, width, height);

    const std::string& display = GetDisplayString();
    const int len = static_cast<int>(display.size());
    const std::string shown = display.substr(size_t(std::clamp(static_cast<int>(leftPos), 0, len)));
    const int fontHeight = font->GetHeight();
    // Centres the text vertically: a height of 20, a font height of 14 and an ascent of 11 give a
    // baseline at 14.
    const int baseline = font->GetAscent() + (height - fontHeight) / 2;

    Graphics pass0(*g);
    pass0.SetFont(font.get());
    // The text starts at x 4 and is clipped to the area inside a 4-pixel margin on each side.
    pass0.ClipRect(4, 0, width - 8, height);
    pass0.SetColor(GetColor(EDIT_COLOR_TEXT));
    pass0.DrawString(shown, 4, baseline);

    // a and b bound the cursor or selection band; without a selection the band is 2 pixels wide,
    // and while the blink hides the cursor a moves onto b so the band is empty.
    int a = ShownWidth(cursorPos);
    int b = HasSelection() ? ShownWidth(hilitePos) : a + 2;
    if (!showingCursor) a += 2;
    const int maxX = std::max(0, width - 8);
    a = std::clamp(a, 0, maxX);
    b = std::clamp(b, 0, maxX);
    Graphics pass1(*g);
    pass1.SetFont(font.get());
    // The second pass draws the same string again, clipped to the band, so text inside the filled
    // block appears in the block-text colour.
    pass1.ClipRect(std::min(a, b) + 4, (height - fontHeight) / 2, std::abs(b - a), fontHeight);
    if (hasFocus || drawSelOverride)
    {
        pass1.SetColor(GetColor(EDIT_COLOR_CURSOR));
        pass1.FillRect(0, 0, width, height);
        pass1.SetColor(GetColor(EDIT_COLOR_BLOCK_TEXT));
    }
    else
    {
        // Without focus the band is drawn over in the plain text colour, so neither cursor nor
        // selection shows.
        pass1.SetColor(GetColor(EDIT_COLOR_TEXT));
    }
    pass1.DrawString(shown, 4, baseline);

    g->SetColor(GetColor(EDIT_COLOR_OUTLINE));
    g->DrawRect(0, 0, width - 1, height - 1);
}

void EditWidget::Resize(int newX, int newY, int newWidth, int newHeight)
{
    Widget::Resize(newX, newY, newWidth, newHeight);
    // A new width can push the cursor out of view, so the view scrolls again.
    FocusCursor(false);
}

bool EditWidget::WantsFocus()
{
    return true;
}

void EditWidget::GotFocus()
{
    Widget::GotFocus();
    // The cursor shows at once when focus arrives, without waiting for the next blink.
    showingCursor = true;
    blinkAcc = 0;
    MarkDirty();
    MoveSystemCaret();
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    showingCursor = false;
    MarkDirty();
    WidgetApp* app = widgetManager != nullptr ? widgetManager->app : nullptr;
    if (app != nullptr && app->SystemCaret()) app->HideSystemCaret();
}

void EditWidget::KeyChar(char chr)
{
    // Characters come in with key code 0, which matches no key case, so they reach the
    // command-character checks and then the typing branch.
    ProcessKey(0, chr);
}

void EditWidget::KeyDown(int keyCode)
{
    // Letters arrive as characters; their key downs would only repeat them.
    if ((keyCode < 65 || keyCode > 89) && (listener == nullptr || listener->AllowKey(id, keyCode)))
        ProcessKey(keyCode, 0);
    Widget::KeyDown(keyCode);
}

void EditWidget::MouseEnter()
{
    Widget::MouseEnter();
    SetAppCursor(CURSOR_TEXT);
}

void EditWidget::MouseLeave()
{
    Widget::MouseLeave();
    SetAppCursor(CURSOR_POINTER);
}

void EditWidget::MouseDown(int mx, int my, int button, int clickCount)
{
    Widget::MouseDown(mx, my, button, clickCount);
    // A press clears the selection and puts the cursor at the click; a following drag anchors the
    // selection there.
    hilitePos = -1;
    cursorPos = GetCharAt(mx, my);
    if (clickCount > 1)
    {
        // The flag lets MouseUp select the word again at the release point.
        hadDoubleClick = true;
        HiliteWord();
    }
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseUp(int mx, int my, int button, int clickCount)
{
    Widget::MouseUp(mx, my, button, clickCount);
    // A click without a drag may leave hilitePos equal to the cursor; that is stored as no
    // selection.
    if (hilitePos == cursorPos) hilitePos = -1;
    if (hadDoubleClick)
    {
        hilitePos = -1;
        cursorPos = GetCharAt(mx, my);
        hadDoubleClick = false;
        HiliteWord();
    }
    MarkDirty();
}

void EditWidget::MouseDrag(int mx, int my)
{
    Widget::MouseDrag(mx, my);
    // The first drag event anchors the selection where the press left the cursor; later ones move
    // only the cursor end.
    if (hilitePos == -1) hilitePos = cursorPos;
    cursorPos = GetCharAt(mx, my);
    MarkDirty();
    FocusCursor(false);
}

} // namespace Zest
