// A play screen started directly, for scripted runs of the field: one level from a level folder, drawn with
// generated flat-colour pictures until the authored art is in; what the field asks for is printed on stdout.
//
// embercook_play [--levels=DIR] [--characters=DIR] [--level=N] [--plate=N] [--lit] [--customer] [--hints]
//                [--headless-frames=N --png=FILE]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ZestAppBase.h"
#include "data/ImageLib.h"
#include "game/board/Board.h"
#include "game/board/BoardHost.h"
#include "game/board/BoardModel.h"
#include "game/board/BoardView.h"
#include "game/core/GameResources.h"
#include "game/core/LngTable.h"
#include "game/core/PlayerProfile.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "widgets/WidgetManager.h"

namespace
{

using namespace Zest;

// PlaySample prints the entry at the sound's integer value, so a name's position here is the sound
// it stands for; a value outside the list prints "?".
const char* const kSoundNames[] = {
    "AppearBomb",    "AppearIceCream", "Bomb",      "CoffeeReady",  "ExpertGoal",    "GetMoney",    "GiveCoffee",
    "LevelComplete", "LevelFailed",    "Lighting",  "AkkumWorking", "MainGoal",      "Match",       "Match4",
    "Match5",        "Move",           "NewPerson", "PersonAngry",  "PersonGotFood", "PersonLeave", "PersonWantFood",
    "PizzaReady",    "PutPizza",       "Select",    "TakeIceCream", "TakeCharge",    "TakePizza",   "TimeIsUp"};

// Scales each colour channel by f and clamps it to 0..255, keeping alpha as it is: 0xFF804020 at
// 0.5 gives 0xFF402010, and a channel of 0xF0 at 1.15 gives 276, which clamps to 0xFF.
uint32_t Shade(uint32_t argb, float f)
{
    // Takes the channel whose byte starts at the given bit shift (16 red, 8 green, 0 blue) and
    // returns it already scaled and clamped.
    const auto c = [&](int shift)
    { return static_cast<uint32_t>(std::clamp(((argb >> shift) & 0xFF) * f, 0.0f, 255.0f)); };
    // The alpha byte goes through untouched, so half-transparent colours such as 0x60FFFFFF keep
    // their transparency after shading.
    return (argb & 0xFF000000) | c(16) << 16 | c(8) << 8 | c(0);
}

// A picture of one colour: a soft-edged disc (round things) or a framed panel, with transparent corners.
std::unique_ptr<MemoryImage> MakePicture(int w, int h, uint32_t argb, bool round, int cols = 1)
{
    auto img = std::make_unique<MemoryImage>();
    // Sizes below 1 are raised to 1 for the buffer, but the loops below still run on the given w
    // and h.
    img->Create(std::max(1, w), std::max(1, h));
    uint32_t* bits = img->GetBits();
    // The picture is a strip of cols equal cells: the 480-wide clock with 6 cols has cells of 80
    // pixels, each drawn as its own shape.
    const int celW = std::max(1, w / std::max(1, cols));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The column within the current cell, so the disc or frame repeats once per cell.
            const int cx = x % celW;
            // Zero is a fully transparent pixel; it is kept outside the disc and gives the
            // transparent corners.
            uint32_t px = 0;
            if (round)
            {
                // Offsets from the cell's centre, scaled to -1..1 across the cell width and
                // picture height, so a cell that is not square gets an ellipse.
                const float dx = (cx + 0.5f - celW / 2.0f) / (celW / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
                const float d = dx * dx + dy * dy;
                // Inside the disc, brightness falls from 1.15 at the centre (d 0) to 0.70 at the
                // rim (d 1), giving the soft edge.
                if (d <= 1.0f) px = Shade(argb, 1.15f - 0.45f * d);
            }
            else
            {
                // A frame two pixels wide on every side of each cell.
                const bool edge = cx < 2 || y < 2 || cx >= celW - 2 || y >= h - 2;
                // The frame is shaded to 60%; the inside darkens from full colour at the top row
                // towards 75% at the bottom.
                px = edge ? Shade(argb, 0.6f) : Shade(argb, 1.0f - 0.25f * y / std::max(1, h));
            }
            // Pixels are stored row by row with a stride of the full width w, across all cells.
            bits[y * w + x] = px;
        }
    // Records how many cells the strip holds side by side, at least 1.
    img->mNumCols = std::max(1, cols);
    // Follows the direct writes through GetBits.
    img->BitsChanged();
    return img;
}

class PlayApp : public ZestAppBase, public BoardHost
{
public:
    // Window of 800 by 600 and a string table holding only the few texts the field shows here.
    PlayApp()
    {
        mProductName = "Ember Cook";
        mTitle = "Ember Cook";
        mCompanyName = "EmberCook";
        mRegKey = "EmberCook";
        mWidth = 800;
        mHeight = 600;
        // Creates 220 empty entries first so that every index assigned below, and any other the
        // field reads under 220, exists; those left unset read as empty.
        for (int i = 0; i < 220; ++i) lng.strings.push_back("");
        lng.strings[58] = "Bonus";
        lng.strings[60] = "Cooking";
        lng.strings[65] = "$";
        lng.strings[80] = "Lost";
        lng.strings[100] = "Goal:";
        lng.strings[101] = "Expert:";
        lng.strings[102] = "Day";
        lng.strings[114] = "Swap these two toppings to make a row of three.";
        lng.strings[121] = "Menu";
    }

    ~PlayApp() override
    {
        // Both widgets are taken off the manager before the board and input members are destroyed.
        if (mWidgetManager && board)
        {
            mWidgetManager->RemoveWidget(input.get());
            mWidgetManager->RemoveWidget(board.get());
        }
    }

    // Returns the text after the first argument of the form name=value: for "--level=12" and name
    // "--level" it gives "12"; without such an argument it gives the fallback.
    std::string Option(const std::string& name, const std::string& fallback) const
    {
        for (const std::string& arg : mCommandLine)
            if (arg.rfind(name + "=", 0) == 0) return arg.substr(name.size() + 1);
        return fallback;
    }
    // The field's own switches are ours; the rest go to the framework.
    bool ApplyCommandLineParam(const std::string& name, const std::string& value) override
    {
        // Every argument beginning with "--" is claimed here, so the framework never handles one
        // of them.
        if (name.rfind("--", 0) == 0) return true;
        return ZestAppBase::ApplyCommandLineParam(name, value);
    }
    // An exact match only: "--lit=1" does not count as "--lit".
    bool Flag(const std::string& name) const
    {
        return std::find(mCommandLine.begin(), mCommandLine.end(), name) != mCommandLine.end();
    }

    // Makes a generated picture for each image handle the field draws with and points the handle
    // at it; art owns them, and since the vector holds unique_ptrs, growing it does not move the
    // pictures the handles point to.
    void BindArt()
    {
        struct Entry
        {
            Image** handle;
            int w, h;
            uint32_t colour;
            bool round;
            int cols;
        };
        // Each entry gives width, height, ARGB colour, disc or panel, and number of cells in the
        // strip.
        const Entry entries[] = {
            {&IMAGE_BURNER_OFF, 49, 49, 0xFF3A3A44, false, 1},
            {&IMAGE_BURNER_ON, 49, 49, 0xFFE05A20, false, 1},
            {&IMAGE_BURNER_ONON, 49, 49, 0xFFF0C030, false, 1},
            {&IMAGE_RAMKA_LEFT, 4, 398, 0xFF8A5A30, false, 1},
            {&IMAGE_RAMKA_RIGHT, 4, 398, 0xFF8A5A30, false, 1},
            {&IMAGE_AKKUM, 90, 60, 0xFF3060C0, false, 1},
            {&IMAGE_AKKUM_READY, 90, 60, 0xFF60A0FF, false, 1},
            {&IMAGE_AKKUM_LIGHT, 8, 8, 0xFFFFFF80, true, 1},
            {&IMAGE_COFE_MAC, 70, 90, 0xFF704020, false, 1},
            {&IMAGE_COFE_MAC_READY, 70, 90, 0xFF906040, false, 1},
            {&IMAGE_COFE_PR, 10, 40, 0xFFC08040, false, 1},
            {&IMAGE_COFE_CUP, 22, 22, 0xFFF0F0F0, true, 1},
            {&IMAGE_CLOCK, 480, 80, 0xFFD0D0D0, true, 6},
            {&IMAGE_CLOCK_SMALL, 120, 24, 0xFFE0E0E0, true, 5},
            {&IMAGE_CLOSED, 120, 60, 0xFFB02020, false, 1},
            {&IMAGE_SELECT, 49, 49, 0x60FFFFFF, false, 1},
            {&IMAGE_LM_ON, 40, 40, 0xFF80C0FF, true, 1},
            {&IMAGE_BOMB, 40, 40, 0xFF202020, true, 1},
            {&IMAGE_FOOD1, 35, 35, 0xFFE0C080, true, 1},
            {&IMAGE_FOOD2, 35, 35, 0xFFC08060, true, 1},
            {&IMAGE_FOOD3, 35, 35, 0xFF80C060, true, 1},
            {&IMAGE_FOOD4, 40, 40, 0xFFF0A0C0, true, 1},
            {&IMAGE_FOOD1_BIG, 98, 49, 0xFFE0C080, false, 1},
            {&IMAGE_FOOD2_BIG, 98, 98, 0xFFC08060, false, 1},
            {&IMAGE_FOOD3_BIG, 147, 49, 0xFF80C060, false, 1},
            {&IMAGE_FOOD4_BIG, 98, 98, 0xFFF0A0C0, false, 1},
            {&IMAGE_ARROW_LEFT, 24, 16, 0xFFFFFF00, false, 1},
            {&IMAGE_ARROW_RIGHT, 24, 16, 0xFFFFFF00, false, 1},
            {&IMAGE_ARROW_UP, 16, 24, 0xFFFFFF00, false, 1},
            {&IMAGE_ARROW_DOWN, 16, 24, 0xFFFFFF00, false, 1},
            {&IMAGE_BOX2, 90, 40, 0xFFB08850, false, 1},
            {&IMAGE_BOX3, 90, 60, 0xFFB08850, false, 1},
            {&IMAGE_BOX4B, 90, 80, 0xFFB08850, false, 1},
            {&IMAGE_BOX4T, 90, 80, 0xFFC09860, false, 1},
            {&IMAGE_BOX_READY, 60, 40, 0xFFC09860, false, 1},
            {&IMAGE_FACE_BAD, 30, 25, 0xFFE04040, true, 1},
            {&IMAGE_FACE_GOOD, 30, 25, 0xFFE0E040, true, 1},
            {&IMAGE_FACE_FINE, 30, 25, 0xFF40E040, true, 1},
            {&IMAGE_MOOD_BAD, 64, 25, 0xFFE04040, false, 1},
            {&IMAGE_MOOD_GOOD, 64, 25, 0xFFE0E040, false, 1},
            {&IMAGE_MOOD_FINE, 64, 25, 0xFF40E040, false, 1},
            {&IMAGE_CLOUDLET, 110, 80, 0xE0FFFFFF, true, 1},
            {&IMAGE_CLOUDLET_SMALL, 60, 60, 0xE0FFFFFF, true, 1},
            {&IMAGE_ATTENTION, 16, 30, 0xFFFF2020, false, 1},
            {&IMAGE_MONEY, 40, 30, 0xFF40B040, false, 1},
            {&IMAGE_GOAL, 60, 60, 0xFFFFD040, true, 1},
            {&IMAGE_EXPERT_GOAL, 60, 60, 0xFFFF8040, true, 1},
            {&IMAGE_LIGHT_ON, 40, 40, 0xFFFFFF80, true, 1},
            {&IMAGE_MONITOR_SMALL, 360, 260, 0xE0203040, false, 1},
            {&IMAGE_RAMKA, 130, 90, 0xFF8A5A30, false, 1},
            {&IMAGE_PIZZERIA1, 120, 80, 0xFFA06040, false, 1},
            {&IMAGE_STAR_FULL, 16, 16, 0xFFFFE060, true, 1},
            {&IM_BONUS_PARTICLE1, 12, 12, 0xFFFFF0A0, true, 1},
            {&IM_BONUS_PARTICLE2, 24, 24, 0x80E0E0E0, true, 1},
            {&IM_BONUS_PARTICLE3, 16, 16, 0xFFFFC060, true, 1},
            {&IM_BONUS_HART, 16, 16, 0xFFFF4060, true, 1},
        };
        for (const Entry& e : entries)
        {
            art.push_back(MakePicture(e.w, e.h, e.colour, e.round, e.cols));
            *e.handle = art.back().get();
        }
        // Two fonts of 14 and 20 points; several font handles share each.
        fonts.push_back(std::make_unique<SysFont>(this, "Arial Unicode MS", 14, true));
        FONT_DEFAULT = FONT_DEFAULT_BLUE = FONT_TEST = fonts.back().get();
        fonts.push_back(std::make_unique<SysFont>(this, "Arial Unicode MS", 20, true));
        FONT_BUTTON = FONT_BUTTON_SMALL = fonts.back().get();
    }

    // The field from the command line's level, plate and folders, its data files loaded; not started yet.
    BoardModel& MakeBoard()
    {
        BindArt();
        // Level 5 and plate upgrade 2 when the command line names neither.
        player.level = std::stoi(Option("--level", "5"));
        player.upgrades[PlayerProfile::UpgradePlate] = std::stoi(Option("--plate", "2"));
        // Without --hints every hint counts as already shown, so none of them is put up.
        if (!Flag("--hints")) player.hintsShown.fill(1);
        // The board takes this object as its host and holds the field model that is filled in
        // below.
        board = std::make_unique<Board>(*this);
        BoardModel& m = *board->model;
        m.LevelFolder = Option("--levels", "levels/");
        // Both folders must be set before the loads that follow, which read from them.
        m.CharacterFolder = Option("--characters", "characters/");
        // A folder without these files plays with what was read; each missing file has been reported.
        m.DataComplete = m.LoadCharacters() && m.LoadDishes() && m.LoadUpgrades();
        return m;
    }

    void Init() override
    {
        ZestAppBase::Init();
        BoardModel& m = MakeBoard();
        // The input widget works on the same board, with the small button images for its buttons.
        input = std::make_unique<BoardInterface>(*this, *board, IMAGE_SMBUTTON100, IMAGE_SMBUTTON100_OVER);
        // Board and input both cover the whole window.
        board->Resize(0, 0, 800, 600);
        input->Resize(0, 0, 800, 600);
        // The settings below are made after StartLevel so that they apply to the level just
        // started.
        m.StartLevel();
        // Scripted runs start playing at once.
        m.FreezeCountdown = 0;
        // Clears the field's labels so nothing covers it at the start.
        m.Labels.clear();
        if (Flag("--customer"))
        {
            // No wait for the first customer: one is brought in at once.
            m.WaitFirstPerson = 0;
            m.SpawnPerson();
        }
        // With --lit every cell gets state 1 and full alpha from the start.
        if (Flag("--lit"))
            for (int c = 0; c < m.Columns; ++c)
                for (int r = 0; r < m.Rows; ++r) m.CellState[c][r] = 1, m.CellAlpha[c][r] = 255;
        // The widgets are added only when the framework has a widget manager; the board itself
        // does not need one.
        if (mWidgetManager)
        {
            mWidgetManager->AddWidget(board.get());
            mWidgetManager->AddWidget(input.get());
            // Focus goes to the input widget, which matches InputWidgetHasFocus always answering
            // true.
            mWidgetManager->SetFocus(input.get());
        }
        // A first line for a script reading stdout, flushed so a pipe sees it at once.
        std::printf("ready columns %d gridx %d\n", m.Columns, m.GridX);
        std::fflush(stdout);
    }

    // Runs the field without a window and writes one drawn frame.
    int Headless(int frames, const std::string& png)
    {
        // No Init here, so no window or widgets: the model is made and started, then advanced
        // frame by frame.
        BoardModel& m = MakeBoard();
        m.StartLevel();
        for (int i = 0; i < frames; ++i)
        {
            // The count rises before each update, so UpdateCount reports 1 during the first frame
            // and frames after the last.
            ++updates;
            board->Update();
        }
        MemoryImage screen;
        screen.Create(800, 600);
        // An opaque black 800 by 600 canvas; whatever the board does not draw over stays black.
        std::fill(screen.GetBits(), screen.GetBits() + 800 * 600, 0xFF000000u);
        Graphics g(&screen);
        // One frame is drawn after all updates have run.
        board->Draw(&g);
        ImageLib::Image out;
        out.mWidth = 800;
        out.mHeight = 600;
        // The drawing is copied into an ImageLib image, the form the PNG writer takes.
        out.mBits = Platform::NewPixelArray<uint32_t>(800 * 600, false);
        std::copy(screen.GetBits(), screen.GetBits() + 800 * 600, out.mBits.get());
        // Becomes the exit code: 0 when the PNG was written, 1 otherwise.
        return ImageLib::WritePNGImage(png, out) ? 0 : 1;
    }

    // ---- BoardHost ----
    int UpdateCount() const override { return updates >= 0 ? updates : mUpdateCount; }
    PlayerProfile& Player() override { return player; }
    const LngTable& Lng() const override { return lng; }
    // Nothing is saved, so a scripted run leaves no players file behind.
    void SavePlayers() override {}
    void PlaySample(BoardSound sound) override
    {
        const int i = static_cast<int>(sound);
        // Each sound is printed by name and flushed, so a script can follow the field's sounds
        // line by line.
        std::printf("sound %s\n", i >= 0 && i < static_cast<int>(std::size(kSoundNames)) ? kSoundNames[i] : "?");
        std::fflush(stdout);
    }
    BoardImageSize ImageSize(BoardImage image) const override
    {
        // Only the first pizzeria picture is made here: every pizzeria takes its size.
        const Image* img = image >= BoardImage::Pizzeria1 ? IMAGE_PIZZERIA1 : BoardPicture(image);
        // An image without a picture reports a default-constructed size.
        return img ? BoardImageSize{img->GetWidth(), img->GetHeight()} : BoardImageSize{};
    }
    std::unique_ptr<Image> LoadImage(const std::string& path) override
    {
        // The topping pictures as 42-pixel discs, each in its own colour, keyed by file name.
        static const std::map<std::string, uint32_t> kToppings = {{"grib", 0xFFC8A078},    {"chees", 0xFFF8E050},
                                                                  {"paprika", 0xFF40B040}, {"pomedor", 0xFFE03030},
                                                                  {"ananas", 0xFFF0A020},  {"krevetca", 0xFFF08080}};
        // The name after the last '/'; a path without one is used whole, as npos plus one wraps to
        // 0.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (auto it = kToppings.find(name); it != kToppings.end()) return MakePicture(42, 42, it->second, true);
        int w = 0, h = 0;
        // Pizza files named like "3x2" give 147 by 98, 49 pixels per cell; a name also holding
        // "small" gives 20 plus 12 per cell, 56 by 44 for "3x2small".
        if (path.find("pizza/") != std::string::npos && std::sscanf(name.c_str(), "%dx%d", &w, &h) == 2)
        {
            if (name.find("small") != std::string::npos) return MakePicture(20 + 12 * w, 20 + 12 * h, 0xFFE8A040, true);
            return MakePicture(w * 49, h * 49, 0xFFE8A040, true);
        }
        // Every person is the same 140 by 200 panel.
        if (path.find("persons/") != std::string::npos) return MakePicture(140, 200, 0xFF6080A0, false);
        // An object's colour is the low 24 bits of its path's hash, made opaque, so one path keeps
        // one colour throughout a run.
        if (path.find("objects/") != std::string::npos)
            return MakePicture(70, 50, 0xFF000000u | static_cast<uint32_t>(std::hash<std::string>()(path) & 0xFFFFFF),
                               true);
        // The level's background: a warm counter top, darker towards the floor.
        if (path.find("gameplay/") != std::string::npos) return MakePicture(800, 600, 0xFF6A4A38, false);
        // Any other path gets no picture.
        return nullptr;
    }
    // No music is played: it never reports as playing and fades and stops do nothing.
    bool IsMusicPlaying(int) override { return false; }
    void FadeInMusic(int) override {}
    void FadeOutAllMusic() override {}
    void StopAllMusic() override {}
    // Hints are printed instead of shown, and flushed at once.
    void ShowHint(int, int, int, const std::string& text) override
    {
        std::printf("hint %s\n", text.c_str());
        std::fflush(stdout);
    }
    void HideHint() override {}
    void OpenMenuWindow() override {}
    // The windows the field opens at the end of a level are only printed.
    void OpenLevelCompleteWindow() override { std::puts("window level-complete"); }
    void OpenGameOverWindow() override { std::puts("window game-over"); }
    void OpenTipWindow(int) override {}
    // Every level counts as the first pizzeria, whose picture ImageSize uses.
    int PizzeriaIndex(int) const override { return 0; }
    // Mouse position and shift state are only kept so the field can read them back.
    void SetLastMouse(int x, int y) override { mouseX = x, mouseY = y; }
    void SetCursor(int cursor) override { ZestAppBase::SetCursor(cursor); }
    int LastMouseX() const override { return mouseX; }
    int LastMouseY() const override { return mouseY; }
    void SetShiftDown(bool down) override { shift = down; }
    bool IsShiftDown() const override { return shift; }
    // Input always counts as focused and the fade widget never does, so the field takes every
    // input.
    bool InputWidgetHasFocus() const override { return true; }
    bool FadeWidgetHasFocus() const override { return false; }

    PlayerProfile player;
    LngTable lng{false};
    std::vector<std::unique_ptr<MemoryImage>> art;
    std::vector<std::unique_ptr<SysFont>> fonts;
    std::unique_ptr<Board> board;
    std::unique_ptr<BoardInterface> input;
    int mouseX = 0, mouseY = 0;
    bool shift = false;
    // At -1 UpdateCount uses the framework's count; main sets it to 0 for headless runs.
    int updates = -1; // counted here in headless runs
};

} // namespace

// With --headless-frames the given number of frames is run and a PNG written (board.png by
// default), its result being the exit code; otherwise the app opens and runs, and exits with 0.
int main(int argc, char** argv)
{
    auto app = std::make_unique<PlayApp>();
    app->mCommandLine.assign(argv + 1, argv + argc);
    const std::string frames = app->Option("--headless-frames", "");
    if (!frames.empty())
    {
        // Must be set before Headless runs so UpdateCount counts its frames instead of the
        // framework's.
        app->updates = 0;
        return app->Headless(std::stoi(frames), app->Option("--png", "board.png"));
    }
    app->Init();
    app->Start();
    // The app is destroyed before main returns, its destructor first taking the widgets off the
    // manager.
    app.reset();
    return 0;
}
