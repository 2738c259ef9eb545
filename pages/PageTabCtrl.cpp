/*
 * Draws the bar of page tabs and turns mouse input on it into actions on the pages. Three classes
 * build on each other: the base keeps colours and window styles, the next one paints, and
 * CPageTabCtrl handles the mouse. Draw style 0 is painted item by item through WM_DRAWITEM, style
 * 1 as a whole by OnPaint, and style 2 by the control itself as flat buttons. A tab's item data is
 * its CChildFrame pointer, which must move along when a drag reorders the tabs. A close press
 * lives in static members from button down to button up, and a preview bar takes no page actions.
 */
#include "pages/PageTabCtrl.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "win/WinApp.h"

namespace {

// A press closes a tab within this many pixels of its left edge (its icon).
const int kClosePressWidth = 15;

COLORREF OrSystem(COLORREF cr, int nSysColor)
{
    // -1 is 0xFFFFFFFF, which no RGB value equals, so it can stand for the system colour without
    // clashing with white, 0x00FFFFFF.
    return cr == (COLORREF)-1 ? ::GetSysColor(nSysColor) : cr;
}

void Line(HDC hDC, int x1, int y1, int x2, int y2, COLORREF cr)
{
    HPEN hPen = ::CreatePen(PS_SOLID, 1, cr);
    // The old pen is kept to be put back before the delete, since a pen still selected in a DC
    // cannot be deleted.
    HGDIOBJ hOld = ::SelectObject(hDC, hPen);
    ::MoveToEx(hDC, x1, y1, nullptr);
    ::LineTo(hDC, x2, y2);
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hPen);
}

} // namespace

// ---- CColorTabCtrl -------------------------------------------------------------------------

CColorTabCtrl::CColorTabCtrl()
{
    m_crUnselected = ::GetSysColor(COLOR_BTNFACE);
    m_crUnselectedText = ::GetSysColor(COLOR_GRAYTEXT);
    m_crSelectedText = ::GetSysColor(COLOR_BTNTEXT);
    m_crSeparator = ::GetSysColor(COLOR_GRAYTEXT);
}

void CColorTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
void CColorTabCtrl::DrawMainBorder(LPDRAWITEMSTRUCT) {}
void CColorTabCtrl::DrawItemBorder(LPDRAWITEMSTRUCT) {}

COLORREF CColorTabCtrl::GetTabColor(BOOL)
{
    return ::GetSysColor(COLOR_BTNFACE);
}

COLORREF CColorTabCtrl::GetTabTextColor(BOOL)
{
    return ::GetSysColor(COLOR_WINDOWTEXT);
}

void CColorTabCtrl::SetUnselectedColor(COLORREF cr)
{
    m_crUnselected = OrSystem(cr, COLOR_BTNFACE);
}

void CColorTabCtrl::SetSelectedFontColor(COLORREF cr)
{
    m_crSelectedText = OrSystem(cr, COLOR_BTNTEXT);
}

void CColorTabCtrl::SetUnselectedFontColor(COLORREF cr)
{
    m_crUnselectedText = OrSystem(cr, COLOR_GRAYTEXT);
}

void CColorTabCtrl::SetSeparatorColor(COLORREF cr)
{
    m_crSeparator = OrSystem(cr, COLOR_GRAYTEXT);
}

void CColorTabCtrl::SetDrawStyle(int nStyle)
{
    // Kept even without a window, because the paint code reads it; the style bits below need one.
    m_nDrawStyle = nStyle;
    if (!m_hWnd)
        return;
    const DWORD dwButtons = TCS_BUTTONS | TCS_FLATBUTTONS | TCS_RAGGEDRIGHT;
    // Style 2 leaves the drawing to the control, the others ask for owner drawing. The bits of the
    // look being left are removed in the same call.
    if (nStyle == 2)
        ModifyStyle(TCS_OWNERDRAWFIXED, dwButtons);
    else
        ModifyStyle(dwButtons, TCS_OWNERDRAWFIXED);
    Invalidate();
}

void CColorTabCtrl::SetTabsAtTop(BOOL bTop)
{
    if (bTop)
        ModifyStyle(TCS_BOTTOM, 0);
    else
        ModifyStyle(0, TCS_BOTTOM);
}

void CColorTabCtrl::PreSubclassWindow()
{
    if (m_nDrawStyle != 0)
        ModifyStyle(0, TCS_OWNERDRAWFIXED);
}

BOOL CColorTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The owner-drawn tabs of style 0 come back from the parent.
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *pResult = TRUE;
        return TRUE;
    }
    return CTabCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CDrawTabCtrl --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDrawTabCtrl, CColorTabCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CDrawTabCtrl::SetTabFonts(int nThreshold, BYTE italic1, BYTE underline1, int nWeight, BYTE italic2,
                               BYTE underline2)
{
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof(ncm);
    ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
    // Both fonts start from the menu font, share nWeight and differ in italic and underline.
    LOGFONTA lf = ncm.lfMenuFont;
    lf.lfWeight = nWeight;
    lf.lfItalic = italic1;
    lf.lfUnderline = underline1;
    m_fontLayout.DeleteObject();
    m_fontLayout.CreateFontIndirect(&lf);
    lf.lfItalic = italic2;
    lf.lfUnderline = underline2;
    m_fontCaption.DeleteObject();
    m_fontCaption.CreateFontIndirect(&lf);
    // This is the font the control measures tabs with, while DrawItem draws with m_fontCaption. A
    // threshold of 500 with weight 400 picks m_fontLayout; with weight 700 it picks m_fontCaption.
    if (m_hWnd)
        SendMessage(WM_SETFONT, (WPARAM)(HFONT)(nThreshold > nWeight ? m_fontLayout : m_fontCaption), TRUE);
}

COLORREF CDrawTabCtrl::GetTabColor(BOOL bSelected)
{
    return bSelected ? ::GetSysColor(COLOR_BTNFACE) : m_crUnselected;
}

COLORREF CDrawTabCtrl::GetTabTextColor(BOOL bSelected)
{
    return bSelected ? m_crSelectedText : m_crUnselectedText;
}

CRect CDrawTabCtrl::StripRect()
{
    // Gives the client area without the tabs, grown by 2 pixels towards them: if AdjustRect moves
    // the top to 24, the result starts at 22. With tabs at the bottom the lower edge is set in the
    // same way.
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcAdjusted = rcClient;
    AdjustRect(FALSE, &rcAdjusted);
    CRect rcStrip = rcClient;
    if (IsBottom())
        rcStrip.bottom = rcAdjusted.bottom + 2;
    else
        rcStrip.top = rcAdjusted.top - 2;
    return rcStrip;
}

void CDrawTabCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    HDC hDC = lpDIS->hDC;
    BOOL bSelected = lpDIS->itemState != 0;
    BOOL bBottom = IsBottom();
    CRect rc = lpDIS->rcItem;
    // Style 0 grows the unselected tabs by 1 to the left and 2 towards the pages. Style 1 grows
    // tabs by 2 away from the pages, and the selected one also by 1 towards them: for tabs on top,
    // a rectangle from 2 to 20 becomes 0 to 20, or 0 to 21 when selected.
    if (m_nDrawStyle == 0 && !bSelected) {
        rc.left -= 1;
        if (bBottom)
            rc.top -= 2;
        else
            rc.bottom += 2;
    } else if (m_nDrawStyle == 1) {
        if (bBottom)
            rc.bottom += 2;
        else
            rc.top -= 2;
        if (bSelected) {
            if (bBottom)
                rc.top -= 1;
            else
                rc.bottom += 1;
        }
    }
    HBRUSH hBrush = ::CreateSolidBrush(GetTabColor(bSelected));
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);

    char szText[100] = "";
    TCITEM item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = szText;
    item.cchTextMax = sizeof(szText);
    GetItem((int)lpDIS->itemID, &item);

    CRect rcContent = rc;
    rcContent.left += 3;
    rcContent.top += bSelected ? 4 : 3;
    rcContent.right -= 3;
    ::SetBkMode(hDC, TRANSPARENT);
    HIMAGELIST hImages = (HIMAGELIST)SendMessage(TCM_GETIMAGELIST);
    if (hImages && item.iImage >= 0) {
        ::ImageList_Draw(hImages, item.iImage, hDC, rcContent.left, rcContent.top - 1, ILD_TRANSPARENT);
        rcContent.left += 14 + 3;
    }
    ::SetTextColor(hDC, GetTabTextColor(bSelected));
    HGDIOBJ hOldFont = m_fontCaption.GetSafeHandle() ? ::SelectObject(hDC, m_fontCaption) : nullptr;
    // DT_NOPREFIX shows an & in a page title as it is instead of underlining the next letter.
    UINT uFormat = DT_SINGLELINE | DT_NOPREFIX | (g_bShowDot ? DT_END_ELLIPSIS : 0);
    ::DrawTextA(hDC, szText, -1, &rcContent, uFormat);
    if (hOldFont)
        ::SelectObject(hDC, hOldFont);
}

void CDrawTabCtrl::DrawItemBorder(LPDRAWITEMSTRUCT lpDIS)
{
    HDC hDC = lpDIS->hDC;
    BOOL bBottom = IsBottom();
    // Grown as for style 1 in DrawItem; the two must stay in step or the lines miss the edges of
    // the painted area.
    CRect rc = lpDIS->rcItem;
    if (bBottom)
        rc.bottom += 2;
    else
        rc.top -= 2;
    // An unselected tab gets just a separator at its right, 4 pixels short at both ends: from 4 to
    // 16 for a height of 20.
    if (!lpDIS->itemState) {
        Line(hDC, rc.right - 1, rc.top + 4, rc.right - 1, rc.bottom - 4, m_crSeparator);
        return;
    }
    if (bBottom)
        rc.top -= 1;
    else
        rc.bottom += 1;
    // The side facing the pages gets no line, so that the selected tab seems to run into its page.
    const COLORREF crWhite = RGB(255, 255, 255);
    const COLORREF crEdge = bBottom ? RGB(62, 63, 67) : crWhite;
    Line(hDC, rc.left, rc.top, rc.left, rc.bottom, crWhite);
    if (bBottom)
        Line(hDC, rc.left, rc.bottom - 1, rc.right, rc.bottom - 1, crEdge);
    else
        Line(hDC, rc.left, rc.top, rc.right, rc.top, crEdge);
    Line(hDC, rc.right - 1, rc.top, rc.right - 1, rc.bottom, bBottom ? crEdge : RGB(62, 63, 67));
}

void CDrawTabCtrl::DrawMainBorder(LPDRAWITEMSTRUCT lpDIS)
{
    CRect rc = lpDIS->rcItem;
    if (IsBottom())
        Line(lpDIS->hDC, rc.left, rc.bottom - 1, rc.right, rc.bottom - 1, RGB(0, 0, 0));
    else
        Line(lpDIS->hDC, rc.left, rc.top, rc.right, rc.top, RGB(255, 255, 255));
}

BOOL CDrawTabCtrl::OnEraseBkgnd(CDC* pDC)
{
    BOOL bResult = CColorTabCtrl::OnEraseBkgnd(pDC);
    if (m_nDrawStyle == 1 && GetItemCount() > 0) {
        CRect rc = StripRect();
        // One line along the edge that faces the pages stays.
        if (IsBottom())
            rc.top += 1;
        else
            rc.bottom -= 1;
        HBRUSH hBrush = ::CreateSolidBrush(m_crUnselected);
        ::FillRect(pDC->GetSafeHdc(), &rc, hBrush);
        ::DeleteObject(hBrush);
    }
    return bResult;
}

void CDrawTabCtrl::OnPaint()
{
    // Default must run before any BeginPaint here, which would validate the region and leave the
    // control nothing to paint. For style 0 it leads on to DrawItem.
    if (m_nDrawStyle != 1 || GetItemCount() == 0) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    HFONT hFont = (HFONT)SendMessage(WM_GETFONT);
    HGDIOBJ hOldFont = hFont ? ::SelectObject(hDC, hFont) : nullptr;

    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_TAB;
    dis.CtlID = (UINT)::GetDlgCtrlID(m_hWnd);
    dis.hwndItem = m_hWnd;
    dis.hDC = hDC;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.rcItem = StripRect();
    DrawMainBorder(&dis);

    int nSelected = GetCurSel();
    // The main border comes before the tabs and the selected tab after its neighbours, so that its
    // larger rectangle is not painted over. With four tabs and 1 selected, the order is 3, 2, 0,
    // 1.
    for (int i = GetItemCount() - 1; i >= 0; i--) {
        if (i == nSelected)
            continue;
        dis.itemID = (UINT)i;
        dis.itemState = 0;
        GetItemRect(i, &dis.rcItem);
        DrawItem(&dis);
        DrawItemBorder(&dis);
    }
    if (nSelected >= 0) {
        dis.itemID = (UINT)nSelected;
        dis.itemState = 1;
        GetItemRect(nSelected, &dis.rcItem);
        DrawItem(&dis);
        DrawItemBorder(&dis);
    }
    if (hOldFont)
        ::SelectObject(hDC, hOldFont);
    ::EndPaint(m_hWnd, &ps);
}

// ---- CPageTabCtrl --------------------------------------------------------------------------

int CPageTabCtrl::s_nPressedTab = -1;
BOOL CPageTabCtrl::s_bClosePress = FALSE;
// TRUE while the pressed tab shows the close image; the release closes the tab only in that state.
BOOL CPageTabCtrl::s_bCloseGlyph = FALSE;

BEGIN_MESSAGE_MAP(CPageTabCtrl, CDrawTabCtrl)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CPageTabCtrl::CPageTabCtrl()
{
    m_hDragCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_TAB_DRAG));
    if (!m_hDragCursor)
        m_hDragCursor = ::LoadCursor(nullptr, IDC_SIZEWE);
}

CPageTabCtrl::~CPageTabCtrl() = default;

int CPageTabCtrl::HitTestTab(CPoint pt)
{
    TCHITTESTINFO info = {};
    info.pt = pt;
    return HitTest(&info);
}

CChildFrame* CPageTabCtrl::GetFrameAt(int nTab)
{
    // HitTestTab gives -1 off the tabs, and callers pass that in unchecked.
    if (nTab < 0)
        return nullptr;
    TCITEM item = {};
    item.mask = TCIF_PARAM;
    if (!GetItem(nTab, &item))
        return nullptr;
    return reinterpret_cast<CChildFrame*>(item.lParam);
}

void CPageTabCtrl::DoClickAction(CPoint pt, int nButton)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain || m_bPreview)
        return;
    int nAction = nButton == 0 ? pMain->m_nAllowDBC : nButton == 1 ? pMain->m_nAllowMC : pMain->m_nAllowRC;
    int nTab = HitTestTab(pt);
    CChildFrame* pFrame = GetFrameAt(nTab);
    if (nAction <= 0 || !pFrame || !pFrame->m_pView)
        return;
    // A protected tab takes click actions only while it is the active one.
    if (pFrame->m_bProtected && pFrame != pMain->GetActiveChildFrame())
        return;
    CPellbrookView* pView = pFrame->m_pView;
    switch (nAction) {
    case TABCLICK_CLOSE:
        // WM_CLOSE is posted, so the tab goes after this mouse message is done; the flag marks the
        // page as closing until then.
        pView->m_bClosing = TRUE;
        pFrame->PostMessage(WM_CLOSE);
        break;
    case TABCLICK_SAVE_AS:
        pView->PostMessage(WM_COMMAND, ID_FILE_SAVE_PAGE_AS);
        break;
    case TABCLICK_SAVE_HTML:
        pView->PostMessage(WM_COMMAND, ID_FILE_SAVE_HTML);
        break;
    case TABCLICK_AUTO_SAVE:
        pView->PostMessage(WM_COMMAND, ID_FILE_AUTO_SAVE);
        break;
    case TABCLICK_LOCK:
        pMain->ToggleTabLock(pFrame);
        break;
    case TABCLICK_REFRESH:
        pView->Refresh();
        break;
    case TABCLICK_SORT_SAVE:
        // Set before the posting: the command is the same as for TABCLICK_AUTO_SAVE, and the flag
        // is what sets the two apart.
        pView->m_bSortSave = TRUE;
        pView->PostMessage(WM_COMMAND, ID_FILE_AUTO_SAVE);
        break;
    }
}

BOOL CPageTabCtrl::BeginClosePress(CPoint pt)
{
    CMainFrame* pMain = g_pMainFrame;
    int nTab = HitTestTab(pt);
    CChildFrame* pFrame = GetFrameAt(nTab);
    if (!pMain || !pFrame || m_bPreview)
        return FALSE;
    if (pFrame->m_bProtected && pFrame != pMain->GetActiveChildFrame())
        return FALSE;
    CRect rc;
    GetItemRect(nTab, &rc);
    // For a tab whose left edge is at 100, presses at x up to and including 115 count.
    if (pt.x - rc.left > kClosePressWidth)
        return FALSE;
    s_nPressedTab = nTab;
    s_bClosePress = TRUE;
    s_bCloseGlyph = TRUE;
    pMain->SetTabImage(TAB_IMAGE_CLOSE, nTab);
    // With the capture, moves and the release arrive even when the mouse leaves the bar. A left
    // press in style 2 goes without it.
    if (m_bRightPress || m_nDrawStyle != 2)
        SetCapture();
    return TRUE;
}

void CPageTabCtrl::TrackClosePress(CPoint pt)
{
    CMainFrame* pMain = g_pMainFrame;
    CChildFrame* pFrame = GetFrameAt(s_nPressedTab);
    if (!pMain || !pFrame || !pFrame->m_pView)
        return;
    CRect rc;
    GetItemRect(s_nPressedTab, &rc);
    // Sliding off the zone disarms the press and sliding back arms it again. The image is set only
    // on a change, not on each move.
    BOOL bOver = rc.PtInRect(pt) && pt.x - rc.left <= kClosePressWidth;
    if (bOver && !s_bCloseGlyph) {
        s_bCloseGlyph = TRUE;
        pMain->SetTabImage(TAB_IMAGE_CLOSE, s_nPressedTab);
    } else if (!bOver && s_bCloseGlyph) {
        s_bCloseGlyph = FALSE;
        pMain->SetTabImage(pFrame->m_pView->m_nTabImage, s_nPressedTab);
    }
}

BOOL CPageTabCtrl::EndClosePress()
{
    // FALSE tells the caller that no close press was under way and the release is an ordinary one.
    if (!s_bClosePress)
        return FALSE;
    ::ReleaseCapture();
    s_bClosePress = FALSE;
    CChildFrame* pFrame = GetFrameAt(s_nPressedTab);
    if (pFrame && pFrame->m_pView && g_pMainFrame) {
        // The glyph doubles as the armed state: a release elsewhere closes nothing.
        if (s_bCloseGlyph) {
            pFrame->m_pView->m_bClosing = TRUE;
            pFrame->PostMessage(WM_CLOSE);
        }
        // Also done when closing, since WM_CLOSE is still waiting and the tab is in the bar until
        // it is handled.
        g_pMainFrame->SetTabImage(pFrame->m_pView->m_nTabImage, s_nPressedTab);
    }
    s_bCloseGlyph = FALSE;
    s_nPressedTab = -1;
    return TRUE;
}

BOOL CPageTabCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The first tab's tooltip is asked for when it shows.
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    // idFrom is the tab index here, so 0 is the first tab. The text may be asked for in either
    // character form, and the two structures differ.
    if (!m_bPreview && pNMHDR->idFrom == 0 && g_pMainFrame &&
        (pNMHDR->code == TTN_NEEDTEXTA || pNMHDR->code == TTN_NEEDTEXTW)) {
        CString strText;
        if (g_pMainFrame->GetFirstTabTip(strText)) {
            if (pNMHDR->code == TTN_NEEDTEXTA) {
                auto* pInfo = reinterpret_cast<NMTTDISPINFOA*>(lParam);
                lstrcpynA(pInfo->szText, strText, sizeof(pInfo->szText));
                pInfo->lpszText = pInfo->szText;
            } else {
                auto* pInfo = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                ::MultiByteToWideChar(CP_ACP, 0, strText, -1, pInfo->szText, 80);
                // A text too long for the 80 characters is not terminated by the conversion.
                pInfo->szText[79] = 0;
                pInfo->lpszText = pInfo->szText;
            }
            *pResult = 0;
            return TRUE;
        }
    }
    return CDrawTabCtrl::OnNotify(wParam, lParam, pResult);
}

void CPageTabCtrl::CancelDrag()
{
    if (!m_bDragging)
        return;
    // m_nDragTab and m_dragItem stay filled, as OnLButtonUp needs them after this call.
    m_bDragging = FALSE;
    if (m_hOldCursor)
        ::SetCursor(m_hOldCursor);
}

LRESULT CPageTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tabs' tips see the mouse from here, ahead of our own handling,
    // rather than by subclassing the bar: under Wine a subclassed bar pays
    // for it on every message it gets.
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (HWND hTips = (HWND)::SendMessageA(m_hWnd, TCM_GETTOOLTIPS, 0, 0)) {
            // The position holds two signed 16-bit values. Casting to short keeps points left of
            // or above the primary monitor negative: 0xFFF6 is -10, not 65526.
            DWORD dwPos = ::GetMessagePos();
            MSG msg = {m_hWnd, message, wParam, lParam, (DWORD)::GetMessageTime(),
                       {(short)LOWORD(dwPos), (short)HIWORD(dwPos)}};
            ::SendMessageA(hTips, TTM_RELAYEVENT, 0, (LPARAM)&msg);
        }
        break;
    }
    return CDrawTabCtrl::WindowProc(message, wParam, lParam);
}

void CPageTabCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bPreview) {
        CDrawTabCtrl::OnMouseMove(nFlags, point);
        return;
    }
    if (s_bClosePress) {
        TrackClosePress(point);
        return;
    }
    if (m_bDragging) {
        // The drag cursor shows only over a tab where letting go would move something.
        int nTab = HitTestTab(point);
        ::SetCursor(nTab >= 0 && nTab != m_nDragTab ? m_hDragCursor : m_hOldCursor);
    }
    CDrawTabCtrl::OnMouseMove(nFlags, point);
}

void CPageTabCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bPreview) {
        CDrawTabCtrl::OnLButtonDown(nFlags, point);
        return;
    }
    // Cleared first because BeginClosePress reads it when deciding about the capture.
    m_bRightPress = FALSE;
    if (g_nClickClose == 2 && BeginClosePress(point))
        return;
    CDrawTabCtrl::OnLButtonDown(nFlags, point);
    if (!m_bDragging && (::GetKeyState(VK_LBUTTON) < 0 || (nFlags & MK_LBUTTON))) {
        int nTab = HitTestTab(point);
        if (nTab >= 0) {
            m_bDragging = TRUE;
            m_nDragTab = nTab;
            m_hOldCursor = ::GetCursor();
            m_bDragSelected = GetCurSel() == nTab;
            m_dragItem = {};
            m_dragItem.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
            // The text must lie in a member: the item is inserted again at the release, after this
            // call has returned.
            m_dragItem.pszText = m_szDragText;
            m_dragItem.cchTextMax = sizeof(m_szDragText);
            GetItem(nTab, &m_dragItem);
        }
    }
}

void CPageTabCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bPreview) {
        CDrawTabCtrl::OnLButtonUp(nFlags, point);
        return;
    }
    // A close press begun with the right button is left for OnRButtonUp.
    if (!m_bRightPress && EndClosePress())
        return;
    if (m_bDragging) {
        CancelDrag();
        int t = HitTestTab(point);
        int s = m_nDragTab;
        if (t >= 0 && t != s) {
            // Set again because GetItem may have pointed pszText at the control's own buffer.
            m_dragItem.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
            m_dragItem.pszText = m_szDragText;
            // The copy goes in before the old entry is deleted, which shifts an old entry lying
            // behind the target. From 1 to 3: insert at 4, delete 1, and the tab ends at 3. From 3
            // to 1: insert at 1, the old one is now at 4, delete 4.
            InsertItem(t > s ? t + 1 : t, &m_dragItem);
            DeleteItem(t > s ? s : s + 1);
            // The selected entry was the one deleted, so the selection is set on its copy.
            if (m_bDragSelected)
                SetCurSel(t);
            // Tabs before the lower of the two positions kept their index, so that position is
            // passed.
            if (g_bShowIndex && g_pMainFrame)
                g_pMainFrame->UpdateTabTitles(t < s ? t : s);
            if (g_pMainFrame)
                g_pMainFrame->PostMessage(WM_UPDATE_TAB_TIPS);
        }
    }
    CDrawTabCtrl::OnLButtonUp(nFlags, point);
}

void CPageTabCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // Once configured, the action takes the double click for itself, even where DoClickAction
    // finds nothing to do.
    if (!m_bPreview && g_pMainFrame && g_pMainFrame->m_nAllowDBC > 0) {
        DoClickAction(point, 0);
        return;
    }
    CDrawTabCtrl::OnLButtonDblClk(nFlags, point);
}

void CPageTabCtrl::OnMButtonDown(UINT nFlags, CPoint point)
{
    if (!m_bPreview && g_pMainFrame && g_pMainFrame->m_nAllowMC > 0) {
        DoClickAction(point, 1);
        return;
    }
    CDrawTabCtrl::OnMButtonDown(nFlags, point);
}

void CPageTabCtrl::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (!m_bPreview) {
        // Set before BeginClosePress, which takes the capture for a right press whatever the draw
        // style.
        m_bRightPress = TRUE;
        if (g_nClickClose == 1 && BeginClosePress(point))
            return;
    }
    CDrawTabCtrl::OnRButtonDown(nFlags, point);
}

void CPageTabCtrl::OnRButtonUp(UINT, CPoint point)
{
    if (m_bPreview)
        return;
    // A right release also breaks off a left-button drag, so the later left release moves no tab.
    CancelDrag();
    if (m_bRightPress && EndClosePress()) {
        m_bRightPress = FALSE;
        return;  // no context menu after a close press
    }
    m_bRightPress = FALSE;
    // The right-button action needs Ctrl; without it, or with the setting off, the menu opens.
    if (::GetKeyState(VK_CONTROL) < 0 && g_pMainFrame && g_pMainFrame->m_nAllowRC > 0) {
        DoClickAction(point, 2);
        return;
    }
    if (g_pMainFrame) {
        CPoint ptScreen = point;
        ClientToScreen(&ptScreen);
        g_pMainFrame->ShowTabMenu(HitTestTab(point), ptScreen);
    }
}
