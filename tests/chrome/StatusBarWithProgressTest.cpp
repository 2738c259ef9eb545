// The status bar's progress control, its messages and its painting, and the
// progress pane that opens and closes around it.
#include "chrome/StatusBarWithProgress.h"

#include "chrome/core/PercentProgress.h"
#include "support/MessagePump.h"
#include "win/Frame.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Counts the paints that reach a window, ahead of its own procedure.
struct PaintCounter {
    static inline int s_nPaints = 0;
    static inline WNDPROC s_pfnNext = nullptr;
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT)
            s_nPaints++;
        return ::CallWindowProcA(s_pfnNext, hWnd, message, wParam, lParam);
    }
    static void Install(HWND hWnd)
    {
        s_nPaints = 0;
        // SetWindowLongPtr returns the procedure it replaces, and Proc hands each message on to
        // it, so the control paints as before.
        s_pfnNext = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)Proc);
    }
    static void Remove(HWND hWnd) { ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)s_pfnNext); }
};

class PercentProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A topmost popup keeps ordinary windows from covering the control, whose pixels are later
        // read off the screen.
        ASSERT_TRUE(m_parent.CreateEx(WS_EX_TOPMOST, nullptr, "progress", WS_POPUP | WS_VISIBLE, 0, 0, 300, 40, nullptr,
                                      nullptr));
        ASSERT_TRUE(m_progress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(10, 10, 210, 30), &m_parent, 17234));
        // The condition is never true, so this pumps messages for its whole limit and lets the
        // first paints pass before a test starts.
        PumpUntil([] { return false; }, 50);
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return m_progress.SendMessage(message, wParam, lParam);
    }

    CWnd m_parent;
    CPercentProgressCtrl m_progress;
};

TEST_F(PercentProgressTest, AnswersTheProgressMessagesItself)
{
    // The steps run in order on one control, and later ones build on the state left by those
    // before. A setter answers with the value it replaces: the position goes from 20 by a step of
    // 7 to 27, then by 3 to 30, and PBM_STEPIT and PBM_DELTAPOS answer 20 and 27.
    struct Step {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT lExpected;
    } steps[] = {
        {"range", PBM_SETRANGE, 0, MAKELPARAM(5, 50), MAKELONG(0, 100)},
        {"max", PBM_GETRANGE, FALSE, 0, 50},
        {"min", PBM_GETRANGE, TRUE, 0, 5},
        {"range32", PBM_SETRANGE32, 0, 200, MAKELONG(5, 50)},
        {"max32", PBM_GETRANGE, FALSE, 0, 200},
        {"pos", PBM_SETPOS, 20, 0, 0},
        {"pos back", PBM_GETPOS, 0, 0, 20},
        {"step", PBM_SETSTEP, 7, 0, 1},
        {"stepit", PBM_STEPIT, 0, 0, 20},
        {"after step", PBM_GETPOS, 0, 0, 27},
        {"delta", PBM_DELTAPOS, 3, 0, 27},
        {"after delta", PBM_GETPOS, 0, 0, 30},
        {"bar colour", PBM_SETBARCOLOR, 0, RGB(1, 2, 3), (LRESULT)CLR_DEFAULT},
        {"bar colour again", PBM_SETBARCOLOR, 0, RGB(4, 5, 6), RGB(1, 2, 3)},
        {"back colour", PBM_SETBKCOLOR, 0, RGB(7, 8, 9), (LRESULT)::GetSysColor(COLOR_BTNFACE)},
        {"text colour", PPM_SETTEXTCOLOR, 0, RGB(9, 9, 9), (LRESULT)CLR_DEFAULT},
        {"text colour again", PPM_SETTEXTCOLOR, 0, RGB(1, 1, 1), RGB(9, 9, 9)},
    };
    for (const Step& s : steps)
        EXPECT_EQ(Send(s.message, s.wParam, s.lParam), s.lExpected) << s.name;
    // With a PBRANGE in lParam both limits are filled in, whichever one wParam asks to have
    // returned.
    PBRANGE range = {};
    Send(PBM_GETRANGE, TRUE, (LPARAM)&range);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 200);

    CPercentProgressCtrl unmade;
    EXPECT_EQ(unmade.WindowProc(PBM_SETPOS, 5, 0), -1);
}

TEST_F(PercentProgressTest, TextIsStoredAndReadBackTerminated)
{
    m_progress.SetWindowText("Loading");
    char sz[8];
    std::memset(sz, 'X', sizeof(sz));
    // Room for 3 characters and the NUL.
    EXPECT_EQ(Send(WM_GETTEXT, 4, (LPARAM)sz), 3);
    EXPECT_STREQ(sz, "Loa");
    // "Loa" and its NUL fill sz[0] to sz[3]. The X still in sz[4] shows that nothing was written
    // just past the 4 characters allowed.
    EXPECT_EQ(sz[4], 'X');
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 7);
    EXPECT_EQ(std::string(m_progress.m_strText), "Loading");
    m_progress.SetWindowText("");
    EXPECT_TRUE(m_progress.m_strText.IsEmpty());
}

TEST_F(PercentProgressTest, RepaintsOnlyWhenTheBarWidthChanges)
{
    // 200 pixels over 0..1000: a fifth of a pixel per step.
    Send(PBM_SETRANGE32, 0, 1000);
    Send(PBM_SETPOS, 100);
    // Lets the paint for position 100 finish, or it could be counted against the first step.
    PumpUntil([] { return false; }, 30);
    PaintCounter::Install(m_progress.m_hWnd);
    // The width is cut down to whole pixels: 100 gives 20, 101 gives 20.2 and 104 gives 20.8, all
    // 20 pixels wide; 105 gives 21 and 500 gives 100. Rounding to the nearest pixel would already
    // repaint at 104.
    struct Step {
        int nPos;
        bool bPaint;
    } steps[] = {{101, false}, {104, false}, {105, true}, {106, false}, {500, true}, {500, false}};
    for (const Step& s : steps) {
        int nBefore = PaintCounter::s_nPaints;
        Send(PBM_SETPOS, (WPARAM)s.nPos);
        // Nothing pumps messages between the two readings, so a repaint counts here just when it
        // happens inside PBM_SETPOS itself.
        EXPECT_EQ(PaintCounter::s_nPaints > nBefore, s.bPaint) << s.nPos;
    }
    // The window gets its own procedure back while it still exists; TearDown destroys it.
    PaintCounter::Remove(m_progress.m_hWnd);
}

// The control as the screen shows it, read back by BitBlt in this process.
class ScreenShot {
public:
    explicit ScreenShot(CWnd& wnd)
    {
        wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        PumpUntil([] { return false; }, 50);
        wnd.GetWindowRect(&m_rc);
        // A DC for no window covers the whole screen, so the rectangle from GetWindowRect fits it
        // without conversion.
        CClientDC screen(nullptr);
        m_dc.CreateCompatibleDC(&screen);
        // Made for the screen and not for m_dc: a new memory DC holds a monochrome bitmap, and one
        // compatible with it would lose the colours.
        m_bm.CreateCompatibleBitmap(&screen, m_rc.Width(), m_rc.Height());
        m_pOld = m_dc.SelectObject(&m_bm);
        m_bOk = m_dc.BitBlt(0, 0, m_rc.Width(), m_rc.Height(), &screen, m_rc.left, m_rc.top, SRCCOPY);
    }
    // A bitmap cannot be deleted while it is selected into a DC, and m_bm is destroyed before
    // m_dc, as members go in reverse order. The old bitmap must therefore go back first.
    ~ScreenShot() { m_dc.SelectObject(m_pOld); }
    bool Ok() const { return m_bOk; }
    int Width() const { return m_rc.Width(); }
    COLORREF At(int x, int y) const { return m_dc.GetPixel(x, y); }
    // Pixels of cr left of x (bLeft) or from x on.
    int Count(COLORREF cr, int x, bool bLeft) const
    {
        int n = 0;
        // Column x itself belongs to the right side, so the two counts for one x together cover
        // each pixel once.
        for (int j = 0; j < m_rc.Height(); j++)
            for (int i = bLeft ? 0 : x; i < (bLeft ? x : m_rc.Width()); i++)
                n += At(i, j) == cr;
        return n;
    }

private:
    CRect m_rc;
    CDC m_dc;
    CBitmap m_bm;
    CBitmap* m_pOld = nullptr;
    BOOL m_bOk = FALSE;
};

TEST_F(PercentProgressTest, ThirtySevenPercentOnScreenWithInvertedText)
{
    COLORREF crBar = ::GetSysColor(COLOR_HIGHLIGHT);
    COLORREF crBack = ::GetSysColor(COLOR_BTNFACE);
    Send(PBM_SETRANGE32, 0, 100);
    Send(PBM_SETPOS, 37);
    {
        ScreenShot shot(m_progress);
        ASSERT_TRUE(shot.Ok());
        int nBar = ProgressBarWidth(37, 0, 100, shot.Width());
        // 200 pixels * 37 / 100 is 74, so the bar fills columns 0 to 73 and the background starts
        // at 74.
        ASSERT_EQ(nBar, 74);
        // Corners, away from the text.
        EXPECT_EQ(shot.At(1, 1), crBar);
        EXPECT_EQ(shot.At(nBar - 1, 1), crBar);
        EXPECT_EQ(shot.At(nBar, 1), crBack);
        EXPECT_EQ(shot.At(shot.Width() - 2, 18), crBack);
        // "37%" sits in the middle, over the rest, in the bar's colour.
        EXPECT_GT(shot.Count(crBar, nBar, false), 5);
        // Text over the bar is drawn in the background colour, so a count of 0 means that "37%"
        // does not reach the bar.
        EXPECT_EQ(shot.Count(crBack, nBar, true), 0);
    }
    // Near half, the text straddles the bar's end: inverted over the bar.
    Send(PBM_SETPOS, 48);
    {
        ScreenShot shot(m_progress);
        // 48 % of 200 is 96 pixels, four short of the middle, so the centred text has its start
        // over the bar and its end beyond it.
        int nBar = ProgressBarWidth(48, 0, 100, shot.Width());
        EXPECT_GT(shot.Count(crBack, nBar, true), 3);
        EXPECT_GT(shot.Count(crBar, nBar, false), 3);
    }
    // A text of its own replaces the percentage: a long one reaches over the
    // 37 % bar, where "37%" did not; an empty one brings the percentage back.
    Send(PBM_SETPOS, 37);
    m_progress.SetWindowText("Loading the page images");
    {
        ScreenShot shot(m_progress);
        EXPECT_GT(shot.Count(crBack, 74, true), 5);
    }
    m_progress.SetWindowText("");
    {
        ScreenShot shot(m_progress);
        EXPECT_EQ(shot.Count(crBack, 74, true), 0);
    }

    // An empty range paints nothing of a bar (and divides by nothing).
    Send(PBM_SETRANGE32, 50, 50);
    // The answer is the position before this call: the 37 outlived the change to a range of 50 to
    // 50.
    EXPECT_EQ(Send(PBM_SETPOS, 60), 37);
    m_progress.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// A frame with the program's four panes.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Create(nullptr, "status", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 200)));
        ASSERT_TRUE(m_bar.Create(&m_frame));
        m_bar.m_nProgressWidth = 80;
        static const UINT ids[] = {ID_INDICATOR_STATUS, ID_INDICATOR_PROGRESS, ID_INDICATOR_TOOLBAR,
                                   ID_INDICATOR_INFO};
        m_bar.SetIndicators(ids, 4);
        m_bar.SetPaneInfo(0, ID_INDICATOR_STATUS, SBPS_NOBORDERS | SBPS_STRETCH, 0);
        m_bar.SetPaneInfo(1, ID_INDICATOR_PROGRESS, SBPS_NOBORDERS, 4);
        m_bar.SetPaneInfo(2, ID_INDICATOR_TOOLBAR, SBPS_NOBORDERS, m_bar.m_nToolBarWidth - 4);
        m_bar.SetPaneInfo(3, ID_INDICATOR_INFO, SBPS_NOBORDERS, 100);
        m_frame.RecalcLayout();
        PumpUntil([] { return false; }, 50);
    }
    // This also frees the frame object, so m_frame must not be used after it.
    void TearDown() override { m_frame.DestroyWindow(); }

    CRect PaneRect(int n)
    {
        CRect rc;
        m_bar.GetItemRect(n, &rc);
        return rc;
    }

    CFrameWnd& m_frame = *new CFrameWnd;   // a frame deletes itself with its window
    CStatusBarWithProgress m_bar;
};

TEST_F(StatusBarTest, TheProgressPaneOpensAtTheControlsWidthAndShrinksToFourPixels)
{
    EXPECT_FALSE(m_bar.m_wndProgress.IsWindowVisible());
    EXPECT_EQ(m_bar.GetCount(), 4);
    CRect rcHidden = PaneRect(1);

    // ShowProgress answers with the state before the call, so the first TRUE gets FALSE back and
    // the two later calls get TRUE.
    EXPECT_FALSE(m_bar.ShowProgress(TRUE));
    EXPECT_TRUE(m_bar.m_wndProgress.IsWindowVisible());
    CRect rcShown = PaneRect(1);
    // The open pane is set to 80 - 6 = 74 and the closed one to 4, so it grows by 70. Taking the
    // difference drops whatever the bar adds to both widths.
    EXPECT_EQ(rcShown.Width() - rcHidden.Width(), (80 - 6) - 4);
    // The control sits at the pane's right end, 80 pixels wide, as high as the pane.
    CRect rcControl;
    m_bar.m_wndProgress.GetWindowRect(&rcControl);
    // GetWindowRect gives screen coordinates, GetItemRect the bar's own; they must be brought
    // together before comparing.
    m_bar.ScreenToClient(&rcControl);
    EXPECT_EQ(rcControl.right, rcShown.right);
    EXPECT_EQ(rcControl.Width(), 80);
    EXPECT_EQ(rcControl.Height(), rcShown.Height());
    // The toolbar follows its pane.
    CRect rcTool;
    m_bar.m_wndToolBar.GetWindowRect(&rcTool);
    m_bar.ScreenToClient(&rcTool);
    EXPECT_EQ(rcTool.left, PaneRect(2).left + 1);

    EXPECT_TRUE(m_bar.ShowProgress(TRUE));   // unchanged: nothing happens
    EXPECT_TRUE(m_bar.ShowProgress(FALSE));
    EXPECT_FALSE(m_bar.m_wndProgress.IsWindowVisible());
    EXPECT_EQ(PaneRect(1).Width(), rcHidden.Width());
}

TEST_F(StatusBarTest, TheSwitchesToolbarHasItsTwelveButtonsAndDisablesCommandsNobodyHandles)
{
    CToolBarCtrl& tb = m_bar.m_wndToolBar.GetToolBarCtrl();
    ASSERT_EQ(tb.GetButtonCount(), 12);
    const UINT kIds[] = {33016, 61373, 32780, 32854, 32965, 61206, 61207};
    for (UINT id : kIds)
        EXPECT_GE(tb.CommandToIndex(id), 0) << id;
    EXPECT_EQ(m_bar.GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
    EXPECT_EQ(m_bar.m_wndToolBar.GetDlgCtrlID(), ID_STATUS_TOOLBAR);
    EXPECT_EQ(m_bar.m_wndProgress.GetDlgCtrlID(), ID_PERCENT_PROGRESS);
    TBBUTTON button = {};
    tb.GetButton(tb.CommandToIndex(61373), &button);
    EXPECT_TRUE(button.fsStyle & TBSTYLE_DROPDOWN);
    EXPECT_GT(m_bar.m_nToolBarWidth, 0);

    // The plain frame handles none of them.
    m_bar.UpdateToolbar();
    // The wait watches one button; the loop below then expects the other six to be off as well.
    // MFC disables a command for which it finds no handler.
    PumpUntil([&] { return !tb.IsButtonEnabled(33016); }, 2000);
    for (UINT id : kIds)
        EXPECT_FALSE(tb.IsButtonEnabled((int)id)) << id;
}

} // namespace
