// Per-update rules of the play field's records: slides, falling pieces, cooking dishes, customers and labels.
#include "game/board/BoardRecords.h"

#include <algorithm>
#include <cmath>

#include "base/Random.h"
#include "game/board/BoardModel.h"
#include "graphics/Image.h"

namespace Zest
{

// Waits out moveDelay first, then moves the path point by 1/n of what is left to the target, where
// n is the number of frames still to go, so the slide advances in equal steps. For example, a
// 3-frame slide from 0 to 30 goes to 15, then 30, and on the third frame snaps to the target.
// Returns true only on the frame the slide ends; a delay frame or a finished slide returns false.
bool Mover::StepSlide()
{
    if (moveDelay > 0)
    {
        --moveDelay;
        return false;
    }
    if (moveFrames <= 0) return false;
    const int n = --moveFrames;
    if (n == 0)
    {
        x = targetX;
        y = targetY;
        return true;
    }
    pathX += (targetX - pathX) / static_cast<float>(n);
    pathY += (targetY - pathY) / static_cast<float>(n);
    x = pathX;
    y = pathY;
    return false;
}

void Topping::SetPosition(float px, float py)
{
    x = px;
    y = py;
    // The new position also becomes the resting height, so the piece does not fall away from it.
    restY = static_cast<int>(py);
    // A slide in progress is pointed at the new place, so that when it ends it does not pull the
    // piece back to the old target.
    if (IsSliding())
    {
        targetX = px;
        targetY = py;
    }
}

void Topping::MoveTo(int frames, float fromX, float fromY, float toX, float toY)
{
    moveFrames = frames;
    pathX = fromX;
    pathY = fromY;
    targetX = toX;
    targetY = toY;
    // Clearing the delay makes the slide begin on the next update.
    moveDelay = 0;
}

// Moves a piece for one frame: a slide if one runs, otherwise gravity toward restY. MatchPending
// is raised once, on the frame the piece first comes to rest, so runs are looked for only after
// pieces land.
void Topping::Update(BoardModel& model)
{
    if (removing)
    {
        // A removed piece counts its removalDelay down and is frozen once the delay reaches zero.
        if (removalDelay <= 0) return;
        --removalDelay;
    }
    bool slideEnded = false;
    if (IsSliding() || moveDelay > 0)
    {
        slideEnded = StepSlide();
        // An Akkum charge piece draws a spark line to where it is going on every tenth update of
        // its slide.
        if (isAkkumCharge && IsSliding() && model.App.UpdateCount() % 10 == 0)
            model.SpawnSparkLine(static_cast<int>(x), static_cast<int>(y), static_cast<int>(targetX),
                                 static_cast<int>(targetY), moveFrames);
    }
    // On the frame a slide ends, the fall is skipped, and the at-rest test below sees the exact
    // target position.
    if (!slideEnded)
    {
        const float rest = static_cast<float>(restY);
        // y grows downward, so a piece above its rest point falls faster each frame.
        if (!IsSliding() && y < rest)
        {
            fallSpeed += fallAcceleration;
            y += fallSpeed;
        }
        if (y >= rest || IsSliding()) fallSpeed = 0;
        // An overshoot is clamped to the rest point exactly, which lets the equality test below
        // succeed.
        if (!IsSliding() && y > rest)
        {
            y = rest;
            fallSpeed = 0;
        }
    }
    if (y == static_cast<float>(restY) && !IsSliding())
    {
        if (!atRest)
        {
            fallSpeed = 0;
            atRest = true;
            model.MatchPending = true;
        }
    }
    else
    {
        atRest = false;
    }
}

// A piece is hit inside a 48 × 48 box centred on it. Pieces that are being removed or are sliding
// never take the pointer.
bool Topping::HitTest(int px, int py)
{
    if (removing || IsSliding())
    {
        hover = false;
        return false;
    }
    const int left = static_cast<int>(x - 24);
    const int top = static_cast<int>(y - 24);
    hover = px >= left && px < left + 48 && py >= top && py < top + 48;
    return hover;
}

void Dish::SetPosition(const BoardModel& model, float px, float py)
{
    x = px;
    y = py;
    if (IsSliding())
    {
        targetX = px;
        targetY = py;
    }
    // shelfY follows the dish's shelf row. With ShelfY 475 and ShelfStep 100, index 2 gives 275.
    shelfY = static_cast<float>(model.ShelfY - model.ShelfStep * shelfIndex);
}

void Dish::MoveTo(float fromX, float fromY, float toX, float toY, int frames, int speed)
{
    pathX = fromX;
    pathY = fromY;
    targetX = toX;
    targetY = toY;
    moveDelay = 0;
    moveFrames = frames;
    // A speed other than -1 or 0 replaces the frame count with distance × 100 / speed. For
    // example, 200 px at speed 1000 takes 20 frames.
    if (speed != -1 && speed != 0)
        moveFrames = static_cast<int>(Distance(fromX, fromY, toX, toY) * 100.0f / static_cast<float>(speed));
}

bool Dish::FindPair(int c, int r) const
{
    return std::find(cells.begin(), cells.end(), std::make_pair(c, r)) != cells.end();
}

// One frame of a dish: its slide, cooking on the burners, easing along the shelf, and packing once
// ready. Finishing a slide ends the frame early.
void Dish::Update(BoardModel& model)
{
    const int frame = model.App.UpdateCount();
    const int cell = model.CellSize;
    if (IsSliding() || moveDelay > 0)
    {
        if (StepSlide())
        {
            // A dish sent to a customer counts as delivered when it arrives; a snack (itemKind
            // other than -1) is served to that customer then.
            if (sent)
            {
                delivered = true;
                if (itemKind != -1) model.ServePerson(*this);
            }
            if (ready && itemKind != -1) model.DeliveryPending = true;
            return;
        }
        if (ready && Distance(x, y, targetX, targetY) > 30.0f)
        {
            // Stars trail a ready dish more than 30 px from its target: every frame on level kind
            // 0, every 4th on kind 1, every 3rd on kind 3, and never on other kinds.
            const bool due = model.LevelKind == 0 || (model.LevelKind == 1 && frame % 4 == 0) ||
                             (model.LevelKind == 3 && frame % 3 == 0);
            if (due)
            {
                const int r1 = static_cast<int>(Rand() % 40);
                const int r2 = static_cast<int>(Rand() % 40);
                model.Effects->Spawn(BoardEffect::Star, x + r1 - 20, y + r2 - 10, true);
            }
        }
    }
    // Cooking time runs only on level kind 0 or while the level is ending.
    if (cooking && (model.LevelKind == 0 || model.LevelEnding))
    {
        --cookLeft;
        // The footprint is held to 1..5 per side, so the fog interval 70 - w × h stays between 45
        // and 69 and is never zero.
        const int w = std::clamp(width, 1, 5), h = std::clamp(height, 1, 5);
        if (cookLeft > 0)
        {
            if (frame % (70 - w * h) == 0)
            {
                const int i = static_cast<int>(Rand() % static_cast<uint32_t>(w));
                const int j = static_cast<int>(Rand() % static_cast<uint32_t>(h));
                model.Effects->Spawn(BoardEffect::Fog, x - w * cell / 2.0f + cell * i + cell / 2,
                                     y - h * cell / 2.0f + cell * j + cell / 2, false);
            }
        }
        else
        {
            cooking = false;
            // A finished pizza slides back to its place on the shelf.
            if (itemKind == -1)
            {
                MoveTo(x, y, static_cast<float>(shelfX),
                       static_cast<float>(model.ShelfY - model.ShelfStep * shelfIndex), 0, 1000);
            }
            else
            {
                int who = model.FindPersonById(customerId);
                // A snack goes to the customer it was made for while that customer still wants it;
                // otherwise it goes to any customer with the same wish.
                if (who < 0 || model.Persons[who]->wish != itemKind) who = model.FindPersonWithWish(itemKind);
                // With nobody wanting it, the snack goes into stock for kinds 0..2 and is done.
                if (who < 0)
                {
                    delivered = true;
                    if (itemKind >= 0 && itemKind < 3) ++model.StockCount[itemKind];
                }
                else
                {
                    sent = true;
                    customerId = model.Persons[who]->id;
                    MoveTo(x, y, static_cast<float>(model.ShelfX), static_cast<float>(model.Persons[who]->slotY + 100),
                           0, 1000);
                }
            }
            // The burner cells are freed; only cells inside the grid are written.
            for (const auto& [c, r] : cells)
                if (model.IsCellInPlay(c, r)) model.CellState[c][r] = 0;
            cells.clear();
            ready = true;
            model.App.PlaySample(BoardSound::PizzaReady);
            // A puff of fog rises from each cell of the footprint when the dish is done.
            for (int i = 0; i < w; ++i)
                for (int j = 0; j < h; ++j)
                {
                    const int r1 = static_cast<int>(Rand() % 20);
                    const int r2 = static_cast<int>(Rand() % 20);
                    model.Effects->Spawn(BoardEffect::Fog, x - w * cell / 2.0f + cell * i + cell / 2 + r1 - 15,
                                         y - h * cell / 2.0f + cell * j + cell / 2 + r2 - 15, false);
                }
        }
    }
    // Eases shelfY toward the row in the same 1/n steps as StepSlide. Rehover makes hover be
    // worked out again as the dish moves under the pointer.
    if (shelfSlide > 0)
    {
        model.Rehover = true;
        --shelfSlide;
        const float rowY = static_cast<float>(model.ShelfY - model.ShelfStep * shelfIndex);
        if (shelfSlide == 0)
            shelfY = rowY;
        else
            shelfY += (rowY - shelfY) / static_cast<float>(shelfSlide);
    }
    // A ready dish that is standing still packs one step every 6th frame until it reaches step 4.
    if (ready && packStep < 4 && !IsSliding() && frame % 6 == 0)
    {
        if (++packStep == 4)
        {
            model.DeliveryPending = true;
            // The customer stops waiting once nothing of the order is left to show in its bubble: a snack packed
            // for it says nothing of a pizza still cooking or on the shelf.
            const bool pizzaLeft = std::any_of(
                model.Dishes.begin(), model.Dishes.end(),
                [&](const auto& d) { return d->customerId == customerId && d->itemKind == -1 && d->packStep < 4; });
            if (!pizzaLeft)
                for (auto& p : model.Persons)
                    if (p->id == customerId) p->awaitingOrder = false;
        }
    }
}

bool Dish::HitTest(const BoardModel& model, int px, int py)
{
    const int cell = model.CellSize;
    int w = width * cell, h = height * cell;
    // A dish that is not held and not cooking (or is on an Inlay day's burners) is taken within 48
    // px of its centre; otherwise the box below decides.
    if (!held && (!cooking || model.LevelKind == 1))
    {
        // Waiting on the shelf, an order is only as large as its small picture: the full footprint of a large
        // pizza would reach over the neighbouring shelf rows and take another customer's order. Put down on an
        // Inlay day's burners it is as large as it lies there, and taken anywhere on it.
        if (itemKind == -1 && !cooking)
        {
            // The small picture table is indexed by long side then short side, each 2..5. A 3 × 2
            // pizza uses (3-2) × 4 + (2-2) = 4.
            const int big = std::clamp(std::max(width, height), 2, 5),
                      small = std::clamp(std::min(width, height), 2, 5);
            const Image* pic = model.SmallPizzaImages[static_cast<size_t>((big - 2) * 4 + (small - 2))].get();
            w = pic ? pic->GetWidth() : 0;
            h = pic ? pic->GetHeight() : 0;
        }
        if (Distance(static_cast<float>(px), static_cast<float>(py), x, y) < 48.0f)
        {
            hover = true;
            return true;
        }
    }
    hover = false;
    // When the 48 px test missed, the box uses the small picture's size for a shelf pizza, and a
    // zero box when that picture is absent. A dish sliding before it is ready takes no hover.
    if (IsSliding() && !ready) return false;
    const int left = static_cast<int>(x - w / 2), top = static_cast<int>(y - h / 2);
    hover = px >= left && px < left + w && py >= top && py < top + h;
    return hover;
}

// Usable only with at least three animations, none of them empty, and every frame naming an
// existing image.
bool PersonAnime::IsUsable() const
{
    if (animes.size() < 3) return false;
    for (const auto& a : animes)
    {
        if (a.empty()) return false;
        for (const auto& f : a)
            if (f.img < 0 || f.img >= static_cast<int>(imageNames.size())) return false;
    }
    return true;
}

PersonAnime::PersonAnime() = default;
PersonAnime::~PersonAnime() = default;

void PersonAnime::LoadImages(BoardHost& app)
{
    if (imagesLoaded) return;
    images.clear();
    // Images are loaded in imageNames order, so a frame's img index picks the same picture from
    // images.
    for (const std::string& name : imageNames) images.push_back(app.LoadImage(name));
    imagesLoaded = true;
}

void PersonAnime::FreeImages()
{
    while (!images.empty()) images.pop_back();
    images.shrink_to_fit();
    // The next LoadImages call loads the pictures again.
    imagesLoaded = false;
}

// Returns nullptr for a state or frame outside the tables.
const PersonFrame* PersonAnime::Frame(int state, int frame) const
{
    if (state < 0 || state >= static_cast<int>(animes.size())) return nullptr;
    const auto& frames = animes[static_cast<size_t>(state)];
    if (frame < 0 || frame >= static_cast<int>(frames.size())) return nullptr;
    return &frames[static_cast<size_t>(frame)];
}

Image* PersonAnime::FrameImage(int state, int frame) const
{
    const PersonFrame* f = Frame(state, frame);
    // Returns nullptr also when the images are not loaded, because images is then empty.
    if (!f || f->img < 0 || f->img >= static_cast<int>(images.size())) return nullptr;
    return images[static_cast<size_t>(f->img)].get();
}

void Person::SetState(BoardModel& model, int s)
{
    const bool known = character >= 0 && character < static_cast<int>(model.Characters.size()) &&
                       s < static_cast<int>(model.Characters[character]->animes.size());
    // A character or state with no animation leaves the customer unchanged.
    if (!known || s < 0) return;
    state = s;
    frame = 0;
    // Entering state 2 drops any wish and has the customer pay.
    if (s == 2)
    {
        wish = -1;
        model.PersonPays(*this);
    }
}

// Advances a customer by one update: animation, the attention blink, mood, a new wish, fading,
// then the walk to its queue place.
void Person::Update(BoardModel& model)
{
    const PersonAnime* def = character >= 0 && character < static_cast<int>(model.Characters.size())
                                 ? model.Characters[character].get()
                                 : nullptr;
    // 1. Frame advance; the rules tied to the wrap follow it.
    if (def && state < static_cast<int>(def->animes.size()) && !def->animes[state].empty())
    {
        const auto& anime = def->animes[state];
        if (frame >= static_cast<int>(anime.size())) frame = 0;
        ++frameTick;
        // A frame shows for time + 1 updates; with time 5, it advances on the sixth tick.
        if (frameTick > anime[frame].time)
        {
            frameTick = 0;
            if (++frame >= static_cast<int>(anime.size()))
            {
                frame = 0;
                // When the state-2 animation finishes one loop, the customer leaves and fades out
                // from 100.
                if (state == 2 && !leaving)
                {
                    leaving = true;
                    gone = true;
                    fade = 100;
                }
                else if (mood < 35.0f && !leaving)
                {
                    // Mood below 35 turns to state 1 at the end of a loop; in state 0 it can also
                    // turn at any frame change.
                    SetState(model, 1);
                }
            }
            else if (state == 0 && mood < 35.0f && !leaving)
            {
                SetState(model, 1);
            }
        }
    }
    // 2. Attention cycle.
    if (state == 1 || attention)
    {
        ++angryCounter;
        // Attention is on for the first 100 of every 800 updates, and the angry sound plays each
        // time it turns on.
        const bool on = angryCounter % 800 < 100;
        if (on && !attention) model.App.PlaySample(BoardSound::PersonAngry);
        attention = on;
    }
    else
    {
        angryCounter = 0;
        attention = false;
    }
    // 3. Mood.
    if (state != 2)
    {
        // A target at or below the current mood means no raise is pending, so mood drains.
        if (targetMood <= mood)
        {
            // On level kind 1, mood holds while time remains.
            const bool held = model.LevelKind == 1 && model.TimeLeft >= 1;
            if (!held)
            {
                const int downTime = def && def->moodDownTime > 0 ? def->moodDownTime : 60;
                const float before = mood;
                // Mood drops by 1/downTime per update. With the default of 60, that is one point
                // per 60 updates. Falling below 0 sends the customer away.
                mood -= 1.0f / static_cast<float>(downTime);
                if (mood < 0) gone = true;
                if (before > 35.0f && mood <= 35.0f)
                {
                    model.App.PlaySample(BoardSound::PersonAngry);
                    attention = true;
                    angryCounter = 0;
                }
            }
        }
        else
        {
            // A pending raise adds one point per update up to targetMood, then clears the target
            // to -1.
            mood += 1.0f;
            if (mood >= targetMood)
            {
                mood = targetMood;
                targetMood = -1.0f;
                model.DeliveryPending = true;
            }
            // Mood above 30 calms an angry customer, below the 35 at which it turned angry.
            if (mood > 30.0f && state == 1)
            {
                state = 0;
                frame = 0;
                attention = false;
                angryCounter = 0;
            }
        }
    }
    // 4. Wish.
    if (wish == -1 && !leaving)
    {
        ++wishCounter;
        // Only after 1000 updates without a wish, and only on every FoodWantsTimeCheck-th update,
        // is there a FoodWantsProb-in-1000 chance of a wish for item 0..2. A check interval of 0
        // means no wishes.
        if (wishCounter > 1000 && model.FoodWantsTimeCheck > 0 &&
            model.App.UpdateCount() % model.FoodWantsTimeCheck == 0)
        {
            if (static_cast<int>(Rand() % 1000) < model.FoodWantsProb)
            {
                wish = static_cast<int>(Rand() % 3);
                model.App.PlaySample(BoardSound::PersonWantFood);
            }
        }
    }
    // 5. Fade.
    if (gone && fade > 0) --fade;
    // 6. Walk up to the place in the queue; the order follows on the shelf.
    const int targetY = (4 - queueIndex) * 100;
    // The queue place is (4 - queueIndex) × 100; queueIndex 1 stands at 300. The customer walks
    // down 15 px per update.
    if (slotY < targetY)
    {
        slotY = std::min(slotY + 15, targetY);
        model.Rehover = true;
        for (auto& d : model.Dishes)
        {
            if (d->customerId != id) continue;
            // A cooking order stays on its burners, but its place on the shelf (the faint picture and "Cooking...")
            // walks with the customer: left behind, it would stand in the bubble of whoever comes next.
            const float sy = static_cast<float>(model.ShelfY - 400 + slotY);
            if (!d->cooking) d->SetPosition(model, static_cast<float>(d->shelfX), sy);
            d->shelfY = sy;
        }
    }
    // 7. Slide left to the resting x.
    const int targetX = (queueIndex - 5) * 10;
    // The customer then slides left 2 px per update to (queueIndex - 5) × 10.
    if (slotX > targetX) slotX = std::max(slotX - 2, targetX);
}

namespace
{
// Letter height in pixels of each label font (as the game's fonts are baked), and the room around a line.
int LabelFontPixels(int font)
{
    switch (font)
    {
    case FontButton:
        return 32;
    case FontButtonSmall:
        return 22;
    case FontTest:
        return 21;
    default:
        return 17;
    }
}
} // namespace

// An estimate from the letter count, with no measuring. Ten letters in FontButton give 10 × 32 ×
// 0.55 / 2 = 88.
float FloatingLabel::TextHalfWidth() const
{
    // The game's rounded faces run a little over half their size per letter.
    return static_cast<float>(text.size()) * static_cast<float>(LabelFontPixels(font)) * 0.55f / 2.0f;
}

float FloatingLabel::TextHalfHeight() const
{
    // Half of the letter height plus 2; the default 17 gives 9.5.
    return static_cast<float>(LabelFontPixels(font) + 2) / 2.0f;
}

void FloatingLabel::Update(int updateCount)
{
    // During startDelay nothing moves, and the label's age does not count.
    if (startDelay > 0)
    {
        --startDelay;
        return;
    }
    if (physics)
    {
        UpdatePhysics();
    }
    else if (bounce)
    {
        UpdateBounce();
    }
    else
    {
        x += vx;
        // A verticalSteps of -1 lets the label rise or fall without limit. A positive value
        // changes by vy each update, so with vy -2, 20 steps last ten updates. Once it reaches 0,
        // vertical motion stops.
        if (verticalSteps == -1)
        {
            y += vy;
        }
        else if (verticalSteps > 0)
        {
            y += vy;
            verticalSteps = static_cast<int>(static_cast<float>(verticalSteps) + vy);
        }
    }
    if (animInterval > 0 && cels > 1 && updateCount % animInterval == 0) cel = (cel + 1) % cels;
    ++age;
    if (age >= life) done = true;
    // The label fades out over its last 50 updates and fades in before that, with alpha kept in
    // 0..255.
    if (life - age < 50)
        alpha = std::max(0, alpha - fadeOutStep);
    else
        alpha = std::min(255, alpha + fadeInStep);
}

} // namespace Zest
