// Docking through a real MDI frame: a resizable side bar made the way the
// program makes its side bar, docked at the left, resized by dragging its
// edge, floated in its own frame and docked back; toolbars docked in rows.
#include "win/SizingControlBar.h"
#include "win/ToolBar.h"
#include "win/WinApp.h"

#include "framework/win/ControlBarTestRes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Runs a sizing side bar and toolbars through a real MDI frame window and checks the geometry
// after each step. The fixture builds a frame with the bar docked left at 180 pixels, with docking
// enabled on both bar and frame beforehand. Tests send mouse and close messages straight to the
// windows, so the effect is there when the call returns, then read rectangles back through
// ChildRect, WindowRect and MdiClient. Commands from a toolbar inside the bar end up in a global
// list that SetUp empties.
inline void PrintTo(const CRect& rc, std::ostream* os)
{
    *os << "(" << rc.left << "," << rc.top << ")-(" << rc.right << "," << rc.bottom << ")";
}

namespace {

const UINT kSideBarID = 127;
// OnEnabled appends here; SetUp clears it, so a size of 1 means one click gave one command in this
// test.
std::vector<UINT> g_docked_commands;

// Has a command, an update handler and tip text of its own, so a test can tell that requests
// starting in a floating bar still arrive here.
class CDockTestFrame : public CMDIFrameWnd {
protected:
    afx_msg void OnEnabled() { g_docked_commands.push_back(ID_BAR_ENABLED); }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // Tips of the frame's own, as a translated program has.
    afx_msg BOOL OnTip(UINT, NMHDR* pNMHDR, LRESULT* pResult)
    {
        ((NMTTDISPINFOA*)pNMHDR)->lpszText = const_cast<LPSTR>("from the frame");
        *pResult = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// The tip entry spans ids 0 to 0xFFFF but answers the ANSI code alone. The floating test asks with
// TTN_NEEDTEXTW and expects this same text in wide characters.
BEGIN_MESSAGE_MAP(CDockTestFrame, CMDIFrameWnd)
    ON_COMMAND(ID_BAR_ENABLED, OnEnabled)
    ON_UPDATE_COMMAND_UI(ID_BAR_DISABLED, OnUpdateDisabled)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnTip)
END_MESSAGE_MAP()

CRect ChildRect(CWnd* pParent, HWND hChild)
{
    CRect rc;
    ::GetWindowRect(hChild, &rc);
    // Converts both corners from screen to the parent's client coordinates, so the result compares
    // directly with GetClientRect.
    pParent->ScreenToClient(&rc);
    return rc;
}

CRect WindowRect(const CWnd& wnd)
{
    CRect rc;
    wnd.GetWindowRect(&rc);
    return rc;
}

void PumpMessages()
{
    MSG msg;
    // Does not wait when the queue is empty. A WM_QUIT is taken out like other messages, so it
    // cannot reach the next test.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

LPARAM ScreenPoint(CPoint pt)
{
    // Packs x into the low and y into the high 16 bits; a negative coordinate survives only if the
    // receiver reads the word as signed.
    return MAKELPARAM(pt.x, pt.y);
}

class DockingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_docked_commands.clear();
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        frame = new CDockTestFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Docking", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 420)));
        // Also the mark that the frame is alive: TearDown touches frame only while this is set,
        // and a failed Create above returns before it.
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOWNA);

        // As the program makes its side bar.
        sideBar.SetVertDockWidth(180);
        ASSERT_TRUE(sideBar.Create("History", frame, kSideBarID, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        sideBar.SetSCBStyle(SCBS_SIZECHILD);
        sideBar.SetBarStyle(sideBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
        sideBar.EnableDocking(CBRS_ALIGN_ANY);
        frame->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(&sideBar, AFX_IDW_DOCKBAR_LEFT);
    }
    void TearDown() override
    {
        // The hook is static and outlives the fixture; a test that stops early must not leave its
        // hook for the next.
        CSCBMiniDockFrameWnd::s_pfnGetHideText = nullptr;
        // Null once a test has destroyed the frame itself; the frame pointer is then stale.
        if (app.m_pMainWnd)
            frame->DestroyWindow();
        PumpMessages();
        AfxDeleteTempMaps();
    }

    CRect Client() const
    {
        CRect rc;
        frame->GetClientRect(&rc);
        return rc;
    }
    CRect MdiClient() const { return ChildRect(frame, frame->m_hWndMDIClient); }
    // Dock bars carry their AFX_IDW_DOCKBAR id as control id, so this tells the side a bar is
    // docked at.
    UINT ParentID(const CWnd& wnd) const { return (UINT)::GetDlgCtrlID(::GetParent(wnd.m_hWnd)); }
    int BarWidth() const { return WindowRect(sideBar).Width(); }

    // A press on the bar's sizing edge, a move by dx and a release, as the mouse sends them.
    void DragEdge(int dx)
    {
        CRect rc = WindowRect(sideBar);
        // Two pixels inside the right edge, half way down: at a width of 180 that is column 178 of
        // the bar.
        CPoint ptEdge(rc.right - 2, rc.top + rc.Height() / 2);
        ASSERT_EQ(sideBar.SendMessage(WM_NCHITTEST, 0, ScreenPoint(ptEdge)), HTRIGHT);
        sideBar.SendMessage(WM_NCLBUTTONDOWN, HTRIGHT, ScreenPoint(ptEdge));
        ASSERT_TRUE(sideBar.IsTracking());
        EXPECT_EQ(::GetCapture(), sideBar.m_hWnd);
        CPoint ptTo(ptEdge.x + dx, ptEdge.y);
        // WM_NCLBUTTONDOWN took a screen point, but WM_MOUSEMOVE and WM_LBUTTONUP take client
        // points. A long drag to the left makes x negative here.
        sideBar.ScreenToClient(&ptTo);
        sideBar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptTo.x, ptTo.y));
        sideBar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptTo.x, ptTo.y));
        EXPECT_FALSE(sideBar.IsTracking());
        EXPECT_EQ(::GetCapture(), nullptr);
    }

    CWinApp app{"KorvaloDocking"};
    CDockTestFrame* frame = nullptr;
    CSizingControlBarCF sideBar;
};

TEST_F(DockingTest, TheSideBarDocksAtTheLeftWithItsWidth)
{
    EXPECT_EQ(ParentID(sideBar), (UINT)AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(sideBar.IsVertDocked());
    EXPECT_FALSE(sideBar.IsFloating());
    EXPECT_EQ(frame->GetControlBar(kSideBarID), &sideBar);
    CRect client = Client();
    EXPECT_EQ(BarWidth(), 180);
    EXPECT_EQ(WindowRect(sideBar).Height(), client.Height()) << "a side bar spans its side";
    EXPECT_EQ(MdiClient(), CRect(180, 0, client.right, client.bottom));

    // Hidden, the bar and its empty dock bar take no room.
    frame->ShowControlBar(&sideBar, FALSE, FALSE);
    EXPECT_FALSE(sideBar.IsVisible());
    EXPECT_FALSE(frame->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->IsWindowVisible());
    EXPECT_EQ(MdiClient(), client);
    // FALSE as the last argument lays out at once rather than at idle, so the rectangle can be
    // read on the next line.
    frame->ShowControlBar(&sideBar, TRUE, FALSE);
    EXPECT_EQ(MdiClient().left, 180);

    sideBar.SetVertDockWidth(150);
    EXPECT_EQ(BarWidth(), 150);
    EXPECT_EQ(MdiClient().left, 150);

    // A page in the bar fills its client area when the bar is told its size.
    CWnd page;
    ASSERT_TRUE(page.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, sideBar.m_hWnd, nullptr));
    CRect rcClient;
    sideBar.GetClientRect(&rcClient);
    // The page was made after the bar's last resize and is still 10 by 10, so the bar is sent its
    // present client size by hand.
    sideBar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcClient.Width(), rcClient.Height()));
    EXPECT_EQ(ChildRect(&sideBar, page.m_hWnd), rcClient);
    EXPECT_LT(rcClient.Width(), 150) << "the sizing edge is outside the client area";
    EXPECT_LT(rcClient.Height(), client.Height()) << "so is the gripper with the caption";
    page.DestroyWindow();
}

TEST_F(DockingTest, DraggingTheEdgeResizesAndTheWidthStays)
{
    CRect rc = WindowRect(sideBar);
    EXPECT_EQ(sideBar.SendMessage(WM_NCHITTEST, 0, ScreenPoint(CPoint(rc.left + 40, rc.top + 5))), HTCAPTION)
        << "the gripper";
    EXPECT_EQ(sideBar.SendMessage(WM_NCHITTEST, 0, ScreenPoint(CPoint(rc.left + 40, rc.top + 100))), HTCLIENT);

    DragEdge(40);
    EXPECT_EQ(BarWidth(), 220);
    EXPECT_EQ(sideBar.GetVertDockWidth(), 220);
    EXPECT_EQ(MdiClient().left, 220);

    // Limits: the bar keeps a minimum, and leaves the pages some room.
    struct Case {
        int dx;
        int nWidth;
    };
    int nMax = Client().Width() - 20;
    // The cases run on from each other: 220 - 1000 stops at 32, 32 + 2000 stops at nMax, and nMax
    // + (120 - nMax) gives 120, the width the rest of the test starts from.
    for (const Case& c : {Case{-1000, 32}, Case{+2000, nMax}, Case{-nMax + 120, 120}}) {
        DragEdge(c.dx);
        EXPECT_EQ(BarWidth(), c.nWidth) << c.dx;
    }

    // A drag that loses the mouse to another window changes nothing.
    rc = WindowRect(sideBar);
    CPoint ptEdge(rc.right - 2, rc.top + 50);
    sideBar.SendMessage(WM_NCLBUTTONDOWN, HTRIGHT, ScreenPoint(ptEdge));
    ASSERT_TRUE(sideBar.IsTracking());
    ::SetCapture(frame->m_hWnd);
    // Windows tells the bar that its capture is gone, which has to end the tracking; the width is
    // still the 120 of the last case.
    EXPECT_FALSE(sideBar.IsTracking());
    ::ReleaseCapture();
    EXPECT_EQ(BarWidth(), 120);

    // The width outlives hiding, floating and docking back.
    frame->ShowControlBar(&sideBar, FALSE, FALSE);
    frame->ShowControlBar(&sideBar, TRUE, FALSE);
    frame->FloatControlBar(&sideBar, CPoint(50, 60));
    frame->DockControlBar(&sideBar, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(BarWidth(), 120);
    EXPECT_EQ(MdiClient().left, 120);
}

TEST_F(DockingTest, FloatsInAFrameOfItsOwnAndDocksBack)
{
    // A toolbar inside the bar, as a page might have.
    CToolBar inner;
    ASSERT_TRUE(
        inner.CreateEx(&sideBar, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, CRect(0, 0, 0, 0), 0xE800));
    const UINT ids[] = {ID_BAR_ENABLED, ID_BAR_DISABLED};
    ASSERT_TRUE(inner.SetButtons(ids, 2));

    // A double click on the gripper floats the bar.
    CRect rcDocked = WindowRect(sideBar);
    sideBar.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, ScreenPoint(CPoint(rcDocked.left + 40, rcDocked.top + 5)));
    ASSERT_TRUE(sideBar.IsFloating());
    CFrameWnd* pMini = sideBar.GetParentFrame();
    ASSERT_NE(pMini, nullptr);
    ASSERT_TRUE(pMini->IsKindOf(RUNTIME_CLASS(CSCBMiniDockFrameWnd)));
    // Kept because pMini is stale once the bar docks back; the handle can still be tested with
    // IsWindow.
    HWND hMini = pMini->m_hWnd;
    // Owned rather than a child: it stays above the frame and is destroyed along with it.
    EXPECT_EQ(::GetWindow(hMini, GW_OWNER), frame->m_hWnd);
    EXPECT_TRUE(pMini->IsWindowVisible());
    EXPECT_EQ(WindowRect(*pMini).TopLeft(), rcDocked.TopLeft());
    CString strCaption;
    pMini->GetWindowText(strCaption);
    EXPECT_EQ(std::string(strCaption), "History");
    EXPECT_EQ(MdiClient(), Client()) << "the side is free";
    EXPECT_EQ(frame->GetControlBar(kSideBarID), &sideBar) << "still the frame's bar";

    // The caption follows the bar's text; the bar fills its frame.
    sideBar.SetWindowText("Favorites");
    pMini->GetWindowText(strCaption);
    EXPECT_EQ(std::string(strCaption), "Favorites");
    CRect rcMiniClient;
    pMini->GetClientRect(&rcMiniClient);
    EXPECT_EQ(WindowRect(sideBar).Size(), rcMiniClient.Size());
    pMini->MoveWindow(10, 10, 260, 330);
    pMini->GetClientRect(&rcMiniClient);
    EXPECT_EQ(WindowRect(sideBar).Size(), rcMiniClient.Size()) << "resizing the floating frame resizes the bar";

    // The idle pass and commands still go through the frame.
    app.OnIdle(0);
    EXPECT_FALSE(inner.GetToolBarCtrl().IsButtonEnabled(ID_BAR_DISABLED));
    CRect rcButton;
    inner.GetItemRect(0, &rcButton);
    // Three pixels in from the corner lies inside the first button; the command is sent on the
    // release.
    inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rcButton.left + 3, rcButton.top + 3));
    inner.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcButton.left + 3, rcButton.top + 3));
    ASSERT_EQ(g_docked_commands.size(), 1u);
    NMTTDISPINFOW tip = {};
    tip.hdr.hwndFrom = (HWND)inner.SendMessage(TB_GETTOOLTIPS);
    tip.hdr.idFrom = ID_BAR_ENABLED;
    tip.hdr.code = TTN_NEEDTEXTW;
    tip.lpszText = tip.szText;  // as the tooltip asks
    inner.SendMessage(WM_NOTIFY, ID_BAR_ENABLED, (LPARAM)&tip);
    ASSERT_NE(tip.lpszText, nullptr);
    EXPECT_EQ(std::wstring(tip.lpszText), L"from the frame") << "the tips are the frame's, not the floating frame's";

    // Closing the floating frame hides the bar; showing the bar brings it back.
    pMini->SendMessage(WM_CLOSE);
    // WM_CLOSE leaves the window in place, hidden, so the same frame can come back below.
    EXPECT_TRUE(::IsWindow(hMini));
    EXPECT_FALSE(sideBar.IsVisible());
    EXPECT_FALSE(::IsWindowVisible(hMini));
    frame->ShowControlBar(&sideBar, TRUE, FALSE);
    EXPECT_TRUE(::IsWindowVisible(hMini));

    // A double click on its caption docks it back where it was.
    pMini->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_FALSE(::IsWindow(hMini)) << "the empty floating frame is gone";
    EXPECT_FALSE(sideBar.IsFloating());
    EXPECT_EQ(ParentID(sideBar), (UINT)AFX_IDW_DOCKBAR_LEFT);
    // The starting width, kept while the bar floated and was resized with its 260 by 330 frame.
    EXPECT_EQ(MdiClient().left, 180);
    EXPECT_EQ(sideBar.GetParentFrame(), frame);
    inner.DestroyWindow();
}

TEST_F(DockingTest, AFrameClosedWhileItsBarFloatsTakesTheFloatingFrameAlong)
{
    frame->FloatControlBar(&sideBar, CPoint(40, 40));
    HWND hMini = sideBar.GetParentFrame()->m_hWnd;
    ASSERT_NE(hMini, frame->m_hWnd);
    frame->DestroyWindow();
    // The main window pointer is cleared with the frame, which keeps TearDown from destroying it
    // again.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hMini));
    EXPECT_EQ(sideBar.m_hWnd, nullptr);
    // The bar is a fixture member and outlives the frame, so a pointer left in it would dangle.
    EXPECT_EQ(sideBar.m_pDockSite, nullptr) << "the bar does not reach back into the deleted frame";
    EXPECT_EQ(sideBar.m_pDockBar, nullptr);
}

CString HideText()
{
    return "&Hide";
}

CString NoText()
{
    return CString();
}

TEST_F(DockingTest, TheFloatingFramesCloseItemReadsAsTheProgramSays)
{
    struct Case {
        CString (*pfn)();
        bool bHide;
    };
    // Each round sets the hook first, then floats, and docks back at the end, so a new floating
    // frame is made under each hook. A hook without text and no hook must both leave some other
    // wording.
    for (const Case& c : {Case{&HideText, true}, Case{&NoText, false}, Case{nullptr, false}}) {
        CSCBMiniDockFrameWnd::s_pfnGetHideText = c.pfn;
        frame->FloatControlBar(&sideBar, CPoint(30, 30));
        CFrameWnd* pMini = sideBar.GetParentFrame();
        // Unless the bar really floats, the main frame's own system menu would be read.
        ASSERT_TRUE(pMini && pMini != frame);
        char szText[64] = "";
        ::GetMenuStringA(::GetSystemMenu(pMini->m_hWnd, FALSE), SC_CLOSE, szText, (int)sizeof(szText), MF_BYCOMMAND);
        EXPECT_EQ(std::string(szText) == "&Hide", c.bHide) << szText;
        EXPECT_NE(szText[0], 0) << "the item is still there";
        frame->DockControlBar(&sideBar, AFX_IDW_DOCKBAR_LEFT);
    }
}

TEST_F(DockingTest, ToolBarsDockInRowsAndWhereTheRectangleSays)
{
    CToolBar first, second;
    const UINT ids[] = {ID_BAR_ENABLED, ID_BAR_PLAIN};
    for (CToolBar* pBar : {&first, &second}) {
        ASSERT_TRUE(pBar->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0),
                                   pBar == &first ? 0xE820 : 0xE821));
        ASSERT_TRUE(pBar->SetButtons(ids, 2));
        // Left is not among the allowed sides, so docking there must leave the bar where it is.
        pBar->EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    }
    frame->DockControlBar(&first, AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(&second, AFX_IDW_DOCKBAR_TOP);
    int cyFirst = WindowRect(first).Height();
    int cySecond = WindowRect(second).Height();
    CWnd* pTop = frame->GetDockBar(AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(ChildRect(pTop, first.m_hWnd).top, 0);
    EXPECT_EQ(ChildRect(pTop, second.m_hWnd).top, cyFirst) << "a row of its own, further in";
    EXPECT_EQ(MdiClient().top, cyFirst + cySecond);
    EXPECT_EQ(ChildRect(frame, sideBar.m_hWnd).top, cyFirst + cySecond) << "the side fits below the top";

    // Docked with a rectangle above the first bar, the second goes first.
    CRect rcAbove = WindowRect(first);
    // Starts 5 pixels above the first bar's row, so the second bar is put in front; the rows then
    // swap, with first at cySecond.
    rcAbove.OffsetRect(0, -5);
    frame->DockControlBar(&second, AFX_IDW_DOCKBAR_TOP, &rcAbove);
    EXPECT_EQ(ChildRect(pTop, second.m_hWnd).top, 0);
    EXPECT_EQ(ChildRect(pTop, first.m_hWnd).top, cySecond);

    // A side the bar does not allow is refused; an allowed one is taken.
    frame->DockControlBar(&first, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(ParentID(first), (UINT)AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(&first, AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(ParentID(first), (UINT)AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(MdiClient().bottom, Client().bottom - cyFirst);
    // With first gone to the bottom, the second bar's row is what is left at the top.
    EXPECT_EQ(MdiClient().top, cySecond);
}

} // namespace
