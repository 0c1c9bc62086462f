// The sliding panel: motion, dimming and the button set-up the game's windows share.
#include "SlidePanel.h"

#include "GameApp.h"
#include "game/core/GameResources.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <vector>

namespace Zest
{

int ImageWidth(Image* image)
{
    return image ? image->GetWidth() : 0;
}

int ImageHeight(Image* image)
{
    return image ? image->GetHeight() : 0;
}

void StyleDialogButtons(Dialog& dialog)
{
    const int bw = ImageWidth(IMAGE_SMBUTTON), bh = ImageHeight(IMAGE_SMBUTTON);
    std::vector<DialogButton*> row;
    for (DialogButton* b : {dialog.yesButton.get(), dialog.noButton.get()})
        if (b != nullptr) row.push_back(b);
    if (row.empty() || bw <= 0 || bh <= 0) return;
    const int count = static_cast<int>(row.size());
    const int total = count * bw + (count - 1) * kDialogButtonGap;
    const int y = dialog.y + dialog.height - dialog.contentInsets.mBottom - bh;
    for (int i = 0; i < count; ++i)
    {
        DialogButton& b = *row[static_cast<size_t>(i)];
        b.componentImage = nullptr;
        b.buttonImage = IMAGE_SMBUTTON;
        b.overImage = IMAGE_SMBUTTON_OVER;
        b.downImage = IMAGE_SMBUTTON_DOWN;
        b.showHandCursor = true;
        b.Resize(dialog.x + (dialog.width - total) / 2 + i * (bw + kDialogButtonGap), y, bw, bh);
    }
}

SlidePanel::SlidePanel(GameApp* gameApp, Image* frameImage, Image* buttonImage, int dialogId, const std::string& header,
                       const std::string& lines)
    : Dialog(frameImage, buttonImage, dialogId, true, header, lines, "", DIALOG_BUTTONS_NONE), app(gameApp)
{
    // Drawn again on every update while it slides (see SlideStep).
    flagChange.add |= WIDGETFLAGS_MARK_DIRTY;
}

bool SlidePanel::SlideStep()
{
    const int rest = RestY();
    // Redrawn on every update while it moves; at rest it changes only when something in it does, and a still
    // panel leaves the screen still.
    if (closing || y > rest)
        flagChange.add |= WIDGETFLAGS_MARK_DIRTY;
    else
        flagChange.add &= ~WIDGETFLAGS_MARK_DIRTY;
    if (closing)
    {
        Move(x, y + kStep);
        return y > kScreenBottom;
    }
    if (y > rest) Move(x, y - kStep < rest ? rest : y - kStep);
    return false;
}

float SlidePanel::ShareBelowRest() const
{
    const int travel = kScreenBottom - RestY();
    if (travel <= 0) return 0.0f;
    return static_cast<float>(y - RestY()) / static_cast<float>(travel);
}

int SlidePanel::DimAlpha(int maxAlpha) const
{
    // Past the bottom edge, in the update that closes it, the share would go below 0.
    return std::clamp(static_cast<int>((1.0f - ShareBelowRest()) * static_cast<float>(maxAlpha)), 0, maxAlpha);
}

void SlidePanel::FillScreen(Graphics* g, int alpha)
{
    g->ClearClipRect();
    g->SetColor(Color(0, 0, 0, alpha));
    g->FillRect(-x, -y, 800, 600);
}

void SlidePanel::SetUpButton(ButtonWidget& button, const std::string& label, Image* normal, Image* over, Image* down,
                             Image* disabledImage, Font* font, int bx, int by)
{
    button.label = label;
    button.buttonImage = normal;
    button.overImage = over;
    button.downImage = down;
    button.disabledImage = disabledImage;
    if (font) button.SetFont(font);
    for (int c : {0, 1, 2}) button.SetColor(c, Color(255, 255, 255));
    button.showHandCursor = true;
    button.Resize(bx, by, ImageWidth(normal), ImageHeight(normal));
    AddWidget(&button);
}

} // namespace Zest
