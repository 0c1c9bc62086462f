// Zest::HintWnd: the speech-bubble panel that explains the game, with its arrow, text, OK button and the box that
// turns hints off.
#pragma once

#include "game/board/BoardHost.h"
#include "graphics/Rect.h"
#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/CheckboxListener.h"
#include "widgets/Widget.h"

#include <memory>
#include <string>

namespace Zest
{

class GameApp;
class Image;

class HintWnd : public Widget, public ButtonListener, public CheckboxListener
{
public:
    static constexpr int kOkId = 0;
    static constexpr int kCheckboxId = 11;

    explicit HintWnd(GameApp* app);
    ~HintWnd() override;

    void SetHint(int x, int y, int placement);
    // For a hint shown without its button and check box: the panel keeps only its note, as tall as the text
    // needs, and is placed again for the same point (it may then stand on the side asked for after all).
    void FitToText();
    // The panel's note ends at this height in the panel's picture; under it, the strip for the button and box.
    static constexpr int kNoteBottom = 123;
    // A fitted panel: the note's rounded lower edge (its bottom rows), the least height of a note, and the
    // panel's foot under it.
    static constexpr int kNoteEdgeRows = 14;
    static constexpr int kNoteMinBottom = 40;
    static constexpr int kFootRows = 13;
    void SetText(const std::string& newText) { text = newText; }
    // Fade-in opacity for the current update count since SetHint.
    int Alpha() const;

    void Update() override;
    void Draw(Graphics* g) override;
    void KeyDown(int keyCode) override;
    void MouseMove(int mx, int my) override;
    void MouseDrag(int mx, int my) override;
    using Widget::MouseDown;
    void MouseDown(int mx, int my, int clickCode) override;
    void ButtonReleased(int id) override;
    void CheckboxChecked(int id, bool checked) override;

    GameApp* app;
    std::string text;
    int32_t placement = -1;
    Rect textRect;
    int32_t shownUpdates = 0;
    int32_t arrowX = 0;
    // The point the panel explains and the side asked for, kept to place a fitted panel again.
    int32_t pointX = 0, pointY = 0, askedPlacement = -1;
    // What the panel leaves in sight when it can (set before SetHint; none: the side asked for, turned only where
    // the screen ends). A panel that cannot stand above or below its point without covering them stands beside it.
    HintAreas keepClear;
    // 0: above or below the point as `placement` says; -1: right of the point, its arrow reaching left to it;
    // 1: left of the point, the arrow reaching right.
    int32_t side = 0;
    // The sideways arrow, in panel coordinates.
    Rect sideArrow;
    std::unique_ptr<ButtonWidget> okButton;
    std::unique_ptr<Checkbox> noHintsCheckbox;

private:
    // Places a panel of the given height for the point and side kept by SetHint.
    void Place(int panelHeight);
};

} // namespace Zest
