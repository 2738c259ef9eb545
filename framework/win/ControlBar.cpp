/*
 * Gives a bar its place in the frame, its edges and grip, and its message routing. A bar enters
 * its dock site's list in OnCreate and leaves it in OnDestroy, or in the destructor if its window
 * is still up. On WM_SIZEPARENT it takes a size from CalcFixedLayout or CalcDynamicLayout, cuts
 * that off the rectangle the bars share and queues its own move. CalcInsideRect measures edges,
 * grip and gaps for the wanted size, for the client area and for the test whether to paint, so an
 * override of it changes all three.
 */
#include "win/ControlBar.h"

#include "win/DockBar.h"
#include "win/Frame.h"
#include "win/Gdi.h"

#include <algorithm>

namespace {

// The grip drawn by DrawGripper starts 2 pixels in and is 3 wide, which leaves 2 of the 7 free
// before the content.
const int kGripperSize = 7;  // the grip strip across the leading edge

} // namespace

BOOL AfxFillToolTipText(UINT nID, NMHDR* pNMHDR)
{
    // 0 is ID_SEPARATOR, which names no command, so no string is looked up.
    if (nID == 0)
        return FALSE;
    CString strFull;
    if (!strFull.LoadString(nID))
        return FALSE;
    // For "Opens a file\nOpen" the newline is at 12 and the tip is "Open"; the part before it is
    // the prompt for the status line.
    int nNewline = strFull.Find('\n');
    CString strTip = nNewline >= 0 ? strFull.Mid(nNewline + 1) : strFull;
    // The tip text lives in a per-thread buffer: the tooltip copies it at once.
    thread_local char szTipA[256];
    thread_local WCHAR szTipW[256];
    // Every code but TTN_NEEDTEXTA is taken for the wide form, so callers must pass only the two
    // need-text notifications.
    if (pNMHDR->code == TTN_NEEDTEXTA) {
        // Cuts the tip to 255 characters and ends it with a zero in any case.
        lstrcpynA(szTipA, strTip, (int)sizeof(szTipA));
        ((NMTTDISPINFOA*)pNMHDR)->lpszText = szTipA;
    } else {
        CWideString w = MultiByteToWideString(strTip);
        // At most 255 characters, so that the last of the 256 places is left for the zero; memcpy
        // brings none of its own.
        size_t n = std::min<size_t>(w.size(), 255);
        memcpy(szTipW, w.data(), n * sizeof(WCHAR));
        szTipW[n] = 0;
        ((NMTTDISPINFOW*)pNMHDR)->lpszText = szTipW;
    }
    return TRUE;
}

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_RECALCPARENT, OnRecalcParent)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CControlBar::~CControlBar()
{
    // A bar destroyed with its window still up gets no WM_DESTROY: leave the lists here.
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
}

void CControlBar::PostNcDestroy()
{
    // The object may be gone after this, so an override must touch no member once it has called
    // the base. Only a bar made with new may set m_bAutoDelete; one that is a member of its frame
    // would be freed twice.
    if (m_bAutoDelete)
        delete this;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    DWORD dwOld = m_dwStyle;
    // Stored before SetWindowPos, because SWP_FRAMECHANGED sends WM_NCCALCSIZE at once and
    // OnNcCalcSize reads the new bits.
    m_dwStyle = dwStyle & CBRS_ALL;
    // Edges and gripper live in the non-client area: measure it again.
    const DWORD dwFrameBits = CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_BORDER_3D | CBRS_GRIPPER | CBRS_FLOATING;
    // The XOR leaves the bits that changed. Going from CBRS_TOP (0x2800) to CBRS_TOP |
    // CBRS_TOOLTIPS (0x2810) leaves 0x0010, which is no frame bit, so nothing is measured again.
    if (m_hWnd && ((dwOld ^ m_dwStyle) & dwFrameBits))
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Only stores the gaps: a bar whose window is already up shows them after its next WM_NCCALCSIZE.
void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom)
{
    m_cxLeftBorder = cxLeft;
    m_cyTopBorder = cyTop;
    m_cxRightBorder = cxRight;
    m_cyBottomBorder = cyBottom;
}

BOOL CControlBar::IsFloating() const
{
    return (m_dwStyle & CBRS_FLOATING) != 0;
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    if (m_pDockSite)
        return m_pDockSite;
    // The owner comes before the parent chain, since SetOwner may name a frame that the bar's
    // window does not sit in. A NULL result means there is no frame, which GetUpdateTarget and
    // OnToolTipText count on for bars in dialogs.
    CWnd* pOwner = GetOwner();
    if (pOwner && pOwner->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return CMiniDockFrameWnd::DockSiteOf(static_cast<CFrameWnd*>(pOwner));
    CFrameWnd* pFrame = GetParentFrame();
    return pFrame ? CMiniDockFrameWnd::DockSiteOf(pFrame) : nullptr;
}

CCmdTarget* CControlBar::GetUpdateTarget(CFrameWnd* pTarget) const
{
    if (pTarget)
        return pTarget;
    return GetOwner();
}

// ---- layout -------------------------------------------------------------------

void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const
{
    // A docked CBRS_TOP | CBRS_GRIPPER bar without gaps, laid out as a row, turns (0, 0, 100, 30)
    // into (7, 0, 100, 29). A rectangle that is too small comes out inverted; OnNcCalcSize
    // corrects that, and CalcFixedLayout makes use of it.
    int cxEdge = EdgeWidth();
    if (m_dwStyle & CBRS_BORDER_LEFT)
        rect.left += cxEdge;
    if (m_dwStyle & CBRS_BORDER_TOP)
        rect.top += cxEdge;
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        rect.right -= cxEdge;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        rect.bottom -= cxEdge;
    // A floating bar is moved by its frame's caption, not by a grip.
    if ((m_dwStyle & (CBRS_GRIPPER | CBRS_FLOATING)) == CBRS_GRIPPER) {
        if (bHorz)
            rect.left += kGripperSize;
        else
            rect.top += kGripperSize;
    }
    rect.left += m_cxLeftBorder;
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Only the frame around nothing: what CalcInsideRect takes off.
    CRect rc(0, 0, 0, 0);
    // The empty rectangle comes out inverted by just what was taken off: with a grip and one flat
    // bottom edge it is (7, 0, 0, -1), and the negated width and height give 7 by 1.
    CalcInsideRect(rc, bHorz);
    CSize size(-rc.Width(), -rc.Height());
    if (bStretch) {
        // 32767 stands for the whole length; OnSizeParent cuts it down to the space there is.
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

// The base has one size for each direction, so it ignores the length and the mode bits other than
// LM_STRETCH and LM_HORZ.
CSize CControlBar::CalcDynamicLayout(int, DWORD dwMode)
{
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

void CControlBar::DrawBorders(CDC* pDC, CRect& rect)
{
    COLORREF clrHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    BOOL b3d = (m_dwStyle & CBRS_BORDER_3D) != 0;
    int cx = EdgeWidth();
    // A flat edge is the shadow line; a 3-D edge adds the highlight inside it.
    if (m_dwStyle & CBRS_BORDER_LEFT) {
        pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), clrShadow);
        if (b3d)
            pDC->FillSolidRect(rect.left + 1, rect.top, 1, rect.Height(), clrHilite);
    }
    if (m_dwStyle & CBRS_BORDER_TOP) {
        pDC->FillSolidRect(rect.left, rect.top, rect.Width(), 1, clrShadow);
        if (b3d)
            pDC->FillSolidRect(rect.left, rect.top + 1, rect.Width(), 1, clrHilite);
    }
    if (m_dwStyle & CBRS_BORDER_RIGHT) {
        pDC->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), clrShadow);
        if (b3d)
            pDC->FillSolidRect(rect.right - 2, rect.top, 1, rect.Height(), clrHilite);
    }
    if (m_dwStyle & CBRS_BORDER_BOTTOM) {
        pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, clrShadow);
        if (b3d)
            pDC->FillSolidRect(rect.left, rect.bottom - 2, rect.Width(), 1, clrHilite);
    }
    // The rectangle shrinks only after all the lines are drawn, so that each runs the full side.
    // What is left is the area DrawGripper expects.
    if (m_dwStyle & CBRS_BORDER_LEFT)
        rect.left += cx;
    if (m_dwStyle & CBRS_BORDER_TOP)
        rect.top += cx;
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        rect.right -= cx;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        rect.bottom -= cx;
}

void CControlBar::DrawGripper(CDC* pDC, const CRect& rect)
{
    if ((m_dwStyle & (CBRS_GRIPPER | CBRS_FLOATING)) != CBRS_GRIPPER)
        return;
    COLORREF clrHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    // A horizontal bar gets an upright grip at its left, otherwise the grip lies across the top.
    // In a rectangle 30 high the upright one is 26 tall.
    if (m_dwStyle & CBRS_ORIENT_HORZ)
        pDC->Draw3dRect(rect.left + 2, rect.top + 2, 3, rect.Height() - 4, clrHilite, clrShadow);
    else
        pDC->Draw3dRect(rect.left + 2, rect.top + 2, rect.Width() - 4, 3, clrHilite, clrShadow);
}

void CControlBar::EraseNonClient()
{
    CRect rcWindow, rcClient;
    GetWindowRect(&rcWindow);
    GetClientRect(&rcClient);
    ClientToScreen(&rcClient);
    // A window DC has its origin at the window's corner, not the screen's. The client rectangle
    // must move first, while rcWindow still holds the screen position: with the window at (100,
    // 50), a client corner at (107, 50) becomes (7, 0).
    rcClient.OffsetRect(-rcWindow.left, -rcWindow.top);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);

    HDC hDC = ::GetWindowDC(m_hWnd);
    if (!hDC)
        return;
    CDC* pDC = CDC::FromHandle(hDC);
    ::ExcludeClipRect(hDC, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);
    // The client area is clipped out above, so the fill covers edges, grip and gaps but not the
    // bar's content.
    pDC->FillSolidRect(&rcWindow, ::GetSysColor(COLOR_BTNFACE));
    DrawBorders(pDC, rcWindow);
    DrawGripper(pDC, rcWindow);
    ::ReleaseDC(m_hWnd, hDC);
}

// ---- messages -----------------------------------------------------------------

BOOL CControlBar::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !m_hWnd)
        return FALSE;
    // Only keys meant for a window inside the bar are handled; those for the bar itself take the
    // normal way.
    if (pMsg->hwnd == m_hWnd || !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    // The dialog keys would eat the frames' accelerators.
    for (CFrameWnd* pFrame = GetParentFrame(); pFrame; pFrame = pFrame->GetParentFrame()) {
        if (pFrame->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return IsDialogMessage(pMsg);
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY: {
        LRESULT lResult = 0;
        // The bar's own message map has the first say; what it handles does not reach the owner.
        if (OnWndMsg(message, wParam, lParam, &lResult))
            return lResult;
        if (m_bControlRelays)
            return DefWindowProc(message, wParam, lParam);
        CWnd* pOwner = GetOwner();
        // The last test keeps a bar that is its own owner from sending the message to itself
        // without end.
        if (pOwner && pOwner->m_hWnd && pOwner->m_hWnd != m_hWnd)
            return pOwner->SendMessage(message, wParam, lParam);
        return DefWindowProc(message, wParam, lParam);
    }
    case WM_SETMESSAGESTRING:
    case WM_POPMESSAGESTRING: {
        // The status line belongs to the frame: pass the prompt on.
        CWnd* pOwner = GetOwner();
        // These two messages do not go through the message map here, so a map entry for them in a
        // derived bar would not be reached.
        if (pOwner && pOwner->m_hWnd && pOwner->m_hWnd != m_hWnd)
            return pOwner->SendMessage(message, wParam, lParam);
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

int CControlBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // A dock site set before the window is created is kept. The bar is listed only after the base
    // has succeeded, so a failed creation leaves no entry behind.
    if (!m_pDockSite) {
        CFrameWnd* pFrame = GetParentFrame();
        m_pDockSite = pFrame ? CMiniDockFrameWnd::DockSiteOf(pFrame) : nullptr;
    }
    if (m_pDockSite)
        m_pDockSite->AddControlBar(this);
    return 0;
}

void CControlBar::OnDestroy()
{
    // The lists are left before the base handles the message, while the window handle is still
    // valid.
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    CWnd::OnDestroy();
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    // The frame's bars share this one structure and each cuts its part off rect, so a bar asked
    // earlier lies further out.
    AFX_SIZEPARENTPARAMS* pLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    DWORD dwAlign = m_dwStyle & CBRS_ALIGN_ANY;
    if (!dwAlign || !(GetStyle() & WS_VISIBLE))
        return 0;

    CRect rcAvail = pLayout->rect;
    BOOL bHorz = (dwAlign & CBRS_ORIENT_HORZ) != 0;
    CSize size;
    if (m_dwStyle & CBRS_SIZE_DYNAMIC) {
        // The length passed on is the one along the bar: the width for a row, the height for a
        // column.
        DWORD dwMode = (bHorz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK) | (pLayout->bStretch ? LM_STRETCH : 0);
        size = CalcDynamicLayout(bHorz ? rcAvail.Width() : rcAvail.Height(), dwMode);
    } else {
        size = CalcFixedLayout(pLayout->bStretch, bHorz);
    }
    // Limits the size to the space left, and to 0 when earlier bars have used it up.
    size.cx = std::max(0, std::min<int>(size.cx, rcAvail.Width()));
    size.cy = std::max(0, std::min<int>(size.cy, rcAvail.Height()));

    // A stretched top bar 30 high in (0, 0, 800, 600) gets (0, 0, 800, 30) and leaves (0, 30, 800,
    // 600) to the next bar.
    CRect rc = rcAvail;
    if (dwAlign & CBRS_ALIGN_TOP) {
        rc.bottom = rc.top + size.cy;
        rc.right = rc.left + size.cx;
        pLayout->rect.top += size.cy;
    } else if (dwAlign & CBRS_ALIGN_BOTTOM) {
        rc.top = rc.bottom - size.cy;
        rc.right = rc.left + size.cx;
        pLayout->rect.bottom -= size.cy;
    } else if (dwAlign & CBRS_ALIGN_LEFT) {
        rc.right = rc.left + size.cx;
        rc.bottom = rc.top + size.cy;
        pLayout->rect.left += size.cx;
    } else {
        rc.left = rc.right - size.cx;
        rc.bottom = rc.top + size.cy;
        pLayout->rect.right -= size.cx;
    }
    // Bars stacked against an edge add up in depth, while along the edge the longest one counts.
    if (bHorz) {
        pLayout->sizeTotal.cy += size.cy;
        pLayout->sizeTotal.cx = std::max<LONG>(pLayout->sizeTotal.cx, size.cx);
    } else {
        pLayout->sizeTotal.cx += size.cx;
        pLayout->sizeTotal.cy = std::max<LONG>(pLayout->sizeTotal.cy, size.cy);
    }

    // Without hDWP the pass only measures: rect and sizeTotal have changed, but no window moves.
    if (pLayout->hDWP) {
        CRect rcOld;
        GetWindowRect(&rcOld);
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&rcOld, 2);
        // Compared in the parent's coordinates, which DeferWindowPos takes for a child; a bar
        // already in place is not moved. The call may return a different handle, so it is stored
        // for the next bar.
        if (rcOld != rc)
            pLayout->hDWP = ::DeferWindowPos(pLayout->hDWP, m_hWnd, nullptr, rc.left, rc.top, rc.Width(),
                                             rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // A hidden bar shows nothing that could be stale.
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    // wParam carries the flag to disable items without a handler. The frame may be NULL, as for a
    // bar in a dialog.
    OnUpdateCmdUI(GetDockingFrame(), (BOOL)wParam);
    return 0;
}

LRESULT CControlBar::OnRecalcParent(WPARAM, LPARAM)
{
    // Takes the nearest frame around the window, not the dock site, so a floating bar lays out the
    // frame it floats in.
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame)
        pFrame->RecalcLayout();
    return 0;
}

void CControlBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp)
{
    // The default handling comes first: it takes off what the window style needs and leaves in
    // rgrc[0] the area from which the bar's own edges then go. A bar with no alignment counts as a
    // row.
    Default();
    CRect rc(lpncsp->rgrc[0]);
    CalcInsideRect(rc, !(m_dwStyle & CBRS_ORIENT_VERT));
    // Never less than nothing: a bar squeezed to 0 keeps an empty client area.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    lpncsp->rgrc[0] = rc;
}

void CControlBar::OnNcPaint()
{
    Default();
    // An empty rectangle stays null only if there is no edge, grip or gap to take off; then there
    // is nothing to paint.
    CRect rc(0, 0, 0, 0);
    CalcInsideRect(rc, !(m_dwStyle & CBRS_ORIENT_VERT));
    if (!rc.IsRectNull())
        EraseNonClient();
}

BOOL CControlBar::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    // Inside a frame the tip goes on to the frame (through the control), which
    // may have its own texts; a bar in a dialog answers from the resources.
    if (GetDockingFrame())
        return FALSE;
    UINT_PTR nID = pNMHDR->idFrom;
    BOOL bIsHwnd = pNMHDR->code == TTN_NEEDTEXTA ? (((NMTTDISPINFOA*)pNMHDR)->uFlags & TTF_IDISHWND)
                                                  : (((NMTTDISPINFOW*)pNMHDR)->uFlags & TTF_IDISHWND);
    // With TTF_IDISHWND idFrom is a window handle, and the control's id names the string.
    if (bIsHwnd)
        nID = (UINT_PTR)::GetDlgCtrlID((HWND)nID);
    if (!AfxFillToolTipText((UINT)nID, pNMHDR))
        return FALSE;
    *pResult = 0;
    return TRUE;
}
