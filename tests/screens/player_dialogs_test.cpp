// The text entry dialog and the player choice dialog: the name filter and limits, OK and Cancel, choosing,
// creating, renaming and deleting players with their save files.
#include "WindowsTestSupport.h"

#include "game/core/TextIds.h"
#include "game/screens/PlayerDialogs.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"

#include <cstdlib>
#include <filesystem>
#include <tuple>

using namespace Zest;

namespace
{

// Types the text one character at a time through the edit widget's KeyChar, so every character
// meets the same filter and length limit as a key press would.
void Type(DialogWithEdit& d, const std::string& text)
{
    for (char c : text) d.editWidget->KeyChar(c);
}

// Answers the next text entry by typing `text` over the field and pressing OK; other dialogs get `answer`.
std::function<int(Dialog*)> TypeAnswer(WindowsApp& app, const std::string& text, int answer = DIALOG_BUTTON_YES)
{
    // The responder captures the app by reference and the text and answer by copy, so a temporary
    // string can be passed, but the responder must not outlive the app it was built for.
    return [&app, text, answer](Dialog* d)
    {
        // Only text-entry dialogs are typed into; any other dialog shown while this responder is
        // set, such as a message or a question, gets `answer`, which is YES unless given.
        if (auto* entry = dynamic_cast<DialogWithEdit*>(d))
        {
            // Clearing first makes the typed text replace whatever the dialog opened with, such as
            // the old name offered on a rename.
            entry->editWidget->SetText("");
            Type(*entry, text);
            app.Click(entry->okButton.get());
            // The result is read back from the dialog after the OK click instead of being assumed,
            // so a refused name gives whatever the dialog holds then.
            return entry->result;
        }
        return answer;
    };
}

} // namespace

TEST_F(WindowsTest, TextEntryFiltersNameCharactersAndKeepsTwelve)
{
    // Each row pairs a character with whether the name filter lets it in. With the filter off
    // every row must pass. The rows cover punctuation on both sides, letters, a digit, a space and
    // two bytes above 127, which are both kept.
    const struct
    {
        char c;
        bool allowed;
    } table[] = {{'#', false}, {'$', false}, {'%', false}, {'&', false}, {'(', false},   {')', false},
                 {'*', false}, {'+', false}, {'-', false}, {'.', false}, {':', false},   {'@', false},
                 {'^', false}, {'!', true},  {',', true},  {'/', true},  {'?', true},    {'_', true},
                 {' ', true},  {'a', true},  {'Z', true},  {'7', true},  {'\x80', true}, {'\xe9', true}};
    DialogWithEdit d(app.get(), "h", "p", "");
    for (const auto& t : table)
    {
        d.filter = true;
        // The byte is printed as an unsigned number so that characters above 127 read clearly in a
        // failure message.
        EXPECT_EQ(d.AllowChar(2, t.c), t.allowed) << static_cast<int>(static_cast<unsigned char>(t.c));
        d.filter = false;
        EXPECT_TRUE(d.AllowChar(2, t.c));
    }
    d.filter = true;
    // With the filter on, the '.' of "a.b" is dropped as it is typed; with it off the same keys
    // give "a.b".
    Type(d, "a.b");
    EXPECT_EQ(d.editWidget->text, "ab");
    d.editWidget->SetText("");
    d.filter = false;
    Type(d, "a.b");
    EXPECT_EQ(d.editWidget->text, "a.b");
    d.editWidget->SetText("");
    // Thirteen letters typed into this dialog keep only the first twelve, so the thirteenth
    // KeyChar is ignored.
    Type(d, "abcdefghijklm");
    EXPECT_EQ(d.editWidget->text, "abcdefghijkl");
}

TEST_F(WindowsTest, TextEntryOkNeedsTextAndCancelForgetsIt)
{
    // The output string starts as "unchanged" so that each call shows whether AskText wrote to it.
    std::string text = "unchanged";
    // OK on an empty field and Enter on it keep the dialog; then a name is typed and entered.
    app->respond = [&](Dialog* d)
    {
        auto* entry = dynamic_cast<DialogWithEdit*>(d);
        // The hook runs while AskText's dialog is open, so layout, focus and drawing are checked
        // on the live dialog: 420 by 301 centred on 800 by 600 puts it at (190, 150).
        EXPECT_EQ(entry->GetRect(), Rect(400 - 210, 300 - 150, 420, 301));
        EXPECT_EQ(entry->editWidget->GetRect(), Rect(30, 100, 420 - 60, 14 + 10));
        EXPECT_EQ(app->Manager().focusWidget, entry->editWidget.get());
        ClearDrawn();
        DrawWidget(*entry);
        const auto* prompt = FindText("FONT_DEFAULT", "prompt");
        // The prompt is drawn 30 right of and 95 below the dialog's corner: (190 + 30, 150 + 95) =
        // (220, 245).
        EXPECT_TRUE(prompt && prompt->x == 190 + 30 && prompt->y == 150 + 95);
        entry->editWidget->SetText("");
        app->Click(entry->okButton.get());
        entry->EditTextEntered(2, "");
        // Neither OK nor Enter on an empty field closes the dialog; GetDialog still returns the
        // same entry.
        EXPECT_EQ(app->GetDialog(DIALOG_TEXT_ENTRY), entry);
        Type(*entry, "Bob");
        // EditTextEntered stands for Enter with the field's text, and with "Bob" typed it closes
        // the dialog with result 1.
        entry->EditTextEntered(2, "Bob");
        return entry->result;
    };
    // The arguments are header, prompt, initial text, a 12-character limit, Cancel allowed, and
    // the string that receives the answer; OK returns 1.
    EXPECT_EQ(app->windows->AskText("head", "prompt", "", 12, true, text), 1);
    EXPECT_EQ(text, "Bob");
    EXPECT_EQ(app->lastEditText, "Bob");
    EXPECT_EQ(app->GetDialog(DIALOG_TEXT_ENTRY), nullptr);

    // Cancel empties the last text even with a name in the field.
    app->respond = [&](Dialog* d)
    {
        auto* entry = dynamic_cast<DialogWithEdit*>(d);
        // Cancel returns 0, leaves the output string alone and empties lastEditText, even with
        // "Carl" in the field.
        app->Click(entry->cancelButton.get());
        return entry->result;
    };
    text = "unchanged";
    EXPECT_EQ(app->windows->AskText("head", "prompt", "Carl", 12, true, text), 0);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(app->lastEditText, "");

    // Without Cancel (the first player's prompt) the button does nothing.
    app->respond = [&](Dialog* d)
    {
        auto* entry = dynamic_cast<DialogWithEdit*>(d);
        // With the fifth argument false the Cancel button is disabled, a click on it leaves the
        // dialog open, and OK then accepts the initial "Dora".
        EXPECT_TRUE(entry->cancelButton->disabled);
        app->Click(entry->cancelButton.get());
        EXPECT_EQ(app->GetDialog(DIALOG_TEXT_ENTRY), entry);
        app->Click(entry->okButton.get());
        return entry->result;
    };
    EXPECT_EQ(app->windows->AskText("head", "prompt", "Dora", 12, false, text), 1);
    EXPECT_EQ(text, "Dora");
}

TEST_F(WindowsTest, BlankNamesAreRefusedWithAWordAndTheSpacesRoundANameGo)
{
    app->respond = [&](Dialog* d)
    {
        auto* entry = dynamic_cast<DialogWithEdit*>(d);
        // An empty name and one made only of spaces are both refused by OK, and the refusal holds
        // the text explaining why.
        for (const char* blank : {"", "   "})
        {
            entry->editWidget->SetText(blank);
            app->Click(entry->okButton.get());
            EXPECT_EQ(app->GetDialog(DIALOG_TEXT_ENTRY), entry) << "'" << blank << "'";
            EXPECT_EQ(entry->refusal, app->Text(TXT_COOK_NEEDS_NAME));
            // Enter as the window sends it, the key and then its character, refuses in the same words, and moving
            // about in the refused name keeps them.
            entry->refusal.clear();
            // The refusal is cleared first, so finding it set again proves that this Enter, sent
            // as key down, '\r' character and key up, produced it.
            app->Manager().KeyDown(13);
            app->Manager().KeyChar('\r');
            app->Manager().KeyUp(13);
            EXPECT_EQ(app->GetDialog(DIALOG_TEXT_ENTRY), entry) << "'" << blank << "'";
            EXPECT_EQ(entry->refusal, app->Text(TXT_COOK_NEEDS_NAME)) << "'" << blank << "'";
            // Home moves the caret without changing the text, so the refusal has to survive it.
            app->Manager().KeyDown(36); // Home
            app->Manager().KeyUp(36);
            EXPECT_EQ(entry->refusal, app->Text(TXT_COOK_NEEDS_NAME)) << "'" << blank << "'";
        }
        // The refusal shows under the field, inside the window, and goes as soon as the name changes.
        ClearDrawn();
        DrawWidget(*entry);
        const auto* said = FindText("FONT_DEFAULT", app->Text(TXT_COOK_NEEDS_NAME));
        // The note's y is taken relative to the dialog, or -1 when it was not drawn, so the range
        // check fails and prints the value.
        const int sy = said ? said->y - entry->y : -1;
        EXPECT_TRUE(sy > entry->editWidget->y + entry->editWidget->height && sy < entry->okButton->y) << sy;
        // Typing changes the name and clears the refusal at once; on entry the spaces around the
        // name are dropped, leaving "Eve".
        Type(*entry, "  Eve ");
        EXPECT_EQ(entry->refusal, "");
        entry->EditTextEntered(2, entry->editWidget->text);
        return entry->result;
    };
    std::string name;
    EXPECT_EQ(app->windows->AskText("head", "prompt", "", 12, true, name), 1);
    EXPECT_EQ(name, "Eve");
}

// A name field that is full takes no more letters and says so under the field; the note goes when the name changes.
// Twelve letters, or a letter typed over a selection, say nothing; nor does a free-text prompt.
TEST_F(WindowsTest, AFullNameFieldSaysSoUnderTheField)
{
    const std::string full = app->Text(TXT_NAME_FIELD_FULL);
    // Checked first so the later matches are made against a real note.
    ASSERT_FALSE(full.empty());
    const auto type = [&](const std::string& text)
    {
        // Characters go through the widget manager, so they reach the focused widget, which is the
        // name field here.
        for (char c : text) app->Manager().KeyChar(c);
    };
    app->respond = [&](Dialog* d)
    {
        auto* entry = dynamic_cast<DialogWithEdit*>(d);
        EditWidget& field = *entry->editWidget;
        // "Marta Kowals" is exactly twelve characters: reaching the limit gives no note.
        type("Marta Kowals");
        EXPECT_EQ(entry->refusal, "") << "twelve letters fit";
        // Every character of "ka-Ruiz" is dropped and the caret stays at 12, but the full note is
        // now set and drawn between the field and the OK button.
        type("ka-Ruiz");
        EXPECT_EQ(field.text, "Marta Kowals");
        EXPECT_EQ(field.cursorPos, 12) << "the caret moved on";
        EXPECT_EQ(entry->refusal, full);
        ClearDrawn();
        DrawWidget(*entry);
        const auto* said = FindText("FONT_DEFAULT", full);
        EXPECT_NE(said, nullptr) << "the note is not shown";
        const int sy = said ? said->y - entry->y : -1;
        EXPECT_TRUE(sy > field.y + field.height && sy < entry->okButton->y) << sy;

        // Backspace, key 8, cuts the name to eleven characters and clears the note.
        app->Manager().KeyDown(8); // Backspace
        EXPECT_EQ(field.text, "Marta Kowal");
        EXPECT_EQ(entry->refusal, "");
        type("s");
        // With the caret at 12 and the highlight anchored at 0 the whole name is selected, so 'Z'
        // replaces it and no note appears even though the field was full.
        field.hilitePos = 0; // the whole name selected: a letter typed replaces it
        type("Z");
        EXPECT_EQ(field.text, "Z");
        EXPECT_EQ(entry->refusal, "");
        app->Click(entry->okButton.get());
        return entry->result;
    };
    std::string name;
    // The trailing true marks this as a name prompt with the name limit; the free-text call below
    // leaves it off and gets no note.
    EXPECT_EQ(app->windows->AskText("head", "prompt", "", DialogWithEdit::kMaxNameChars, true, name, true), 1);
    EXPECT_EQ(name, "Z");

    app->respond = [&](Dialog* d)
    {
        auto* entry = dynamic_cast<DialogWithEdit*>(d);
        // The free-text field keeps its first sixteen characters, "a value of 12345", and stays
        // silent about the rest.
        type("a value of 1234567890");
        EXPECT_EQ(entry->editWidget->text, "a value of 12345");
        EXPECT_EQ(entry->refusal, "") << "a free-text prompt is no name";
        app->Click(entry->okButton.get());
        return entry->result;
    };
    EXPECT_EQ(app->windows->AskText("Speed", "Value:", "", 16, true, name), 1);
}

// A note under the field too long for one line writes its second line under the first, not over it.
TEST_F(WindowsTest, ANoteUnderTheNameFieldKeepsItsLinesApart)
{
    DialogWithEdit d(app.get(), "head", "prompt", "");
    // The dialog is given the same rectangle AskText uses, so the note wraps at that width.
    d.Resize(190, 150, 420, 301);
    d.refusal = "one two three four five six seven eight nine ten eleven twelve thirteen";
    ClearDrawn();
    DrawWidget(d);
    const WidgetTest::FixedFont::Text *first = nullptr, *second = nullptr;
    for (const auto& t : Drawn("FONT_DEFAULT"))
    {
        // rfind at position 0 checks that the record starts with "one "; the second line is
        // whichever record holds "thirteen", and the two must differ.
        if (t.text.rfind("one ", 0) == 0) first = &t;
        if (t.text.find("thirteen") != std::string::npos) second = &t;
    }
    ASSERT_TRUE(first && second && first != second) << "not written on two lines";
    // The second line must start at least one font height below the first.
    EXPECT_GE(second->y - first->y, Font("FONT_DEFAULT").GetHeight());
}

TEST_F(WindowsTest, FirstStartAsksForAPlayerThroughTheTextEntry)
{
    // The responder types "Eve" into the entry and answers YES to anything else; the wrapper below
    // only adds checks on the Cancel button before handing over.
    const auto answer = TypeAnswer(*app, "Eve");
    app->respond = [&](Dialog* d)
    {
        // The Cancel that cannot be used looks it: it has the greyed picture, not the live one.
        if (auto* entry = dynamic_cast<DialogWithEdit*>(d))
        {
            EXPECT_TRUE(entry->cancelButton->disabled);
            EXPECT_EQ(entry->cancelButton->disabledImage, IMAGE_SMBUTTON_DISABLED);
            EXPECT_NE(IMAGE_SMBUTTON_DISABLED, nullptr);
        }
        return answer(d);
    };
    // The title screen is built, given empty logo data and finished loading; releasing its button
    // 1 with no players then runs the first-player prompt.
    app->CreateTitleScreen();
    app->titleScreen->LoadLogos(LogoFileData{});
    app->OnLoadingDone();
    app->titleScreen->ButtonReleased(1);
    ASSERT_EQ(app->players.size(), 1u);
    EXPECT_EQ(app->players[0]->name, "Eve");
    EXPECT_EQ(app->currentPlayer, 0);
}

namespace
{

// Three players, Ann, Ben and Cid, with Ben current. The list puts the new-player line first, so
// list index = player index + 1.
class PlayerChoiceTest : public WindowsTest
{
protected:
    ChPlayerDialog* dialog = nullptr;
    void SetUp() override
    {
        WindowsTest::SetUp();
        app->StartWithPlayer("Ann", 1, 0);
        for (const char* name : {"Ben", "Cid"})
        {
            auto p = std::make_unique<PlayerProfile>();
            p->name = name;
            app->players.push_back(std::move(p));
        }
        app->currentPlayer = 1;
    }
    void Open()
    {
        app->windows->OpenPlayerChoice();
        dialog = app->Dialog<ChPlayerDialog>(DIALOG_MENU);
        ASSERT_NE(dialog, nullptr);
        // Forty-two updates let the dialog finish sliding in before a test touches it.
        app->Step(42);
    }
    std::vector<std::string> Lines() { return dialog->list->lines; }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const auto& p : app->players) out.push_back(p->name);
        return out;
    }
    // Save files sit in a "saves/" folder inside the data folder, named as the tests build them:
    // player name, a number, ".sav".
    std::string Saves() { return app->dataFolder + "saves/"; }
    void MakeSave(const std::string& name, const std::string& content)
    {
        std::filesystem::create_directories(Saves());
        // The temporary stream writes and closes within this statement, so the file is complete
        // before the next line reads it.
        std::ofstream(Saves() + name) << content;
    }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }
};

} // namespace

TEST_F(PlayerChoiceTest, OpensOnTheCurrentPlayerAndChoosingStoresTheSelection)
{
    Open();
    EXPECT_EQ(dialog->y, 100);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"text3", "Ann", "Ben", "Cid"}));
    EXPECT_EQ(dialog->list->selectIndex, 2);
    EXPECT_EQ(dialog->list->GetRect(), Rect(60, 100, 640 - 120, 500 - 250));
    EXPECT_EQ(dialog->chooseButton->GetRect(), Rect(60, 380, 130, 40));
    EXPECT_EQ(dialog->renameButton->GetRect(), Rect(640 - 30 - 130 - 30, 380, 130, 40));
    auto alpha = [&]
    {
        for (const auto& c : DrawWidget(*dialog))
            if (c.op == "fill" && c.rect == Rect(0, 0, 800, 600)) return c.color.mAlpha;
        return 0;
    };
    // The full-screen fill reaches alpha 200 once the dialog rests; the lambda returns 0 when no
    // such fill is drawn.
    EXPECT_EQ(alpha(), 200);
    dialog->list->SetSelect(3);
    app->Manager().KeyDown(13);
    EXPECT_EQ(app->currentPlayer, 2);
    EXPECT_TRUE(dialog->closing);
    EXPECT_EQ(app->StepUntilClosed(DIALOG_MENU), 42);
    EXPECT_FALSE(dialog->visible);
}

// The list is set into the chalkboard: its blue lets the board through, a carved frame lies around it, and the
// frame, drawn over the list's edges, still lets every click reach the names.
TEST_F(PlayerChoiceTest, TheListSitsInACarvedFrameThatLetsClicksThrough)
{
    Open();
    // The list is drawn straight into a recording image so its first call, the background fill,
    // can be checked on its own.
    WidgetTest::RecordingImage target(800, 600);
    Graphics g(&target);
    dialog->list->Draw(&g);
    ASSERT_FALSE(target.calls.empty());
    const auto& background = target.calls.front();
    EXPECT_EQ(background.op, "fill");
    EXPECT_EQ(background.rect, Rect(0, 0, dialog->list->width, dialog->list->height));
    EXPECT_EQ(std::make_tuple(background.color.mRed, background.color.mGreen, background.color.mBlue),
              std::make_tuple(87, 149, 242));
    EXPECT_LT(background.color.mAlpha, 200) << "the chalkboard should show through the list";

    ASSERT_NE(dialog->listFrame, nullptr);
    const Rect list = dialog->list->GetRect(), frame = dialog->listFrame->GetRect();
    EXPECT_TRUE(frame.mX < list.mX && frame.mY < list.mY && frame.mX + frame.mWidth > list.mX + list.mWidth &&
                frame.mY + frame.mHeight > list.mY + list.mHeight);
    EXPECT_FALSE(DrawWidget(*dialog->listFrame).empty());

    // A click on the last name, through the frame: the name is selected.
    const Point at = dialog->list->GetAbsolutePosition();
    // The click lands in the middle of the fourth row: 4 pixels of top margin, three rows above,
    // then half a row.
    const int row = dialog->list->itemHeight, cx = at.mX + dialog->list->width / 2, cy = at.mY + 4 + 3 * row + row / 2;
    app->Manager().MouseMove(cx, cy);
    app->Manager().MouseDown(cx, cy, 1);
    app->Manager().MouseUp(cx, cy, 1);
    EXPECT_EQ(dialog->list->selectIndex, 3);
}

TEST_F(PlayerChoiceTest, WithNobodyCurrentTheNewPlayerLineIsSelectedAndChoosingItKeepsNobody)
{
    app->currentPlayer = -1;
    Open();
    EXPECT_EQ(dialog->list->selectIndex, 0);
    app->Click(dialog->chooseButton.get());
    EXPECT_EQ(app->currentPlayer, -1);
    dialog->closing = false;
    // An index below -1 must also map to nobody, not to a player index.
    dialog->list->selectIndex = -5; // never below -1 as the current player
    dialog->Choose();
    EXPECT_EQ(app->currentPlayer, -1);
}

TEST_F(PlayerChoiceTest, NewPlayersAreSelectedButNotCurrentAndTheEighthIsRefused)
{
    Open();
    app->respond = TypeAnswer(*app, "Dan");
    dialog->ListClicked(ChPlayerDialog::kListId, 0, -1); // a right click on the new-player line too
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Ben", "Cid", "Dan"}));
    EXPECT_EQ(dialog->list->selectIndex, 4);
    EXPECT_EQ(app->currentPlayer, 1);
    EXPECT_NE(PlayersFile().find("Dan"), std::string::npos);

    // A name already taken is refused with a player message, and no player is added.
    app->respond = TypeAnswer(*app, "Ben");
    dialog->ListClicked(ChPlayerDialog::kListId, 0, 1);
    EXPECT_EQ(app->players.size(), 4u);
    ASSERT_NE(app->GetDialog(DIALOG_PLAYER_MESSAGE), nullptr);
    EXPECT_EQ(app->GetDialog(DIALOG_PLAYER_MESSAGE)->header, "text19");

    // Three more names bring the count to seven while the message about "Ben" is still open.
    for (const char* name : {"Eve", "Fay", "Gus"})
    {
        app->respond = TypeAnswer(*app, name);
        dialog->ListClicked(ChPlayerDialog::kListId, 0, 1);
    }
    EXPECT_EQ(app->players.size(), 7u);
    app->waitedIds.clear();
    // Once the message is closed, an eighth player is refused with a message that is not waited
    // for, so waitedIds stays empty.
    app->CloseDialog(DIALOG_PLAYER_MESSAGE);
    dialog->ListClicked(ChPlayerDialog::kListId, 0, 1);
    EXPECT_EQ(app->players.size(), 7u);
    EXPECT_TRUE(app->waitedIds.empty());
    EXPECT_EQ(app->GetDialog(DIALOG_PLAYER_MESSAGE)->header, "text16");
}

TEST_F(PlayerChoiceTest, RenameRefusesTakenNamesAndMovesOnlyTheSavesThatExist)
{
    Open();
    dialog->list->SetSelect(1);
    app->respond = TypeAnswer(*app, "Ann"); // its own name counts as taken
    app->Click(dialog->renameButton.get());
    EXPECT_EQ(Names()[0], "Ann");
    ASSERT_NE(app->GetDialog(DIALOG_PLAYER_MESSAGE), nullptr);
    EXPECT_EQ(app->GetDialog(DIALOG_PLAYER_MESSAGE)->header, "text8");

    // Only Ann2.sav exists: the rename moves it to Anna2.sav with its content and creates no
    // Anna1.sav for the missing Ann1.sav.
    MakeSave("Ann2.sav", "second");
    app->respond = TypeAnswer(*app, "Anna");
    const std::string before = PlayersFile();
    dialog->Rename();
    EXPECT_EQ(Names()[0], "Anna");
    EXPECT_EQ(Lines()[1], "Anna");
    EXPECT_FALSE(Exists(Saves() + "Ann2.sav"));
    EXPECT_EQ(ReadFile(Saves() + "Anna2.sav"), "second");
    EXPECT_FALSE(Exists(Saves() + "Anna1.sav"));
    EXPECT_EQ(PlayersFile(), before); // saved when the choice is made, not here

    // The new-player line cannot be renamed.
    dialog->list->SetSelect(0);
    // Rename on the new-player line opens no dialog at all.
    app->waitedIds.clear();
    dialog->Rename();
    EXPECT_TRUE(app->waitedIds.empty());
}

TEST_F(PlayerChoiceTest, RenamingPastAPipeOrAFolderInASavesPlaceNeitherHangsNorMovesThem)
{
    Open();
    // Opening a pipe to read it would wait for a writer that never comes.
    std::filesystem::create_directories(Saves() + "Ann2.sav");
    // mkfifo through the shell makes a named pipe at Ann1.sav, beside a folder at Ann2.sav; the
    // rename must return, change the name, and leave both in place with no Anna files.
    ASSERT_EQ(std::system(("mkfifo '" + Saves() + "Ann1.sav'").c_str()), 0);
    dialog->list->SetSelect(1);
    app->respond = TypeAnswer(*app, "Anna");
    dialog->Rename();
    EXPECT_EQ(Names()[0], "Anna");
    EXPECT_TRUE(std::filesystem::is_fifo(Saves() + "Ann1.sav"));
    EXPECT_TRUE(std::filesystem::is_directory(Saves() + "Ann2.sav"));
    EXPECT_FALSE(Exists(Saves() + "Anna1.sav"));
    EXPECT_FALSE(Exists(Saves() + "Anna2.sav"));
}

TEST_F(PlayerChoiceTest, DeletingKeepsTheSamePlayerCurrentAndTheSelectionInTheList)
{
    Open();
    // Both of Ann's saves are removed with her.
    MakeSave("Ann1.sav", "x");
    MakeSave("Ann2.sav", "y");
    dialog->list->SetSelect(1);
    std::vector<std::string> asked;
    // Each question's text is recorded, its yes label checked and YES answered.
    app->respond = [&](Dialog* d)
    {
        asked.push_back(d->lines);
        EXPECT_EQ(d->yesButton->label, "text14");
        return DIALOG_BUTTON_YES;
    };
    app->Click(dialog->deleteButton.get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ben", "Cid"}));
    // Removing Ann, who came before Ben, moves Ben to index 0, and currentPlayer follows so he
    // stays current.
    EXPECT_EQ(app->currentPlayer, 0); // still Ben
    EXPECT_FALSE(Exists(Saves() + "Ann1.sav"));
    EXPECT_FALSE(Exists(Saves() + "Ann2.sav"));

    // Deleting the last line leaves the selection on the new last line, 1.
    dialog->list->SetSelect(2); // the last line
    dialog->Delete();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ben"}));
    EXPECT_EQ(dialog->list->selectIndex, 1);
    EXPECT_EQ(app->currentPlayer, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"text13 Ann?", "text13 Cid?"}));

    // The only player stays, with a message that is not waited for.
    app->waitedIds.clear();
    // With a single player left Delete removes nobody and shows DIALOG_ONLY_PLAYER without waiting
    // for it.
    dialog->Delete();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ben"}));
    EXPECT_TRUE(app->waitedIds.empty());
    ASSERT_NE(app->GetDialog(DIALOG_ONLY_PLAYER), nullptr);
    EXPECT_EQ(app->GetDialog(DIALOG_ONLY_PLAYER)->lines, "text12");
}

TEST_F(PlayerChoiceTest, DeletingTheCurrentFirstPlayerLeavesNobodyAndNoKeepsEverything)
{
    app->currentPlayer = 0;
    Open();
    dialog->list->SetSelect(1);
    // The default responder answers No here, so all three players remain.
    dialog->Delete(); // answered No
    EXPECT_EQ(app->players.size(), 3u);
    app->respond = [](Dialog*) { return DIALOG_BUTTON_YES; };
    dialog->Delete();
    // Deleting the current player leaves nobody current.
    EXPECT_EQ(app->currentPlayer, -1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ben", "Cid"}));
}

TEST_F(PlayerChoiceTest, NamesThatLeaveTheSavesFolderTouchNoFiles)
{
    std::filesystem::create_directories(app->dataFolder);
    // x1.sav sits in the data folder, one level above saves/, where the name "../x" with number 1
    // would point.
    std::ofstream(app->dataFolder + "x1.sav") << "outside";
    app->players[2]->name = "../x";
    Open();
    dialog->list->SetSelect(3);
    app->respond = [](Dialog*) { return DIALOG_BUTTON_YES; };
    // The player named "../x" still leaves the list, while the file outside saves/ keeps its
    // content.
    dialog->Delete();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Ben"}));
    EXPECT_EQ(ReadFile(app->dataFolder + "x1.sav"), "outside");
    // IsSafeSaveName refuses slashes, backslashes, a colon and two dots anywhere in a name, and
    // accepts plain names with single dots and spaces.
    for (const char* name : {"a/b", "a\\b", "c:d", "..", "x..y"}) EXPECT_FALSE(IsSafeSaveName(name)) << name;
    for (const char* name : {"Ann", "J. Doe", "a b"}) EXPECT_TRUE(IsSafeSaveName(name)) << name;
}
