/*
 * Wraps the system rebar control as a control bar that the frame can lay out. AddBar turns an
 * existing window into a band and asks the frame for a delayed layout. CalcFixedLayout reports the
 * extent of the visible bands, and OnHeightChange requests a new layout when the control reports a
 * change. m_wndCtrl borrows the bar's window handle from OnCreate to OnDestroy.
 */
#include "win/ReBar.h"

#include "win/Gdi.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CReBar, CControlBar)

BEGIN_MESSAGE_MAP(CReBar, CControlBar)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT(RBN_HEIGHTCHANGE, OnHeightChange)
    ON_NOTIFY_REFLECT(RBN_ENDDRAG, OnHeightChange)
END_MESSAGE_MAP()

CReBar::CReBar()
{
    m_bControlRelays = TRUE;
}

CReBar::~CReBar()
{
    // Drops the borrowed handle before m_wndCtrl is destroyed, so that its destructor finds no
    // window to act on.
    m_wndCtrl.m_hWnd = nullptr;
}

BOOL CReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (!AfxInitCommonControls(ICC_COOL_CLASSES))
        return FALSE;
    m_dwStyle = dwStyle & CBRS_ALL;
    // The frame lays the bar out: the control must neither move nor size itself.
    DWORD dwWndStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                       CCS_NORESIZE | RBS_VARHEIGHT | WS_CHILD;
    return CWnd::CreateEx(0, REBARCLASSNAME, nullptr, dwWndStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

int CReBar::OnCreate(LPCREATESTRUCT lpcs)
{
    m_wndCtrl.m_hWnd = m_hWnd;
    return CControlBar::OnCreate(lpcs);
}

void CReBar::OnDestroy()
{
    CControlBar::OnDestroy();
    m_wndCtrl.m_hWnd = nullptr;
}

BOOL CReBar::AddBar(CWnd* pBar, LPCTSTR pszText, CBitmap* pbmp, DWORD dwStyle)
{
    if (!pBar || !pBar->m_hWnd)
        return FALSE;
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE | RBBIM_ID;
    rbbi.fStyle = dwStyle;
    rbbi.hwndChild = pBar->m_hWnd;
    // The band takes the child's control ID, so it can be looked up by that ID whatever its
    // position.
    rbbi.wID = (UINT)pBar->GetDlgCtrlID();
    CSize size;
    if (pBar->IsKindOf(RUNTIME_CLASS(CControlBar))) {
        // A bar in a band lies across it as it would at the top or bottom of the frame.
        CControlBar* pControlBar = static_cast<CControlBar*>(pBar);
        BOOL bHorz = !(m_dwStyle & CBRS_ORIENT_VERT);
        size = pControlBar->CalcFixedLayout(FALSE, bHorz);
    } else {
        CRect rc;
        pBar->GetWindowRect(&rc);
        size = rc.Size();
    }
    // No minimum width: the band can be made narrower than its bar, while cyMinChild keeps the row
    // as high as the bar.
    rbbi.cxMinChild = 0;
    rbbi.cyMinChild = (UINT)size.cy;
    rbbi.cx = (UINT)size.cx;
    rbbi.cxIdeal = (UINT)size.cx;
    if (pszText) {
        rbbi.fMask |= RBBIM_TEXT;
        rbbi.lpText = const_cast<LPTSTR>(pszText);
    }
    if (pbmp) {
        rbbi.fMask |= RBBIM_BACKGROUND;
        rbbi.hbmBack = (HBITMAP)pbmp->GetSafeHandle();
    }
    if (!m_wndCtrl.InsertBand((UINT)-1, &rbbi))
        return FALSE;
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->DelayRecalcLayout();
    return TRUE;
}

CSize CReBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The rows of the visible bands, and the edges around them.
    CRect rcBands(0, 0, 0, 0);
    UINT nBands = m_wndCtrl.GetBandCount();
    for (UINT i = 0; i < nBands; i++) {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_STYLE;
        if (!m_wndCtrl.GetBandInfo(i, &rbbi) || (rbbi.fStyle & RBBS_HIDDEN))
            continue;
        CRect rc;
        if (m_wndCtrl.GetRect(i, &rc))
            rcBands |= rc;
    }
    CSize size = CControlBar::CalcFixedLayout(FALSE, bHorz);
    // Right and bottom, not width and height, so an offset of the bands from the control's origin
    // counts too. Bands reaching to (300, 52) add 300 and 52 to the base class's size.
    size.cx += rcBands.right;
    size.cy += rcBands.bottom;
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

void CReBar::OnHeightChange(NMHDR*, LRESULT* pResult)
{
    // Later, when the control is done with the change.
    if (GetParentFrame())
        PostMessage(WM_RECALCPARENT);
    *pResult = 0;
}
