// Painting and scrolling in the built-in engine: the page laid out for the
// window, painted off screen, scrolled by the bars, the keys and the page's
// requests, and the hit tests on what is shown.

#include "engine/BuiltinEngineInternal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using namespace kvengine;
using namespace kvbuiltin;

// ---- the page's requests of the engine ----------------------------------------------------

void CBuiltinEngine::PageChanged(bool bRelayout)
{
    if (!m_hWnd)
        return;
    if (bRelayout)
        m_bLayoutDirty = true;
    // A script changes the page many times between two paints: one invalidation serves them.
    if (m_bPaintPending)
        return;
    m_bPaintPending = true;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBuiltinEngine::ScrollToRange(Document* pDoc, const DomRange& range, bool bAlignToTop)
{
    if (!m_hWnd)
        return;
    if (m_bLayoutDirty)
        Relayout();
    int y = 0;
    if (!m_view.GetRangeTop(pDoc, range, &y))
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    if (bAlignToTop)
        ScrollTo(m_xScroll, y);
    else if (y < m_yScroll || y >= m_yScroll + rc.bottom - kLineStep)
        ScrollTo(m_xScroll, y - rc.bottom / 2);
}

NodeId CBuiltinEngine::HitTest(long x, long y, Document** ppDoc)
{
    if (m_bLayoutDirty)
        Relayout();
    return m_view.HitTest((int)x + m_xScroll, (int)y + m_yScroll, ppDoc, nullptr);
}

HRESULT CBuiltinEngine::ScrollBy(long dx, long dy)
{
    if (!m_hWnd)
        return E_FAIL;
    ScrollTo(m_xScroll + (int)dx, m_yScroll + (int)dy);
    return S_OK;
}

// ---- layout, scrolling and painting ---------------------------------------------------------------

int (WINAPI* CBuiltinEngine::s_pfnSetScrollInfo)(HWND, int, LPCSCROLLINFO, BOOL) = ::SetScrollInfo;

namespace {

// Whether the system shows a bar with these values: only when the page is
// longer than the window.
bool BarShows(int nPageSize, LONG nClient)
{
    return std::max(0, nPageSize - 1) > std::max<LONG>(0, nClient - 1);
}

}  // namespace

void CBuiltinEngine::Relayout()
{
    if (!m_hWnd)
        return;
    m_bLayoutDirty = false;
    // An empty window has nothing to lay out and shows no bars.
    if (!m_pPage)
        return;
    SIZE sz = LayoutForBars();
    FreeRetiredDocuments();
    ScrollWithin(sz, m_xScroll, m_yScroll);
    // The bars left another area than foreseen: one more pass for the area they left.
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    if (rc.right != sz.cx || rc.bottom != sz.cy) {
        m_view.Layout(rc.right, rc.bottom, m_nZoom);
        m_szLayout = SIZE{rc.right, rc.bottom};
        ScrollWithin(m_szLayout, m_xScroll, m_yScroll);
    }
}

SIZE CBuiltinEngine::LayoutForBars()
{
    // A bar that comes or goes changes the client area: the page is laid out
    // again for the area the bars will leave before any bar is set, so that
    // each is set once.
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    bool bVert = (style & WS_VSCROLL) != 0, bHorz = (style & WS_HSCROLL) != 0;
    int cxBar = ::GetSystemMetrics(SM_CXVSCROLL), cyBar = ::GetSystemMetrics(SM_CYHSCROLL);
    LONG cxAll = rc.right + (bVert ? cxBar : 0), cyAll = rc.bottom + (bHorz ? cyBar : 0);
    SIZE sz = {};
    for (int nPass = 0; nPass < 3; ++nPass) {
        sz.cx = std::max<LONG>(0, cxAll - (bVert ? cxBar : 0));
        sz.cy = std::max<LONG>(0, cyAll - (bHorz ? cyBar : 0));
        m_view.Layout(sz.cx, sz.cy, m_nZoom);
        bool bNeedVert = BarShows(m_view.GetPageHeight(), sz.cy);
        bool bNeedHorz = BarShows(m_view.GetPageWidth(), sz.cx);
        if (bNeedVert == bVert && bNeedHorz == bHorz)
            break;
        bVert = bNeedVert;
        bHorz = bNeedHorz;
    }
    m_szLayout = sz;
    return sz;
}

void CBuiltinEngine::OnSize()
{
    // Bars being set settle the size themselves; at the size the layout was
    // made for, it stands.
    if (m_bSettingBars || !m_pPage)
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    if (rc.right == m_szLayout.cx && rc.bottom == m_szLayout.cy)
        return;
    PageChanged(true);
}

void CBuiltinEngine::ScrollTo(int x, int y)
{
    if (!m_hWnd)
        return;
    if (m_bLayoutDirty)
        Relayout();
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ScrollWithin(SIZE{rc.right, rc.bottom}, x, y);
}

void CBuiltinEngine::ScrollWithin(const SIZE& szClient, int x, int y)
{
    int maxY = std::max(0, m_view.GetPageHeight() - (int)szClient.cy);
    int maxX = std::max(0, m_view.GetPageWidth() - (int)szClient.cx);
    x = std::max(0, std::min(x, maxX));
    y = std::max(0, std::min(y, maxY));
    if (x != m_xScroll || y != m_yScroll) {
        int dx = m_xScroll - x, dy = m_yScroll - y;
        m_xScroll = x;
        m_yScroll = y;
        if (!m_bPainting)
            ScrollShown(dx, dy);
    }
    UpdateScrollBars(szClient);
}

void CBuiltinEngine::ScrollShown(int dx, int dy)
{
    // What was shown moves with the page; only the strip it uncovers is
    // painted. The page draws nothing fixed to the window, so every pixel
    // that stays in view is still right. A whole repaint is due anyway
    // while the window waits for one or the move leaves nothing in view.
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    if (m_bPaintPending || std::abs(dx) >= rc.right || std::abs(dy) >= rc.bottom) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    if (!::IsWindowVisible(m_hWnd) || ::GetUpdateRect(m_hWnd, nullptr, FALSE)) {
        // What waits to be painted moves along with the pixels.
        ::ScrollWindowEx(m_hWnd, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
        return;
    }
    // Nothing waits: the pixels move and the strip is painted now, without
    // a round through WM_PAINT. What was covered comes back in the strip's
    // region, as the system counts it.
    HDC hdc = ::GetDC(m_hWnd);
    if (!hdc) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    HRGN hUncovered = ::CreateRectRgn(0, 0, 0, 0);
    RECT rcStrip = {};
    if (hUncovered && ::ScrollDC(hdc, dx, dy, &rc, &rc, hUncovered, nullptr) &&
        ::GetRgnBox(hUncovered, &rcStrip) != NULLREGION) {
        PaintInto(hdc, &rcStrip);
    } else if (!hUncovered) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    if (hUncovered)
        ::DeleteObject(hUncovered);
    ::ReleaseDC(m_hWnd, hdc);
}

void CBuiltinEngine::FreeOffscreen()
{
    if (s_hOffscreenDC && s_hOffscreenOld)
        ::SelectObject(s_hOffscreenDC, s_hOffscreenOld);
    if (s_hOffscreenBitmap)
        ::DeleteObject(s_hOffscreenBitmap);
    if (s_hOffscreenDC)
        ::DeleteDC(s_hOffscreenDC);
    s_hOffscreenDC = nullptr;
    s_hOffscreenBitmap = nullptr;
    s_hOffscreenOld = nullptr;
    s_szOffscreen = SIZE{0, 0};
}

void CBuiltinEngine::RedrawBars()
{
    if (!m_bBarsToRedraw || !m_hWnd)
        return;
    m_bBarsToRedraw = false;
    // Only the frame, where the bars are (1: all of it): the page inside stays as painted.
    ::SendMessageA(m_hWnd, WM_NCPAINT, 1, 0);
}

void CBuiltinEngine::UpdateScrollBars(const SIZE& szClient)
{
    // Setting a bar redraws it, whatever its values: only a change is set.
    struct {
        int nBar;
        int nPageSize;
        LONG nClient;
        int nPos;
    } bars[] = {{SB_VERT, m_view.GetPageHeight(), szClient.cy, m_yScroll},
                {SB_HORZ, m_view.GetPageWidth(), szClient.cx, m_xScroll}};
    m_bSettingBars = true;
    for (const auto& bar : bars) {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = std::max(0, bar.nPageSize - 1);
        si.nPage = (UINT)std::max<LONG>(0, bar.nClient);
        si.nPos = bar.nPos;
        ScrollBarState& last = m_bars[bar.nBar == SB_VERT ? 0 : 1];
        if (last.bSet && last.nMax == si.nMax && last.nPage == si.nPage && last.nPos == si.nPos)
            continue;
        // Drawing a bar costs more than painting a strip of the page: a bar
        // that only moves is drawn once the scrolls in a row are done.
        bool bMoveOnly = last.bSet && last.nMax == si.nMax && last.nPage == si.nPage;
        last.bSet = true;
        last.nMax = si.nMax;
        last.nPage = si.nPage;
        last.nPos = si.nPos;
        s_pfnSetScrollInfo(m_hWnd, bar.nBar, &si, !bMoveOnly);
        if (bMoveOnly && !m_bBarsToRedraw) {
            m_bBarsToRedraw = true;
            ::PostMessageA(m_hWnd, WM_REDRAW_BARS, 0, 0);
        }
    }
    m_bSettingBars = false;
}

void CBuiltinEngine::OnScroll(int nBar, UINT code)
{
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int page = (nBar == SB_VERT ? rc.bottom : rc.right) - kLineStep;
    int pos = nBar == SB_VERT ? m_yScroll : m_xScroll;
    switch (code) {
    case SB_LINEUP: pos -= kLineStep; break;
    case SB_LINEDOWN: pos += kLineStep; break;
    case SB_PAGEUP: pos -= std::max(page, kLineStep); break;
    case SB_PAGEDOWN: pos += std::max(page, kLineStep); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = INT_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        ::GetScrollInfo(m_hWnd, nBar, &si);
        pos = si.nTrackPos;
        break;
    }
    default:
        return;
    }
    if (nBar == SB_VERT)
        ScrollTo(m_xScroll, pos);
    else
        ScrollTo(pos, m_yScroll);
}

void CBuiltinEngine::OnPaint()
{
    // Laid out before the paint begins: what the bars take of the window is then settled.
    if (m_bLayoutDirty) {
        m_bPainting = true;
        Relayout();
        m_bPainting = false;
    }
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    PaintInto(hdc, &ps.rcPaint);
    ::EndPaint(m_hWnd, &ps);
}

void CBuiltinEngine::PaintInto(HDC hdc, const RECT* prcPaint)
{
    m_bPaintPending = false;
    if (m_bLayoutDirty) {
        m_bPainting = true;
        Relayout();
        m_bPainting = false;
    }
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    if (prcPaint && !::IntersectRect(&rc, &rc, prcPaint))
        return;
    const LONG cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // Drawn off screen first, so that a repaint does not flicker; the
    // bitmap's corner stands for the painted area's.
    RECT rcClient;
    ::GetClientRect(m_hWnd, &rcClient);
    if (s_hOffscreenDC && (s_szOffscreen.cx < rcClient.right || s_szOffscreen.cy < rcClient.bottom))
        FreeOffscreen();
    if (!s_hOffscreenDC) {
        // Made for the screen, whatever DC asked first (WM_PRINTCLIENT may bring a bitmap's).
        HDC hScreen = ::GetDC(nullptr);
        s_hOffscreenDC = ::CreateCompatibleDC(hScreen);
        SIZE sz = {std::max<LONG>(1, rcClient.right), std::max<LONG>(1, rcClient.bottom)};
        s_hOffscreenBitmap = s_hOffscreenDC ? ::CreateCompatibleBitmap(hScreen, sz.cx, sz.cy) : nullptr;
        ::ReleaseDC(nullptr, hScreen);
        if (s_hOffscreenBitmap) {
            s_hOffscreenOld = ::SelectObject(s_hOffscreenDC, s_hOffscreenBitmap);
            s_szOffscreen = sz;
        } else {
            FreeOffscreen();
        }
    }
    if (s_hOffscreenDC) {
        ::SetViewportOrgEx(s_hOffscreenDC, -rc.left, -rc.top, nullptr);
        m_view.Paint(s_hOffscreenDC, rc, m_xScroll, m_yScroll);
        ::SetViewportOrgEx(s_hOffscreenDC, 0, 0, nullptr);
        ::BitBlt(hdc, rc.left, rc.top, cx, cy, s_hOffscreenDC, 0, 0, SRCCOPY);
    } else {
        m_view.Paint(hdc, rc, m_xScroll, m_yScroll);
    }
    m_rcLastPaint = rc;
}
