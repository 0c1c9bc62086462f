// The play screen widgets: Escape, Shift, the menu button and the dim level.
#include <gtest/gtest.h>

#include "BoardTestHost.h"
#include "game/board/Board.h"
#include "widgets/ButtonWidget.h"

namespace Zest::Testing
{
namespace
{

// The board and its input widget share one recording host, so every key and button effect shows up
// in the host's counters.
struct BoardWidgetTest : ::testing::Test
{
    RecordingHost host;
    Board board{host};
    BoardInterface input{host, board};
};

TEST_F(BoardWidgetTest, EscapeOpensTheMenuOrClosesTheHint)
{
    // Each case gives whether the input widget has focus, the shown hint id (-1 for none), and how
    // many menu opens and hint hides one Escape should cause.
    const struct
    {
        bool focused;
        int hint;
        int menus, hides;
    } cases[] = {{true, -1, 1, 0}, {true, 4, 0, 1}, {false, 4, 0, 1}, {false, -1, 0, 0}};
    // The counters are reset for each case, so each expectation sees only that case's Escape. A
    // shown hint is hidden whatever the focus, and the menu opens only with focus and no hint.
    for (const auto& c : cases)
    {
        host.menus = host.hideHints = 0;
        input.hasFocus = c.focused;
        board.model->HintId = c.hint;
        input.KeyDown(27);
        EXPECT_EQ(host.menus, c.menus) << c.focused << " " << c.hint;
        EXPECT_EQ(host.hideHints, c.hides) << c.focused << " " << c.hint;
    }
}

TEST_F(BoardWidgetTest, EnterClosesAShownLessonAsItsContinueDoes)
{
    input.hasFocus = true;
    board.model->HintId = 4;
    // Key 13 is Enter. With a lesson shown it hides the hint and sets HintId back to -1, and it
    // opens no menu.
    input.KeyDown(13);
    EXPECT_EQ(host.hideHints, 1);
    EXPECT_EQ(board.model->HintId, -1);
    EXPECT_EQ(host.menus, 0);
    input.KeyDown(13); // no lesson: nothing to close
    EXPECT_EQ(host.hideHints, 1);
    EXPECT_EQ(host.menus, 0);
}

TEST_F(BoardWidgetTest, ShiftFlagFollowsTheKey)
{
    input.KeyDown(16);
    EXPECT_TRUE(host.shift);
    // Releasing any other key, here 65, leaves the Shift flag as it is; only Shift's own release
    // clears it.
    input.KeyUp(65);
    EXPECT_TRUE(host.shift);
    input.KeyUp(16);
    EXPECT_FALSE(host.shift);
}

TEST_F(BoardWidgetTest, MenuButtonWaitsWhileAHintShows)
{
    EXPECT_EQ(input.menuButton->id, 0);
    EXPECT_EQ(input.menuButton->x, 695);
    // The label is language entry 121; it reads "T121" because the recording host fills its table
    // with "T" plus the index.
    EXPECT_EQ(input.menuButton->label, "T121");
    board.model->HintId = 2;
    // Button 0 opens nothing while HintId names a hint, and button 1 opens nothing at all.
    input.ButtonReleased(0);
    EXPECT_EQ(host.menus, 0);
    board.model->HintId = -1;
    input.ButtonReleased(1);
    EXPECT_EQ(host.menus, 0);
    input.ButtonReleased(0);
    EXPECT_EQ(host.menus, 1);
}

TEST_F(BoardWidgetTest, DimLevelStaysInRangeAndFreezesUnderTheFade)
{
    host.inputFocus = false;
    // The host counter rises before each update, as in the application. Without focus the dim
    // climbs and stops at 50. With focus it falls one per update, so 50 - 20 = 30.
    for (int i = 0; i < 80; ++i) ++host.updateCount, board.Update();
    EXPECT_EQ(board.dim, 50);
    host.inputFocus = true;
    for (int i = 0; i < 20; ++i) ++host.updateCount, board.Update();
    EXPECT_EQ(board.dim, 30);
    host.inputFocus = false;
    host.fadeFocus = true;
    for (int i = 0; i < 20; ++i) ++host.updateCount, board.Update();
    // While the fade widget has focus, the dim neither rises nor falls.
    EXPECT_EQ(board.dim, 30);
    host.fadeFocus = false;
    host.inputFocus = true;
    for (int i = 0; i < 80; ++i) ++host.updateCount, board.Update();
    EXPECT_EQ(board.dim, 0);
    // Once the dim is back at 0, secondCounter is expected to be back at -1.
    EXPECT_EQ(board.secondCounter, -1);
}

} // namespace
} // namespace Zest::Testing
