// Full screen and auto hide: the View commands and the steps the mouse
// pre-filter calls at the top edge, carried out on the frame's bars and
// window (the rules are app/core/DisplayModes).
#include "app/MainFrm.h"

#include "app/core/DisplayModes.h"

DWORD g_dwHiddenBarsMask = 0;

namespace {

class CFrameDisplayModeHost : public CDisplayModeHost {
public:
    explicit CFrameDisplayModeHost(CMainFrame& frame) : m_frame(frame) {}

    // Reads the bar's own WS_VISIBLE style, not IsWindowVisible, which would also say no whenever
    // a parent is hidden. A bar without a window counts as hidden.
    BOOL IsBarShown(int nBit) override
    {
        CWnd* pBar = m_frame.GetModeBar(nBit);
        return pBar && (::GetWindowLongPtr(pBar->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    }
    void ShowBar(int nBit, BOOL bShow) override
    {
        CWnd* pBar = m_frame.GetModeBar(nBit);
        if (!pBar)
            return;
        // The status bar belongs to the frame, not to the rebar, so the frame shows it, at once
        // rather than delayed (the FALSE).
        if (pBar == &m_frame.m_wndStatusBar)
            m_frame.ShowControlBar(&m_frame.m_wndStatusBar, bShow, FALSE);
        else
            // The rebar hides or shows the band as it lays itself out.
            pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
    void RecalcBarLayout() override { m_frame.RecalcLayout(); }
    void EnterFullScreenWindow() override
    {
        // Saved before the style and size change, because LeaveFullScreenWindow puts the frame
        // back to exactly this rectangle.
        m_frame.GetWindowRect(&m_frame.m_rcBeforeFullScreen);
        // The style change shows only once SWP_FRAMECHANGED makes Windows work out the frame
        // again. On a 1024 x 768 screen the window becomes 1032 x 774 at (-4, -3), so it overhangs
        // 4 pixels left and right and 3 at top and bottom.
        m_frame.ModifyStyle(WS_CAPTION, 0);
        // The borders lie just off the screen.
        ::SetWindowPos(m_frame.m_hWnd, nullptr, -4, -3, ::GetSystemMetrics(SM_CXSCREEN) + 8,
                       ::GetSystemMetrics(SM_CYSCREEN) + 6, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    void LeaveFullScreenWindow() override
    {
        m_frame.ModifyStyle(0, WS_CAPTION);
        const RECT& rc = m_frame.m_rcBeforeFullScreen;
        ::SetWindowPos(m_frame.m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        m_frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    BOOL BringBackWindow() override
    {
        if (m_frame.IsWindowVisible() && !m_frame.IsIconic())
            return TRUE;
        // The state is tested again afterwards, so the answer tells whether the window really came
        // back, not merely that it was asked to.
        m_frame.ShowOrHideMainWindow(FALSE);
        return m_frame.IsWindowVisible() && !m_frame.IsIconic();
    }

private:
    CMainFrame& m_frame;
};

} // namespace

// Turns a bar number into its window. The status bar is no rebar band and is taken from its
// member. An index out of range or a bar not yet created gives NULL, so callers may use m_hWnd of
// any result that is not NULL.
CWnd* CMainFrame::GetModeBar(int nBit)
{
    if (nBit < 0 || nBit >= kFullScreenBarCount)
        return nullptr;
    UINT nBandId = g_aFullScreenBarIds[nBit];
    CWnd* pBar = nBandId == AFX_IDW_STATUS_BAR ? &m_wndStatusBar : GetBandBar(nBandId);
    return pBar && pBar->m_hWnd ? pBar : nullptr;
}

DisplayModeState CMainFrame::GetDisplayModeState()
{
    // The fields are filled by position, so this order must follow the declaration of
    // DisplayModeState.
    return DisplayModeState{m_bFullScreen,          m_bFullScreenBarsHidden, m_bAutoHide,     m_bAutoHideBarsHidden,
                            g_dwHiddenBarsMask,     m_dwFullScreenShow,      m_dwAutoHideShow};
}

// The mouse pre-filter passes TRUE when full screen is already on and the pointer has left the
// rebar.
void CMainFrame::EnterFullScreen(BOOL bBarsOnly)
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    EnterFullScreenMode(host, state, bBarsOnly);
}

// The pre-filter passes TRUE when the bars are hidden and the pointer is in the top 4 pixel rows
// (y below 4).
void CMainFrame::LeaveFullScreen(BOOL bBarsOnly)
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    LeaveFullScreenMode(host, state, bBarsOnly);
}

void CMainFrame::AutoHideBars()
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    AutoHideModeBars(host, state);
}

// Reached from a non-client mouse move above the client area, while auto hide has its bars hidden.
void CMainFrame::AutoShowBars()
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    AutoShowModeBars(host, state);
}

void CMainFrame::OnViewFullScreen()
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    ToggleFullScreen(host, state);
}

void CMainFrame::OnViewAutoHide()
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    ToggleAutoHide(host, state);
}

void CMainFrame::OnUpdateViewFullScreen(CCmdUI* pCmdUI)
{
    SetCmdUICheck(pCmdUI, m_bFullScreen ? 1 : 0);
}

void CMainFrame::RestoreDisplayMode()
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    RestoreStoredMode(host, state);
}

// The :: in the last call is needed: without it the name would find this member, which takes no
// arguments, instead of the global function.
void CMainFrame::LeaveDisplayModes()
{
    CFrameDisplayModeHost host(*this);
    DisplayModeState state = GetDisplayModeState();
    ::LeaveDisplayModes(host, state);
}
