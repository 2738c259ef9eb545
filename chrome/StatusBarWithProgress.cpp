/*
 * Lays a progress control and a small toolbar over panes 1 and 2 of a status bar, as child windows
 * moved to the panes' rectangles. Create makes both children and measures the toolbar once.
 * Showing or hiding the progress control changes the width of pane 1, which shifts pane 2, so the
 * toolbar is placed again afterwards. A resize repeats the placement from the new pane rectangles.
 */
#include "chrome/StatusBarWithProgress.h"

#include "app/MainFrm.h"

namespace {

// The status toolbar: command and image of each button, 0 for a separator.
const struct {
    UINT nID;
    int nImage;
    BOOL bDropDown;
} kStatusButtons[] = {
    {0, 0, FALSE},
    {33016, 4, FALSE},    // Collector
    {0, 0, FALSE},
    {61373, 1, TRUE},     // Enable Filter, with its drop-down
    {32780, 0, FALSE},    // Work Offline
    {0, 0, FALSE},
    {32854, 2, FALSE},    // Activate New Window
    {32965, 3, FALSE},    // Open Links in New Window
    {0, 0, FALSE},
    {61206, 5, FALSE},    // Mouse Drag Page
    {61207, 6, FALSE},    // Mouse Gesture
    {0, 0, FALSE},
};

const int kStatusMinHeight = 20;

} // namespace

IMPLEMENT_DYNCREATE(CStatusBarWithProgress, CStatusBar)

BEGIN_MESSAGE_MAP(CStatusBarWithProgress, CStatusBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBarWithProgress::CStatusBarWithProgress(int nProgressWidth) : m_nProgressWidth(nProgressWidth) {}

BOOL CStatusBarWithProgress::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (!CStatusBar::Create(pParentWnd, dwStyle, nID))
        return FALSE;
    m_nMinHeight = kStatusMinHeight;
    SendMessage(SB_SETMINHEIGHT, (WPARAM)kStatusMinHeight);
    m_cyHeight = MeasureHeight();

    // Created without WS_VISIBLE to match m_bProgressShown, which starts FALSE. The rectangle is
    // provisional: ShowProgress moves the control over its pane.
    m_wndProgress.Create(WS_CHILD | PBS_SMOOTH, CRect(0, 0, m_nProgressWidth, 10), this, ID_PERCENT_PROGRESS);

    if (m_wndToolBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS,
                              WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), ID_STATUS_TOOLBAR)) {
        m_wndToolBar.ModifyStyleEx(0, WS_EX_TOOLWINDOW);
        // With this extended style a TBSTYLE_DROPDOWN button gets a separate arrow part.
        m_wndToolBar.SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        m_wndToolBar.SetSizes(CSize(19, 18), CSize(12, 12));
        LoadToolbarImages();
        for (const auto& button : kStatusButtons) {
            TBBUTTON tb = {};
            // -1 means no text; 0 would be the index of the toolbar's first string.
            tb.iString = -1;
            if (button.nID == 0) {
                tb.fsStyle = TBSTYLE_SEP;
            } else {
                tb.idCommand = (int)button.nID;
                tb.iBitmap = button.nImage;
                tb.fsState = TBSTATE_ENABLED;
                tb.fsStyle = (BYTE)(TBSTYLE_BUTTON | (button.bDropDown ? TBSTYLE_DROPDOWN : 0));
            }
            m_wndToolBar.SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&tb);
        }
        // Read after all buttons are added: the right edge of the last item, here the closing
        // separator, is the width of the whole row.
        CRect rcLast;
        m_wndToolBar.GetItemRect(m_wndToolBar.GetCount() - 1, &rcLast);
        m_nToolBarWidth = rcLast.right;
        m_dropTarget.Register(&m_wndToolBar);
    }
    return TRUE;
}

void CStatusBarWithProgress::LoadToolbarImages()
{
    // The toolbar lets go of the old list before it is destroyed, so the images can be loaded
    // again at any time. If the new list can't be created, the toolbar stays without one.
    m_wndToolBar.SendMessage(TB_SETIMAGELIST, 0, 0);
    m_imgToolBar.DeleteImageList();
    if (!m_imgToolBar.Create(12, 12, ILC_COLORDDB | ILC_MASK, 8, 1))
        return;
    HBITMAP hBitmap = g_pMainFrame ? g_pMainFrame->LoadSkinBitmap("StatusTool.bmp") : nullptr;
    // Magenta pixels become transparent. The image list keeps its own copy, so the bitmap is
    // deleted here.
    if (hBitmap) {
        ::ImageList_AddMasked(m_imgToolBar.GetSafeHandle(), hBitmap, RGB(0xFF, 0x00, 0xFF));
        ::DeleteObject(hBitmap);
    }
    m_wndToolBar.SendMessage(TB_SETIMAGELIST, 0, (LPARAM)m_imgToolBar.GetSafeHandle());
}

BOOL CStatusBarWithProgress::ShowProgress(BOOL bShow)
{
    BOOL bOld = m_bProgressShown;
    // Reduced to 0 or 1 so that a value such as 2 does not count as a change from TRUE.
    bShow = bShow != 0;
    if (bShow == m_bProgressShown || !m_wndProgress.m_hWnd)
        return bOld;
    m_bProgressShown = bShow;
    m_wndProgress.ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    UINT nID, nStyle;
    int cx;
    // The id and style are read first because SetPaneInfo sets them along with the width. With the
    // default progress width of 100, the pane gets 94 when shown and 4 when hidden.
    GetPaneInfo(1, nID, nStyle, cx);
    SetPaneInfo(1, nID, nStyle, bShow ? m_nProgressWidth - 6 : 4);
    if (bShow)
        RepositionProgress();
    RepositionToolbar();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return bOld;
}

void CStatusBarWithProgress::RepositionProgress()
{
    CRect rc;
    GetItemRect(1, &rc);
    // Anchored to the pane's right edge and always m_nProgressWidth wide, whatever the width of
    // the pane.
    m_wndProgress.MoveWindow(rc.right - m_nProgressWidth, rc.top, m_nProgressWidth, rc.Height());
}

void CStatusBarWithProgress::RepositionToolbar()
{
    if (!m_wndToolBar.m_hWnd)
        return;
    CRect rc;
    GetItemRect(2, &rc);
    m_wndToolBar.MoveWindow(rc.left + 1, 1, m_nToolBarWidth, rc.Height());
}

void CStatusBarWithProgress::OnSize(UINT nType, int cx, int cy)
{
    // The base class goes first, since both placements below read the pane rectangles.
    CStatusBar::OnSize(nType, cx, cy);
    if (m_bProgressShown)
        RepositionProgress();
    RepositionToolbar();
}

void CStatusBarWithProgress::SetProgressText(LPCTSTR lpszText)
{
    if (m_wndProgress.m_hWnd)
        m_wndProgress.SetWindowText(lpszText);
}

void CStatusBarWithProgress::UpdateToolbar()
{
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.PostMessage(WM_IDLEUPDATECMDUI, 1);
}
