/*
 * Puts a list of texts with check marks and one selected row through sequences of user actions and
 * compares what is left. Make fills a CDeleteList, the loop in OperationSequences replays a case's
 * Op values through the list's methods, and Shown turns the result into strings, so that one
 * comparison covers texts, order, check marks and selection. Each case starts from a new list, so
 * no case depends on another. Two further tests cover the values the buttons return and the texts
 * that are kept.
 */
#include "options/core/DeleteList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One user action: check a row, select a row, or one of the buttons.
struct Op {
    enum Kind { Check, Select, DeleteChecked, DeleteCurrent, DeleteAll, Edit } kind;
    // Read for Check and Select; an Edit still spells out a 0 here because the initialisers go by
    // position and its text comes third.
    int nRow = 0;
    const char* text = "";
};

// The rows as "text" or "text*" (checked), with ">" before the selected one.
std::vector<std::string> Shown(const CDeleteList& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); i++) {
        std::string row = (i == list.GetSelected() ? ">" : "") + std::string((LPCTSTR)list.Row(i).strText);
        if (list.Row(i).bChecked)
            row += "*";
        rows.push_back(row);
    }
    return rows;
}

// Rows are added in the given order, so a text's position in the vector is the row number the
// operations use. The list starts with nothing checked and nothing selected.
CDeleteList Make(const std::vector<const char*>& texts)
{
    CDeleteList list;
    for (const char* text : texts)
        list.Add(text);
    return list;
}

TEST(DeleteListTest, OperationSequences)
{
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<std::string> rows;   // after the ops, from rows a b c d e
        // Compared with IsChanged() after the last operation. Moving the selection or editing a
        // row to the text it already has must leave it false.
        bool bChanged;
    } const cases[] = {
        {"nothing checked: delete selected removes nothing", {{Op::Select, 1}, {Op::DeleteChecked}},
         {"a", ">b", "c", "d", "e"}, false},
        {"checked rows go, neighbours and order stay",
         {{Op::Check, 0}, {Op::Check, 2}, {Op::Check, 4}, {Op::DeleteChecked}}, {"b", "d"}, true},
        {"the selection follows its row past removed rows",
         {{Op::Check, 0}, {Op::Check, 1}, {Op::Select, 3}, {Op::DeleteChecked}}, {"c", ">d", "e"}, true},
        {"a selected row that is removed leaves no selection",
         {{Op::Check, 2}, {Op::Select, 2}, {Op::DeleteChecked}}, {"a", "b", "d", "e"}, true},
        {"delete current selects the next row at the same index",
         {{Op::Select, 1}, {Op::DeleteCurrent}}, {"a", ">c", "d", "e"}, true},
        {"check marks of other rows survive delete current",
         {{Op::Check, 0}, {Op::Check, 3}, {Op::Select, 2}, {Op::DeleteCurrent}}, {"a*", "b", ">d*", "e"}, true},
        {"delete current on the last row leaves no row selected", {{Op::Select, 4}, {Op::DeleteCurrent}},
         {"a", "b", "c", "d"}, true},
        {"delete current twice walks down the list",
         {{Op::Select, 2}, {Op::DeleteCurrent}, {Op::DeleteCurrent}}, {"a", "b", ">e"}, true},
        {"delete current without a selection does nothing", {{Op::DeleteCurrent}}, {"a", "b", "c", "d", "e"},
         false},
        {"a selection out of range is none", {{Op::Select, 9}, {Op::DeleteCurrent}, {Op::Edit, 0, "x"}},
         {"a", "b", "c", "d", "e"}, false},
        {"delete all", {{Op::Check, 1}, {Op::Select, 3}, {Op::DeleteAll}}, {}, true},
        {"edit replaces the selected row's text only",
         {{Op::Check, 1}, {Op::Select, 1}, {Op::Edit, 0, "b2"}}, {"a", ">b2*", "c", "d", "e"}, true},
        {"an edit to the same text changes nothing", {{Op::Select, 0}, {Op::Edit, 0, "a"}},
         {">a", "b", "c", "d", "e"}, false},
        {"edit without a selection does nothing", {{Op::Edit, 0, "x"}}, {"a", "b", "c", "d", "e"}, false},
        {"unchecking before delete keeps the row",
         {{Op::Check, 1}, {Op::Check, 2}, {Op::Check, 1}, {Op::DeleteChecked}}, {"a", "b", "d", "e"}, true},
    };
    for (const Case& c : cases) {
        // The rows a to e have the indices 0 to 4, so Select 9 lies outside the list and must
        // count as no selection.
        CDeleteList list = Make({"a", "b", "c", "d", "e"});
        for (const Op& op : c.ops) {
            switch (op.kind) {
            case Op::Check:
                // Check toggles, as a click on the box would. In the last case row 1 is checked
                // and then unchecked, so DeleteChecked removes just row 2, "c".
                list.SetChecked(op.nRow, !list.Row(op.nRow).bChecked);
                break;
            case Op::Select:
                list.Select(op.nRow);
                break;
            case Op::DeleteChecked:
                list.DeleteChecked();
                break;
            case Op::DeleteCurrent:
                // The row after the deleted one moves up to the same index and becomes selected.
                // With row 2 selected, two calls remove "c" and then "d" and leave ">e".
                list.DeleteCurrent();
                break;
            case Op::DeleteAll:
                list.DeleteAll();
                break;
            case Op::Edit:
                list.EditCurrent(op.text);
                break;
            }
        }
        EXPECT_EQ(Shown(list), c.rows) << c.name;
        EXPECT_EQ(list.IsChanged(), c.bChanged) << c.name;
    }
}

// The same two calls return false without a selection and true with one. After the only row is
// deleted the selection is -1, so the last DeleteCurrent has nothing to work on again.
TEST(DeleteListTest, ButtonsReportWhetherTheyHadARowToWorkOn)
{
    CDeleteList list = Make({"only"});
    EXPECT_FALSE(list.DeleteCurrent());
    EXPECT_FALSE(list.EditCurrent("x"));
    list.Select(0);
    EXPECT_TRUE(list.EditCurrent("x"));
    EXPECT_TRUE(list.DeleteCurrent());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelected(), -1);
    EXPECT_FALSE(list.DeleteCurrent());
}

TEST(DeleteListTest, TextsToKeepAreWholeInOrderWithoutEmptyOnes)
{
    // 20 characters and 280 more make 300, so a text cut at some shorter fixed length would show
    // up in the last comparison.
    const std::string longUrl = "http://long.example/" + std::string(280, 'x');
    CDeleteList list = Make({"http://one.example/", longUrl.c_str(), "", "keyword"});
    // Row 3, "keyword", is emptied by an edit, while row 2 was added empty. Both must be left out,
    // which leaves two of the four rows.
    list.Select(3);
    list.EditCurrent("");
    std::vector<CString> texts = list.TextsToKeep();
    // An ASSERT, because the lines below index both elements and must not run with fewer.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0], "http://one.example/");
    EXPECT_EQ(std::string((LPCTSTR)texts[1]), longUrl);
}

} // namespace
