// The hint panel: placement by the point it explains, a half-second fade-in, and the mouse passed to the field.
#include "HintWnd.h"

#include "GameApp.h"
#include "SlidePanel.h"
#include "game/core/GameResources.h"
#include "game/core/TextIds.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Zest
{

HintWnd::HintWnd(GameApp* gameApp) : app(gameApp)
{
    flagChange.add |= WIDGETFLAGS_MARK_DIRTY;
    okButton = std::make_unique<ButtonWidget>(kOkId, this);
    okButton->label = app ? app->Text(TXT_CONTINUE) : std::string();
    if (FONT_DEFAULT_BLUE) okButton->SetFont(FONT_DEFAULT_BLUE);
    okButton->SetColor(0, Color(255, 255, 255));
    okButton->SetColor(1, Color(255, 255, 255));
    okButton->buttonImage = IMAGE_SMBUTTON100;
    okButton->overImage = IMAGE_SMBUTTON100_OVER;
    okButton->downImage = IMAGE_SMBUTTON100_OVER;
    okButton->Resize(130, 135, ImageWidth(IMAGE_SMBUTTON100), ImageHeight(IMAGE_SMBUTTON100));
    okButton->showHandCursor = true;
    AddWidget(okButton.get());

    noHintsCheckbox = std::make_unique<Checkbox>(kCheckboxId, this);
    // One picture, two cells: unchecked on the left, checked on the right.
    noHintsCheckbox->uncheckedImage = IMAGE_CHECKBOX;
    noHintsCheckbox->checkedImage = IMAGE_CHECKBOX;
    noHintsCheckbox->uncheckedRect = Rect(0, 0, ImageWidth(IMAGE_CHECKBOX) / 2, ImageHeight(IMAGE_CHECKBOX));
    noHintsCheckbox->checkedRect =
        Rect(ImageWidth(IMAGE_CHECKBOX) / 2, 0, ImageWidth(IMAGE_CHECKBOX) / 2, ImageHeight(IMAGE_CHECKBOX));
    noHintsCheckbox->Resize(12, 136, ImageWidth(IMAGE_CHECKBOX) / 2, ImageHeight(IMAGE_CHECKBOX));
    AddWidget(noHintsCheckbox.get());
}

HintWnd::~HintWnd()
{
    RemoveWidget(okButton.get());
    RemoveWidget(noHintsCheckbox.get());
}

void HintWnd::SetHint(int px, int py, int newPlacement)
{
    pointX = px;
    pointY = py;
    askedPlacement = newPlacement;
    shownUpdates = 0;
    Place(ImageHeight(IMAGE_W_HINT));
    textRect = Rect(12, 15, ImageWidth(IMAGE_W_HINT) - 40, 120);
    okButton->Resize(170, 130, ImageWidth(IMAGE_SMBUTTON100), ImageHeight(IMAGE_SMBUTTON100));
}

namespace
{

// A panel placed one way: its rectangle on the screen, and for one beside its point, the arrow's.
struct PanelPlace
{
    Rect panel;
    int placement = 0, side = 0, arrowX = 0;
    Rect arrow;
};

int Overlap(const Rect& a, const Rect& b)
{
    const Rect i = a.Intersection(b);
    return i.mWidth > 0 && i.mHeight > 0 ? i.mWidth * i.mHeight : 0;
}

} // namespace

void HintWnd::Place(int h)
{
    placement = askedPlacement;
    side = 0;
    if (placement < 0 || placement > 2) return;
    const int px = pointX, py = pointY;
    const int w = ImageWidth(IMAGE_W_HINT);
    // The arrows hang from the panel's foot, 4 px up into it; a panel above its point ends 35 px over it.
    const int aboveTop = py - h - 35;
    const int belowTop = py + ImageHeight(IMAGE_W_HINT_ARROW_LEFT_UP) - 8;
    const auto upright = [&](int kind)
    {
        PanelPlace l;
        l.placement = kind;
        l.arrowX = 43;
        if (kind != 2 && px + w - 43 > 800) l.arrowX = px + w - 800;
        if (kind == 0)
            l.panel = Rect(px - l.arrowX - 5, aboveTop, w, h);
        else if (kind == 1)
            l.panel = Rect(px - l.arrowX - 1, belowTop, w, h);
        else
            l.panel = Rect(px - 268, aboveTop - 1, w, h);
        return l;
    };
    const auto apply = [&](const PanelPlace& l)
    {
        placement = l.placement;
        side = l.side;
        arrowX = l.arrowX;
        sideArrow = Rect(l.arrow.mX - l.panel.mX, l.arrow.mY - l.panel.mY, l.arrow.mWidth, l.arrow.mHeight);
        Resize(l.panel.mX, l.panel.mY, l.panel.mWidth, l.panel.mHeight);
    };
    // A panel above or below its point turns to the other side where the screen ends: a point high on the field
    // (a pizza carried up, a piece in the top row) would otherwise push the panel's text off the top.
    int turned = placement;
    if (placement == 0 && aboveTop < 0 && belowTop + h <= 600)
        turned = 1;
    else if (placement == 1 && belowTop + h > 600 && aboveTop >= 0)
        turned = 0;
    if (keepClear.subject.empty() && keepClear.inSight.empty()) return apply(upright(turned));

    // Beside the point: level with it (within the screen), far enough out to clear what it speaks of, the arrow
    // stretched over the gap.
    constexpr int kReach = 30, kMostReach = 170, kGap = 6, kArrowInto = 4;
    const int arrowH = IMAGE_W_HINT_ARROW_SIDE ? ImageHeight(IMAGE_W_HINT_ARROW_SIDE) : 28;
    const auto beside = [&](int dir, PanelPlace& l)
    {
        const int top = std::clamp(py - h / 2, 0, std::max(0, 600 - h));
        // The arrow leaves the panel's side between its rounded corners.
        if (py - top < 24 || top + h - py < 24) return false;
        int edge = px + dir * kReach; // the panel's side nearest the point
        for (int pass = 0; pass < 2; ++pass)
            for (const Rect& r : keepClear.subject)
            {
                const Rect at = dir > 0 ? Rect(edge, top, w, h) : Rect(edge - w, top, w, h);
                if (!at.Intersects(r)) continue;
                edge = dir > 0 ? std::max(edge, r.mX + r.mWidth + kGap) : std::min(edge, r.mX - kGap);
            }
        if (std::abs(edge - px) > kMostReach) return false;
        l.side = -dir;
        l.panel = dir > 0 ? Rect(edge, top, w, h) : Rect(edge - w, top, w, h);
        const int reach = std::abs(edge - px) + kArrowInto;
        l.arrow = Rect(dir > 0 ? px : edge - kArrowInto, py - arrowH / 2, reach, arrowH);
        return true;
    };
    const auto onScreen = [](const Rect& r)
    { return r.mX >= 0 && r.mY >= 0 && r.mX + r.mWidth <= 800 && r.mY + r.mHeight <= 600; };
    std::vector<PanelPlace> tries{upright(askedPlacement)};
    if (askedPlacement != 2) tries.push_back(upright(1 - askedPlacement));
    for (int dir : {1, -1})
        if (PanelPlace l; beside(dir, l)) tries.push_back(l);
    // The first way that leaves everything in sight; else the one that hides least of the faces without covering
    // what the lesson speaks of; else the side asked for, as without areas.
    const PanelPlace* best = nullptr;
    int bestHidden = 0;
    for (const PanelPlace& l : tries)
    {
        if (!onScreen(l.panel)) continue;
        const auto hits = [&](const Rect& r) { return l.panel.Intersects(r); };
        if (std::any_of(keepClear.subject.begin(), keepClear.subject.end(), hits)) continue;
        // What the arrow beside a panel crosses on its way counts as hidden too, but for what it points into.
        int hidden = 0;
        for (const Rect& r : keepClear.inSight) hidden += Overlap(l.panel, r) + Overlap(l.arrow, r);
        for (const Rect& r : keepClear.subject)
            if (!r.Contains(px, py)) hidden += Overlap(l.arrow, r);
        if (!best || hidden < bestHidden) best = &l, bestHidden = hidden;
        if (hidden == 0) break;
    }
    apply(best ? *best : upright(turned));
}

void HintWnd::FitToText()
{
    const int full = ImageHeight(IMAGE_W_HINT);
    int textHeight = 0;
    if (FONT_SIMPLE)
    {
        Graphics measure;
        measure.SetFont(FONT_SIMPLE);
        textHeight = MeasureWrappedText(&measure, textRect.mWidth, text, -1);
    }
    // The note keeps 15 px over the words and 8 under them, and never grows past the picture's own; the panel's
    // foot (a sliver of the strip and the frame's lower edge) follows under it.
    const int noteBottom = std::clamp(textRect.mY + textHeight + 8, kNoteMinBottom, kNoteBottom);
    Place(std::min(full, noteBottom + kFootRows));
    textRect.mHeight = noteBottom - textRect.mY;
}

int HintWnd::Alpha() const
{
    return shownUpdates < 50 ? shownUpdates * 255 / 50 : 255;
}

void HintWnd::Update()
{
    Widget::Update();
    ++shownUpdates;
}

void HintWnd::Draw(Graphics* g)
{
    const int a = Alpha();
    g->SetColor(Color(255, 255, 255, a));
    g->SetColorizeImages(true);
    const int full = ImageHeight(IMAGE_W_HINT), w = ImageWidth(IMAGE_W_HINT);
    if (height >= full || IMAGE_W_HINT == nullptr)
        g->DrawImage(IMAGE_W_HINT, 0, 0);
    else
    {
        // A fitted panel in three bands of the picture: the frame's top and the note down to where it ends
        // here, the note's rounded lower edge, and the panel's foot.
        const int noteBottom = height - kFootRows;
        g->DrawImage(IMAGE_W_HINT, 0, 0, Rect(0, 0, w, noteBottom - kNoteEdgeRows));
        g->DrawImage(IMAGE_W_HINT, 0, noteBottom - kNoteEdgeRows,
                     Rect(0, kNoteBottom - kNoteEdgeRows, w, kNoteEdgeRows));
        g->DrawImage(IMAGE_W_HINT, 0, noteBottom, Rect(0, full - kFootRows, w, kFootRows));
    }
    g->ClearClipRect();
    if (side != 0)
    {
        // The picture points left; a panel left of its point mirrors it.
        if (IMAGE_W_HINT_ARROW_SIDE)
            g->DrawImageMirror(IMAGE_W_HINT_ARROW_SIDE, sideArrow,
                               Rect(0, 0, ImageWidth(IMAGE_W_HINT_ARROW_SIDE), ImageHeight(IMAGE_W_HINT_ARROW_SIDE)),
                               side > 0);
    }
    else if (placement == 0)
        g->DrawImage(IMAGE_W_HINT_ARROW_LEFT, arrowX, height - 4);
    else if (placement == 1)
        g->DrawImage(IMAGE_W_HINT_ARROW_LEFT_UP, arrowX, 5 - ImageHeight(IMAGE_W_HINT_ARROW_LEFT_UP));
    else if (placement == 2)
        g->DrawImage(IMAGE_W_HINT_ARROW_RIGHT, 223, height - 4);
    g->SetColorizeImages(false);

    g->SetFont(FONT_SIMPLE);
    g->SetColor(Color(13, 94, 36, a));
    if (FONT_SIMPLE) DrawWrappedText(g, textRect, text, -1, 0);
    if (noHintsCheckbox->visible && app)
        DrawJustifiedString(g, FONT_DEFAULT, noHintsCheckbox->x + noHintsCheckbox->width + 5, noHintsCheckbox->y + 22,
                            app->Text(TXT_DONT_SHOW_HINTS), -1, Color(255, 255, 255, a));
    if (app && app->playScreen && app->playScreen->HoldsDish())
    {
        g->ClearClipRect();
        app->playScreen->DrawHeldDish(g, x, y);
    }
}

void HintWnd::KeyDown(int keyCode)
{
    // Escape, and Enter as the panel's Continue when it shows one; Tab does not move the focus away from the panel.
    if (keyCode == 27 && app)
        app->HideHint();
    else if (keyCode == 13 && okButton->visible)
        ButtonReleased(kOkId);
}

void HintWnd::MouseMove(int mx, int my)
{
    Widget::MouseMove(mx, my);
    if (app && app->playScreen) app->playScreen->ForwardMouseMove(mx + x, my + y);
}

void HintWnd::MouseDrag(int mx, int my)
{
    Widget::MouseDrag(mx, my);
    if (app && app->playScreen) app->playScreen->ForwardMouseDrag(mx + x, my + y);
}

void HintWnd::MouseDown(int mx, int my, int clickCode)
{
    Widget::MouseDown(mx, my, clickCode);
    if (!app || !app->playScreen || !app->playScreen->HoldsDish()) return;
    app->playScreen->ForwardMouseDown(mx + x, my + y, clickCode);
    app->playScreen->ForwardMouseMove(mx + x, my + y);
}

void HintWnd::ButtonReleased(int id)
{
    if (app) app->PlayClick();
    if (id != kOkId) return;
    if (app && app->playScreen) app->playScreen->SetShownHint(-1);
    if (widgetManager) widgetManager->RemoveWidget(this);
}

void HintWnd::CheckboxChecked(int id, bool checked)
{
    if (id != kCheckboxId || !app) return;
    // No player settled yet: nothing to store the choice in.
    if (PlayerProfile* player = app->CurrentPlayer()) player->noHints = checked;
}

} // namespace Zest
