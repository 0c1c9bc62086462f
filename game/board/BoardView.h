// Drawing of the play screen: the grid and its burners, pieces, dishes, customers with their bubbles, the head-up
// display, the devices, the object scene, floating labels and particles, all in fixed 800x600 coordinates.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Rect.h"

namespace Zest
{

class BoardModel;
class BoardParticles;
class Font;
class Graphics;
class Image;
struct Dish;
struct FloatingLabel;
struct Person;
struct Topping;
enum class BoardImage;

// The loaded picture a board label or size question names, or null where it is not loaded.
Image* BoardPicture(BoardImage image);

class BoardView
{
public:
    // particles may be null (nothing carried or running is drawn).
    BoardView(BoardModel& model, BoardParticles* particles);
    ~BoardView();

    void Draw(Graphics& g);
    void DrawGrid(Graphics& g);
    void DrawPixelHunt(Graphics& g);
    // Labels under the particles, the particles, then the labels that stand in front of them.
    void DrawEffects(Graphics& g);

    void DrawTopping(Graphics& g, const Topping& piece);
    void DrawHintArrows(Graphics& g, const Topping& piece);
    void DrawDish(Graphics& g, const Dish& dish);
    void DrawDishItem(Graphics& g, const Dish& dish);
    // The footprint part only, for the hint window's picture of a held dish.
    void DrawPreview(Graphics& g, const Dish& dish);
    void DrawPerson(Graphics& g, const Person& person);
    void DrawCloud(Graphics& g, const Person& person);
    void DrawSmallCloud(Graphics& g, const Person& person);
    // The body of the order bubble of a customer at that slot y: the part of the cloud picture clear of its tail
    // and its rounded edge. Whatever the bubble shows is scaled to fit in it.
    Rect OrderBubbleBody(int slotY) const;
    // Where the mood meter (face and bar, one picture's size) of a customer at that slot y is drawn.
    static Point MoodMeterAt(const BoardModel& model, int slotY);
    void DrawLabel(Graphics& g, const FloatingLabel& label);

    // The frame picture a customer shows now, null when the definition or picture is missing or not loaded (the
    // level start loads the pictures of the types the level can bring).
    Image* FrameImage(const Person& person);

    BoardModel& model;
    BoardParticles* particles;
    // Draw through the sub-pixel transform paths, as an accelerated display would.
    bool accelerated = false;

private:
    void DrawAkkum(Graphics& g);
    void DrawCoffee(Graphics& g);
    void DrawHud(Graphics& g);
    void DrawFootprint(Graphics& g, const Dish& dish, Image* picture, bool turned);
    // The picture centred on (cx, cy), shrunk (never enlarged) to fit within the size of box.
    static void DrawFitted(Graphics& g, Image* picture, const Rect& box, int cx, int cy);

    // Text centred on x with its baseline at y, in white, with the state restored afterwards.
    void DrawCentred(Graphics& g, Font* font, int x, int y, const std::string& text);

    // The widths of the texts drawn centred lately: the head-up display and the floating labels write the same few
    // every frame, and the font would measure each glyph of them again.
    struct MeasuredText
    {
        Font* font = nullptr;
        std::string text;
        int width = 0;
    };
    int MeasuredWidth(Font* font, const std::string& text);
    std::array<MeasuredText, 32> mMeasured;
    size_t mNextMeasured = 0;

    // A line of the head-up display: a label and a number, written anew only when either changed, not in both
    // drawing passes of every frame.
    struct HudLine
    {
        std::string label;
        long long number = 0;
        std::string text;
        bool made = false;
    };
    // The line for `label` and `number`; `make` writes it.
    template <typename Make>
    static const std::string& Line(HudLine& line, const std::string& label, long long number, Make make)
    {
        if (!line.made || line.number != number || line.label != label)
        {
            line.label = label;
            line.number = number;
            line.text = make();
            line.made = true;
        }
        return line.text;
    }
    HudLine mGoalLine, mDayLine, mProfitLine;
};

} // namespace Zest
