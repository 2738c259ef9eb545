// The standard and small common controls through their wrappers: each
// control made in a hidden parent and checked by what it reports back.
#include "win/Controls.h"
#include "win/ImageList.h"
#include "win/ListCtrl.h"
#include "win/TabCtrl.h"
#include "win/ToolBarCtrl.h"
#include "win/TreeCtrl.h"

#include "framework/win/ControlTestSupport.h"
#include "framework/win/ControlsTestRes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using controltest::ControlTest;
using controltest::LongText;

namespace {

// WS_VISIBLE here sets just the child's own bit. The fixture's parent is never shown, so a control
// made with these styles still does not appear on the screen.
const DWORD kChild = WS_CHILD | WS_VISIBLE;

// sz starts empty, so a failed GetClassNameA gives an empty string and the comparison fails
// instead of reading garbage. The comparison is case-sensitive, so expected names must be spelled
// as the class is registered: "Edit", not "edit".
std::string ClassOf(HWND hWnd)
{
    char sz[64] = "";
    ::GetClassNameA(hWnd, sz, sizeof(sz));
    return sz;
}

// The text is copied out of the CString into a std::string before str goes out of scope, so
// callers can compare it by content with a plain literal.
std::string TextOf(const CWnd& wnd)
{
    CString str;
    wnd.GetWindowText(str);
    return (LPCTSTR)str;
}

// TEST_F takes the fixture's name as part of the names it generates, so the template needs a
// typedef without angle brackets.
typedef ControlTest<> ControlsTest;

} // namespace

// ---- run-time classes ----------------------------------------------------------

TEST(ControlClasses, EachWrapperNamesItselfAndItsBase)
{
    struct ClassCase {
        const CRuntimeClass* pClass;
        const char* name;
        const CRuntimeClass* pBase;
    };
    // CComboBoxEx is the one control here whose base is another control, and CImageList derives
    // from CObject because it is not a window. A new wrapper needs a row of its own to be covered.
    const ClassCase cases[] = {
        {RUNTIME_CLASS(CStatic), "CStatic", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CButton), "CButton", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CEdit), "CEdit", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CComboBox), "CComboBox", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CComboBoxEx), "CComboBoxEx", RUNTIME_CLASS(CComboBox)},
        {RUNTIME_CLASS(CProgressCtrl), "CProgressCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CSpinButtonCtrl), "CSpinButtonCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CSliderCtrl), "CSliderCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CHotKeyCtrl), "CHotKeyCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CToolTipCtrl), "CToolTipCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CListCtrl), "CListCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CTreeCtrl), "CTreeCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CTabCtrl), "CTabCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CToolBarCtrl), "CToolBarCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CReBarCtrl), "CReBarCtrl", RUNTIME_CLASS(CWnd)},
        {RUNTIME_CLASS(CImageList), "CImageList", RUNTIME_CLASS(CObject)},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.pClass->m_lpszClassName, c.name);
        // Base classes are compared by address: each class has one CRuntimeClass object, so equal
        // pointers mean the same class.
        EXPECT_EQ(c.pClass->m_pBaseClass, c.pBase);
        // A null creation function means that the class can be identified at run time but not
        // created from its CRuntimeClass.
        EXPECT_EQ(c.pClass->m_pfnCreateObject, nullptr);
    }
    // No window is needed for this part: IsKindOf follows the chain of run-time classes from the
    // object, here CComboBoxEx to CComboBox, and never meets CEdit.
    CComboBoxEx combo;
    EXPECT_TRUE(combo.IsKindOf(RUNTIME_CLASS(CComboBox)));
    EXPECT_FALSE(combo.IsKindOf(RUNTIME_CLASS(CEdit)));
}

// ---- each wrapper makes a window of its system class -------------------------------

TEST_F(ControlsTest, CreateMakesAChildOfTheSystemClass)
{
    // The wrappers are locals of the test body because the lambdas below capture them by
    // reference. They are destroyed when the body ends, before TearDown destroys the parent
    // window.
    CStatic stat;
    CButton button;
    CEdit edit;
    CComboBox combo;
    CComboBoxEx comboEx;
    CProgressCtrl progress;
    CSpinButtonCtrl spin;
    CSliderCtrl slider;
    CHotKeyCtrl hotKey;
    CListCtrl list;
    CTreeCtrl tree;
    CTabCtrl tab;
    CToolBarCtrl toolBar;
    CReBarCtrl reBar;
    const CRect rc = ChildRect(120, 80);
    struct CreateCase {
        const char* systemClass;
        CWnd* pWnd;
        // The Create signatures differ, as static and button take a text and the others do not.
        // Each lambda hides that and leaves the control ID as the one argument the loop has to
        // supply.
        std::function<BOOL(UINT nID)> create;
    };
    // The toolbar and rebar rows add CCS_NOPARENTALIGN, which keeps those controls from moving
    // themselves to an edge of the parent.
    const CreateCase cases[] = {
        {"Static", &stat, [&](UINT nID) { return stat.Create("label", kChild, rc, &m_parent, nID); }},
        {"Button", &button, [&](UINT nID) { return button.Create("push", kChild | BS_PUSHBUTTON, rc, &m_parent, nID); }},
        {"Edit", &edit, [&](UINT nID) { return edit.Create(kChild, rc, &m_parent, nID); }},
        {"ComboBox", &combo, [&](UINT nID) { return combo.Create(kChild | CBS_DROPDOWN, rc, &m_parent, nID); }},
        {WC_COMBOBOXEXA, &comboEx, [&](UINT nID) { return comboEx.Create(kChild | CBS_DROPDOWN, rc, &m_parent, nID); }},
        {PROGRESS_CLASSA, &progress, [&](UINT nID) { return progress.Create(kChild, rc, &m_parent, nID); }},
        {UPDOWN_CLASSA, &spin, [&](UINT nID) { return spin.Create(kChild, rc, &m_parent, nID); }},
        {TRACKBAR_CLASSA, &slider, [&](UINT nID) { return slider.Create(kChild, rc, &m_parent, nID); }},
        {HOTKEY_CLASSA, &hotKey, [&](UINT nID) { return hotKey.Create(kChild, rc, &m_parent, nID); }},
        {WC_LISTVIEWA, &list, [&](UINT nID) { return list.Create(kChild | LVS_REPORT, rc, &m_parent, nID); }},
        {WC_TREEVIEWA, &tree, [&](UINT nID) { return tree.Create(kChild, rc, &m_parent, nID); }},
        {WC_TABCONTROLA, &tab, [&](UINT nID) { return tab.Create(kChild, rc, &m_parent, nID); }},
        {TOOLBARCLASSNAMEA, &toolBar, [&](UINT nID) { return toolBar.Create(kChild | CCS_NOPARENTALIGN, rc, &m_parent, nID); }},
        {REBARCLASSNAMEA, &reBar, [&](UINT nID) { return reBar.Create(kChild | CCS_NOPARENTALIGN, rc, &m_parent, nID); }},
    };
    // The ID is raised before each use, so the 14 controls get 301 to 314. All of them live under
    // one parent at the same time, and distinct IDs let GetDlgCtrlID tell them apart.
    UINT nID = 300;
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.systemClass);
        ASSERT_TRUE(c.create(++nID));
        // This has to be an ASSERT, since the checks that follow use the handle.
        ASSERT_NE(c.pWnd->m_hWnd, nullptr);
        EXPECT_EQ(ClassOf(c.pWnd->m_hWnd), c.systemClass);
        EXPECT_EQ(::GetParent(c.pWnd->m_hWnd), m_parent.m_hWnd);
        EXPECT_EQ(c.pWnd->GetDlgCtrlID(), (int)nID);
        EXPECT_TRUE(c.pWnd->GetStyle() & WS_CHILD);
        // FromHandlePermanent looks up existing attachments and never makes a temporary wrapper,
        // as FromHandle would. Getting the same pointer back therefore proves that Create entered
        // this very object in the map.
        EXPECT_EQ(CWnd::FromHandlePermanent(c.pWnd->m_hWnd), c.pWnd) << "the object is attached to its window";
    }
    EXPECT_EQ(TextOf(stat), "label");
    EXPECT_EQ(TextOf(button), "push");
}

// ---- edit ------------------------------------------------------------------------

TEST_F(ControlsTest, EditLinesComeBackByIndexLengthAndText)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(kChild | ES_MULTILINE | ES_AUTOVSCROLL, ChildRect(), &m_parent, 100));
    edit.SetWindowText("first\r\nsecond line\r\n\r\nlast");

    struct LineCase {
        int nLine;
        int nIndex;
        const char* text;
    };
    // Each index counts the two characters of the line break before it: "first" is 5 + 2 = 7,
    // "second line" adds 11 + 2 to give 20, and the empty line adds 0 + 2 to give 22.
    const LineCase lines[] = {{0, 0, "first"}, {1, 7, "second line"}, {2, 20, ""}, {3, 22, "last"}};
    for (const LineCase& c : lines) {
        SCOPED_TRACE(c.nLine);
        const int nLength = (int)strlen(c.text);
        EXPECT_EQ(edit.LineIndex(c.nLine), c.nIndex);
        EXPECT_EQ(edit.LineFromChar(c.nIndex), c.nLine);
        EXPECT_EQ(edit.LineFromChar(c.nIndex + nLength), c.nLine) << "the line's last position";
        EXPECT_EQ(edit.LineLength(c.nIndex), nLength) << "LineLength takes a character index";

        char buf[64];
        // EM_GETLINE does not promise a terminating zero, so the buffer is filled with a marker
        // and the string is built from the returned count alone.
        memset(buf, '#', sizeof(buf));
        int n = edit.GetLine(c.nLine, buf, (int)sizeof(buf));
        EXPECT_EQ(std::string(buf, (size_t)n), c.text);

        // The buffer is filled again so that text left by the first call cannot pass for the
        // second's. EM_GETLINE reads the capacity from the first WORD of the buffer, and this
        // overload, having no size argument, leaves writing it to the caller.
        memset(buf, '#', sizeof(buf));
        *reinterpret_cast<WORD*>(buf) = (WORD)sizeof(buf);   // the caller's own length word
        n = edit.GetLine(c.nLine, buf);
        EXPECT_EQ(std::string(buf, (size_t)n), c.text);
    }

    struct CutCase {
        int nMax;
        const char* expected;
    };
    // A buffer too small for the length word gets its character all the same.
    const CutCase cuts[] = {{6, "second"}, {2, "se"}, {1, "s"}, {0, ""}};
    for (const CutCase& c : cuts) {
        SCOPED_TRACE(c.nMax);
        char buf[16];
        memset(buf, '#', sizeof(buf));
        int n = edit.GetLine(1, buf, c.nMax);
        EXPECT_EQ(std::string(buf, (size_t)n), c.expected);
        // With a limit of 1 this looks at buf[1], which a two-byte length word left in the
        // caller's buffer would have overwritten. With 0 it looks at buf[0].
        EXPECT_EQ(buf[n], '#') << "nothing is written past what was copied";
    }
}

// The selection is set through both overloads and read through both, then used for replacing.
// Positions are character offsets in "first second", which is 12 characters long.
TEST_F(ControlsTest, EditSelectionLimitAndReplace)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(kChild | ES_AUTOHSCROLL, ChildRect(), &m_parent, 100));
    edit.SetWindowText("first second");

    struct SelCase {
        const char* what;
        std::function<void()> select;
        int nStart, nEnd;
    };
    // The rows run in order on one control. The last depends on the one before it: "all" leaves 0
    // to 12 selected, and a start of -1 drops that selection and leaves the caret at 12. The
    // packed form carries the start in the low word and the end in the high word.
    const SelCase cases[] = {
        {"pair", [&] { edit.SetSel(6, 12); }, 6, 12},
        {"packed", [&] { edit.SetSel((DWORD)MAKELONG(1, 5)); }, 1, 5},
        {"all", [&] { edit.SetSel(0, -1); }, 0, 12},
        {"none", [&] { edit.SetSel(-1, 0); }, 12, 12},
    };
    for (const SelCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.select();
        // No row expects -2, so a GetSel that leaves its arguments unwritten cannot pass.
        int nStart = -2, nEnd = -2;
        edit.GetSel(nStart, nEnd);
        EXPECT_EQ(nStart, c.nStart);
        EXPECT_EQ(nEnd, c.nEnd);
        EXPECT_EQ(edit.GetSel(), (DWORD)MAKELONG(c.nStart, c.nEnd));
    }

    edit.SetSel(0, 5);
    edit.ReplaceSel("1st");
    EXPECT_EQ(TextOf(edit), "1st second");
    int nStart = 0, nEnd = 0;
    // After the replacement nothing is selected and the caret stands behind the inserted text:
    // start 0 plus the 3 characters of "1st".
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(nStart, 3);
    EXPECT_EQ(nEnd, 3);

    // The limit holds for replacing; 0 lifts it rather than allowing nothing.
    edit.SetWindowText("");
    edit.LimitText(5);
    edit.ReplaceSel("abcdefgh");
    EXPECT_EQ(TextOf(edit), "abcde");
    edit.LimitText(0);
    // The caret still stands behind "abcde" from the replacement before, so this text is added at
    // position 5 and the result has 8 characters, more than the old limit of 5.
    edit.ReplaceSel("fgh");
    EXPECT_EQ(TextOf(edit), "abcdefgh");
}

// A packed selection has 16 bits for each end, so positions above 65535 need the pointer form of
// EM_GETSEL. The second half checks when the control scrolls to the caret.
TEST_F(ControlsTest, EditSelectionBeyondSixteenBitsAndCaretScrolling)
{
    CEdit edit;
    // ES_AUTOHSCROLL turns word wrap off. Without it the 98-character lines would wrap in a
    // 200-pixel control, and line n would no longer start at character 100 * n, which the checks
    // below rely on.
    ASSERT_TRUE(edit.Create(kChild | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL, ChildRect(200, 60),
                            &m_parent, 100));
    // 700 lines of 100 characters: 70000 in all.
    std::string text;
    // Each line is 98 letters and a two-character line break, so line i starts at 100 * i.
    for (int i = 0; i < 700; i++)
        text += std::string(98, (char)('a' + i % 26)) + "\r\n";
    edit.SetWindowText(text.c_str());
    // The test stops here if the control did not keep the whole text, since the positions used
    // below would then not exist.
    ASSERT_EQ(edit.GetWindowTextLength(), 70000);

    // Where the packed form has no room, the pair form still has the values.
    edit.SetSel(66000, 67000, TRUE);
    int nStart = 0, nEnd = 0;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(nStart, 66000);
    EXPECT_EQ(nEnd, 67000);
    // 66000 / 100 = 660, the line that starts at exactly this character.
    EXPECT_EQ(edit.LineFromChar(66000), 660);

    // Scrolled away from the caret, ScrollCaret brings it back into view.
    // (Wine's EM_SETSEL scrolls by itself, so bNoScroll shows only on Windows.)
    const int nLine40 = edit.LineIndex(40);
    edit.SetSel(nLine40, nLine40, TRUE);
    edit.SendMessage(EM_LINESCROLL, 0, -1000);
    ASSERT_EQ(edit.SendMessage(EM_GETFIRSTVISIBLELINE), 0);
    edit.ScrollCaret();
    LRESULT nFirst = edit.SendMessage(EM_GETFIRSTVISIBLELINE);
    EXPECT_GT(nFirst, 30);
    EXPECT_LE(nFirst, 40);
    edit.SendMessage(EM_LINESCROLL, 0, 1000);
    edit.SetSel(nLine40, nLine40);
    nFirst = edit.SendMessage(EM_GETFIRSTVISIBLELINE);
    EXPECT_GT(nFirst, 30) << "SetSel scrolls unless told not to";
    EXPECT_LE(nFirst, 40);
}

// ---- button ------------------------------------------------------------------------

TEST_F(ControlsTest, ButtonCheckStatesRoundTrip)
{
    CButton check;
    // BS_AUTO3STATE is needed for BST_INDETERMINATE; a two-state check box has no such state to
    // give back.
    ASSERT_TRUE(check.Create("three states", kChild | BS_AUTO3STATE, ChildRect(), &m_parent, 100));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    // Each value differs from the state before it, starting from unchecked, so a SetCheck that did
    // nothing would fail at every step.
    for (int nCheck : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}) {
        check.SetCheck(nCheck);
        EXPECT_EQ(check.GetCheck(), nCheck);
        EXPECT_EQ(check.SendMessage(BM_GETCHECK), nCheck);
    }
}

// ---- combo box -----------------------------------------------------------------------

TEST_F(ControlsTest, ComboBoxItemsTextsAndData)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(kChild | CBS_DROPDOWN | WS_VSCROLL, ChildRect(200, 150), &m_parent, 100));
    // The text has A, B and C at positions 0, 100 and 200 with digits between, so a failed
    // comparison shows where a too small buffer cut it.
    const std::string strLong = LongText(300);

    // The combo is made without CBS_SORT, so "beta" stays in front of "alpha" and the indices
    // follow the order of insertion. "zero" then moves both down by one, and index -1 appends,
    // giving 3.
    EXPECT_EQ(combo.AddString("beta"), 0);
    EXPECT_EQ(combo.AddString("alpha"), 1);
    EXPECT_EQ(combo.InsertString(0, "zero"), 0);
    EXPECT_EQ(combo.InsertString(-1, strLong.c_str()), 3);
    ASSERT_EQ(combo.GetCount(), 4);

    struct TextCase {
        int nIndex;
        std::string text;
    };
    const TextCase texts[] = {{0, "zero"}, {1, "beta"}, {2, "alpha"}, {3, strLong}};
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.nIndex);
        // The string starts with other content to show that GetLBText replaces it and does not
        // append.
        CString str("old");
        combo.GetLBText(c.nIndex, str);
        EXPECT_EQ(std::string((LPCTSTR)str), c.text);
        EXPECT_EQ(combo.GetLBTextLen(c.nIndex), (int)c.text.size());
        // GetLBTextLen does not count the terminating zero, and the buffer overload writes one,
        // hence the extra byte.
        std::vector<char> buf((size_t)combo.GetLBTextLen(c.nIndex) + 1, '#');
        EXPECT_EQ(combo.GetLBText(c.nIndex, buf.data()), (int)c.text.size());
        EXPECT_EQ(std::string(buf.data()), c.text);
    }
    CString strNone("old");
    combo.GetLBText(9, strNone);
    EXPECT_TRUE(strNone.IsEmpty()) << "no item, no text";

    struct FindCase {
        const char* what;
        std::function<int()> find;
        int nExpected;
    };
    // A search starts behind the given index: -1 covers the list from the top, while 0 looks at 1,
    // 2 and 3 before it comes back to 0. The rows run in order, because the failed "q" must find
    // the selection that "be" made.
    const FindCase finds[] = {
        {"exact, case ignored", [&] { return combo.FindStringExact(-1, "ALPHA"); }, 2},
        {"exact, not a prefix", [&] { return combo.FindStringExact(-1, "alp"); }, CB_ERR},
        {"exact, after the start", [&] { return combo.FindStringExact(0, "zero"); }, 0},   // wraps around
        {"select by prefix", [&] { return combo.SelectString(-1, "be"); }, 1},
        {"select nothing", [&] { return combo.SelectString(-1, "q"); }, CB_ERR},
    };
    for (const FindCase& c : finds) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.find(), c.nExpected);
    }
    EXPECT_EQ(combo.GetCurSel(), 1) << "a failed SelectString keeps the selection";
    EXPECT_EQ(TextOf(combo), "beta");

    // In a 64-bit build the value needs more than 32 bits, so item data cut to 32 bits would show.
    // In a 32-bit build it has the top bit set instead.
    const DWORD_PTR dwData = sizeof(DWORD_PTR) > 4 ? (DWORD_PTR)0x1234567890ULL : (DWORD_PTR)0x87654321UL;
    EXPECT_NE(combo.SetItemData(2, dwData), CB_ERR);
    EXPECT_EQ(combo.GetItemData(2), dwData);

    // DeleteString returns how many items remain, 3 of 4. "alpha" moves from index 2 to 1, which
    // is where its data is looked for next.
    EXPECT_EQ(combo.DeleteString(0), 3);
    EXPECT_EQ(combo.GetItemData(1), dwData) << "data moves with its item";
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(TextOf(combo), "alpha");

    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST_F(ControlsTest, ComboBoxEditChildDropDownAndEditSelection)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(kChild | CBS_DROPDOWN | WS_VSCROLL, ChildRect(200, 150), &m_parent, 100));
    combo.AddString("one");
    combo.AddString("two");

    // cbSize is not set here, so the test relies on the wrapper to fill it in before it asks
    // Windows.
    COMBOBOXINFO cbi = {};
    ASSERT_TRUE(combo.GetComboBoxInfo(&cbi));
    ASSERT_NE(cbi.hwndItem, nullptr);
    EXPECT_EQ(ClassOf(cbi.hwndItem), "Edit");
    EXPECT_EQ(::GetParent(cbi.hwndItem), combo.m_hWnd);
    EXPECT_NE(cbi.hwndList, nullptr);

    combo.SetWindowText("abcdef");
    char sz[16] = "";
    ::GetWindowTextA(cbi.hwndItem, sz, sizeof(sz));
    EXPECT_STREQ(sz, "abcdef") << "the combo's text is its edit child's";
    // SetEditSel acts on the edit child, so the result is read from that child directly with
    // EM_GETSEL and not back through the combo's wrapper.
    EXPECT_TRUE(combo.SetEditSel(1, 4));
    DWORD dwStart = 0, dwEnd = 0;
    ::SendMessage(cbi.hwndItem, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    EXPECT_EQ(dwStart, 1u);
    EXPECT_EQ(dwEnd, 4u);

    EXPECT_FALSE(combo.GetDroppedState());
    combo.ShowDropDown();
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
}

// Items go in, come back and are changed through COMBOBOXEXITEM, whose mask says which members
// count. The image list is declared before the combo and so outlives it, as the combo refers to
// the list by its handle.
TEST_F(ControlsTest, ComboBoxExItemsWithImagesAndParts)
{
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_TEST_STRIP, 16, 0, controltest::kMagenta));
    CComboBoxEx combo;
    ASSERT_TRUE(combo.Create(kChild | CBS_DROPDOWN, ChildRect(200, 150), &m_parent, 100));
    EXPECT_EQ(combo.SetImageList(&images), nullptr);
    EXPECT_EQ(combo.SendMessage(CBEM_GETIMAGELIST), (LRESULT)images.m_hImageList);

    struct ItemCase {
        int iItem;
        const char* text;
        int iImage, iSelectedImage;
        LPARAM lParam;
    };
    // Image and selected image differ in every row, so swapping the two fields would show. The -1
    // of the last row appends, and InsertItem must then return the real index, 2.
    const ItemCase items[] = {{0, "red", 0, 1, 10}, {1, "green", 1, 2, 20}, {-1, "blue", 2, 0, 30}};
    for (const ItemCase& c : items) {
        COMBOBOXEXITEM cbei = {};
        cbei.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
        cbei.iItem = c.iItem;
        // The member is not const because the same structure also receives text in GetItem.
        // InsertItem reads the literal and does not write to it.
        cbei.pszText = const_cast<LPSTR>(c.text);
        cbei.iImage = c.iImage;
        cbei.iSelectedImage = c.iSelectedImage;
        cbei.lParam = c.lParam;
        EXPECT_EQ(combo.InsertItem(&cbei), c.iItem < 0 ? 2 : c.iItem) << c.text;
    }
    ASSERT_EQ(combo.GetCount(), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(items[i].text);
        char sz[32] = "";
        COMBOBOXEXITEM cbei = {};
        cbei.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
        cbei.iItem = i;
        cbei.pszText = sz;
        cbei.cchTextMax = (int)sizeof(sz);
        ASSERT_TRUE(combo.GetItem(&cbei));
        EXPECT_STREQ(sz, items[i].text);
        EXPECT_EQ(cbei.iImage, items[i].iImage);
        EXPECT_EQ(cbei.iSelectedImage, items[i].iSelectedImage);
        EXPECT_EQ(cbei.lParam, items[i].lParam);
    }

    COMBOBOXEXITEM change = {};
    // change.lParam is zero, but CBEIF_LPARAM is left out of the mask, so the 20 stored with item
    // 1 must survive. Adding that flag would overwrite it with 0.
    change.mask = CBEIF_TEXT | CBEIF_IMAGE;
    change.iItem = 1;
    change.pszText = const_cast<LPSTR>("lime");
    change.iImage = 0;
    EXPECT_TRUE(combo.SetItem(&change));
    char sz[32] = "";
    COMBOBOXEXITEM back = {};
    back.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    back.iItem = 1;
    back.pszText = sz;
    back.cchTextMax = (int)sizeof(sz);
    ASSERT_TRUE(combo.GetItem(&back));
    EXPECT_STREQ(sz, "lime");
    EXPECT_EQ(back.iImage, 0);
    EXPECT_EQ(back.lParam, 20) << "what SetItem was not given stays";

    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    // DeleteItem returns the number of items left, not a success flag.
    EXPECT_EQ(combo.DeleteItem(0), 2);
    EXPECT_EQ(combo.GetCount(), 2);

    CEdit* pEdit = combo.GetEditCtrl();
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(ClassOf(pEdit->m_hWnd), "Edit");
    CComboBox* pInner = combo.GetComboBoxCtrl();
    ASSERT_NE(pInner, nullptr);
    // A ComboBoxEx is a host window with an ordinary combo box as its child. The inner wrapper
    // must therefore name a window of another class, whose parent is the control itself.
    EXPECT_EQ(ClassOf(pInner->m_hWnd), "ComboBox");
    EXPECT_EQ(::GetParent(pInner->m_hWnd), combo.m_hWnd);

    // The first argument is the mask of bits to change, the second their new values, and the
    // result is the style from before. The third call therefore clears the bit and still returns
    // it.
    EXPECT_EQ(combo.SetExtendedStyle(CBES_EX_NOEDITIMAGE, CBES_EX_NOEDITIMAGE), 0u);
    EXPECT_EQ(combo.GetExtendedStyle(), (DWORD)CBES_EX_NOEDITIMAGE);
    EXPECT_EQ(combo.SetExtendedStyle(CBES_EX_NOEDITIMAGE, 0), (DWORD)CBES_EX_NOEDITIMAGE);
    EXPECT_EQ(combo.GetExtendedStyle(), 0u);

    // Getting &images back, and not some other wrapper for the same handle, shows that the handle
    // was traced to the object that holds it. This call also detaches the list before it goes out
    // of scope.
    EXPECT_EQ(combo.SetImageList(nullptr), &images) << "the previous list is its owner";
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
}

// ---- progress: the program's subclass sees what the wrapper sends -------------------------

namespace {

// Listed messages are recorded on their way to the control and then passed on, so a test can check
// both what the wrapper sent and what the control made of it. One handler serves every entry of
// the map; a message without an entry goes through unrecorded.
class CRecordingProgress : public CProgressCtrl {
public:
    struct Call {
        UINT nMsg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Call> calls;

protected:
    afx_msg LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam)
    {
        // An ON_MESSAGE handler is given the two parameters but not the message number, which the
        // shared handler has to take from the current message.
        calls.push_back({GetCurrentMessage()->message, wParam, lParam});
        // Default hands the current message to the control's own procedure and returns its result.
        // Without it the position would never change and SetPos and StepIt would return nothing
        // useful.
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecordingProgress, CProgressCtrl)
    ON_MESSAGE(PBM_SETRANGE, OnProgressMessage)
    ON_MESSAGE(PBM_SETRANGE32, OnProgressMessage)
    ON_MESSAGE(PBM_SETPOS, OnProgressMessage)
    ON_MESSAGE(PBM_GETPOS, OnProgressMessage)
    ON_MESSAGE(PBM_STEPIT, OnProgressMessage)
END_MESSAGE_MAP()

} // namespace

TEST_F(ControlsTest, ProgressCallsReachTheSubclassAndTheControl)
{
    CRecordingProgress progress;
    ASSERT_TRUE(progress.Create(kChild, ChildRect(200, 20), &m_parent, 100));

    struct StepCase {
        const char* what;
        std::function<int()> call;   // the wrapper's result, or 0 for void
        int nResult;
        UINT nMsg;
        WPARAM wParam;
        LPARAM lParam;
        int nPosAfter;
    };
    // The rows build on one another, and SetPos and StepIt return the position from before: 0
    // becomes 20, the step of 10 makes 30, the wider range leaves 30 alone, and SetPos(70000)
    // returns that 30.
    const StepCase steps[] = {
        {"SetRange", [&] { progress.SetRange(0, 50); return 0; }, 0, PBM_SETRANGE, 0, MAKELPARAM(0, 50), 0},
        {"SetPos", [&] { return progress.SetPos(20); }, 0, PBM_SETPOS, 20, 0, 20},
        {"StepIt", [&] { return progress.StepIt(); }, 20, PBM_STEPIT, 0, 0, 30},   // the default step is 10
        {"SetRange32", [&] { progress.SetRange32(-10, 100000); return 0; }, 0, PBM_SETRANGE32, (WPARAM)-10, 100000, 30},
        {"SetPos beyond 16 bits", [&] { return progress.SetPos(70000); }, 30, PBM_SETPOS, 70000, 0, 70000},
    };
    for (const StepCase& c : steps) {
        SCOPED_TRACE(c.what);
        progress.calls.clear();
        EXPECT_EQ(c.call(), c.nResult);
        // Exactly one message is expected for each call, so a wrapper that also asked for the
        // position or sent a second message would fail.
        ASSERT_EQ(progress.calls.size(), 1u);
        EXPECT_EQ(progress.calls[0].nMsg, c.nMsg);
        // Both sides are cut to int so that -10 compares equal whether or not it was widened to a
        // 64-bit WPARAM with its sign.
        EXPECT_EQ((int)progress.calls[0].wParam, (int)c.wParam);
        EXPECT_EQ(progress.calls[0].lParam, c.lParam);
        // The record is emptied again so that the message sent by GetPos can be checked on its
        // own.
        progress.calls.clear();
        EXPECT_EQ(progress.GetPos(), c.nPosAfter);
        ASSERT_EQ(progress.calls.size(), 1u);
        EXPECT_EQ(progress.calls[0].nMsg, (UINT)PBM_GETPOS);
    }
    PBRANGE range = {};
    // PBM_GETRANGE fills the structure with both limits as full ints. Its return value holds just
    // one limit, so the low end of -10 is read from there.
    progress.SendMessage(PBM_GETRANGE, FALSE, (LPARAM)&range);
    EXPECT_EQ(range.iLow, -10);
    EXPECT_EQ(range.iHigh, 100000);
}

// ---- spin button: UDN_DELTAPOS is the parent's ------------------------------------------

namespace {

// The message map matches on this ID, so the spin control must be created with the same one or
// OnDeltaPos is not called.
const UINT kSpinID = 120;

class CSpinParent : public CWnd {
public:
    std::vector<int> deltas;
    std::vector<int> positions;   // iPos, the position before the step
    BOOL bCancel = FALSE;

protected:
    // The control asks before it moves. A nonzero result refuses the step, so setting bCancel
    // keeps the position where it was, although the request is still recorded.
    afx_msg void OnDeltaPos(NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMUPDOWN* pUpDown = reinterpret_cast<NMUPDOWN*>(pNMHDR);
        deltas.push_back(pUpDown->iDelta);
        positions.push_back(pUpDown->iPos);
        *pResult = bCancel;
    }
    DECLARE_MESSAGE_MAP()
};

// The control sends this notification to its parent, which is why the map belongs to the parent
// class and the fixture is instantiated with it.
BEGIN_MESSAGE_MAP(CSpinParent, CWnd)
    ON_NOTIFY(UDN_DELTAPOS, kSpinID, OnDeltaPos)
END_MESSAGE_MAP()

typedef ControlTest<CSpinParent> SpinTest;

} // namespace

TEST_F(SpinTest, RangePositionBuddyAndDeltaPosThroughTheParent)
{
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(kChild, CRect(0, 0, 60, 20), &m_parent, 119));
    CSpinButtonCtrl spin;
    // UDS_ARROWKEYS makes the control act on the arrow keys sent below, and UDS_SETBUDDYINT makes
    // it write its position into the buddy. UDS_AUTOBUDDY is absent, so there is no buddy until
    // SetBuddy is called.
    ASSERT_TRUE(spin.Create(kChild | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, CRect(60, 0, 80, 20), &m_parent,
                            kSpinID));
    EXPECT_EQ(spin.SetBuddy(&buddy), nullptr);
    EXPECT_EQ((HWND)spin.SendMessage(UDM_GETBUDDY), buddy.m_hWnd);

    spin.SetRange(0, 10);
    LRESULT range = spin.SendMessage(UDM_GETRANGE);
    // UDM_GETRANGE packs the upper limit into the low word and the lower limit into the high word.
    // Each is read as a signed short, since limits may be negative.
    EXPECT_EQ((short)HIWORD(range), 0);
    EXPECT_EQ((short)LOWORD(range), 10);
    spin.SetPos(5);
    EXPECT_EQ(spin.GetPos(), 5);
    EXPECT_EQ(TextOf(buddy), "5") << "UDS_SETBUDDYINT";
    EXPECT_EQ(spin.SetPos(7), 5) << "SetPos returns the previous position";

    struct KeyCase {
        const char* what;
        UINT vk;
        BOOL bCancel;
        int nDelta;
        int nPosAfter;
    };
    // The position goes from 7 to 8, stays at 8 when the parent refuses, and returns to 7. The
    // refused row still expects a delta of -1, because the parent is asked either way.
    const KeyCase keys[] = {
        {"up", VK_UP, FALSE, 1, 8},
        {"down, refused by the parent", VK_DOWN, TRUE, -1, 8},
        {"down", VK_DOWN, FALSE, -1, 7},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.what);
        m_parent.deltas.clear();
        m_parent.positions.clear();
        // The answer has to be in place before the key is sent, as the notification arrives while
        // SendMessage is still running.
        m_parent.bCancel = c.bCancel;
        int nBefore = spin.GetPos();
        spin.SendMessage(WM_KEYDOWN, c.vk, 0);
        spin.SendMessage(WM_KEYUP, c.vk, 0);
        ASSERT_EQ(m_parent.deltas.size(), 1u);
        EXPECT_EQ(m_parent.deltas[0], c.nDelta);
        EXPECT_EQ(m_parent.positions[0], nBefore);
        EXPECT_EQ(spin.GetPos(), c.nPosAfter);
    }

    // A buddy that holds no number makes the control flag an error in the
    // high word; GetPos gives the position alone.
    buddy.SetWindowText("xyz");
    // With UDS_SETBUDDYINT the control reads its position from the buddy's text, so "xyz" makes
    // the read fail. The last good position, 7, is what GetPos must still give.
    EXPECT_NE(HIWORD(spin.SendMessage(UDM_GETPOS)), 0);
    EXPECT_EQ(spin.GetPos(), 7);
    EXPECT_EQ(spin.SetBuddy(nullptr), &buddy);
}

// ---- slider ------------------------------------------------------------------------

TEST_F(ControlsTest, SliderRangeSizesTicsAndPosition)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(kChild | TBS_HORZ | TBS_AUTOTICKS, ChildRect(200, 30), &m_parent, 100));

    slider.SetRange(-100, 100000);
    EXPECT_EQ(slider.SendMessage(TBM_GETRANGEMIN), -100);
    EXPECT_EQ(slider.SendMessage(TBM_GETRANGEMAX), 100000) << "no 16-bit packing";

    // The result of the first call is not checked because it is the control's own default. The
    // second call must return the 5 set here; the page size is tested the same way.
    slider.SetLineSize(5);
    EXPECT_EQ(slider.SetLineSize(7), 5);
    EXPECT_EQ(slider.SendMessage(TBM_GETLINESIZE), 7);
    slider.SetPageSize(50);
    EXPECT_EQ(slider.SetPageSize(60), 50);
    EXPECT_EQ(slider.SendMessage(TBM_GETPAGESIZE), 60);

    slider.SetRange(0, 100, TRUE);
    // This works because the slider has TBS_AUTOTICKS. A frequency of 25 over 0 to 100 gives tics
    // at 0, 25, 50, 75 and 100, hence 5.
    slider.SetTicFreq(10);
    EXPECT_EQ(slider.SendMessage(TBM_GETNUMTICS), 11) << "0, 10, ... 100";
    slider.SetTicFreq(25);
    EXPECT_EQ(slider.SendMessage(TBM_GETNUMTICS), 5);

    struct PosCase {
        int nSet, nGet;
    };
    // Positions outside the range of 0 to 100 are moved to the nearer end: 500 becomes 100 and -3
    // becomes 0.
    for (const PosCase& c : {PosCase{40, 40}, PosCase{500, 100}, PosCase{-3, 0}}) {
        slider.SetPos(c.nSet);
        EXPECT_EQ(slider.GetPos(), c.nGet) << c.nSet;
    }
}

// ---- hot keys ----------------------------------------------------------------------

TEST(HotKeyFlags, ConvertBothWaysWhereBothHaveTheModifier)
{
    struct BothCase {
        WORD wHotKeyFlags;
        UINT fsModifiers;
    };
    // The two sets of flags use different bits: shift is 1 as HOTKEYF_SHIFT but 4 as MOD_SHIFT,
    // and alt is the other way round. The single-modifier rows catch a missing conversion; shift
    // with alt is 5 on both sides and would not.
    const BothCase both[] = {
        {0, 0},
        {HOTKEYF_SHIFT, MOD_SHIFT},
        {HOTKEYF_CONTROL, MOD_CONTROL},
        {HOTKEYF_ALT, MOD_ALT},
        {HOTKEYF_SHIFT | HOTKEYF_ALT, MOD_SHIFT | MOD_ALT},
        {HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT, MOD_SHIFT | MOD_CONTROL | MOD_ALT},
    };
    for (const BothCase& c : both) {
        EXPECT_EQ(CHotKeyCtrl::HotKeyFlagsToModifiers(c.wHotKeyFlags), c.fsModifiers) << c.wHotKeyFlags;
        EXPECT_EQ(CHotKeyCtrl::ModifiersToHotKeyFlags(c.fsModifiers), c.wHotKeyFlags) << c.fsModifiers;
    }
    // What one side has and the other has not is dropped.
    EXPECT_EQ(CHotKeyCtrl::HotKeyFlagsToModifiers(HOTKEYF_EXT | HOTKEYF_CONTROL), (UINT)MOD_CONTROL);
    // MOD_WIN and HOTKEYF_EXT share the value 8, so a bit copied across unconverted would turn the
    // Windows key into the extended-key flag.
    EXPECT_EQ(CHotKeyCtrl::ModifiersToHotKeyFlags(MOD_WIN | MOD_ALT), (WORD)HOTKEYF_ALT);
    EXPECT_EQ(CHotKeyCtrl::ModifiersToHotKeyFlags(MOD_NOREPEAT | MOD_SHIFT), (WORD)HOTKEYF_SHIFT);
}

// The control's own word is compared with both GetHotKey overloads, and the flags read back are
// then converted to the modifiers that RegisterHotKey takes.
TEST_F(ControlsTest, HotKeyControlRoundTripsKeyAndFlags)
{
    CHotKeyCtrl hotKey;
    ASSERT_TRUE(hotKey.Create(kChild, ChildRect(150, 20), &m_parent, 100));
    struct KeyCase {
        WORD wVk, wFlags;
        UINT fsModifiers;
    };
    // The VK_HOME row carries HOTKEYF_EXT, which the control must give back although it has no
    // counterpart among the modifiers.
    const KeyCase keys[] = {
        {VK_F5, HOTKEYF_CONTROL | HOTKEYF_SHIFT, MOD_CONTROL | MOD_SHIFT},
        {'K', HOTKEYF_ALT, MOD_ALT},
        {VK_HOME, HOTKEYF_ALT | HOTKEYF_EXT, MOD_ALT},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.wVk);
        hotKey.SetHotKey(c.wVk, c.wFlags);
        WORD wVk = 0, wFlags = 0;
        hotKey.GetHotKey(wVk, wFlags);
        EXPECT_EQ(wVk, c.wVk);
        EXPECT_EQ(wFlags, c.wFlags);
        // The key is in the low byte and the flags in the high byte: VK_F5 is 0x74 and control
        // with shift is 3, so the first row gives 0x0374.
        EXPECT_EQ(hotKey.GetHotKey(), (DWORD)MAKEWORD(c.wVk, c.wFlags));
        EXPECT_EQ(CHotKeyCtrl::HotKeyFlagsToModifiers(wFlags), c.fsModifiers);
    }
}

// ---- tooltips ------------------------------------------------------------------------

namespace {

// The parent supplies the text of tools that were added without one, and keeps a record of who
// asked. The test can thus tell a text held by the tooltip from one fetched on demand.
class CTipParent : public CWnd {
public:
    std::vector<UINT_PTR> asked;   // idFrom of each TTN_GETDISPINFO
    std::vector<UINT> askedFlags;

protected:
    afx_msg BOOL OnGetDispInfo(UINT, NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMTTDISPINFO* pInfo = reinterpret_cast<NMTTDISPINFO*>(pNMHDR);
        asked.push_back(pNMHDR->idFrom);
        askedFlags.push_back(pInfo->uFlags);
        // szText is a fixed array inside the structure. lstrcpynA cuts a longer text to fit and
        // still terminates it.
        lstrcpynA(pInfo->szText, "Answered by the parent", (int)sizeof(pInfo->szText));
        *pResult = 0;
        // TRUE tells the message routing that the notification has been handled; FALSE would let
        // the search for a handler go on.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// For a tool that is a window, idFrom holds the window handle and not a control ID, so the entry
// covers the full range instead of a single ID.
BEGIN_MESSAGE_MAP(CTipParent, CWnd)
    ON_NOTIFY_EX_RANGE(TTN_GETDISPINFO, 0, 0xFFFFFFFF, OnGetDispInfo)
END_MESSAGE_MAP()

typedef ControlTest<CTipParent> ToolTipTest;

// What the tooltip would show for a tool.
std::string TipText(CToolTipCtrl& tip, HWND hWnd, UINT_PTR uId, UINT uFlags)
{
    char sz[256] = "";
    TOOLINFO ti = {};
    // This size leaves out the structure's last member, which older versions of the common
    // controls do not know and reject.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = hWnd;
    ti.uId = uId;
    ti.uFlags = uFlags;
    ti.lpszText = sz;
    // For a tool whose text is a callback, this message makes the tooltip send TTN_GETDISPINFO to
    // the parent, which is how the asked list gets its entry. If no tool matches, sz stays empty.
    tip.SendMessage(TTM_GETTEXT, sizeof(sz), (LPARAM)&ti);
    return sz;
}

} // namespace

TEST_F(ToolTipTest, ToolsOfWindowsAndRectanglesWithTheirTexts)
{
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&m_parent, TTS_ALWAYSTIP));
    // A tooltip is a popup and has an owner rather than a parent, so the owner is asked for here
    // and WS_CHILD must be absent.
    EXPECT_EQ(::GetWindow(tip.m_hWnd, GW_OWNER), m_parent.m_hWnd);
    EXPECT_FALSE(tip.GetStyle() & WS_CHILD);
    CStatic label;
    ASSERT_TRUE(label.Create("label", kChild, CRect(0, 0, 80, 20), &m_parent, 130));
    CButton button;
    ASSERT_TRUE(button.Create("button", kChild, CRect(0, 30, 80, 50), &m_parent, 131));

    const CRect rc7(100, 0, 150, 20), rc8(100, 30, 150, 50);
    ASSERT_TRUE(tip.AddTool(&label));   // asks the parent
    ASSERT_TRUE(tip.AddTool(&button, "Button tip"));
    // Rectangle tools belong to the parent and are told apart by number, here 7 and 8. The text
    // may be a string resource ID, as here, or a literal, as in the next call.
    ASSERT_TRUE(tip.AddTool(&m_parent, IDS_TEST_TIP, &rc7, 7));
    ASSERT_TRUE(tip.AddTool(&m_parent, "Plain", &rc8, 8));
    EXPECT_EQ(tip.SendMessage(TTM_GETTOOLCOUNT), 4);

    struct TipCase {
        const char* what;
        HWND hWnd;
        UINT_PTR uId;
        UINT uFlags;
        const char* text;
    };
    // A window tool is addressed by its parent's handle, with its own handle as uId and
    // TTF_IDISHWND set. A rectangle tool uses its number and no flag. Both must match what AddTool
    // registered, or no text is found.
    const TipCase tips[] = {
        {"window, callback", m_parent.m_hWnd, (UINT_PTR)label.m_hWnd, TTF_IDISHWND, "Answered by the parent"},
        {"window, text", m_parent.m_hWnd, (UINT_PTR)button.m_hWnd, TTF_IDISHWND, "Button tip"},
        {"rectangle, string resource", m_parent.m_hWnd, 7, 0, "Tip from the resources"},
        {"rectangle, text", m_parent.m_hWnd, 8, 0, "Plain"},
    };
    for (const TipCase& c : tips) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TipText(tip, c.hWnd, c.uId, c.uFlags), c.text);
    }
    ASSERT_EQ(m_parent.asked.size(), 1u) << "only the callback tool asks";
    EXPECT_EQ(m_parent.asked[0], (UINT_PTR)label.m_hWnd) << "a window tool is named by its handle";
    EXPECT_TRUE(m_parent.askedFlags[0] & TTF_IDISHWND);

    TOOLINFO ti = {};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    // Tools are numbered from 0 in the order they were added, so index 2 is the first rectangle
    // tool, the one with ID 7.
    ASSERT_TRUE(tip.SendMessage(TTM_ENUMTOOLS, 2, (LPARAM)&ti));
    EXPECT_EQ(ti.uId, 7u);
    EXPECT_EQ(CRect(ti.rect), rc7);

    tip.UpdateTipText(IDS_TEST_TIP_UPDATED, &m_parent, 8);
    tip.UpdateTipText("Again", &m_parent, 7);
    // No ID is given here, so the tool meant is the button window itself and not a rectangle
    // inside it.
    tip.UpdateTipText("Button again", &button);
    EXPECT_EQ(TipText(tip, m_parent.m_hWnd, 8, 0), "Updated tip from the resources");
    EXPECT_EQ(TipText(tip, m_parent.m_hWnd, 7, 0), "Again");
    EXPECT_EQ(TipText(tip, m_parent.m_hWnd, (UINT_PTR)button.m_hWnd, TTF_IDISHWND), "Button again");

    tip.DelTool(&label);
    tip.DelTool(&m_parent, 7);
    // Of the four tools the button and rectangle 8 are left. DelTool follows the same rule as
    // UpdateTipText: without an ID it means the window, with one the rectangle.
    EXPECT_EQ(tip.SendMessage(TTM_GETTOOLCOUNT), 2);
    EXPECT_EQ(TipText(tip, m_parent.m_hWnd, 8, 0), "Updated tip from the resources") << "the others stay";

    tip.SetMaxTipWidth(200);
    // SetMaxTipWidth returns the width from before, so the 200 set by the first call comes back
    // here and 300 is the width in force afterwards.
    EXPECT_EQ(tip.SetMaxTipWidth(300), 200);
    EXPECT_EQ(tip.SendMessage(TTM_GETMAXTIPWIDTH), 300);
}
