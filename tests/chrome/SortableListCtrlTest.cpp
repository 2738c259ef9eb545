// The sortable list on a hidden report list view: header clicks as the
// mouse gives them, and rows told apart by their item data.
#include "chrome/SortableListCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts what reaches the list while it sorts: the comparisons may not ask it.
class CWatchedList : public CSortableListCtrl {
public:
    int nSorts = 0;
    int nMessagesWhileSorting = 0;

protected:
    // The base class sorts inside the call for LVM_SORTITEMS, so a message that comes in with
    // m_bSorting set was sent while rows were being compared. The flag goes up after the counting
    // test, so the sort message does not count itself.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_bSorting)
            nMessagesWhileSorting++;
        if (message != LVM_SORTITEMS)
            return CSortableListCtrl::WindowProc(message, wParam, lParam);
        nSorts++;
        m_bSorting = true;
        LRESULT lResult = CSortableListCtrl::WindowProc(message, wParam, lParam);
        m_bSorting = false;
        return lResult;
    }

private:
    bool m_bSorting = false;
};

class SortableListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "list parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                    nullptr));
        // The list has WS_VISIBLE but its parent has not, so nothing shows on screen; the header
        // still lays out its items and takes clicks.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 380, 260), &parent, 1040));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Address", LVCFMT_LEFT, 200);
    }
    void TearDown() override { parent.DestroyWindow(); }

    void AddRows(const std::vector<std::pair<const char*, const char*>>& rows)
    {
        for (const auto& row : rows) {
            int n = list.InsertItem(list.GetItemCount(), row.first);
            list.SetItemText(n, 1, row.second);
        }
        // Gives each row its index as item data. Without it the rows would share the value 0 of a
        // fresh item and compare as one and the same row.
        list.RenumberItemData();
    }

    // A left click on the header item of the column, as the mouse sends it.
    void ClickHeader(int nColumn)
    {
        HWND hHeader = (HWND)list.SendMessage(LVM_GETHEADER);
        ASSERT_NE(hHeader, nullptr);
        RECT rc = {};
        ASSERT_TRUE(::SendMessageA(hHeader, HDM_GETITEMRECT, (WPARAM)nColumn, (LPARAM)&rc));
        // The middle of the item keeps clear of the dividers, where a press starts a resize and
        // not a click. Column 0 is 120 wide, so x is 60.
        LPARAM pt = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        ::SendMessageA(hHeader, WM_LBUTTONDOWN, MK_LBUTTON, pt);
        ::SendMessageA(hHeader, WM_LBUTTONUP, 0, pt);
    }

    std::vector<std::string> Column(int nColumn)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetItemCount(); i++)
            texts.push_back((LPCTSTR)list.GetItemText(i, nColumn));
        return texts;
    }

    CWnd parent;
    CWatchedList list;
};

TEST_F(SortableListCtrlTest, HeaderClicksSortAscendingThenDescendingAndAnotherColumnAscending)
{
    AddRows({{"delta", "http://d/"}, {"Alpha", "http://c/"}, {"charlie", "http://a/"}, {"BRAVO", "http://b/"}});
    typedef std::vector<std::string> Texts;

    ClickHeader(0);
    EXPECT_EQ(list.nSorts, 1) << "the header click reached the list";
    EXPECT_EQ(Column(0), (Texts{"Alpha", "BRAVO", "charlie", "delta"})) << "first click: ascending, case ignored";
    ClickHeader(0);
    EXPECT_EQ(Column(0), (Texts{"delta", "charlie", "BRAVO", "Alpha"})) << "same header again: descending";
    ClickHeader(1);
    EXPECT_EQ(Column(1), (Texts{"http://a/", "http://b/", "http://c/", "http://d/"})) << "another header: ascending";
    // The addresses a, b, c, d belong to charlie, BRAVO, Alpha and delta, so this order of names
    // shows that the texts moved with their row.
    EXPECT_EQ(Column(0), (Texts{"charlie", "BRAVO", "Alpha", "delta"})) << "rows move whole";
    ClickHeader(0);
    EXPECT_EQ(Column(0), (Texts{"Alpha", "BRAVO", "charlie", "delta"})) << "back to the first column: ascending";
    EXPECT_EQ(list.nMessagesWhileSorting, 0) << "the comparisons never asked the list";
}

TEST_F(SortableListCtrlTest, LongTextsAreComparedWhole)
{
    // They differ only after the first 300 characters, in both columns.
    std::string head(300, 'x');
    // Each text is 301 characters long. A comparison that stopped at 300 would find all three
    // equal.
    std::string b = head + "b", c = head + "c", a = head + "a";
    // The columns hold the three texts in different orders, so the two sorts need different row
    // orders: by name the row named a comes first, by address the row named c.
    AddRows({{b.c_str(), c.c_str()}, {c.c_str(), a.c_str()}, {a.c_str(), b.c_str()}});
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{a, b, c}));
    ClickHeader(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{a, b, c}));
}

TEST_F(SortableListCtrlTest, RowsSharingItemDataSortByTheFirstOnesTextUntilRenumbered)
{
    AddRows({{"m", ""}, {"a", ""}, {"k", ""}});
    list.SetItemData(1, 0);  // "a" shares "m"'s value and sorts as "m"
    EXPECT_EQ(list.FindItemByData(0), 0) << "the first row with the value";
    EXPECT_EQ(list.FindItemByData(2), 2);
    EXPECT_EQ(list.FindItemByData(1), -1);

    ClickHeader(0);
    std::vector<std::string> order = Column(0);
    ASSERT_EQ(order.size(), 3u);
    // The keys are "m", "m" and "k", so k comes first; the tie between the other two is left
    // unchecked.
    EXPECT_EQ(order[0], "k") << "both rows of value 0 compare as \"m\"";
    EXPECT_EQ(list.nMessagesWhileSorting, 0);

    list.RenumberItemData();
    for (int i = 0; i < list.GetItemCount(); i++)
        EXPECT_EQ(list.GetItemData(i), (DWORD_PTR)i);
    // Column 0 was the last one clicked, so a click on it now would sort descending. Going through
    // column 1 first makes the next click ascending again.
    ClickHeader(1);
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "k", "m"})) << "each row by its own text";
}

} // namespace
