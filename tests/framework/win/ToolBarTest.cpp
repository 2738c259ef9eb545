// The toolbar and rebar wrappers through real controls in a hidden parent:
// buttons and their states, hit tests, images and sizes; bands, their ids,
// showing and hiding, and the REBARBANDINFO size the control accepts.
#include "win/ImageList.h"
#include "win/ToolBarCtrl.h"

#include "framework/win/ControlTestSupport.h"
#include "framework/win/ControlsTestRes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using controltest::ControlTest;
using controltest::kMagenta;

namespace {

const DWORD kChild = WS_CHILD | WS_VISIBLE;
// CCS_NOPARENTALIGN and CCS_NORESIZE keep a bar in the rectangle given to Create. Without them the
// control would place and size itself along the parent's edge.
const DWORD kBarStyle = kChild | TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;

enum : int { ID_GO = 1001, ID_STOP, ID_CHECK, ID_DROP, ID_NEW };

// Fills a button description for AddButtons and InsertButton. iString is an index into the strings
// added with AddStrings, and the default -1 means no label. The state has to be set explicitly,
// since a zeroed one would give a disabled button.
TBBUTTON Button(int iBitmap, int idCommand, BYTE fsStyle, INT_PTR iString = -1)
{
    TBBUTTON tb = {};
    tb.iBitmap = iBitmap;
    tb.idCommand = idCommand;
    tb.fsState = TBSTATE_ENABLED;
    tb.fsStyle = fsStyle;
    tb.iString = iString;
    return tb;
}

typedef ControlTest<> ToolBarCtrlTest;

// A toolbar with text labels: Go, Stop, a separator, a check button and a
// drop-down button.
class TextBarTest : public ToolBarCtrlTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the bar below is created as a child of m_parent.
        ToolBarCtrlTest::SetUp();
        ASSERT_TRUE(m_images.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
        ASSERT_TRUE(m_bar.Create(kBarStyle | TBSTYLE_TOOLTIPS | TBSTYLE_LIST, CRect(0, 0, 380, 40), &m_parent, 200));
        // The setter returns the list that was there before, which is null for a new bar.
        EXPECT_EQ(m_bar.SetImageList(&m_images), nullptr);
        EXPECT_EQ(m_bar.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS), 0u);
        // Each string ends with a null and the list with one more, which the literal adds by
        // itself. "&Go" gets index 0 and "Stop" index 1, and the result is the index of the first
        // string added.
        EXPECT_EQ(m_bar.AddStrings("&Go\0Stop\0"), 0);
        // The tests rely on this order. The separator takes index 2, so the check button is at 3
        // and the drop-down button at 4.
        TBBUTTON buttons[] = {
            Button(0, ID_GO, BTNS_BUTTON, 0),
            Button(1, ID_STOP, BTNS_BUTTON, 1),
            Button(0, 0, BTNS_SEP),
            Button(2, ID_CHECK, BTNS_CHECK),
            Button(0, ID_DROP, BTNS_DROPDOWN),
        };
        ASSERT_TRUE(m_bar.AddButtons(5, buttons));
    }

    // Declared before m_bar and therefore destroyed after it, so the bar does not outlive the
    // image list it draws with.
    CImageList m_images;
    CToolBarCtrl m_bar;
};

} // namespace

TEST_F(TextBarTest, ButtonsByIndexAndByCommand)
{
    // The separator is counted as a button too.
    EXPECT_EQ(m_bar.GetButtonCount(), 5);
    EXPECT_EQ(m_bar.GetImageList(), &m_images);
    EXPECT_EQ(m_bar.SendMessage(TB_GETEXTENDEDSTYLE), TBSTYLE_EX_DRAWDDARROWS);

    struct IndexCase {
        int nID, nIndex;
    };
    for (const IndexCase& c : {IndexCase{ID_GO, 0}, IndexCase{ID_STOP, 1}, IndexCase{ID_CHECK, 3},
                               IndexCase{ID_DROP, 4}, IndexCase{9999, -1}})
        EXPECT_EQ(m_bar.CommandToIndex((UINT)c.nID), c.nIndex) << c.nID;

    TBBUTTON tb = {};
    ASSERT_TRUE(m_bar.GetButton(3, &tb));
    EXPECT_EQ(tb.idCommand, ID_CHECK);
    EXPECT_EQ(tb.iBitmap, 2);
    EXPECT_EQ(tb.fsStyle, BTNS_CHECK);
    ASSERT_TRUE(m_bar.GetButton(2, &tb));
    EXPECT_EQ(tb.fsStyle, BTNS_SEP);

    TBBUTTON added = Button(1, ID_NEW, BTNS_BUTTON);
    // Inserting at 1 moves Stop from 1 to 2, and the deletion below moves it back. The
    // GetButtonInfo check further down depends on Stop being at 1 again.
    ASSERT_TRUE(m_bar.InsertButton(1, &added));
    EXPECT_EQ(m_bar.CommandToIndex(ID_NEW), 1);
    EXPECT_EQ(m_bar.CommandToIndex(ID_STOP), 2);
    ASSERT_TRUE(m_bar.DeleteButton(1));
    EXPECT_EQ(m_bar.CommandToIndex(ID_NEW), -1);
    EXPECT_EQ(m_bar.CommandToIndex(ID_STOP), 1);

    // cbSize stays 0 here, so the wrapper has to fill it in for the control to accept the
    // structure. The mask limits the change to the image and the lParam, and the text is set
    // separately.
    TBBUTTONINFO info = {};
    info.dwMask = TBIF_IMAGE | TBIF_LPARAM;
    info.iImage = 2;
    info.lParam = 77;
    EXPECT_TRUE(m_bar.SetButtonInfo(ID_STOP, &info));
    EXPECT_TRUE(m_bar.SetButtonText(ID_STOP, "Halt"));
    char sz[32] = "";
    TBBUTTONINFO back = {};
    back.dwMask = TBIF_IMAGE | TBIF_LPARAM | TBIF_TEXT | TBIF_COMMAND;
    // The control copies the label into this buffer, so both the pointer and its size must be set
    // before the call.
    back.pszText = sz;
    back.cchText = (int)sizeof(sz);
    EXPECT_EQ(m_bar.GetButtonInfo(ID_STOP, &back), 1) << "the button's index";
    EXPECT_EQ(back.iImage, 2);
    EXPECT_EQ(back.lParam, 77);
    EXPECT_STREQ(sz, "Halt");
    EXPECT_EQ(back.idCommand, ID_STOP);
    TBBUTTONINFO none = {};
    none.dwMask = TBIF_IMAGE;
    EXPECT_EQ(m_bar.GetButtonInfo(9999, &none), -1);

    UINT nID = 0;
    // The letter comes from the '&' in a label. No label here marks a Z, so the second lookup
    // finds nothing.
    EXPECT_TRUE(m_bar.MapAccelerator('G', &nID));
    EXPECT_EQ(nID, (UINT)ID_GO) << "the '&' of \"&Go\"";
    EXPECT_FALSE(m_bar.MapAccelerator('Z', &nID));
}

TEST_F(TextBarTest, ButtonStatesRoundTrip)
{
    // One step of the table: change a button's state, then read it back both through the wrapper
    // and from the control's state bits.
    struct StateCase {
        const char* what;
        std::function<BOOL()> set;
        int nID;
        std::function<BOOL()> is;
        BYTE fsState;     // the bit of TB_GETSTATE it shows in
        BOOL bExpected;
    };
    // The order matters: rows come in pairs, and the second of each pair undoes the first. Each
    // step therefore starts from the state that the one before it left.
    const StateCase states[] = {
        {"check", [&] { return m_bar.CheckButton(ID_CHECK); }, ID_CHECK, [&] { return m_bar.IsButtonChecked(ID_CHECK); }, TBSTATE_CHECKED, TRUE},
        {"uncheck", [&] { return m_bar.CheckButton(ID_CHECK, FALSE); }, ID_CHECK, [&] { return m_bar.IsButtonChecked(ID_CHECK); }, TBSTATE_CHECKED, FALSE},
        {"disable", [&] { return m_bar.EnableButton(ID_STOP, FALSE); }, ID_STOP, [&] { return m_bar.IsButtonEnabled(ID_STOP); }, TBSTATE_ENABLED, FALSE},
        {"enable", [&] { return m_bar.EnableButton(ID_STOP); }, ID_STOP, [&] { return m_bar.IsButtonEnabled(ID_STOP); }, TBSTATE_ENABLED, TRUE},
        {"press", [&] { return m_bar.PressButton(ID_GO); }, ID_GO, [&] { return m_bar.IsButtonPressed(ID_GO); }, TBSTATE_PRESSED, TRUE},
        {"release", [&] { return m_bar.PressButton(ID_GO, FALSE); }, ID_GO, [&] { return m_bar.IsButtonPressed(ID_GO); }, TBSTATE_PRESSED, FALSE},
        {"hide", [&] { return m_bar.HideButton(ID_DROP); }, ID_DROP, [&] { return m_bar.SendMessage(TB_ISBUTTONHIDDEN, ID_DROP) != 0; }, TBSTATE_HIDDEN, TRUE},
        {"show", [&] { return m_bar.HideButton(ID_DROP, FALSE); }, ID_DROP, [&] { return m_bar.SendMessage(TB_ISBUTTONHIDDEN, ID_DROP) != 0; }, TBSTATE_HIDDEN, FALSE},
    };
    for (const StateCase& c : states) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.set());
        // Compared with TRUE itself, so a wrapper that passed on some other nonzero value would
        // fail.
        EXPECT_EQ(c.is(), c.bExpected) << "exactly TRUE or FALSE";
        // Asks the control directly, so a wrapper whose setter and getter were wrong in the same
        // way would still be noticed.
        BYTE fsState = (BYTE)m_bar.SendMessage(TB_GETSTATE, (WPARAM)c.nID);
        EXPECT_EQ((fsState & c.fsState) != 0, c.bExpected != FALSE);
    }
    EXPECT_FALSE(m_bar.CheckButton(9999)) << "no such button";
}

TEST_F(TextBarTest, HitTestsHotItemAndAttachedObjects)
{
    struct HitCase {
        int nIndex;   // the button whose middle is hit
        bool bButton;
    };
    for (const HitCase& c : {HitCase{0, true}, HitCase{1, true}, HitCase{2, false}, HitCase{3, true}, HitCase{4, true}}) {
        SCOPED_TRACE(c.nIndex);
        CRect rc;
        ASSERT_TRUE(m_bar.GetItemRect(c.nIndex, &rc));
        EXPECT_FALSE(rc.IsRectEmpty());
        CPoint pt = rc.CenterPoint();
        // For a separator, or a point outside the buttons, the result is negative rather than an
        // index. For that reason the checks on these cases compare with "less than 0", not with
        // one fixed value.
        int nHit = m_bar.HitTest(&pt);
        if (c.bButton) {
            EXPECT_EQ(nHit, c.nIndex);
        } else {
            EXPECT_LT(nHit, 0) << "a separator is no button";
        }
    }
    CRect rcLast;
    ASSERT_TRUE(m_bar.GetItemRect(4, &rcLast));
    // 20 pixels to the right of the last button, at its middle height, so only the horizontal
    // position misses.
    CPoint ptOff(rcLast.right + 20, rcLast.CenterPoint().y);
    EXPECT_LT(m_bar.HitTest(&ptOff), 0);

    // The setter returns the previous hot item, with -1 for none. Hot items need a flat bar, which
    // kBarStyle provides through TBSTYLE_FLAT.
    EXPECT_EQ(m_bar.SetHotItem(1), -1);
    EXPECT_EQ(m_bar.GetHotItem(), 1);
    EXPECT_EQ(m_bar.SetHotItem(-1), 1);
    EXPECT_EQ(m_bar.GetHotItem(), -1);

    // Both lists are locals and are destroyed before m_bar, so they are detached again with null
    // further down. Each detaching call returns the list it replaced, which checks the getter's
    // answer a second time.
    CImageList hot, disabled;
    ASSERT_TRUE(hot.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    ASSERT_TRUE(disabled.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    EXPECT_EQ(m_bar.SetHotImageList(&hot), nullptr);
    EXPECT_EQ(m_bar.SetDisabledImageList(&disabled), nullptr);
    EXPECT_EQ(m_bar.GetHotImageList(), &hot);
    EXPECT_EQ(m_bar.GetDisabledImageList(), &disabled);
    EXPECT_EQ(m_bar.SetHotImageList(nullptr), &hot);
    EXPECT_EQ(m_bar.SetDisabledImageList(nullptr), &disabled);
    EXPECT_EQ(m_bar.SetImageList(nullptr), &m_images);

    // With TBSTYLE_TOOLTIPS the control makes a tooltip window of its own, so there is one before
    // the test sets any.
    CToolTipCtrl* pOwn = m_bar.GetToolTips();
    ASSERT_NE(pOwn, nullptr) << "TBSTYLE_TOOLTIPS";
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&m_parent));
    m_bar.SetToolTips(&tip);
    EXPECT_EQ(m_bar.GetToolTips(), &tip);
}

TEST_F(TextBarTest, WidthsAndSizesOfALabelledBar)
{
    // The limits apply to each button, so a short label such as "Go" is still widened to at least
    // 90.
    EXPECT_TRUE(m_bar.SetButtonWidth(90, 120));
    CRect rc;
    ASSERT_TRUE(m_bar.GetItemRect(0, &rc));
    EXPECT_GE(rc.Width(), 90);
    EXPECT_LE(rc.Width(), 120);

    CSize sizeMax;
    EXPECT_TRUE(m_bar.GetMaxSize(&sizeMax));
    CRect rcLast;
    ASSERT_TRUE(m_bar.GetItemRect(4, &rcLast));
    // The size has to reach at least to the right edge of the last button.
    EXPECT_GE(sizeMax.cx, rcLast.right);
    CSize sizeIdeal;
    EXPECT_TRUE(m_bar.GetIdealSize(FALSE, &sizeIdeal));
    EXPECT_GE(sizeIdeal.cx, 4 * 90) << "four buttons of at least 90 and a separator";
}

TEST_F(ToolBarCtrlTest, BitmapsSizesAndAutoSize)
{
    CToolBarCtrl bar;
    // Unlike kBarStyle this leaves out CCS_NORESIZE, so AutoSize may change the height. The bar
    // starts only 5 high, which makes the growth to at least 30 visible at the end.
    ASSERT_TRUE(bar.Create(kChild | TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NODIVIDER, CRect(0, 0, 300, 5), &m_parent, 200));
    // The image size has to be set before the first bitmap is added, because the control cuts the
    // strip into images of that size.
    EXPECT_TRUE(bar.SetSizes(CSize(30, 28), CSize(16, 16)));
    // The width is in the low word and the height in the high word.
    EXPECT_EQ(bar.SendMessage(TB_GETBUTTONSIZE), MAKELONG(30, 28));
    EXPECT_EQ(bar.AddBitmap(3, IDB_TEST_STRIP), 0);
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(IDB_TEST_STRIP));
    // The first strip took images 0 to 2, so the second starts at 3 and the list ends with 6
    // images.
    EXPECT_EQ(bar.AddBitmap(3, &strip), 3) << "the first image's index";
    HIMAGELIST hList = (HIMAGELIST)bar.SendMessage(TB_GETIMAGELIST);
    ASSERT_NE(hList, nullptr);
    EXPECT_EQ(::ImageList_GetImageCount(hList), 6);
    EXPECT_EQ(bar.GetImageList()->m_hImageList, hList) << "the control's own list, as a temporary";
    // No CImageList object of the program owns this handle, so the permanent lookup finds none.
    // The object returned by GetImageList is just a temporary wrapper and should not be kept.
    EXPECT_EQ(CImageList::FromHandlePermanent(hList), nullptr);

    // Image 4 is the second image of the second strip: 3 + 1.
    TBBUTTON buttons[] = {Button(0, ID_GO, BTNS_BUTTON), Button(4, ID_STOP, BTNS_BUTTON)};
    ASSERT_TRUE(bar.AddButtons(2, buttons));
    EXPECT_TRUE(bar.SetButtonSize(CSize(34, 30)));
    EXPECT_EQ(bar.SendMessage(TB_GETBUTTONSIZE), MAKELONG(34, 30));
    bar.AutoSize();
    CRect rcBar;
    bar.GetWindowRect(&rcBar);
    EXPECT_GE(rcBar.Height(), 30) << "AutoSize fits the bar to its buttons";
}

// ---- rebar ------------------------------------------------------------------------

namespace {

// The message map of CReBarParent matches this id, so a rebar must be created with it for its
// chevron notification to arrive.
const UINT kReBarID = 300;

class CReBarParent : public CWnd {
public:
    // Holds copies of the values, because the notification structure belongs to the sender and is
    // valid only during the call.
    struct Chevron {
        UINT uBand, wID;
        LPARAM lAppValue;
    };
    std::vector<Chevron> chevrons;

protected:
    afx_msg void OnChevronPushed(NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMREBARCHEVRON* pChevron = reinterpret_cast<NMREBARCHEVRON*>(pNMHDR);
        // lParamNM is the value given to PushChevron. The structure's lParam is a different field
        // that belongs to the band.
        chevrons.push_back({pChevron->uBand, pChevron->wID, pChevron->lParamNM});
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReBarParent, CWnd)
    ON_NOTIFY(RBN_CHEVRONPUSHED, kReBarID, OnChevronPushed)
END_MESSAGE_MAP()

// A rebar of comctl32 before version 6 of Vista (nLimit V6) or before 4.71
// (nLimit V3): it refuses the band structure when it is larger than it knows.
class CRefusingReBar : public CReBarCtrl {
public:
    UINT nLimit = REBARBANDINFOA_V6_SIZE;
    // The size of each band structure in order of arrival, including refused ones, so a test can
    // follow the attempts one by one.
    std::vector<UINT> sizesSeen;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only in these three messages is lParam taken as a band structure. With others it may be
        // something else, so it must not be read before this check.
        if (message == RB_INSERTBAND || message == RB_SETBANDINFO || message == RB_GETBANDINFO) {
            UINT cbSize = reinterpret_cast<REBARBANDINFO*>(lParam)->cbSize;
            // Recorded before the limit is applied; otherwise the refused attempts would be
            // missing from the list.
            sizesSeen.push_back(cbSize);
            if (cbSize > nLimit)
                return FALSE;
        }
        return CReBarCtrl::WindowProc(message, wParam, lParam);
    }
};

typedef ControlTest<CReBarParent> ReBarCtrlTest;

// Describes a band that holds a child window. The control reads only the fields named in fMask, so
// a new field here also needs its mask bit. Height 22 and width 180 are the same for all bands,
// and the tests count on both.
REBARBANDINFO Band(UINT wID, HWND hwndChild, UINT cxMinChild, UINT cxIdeal, UINT fStyle)
{
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_STYLE | RBBIM_IDEALSIZE | RBBIM_SIZE;
    rbbi.hwndChild = hwndChild;
    rbbi.cxMinChild = cxMinChild;
    rbbi.cyMinChild = 22;
    rbbi.cx = 180;
    rbbi.cxIdeal = cxIdeal;
    rbbi.wID = wID;
    rbbi.fStyle = fStyle;
    return rbbi;
}

// Reads a band back through the wrapper. RBBIM_SIZE is not asked for, so cx stays 0 in the result.
// The size check matters because the wrapper may have to try smaller sizes on the way and must not
// leave one of them in the caller's structure.
REBARBANDINFO ReadBand(const CReBarCtrl& reBar, UINT uBand)
{
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_STYLE | RBBIM_IDEALSIZE;
    EXPECT_TRUE(reBar.GetBandInfo(uBand, &rbbi));
    EXPECT_EQ(rbbi.cbSize, sizeof(rbbi)) << "the caller's size is left as it was";
    return rbbi;
}

} // namespace

TEST_F(ReBarCtrlTest, BandsByIndexAndIdShownHiddenAndLocked)
{
    CReBarCtrl reBar;
    ASSERT_TRUE(reBar.Create(kChild | RBS_VARHEIGHT | RBS_BANDBORDERS | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                             CRect(0, 0, 380, 60), &m_parent, kReBarID));
    CToolBarCtrl bar1, bar2;
    ASSERT_TRUE(bar1.Create(kBarStyle, CRect(0, 0, 150, 24), &reBar, 301));
    ASSERT_TRUE(bar2.Create(kBarStyle, CRect(0, 0, 150, 24), &reBar, 302));
    TBBUTTON buttons[] = {Button(0, ID_GO, BTNS_BUTTON), Button(1, ID_STOP, BTNS_BUTTON), Button(2, ID_CHECK, BTNS_BUTTON)};
    bar1.AddButtons(3, buttons);
    // Takes just the first two entries of the array, so the bars differ in content.
    bar2.AddButtons(2, buttons);

    REBARBANDINFO band1 = Band(100, bar1.m_hWnd, 40, 150, RBBS_CHILDEDGE | RBBS_USECHEVRON);
    REBARBANDINFO band2 = Band(200, bar2.m_hWnd, 30, 90, RBBS_CHILDEDGE);
    // The index -1 appends, so the two bands get the indexes 0 and 1 in the order of these calls.
    ASSERT_TRUE(reBar.InsertBand((UINT)-1, &band1));
    ASSERT_TRUE(reBar.InsertBand((UINT)-1, &band2));
    EXPECT_EQ(band1.cbSize, sizeof(REBARBANDINFO));
    ASSERT_EQ(reBar.GetBandCount(), 2u);

    struct IdCase {
        UINT wID;
        int nIndex;
    };
    for (const IdCase& c : {IdCase{100, 0}, IdCase{200, 1}, IdCase{999, -1}})
        EXPECT_EQ(reBar.IDToIndex(c.wID), c.nIndex) << c.wID;

    struct BandCase {
        UINT uBand;
        HWND hwndChild;
        UINT wID, cxMinChild, cxIdeal;
    };
    for (const BandCase& c : {BandCase{0, bar1.m_hWnd, 100, 40, 150}, BandCase{1, bar2.m_hWnd, 200, 30, 90}}) {
        SCOPED_TRACE(c.wID);
        REBARBANDINFO got = ReadBand(reBar, c.uBand);
        EXPECT_EQ(got.hwndChild, c.hwndChild);
        EXPECT_EQ(got.wID, c.wID);
        EXPECT_EQ(got.cxMinChild, c.cxMinChild);
        EXPECT_EQ(got.cyMinChild, 22u);
        EXPECT_EQ(got.cxIdeal, c.cxIdeal);
        // The control makes the band's child window its own child.
        EXPECT_EQ(::GetParent(c.hwndChild), reBar.m_hWnd);
    }

    // Locking a band takes its gripper away.
    REBARBANDINFO lock = {};
    lock.cbSize = sizeof(lock);
    lock.fMask = RBBIM_STYLE;
    // Setting the style replaces all of its bits, so the current ones are read first and only
    // RBBS_NOGRIPPER is added. The mask names nothing but the style, which leaves the child, id
    // and sizes alone.
    lock.fStyle = ReadBand(reBar, 0).fStyle | RBBS_NOGRIPPER;
    EXPECT_TRUE(reBar.SetBandInfo(0, &lock));
    EXPECT_TRUE(ReadBand(reBar, 0).fStyle & RBBS_NOGRIPPER);
    lock.fStyle &= ~RBBS_NOGRIPPER;
    EXPECT_TRUE(reBar.SetBandInfo(0, &lock));
    EXPECT_FALSE(ReadBand(reBar, 0).fStyle & RBBS_NOGRIPPER);

    // Hides first and then shows, so the band is visible again for the checks that follow the
    // loop.
    for (BOOL bShow : {FALSE, TRUE}) {
        SCOPED_TRACE(bShow ? "show" : "hide");
        EXPECT_TRUE(reBar.ShowBand(1, bShow));
        EXPECT_EQ((ReadBand(reBar, 1).fStyle & RBBS_HIDDEN) != 0, !bShow);
        EXPECT_EQ((bar2.GetStyle() & WS_VISIBLE) != 0, bShow != FALSE) << "the band's child goes with it";
        EXPECT_EQ(reBar.GetBandCount(), 2u) << "a hidden band is still a band";
        EXPECT_EQ(reBar.IDToIndex(200), 1);
    }

    CRect rcBand;
    EXPECT_TRUE(reBar.GetRect(0, &rcBand));
    EXPECT_FALSE(rcBand.IsRectEmpty());
    EXPECT_GT(reBar.GetBarHeight(), 0u);
    EXPECT_GE(reBar.GetRowCount(), 1u);
    // 22 is the smallest child height that Band() asks for, and a row cannot be lower than that.
    EXPECT_GE(reBar.GetRowHeight(0), 22u);

    // Removing the last band leaves the first at index 0, while the removed id is no longer found.
    EXPECT_TRUE(reBar.DeleteBand(1));
    EXPECT_EQ(reBar.GetBandCount(), 1u);
    EXPECT_EQ(reBar.IDToIndex(200), -1);
    EXPECT_EQ(reBar.IDToIndex(100), 0);
}

TEST_F(ReBarCtrlTest, MinimizeMaximizeAndChevron)
{
    CReBarCtrl reBar;
    ASSERT_TRUE(reBar.Create(kChild | RBS_BANDBORDERS | CCS_NODIVIDER | CCS_NOPARENTALIGN, CRect(0, 0, 380, 40),
                             &m_parent, kReBarID));
    CToolBarCtrl bar1, bar2;
    ASSERT_TRUE(bar1.Create(kBarStyle, CRect(0, 0, 150, 24), &reBar, 301));
    ASSERT_TRUE(bar2.Create(kBarStyle, CRect(0, 0, 150, 24), &reBar, 302));
    REBARBANDINFO band1 = Band(100, bar1.m_hWnd, 20, 300, RBBS_USECHEVRON);
    REBARBANDINFO band2 = Band(200, bar2.m_hWnd, 20, 300, 0);
    ASSERT_TRUE(reBar.InsertBand((UINT)-1, &band1));
    ASSERT_TRUE(reBar.InsertBand((UINT)-1, &band2));
    // Two bands of 180 need 360 of the 380 pixels, so no second row is needed. The rest of the
    // test depends on this, because a band can grow only at the expense of another in its row.
    ASSERT_EQ(reBar.GetRowCount(), 1u) << "both bands share the row";

    CRect rcMin, rcMax;
    // Minimizing first gives a known starting width, whatever the first layout was. After growing,
    // the same call must bring back exactly that width.
    reBar.MinimizeBand(0);
    ASSERT_TRUE(reBar.GetRect(0, &rcMin));
    reBar.MaximizeBand(0);
    ASSERT_TRUE(reBar.GetRect(0, &rcMax));
    EXPECT_GT(rcMax.Width(), rcMin.Width());
    reBar.MinimizeBand(0);
    CRect rcAgain;
    ASSERT_TRUE(reBar.GetRect(0, &rcAgain));
    EXPECT_EQ(rcAgain.Width(), rcMin.Width());

    // Narrower than its ideal width, the first band shows its chevron.
    reBar.PushChevron(0, 1234);
    // The notification is sent, not posted, so it has already been recorded when PushChevron
    // returns.
    ASSERT_EQ(m_parent.chevrons.size(), 1u);
    EXPECT_EQ(m_parent.chevrons[0].uBand, 0u);
    EXPECT_EQ(m_parent.chevrons[0].wID, 100u);
    EXPECT_EQ(m_parent.chevrons[0].lAppValue, 1234);
}

TEST_F(ReBarCtrlTest, BandInfoFallsBackToTheSizeTheControlTakes)
{
    struct LimitCase {
        const char* what;
        UINT nLimit;
        // A refused size is followed by the next smaller one, so the last entry is the size that
        // was accepted. The lists hold only while REBARBANDINFO is larger than its V6 form, as it
        // is in builds for Vista and later.
        std::vector<UINT> insertSizes;   // what the control saw for the first insert
    };
    const LimitCase limits[] = {
        {"version 6 before Vista", REBARBANDINFOA_V6_SIZE, {sizeof(REBARBANDINFO), REBARBANDINFOA_V6_SIZE}},
        {"before 4.71", REBARBANDINFOA_V3_SIZE,
         {sizeof(REBARBANDINFO), REBARBANDINFOA_V6_SIZE, REBARBANDINFOA_V3_SIZE}},
    };
    for (const LimitCase& c : limits) {
        SCOPED_TRACE(c.what);
        // Each case uses a new control. The second one is again expected to start with the full
        // size, so the size found belongs to one control and is not shared between them.
        CRefusingReBar reBar;
        reBar.nLimit = c.nLimit;
        ASSERT_TRUE(reBar.Create(kChild | CCS_NODIVIDER | CCS_NOPARENTALIGN, CRect(0, 0, 380, 40), &m_parent, kReBarID));
        CToolBarCtrl bar;
        ASSERT_TRUE(bar.Create(kBarStyle, CRect(0, 0, 150, 24), &reBar, 301));

        REBARBANDINFO band = Band(100, bar.m_hWnd, 40, 150, RBBS_CHILDEDGE);
        ASSERT_TRUE(reBar.InsertBand((UINT)-1, &band));
        EXPECT_EQ(reBar.sizesSeen, c.insertSizes);
        EXPECT_EQ(band.cbSize, sizeof(REBARBANDINFO)) << "the caller's size is left as it was";
        EXPECT_EQ(reBar.GetBandCount(), 1u);

        // The size found once is the one used from then on.
        reBar.sizesSeen.clear();
        REBARBANDINFO got = ReadBand(reBar, 0);
        // A single entry means that the call went straight to the known size. Starting over would
        // record sizeof(REBARBANDINFO) first.
        EXPECT_EQ(reBar.sizesSeen, std::vector<UINT>{c.nLimit});
        EXPECT_EQ(got.hwndChild, bar.m_hWnd);
        EXPECT_EQ(got.wID, 100u);
        EXPECT_EQ(got.cxMinChild, 40u);
        // Cleared again so that the list below holds nothing but the attempts of SetBandInfo.
        reBar.sizesSeen.clear();
        REBARBANDINFO style = {};
        style.cbSize = sizeof(style);
        style.fMask = RBBIM_STYLE;
        style.fStyle = RBBS_NOGRIPPER;
        EXPECT_TRUE(reBar.SetBandInfo(0, &style));
        EXPECT_EQ(reBar.sizesSeen, std::vector<UINT>{c.nLimit});
        EXPECT_TRUE(ReadBand(reBar, 0).fStyle & RBBS_NOGRIPPER);
        // Ends this control before the next case creates another with the same id. The toolbar is
        // its child window and is destroyed with it.
        reBar.DestroyWindow();
    }
}
