// The list view, tree view and tab control wrappers, each through one real
// control in a hidden parent and checked by what the control reports back.
#include "win/ImageList.h"
#include "win/ListCtrl.h"
#include "win/TabCtrl.h"
#include "win/TreeCtrl.h"

#include "framework/win/ControlTestSupport.h"
#include "framework/win/ControlsTestRes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using controltest::CMemoryCanvas;
using controltest::ControlTest;
using controltest::kMagenta;
using controltest::LongText;

namespace {

const DWORD kChild = WS_CHILD | WS_VISIBLE;

std::string WindowText(HWND hWnd)
{
    char sz[512] = "";
    ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return sz;
}

typedef ControlTest<> ListCtrlTest;

// ---- list view ----------------------------------------------------------------

// The sort order: the item data ascending, or descending when dwData is 1.
int CALLBACK CompareByData(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    // Compared rather than subtracted: LPARAM is wider than int on 64-bit Windows, so a difference
    // cut to int could lose its sign. Equal data gives 0 in both directions.
    int n = lParam1 < lParam2 ? -1 : lParam1 > lParam2 ? 1 : 0;
    return lParamSort == 1 ? -n : n;
}

std::vector<std::string> ItemTexts(const CListCtrl& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); i++)
        texts.push_back((LPCTSTR)list.GetItemText(i, 0));
    return texts;
}

std::vector<int> SelectedItems(const CListCtrl& list)
{
    std::vector<int> items;
    // A null position means no more items and ends the loop, so an empty selection gives an empty
    // vector. GetNextSelectedItem returns the current index and moves pos on.
    POSITION pos = list.GetFirstSelectedItemPosition();
    while (pos)
        items.push_back(list.GetNextSelectedItem(pos));
    return items;
}

} // namespace

TEST_F(ListCtrlTest, ColumnsAndStyles)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(kChild | LVS_REPORT, ChildRect(), &m_parent, 100));
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), 0u);
    EXPECT_EQ(list.GetExtendedStyle(), (DWORD)(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    // SetExtendedStyle returns the styles it replaces. Passing LVS_EX_FULLROWSELECT alone drops
    // the grid lines, as no mask limits the change.
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), (DWORD)(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));

    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, "Size", LVCFMT_RIGHT, 60, 1), 1);
    EXPECT_EQ(list.InsertColumn(2, "Note"), 2);
    LVCOLUMN given = {};
    // There is no LVCF_FMT, so the alignment is left to the control and the table below marks it
    // -1. Subitem 7 differs from column index 3 to show that the two are separate.
    given.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    given.pszText = const_cast<LPSTR>("Given");
    given.cx = 45;
    given.iSubItem = 7;
    EXPECT_EQ(list.InsertColumn(3, &given), 3);

    struct ColumnCase {
        int nCol;
        const char* text;
        int fmt;   // -1: not checked
        int cx;    // -1: not checked
        int iSubItem;
    };
    const ColumnCase columns[] = {
        {0, "Name", LVCFMT_LEFT, 120, 0},
        {1, "Size", LVCFMT_RIGHT, 60, 1},
        {2, "Note", LVCFMT_LEFT, -1, 0},   // no LVCF_SUBITEM: the control's default
        {3, "Given", -1, 45, 7},
    };
    for (const ColumnCase& c : columns) {
        SCOPED_TRACE(c.text);
        char sz[32] = "";
        LVCOLUMN col = {};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = sz;
        col.cchTextMax = (int)sizeof(sz);
        ASSERT_TRUE(list.SendMessage(LVM_GETCOLUMN, (WPARAM)c.nCol, (LPARAM)&col));
        EXPECT_STREQ(sz, c.text);
        if (c.fmt != -1) {
            // The mask strips other flag bits that share fmt, so just the alignment is compared.
            EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, c.fmt);
        }
        if (c.cx != -1) {
            EXPECT_EQ(list.GetColumnWidth(c.nCol), c.cx);
        }
        if (c.nCol != 2) {
            EXPECT_EQ(col.iSubItem, c.iSubItem);
        }
    }
    EXPECT_TRUE(list.SetColumnWidth(2, 90));
    EXPECT_EQ(list.GetColumnWidth(2), 90);
    EXPECT_TRUE(list.DeleteColumn(2));
    EXPECT_EQ(list.GetColumnWidth(2), 45) << "the columns after it move up";

    // The setters have the same shape but are different methods, so each is wrapped in a lambda
    // that holds list by reference and is paired with the message that reads its colour back.
    const struct {
        const char* what;
        std::function<BOOL(COLORREF)> set;
        UINT nGet;
    } colours[] = {
        {"background", [&](COLORREF cr) { return list.SetBkColor(cr); }, LVM_GETBKCOLOR},
        {"text background", [&](COLORREF cr) { return list.SetTextBkColor(cr); }, LVM_GETTEXTBKCOLOR},
        {"text", [&](COLORREF cr) { return list.SetTextColor(cr); }, LVM_GETTEXTCOLOR},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.set(RGB(1, 2, 3)));
        EXPECT_EQ((COLORREF)list.SendMessage(c.nGet), RGB(1, 2, 3));
    }
}

TEST_F(ListCtrlTest, ItemsTextsDataAndSorting)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(kChild | LVS_REPORT, ChildRect(), &m_parent, 100));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Size", LVCFMT_LEFT, 60, 1);
    // Texts of 300 and 1000 characters make GetItemText cope with more than a short fixed buffer
    // holds. The different lengths also tell an item's text from a subitem's.
    const std::string strLong = LongText(300);
    const std::string strLonger = LongText(1000, 'a');

    EXPECT_EQ(list.InsertItem(0, "delta"), 0);
    EXPECT_EQ(list.InsertItem(1, "alpha", 1), 1);
    LVITEM item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = 2;
    item.pszText = const_cast<LPSTR>("charlie");
    item.iImage = 2;
    item.lParam = 3;
    EXPECT_EQ(list.InsertItem(&item), 2);
    EXPECT_EQ(list.InsertItem(99, strLong.c_str()), 3) << "an index past the end appends";
    ASSERT_EQ(list.GetItemCount(), 4);

    struct ItemCase {
        const char* name;
        int iImage;   // -1: none given
        DWORD_PTR dwData;
        std::string size;
    };
    // Listed in insertion order, so the row number is the item index. The data values 4, 1, 3, 2
    // do not follow that order, so a later sort has to move items.
    const ItemCase items[] = {
        {"delta", -1, 4, "4 KB"},
        {"alpha", 1, 1, strLonger},
        {"charlie", 2, 3, ""},
        {nullptr, -1, 2, "2 KB"},   // the long name
    };
    for (int i = 0; i < 4; i++) {
        // Item 2 got its data, 3, from LVIF_PARAM in the LVITEM. Leaving it out here makes the
        // read below test that path.
        if (i != 2) {
            EXPECT_TRUE(list.SetItemData(i, items[i].dwData));
        }
        if (!items[i].size.empty()) {
            EXPECT_TRUE(list.SetItemText(i, 1, items[i].size.c_str()));
        }
    }
    for (int i = 0; i < 4; i++) {
        const ItemCase& c = items[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string((LPCTSTR)list.GetItemText(i, 0)), c.name ? std::string(c.name) : strLong);
        EXPECT_EQ(std::string((LPCTSTR)list.GetItemText(i, 1)), c.size);
        EXPECT_EQ(list.GetItemData(i), c.dwData);
        if (c.iImage != -1) {
            LVITEM got = {};
            got.mask = LVIF_IMAGE;
            got.iItem = i;
            ASSERT_TRUE(list.SendMessage(LVM_GETITEM, 0, (LPARAM)&got));
            EXPECT_EQ(got.iImage, c.iImage);
        }
    }
    char buf[10];
    // The filling would reveal a missing terminator: with 10 bytes the call stores 9 characters
    // and a null, and returns 9.
    memset(buf, '#', sizeof(buf));
    EXPECT_EQ(list.GetItemText(3, 0, buf, (int)sizeof(buf)), 9);
    EXPECT_STREQ(buf, strLong.substr(0, 9).c_str()) << "the buffer form cuts and terminates";
    EXPECT_EQ(list.GetItemText(3, 0, buf, 0), 0);
    EXPECT_TRUE(list.GetItemText(9, 0).IsEmpty()) << "no item, no text";

    // On 64-bit the value needs more than 32 bits, and a cut would read back as 0x34567890. On
    // 32-bit it has the top bit set, where a sign slip could show.
    const DWORD_PTR dwWide = sizeof(DWORD_PTR) > 4 ? (DWORD_PTR)0x1234567890ULL : (DWORD_PTR)0x87654321UL;
    EXPECT_TRUE(list.SetItemData(2, dwWide));
    EXPECT_EQ(list.GetItemData(2), dwWide);
    // Restores charlie's data, on which the sorts below depend.
    EXPECT_TRUE(list.SetItemData(2, 3));

    // By data 1, 2, 3, 4 the order is alpha, the long name, charlie, delta; passing 1 further down
    // reverses it.
    EXPECT_TRUE(list.SortItems(CompareByData, 0));
    EXPECT_EQ(ItemTexts(list), (std::vector<std::string>{"alpha", strLong, "charlie", "delta"}));
    EXPECT_EQ(std::string((LPCTSTR)list.GetItemText(0, 1)), strLonger) << "subitems move with their item";
    EXPECT_TRUE(list.SortItems(CompareByData, 1));
    EXPECT_EQ(ItemTexts(list), (std::vector<std::string>{"delta", "charlie", strLong, "alpha"}));

    struct FindCase {
        const char* what;
        UINT flags;
        const char* psz;
        LPARAM lParam;
        int nStart;
        int nExpected;
    };
    // The expected indexes rest on the descending sort just made: delta 0, charlie 1, the long
    // name 2, alpha 3. A start of -1 searches from the top; a start of 1 skips charlie itself, and
    // no other item matches.
    const FindCase finds[] = {
        {"string", LVFI_STRING, "charlie", 0, -1, 1},
        {"string, case ignored", LVFI_STRING, "ALPHA", 0, -1, 3},
        {"prefix", LVFI_STRING | LVFI_PARTIAL, "del", 0, -1, 0},
        {"not a prefix without LVFI_PARTIAL", LVFI_STRING, "del", 0, -1, -1},
        {"data", LVFI_PARAM, nullptr, 2, -1, 2},
        {"the start item is left out", LVFI_STRING, "charlie", 0, 1, -1},
    };
    for (const FindCase& c : finds) {
        SCOPED_TRACE(c.what);
        LVFINDINFO fi = {};
        fi.flags = c.flags;
        fi.psz = c.psz;
        fi.lParam = c.lParam;
        EXPECT_EQ(list.FindItem(&fi, c.nStart), c.nExpected);
    }

    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(ItemTexts(list), (std::vector<std::string>{"charlie", strLong, "alpha"}));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ListCtrlTest, SelectionChecksAndTheStateImageConvention)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(kChild | LVS_REPORT | LVS_SHOWSELALWAYS, ChildRect(), &m_parent, 100));
    // The checkbox style gives items state images, 1 for unchecked and 2 for checked. GetCheck
    // answers one less, hence 0 for the new items.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    for (int i = 0; i < 5; i++)
        list.InsertItem(i, ("item " + std::to_string(i)).c_str());

    EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
    EXPECT_TRUE(list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED)) << "item 0 must not read as no position";
    EXPECT_TRUE(list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_TRUE(list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(list.GetNextItem(0, LVNI_SELECTED), 3);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 3);
    EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED), (UINT)(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED), (UINT)LVIS_SELECTED) << "only the asked bits";
    // State 0 under mask LVIS_SELECTED clears that bit; the focus is outside the mask and so is
    // not touched.
    EXPECT_TRUE(list.SetItemState(-1, 0, LVIS_SELECTED));
    EXPECT_EQ(SelectedItems(list), std::vector<int>{}) << "-1 is every item";

    for (int i = 0; i < 5; i++)
        EXPECT_EQ(list.GetCheck(i), 0) << i;
    EXPECT_TRUE(list.SetCheck(2));
    EXPECT_TRUE(list.SetCheck(4, TRUE));
    EXPECT_TRUE(list.SetCheck(4, FALSE));
    std::vector<BOOL> checks;
    for (int i = 0; i < 5; i++)
        checks.push_back(list.GetCheck(i));
    EXPECT_EQ(checks, (std::vector<BOOL>{0, 0, 1, 0, 0}));
    EXPECT_EQ(list.GetItemState(2, LVIS_STATEIMAGEMASK), (UINT)INDEXTOSTATEIMAGEMASK(2));

    // A second control without the checkbox style. Its item has state image 0, meaning none, which
    // GetCheck reports as -1 to keep it apart from 0 for unchecked.
    CListCtrl plain;
    ASSERT_TRUE(plain.Create(kChild | LVS_REPORT, ChildRect(), &m_parent, 101));
    plain.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    plain.InsertItem(0, "no box");
    EXPECT_EQ(plain.GetCheck(0), -1) << "no state image";
}

TEST_F(ListCtrlTest, GeometryHitTestsImagesEditingAndDragImage)
{
    // Declared before list so that it is destroyed after the control that uses its images.
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    CListCtrl list;
    ASSERT_TRUE(list.Create(kChild | LVS_REPORT | LVS_EDITLABELS, ChildRect(300, 120), &m_parent, 100));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Size", LVCFMT_LEFT, 80, 1);
    // SetImageList returns the list it replaces, null the first time. GetImageList then gives back
    // the same object and not a new wrapper, since images is the permanent owner of the handle.
    EXPECT_EQ(list.SetImageList(&images, LVSIL_SMALL), nullptr);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &images);
    EXPECT_EQ(list.GetImageList(LVSIL_NORMAL), nullptr);
    // Forty rows overflow a control 120 pixels high, which the EnsureVisible step needs.
    for (int i = 0; i < 40; i++) {
        list.InsertItem(i, ("item " + std::to_string(i)).c_str(), i % 3);
        list.SetItemText(i, 1, "size");
    }

    CRect rcLabel, rcBounds, rcIcon;
    ASSERT_TRUE(list.GetItemRect(2, &rcLabel, LVIR_LABEL));
    ASSERT_TRUE(list.GetItemRect(2, &rcBounds, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(2, &rcIcon, LVIR_ICON));
    EXPECT_LT(rcIcon.left, rcLabel.left) << "the code picks the part";
    EXPECT_GE(rcBounds.Width(), rcLabel.Width());

    UINT flags = 0;
    EXPECT_EQ(list.HitTest(rcLabel.CenterPoint(), &flags), 2);
    EXPECT_TRUE(flags & LVHT_ONITEMLABEL);
    EXPECT_EQ(list.HitTest(rcIcon.CenterPoint(), &flags), 2);
    EXPECT_TRUE(flags & LVHT_ONITEMICON);
    LVHITTESTINFO hti = {};
    hti.pt = CPoint(rcLabel.left + 2, rcLabel.top + 2 + rcLabel.Height());   // the next row
    EXPECT_EQ(list.HitTest(&hti), 3);
    EXPECT_EQ(hti.iItem, 3);

    LVHITTESTINFO sub = {};
    // Column 0 is 120 pixels wide, so x 130 is 10 pixels into column 1; y stays in the row of item
    // 2.
    sub.pt = CPoint(120 + 10, rcLabel.CenterPoint().y);
    EXPECT_EQ(list.SubItemHitTest(&sub), 2);
    EXPECT_EQ(sub.iItem, 2);
    EXPECT_EQ(sub.iSubItem, 1);

    EXPECT_EQ(list.SendMessage(LVM_GETTOPINDEX), 0);
    EXPECT_TRUE(list.EnsureVisible(35, FALSE));
    LRESULT nTop = list.SendMessage(LVM_GETTOPINDEX);
    // The lower bound proves that the list scrolled, the upper that item 35 is not above the view.
    // The gap between them leaves room for different row heights.
    EXPECT_GT(nTop, 20);
    EXPECT_LE(nTop, 35);

    POINT pt = {-1, -1};
    CImageList* pDrag = list.CreateDragImage(nTop, &pt);
    ASSERT_NE(pDrag, nullptr);
    EXPECT_EQ(pDrag->GetImageCount(), 1);
    // Being in the permanent map shows that the object owns its handle. A temporary would be
    // absent there and would be freed with the temporary map, so deleting it would be wrong.
    EXPECT_EQ(CImageList::FromHandlePermanent(pDrag->m_hImageList), pDrag) << "the caller's to delete";
    delete pDrag;

    list.EnsureVisible(0, FALSE);
    CEdit* pEdit = list.EditLabel(0);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(WindowText(pEdit->m_hWnd), "item 0");
    CEdit* pAgain = list.GetEditControl();
    ASSERT_NE(pAgain, nullptr);
    // The window handles are compared, since the two calls may return different wrapper objects.
    EXPECT_EQ(pAgain->m_hWnd, pEdit->m_hWnd);
    // The edit is cancelled, so its window must be gone and the label must still read "item 0".
    list.SendMessage(LVM_CANCELEDITLABEL);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_EQ(std::string((LPCTSTR)list.GetItemText(0, 0)), "item 0");
}

// ---- tree view -------------------------------------------------------------------

namespace {

// The window the tree reports to: the tree sends TVN_GETDISPINFO to its parent for an item with
// callback text, and the handler here supplies answer and records which item was asked for.
class CTreeParent : public CWnd {
public:
    std::vector<HTREEITEM> asked;   // the items TVN_GETDISPINFO asked for
    std::string answer = "from the parent";

protected:
    afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMTVDISPINFO* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
        asked.push_back(pInfo->item.hItem);
        if (pInfo->item.mask & TVIF_TEXT)
            lstrcpynA(pInfo->item.pszText, answer.c_str(), pInfo->item.cchTextMax);
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};

const UINT kTreeID = 140;

BEGIN_MESSAGE_MAP(CTreeParent, CWnd)
    ON_NOTIFY(TVN_GETDISPINFO, kTreeID, OnGetDispInfo)
END_MESSAGE_MAP()

// The children of A go by the item data, largest first.
int CALLBACK CompareDataDescending(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    // A negative result puts the first item earlier, so larger data leads: comparing 3 with 2
    // gives -1.
    return lParam1 > lParam2 ? -1 : lParam1 < lParam2 ? 1 : 0;
}

// A        (data 1)
//   A1     (2, images 0/1)
//   A2     (3)
//     A2a  (4, bold)
// B        (callback text)
// C        (a long text)
// D        (says it has children, has none)
class TreeCtrlTest : public ControlTest<CTreeParent> {
protected:
    void SetUp() override
    {
        // The base creates m_parent, which the tree needs as its parent window, so it runs first.
        ControlTest<CTreeParent>::SetUp();
        ASSERT_TRUE(m_tree.Create(kChild | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                                  ChildRect(300, 200), &m_parent, kTreeID));
        hA = m_tree.InsertItem("A");
        m_tree.SetItemData(hA, 1);
        hA1 = m_tree.InsertItem("A1", 0, 1, hA);
        m_tree.SetItemData(hA1, 2);
        // One structure serves A2, B and D, with parent, mask and text changed between the
        // inserts. The old lParam of 3 stays in it, but without TVIF_PARAM in the mask it is
        // ignored.
        TVINSERTSTRUCT tvis = {};
        tvis.hParent = hA;
        tvis.hInsertAfter = TVI_LAST;
        tvis.item.mask = TVIF_TEXT | TVIF_PARAM;
        tvis.item.pszText = const_cast<LPSTR>("A2");
        tvis.item.lParam = 3;
        hA2 = m_tree.InsertItem(&tvis);
        hA2a = m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, "A2a", 0, 0, TVIS_BOLD, TVIS_BOLD, 4, hA2,
                                 TVI_LAST);
        tvis.hParent = TVI_ROOT;
        tvis.item.mask = TVIF_TEXT;
        // B holds no text of its own; the tree asks its parent when it needs one, and that is what
        // fills asked.
        tvis.item.pszText = LPSTR_TEXTCALLBACK;
        hB = m_tree.InsertItem(&tvis);
        hC = m_tree.InsertItem(LongText(300).c_str());
        tvis.item.mask = TVIF_TEXT | TVIF_CHILDREN;
        tvis.item.pszText = const_cast<LPSTR>("D");
        // Claims children although none are inserted, so ItemHasChildren must follow this flag and
        // not the child links.
        tvis.item.cChildren = 1;
        hD = m_tree.InsertItem(&tvis);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // seven valid handles.
        for (HTREEITEM h : {hA, hA1, hA2, hA2a, hB, hC, hD})
            ASSERT_NE(h, nullptr);
    }

    CTreeCtrl m_tree;
    HTREEITEM hA = nullptr, hA1 = nullptr, hA2 = nullptr, hA2a = nullptr, hB = nullptr, hC = nullptr, hD = nullptr;
};

} // namespace

TEST_F(TreeCtrlTest, NavigationOverASmallTree)
{
    EXPECT_EQ(m_tree.GetCount(), 7u);
    struct NavCase {
        const char* what;
        // The calls are stored and run in the loop, so a failure is reported under the case's own
        // name. Pointing to the handles lets null stand for no item.
        std::function<HTREEITEM()> go;
        HTREEITEM* phExpected;   // NULL: no item
    };
    const NavCase moves[] = {
        {"root", [&] { return m_tree.GetRootItem(); }, &hA},
        {"first child", [&] { return m_tree.GetChildItem(hA); }, &hA1},
        {"next sibling", [&] { return m_tree.GetNextSiblingItem(hA1); }, &hA2},
        {"no next sibling", [&] { return m_tree.GetNextSiblingItem(hA2); }, nullptr},
        {"previous sibling", [&] { return m_tree.GetPrevSiblingItem(hA2); }, &hA1},
        {"no previous sibling", [&] { return m_tree.GetPrevSiblingItem(hA); }, nullptr},
        {"parent", [&] { return m_tree.GetParentItem(hA2a); }, &hA2},
        {"a root has no parent", [&] { return m_tree.GetParentItem(hA); }, nullptr},
        {"a leaf has no child", [&] { return m_tree.GetChildItem(hA1); }, nullptr},
        {"next root", [&] { return m_tree.GetNextSiblingItem(hA); }, &hB},
        {"GetNextItem", [&] { return m_tree.GetNextItem(hB, TVGN_NEXT); }, &hC},
        {"first visible", [&] { return m_tree.GetFirstVisibleItem(); }, &hA},
        {"past a collapsed item", [&] { return m_tree.GetNextVisibleItem(hA); }, &hB},
    };
    for (const NavCase& c : moves) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.go(), c.phExpected ? *c.phExpected : nullptr);
    }

    struct ChildrenCase {
        HTREEITEM* ph;
        BOOL bHas;
    };
    for (const ChildrenCase& c : {ChildrenCase{&hA, TRUE}, ChildrenCase{&hA1, FALSE}, ChildrenCase{&hA2, TRUE},
                                  ChildrenCase{&hD, TRUE}}) {
        EXPECT_EQ(m_tree.ItemHasChildren(*c.ph), c.bHas) << (LPCTSTR)m_tree.GetItemText(*c.ph);
    }

    // Expanding A alone leaves A2 closed, so the next visible line after A2 is B. Opening A2 as
    // well then brings A2a in between.
    EXPECT_TRUE(m_tree.Expand(hA, TVE_EXPAND));
    EXPECT_EQ(m_tree.GetNextVisibleItem(hA), hA1);
    EXPECT_EQ(m_tree.GetNextVisibleItem(hA2), hB) << "A2 is still collapsed";
    EXPECT_TRUE(m_tree.GetItemState(hA, TVIS_EXPANDED) & TVIS_EXPANDED);
    m_tree.Expand(hA2, TVE_EXPAND);
    EXPECT_EQ(m_tree.GetNextVisibleItem(hA2), hA2a);
    m_tree.Expand(hA, TVE_COLLAPSE);
    EXPECT_EQ(m_tree.GetNextVisibleItem(hA), hB);

    // The sort covers the direct children of hA: A2 with data 3 now comes before A1 with data 2.
    TVSORTCB sort = {hA, CompareDataDescending, 0};
    EXPECT_TRUE(m_tree.SortChildrenCB(&sort));
    EXPECT_EQ(m_tree.GetChildItem(hA), hA2);
    EXPECT_EQ(m_tree.GetNextSiblingItem(hA2), hA1);
    EXPECT_EQ(m_tree.GetChildItem(hA2), hA2a) << "the grandchildren stay with their parent";

    EXPECT_TRUE(m_tree.DeleteItem(hA2));
    EXPECT_EQ(m_tree.GetCount(), 5u) << "an item goes with its children";
    EXPECT_TRUE(m_tree.DeleteAllItems());
    EXPECT_EQ(m_tree.GetCount(), 0u);
    EXPECT_EQ(m_tree.GetRootItem(), nullptr);
}

TEST_F(TreeCtrlTest, TextsDataImagesAndStates)
{
    const std::string strLong = LongText(300);
    EXPECT_EQ(std::string((LPCTSTR)m_tree.GetItemText(hC)), strLong);
    EXPECT_EQ(std::string((LPCTSTR)m_tree.GetItemText(hA2)), "A2");
    const std::string strLonger = LongText(1000, 'a');
    EXPECT_TRUE(m_tree.SetItemText(hC, strLonger.c_str()));
    EXPECT_EQ(std::string((LPCTSTR)m_tree.GetItemText(hC)), strLonger);

    // The text is fetched from the parent during this call; asked.back() then names B as the item
    // requested.
    EXPECT_EQ(std::string((LPCTSTR)m_tree.GetItemText(hB)), "from the parent");
    ASSERT_FALSE(m_parent.asked.empty());
    EXPECT_EQ(m_parent.asked.back(), hB);

    struct DataCase {
        HTREEITEM* ph;
        DWORD_PTR dwData;
    };
    for (const DataCase& c : {DataCase{&hA, 1}, DataCase{&hA1, 2}, DataCase{&hA2, 3}, DataCase{&hA2a, 4}})
        EXPECT_EQ(m_tree.GetItemData(*c.ph), c.dwData);
    const DWORD_PTR dwWide = sizeof(DWORD_PTR) > 4 ? (DWORD_PTR)0x1234567890ULL : (DWORD_PTR)0x87654321UL;
    EXPECT_TRUE(m_tree.SetItemData(hA1, dwWide));
    EXPECT_EQ(m_tree.GetItemData(hA1), dwWide);

    int nImage = -1, nSelected = -1;
    // nImage and nSelected are filled by reference; the starting -1 is neither of the expected
    // values.
    EXPECT_TRUE(m_tree.GetItemImage(hA1, nImage, nSelected));
    EXPECT_EQ(nImage, 0);
    EXPECT_EQ(nSelected, 1);
    EXPECT_TRUE(m_tree.SetItemImage(hA1, 2, 0));
    EXPECT_TRUE(m_tree.GetItemImage(hA1, nImage, nSelected));
    EXPECT_EQ(nImage, 2);
    EXPECT_EQ(nSelected, 0);

    EXPECT_EQ(m_tree.GetItemState(hA2a, TVIS_BOLD), (UINT)TVIS_BOLD);
    EXPECT_EQ(m_tree.GetItemState(hA1, TVIS_BOLD), 0u);
    EXPECT_TRUE(m_tree.SetItemState(hA1, TVIS_BOLD, TVIS_BOLD));
    EXPECT_EQ(m_tree.GetItemState(hA1, TVIS_BOLD), (UINT)TVIS_BOLD);
    // State 0 under mask TVIS_BOLD clears the bit; a mask of 0 would change nothing.
    EXPECT_TRUE(m_tree.SetItemState(hA1, 0, TVIS_BOLD));
    EXPECT_EQ(m_tree.GetItemState(hA1, TVIS_BOLD), 0u);

    EXPECT_TRUE(m_tree.SelectItem(hA2));
    EXPECT_EQ(m_tree.GetSelectedItem(), hA2);
    EXPECT_EQ(m_tree.GetItemState(hA2, TVIS_SELECTED), (UINT)TVIS_SELECTED);
    // The drop highlight is kept apart from the selection, so A2 must stay selected while B is
    // highlighted, and passing null removes the highlight again.
    EXPECT_TRUE(m_tree.SelectDropTarget(hB));
    EXPECT_EQ(m_tree.GetDropHilightItem(), hB);
    EXPECT_EQ(m_tree.GetItemState(hB, TVIS_DROPHILITED), (UINT)TVIS_DROPHILITED);
    EXPECT_EQ(m_tree.GetSelectedItem(), hA2) << "the drop target is not the selection";
    EXPECT_TRUE(m_tree.SelectDropTarget(nullptr));
    EXPECT_EQ(m_tree.GetDropHilightItem(), nullptr);
}

TEST_F(TreeCtrlTest, GeometryHitTestsEditingAndAttachedObjects)
{
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    EXPECT_EQ(m_tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
    // Setting the same list again makes the return value show the previous list, resolved to the
    // very object and not to a temporary.
    EXPECT_EQ(m_tree.SetImageList(&images, TVSIL_NORMAL), &images);
    EXPECT_EQ((HIMAGELIST)m_tree.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL), images.m_hImageList);

    // Guards the next step: had A2 been open already, EnsureVisible could not prove that it
    // expands parents.
    ASSERT_FALSE(m_tree.GetItemState(hA2, TVIS_EXPANDED) & TVIS_EXPANDED);
    m_tree.EnsureVisible(hA2a);   // FALSE when it had to expand
    EXPECT_TRUE(m_tree.GetItemState(hA2, TVIS_EXPANDED) & TVIS_EXPANDED) << "its parents open";
    EXPECT_TRUE(m_tree.GetItemState(hA, TVIS_EXPANDED) & TVIS_EXPANDED);
    CRect rcText, rcLine;
    ASSERT_TRUE(m_tree.GetItemRect(hA2a, &rcText, TRUE));
    ASSERT_TRUE(m_tree.GetItemRect(hA2a, &rcLine, FALSE));
    EXPECT_GT(rcText.left, rcLine.left) << "the label is indented in its line";
    EXPECT_GT(m_tree.GetItemHeight(), 0u);

    UINT flags = 0;
    EXPECT_EQ(m_tree.HitTest(rcText.CenterPoint(), &flags), hA2a);
    EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
    TVHITTESTINFO hti = {};
    // With the tree expanded, A2 is the line directly above A2a, so one item height less in y
    // reaches it.
    hti.pt = CPoint(rcText.CenterPoint().x, rcText.CenterPoint().y - (int)m_tree.GetItemHeight());
    EXPECT_EQ(m_tree.HitTest(&hti), hA2);
    EXPECT_EQ(hti.hItem, hA2);
    CRect rcClient;
    m_tree.GetClientRect(&rcClient);
    hti.pt = CPoint(5, rcClient.bottom - 2);   // below the last item
    EXPECT_EQ(m_tree.HitTest(&hti), nullptr);
    EXPECT_TRUE(hti.flags & TVHT_NOWHERE);

    CToolTipCtrl* pTips = m_tree.GetToolTips();
    ASSERT_NE(pTips, nullptr);
    char szClass[32] = "";
    ::GetClassNameA(pTips->m_hWnd, szClass, sizeof(szClass));
    EXPECT_STREQ(szClass, TOOLTIPS_CLASSA);

    CEdit* pEdit = m_tree.EditLabel(hA1);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(WindowText(pEdit->m_hWnd), "A1");
    CEdit* pAgain = m_tree.GetEditControl();
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->m_hWnd, pEdit->m_hWnd);
    m_tree.SendMessage(TVM_ENDEDITLABELNOW, TRUE);
    EXPECT_EQ(m_tree.GetEditControl(), nullptr);
    EXPECT_EQ(std::string((LPCTSTR)m_tree.GetItemText(hA1)), "A1");

}

namespace {

// The pixels of one image of a list, top-down, 0x00RRGGBB.
std::vector<DWORD> ImagePixels(CImageList& list, int& cx, int& cy)
{
    std::vector<DWORD> pixels;
    IMAGEINFO info = {};
    // On failure the vector is empty, and cx and cy keep the caller's values.
    if (!::ImageList_GetImageInfo(list.m_hImageList, 0, &info))
        return pixels;
    cx = info.rcImage.right - info.rcImage.left;
    cy = info.rcImage.bottom - info.rcImage.top;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    // The list's strip, cut down to the first image's rows.
    BITMAP bm = {};
    ::GetObject(info.hbmImage, sizeof(bm), &bm);
    std::vector<DWORD> strip((size_t)bm.bmWidth * bm.bmHeight);
    bmi.bmiHeader.biWidth = bm.bmWidth;
    // The negative height asks for rows top-down; with a positive one row 0 would be the bottom
    // line. The whole strip is read, so both sizes are those of the bitmap and not of one image.
    bmi.bmiHeader.biHeight = -bm.bmHeight;
    HDC hdc = ::GetDC(nullptr);
    int nRows = ::GetDIBits(hdc, info.hbmImage, 0, bm.bmHeight, strip.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hdc);
    if (nRows <= 0)
        return pixels;
    // rcImage places image 0 inside the strip. At 32 bits a pixel there is no row padding, so y *
    // bmWidth + x finds the pixel; the mask drops the unused top byte.
    for (int y = info.rcImage.top; y < info.rcImage.bottom; y++)
        for (int x = info.rcImage.left; x < info.rcImage.right; x++)
            pixels.push_back(strip[(size_t)y * bm.bmWidth + x] & 0xFFFFFF);
    return pixels;
}

DWORD Rgb(COLORREF cr)
{
    // COLORREF keeps red in the low byte, while a 32-bit DIB pixel keeps blue there. RGB(1, 2, 3)
    // is 0x00030201 and comes out as 0x00010203.
    return ((DWORD)GetRValue(cr) << 16) | ((DWORD)GetGValue(cr) << 8) | GetBValue(cr);
}

} // namespace

TEST_F(TreeCtrlTest, TheDragImageShowsTheItemsImageAndLabel)
{
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    m_tree.SetImageList(&images, TVSIL_NORMAL);

    // Whatever the system gives: one image that starts a drag.
    CImageList* pDrag = m_tree.CreateDragImage(hA1);
    ASSERT_NE(pDrag, nullptr);
    EXPECT_EQ(1, pDrag->GetImageCount());
    int cx = 0, cy = 0;
    ASSERT_TRUE(pDrag->GetIconSize(cx, cy));
    // The label in the tree's font.
    HFONT hFont = (HFONT)m_tree.SendMessage(WM_GETFONT);
    HDC hdc = ::GetDC(m_tree.m_hWnd);
    // A control with no font of its own answers null, and the default GUI font is then measured in
    // its place.
    HGDIOBJ hOld = ::SelectObject(hdc, hFont ? (HGDIOBJ)hFont : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE szLabel = {};
    ::GetTextExtentPoint32A(hdc, "A1", 2, &szLabel);
    ::SelectObject(hdc, hOld);
    ::ReleaseDC(m_tree.m_hWnd, hdc);
    // The width must hold the 16-pixel image plus the label, with up to 40 pixels more allowed for
    // gaps and margins.
    EXPECT_GE(cx, 16 + szLabel.cx) << "image and label side by side";
    EXPECT_LE(cx, 16 + szLabel.cx + 40);
    EXPECT_GE(cy, 16);
    EXPECT_LE(cy, (int)m_tree.GetItemHeight() + 8);
    EXPECT_TRUE(pDrag->BeginDrag(0, CPoint(8, 8)));
    CImageList::EndDrag();

    // Something of the item's image on the left, the label's ink after it.
    int cxPixels = 0, cyPixels = 0;
    std::vector<DWORD> pixels = ImagePixels(*pDrag, cxPixels, cyPixels);
    // The loops below index pixels by the cx and cy from GetIconSize, so the sizes must agree or
    // they would read outside the vector.
    ASSERT_EQ((size_t)cx * cy, pixels.size());
    // In the first 16 columns a pixel that is not window background counts as image; beyond them
    // the exact text colour counts as ink. The limits are low because font smoothing may leave few
    // pixels of the pure text colour.
    DWORD dwWindow = Rgb(::GetSysColor(COLOR_WINDOW)), dwInk = Rgb(::GetSysColor(COLOR_WINDOWTEXT));
    int nImagePixels = 0, nInk = 0;
    for (int y = 0; y < cy; y++) {
        for (int x = 0; x < cx; x++) {
            DWORD dw = pixels[(size_t)y * cx + x];
            if (x < 16 && dw != dwWindow)
                nImagePixels++;
            if (x >= 16 && dw == dwInk)
                nInk++;
        }
    }
    EXPECT_GT(nImagePixels, 16);
    EXPECT_GT(nInk, 5);
    delete pDrag;

    // A longer label, a longer image; without images, the label alone.
    CImageList* pLong = m_tree.CreateDragImage(hC);
    ASSERT_NE(pLong, nullptr);
    int cxLong = 0, cyLong = 0;
    pLong->GetIconSize(cxLong, cyLong);
    // C's label has 300 characters against two for A1, so 200 extra pixels is a modest demand.
    EXPECT_GT(cxLong, cx + 200);
    delete pLong;
    // Null takes the images away before the local list is destroyed, and the next drag image has
    // to do without the 16-pixel picture.
    m_tree.SetImageList(nullptr, TVSIL_NORMAL);
    CImageList* pPlain = m_tree.CreateDragImage(hA1);
    ASSERT_NE(pPlain, nullptr);
    int cxPlain = 0, cyPlain = 0;
    pPlain->GetIconSize(cxPlain, cyPlain);
    EXPECT_LT(cxPlain, cx);
    EXPECT_GE(cxPlain, szLabel.cx);
    delete pPlain;
    EXPECT_EQ(m_tree.CreateDragImage(nullptr), nullptr);
}

// ---- tab control -------------------------------------------------------------------

namespace {

const UINT kTabID = 160;

// Each tab's colour in DrawItem.
COLORREF TabColour(UINT nItem)
{
    // Tab 0 gives (40, 200, 255), tab 1 (80, 200, 215) and tab 2 (120, 200, 175), so they cannot
    // be confused. From index 6 on red would pass 255.
    return RGB(40 * (nItem + 1), 200, 255 - 40 * nItem);
}

class CDrawingTab : public CTabCtrl {
public:
    // The fields are copied because the DRAWITEMSTRUCT belongs to the message and cannot be relied
    // on after DrawItem returns.
    struct Drawn {
        UINT itemID;
        UINT CtlType, CtlID;
        HWND hwndItem;
        ULONG_PTR itemData;
        CRect rcItem;
    };
    std::vector<Drawn> drawn;

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override
    {
        drawn.push_back({lpDIS->itemID, lpDIS->CtlType, lpDIS->CtlID, lpDIS->hwndItem, lpDIS->itemData,
                         CRect(lpDIS->rcItem)});
        CDC* pDC = CDC::FromHandle(lpDIS->hDC);
        pDC->FillSolidRect(&lpDIS->rcItem, TabColour(lpDIS->itemID));
    }
};

typedef ControlTest<> TabCtrlTest;

struct TabItem {
    std::string text;
    int iImage;
    LPARAM lParam;
};

// sz lives in this frame, so its text is copied into the std::string of the result. The image and
// lParam are filled in by the control because the mask asks for them.
TabItem ReadTab(const CTabCtrl& tab, int nItem)
{
    char sz[64] = "";
    TCITEM item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = sz;
    item.cchTextMax = (int)sizeof(sz);
    EXPECT_TRUE(tab.GetItem(nItem, &item));
    return {sz, item.iImage, item.lParam};
}

} // namespace

TEST_F(TabCtrlTest, ItemsSelectionAndGeometry)
{
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(kChild | TCS_FIXEDWIDTH, ChildRect(300, 100), &m_parent, kTabID));
    tab.SetItemSize(CSize(60, 20));
    EXPECT_EQ(tab.InsertItem(0, "first"), 0);
    EXPECT_EQ(tab.InsertItem(1, "second", 1), 1);
    TCITEM item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPSTR>("third");
    item.lParam = 33;
    EXPECT_EQ(tab.InsertItem(2, &item), 2);
    EXPECT_EQ(tab.InsertItem(TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM, 3, "fourth", 2, 44), 3);
    // From here the earlier four tabs sit one index higher, so "first" is 1 and "fourth" is 4.
    EXPECT_EQ(tab.InsertItem(0, "new first"), 0) << "inserted before the others";
    ASSERT_EQ(tab.GetItemCount(), 5);

    struct ReadCase {
        int nItem;
        const char* text;
        int iImage;   // -2: none given, not checked
        LPARAM lParam;
    };
    const ReadCase reads[] = {
        {0, "new first", -2, 0}, {1, "first", -2, 0}, {2, "second", 1, 0}, {3, "third", -2, 33}, {4, "fourth", 2, 44},
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.text);
        TabItem got = ReadTab(tab, c.nItem);
        EXPECT_EQ(got.text, c.text);
        // The marker is -2 because -1 is the usual value for no image and could be a real answer.
        if (c.iImage != -2) {
            EXPECT_EQ(got.iImage, c.iImage);
        }
        if (c.lParam) {
            EXPECT_EQ(got.lParam, c.lParam);
        }
    }
    TCITEM change = {};
    change.mask = TCIF_TEXT;
    change.pszText = const_cast<LPSTR>("renamed");
    EXPECT_TRUE(tab.SetItem(4, &change));
    TabItem renamed = ReadTab(tab, 4);
    EXPECT_EQ(renamed.text, "renamed");
    EXPECT_EQ(renamed.lParam, 44) << "what SetItem was not given stays";

    // The control selected "first" when it was the sole tab at index 0; the insert before it moved
    // the selection along to 1.
    EXPECT_EQ(tab.GetCurSel(), 1) << "the first tab inserted was selected, and moved";
    EXPECT_EQ(tab.SetCurSel(3), 1);
    EXPECT_EQ(tab.GetCurSel(), 3);
    // SetCurSel answers with the previous index, or -1 on failure; 9 is past the last tab, 4.
    EXPECT_EQ(tab.SetCurSel(9), -1);
    EXPECT_EQ(tab.GetRowCount(), 1);

    CRect rc1;
    ASSERT_TRUE(tab.GetItemRect(1, &rc1));
    EXPECT_EQ(rc1.Width(), 60) << "TCS_FIXEDWIDTH with the item size";
    TCHITTESTINFO hti = {rc1.CenterPoint(), 0};
    EXPECT_EQ(tab.HitTest(&hti), 1);
    EXPECT_TRUE(hti.flags & TCHT_ONITEM);
    TCHITTESTINFO miss = {CPoint(295, 95), 0};
    EXPECT_EQ(tab.HitTest(&miss), -1);
    EXPECT_EQ(miss.flags, (UINT)TCHT_NOWHERE);

    CSize sizeOld = tab.SetItemSize(CSize(70, 24));
    EXPECT_EQ(sizeOld, CSize(60, 20));
    ASSERT_TRUE(tab.GetItemRect(1, &rc1));
    EXPECT_EQ(rc1.Width(), 70);

    CRect rcWindow(0, 0, 300, 100);
    CRect rcDisplay = rcWindow;
    // FALSE turns a window rectangle into its display area and TRUE goes the other way, so the
    // second call has to undo the first exactly.
    tab.AdjustRect(FALSE, &rcDisplay);
    EXPECT_GT(rcDisplay.top, rcWindow.top + 20) << "below the tabs";
    EXPECT_LT(rcDisplay.Width(), rcWindow.Width());
    CRect rcBack = rcDisplay;
    tab.AdjustRect(TRUE, &rcBack);
    EXPECT_EQ(rcBack, rcWindow);

    // The first call returns the control's default, which is ignored; it sets the 30 that the
    // second one must report.
    tab.SetMinTabWidth(30);
    EXPECT_EQ(tab.SetMinTabWidth(40), 30);

    EXPECT_TRUE(tab.DeleteItem(0));
    EXPECT_EQ(tab.GetItemCount(), 4);
    EXPECT_EQ(ReadTab(tab, 0).text, "first");
    EXPECT_TRUE(tab.DeleteAllItems());
    EXPECT_EQ(tab.GetItemCount(), 0);
}

TEST_F(TabCtrlTest, RowsPaddingStylesAndAttachedObjects)
{
    CTabCtrl multi;
    ASSERT_TRUE(multi.Create(kChild | TCS_MULTILINE | TCS_FIXEDWIDTH, ChildRect(150, 120), &m_parent, kTabID));
    multi.SetItemSize(CSize(60, 20));
    // Two tabs of 60 fit into 150 pixels and three would need 180, so six tabs take three rows.
    for (int i = 0; i < 6; i++)
        multi.InsertItem(i, "tab");
    EXPECT_EQ(multi.GetRowCount(), 3) << "two 60-pixel tabs to a 150-pixel row";

    // The padding shows in the width of a tab laid out after it is set.
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(kChild | TCS_TOOLTIPS, ChildRect(300, 100), &m_parent, kTabID + 1));
    // Both tabs carry the same text, so a difference in width can be put down to the padding.
    tab.InsertItem(0, "same");
    CRect rcBefore, rcAfter;
    ASSERT_TRUE(tab.GetItemRect(0, &rcBefore));
    tab.SetPadding(CSize(20, 3));
    tab.InsertItem(1, "same");
    ASSERT_TRUE(tab.GetItemRect(1, &rcAfter));
    EXPECT_GT(rcAfter.Width(), rcBefore.Width());

    EXPECT_EQ(tab.SetExtendedStyle(TCS_EX_FLATSEPARATORS), 0u);
    EXPECT_EQ(tab.SendMessage(TCM_GETEXTENDEDSTYLE), TCS_EX_FLATSEPARATORS);
    // Here the arguments are the new style and then a mask: 0 under TCS_EX_FLATSEPARATORS turns
    // that bit off, and the return value is the style before the call.
    EXPECT_EQ(tab.SetExtendedStyle(0, TCS_EX_FLATSEPARATORS), (DWORD)TCS_EX_FLATSEPARATORS);
    EXPECT_EQ(tab.SendMessage(TCM_GETEXTENDEDSTYLE), 0);

    CImageList images;
    ASSERT_TRUE(images.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    EXPECT_EQ(tab.SetImageList(&images), nullptr);
    EXPECT_EQ((HIMAGELIST)tab.SendMessage(TCM_GETIMAGELIST), images.m_hImageList);
    // Besides returning the object, this leaves the tab without a reference to images, which is
    // declared later and so destroyed before the tab at the end of the test.
    EXPECT_EQ(tab.SetImageList(nullptr), &images);

    CToolTipCtrl* pOwn = tab.GetToolTips();
    ASSERT_NE(pOwn, nullptr) << "TCS_TOOLTIPS";
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&m_parent));
    // Replaces the tooltip the control made for itself; GetToolTips must then return the caller's
    // object and not a wrapper.
    tab.SetToolTips(&tip);
    EXPECT_EQ(tab.GetToolTips(), &tip);
}

TEST_F(TabCtrlTest, OwnerDrawnTabsReachDrawItemThroughTheParent)
{
    // The control paints into a memory DC on WM_PRINTCLIENT and sends
    // WM_DRAWITEM to its parent for each tab, as it does on WM_PAINT; the
    // parent's default OnDrawItem reflects it to the control's object.
    CDrawingTab tab;
    ASSERT_TRUE(tab.Create(kChild | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH, ChildRect(300, 100), &m_parent, kTabID));
    tab.SetItemSize(CSize(60, 20));
    tab.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "first", 0, 10);
    tab.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "second", 0, 20);
    tab.InsertItem(TCIF_TEXT | TCIF_PARAM, 2, "third", 0, 30);
    tab.SetCurSel(1);

    CMemoryCanvas canvas(300, 100);
    tab.SendMessage(WM_PRINTCLIENT, (WPARAM)canvas.DC().GetSafeHdc(), PRF_CLIENT | PRF_ERASEBKGND);

    // At least three, since the control may have painted earlier or may draw a tab more than once;
    // seen checks that none was left out.
    ASSERT_GE(tab.drawn.size(), 3u);
    std::vector<bool> seen(3, false);
    for (const CDrawingTab::Drawn& d : tab.drawn) {
        SCOPED_TRACE(d.itemID);
        // An ASSERT, because the next line uses the id as an index into a vector of three.
        ASSERT_LT(d.itemID, 3u);
        seen[d.itemID] = true;
        EXPECT_EQ(d.CtlType, (UINT)ODT_TAB);
        EXPECT_EQ(d.CtlID, kTabID);
        EXPECT_EQ(d.hwndItem, tab.m_hWnd);
        EXPECT_EQ(d.itemData, (ULONG_PTR)(10 * (d.itemID + 1))) << "the tab's lParam";
        EXPECT_FALSE(d.rcItem.IsRectEmpty());
    }
    EXPECT_EQ(seen, std::vector<bool>(3, true));
    for (UINT i = 0; i < 3; i++) {
        CRect rc;
        ASSERT_TRUE(tab.GetItemRect((int)i, &rc));
        // The centre is well clear of the tab's borders, where the control may draw over the fill.
        CPoint pt = rc.CenterPoint();
        EXPECT_EQ(canvas.Pixel(pt.x, pt.y), TabColour(i)) << "tab " << i << " drawn by DrawItem";
    }
}
