// The tutorial hints of the play field: when each shows (once per player), where it points, and which clicks pass
// while it shows.
#include <algorithm>
#include <cmath>
#include <utility>

#include "game/board/BoardModel.h"
#include "game/core/GameResources.h"
#include "game/core/PlayerProfile.h"
#include "graphics/Image.h"

namespace Zest
{

Topping* BoardModel::FindBombPiece() const
{
    for (const auto& column : Grid)
        for (const auto& p : column)
            if (!p->removing && p->bomb > 0) return p.get();
    return nullptr;
}

Topping* BoardModel::FindIceCreamPiece() const
{
    for (const auto& column : Grid)
        for (const auto& p : column)
            if (!p->removing && p->isIceCream) return p.get();
    return nullptr;
}

Topping* BoardModel::FindLightningPiece() const
{
    for (const auto& column : Grid)
        for (const auto& p : column)
            if (!p->removing && p->carriesLightning) return p.get();
    return nullptr;
}

void BoardModel::UpdateHints()
{
    if (HintId != -1 || FreezeCountdown > 0) return;
    PlayerProfile& player = Player();
    auto& seen = player.hintsShown;
    const auto show = [&](int hint, int text, float x, float y, int placement, int ok, int box, HintTarget target = {})
    {
        HintX = static_cast<int>(x);
        HintY = static_cast<int>(y);
        HintPlacement = placement;
        HintFollowId = hint;
        HintFollow = target;
        App.SetHintAreas(LessonAreas(hint, target.piece));
        App.ShowHint(HintX, HintY, placement, Text(text));
        seen[static_cast<size_t>(hint)] = 1;
        HintId = hint;
        App.SetHintControls(ok, box);
    };
    const bool visible = App.HintWindowVisible();
    const bool idle = IsGridIdle();
    const int level = PlayerLevel();
    // A hint holds the field: one that came up under a busy hand would take the carried thing or the swipe from
    // it. So while something is carried only the hints about carrying it come up (2, 7, 13 and 19), and they let
    // the drag go on under them; every other one waits until the hand is empty, the button released included.
    const bool handEmpty = HandEmpty();

    // A. Inlay, once per level on level 5, otherwise once per player.
    if (LevelKind == 1 && (seen[23] == 0 || level == 5) && CellAlpha[4][4] == 255 && !InlayHintShown && handEmpty)
    {
        show(23, 214, static_cast<float>(GridX + 200), static_cast<float>(GridY + 200), 1, 1, 0);
        InlayHintShown = true;
        return;
    }
    // B. PixelHunt.
    if (LevelKind == 3 && seen[24] == 0 && handEmpty)
    {
        show(24, 215, static_cast<float>(GridX + 200), static_cast<float>(GridY + 200), 1, 1, 0);
        return;
    }
    // C.
    if (player.noHints) return;

    const Topping* p44 = PieceAt(4, 4);
    const Topping* p43 = PieceAt(4, 3);
    const auto piecePoint = [&](float& x, float& y)
    {
        x = p44 ? p44->x : 0.0f;
        y = (p43 ? p43->y : 0.0f) + 30.0f;
    };
    // The point below piece (4, 3), followed while the pieces still fall.
    HintTarget atPieces;
    if (p43 && p44) atPieces = {p43, nullptr, nullptr, p44->x - p43->x, 30.0f};
    Dish* firstDish = Dishes.empty() ? nullptr : Dishes.front().get();
    Person* firstPerson = Persons.empty() ? nullptr : Persons.front().get();
    const auto atDish = [](const Dish* d, float dx, float dy) { return HintTarget{nullptr, d, nullptr, dx, dy}; };
    const auto atPerson = [](const Person* p, float dx, float dy) { return HintTarget{nullptr, nullptr, p, dx, dy}; };
    // D. The first lesson.
    if (level == 1)
    {
        if (!handEmpty)
        {
            // The lesson speaks of the pizza in hand: it points at it and goes along with it.
            if (seen[2] == 0 && visible && firstDish && DraggedDish)
                show(2, 117, DraggedDish->x, DraggedDish->y, DraggedDish->y < 400.0f ? 1 : 0, -1, -1,
                     HintTarget{nullptr, DraggedDish, nullptr, 0.0f, 0.0f, true});
            return;
        }
        float px = 0, py = 0;
        piecePoint(px, py);
        if (seen[0] == 0 && idle && p44 && p43)
        {
            SetHintPiece(4, 4, 4, 3);
            SelectedPiece = nullptr;
            HoverPiece = nullptr;
            show(0, 114, px, py, 1, 0, 0, atPieces);
            return;
        }
        if (seen[22] == 0 && visible && CellAlpha[4][4] == 255 && idle)
            return show(22, 115, px, py, 1, 1, -1, atPieces);
        if (seen[1] == 0 && visible && firstDish)
            return show(1, 116, firstDish->x + 35, firstDish->y - 30, 0, 0, -1, atDish(firstDish, 35, -30));
        if (seen[3] == 0 && visible && firstDish && firstDish->ready && firstDish->packStep == 4)
            return show(3, 118, firstDish->x + 35, firstDish->y - 30, 0, 1, -1, atDish(firstDish, 35, -30));
        if (seen[5] == 0 && visible && firstPerson && firstPerson->gone) return show(5, 122, 600, 510, 2, 1, -1);
        // At the end of the customer's mood meter: the panel then stands clear of the queue beside it.
        if (seen[20] == 0 && visible && firstPerson && firstPerson->mood < 50.0f)
            return show(20, 164, static_cast<float>(MeterEndX()), static_cast<float>(MeterEndY(firstPerson->slotY)), 0,
                        1, -1, atPerson(firstPerson, static_cast<float>(MeterEndX() - ShelfX), MeterEndY(0)));
        if (seen[21] == 0 && visible && TimeLeft == 0 && firstPerson)
            return show(21, 165, static_cast<float>(125 + (IMAGE_CLOCK ? IMAGE_CLOCK->GetCelWidth() : 0) / 2), 100, 1,
                        1, -1);
    }
    // E. The second lesson: snacks.
    else if (level == 2 && !LevelEnding && idle)
    {
        float px = 0, py = 0;
        piecePoint(px, py);
        // The first customer's order is on the shelf only while there is one.
        if (seen[6] == 0 && firstPerson && !firstPerson->leaving && handEmpty && firstDish)
        {
            for (const auto& [c, r] : {std::pair{4, 3}, std::pair{4, 4}, std::pair{5, 3}, std::pair{5, 4}})
                if (IsCellInPlay(c, r)) CellAlpha[c][r] = 255, CellState[c][r] = 1;
            firstPerson->wish = 0;
            // At the snack in the customer's wish bubble, which stays with the customer wherever the pizza goes.
            const float wishX = static_cast<float>(WishItemX() - ShelfX);
            return show(6, 123, static_cast<float>(WishItemX()), static_cast<float>(firstPerson->slotY + 75), 0, 0, 0,
                        atPerson(firstPerson, wishX, 75));
        }
        // The snack lesson speaks of the snack in hand: it comes up while it is carried.
        if (seen[7] == 0 && visible && HeldSlot == 0 && seen[6] == 1) return show(7, 124, px, py, 1, -1, -1, atPieces);
        if (seen[8] == 0 && visible && seen[7] == 1 && firstPerson && firstPerson->wish == -1 && firstDish && handEmpty)
            // At the customer's mood meter, as the lesson on impatient customers.
            return show(8, 125, static_cast<float>(MeterEndX()), static_cast<float>(MeterEndY(firstPerson->slotY)), 0,
                        1, -1, atPerson(firstPerson, static_cast<float>(MeterEndX() - ShelfX), MeterEndY(0)));
    }
    // F. The coffee lesson.
    else if (level == CoffeeEnableLevel && !LevelEnding && idle)
    {
        const BoardImageSize mac = App.ImageSize(BoardImage::CoffeeMachine);
        if (seen[12] == 0 && firstPerson && handEmpty && CoffeeCapacity > 0 && CoffeeFill >= CoffeeCapacity)
        {
            firstPerson->mood = 35.0f;
            return show(12, 126, static_cast<float>(270 + mac.width / 2), 480, 0, 0, 0);
        }
        if (seen[13] == 0 && visible && seen[12] == 1 && firstPerson && !firstPerson->leaving && CupDragged)
            // At the customer's mood meter, which the coffee raises.
            return show(13, 127, static_cast<float>(MeterEndX()), static_cast<float>(MeterEndY(firstPerson->slotY)), 0,
                        0, 0, atPerson(firstPerson, static_cast<float>(MeterEndX() - ShelfX), MeterEndY(0)));
    }
    // G. The Akkum lesson.
    else if (level == AkkumEnableLevel && !LevelEnding && idle)
    {
        const BoardImageSize akkum = App.ImageSize(BoardImage::Akkum);
        const float ax = static_cast<float>(AkkumX + akkum.width / 2), ay = static_cast<float>(AkkumY);
        if (seen[14] == 0 && handEmpty && Persons.size() > 2 && !AkkumRunning)
        {
            AkkumCharge = AkkumChargeScale;
            return show(14, 132, ax, ay, 0, 0, 0);
        }
        if (seen[15] == 0 && visible && seen[14] == 1 && AkkumRunning && firstPerson && handEmpty)
            return show(15, 133, static_cast<float>(ShelfX), static_cast<float>(firstPerson->slotY + 20), 0, 1, 1,
                        atPerson(firstPerson, 0, 20));
        if (seen[16] == 0 && visible && seen[14] == 1 && handEmpty && !AkkumRunning)
            return show(16, 134, ax, ay, 0, 1, 1);
    }
    // H. Customer-type tips and the special pieces, from the third day on.
    if (level <= 2 || LevelEnding || !idle) return;
    if (!handEmpty)
    {
        // The lesson on turning points at the pizza in hand and goes along with it.
        if (seen[19] == 0 && DraggedDish && DraggedDish->dishType == 1)
            show(19, 161, DraggedDish->x, DraggedDish->y, DraggedDish->y < 400.0f ? 1 : 0, 0, 0,
                 HintTarget{nullptr, DraggedDish, nullptr, 0.0f, 0.0f, true});
        return;
    }
    if (!CustomerTipsShown)
        for (int i = 0; i < kNumCharacters; ++i)
            if (PersonWeights[i] == 80)
            {
                CustomerTipsShown = true;
                // Each type is introduced once: a day played again (lost, or started over) knows it already.
                int32_t& met = seen[PlayerProfile::kCustomersMetEntry];
                if ((met & ~PlayerProfile::kCustomersMetBits) != PlayerProfile::kCustomersMetMark)
                    met = PlayerProfile::kCustomersMetMark; // nothing recorded yet
                const int32_t bit = int32_t{1} << i;
                if ((met & bit) != 0) continue;
                met |= bit;
                App.OpenTipWindow(i);
            }
    const auto pieceHint = [&](Topping* p, int hint, int text, int ok, int box)
    {
        // A piece under a placed dish cannot be pointed at: no hint this time.
        if (IsCellUnderDish(p->column, p->row)) return;
        const HintTarget target{p, nullptr, nullptr, 0.0f, 20.0f, true};
        if (p->y < 400.0f)
            show(hint, text, p->x, p->y + 20, 1, ok, box, target);
        else
            show(hint, text, p->x, p->y - 20, 0, ok, box, target);
    };
    if (Topping* p = seen[9] == 0 ? FindBombPiece() : nullptr) return pieceHint(p, 9, 159, 0, 0);
    if (Topping* p = seen[10] == 0 ? FindIceCreamPiece() : nullptr) return pieceHint(p, 10, 160, 0, 0);
    if (Topping* p = seen[18] == 0 ? FindLightningPiece() : nullptr) return pieceHint(p, 18, 163, 1, 1);
}

void BoardModel::FollowHintTarget()
{
    if (HintId == -1 || HintId != HintFollowId) return;
    const HintTarget& t = HintFollow;
    float x = 0.0f, y = 0.0f;
    // The target is looked up in its list first: a piece, dish or customer gone since is not followed.
    const auto listed = [](const auto& list, const auto* item)
    { return std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; }); };
    if (t.piece)
    {
        if (std::none_of(Grid.begin(), Grid.end(), [&](const auto& column) { return listed(column, t.piece); })) return;
        x = t.piece->x, y = t.piece->y;
    }
    else if (t.dish)
    {
        if (!listed(Dishes, t.dish)) return;
        x = t.dish->x, y = t.dish->y;
    }
    else if (t.person)
    {
        if (!listed(Persons, t.person)) return;
        x = static_cast<float>(ShelfX), y = static_cast<float>(t.person->slotY);
    }
    else
    {
        return;
    }
    int placement = HintPlacement;
    x += t.dx;
    if (t.flips)
    {
        placement = y < 400.0f ? 1 : 0;
        y += placement == 1 ? t.dy : -t.dy;
    }
    else
    {
        y += t.dy;
    }
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (px == HintX && py == HintY && placement == HintPlacement) return;
    HintX = px, HintY = py, HintPlacement = placement;
    App.SetHintAreas(LessonAreas(HintId, t.piece));
    App.MoveHint(px, py, placement);
}

Rect BoardModel::CustomerArea(int slotY) const
{
    // From the left of the screen to the order bubble's right edge; from the top of the head (a hat reaches up to
    // the meter's top) to the bottom of the bubbles. Lower down the customer in front stands.
    const int bubbleW = IMAGE_CLOUDLET ? IMAGE_CLOUDLET->GetWidth() : 0;
    const int bubbleH = IMAGE_CLOUDLET ? IMAGE_CLOUDLET->GetHeight() : 0;
    return Rect(0, slotY + 15, ShelfX - 2 + bubbleW / 2, 65 + bubbleH / 2);
}

HintAreas BoardModel::LessonAreas(int hint, const Topping* piece) const
{
    HintAreas areas;
    const Person* first = Persons.empty() ? nullptr : Persons.front().get();
    const Dish* dish = Dishes.empty() ? nullptr : Dishes.front().get();
    const auto cells = [&](int c, int r, int columns, int rows)
    { return Rect(GridX + c * CellSize, GridY + (Rows - r - rows) * CellSize, columns * CellSize, rows * CellSize); };
    const auto around = [&](float x, float y, int w, int h)
    { return Rect(static_cast<int>(x) - w / 2, static_cast<int>(y) - h / 2, w, h); };
    const Person* spoken = nullptr; // the customer the lesson speaks of, if any
    switch (hint)
    {
    case 0:
    case 22:
        areas.subject.push_back(cells(4, 3, 1, 2));
        break;
    case 7:
        areas.subject.push_back(cells(4, 3, 2, 2));
        break;
    case 1:
    case 3:
        // The order in its customer's bubble, boxed there when it is ready.
        if (dish)
        {
            const int slotY = static_cast<int>(dish->shelfY) - (ShelfY - 400);
            const int w = IMAGE_CLOUDLET ? IMAGE_CLOUDLET->GetWidth() : 0;
            const int h = IMAGE_CLOUDLET ? IMAGE_CLOUDLET->GetHeight() : 0;
            areas.subject.push_back(Rect(ShelfX - 2 - w / 2, slotY + 80 - h / 2, w, h));
        }
        break;
    case 2:
    case 19:
        if (DraggedDish)
            areas.subject.push_back(
                around(DraggedDish->x, DraggedDish->y, DraggedDish->width * CellSize, DraggedDish->height * CellSize));
        break;
    case 5:
        // The goal and the day's takings under it.
        areas.subject.push_back(Rect(510, 515, 180, 75));
        break;
    case 6:
        // The snack in the little bubble; the order beside it stays in sight too.
        spoken = first;
        if (first)
        {
            const int wishW = IMAGE_CLOUDLET_SMALL ? IMAGE_CLOUDLET_SMALL->GetWidth() : 0;
            const int wishH = IMAGE_CLOUDLET_SMALL ? IMAGE_CLOUDLET_SMALL->GetHeight() : 0;
            const int bubbleW = IMAGE_CLOUDLET ? IMAGE_CLOUDLET->GetWidth() : 0;
            const int bubbleH = IMAGE_CLOUDLET ? IMAGE_CLOUDLET->GetHeight() : 0;
            areas.subject.push_back(Rect(WishItemX() - 30, first->slotY + 50, wishW, wishH));
            // The order bubble's body, where the order is shown (its tail runs down to the customer).
            areas.subject.push_back(Rect(ShelfX - 2 - bubbleW / 2 + bubbleW * 18 / 100,
                                         first->slotY + 80 - bubbleH / 2 + bubbleH * 15 / 100, bubbleW * 62 / 100,
                                         bubbleH * 57 / 100));
        }
        break;
    case 8:
    case 13:
    case 15:
    case 20:
        spoken = first;
        if (first) areas.subject.push_back(CustomerArea(first->slotY));
        break;
    case 9:
    case 10:
    case 11:
    case 18:
        if (piece) areas.subject.push_back(around(piece->x, piece->y, CellSize, CellSize));
        break;
    case 12:
    {
        const BoardImageSize mac = App.ImageSize(BoardImage::CoffeeMachine);
        areas.subject.push_back(Rect(270, 460, mac.width, mac.height));
        break;
    }
    case 14:
    case 16:
    {
        const BoardImageSize akkum = App.ImageSize(BoardImage::Akkum);
        areas.subject.push_back(Rect(AkkumX, AkkumY, akkum.width, akkum.height));
        break;
    }
    case 21:
        if (IMAGE_CLOCK) areas.subject.push_back(Rect(125, 5, IMAGE_CLOCK->GetCelWidth(), IMAGE_CLOCK->GetHeight()));
        break;
    default:
        break;
    }
    // The faces of the others waiting: the head and the mood meter beside it.
    for (const auto& p : Persons)
        if (p.get() != spoken && !p->leaving && !p->gone)
            areas.inSight.push_back(Rect(0, p->slotY + 15, MeterEndX(), 55));
    return areas;
}

bool BoardModel::CheckHintAction(int x, int y)
{
    const auto hide = [&]
    {
        App.HideHint();
        HintId = -1;
        return true;
    };
    const Person* first = Persons.empty() ? nullptr : Persons.front().get();
    switch (HintId)
    {
    case 0:
    {
        const auto in43or44 = [](const Topping* p) { return p && p->column == 4 && (p->row == 4 || p->row == 3); };
        if (!SelectedPiece && in43or44(HoverPiece)) return true;
        if (SelectedPiece && HoverPiece && SelectedPiece->column == 4 && HoverPiece->column == 4 &&
            ((SelectedPiece->row == 4 && HoverPiece->row == 3) || (SelectedPiece->row == 3 && HoverPiece->row == 4)))
            return hide();
        return false;
    }
    case 1:
        return HoverDish ? hide() : false;
    case 2:
        return DraggedDish && DraggedDish->cells.size() == 4 ? hide() : false;
    case 6:
        if (HoverStockSlot == 0) return hide();
        if (first && first->wish != -1 && OnWishItem(first->slotY, x, y) && !CupDragged && !DraggedDish &&
            HeldSlot == -1)
            return hide();
        return false;
    case 7:
    {
        const int c = MarkerColumn, r = MarkerRow;
        if (HeldSlotActive || HeldSlot != 0 || c < 0 || r < 0 || c + 1 >= Columns || r + 1 >= Rows) return false;
        return CellState[c][r] > 0 && CellState[c + 1][r] > 0 && CellState[c][r + 1] > 0 && CellState[c + 1][r + 1] > 0
                   ? hide()
                   : false;
    }
    case 12:
    {
        const BoardImageSize mac = App.ImageSize(BoardImage::CoffeeMachine);
        return x >= 270 && x < 270 + mac.width && y >= 460 && y < 460 + mac.height && !CupDragged && !DraggedDish
                   ? hide()
                   : false;
    }
    case 13:
        return first && HoverPerson == first && CupDragged && !DraggedDish ? hide() : false;
    case 19:
        // The lesson on turning has no button: a pizza taken by a short click would otherwise stay on the hand
        // until turned. The next click puts it down (or sends it back) as without the lesson, which ends it.
        return DraggedDish ? hide() : false;
    case 14:
    {
        const BoardImageSize a = App.ImageSize(BoardImage::Akkum);
        return AkkumCharge >= AkkumChargeScale && x >= AkkumX && x < AkkumX + a.width && y >= AkkumY &&
                       y < AkkumY + a.height && !CupDragged && !DraggedDish
                   ? hide()
                   : false;
    }
    case 9:
        return HoverPiece && HoverPiece->bomb > 0 ? hide() : false;
    case 10:
        return HoverPiece && HoverPiece->isIceCream ? hide() : false;
    default:
        return false;
    }
}

} // namespace Zest
