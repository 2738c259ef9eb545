// Frame layout and idle work: bars take their share through WM_SIZEPARENT,
// the pane gets the rest, and the idle pass reaches the bars and the
// delayed layout.
#include "win/Frame.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks how an MDI frame shares its client area and what an idle pass does. Two fake bars answer
// WM_SIZEPARENT by cutting their height off the rectangle they are handed, and what remains goes
// to the MDI client window. A changed height shows after RecalcLayout, after a resize, or at the
// next OnIdle when the layout is delayed. Separate tests cover timer routing and rectangle, point
// and size arithmetic.
inline void PrintTo(const CRect& rc, std::ostream* os)
{
    *os << "(" << rc.left << "," << rc.top << ")-(" << rc.right << "," << rc.bottom << ")";
}

namespace {

// A bar docked at the top (or bottom) that takes a fixed height.
class CFakeBar : public CWnd {
public:
    int height = 20;
    bool bottom = false;
    int idleUpdates = 0;

protected:
    afx_msg LRESULT OnSizeParent(WPARAM, LPARAM lParam)
    {
        // The rectangle is shared by the bars in turn: each takes its strip and shrinks it for the
        // next. From 0 to 300, the top bar takes 0 to 20 and the bottom one 285 to 300, leaving 20
        // to 285.
        AFX_SIZEPARENTPARAMS* p = (AFX_SIZEPARENTPARAMS*)lParam;
        CRect rc = p->rect;
        if (bottom) {
            rc.top = rc.bottom - height;
            p->rect.bottom -= height;
        } else {
            rc.bottom = rc.top + height;
            p->rect.top += height;
        }
        // Without a handle the sizes are worked out but no window moves. DeferWindowPos may return
        // a different handle, so the result is stored back for the next bar.
        if (p->hDWP)
            p->hDWP = ::DeferWindowPos(p->hDWP, m_hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        idleUpdates++;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFakeBar, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

class CTimerWnd : public CWnd {
public:
    UINT_PTR lastTimer = 0;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        lastTimer = nIDEvent;
        // Stops after the first tick, so lastTimer is set once.
        KillTimer(nIDEvent);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTimerWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CRect ChildRect(CWnd* parent, HWND child)
{
    CRect rc;
    ::GetWindowRect(child, &rc);
    parent->ScreenToClient(&rc);
    return rc;
}

class FrameLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        frame = new CMDIFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400)));
        app.m_pMainWnd = frame;
        ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), frame, AFX_IDW_TOOLBAR));
        bottom.bottom = true;
        bottom.height = 15;
        ASSERT_TRUE(bottom.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), frame,
                                    AFX_IDW_STATUS_BAR));
    }
    void TearDown() override
    {
        if (app.m_pMainWnd)
            frame->DestroyWindow();
        MSG msg;
        // Drops what is left in the queue without dispatching it, so the next test starts with an
        // empty one.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
    }
    CWinApp app{"KorvaloLayout"};
    CMDIFrameWnd* frame = nullptr;
    CFakeBar top, bottom;
};

TEST_F(FrameLayoutTest, BarsTakeTheirShareAndTheClientGetsTheRest)
{
    frame->RecalcLayout();
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_EQ(ChildRect(frame, top.m_hWnd), CRect(0, 0, client.right, 20));
    EXPECT_EQ(ChildRect(frame, bottom.m_hWnd), CRect(0, client.bottom - 15, client.right, client.bottom));
    EXPECT_EQ(ChildRect(frame, frame->m_hWndMDIClient), CRect(0, 20, client.right, client.bottom - 15));

    // A hidden bar gives its space back.
    top.ShowWindow(SW_HIDE);
    frame->RecalcLayout();
    // OnSizeParent does not look at visibility, so it is the frame that has to leave a hidden bar
    // out.
    EXPECT_EQ(ChildRect(frame, frame->m_hWndMDIClient).top, 0);

    // Resizing the frame lays out again by itself.
    top.ShowWindow(SW_SHOW);
    // No RecalcLayout here: the size change has to bring the shown bar's 20 pixels back.
    frame->MoveWindow(0, 0, 300, 250);
    frame->GetClientRect(&client);
    EXPECT_EQ(ChildRect(frame, frame->m_hWndMDIClient), CRect(0, 20, client.right, client.bottom - 15));
}

TEST_F(FrameLayoutTest, TheIdlePassUpdatesBarsAndRunsTheDelayedLayout)
{
    frame->ShowWindow(SW_SHOWNA);
    // Set after the frame is shown, so a layout done by showing it cannot already have used 33.
    top.height = 33;
    frame->DelayRecalcLayout();
    EXPECT_NE(ChildRect(frame, frame->m_hWndMDIClient).top, 33) << "not before idle";
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_EQ(ChildRect(frame, frame->m_hWndMDIClient).top, 33);
    EXPECT_EQ(top.idleUpdates, 1);
    EXPECT_EQ(bottom.idleUpdates, 1);

    frame->ShowWindow(SW_HIDE);
    app.OnIdle(0);
    EXPECT_EQ(top.idleUpdates, 1) << "a hidden main window gets no update pass";
}

TEST_F(FrameLayoutTest, TimersReachOnTimerWithTheirId)
{
    CTimerWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_CHILD, CRect(0, 0, 1, 1), frame, 1));
    ASSERT_NE(wnd.SetTimer(4242, 10), 0u);
    DWORD start = ::GetTickCount();
    MSG msg;
    // Polls rather than waits, so a lost timer fails after 3 seconds instead of hanging. The
    // unsigned subtraction stays right when the tick count wraps to 0.
    while (wnd.lastTimer == 0 && ::GetTickCount() - start < 3000) {
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        else
            ::Sleep(1);
    }
    EXPECT_EQ(wnd.lastTimer, 4242u);
}

TEST(Geometry, RectPointAndSizeArithmetic)
{
    CRect rc(10, 20, 110, 70);
    EXPECT_EQ(rc.Width(), 100);
    EXPECT_EQ(rc.Height(), 50);
    EXPECT_EQ(rc.CenterPoint(), CPoint(60, 45));
    EXPECT_EQ(rc + CPoint(5, 5), CRect(15, 25, 115, 75));
    CRect inflated = rc;
    inflated.InflateRect(2, 3);
    EXPECT_EQ(inflated, CRect(8, 17, 112, 73));
    // Four arguments move the sides one by one: 8 + 1, 17 + 1, 112 - 2 and 73 - 2.
    inflated.DeflateRect(1, 1, 2, 2);
    EXPECT_EQ(inflated, CRect(9, 18, 110, 71));
    EXPECT_EQ(rc & CRect(100, 60, 200, 200), CRect(100, 60, 110, 70));
    EXPECT_EQ(rc | CRect(0, 0, 5, 5), CRect(0, 0, 110, 70));
    EXPECT_TRUE((rc & CRect(200, 200, 300, 300)).IsRectEmpty());
    CRect flipped(50, 50, 10, 10);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(10, 10, 50, 50));
    // -3 is stored as 0xFFFD in the low word and must be widened as a signed 16-bit value.
    EXPECT_EQ(CPoint(MAKELPARAM(-3, 7)), CPoint(-3, 7)) << "coordinates from LPARAM keep their sign";
    EXPECT_EQ(CSize(3, 4) + CSize(1, 1), CSize(4, 5));
    EXPECT_TRUE(rc.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(rc.PtInRect(CPoint(110, 70))) << "right and bottom are outside";
}

} // namespace
