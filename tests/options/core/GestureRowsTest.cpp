/*
 * Exercises the editing of mouse gestures: a table of six fixed button rows followed by gesture
 * rows, and a text being composed from the directions U, D, L and R. MakeRows builds the same
 * starting table for each case, Apply replays user actions on it, and Shown gives the rows in a
 * form that can be compared. CGestureLetters changes only how directions are displayed, so the
 * tests compare the displayed text and the stored gesture separately. The later tests use
 * double-byte characters, where a trail byte may look like a direction and has to be skipped.
 */
#include "options/core/GestureRows.h"

#include "pages/core/MouseGestures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GBK: a lead byte is 0x81..0xFE; its trail byte may be any of U D L R.
bool IsGbkLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// Given as bytes, so the encoding of the source doesn't matter. Each is one character of two
// bytes.
const char kUp[] = "\xC9\xCF";    // GBK for up
const char kDown[] = "\xCF\xC2";  // down
const char kLeft[] = "\xD7\xF3";  // left
const char kRight[] = "\xD3\xD2"; // right

// Six fixed rows with commands 1..6 and the gestures RD 100 and UL 200.
CGestureRows MakeRows(LngLeadByteTest pfnIsLeadByte = nullptr)
{
    CGestureRows rows(pfnIsLeadByte);
    const char* const names[] = {"Left Click", "Left Double Click", "Middle Click",
                                 "Right Click", "Left-Right Click", "Right-Left Click"};
    // The fixed rows take the indices 0 to 5, so in the cases below "RD" is row 6, "UL" is row 7
    // and the next gesture added is row 8.
    for (int i = 0; i < kGestureFixedRowCount; i++)
        rows.AddFixed(names[i], (UINT)i + 1, ("cmd" + std::to_string(i + 1)).c_str());
    rows.AddGesture("RD", 100, "Close");
    rows.AddGesture("UL", 200, "Back");
    return rows;
}

// One user action on the page.
struct Op {
    enum Kind { Select, New, Dir, Back, Insert, Delete, Move } kind;
    // One int serves four kinds of action. A letter is widened to int here and cast back to char
    // in Apply; New, Back and Delete leave it 0.
    int n = 0;   // the row, the command, the step or the letter
};
Op Sel(int nRow) { return {Op::Select, nRow}; }
Op Letter(char ch) { return {Op::Dir, ch}; }
Op Ins(int nCommand) { return {Op::Insert, nCommand}; }
Op Mv(int nStep) { return {Op::Move, nStep}; }
const Op kNew{Op::New};
const Op kBack{Op::Back};
const Op kDelete{Op::Delete};

void Apply(CGestureRows& rows, const std::vector<Op>& ops)
{
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::Select: rows.Select(op.n); break;
        case Op::New: rows.New(); break;
        case Op::Dir: rows.AppendDirection((char)op.n); break;
        case Op::Back: rows.Backspace(); break;
        // The command text is derived from the number, so Ins(33) on a fixed row must show up as
        // "33 cmd33".
        case Op::Insert: rows.Insert((UINT)op.n, ("cmd" + std::to_string(op.n)).c_str()); break;
        // The text passed is what a fixed row shows once it is reset to command 0; a gesture row
        // is removed instead.
        case Op::Delete: rows.Delete("None"); break;
        case Op::Move: rows.Move(op.n); break;
        }
    }
}

// The gesture rows as "letters=command", ">" before the selected one; the
// fixed rows only where they differ from their filled command.
std::vector<std::string> Shown(const CGestureRows& rows)
{
    std::vector<std::string> shown;
    for (int i = 0; i < rows.GetCount(); i++) {
        const GestureRow& r = rows.Row(i);
        std::string mark = i == rows.GetSelected() ? ">" : "";
        if (CGestureRows::IsFixedRow(i)) {
            // A selected fixed row is listed even with its own command, as otherwise the ">" would
            // be lost. An untouched, unselected one is left out to keep the expected lists short.
            if (r.nCommand != (UINT)i + 1 || i == rows.GetSelected())
                shown.push_back(mark + (LPCTSTR)r.strName + "=" + std::to_string(r.nCommand) + " " +
                                (LPCTSTR)r.strCommandText);
            continue;
        }
        shown.push_back(mark + (LPCTSTR)r.strGesture + "=" + std::to_string(r.nCommand));
    }
    return shown;
}

TEST(GestureRowsTest, EditingSequences)
{
    // Composing and selecting are separate states. New empties the edit but leaves the selection,
    // so in the last case Delete still removes row 6, after which "UL" moves into its place and
    // fills the edit. Insert goes by the composed letters: an exact match gets the new command,
    // anything else is appended and selected.
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::string edit;                // the edit's text afterwards
        std::vector<std::string> rows;   // as Shown gives them
    } const cases[] = {
        {"a repeated letter is added once", {kNew, Letter('U'), Letter('U')}, "U", {"RD=100", "UL=200"}},
        {"a letter may come back after another", {kNew, Letter('U'), Letter('D'), Letter('U')}, "UDU",
         {"RD=100", "UL=200"}},
        {"a ninth direction is refused",
         {kNew, Letter('U'), Letter('D'), Letter('U'), Letter('D'), Letter('U'), Letter('D'), Letter('U'),
          Letter('D'), Letter('L')},
         "UDUDUDUD", {"RD=100", "UL=200"}},
        {"anything but U D L R is no direction", {kNew, Letter('u'), Letter('X'), Letter('R')}, "R",
         {"RD=100", "UL=200"}},
        {"no letters while a fixed row is selected", {Sel(0), Letter('U'), kBack}, "Left Click",
         {">Left Click=1 cmd1", "RD=100", "UL=200"}},
        {"New allows letters again after a fixed row", {Sel(0), kNew, Letter('U')}, "U",
         {">Left Click=1 cmd1", "RD=100", "UL=200"}},
        {"letters are allowed before anything is selected", {Letter('L'), Letter('R')}, "LR", {"RD=100", "UL=200"}},
        {"X takes the last direction away", {kNew, Letter('U'), Letter('D'), Letter('L'), kBack}, "UD",
         {"RD=100", "UL=200"}},
        {"X on nothing does nothing", {kNew, kBack, Letter('D')}, "D", {"RD=100", "UL=200"}},
        {"a selected gesture shows its letters and can be extended",
         {Sel(7), Letter('D')}, "ULD", {"RD=100", ">UL=200"}},
        {"insert of an existing gesture replaces its command", {kNew, Letter('R'), Letter('D'), Ins(300)}, "RD",
         {">RD=300", "UL=200"}},
        {"insert of a new gesture appends it selected", {kNew, Letter('L'), Ins(400)}, "L",
         {"RD=100", "UL=200", ">L=400"}},
        {"comparing is exact: a longer gesture is new", {Sel(6), Letter('L'), Ins(500)}, "RDL",
         {"RD=100", "UL=200", ">RDL=500"}},
        {"insert with nothing composed does nothing", {kNew, Ins(300)}, "", {"RD=100", "UL=200"}},
        {"insert on a fixed row binds its button", {Sel(2), Ins(33)}, "Middle Click",
         {">Middle Click=33 cmd33", "RD=100", "UL=200"}},
        {"delete of Middle Click resets it to None and keeps the row", {Sel(2), kDelete}, "Middle Click",
         {">Middle Click=0 None", "RD=100", "UL=200"}},
        {"delete of a gesture selects the row taking its place", {Sel(6), kDelete}, "UL", {">UL=200"}},
        {"delete of the last gesture leaves no selection", {Sel(7), kDelete}, "", {"RD=100"}},
        {"delete without a selection does nothing", {kDelete}, "", {"RD=100", "UL=200"}},
        {"a gesture moves down and stays selected", {Sel(6), Mv(1)}, "RD", {"UL=200", ">RD=100"}},
        {"a gesture moves up and stays selected", {Sel(7), Mv(-1)}, "UL", {">UL=200", "RD=100"}},
        {"the first gesture never moves into the fixed rows", {Sel(6), Mv(-1)}, "RD", {">RD=100", "UL=200"}},
        {"the last gesture does not move past the end", {Sel(7), Mv(1)}, "UL", {"RD=100", ">UL=200"}},
        {"a fixed row does not move", {Sel(5), Mv(1)}, "Right-Left Click",
         {">Right-Left Click=6 cmd6", "RD=100", "UL=200"}},
        {"New keeps the selection for Delete", {Sel(6), kNew, kDelete}, "UL", {">UL=200"}},
    };
    for (const Case& c : cases) {
        CGestureRows rows = MakeRows();
        Apply(rows, c.ops);
        // Default letters show each direction as itself, so the expected text can be written in U,
        // D, L and R.
        EXPECT_EQ(c.edit, std::string(rows.EditText(CGestureLetters()))) << c.name;
        EXPECT_EQ(c.rows, Shown(rows)) << c.name;
    }
}

TEST(GestureRowsTest, OkTakesTheGesturesInRowOrderAndTheFixedCommands)
{
    CGestureRows rows = MakeRows();
    // "UL" moves above "RD", and "LR" is composed and appended with command 7. Then fixed row 1 is
    // bound to command 0 and fixed row 4 to 55.
    Apply(rows, {Sel(7), Mv(-1), kNew, Letter('L'), Letter('R'), Ins(7), Sel(1), Ins(0), Sel(4), Ins(55)});
    CMouseGestureList table;
    table.Add("DD", 1);  // what the table held is replaced
    // The entry "DD" must be gone afterwards: three gestures are expected, not four. The fixed
    // rows don't go into this table but are fetched by GetFixedCommands.
    rows.FillTable(table);
    ASSERT_EQ(3, table.GetCount());
    const char* const letters[] = {"UL", "RD", "LR"};
    const UINT commands[] = {200, 100, 7};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(std::string(letters[i]), std::string(table.GetAt(i)->strGesture)) << i;
        EXPECT_EQ(commands[i], table.GetAt(i)->nCommand) << i;
    }
    UINT fixed[kGestureFixedRowCount] = {};
    rows.GetFixedCommands(fixed);
    const UINT want[kGestureFixedRowCount] = {1, 0, 3, 4, 55, 6};
    for (int i = 0; i < kGestureFixedRowCount; i++)
        EXPECT_EQ(want[i], fixed[i]) << i;
}

// The four translations are used together or not at all: one empty or repeated entry brings back
// U, D, L and R for all of them. Length doesn't matter, so whole words are accepted, and so are
// letters that merely swap places, since they are still distinct.
TEST(GestureRowsTest, LettersAreTheTranslationOnlyWhenAllFourAreThereAndDistinct)
{
    struct Case {
        const char* name;
        const char* translated[4];
        const char* shownUDLR;
    } const cases[] = {
        {"double-byte letters", {kUp, kDown, kLeft, kRight},
         "\xC9\xCF\xCF\xC2\xD7\xF3\xD3\xD2"},
        {"letters that swap U and D and L and R", {"D", "U", "R", "L"}, "DURL"},
        {"two letters the same", {"A", "B", "A", "C"}, "UDLR"},
        {"two double-byte letters the same", {kUp, kUp, kLeft, kRight}, "UDLR"},
        {"one letter empty", {"A", "", "C", "E"}, "UDLR"},
        {"all empty", {"", "", "", ""}, "UDLR"},
        {"words", {"Up ", "Down ", "Left ", "Right "}, "Up Down Left Right "},
    };
    for (const Case& c : cases) {
        CString translated[4];
        for (int i = 0; i < 4; i++)
            translated[i] = c.translated[i];
        // The lead byte test lets Show step over double-byte characters as units.
        CGestureLetters letters(translated, IsGbkLeadByte);
        EXPECT_EQ(std::string(c.shownUDLR), std::string(letters.Show("UDLR"))) << c.name;
    }
}

TEST(GestureRowsTest, CoincidingLettersNeverChangeTheStoredGesture)
{
    // U shown as "D" and D as "U": the user reads "DU" for the stored "UD",
    // and OK stores "UD" again.
    CString swapped[4] = {"D", "U", "L", "R"};
    CGestureLetters letters(swapped, nullptr);
    CGestureRows rows = MakeRows();
    rows.AddGesture("UD", 300, "Reload");
    Apply(rows, {Sel(8)});
    EXPECT_EQ("DU", std::string(rows.EditText(letters)));
    // The L is added and taken away again, so the composed text is back to the stored "UD". Insert
    // then finds row 8 and changes its command. Had it used the displayed "DU", it would have
    // appended a fourth gesture.
    Apply(rows, {Letter('L'), kBack, Ins(301)});
    CMouseGestureList table;
    rows.FillTable(table);
    ASSERT_EQ(3, table.GetCount());
    EXPECT_EQ("UD", std::string(table.GetAt(2)->strGesture));
    EXPECT_EQ(301u, table.GetAt(2)->nCommand);
}

TEST(GestureRowsTest, DoubleByteLettersCountAsOneDirectionEach)
{
    CString gbk[4] = {kUp, kDown, kLeft, kRight};
    CGestureLetters letters(gbk, IsGbkLeadByte);
    CGestureRows rows = MakeRows(IsGbkLeadByte);
    Apply(rows, {kNew});
    // Nine directions are sent, and the final L must be refused. The limit of eight counts
    // directions, not the 16 bytes they take up when shown.
    for (char ch : std::string("UDUDUDUDL"))
        rows.AppendDirection(ch);
    EXPECT_EQ("UDUDUDUD", std::string(rows.GetComposed()));
    EXPECT_EQ(16, rows.EditText(letters).GetLength()) << "eight letters of two bytes each";
    // Two steps back leave "UDUDUD", and R makes it "UDUDUDR". The row is new, so it is appended
    // and selected, which is why GetSelected finds it below.
    Apply(rows, {kBack, kBack, Letter('R'), Ins(9)});
    EXPECT_EQ("UDUDUDR", std::string(rows.Row(rows.GetSelected()).strGesture));
    EXPECT_EQ(std::string(kUp) + kDown + kUp + kDown + kUp + kDown + kRight, std::string(rows.EditText(letters)));
}

TEST(GestureRowsTest, AHandEditedEntryIsWalkedByCharactersAndKeptAsStored)
{
    // A stored entry holding double-byte characters whose trail bytes are
    // 'U' and 'D': those bytes are no directions.
    const char kOddU[] = "\x81U";
    // The literal is split because D is a hexadecimal digit: written together, the escape would
    // take it in as part of the number. U is no such digit, so the line above needs no split.
    const char kOddD[] = "\x82" "D";
    CString stored = CString(kOddU) + kOddD + kOddU + kOddD + "U";
    CString gbk[4] = {kUp, kDown, kLeft, kRight};
    CGestureLetters letters(gbk, IsGbkLeadByte);
    // Only the single "U" at the end is a direction and gets translated; the four double-byte
    // characters before it pass through unchanged.
    EXPECT_EQ(std::string(kOddU) + kOddD + kOddU + kOddD + kUp, std::string(letters.Show(stored)));

    CGestureRows rows = MakeRows(IsGbkLeadByte);
    rows.AddGesture(CString(kOddU) + kOddD, 7, "Odd");
    // The selected entry ends in the byte 'D', but that is half of a character. The D added here
    // is therefore not a repeat of the last direction and must be accepted.
    Apply(rows, {Sel(8), Letter('D'), Letter('U')});
    EXPECT_EQ(std::string(kOddU) + kOddD + "DU", std::string(rows.GetComposed()))
        << "D follows a character ending in a 'D' byte";
    // The first two steps remove the U and the D that were added, and the third removes both bytes
    // of the second odd character.
    Apply(rows, {kBack, kBack, kBack});
    EXPECT_EQ(std::string(kOddU), std::string(rows.GetComposed())) << "X takes the whole character";
    // Two characters (four bytes) leave room for six directions.
    Apply(rows, {Sel(8), Letter('U'), Letter('D'), Letter('U'), Letter('D'), Letter('U'), Letter('D'), Letter('U')});
    // Selecting row 8 again reloaded the whole entry. Its two characters count towards the limit
    // of eight, so six of the seven letters fit and the last U is refused.
    EXPECT_EQ(std::string(kOddU) + kOddD + "UDUDUD", std::string(rows.GetComposed()));

    CMouseGestureList table;
    rows.FillTable(table);
    // All the changes were made to the composed text, and no Insert followed, so the row still
    // holds the entry it was given.
    EXPECT_EQ(std::string(kOddU) + kOddD, std::string(table.GetAt(2)->strGesture)) << "kept as read";
}

} // namespace
