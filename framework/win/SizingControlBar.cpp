/*
 * Lays out, paints and resizes a docking bar that keeps separate sizes for side docking, top or
 * bottom docking and floating. SizingEdge derives the draggable edge from the docked side, and
 * GetNcRects turns it into the rectangles that sizing, painting and hit testing share. A press on
 * the edge runs StartTracking, mouse moves run TrackTo, and StopTracking ends the drag, storing
 * the size if it is accepted. Meanwhile DrawTracker toggles an XOR line on the frame, so its calls
 * must pair up. The derived bars change only the gripper.
 */
#include "win/SizingControlBar.h"

#include "win/Gdi.h"

#include <algorithm>

namespace {

// The pages keep at least this much of the frame when the bar is dragged wider.
const int kRoomLeftToPages = 20;

// A 50% grey brush for the tracker, drawn and wiped out with XOR.
HBRUSH HalftoneBrush()
{
    // Made on the first call and shared by later ones, so callers must not delete it.
    static HBRUSH s_hbr = [] {
        // CreateBitmap expects rows aligned to 16 bits, so 8 pixels take a whole WORD. The shift
        // alternates 0x5555 and 0xAAAA, which offsets the dots from row to row.
        WORD grid[8];
        for (int i = 0; i < 8; i++)
            grid[i] = (WORD)(0x5555 << (i & 1));
        HBITMAP hbm = ::CreateBitmap(8, 8, 1, 1, grid);
        HBRUSH hbr = ::CreatePatternBrush(hbm);
        ::DeleteObject(hbm);
        return hbr;
    }();
    return s_hbr;
}

} // namespace

// ---- CSizingControlBar -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSizingControlBar, CControlBar)

BEGIN_MESSAGE_MAP(CSizingControlBar, CControlBar)
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_WM_NCHITTEST()
    ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDownMsg)
    ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClkMsg)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CSizingControlBar::CSizingControlBar() = default;

BOOL CSizingControlBar::Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    // Its size is its own wherever it is: always laid out by CalcDynamicLayout.
    m_dwStyle = (dwStyle & CBRS_ALL) | CBRS_SIZE_DYNAMIC;
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    return CWnd::CreateEx(0, lpszClass, lpszWindowName, (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPCHILDREN,
                          CRect(0, 0, 0, 0), pParentWnd, nID);
}

void CSizingControlBar::SetVertDockWidth(int cx)
{
    // A width below the minimum is raised to it: with the default m_szMin, 10 becomes 32. The
    // value is kept even while the bar floats or has no window, and then takes effect when it is
    // next docked at a side.
    m_szVert.cx = std::max<LONG>(cx, m_szMin.cx);
    if (m_hWnd && IsVertDocked() && m_pDockSite)
        m_pDockSite->RecalcLayout();
}

const CRuntimeClass* CSizingControlBar::GetFloatingFrameClass() const
{
    return RUNTIME_CLASS(CSCBMiniDockFrameWnd);
}

// Stretching replaces the length along the docked side with 32767; the depth stays the stored one.
CSize CSizingControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    if (bHorz)
        return CSize(bStretch ? 32767 : m_szHorz.cx, m_szHorz.cy);
    return CSize(m_szVert.cx, bStretch ? 32767 : m_szVert.cy);
}

// The dock modes are tested first, then the last floating size, then the stored docked sizes. With
// the default sizes, LM_VERTDOCK and an nLength of 400 give 200 by 400, while an nLength of 0 or
// less falls back to 200 by 200.
CSize CSizingControlBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    // Docked, the bar spans its side; its own size is the depth.
    if (dwMode & LM_VERTDOCK)
        return CSize(m_szVert.cx, nLength > 0 ? nLength : m_szVert.cy);
    if (dwMode & LM_HORZDOCK)
        return CSize(nLength > 0 ? nLength : m_szHorz.cx, m_szHorz.cy);
    if (dwMode & LM_MRUWIDTH)
        return m_szFloat;
    return (dwMode & LM_HORZ) ? m_szHorz : m_szVert;
}

void CSizingControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL bDisableIfNoHndler)
{
    // Docked, the windows inside are the frame's descendants and get the
    // idle pass; floating, they get it through the bar.
    if (IsFloating())
        SendMessageToDescendants(WM_IDLEUPDATECMDUI, (WPARAM)bDisableIfNoHndler, 0, TRUE, TRUE);
}

// The edge is the one opposite the docked side. The results are hit-test codes, so OnNcHitTest can
// return them as they are and OnNcLButtonDownMsg can compare them with its wParam.
UINT CSizingControlBar::SizingEdge() const
{
    if (IsFloating())
        return HTNOWHERE;
    switch (m_dwStyle & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_LEFT: return HTRIGHT;
    case CBRS_ALIGN_RIGHT: return HTLEFT;
    case CBRS_ALIGN_TOP: return HTBOTTOM;
    case CBRS_ALIGN_BOTTOM: return HTTOP;
    default: return HTNOWHERE;
    }
}

// Cuts the sizing edge off first, then the gripper from what is left, so the two do not overlap. A
// 200 by 300 window at the origin, docked left with a 10 pixel gripper, gets its edge at x 195 to
// 200, its gripper at y 0 to 10 and its client area from (0, 10) to (195, 300). The results are in
// the same coordinates as rcWindow.
void CSizingControlBar::GetNcRects(const CRect& rcWindow, CRect& rcEdge, CRect& rcGripper, CRect& rcClient) const
{
    rcClient = rcWindow;
    rcEdge.SetRectEmpty();
    rcGripper.SetRectEmpty();
    switch (SizingEdge()) {
    case HTRIGHT:
        rcEdge.SetRect(rcClient.right - kEdgeSize, rcClient.top, rcClient.right, rcClient.bottom);
        rcClient.right -= kEdgeSize;
        break;
    case HTLEFT:
        rcEdge.SetRect(rcClient.left, rcClient.top, rcClient.left + kEdgeSize, rcClient.bottom);
        rcClient.left += kEdgeSize;
        break;
    case HTBOTTOM:
        rcEdge.SetRect(rcClient.left, rcClient.bottom - kEdgeSize, rcClient.right, rcClient.bottom);
        rcClient.bottom -= kEdgeSize;
        break;
    case HTTOP:
        rcEdge.SetRect(rcClient.left, rcClient.top, rcClient.right, rcClient.top + kEdgeSize);
        rcClient.top += kEdgeSize;
        break;
    default:
        return;  // floating: the frame around it has the border and the caption
    }
    int nGrip = GripperSize();
    if (nGrip <= 0)
        return;
    // Across the top while docked at a side, down the left while at the top or bottom.
    if (IsVertDocked()) {
        rcGripper.SetRect(rcClient.left, rcClient.top, rcClient.right, rcClient.top + nGrip);
        rcClient.top += nGrip;
    } else {
        rcGripper.SetRect(rcClient.left, rcClient.top, rcClient.left + nGrip, rcClient.bottom);
        rcClient.left += nGrip;
    }
    if (rcClient.right < rcClient.left)
        rcClient.right = rcClient.left;
    // A bar lower than its gripper would get an inverted client area: with a height of 6 and a
    // gripper of 10, top is 10 and bottom 6, so bottom is raised to 10.
    if (rcClient.bottom < rcClient.top)
        rcClient.bottom = rcClient.top;
}

void CSizingControlBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp)
{
    // In both forms of the message the first rectangle holds the proposed window on entry and must
    // hold the client area on return.
    CRect rcWindow(lpncsp->rgrc[0]);
    CRect rcEdge, rcGripper, rcClient;
    GetNcRects(rcWindow, rcEdge, rcGripper, rcClient);
    lpncsp->rgrc[0] = rcClient;
}

void CSizingControlBar::OnNcPaint()
{
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // A window DC has its origin at the window's top left corner, so the rectangles must start at
    // (0, 0).
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    CRect rcEdge, rcGripper, rcClient;
    GetNcRects(rcWindow, rcEdge, rcGripper, rcClient);
    if (rcClient == rcWindow)
        return;
    HDC hDC = ::GetWindowDC(m_hWnd);
    if (!hDC)
        return;
    CDC* pDC = CDC::FromHandle(hDC);
    ::ExcludeClipRect(hDC, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);
    // The client area is clipped out by now, so this fill reaches only the strips around it and
    // does not flicker over the contents.
    pDC->FillSolidRect(&rcWindow, ::GetSysColor(COLOR_BTNFACE));
    if (!rcEdge.IsRectEmpty())
        pDC->Draw3dRect(&rcEdge, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    if (!rcGripper.IsRectEmpty())
        NcPaintGripper(pDC, rcGripper);
    ::ReleaseDC(m_hWnd, hDC);
}

LRESULT CSizingControlBar::OnNcHitTest(CPoint point)
{
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    CPoint pt(point.x - rcWindow.left, point.y - rcWindow.top);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    if (!rcWindow.PtInRect(pt))
        return HTNOWHERE;
    CRect rcEdge, rcGripper, rcClient;
    GetNcRects(rcWindow, rcEdge, rcGripper, rcClient);
    if (rcEdge.PtInRect(pt))
        return SizingEdge();
    // The gripper poses as a caption: OnNcLButtonDblClkMsg looks for that code to float the bar,
    // and OnNcLButtonDownMsg swallows the single press.
    if (rcGripper.PtInRect(pt))
        return HTCAPTION;
    return rcClient.PtInRect(pt) ? HTCLIENT : HTBORDER;
}

LRESULT CSizingControlBar::OnNcLButtonDownMsg(WPARAM wParam, LPARAM lParam)
{
    UINT nHitTest = (UINT)wParam;
    // SizingEdge gives HTNOWHERE for a bar with no edge, so equality alone would start a drag on
    // nothing.
    if (nHitTest != HTNOWHERE && nHitTest == SizingEdge()) {
        // The casts to short keep the sign: on a monitor left of the primary one, 0xFFF6 must read
        // as -10, not 65526.
        StartTracking(nHitTest, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
        return 0;
    }
    // The system would move or size a child window itself on these.
    if (nHitTest == HTCAPTION || nHitTest == HTLEFT || nHitTest == HTRIGHT || nHitTest == HTTOP ||
        nHitTest == HTBOTTOM)
        return 0;
    return Default();
}

LRESULT CSizingControlBar::OnNcLButtonDblClkMsg(WPARAM wParam, LPARAM)
{
    // A double click on the gripper floats the bar where it is.
    if (wParam != HTCAPTION || IsFloating() || !m_pDockSite)
        return 0;
    CRect rc;
    GetWindowRect(&rc);
    m_pDockSite->FloatControlBar(this, rc.TopLeft(), CBRS_ALIGN_TOP);
    return 0;
}

void CSizingControlBar::StartTracking(UINT nHitTest, CPoint ptScreen)
{
    // Without a dock site there is no frame to limit the drag or to draw the line on.
    if (m_bTracking || !m_pDockSite)
        return;
    CRect rcBar;
    GetWindowRect(&rcBar);
    BOOL bVertEdge = nHitTest == HTLEFT || nHitTest == HTRIGHT;
    m_htEdge = nHitTest;
    m_ptTrackStart = ptScreen;
    // Both start equal, so TrackTo does nothing until the size really changes.
    m_nTrackStart = m_nTrackSize = bVertEdge ? rcBar.Width() : rcBar.Height();
    // Never wider than the frame leaves, less some room for the pages.
    CRect rcFrame;
    m_pDockSite->GetClientRect(&rcFrame);
    m_nTrackMin = bVertEdge ? m_szMin.cx : m_szMin.cy;
    // The maximum is kept from falling below the minimum, which the clamp in TrackTo relies on.
    // With a minimum of 32, a frame 800 wide allows 780, while one 40 wide would allow 20 and is
    // raised to 32.
    m_nTrackMax = std::max(m_nTrackMin, (int)(bVertEdge ? rcFrame.Width() : rcFrame.Height()) - kRoomLeftToPages);
    m_bTracking = TRUE;
    SetCapture();
    DrawTracker();
}

void CSizingControlBar::TrackTo(CPoint ptScreen)
{
    // In each direction, dragging toward the frame's inside counts as positive. For a bar docked
    // right (HTLEFT), a press at x 600 and a mouse now at 570 give +30, so a width of 200 becomes
    // 230.
    int nDelta = 0;
    switch (m_htEdge) {
    case HTRIGHT: nDelta = ptScreen.x - m_ptTrackStart.x; break;
    case HTLEFT: nDelta = m_ptTrackStart.x - ptScreen.x; break;
    case HTBOTTOM: nDelta = ptScreen.y - m_ptTrackStart.y; break;
    case HTTOP: nDelta = m_ptTrackStart.y - ptScreen.y; break;
    default: break;
    }
    // Reckoned from the start of the drag, not from the last step, so overshooting a limit leaves
    // no drift when the mouse comes back.
    int nSize = std::min(m_nTrackMax, std::max(m_nTrackMin, m_nTrackStart + nDelta));
    if (nSize == m_nTrackSize)
        return;
    DrawTracker();  // wipes the old line out
    // The size must change between the two calls, because DrawTracker works out a new rectangle
    // from it when it shows the line.
    m_nTrackSize = nSize;
    DrawTracker();
}

void CSizingControlBar::StopTracking(BOOL bAccept)
{
    if (!m_bTracking)
        return;
    // The line has to go before the layout below moves things under it; XOR over changed pixels
    // would leave marks.
    if (m_bTrackerShown)
        DrawTracker();
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChangedMsg
    // would otherwise enter StopTracking again in the middle of this call.
    m_bTracking = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!bAccept)
        return;
    // Only the depth is taken over, since the length along the side comes from the layout.
    if (m_htEdge == HTLEFT || m_htEdge == HTRIGHT)
        m_szVert.cx = m_nTrackSize;
    else
        m_szHorz.cy = m_nTrackSize;
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
}

// Each successful call flips the line between shown and hidden, as XOR with the same brush on the
// same pixels undoes itself.
void CSizingControlBar::DrawTracker()
{
    if (!m_pDockSite || !m_pDockSite->m_hWnd)
        return;
    // The rectangle is computed only for showing. Hiding reuses m_rcTracker, so the very pixels
    // that were drawn are restored.
    if (!m_bTrackerShown) {
        // Where the dragged edge would be, in the frame's window coordinates.
        CRect rcBar, rcFrame;
        GetWindowRect(&rcBar);
        m_pDockSite->GetWindowRect(&rcFrame);
        rcBar.OffsetRect(-rcFrame.left, -rcFrame.top);
        CRect& rc = m_rcTracker;
        int n = m_nTrackSize;
        switch (m_htEdge) {
        // The side of the bar that stays put is the anchor. With the bar's left at 4 and n at 230,
        // the line covers x 229 to 234, the last kEdgeSize pixels of the new width.
        case HTRIGHT: rc.SetRect(rcBar.left + n - kEdgeSize, rcBar.top, rcBar.left + n, rcBar.bottom); break;
        case HTLEFT: rc.SetRect(rcBar.right - n, rcBar.top, rcBar.right - n + kEdgeSize, rcBar.bottom); break;
        case HTBOTTOM: rc.SetRect(rcBar.left, rcBar.top + n - kEdgeSize, rcBar.right, rcBar.top + n); break;
        default: rc.SetRect(rcBar.left, rcBar.bottom - n, rcBar.right, rcBar.bottom - n + kEdgeSize); break;
        }
    }
    // Over the frame's children too: the line crosses the pages.
    HDC hDC = ::GetDCEx(m_pDockSite->m_hWnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    // Leaving before the flag flips keeps m_bTrackerShown in step with what is on the screen.
    if (!hDC)
        return;
    HGDIOBJ hOld = ::SelectObject(hDC, HalftoneBrush());
    ::PatBlt(hDC, m_rcTracker.left, m_rcTracker.top, m_rcTracker.Width(), m_rcTracker.Height(), PATINVERT);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_pDockSite->m_hWnd, hDC);
    m_bTrackerShown = !m_bTrackerShown;
}

void CSizingControlBar::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        CControlBar::OnMouseMove(nFlags, point);
        return;
    }
    // The drag began with a non-client message in screen coordinates, so the point must be
    // converted to match m_ptTrackStart.
    ClientToScreen(&point);
    TrackTo(point);
}

void CSizingControlBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        CControlBar::OnLButtonUp(nFlags, point);
        return;
    }
    ClientToScreen(&point);
    // The release point counts too, even when no mouse move came just before it.
    TrackTo(point);
    StopTracking(TRUE);
}

LRESULT CSizingControlBar::OnCaptureChangedMsg(WPARAM, LPARAM lParam)
{
    // Another window took the mouse: the drag is off.
    if (m_bTracking && (HWND)lParam != m_hWnd)
        StopTracking(FALSE);
    return 0;
}

void CSizingControlBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    if (IsFloating()) {
        CRect rc;
        GetWindowRect(&rc);
        // Remembered so that CalcDynamicLayout can return it for LM_MRUWIDTH the next time the bar
        // floats.
        m_szFloat = rc.Size();
    }
    if (m_dwSCBStyle & SCBS_SIZECHILD) {
        // GW_CHILD yields just the child at the top of the Z order; further children keep their
        // place.
        if (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD))
            ::SetWindowPos(hChild, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CSizingControlBar::OnSetText(WPARAM, LPARAM lParam)
{
    // The default handler stores the text first, so the repaint that follows can read the new one.
    LRESULT lResult = Default();
    // The text shows in the gripper, or in the floating frame's caption.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    if (CMiniDockFrameWnd* pMini = CMiniDockFrameWnd::FrameOf(this))
        pMini->SetWindowText((LPCTSTR)lParam);
    return lResult;
}

// ---- CSizingControlBarG ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSizingControlBarG, CSizingControlBar)

void CSizingControlBarG::NcPaintGripper(CDC* pDC, const CRect& rcGrip)
{
    COLORREF clrHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    // Two raised lines along the strip.
    if (IsVertDocked()) {
        // The two lines are 3 pixels thick each, 6 together, and are centred in the strip. In a
        // strip 10 high starting at 0, y is 2 and the lines fill rows 2 to 4 and 5 to 7.
        int y = rcGrip.top + (rcGrip.Height() - 6) / 2;
        pDC->Draw3dRect(rcGrip.left + 2, y, rcGrip.Width() - 4, 3, clrHilite, clrShadow);
        pDC->Draw3dRect(rcGrip.left + 2, y + 3, rcGrip.Width() - 4, 3, clrHilite, clrShadow);
    } else {
        int x = rcGrip.left + (rcGrip.Width() - 6) / 2;
        pDC->Draw3dRect(x, rcGrip.top + 2, 3, rcGrip.Height() - 4, clrHilite, clrShadow);
        pDC->Draw3dRect(x + 3, rcGrip.top + 2, 3, rcGrip.Height() - 4, clrHilite, clrShadow);
    }
}

// ---- CSizingControlBarCF -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSizingControlBarCF, CSizingControlBarG)

int CSizingControlBarCF::GripperSize() const
{
    if (!IsVertDocked())
        return CSizingControlBarG::GripperSize();
    // A caption line in the dialog font.
    HDC hDC = ::GetDC(m_hWnd);
    // Text metrics describe the selected font, so this must be the font that NcPaintGripper draws
    // with.
    HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    // Zeroed, so that a failed query still leaves a strip of 6 pixels.
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(hDC, &tm);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_hWnd, hDC);
    // The 6 extra pixels leave room around the line: a font 13 high gives a strip of 19.
    return (int)tm.tmHeight + 6;
}

void CSizingControlBarCF::NcPaintGripper(CDC* pDC, const CRect& rcGrip)
{
    if (!IsVertDocked()) {
        CSizingControlBarG::NcPaintGripper(pDC, rcGrip);
        return;
    }
    CString strText;
    GetWindowText(strText);
    CRect rcText = rcGrip;
    // Keeps the text 4 pixels off both ends; a longer title is cut with an ellipsis.
    rcText.DeflateRect(4, 0);
    HDC hDC = pDC->m_hDC;
    HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawTextA(hDC, strText, strText.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(hDC, hOld);
}

// ---- CSCBMiniDockFrameWnd ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSCBMiniDockFrameWnd, CMiniDockFrameWnd)

BEGIN_MESSAGE_MAP(CSCBMiniDockFrameWnd, CMiniDockFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CString (*CSCBMiniDockFrameWnd::s_pfnGetHideText)() = nullptr;

int CSCBMiniDockFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMiniDockFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // Close hides a floating bar: let the menu say so.
    CString strHide = s_pfnGetHideText ? s_pfnGetHideText() : CString();
    // With FALSE the call returns this window's own copy of the menu, so other windows keep their
    // Close text.
    HMENU hSysMenu = ::GetSystemMenu(m_hWnd, FALSE);
    // The item keeps the SC_CLOSE command under its new text, so choosing it still closes the
    // frame.
    if (!strHide.IsEmpty() && hSysMenu)
        ::ModifyMenuA(hSysMenu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, strHide);
    return 0;
}
