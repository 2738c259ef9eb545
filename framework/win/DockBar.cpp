/*
 * Docks control bars along a frame's sides and floats them in small tool windows. A dock bar keeps
 * plain pointers to its bars, in row order, and each bar points back through m_pDockBar; the two
 * links change together in DockControlBar and RemoveControlBar. CFrameWnd's functions move a bar
 * between dock bars: they take it out of the old one, put it in the new one, then call
 * RecalcLayout, which sizes the dock bars to their new contents. A floating frame uses the same
 * dock bar class with m_bFloating set and passes commands and notifications to its dock site.
 */
#include "win/DockBar.h"

#include "win/Gdi.h"

#include <algorithm>

namespace {

// Pairs a CBRS_ALIGN_ bit with the child window id of that side's dock bar; the table below is
// searched by id as well as by alignment.
struct DockSide {
    DWORD dwAlign;
    UINT nID;
};

// In the order the frame makes them, which is the order they are laid out:
// the top and bottom dock bars span the frame, the side ones fit between.
const DockSide kDockSides[] = {
    {CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
    {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
    {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
    {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT},
};

// An id outside the table gives 0, so CFrameWnd::DockControlBar's mask test fails and the bar
// stays where it is.
DWORD AlignOfDockBar(UINT nID)
{
    for (const DockSide& side : kDockSides) {
        if (side.nID == nID)
            return side.dwAlign;
    }
    return 0;
}

} // namespace

// ---- CDockBar ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {}

CDockBar::~CDockBar()
{
    // The bars are not owned here, so none is deleted. Only back pointers that still name this
    // dock bar are cleared; a bar that has moved on keeps its new one.
    for (CControlBar* pBar : m_arrBars) {
        if (pBar->m_pDockBar == this)
            pBar->m_pDockBar = nullptr;
    }
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // Set before the window exists, since a WM_SIZE during creation reaches LayoutBars, which
    // reads the side from it. The CBRS_ bits are then masked out of the style given to Windows,
    // where the same bits would mean something else.
    m_dwStyle = dwStyle & CBRS_ALL;
    LPCTSTR lpszClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    return CWnd::CreateEx(0, lpszClass, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                          CRect(0, 0, 0, 0), pParentWnd, nID);
}

void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect)
{
    // Taking the bar out first lets one already here change rows without being listed twice, and
    // keeps its old position out of the search below.
    RemoveControlBar(pBar);
    size_t nPos = m_arrBars.size();
    if (lpRect) {
        // The row whose bar lies further from the frame's edge than the rectangle.
        for (size_t i = 0; i < m_arrBars.size(); i++) {
            // Compares screen coordinates with the outer edge of each row. With top rows at 0 and
            // 26, a rectangle whose top is 10 is not above 0 but is above 26, so the bar goes in
            // at index 1. With no match, or no rectangle, it becomes the innermost row.
            CRect rc;
            m_arrBars[i]->GetWindowRect(&rc);
            BOOL bBefore = FALSE;
            switch (m_dwStyle & CBRS_ALIGN_ANY) {
            case CBRS_ALIGN_TOP: bBefore = lpRect->top < rc.top; break;
            case CBRS_ALIGN_BOTTOM: bBefore = lpRect->bottom > rc.bottom; break;
            case CBRS_ALIGN_LEFT: bBefore = lpRect->left < rc.left; break;
            default: bBefore = lpRect->right > rc.right; break;
            }
            if (bBefore) {
                nPos = i;
                break;
            }
        }
    }
    m_arrBars.insert(m_arrBars.begin() + (ptrdiff_t)nPos, pBar);
    pBar->m_pDockBar = this;
    // A floating dock bar leaves this alone, so the bar remembers its last side and a caption
    // double click can send it back there.
    if (!m_bFloating)
        pBar->m_nMRUDockID = (UINT)GetDlgCtrlID();

    // The bar takes over this dock bar's side and floating state in place of its old ones; its
    // other style bits are kept.
    DWORD dwStyle = pBar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING);
    dwStyle |= m_dwStyle & CBRS_ALIGN_ANY;
    if (m_bFloating)
        dwStyle |= CBRS_FLOATING;
    if (::GetParent(pBar->m_hWnd) != m_hWnd)
        ::SetParent(pBar->m_hWnd, m_hWnd);
    pBar->SetBarStyle(dwStyle);
    // Uses the present client size, which may not yet allow for the new row; the frame's
    // RecalcLayout brings the final size through OnSizeParent.
    CRect rcClient;
    GetClientRect(&rcClient);
    LayoutBars(rcClient.Size());
}

BOOL CDockBar::RemoveControlBar(CControlBar* pBar)
{
    // Only the list and the back pointer change. The bar's window remains a child of this one
    // until another dock bar takes it.
    auto it = std::find(m_arrBars.begin(), m_arrBars.end(), pBar);
    if (it == m_arrBars.end())
        return FALSE;
    m_arrBars.erase(it);
    if (pBar->m_pDockBar == this)
        pBar->m_pDockBar = nullptr;
    return TRUE;
}

BOOL CDockBar::HasVisibleBars() const
{
    for (CControlBar* pBar : m_arrBars) {
        // Tests the bar's own style bit and not IsWindowVisible, which would also be false
        // whenever the dock bar is hidden and so would keep it hidden for good.
        if (pBar->m_hWnd && (pBar->GetStyle() & WS_VISIBLE))
            return TRUE;
    }
    return FALSE;
}

void CDockBar::ShowIfInUse()
{
    BOOL bUse = HasVisibleBars();
    // Acts only on a change; SW_SHOWNA shows the dock bar without activating it.
    if (bUse != ((GetStyle() & WS_VISIBLE) != 0))
        ShowWindow(bUse ? SW_SHOWNA : SW_HIDE);
}

CSize CDockBar::BarSize(CControlBar* pBar, int nLength) const
{
    BOOL bHorz = !IsVertical();
    CSize size;
    // A dynamic bar is told the length and may fit itself to it, while a fixed one is only cut to
    // it afterwards. The size across the side is never limited.
    if (pBar->GetBarStyle() & CBRS_SIZE_DYNAMIC)
        size = pBar->CalcDynamicLayout(nLength, bHorz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK);
    else
        size = pBar->CalcFixedLayout(FALSE, bHorz);
    // Along the side a bar gets at most the dock bar's length.
    if (bHorz)
        size.cx = std::min<LONG>(size.cx, nLength);
    else
        size.cy = std::min<LONG>(size.cy, nLength);
    return size;
}

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Rows add up across the side; along it the dock bar is as long as its longest bar.
    CSize size(0, 0);
    // Two visible top bars of 300 x 26 and 200 x 28 give 300 x 54. With no visible bar the total
    // is 0 x 0.
    for (CControlBar* pBar : m_arrBars) {
        if (!pBar->m_hWnd || !(pBar->GetStyle() & WS_VISIBLE))
            continue;
        // 32767 stands for unlimited length here, so that bars report the size they would like.
        CSize sizeBar = BarSize(pBar, 32767);
        if (bHorz) {
            size.cy += sizeBar.cy;
            size.cx = std::max(size.cx, sizeBar.cx);
        } else {
            size.cx += sizeBar.cx;
            size.cy = std::max(size.cy, sizeBar.cy);
        }
    }
    // Stretching replaces only the length along the side; the summed depth of the rows is kept.
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

// Rows are stacked from the frame's edge, so bottom and right count back from the far end. In a
// bottom dock bar 54 high, bars of heights 26 and 28 get 28 to 54 and 0 to 28.
void CDockBar::LayoutBars(CSize sizeBar)
{
    if (m_bFloating) {
        // One bar fills the floating frame.
        for (CControlBar* pBar : m_arrBars) {
            if (pBar->m_hWnd)
                ::SetWindowPos(pBar->m_hWnd, nullptr, 0, 0, sizeBar.cx, sizeBar.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return;
    }
    BOOL bHorz = !IsVertical();
    int nLength = bHorz ? sizeBar.cx : sizeBar.cy;
    int nOffset = 0;
    DWORD dwAlign = m_dwStyle & CBRS_ALIGN_ANY;
    for (CControlBar* pBar : m_arrBars) {
        // A hidden bar is passed over without advancing nOffset, so it leaves no gap but keeps its
        // place in the order.
        if (!pBar->m_hWnd || !(pBar->GetStyle() & WS_VISIBLE))
            continue;
        CSize size = BarSize(pBar, nLength);
        CRect rc;
        // Rows start at the frame's edge of the dock bar.
        switch (dwAlign) {
        case CBRS_ALIGN_TOP: rc.SetRect(0, nOffset, size.cx, nOffset + size.cy); break;
        case CBRS_ALIGN_BOTTOM: rc.SetRect(0, sizeBar.cy - nOffset - size.cy, size.cx, sizeBar.cy - nOffset); break;
        case CBRS_ALIGN_LEFT: rc.SetRect(nOffset, 0, nOffset + size.cx, size.cy); break;
        default: rc.SetRect(sizeBar.cx - nOffset - size.cx, 0, sizeBar.cx - nOffset, size.cy); break;
        }
        nOffset += bHorz ? size.cy : size.cx;
        // The window rectangle is brought into client coordinates to be comparable with rc; a bar
        // already in place is not moved again.
        CRect rcOld;
        pBar->GetWindowRect(&rcOld);
        ScreenToClient(&rcOld);
        if (rcOld != rc)
            ::SetWindowPos(pBar->m_hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* pLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    // Copied because the base call shrinks pLayout->rect. If 800 x 600 becomes 800 x 546, a top
    // dock bar is 800 x 54.
    CRect rcBefore = pLayout->rect;
    CControlBar::OnSizeParent(wParam, lParam);
    // What the base took from the free rectangle is this dock bar's size; its
    // bars are placed at once (they are not siblings of the frame's bars).
    CRect rcAfter = pLayout->rect;
    CSize size = IsVertical() ? CSize(rcBefore.Width() - rcAfter.Width(), rcBefore.Height())
                              : CSize(rcBefore.Width(), rcBefore.Height() - rcAfter.Height());
    LayoutBars(size);
    return 0;
}

void CDockBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    // Minimizing reports no useful client size, so the bars keep their last layout.
    if (nType != SIZE_MINIMIZED)
        LayoutBars(CSize(cx, cy));
}

BOOL CDockBar::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    // TRUE tells Windows the background is done, so the class brush does not paint it again.
    return TRUE;
}

// ---- docking in the frame ------------------------------------------------------------

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    // The dock site is looked up and the bar listed only once; later calls just change the allowed
    // sides. For a parent that is itself a floating frame, DockSiteOf gives the frame behind it.
    if (!m_pDockSite) {
        CFrameWnd* pFrame = GetParentFrame();
        m_pDockSite = pFrame ? CMiniDockFrameWnd::DockSiteOf(pFrame) : nullptr;
        if (m_pDockSite)
            m_pDockSite->AddControlBar(this);
    }
}

const CRuntimeClass* CControlBar::GetFloatingFrameClass() const
{
    // FloatControlBar makes an object of this class by CreateObject and deletes it if it is not a
    // kind of CMiniDockFrameWnd.
    return RUNTIME_CLASS(CMiniDockFrameWnd);
}

CDockBar* CFrameWnd::GetDockBar(UINT nDockBarID) const
{
    // NULL when that side was never enabled; the IsKindOf test keeps another child with the same
    // id from being cast.
    CWnd* pWnd = FromHandlePermanent(::GetDlgItem(m_hWnd, (int)nDockBarID));
    return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CDockBar)) ? static_cast<CDockBar*>(pWnd) : nullptr;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    for (const DockSide& side : kDockSides) {
        // Sides that already have a dock bar are skipped, so a second call can add sides without
        // doubling the first ones.
        if (!(dwDockStyle & side.dwAlign) || GetDockBar(side.nID))
            continue;
        CDockBar* pDockBar = new CDockBar;
        // Set before Create so that the object goes with its window, on failure as well as at the
        // end.
        pDockBar->m_bAutoDelete = TRUE;
        // Hidden until a visible bar docks there.
        if (!pDockBar->Create(this, side.dwAlign, side.nID))
            continue;  // a failed window has deleted its object
    }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    // Id 0 means the first side in table order that the bar allows and the frame has: a bar
    // allowing left and right goes left. If none fits, the id stays 0 and the check below returns.
    if (nDockBarID == 0) {
        for (const DockSide& side : kDockSides) {
            if ((pBar->m_dwDockStyle & side.dwAlign) && GetDockBar(side.nID)) {
                nDockBarID = side.nID;
                break;
            }
        }
    }
    // Only a side the bar allows and the frame has.
    if (!(pBar->m_dwDockStyle & AlignOfDockBar(nDockBarID)))
        return;
    DockControlBar(pBar, GetDockBar(nDockBarID), lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    if (!pBar || !pBar->m_hWnd || !pDockBar)
        return;
    // Read before the move, because FrameOf works through pBar->m_pDockBar, which is about to
    // change.
    CMiniDockFrameWnd* pOldMini = CMiniDockFrameWnd::FrameOf(pBar);
    // CDockBar::DockControlBar removes the bar only from its own list, so a different dock bar
    // must let go here or both would hold it.
    if (pBar->m_pDockBar && pBar->m_pDockBar != pDockBar)
        pBar->m_pDockBar->RemoveControlBar(pBar);
    if (!pBar->m_pDockSite) {
        pBar->m_pDockSite = this;
        AddControlBar(pBar);
    }
    pDockBar->DockControlBar(pBar, lpRect);
    // A floating frame left empty has done its work.
    if (pOldMini && pOldMini != CMiniDockFrameWnd::FrameOf(pBar) && !pOldMini->GetBar())
        pOldMini->DestroyWindow();
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    // A bar that already floats keeps its frame and is only refitted and moved; dwStyle is then
    // not used.
    CMiniDockFrameWnd* pMini = CMiniDockFrameWnd::FrameOf(pBar);
    if (!pMini) {
        CObject* pObject = pBar->GetFloatingFrameClass()->CreateObject();
        BOOL bMini = pObject && pObject->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd));
        pMini = bMini ? static_cast<CMiniDockFrameWnd*>(pObject) : nullptr;
        if (!pMini) {
            delete pObject;
            return;
        }
        // A frame that fails to create has deleted itself.
        if (!pMini->Create(this, dwStyle))
            return;
        // Done only once the new frame exists, so a failure above leaves the bar docked as it was.
        if (pBar->m_pDockBar)
            pBar->m_pDockBar->RemoveControlBar(pBar);
        if (!pBar->m_pDockSite) {
            pBar->m_pDockSite = this;
            AddControlBar(pBar);
        }
        pMini->m_wndDockBar.DockControlBar(pBar);
    }
    // FitToBar sets the size without moving, and the next call sets the position without sizing.
    pMini->FitToBar();
    pMini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pMini->RecalcLayout();
    // The frame is created hidden and appears only for a visible bar.
    if (pBar->GetStyle() & WS_VISIBLE)
        pMini->ShowWindow(SW_SHOWNA);
    // Lets the dock site take back the room the bar used.
    RecalcLayout();
}

// ---- CMiniDockFrameWnd -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClkMsg)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_POPMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() = default;

BOOL CMiniDockFrameWnd::Create(CFrameWnd* pDockSite, DWORD dwBarStyle)
{
    // Both members are set before CreateEx because OnCreate runs inside it and builds the dock bar
    // from m_dwStyle. Either horizontal side becomes top, anything else left.
    m_pDockSite = pDockSite;
    m_wndDockBar.m_dwStyle = (dwBarStyle & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    return CreateEx(WS_EX_TOOLWINDOW, lpszClass, nullptr, FrameStyle(), 0, 0, 0, 0, pDockSite->m_hWnd, nullptr);
}

int CMiniDockFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // Returning -1 makes window creation fail, and with it the Create call in FloatControlBar.
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | m_wndDockBar.m_dwStyle, AFX_IDW_DOCKBAR_FLOAT))
        return -1;
    return 0;
}

CMiniDockFrameWnd* CMiniDockFrameWnd::FrameOf(const CControlBar* pBar)
{
    // A bar docked at a side has a dock bar too, so m_bFloating tells the two cases apart.
    CDockBar* pDockBar = pBar ? pBar->m_pDockBar : nullptr;
    if (!pDockBar || !pDockBar->m_bFloating || !pDockBar->m_hWnd)
        return nullptr;
    CWnd* pParent = FromHandlePermanent(::GetParent(pDockBar->m_hWnd));
    return pParent && pParent->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)) ? static_cast<CMiniDockFrameWnd*>(pParent)
                                                                          : nullptr;
}

CFrameWnd* CMiniDockFrameWnd::DockSiteOf(CFrameWnd* pFrame)
{
    if (pFrame && pFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
        return static_cast<CMiniDockFrameWnd*>(pFrame)->m_pDockSite;
    return pFrame;
}

void CMiniDockFrameWnd::FitToBar()
{
    CControlBar* pBar = GetBar();
    if (!pBar)
        return;
    BOOL bHorz = (m_wndDockBar.m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CSize size = pBar->CalcDynamicLayout(-1, (bHorz ? LM_HORZ : 0) | LM_MRUWIDTH);
    // Starts as the client area the bar needs; AdjustWindowRectEx then widens it by the borders
    // and caption.
    CRect rc(0, 0, size.cx, size.cy);
    ::AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
    // Size messages can arrive during creation, before the dock bar has a window.
    if (!m_hWnd || !m_wndDockBar.m_hWnd)
        return;
    // Drops any layout still waiting for idle time, since it is being done now.
    m_nIdleFlags &= ~idleLayout;
    // The floating dock bar is the pane: it takes the whole client area.
    RepositionBars(0, 0xFFFF, AFX_IDW_DOCKBAR_FLOAT);
    CString strTitle;
    if (CControlBar* pBar = GetBar())
        pBar->GetWindowText(strTitle);
    // The title follows the bar's text and is set only when different, which spares the caption a
    // needless repaint.
    CString strOld;
    GetWindowText(strOld);
    if (strOld != strTitle)
        SetWindowText(strTitle);
}

LRESULT CMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // What the floating bar's windows tell their frame is for the frame that
    // floats them: its handlers, its tooltip texts.
    if ((message == WM_COMMAND || message == WM_NOTIFY) && m_pDockSite && m_pDockSite->m_hWnd)
        return m_pDockSite->SendMessage(message, wParam, lParam);
    // Also reached by commands and notifications once the dock site has no window.
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CMiniDockFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A floating bar's commands are the dock site's.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDockSite && m_pDockSite->m_hWnd && m_pDockSite->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing a floating bar hides it; it comes back where it was.
    CControlBar* pBar = GetBar();
    // The base OnClose is not called, so the frame is hidden and not destroyed; it still holds the
    // bar and its position.
    if (pBar && m_pDockSite)
        m_pDockSite->ShowControlBar(pBar, FALSE, FALSE);
    else
        ShowWindow(SW_HIDE);
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDblClkMsg(WPARAM wParam, LPARAM)
{
    CControlBar* pBar = GetBar();
    // m_nMRUDockID is 0 for a bar that has never been docked at a side, so there is nowhere to
    // send it back to.
    if (wParam != HTCAPTION || !pBar || !m_pDockSite || !pBar->m_nMRUDockID)
        return Default();
    // This frame goes with the docking: nothing of it is touched after.
    m_pDockSite->DockControlBar(pBar, pBar->m_nMRUDockID);
    return 0;
}

LRESULT CMiniDockFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    // One handler serves both the set and the pop message, so the number to pass on is taken from
    // the message being handled.
    const MSG* pMsg = GetCurrentMessage();
    return m_pDockSite && m_pDockSite->m_hWnd ? m_pDockSite->SendMessage(pMsg->message, wParam, lParam) : 0;
}
