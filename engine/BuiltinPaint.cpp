// Painting and scrolling in the built-in engine: the page laid out for the
// window, painted off screen, scrolled by the bars, the keys and the page's
// requests, and the hit tests on what is shown.

#include "engine/BuiltinEngineInternal.h"

#include <algorithm>
#include <climits>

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

void CBuiltinEngine::Relayout()
{
    if (!m_hWnd)
        return;
    m_bLayoutDirty = false;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    m_view.Layout(rc.right, rc.bottom, m_nZoom);
    FreeRetiredDocuments();
    ScrollTo(m_xScroll, m_yScroll);
    // A layout made for the paint under way is painted by it: no second paint.
    if (!m_bPainting)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBuiltinEngine::OnSize()
{
    // Scroll bars that come and go change the client size again; one more pass settles it.
    if (m_bInSize)
        return;
    m_bInSize = true;
    Relayout();
    Relayout();
    m_bInSize = false;
}

void CBuiltinEngine::ScrollTo(int x, int y)
{
    if (!m_hWnd)
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int maxY = std::max(0, m_view.GetPageHeight() - (int)rc.bottom);
    int maxX = std::max(0, m_view.GetPageWidth() - (int)rc.right);
    x = std::max(0, std::min(x, maxX));
    y = std::max(0, std::min(y, maxY));
    if (x != m_xScroll || y != m_yScroll) {
        m_xScroll = x;
        m_yScroll = y;
        if (!m_bPainting)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    UpdateScrollBars();
}

void CBuiltinEngine::UpdateScrollBars()
{
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, m_view.GetPageHeight() - 1);
    si.nPage = (UINT)std::max<LONG>(0, rc.bottom);
    si.nPos = m_yScroll;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    si.nMax = std::max(0, m_view.GetPageWidth() - 1);
    si.nPage = (UINT)std::max<LONG>(0, rc.right);
    si.nPos = m_xScroll;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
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
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    PaintInto(hdc);
    ::EndPaint(m_hWnd, &ps);
}

void CBuiltinEngine::PaintInto(HDC hdc)
{
    m_bPaintPending = false;
    if (m_bLayoutDirty) {
        m_bPainting = true;
        Relayout();
        m_bPainting = false;
    }
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    // Drawn off screen first, so that a repaint does not flicker.
    HDC hMem = ::CreateCompatibleDC(hdc);
    HBITMAP hBmp = hMem ? ::CreateCompatibleBitmap(hdc, std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom)) : nullptr;
    if (hMem && hBmp) {
        HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
        m_view.Paint(hMem, rc, m_xScroll, m_yScroll);
        ::BitBlt(hdc, 0, 0, rc.right, rc.bottom, hMem, 0, 0, SRCCOPY);
        ::SelectObject(hMem, hOld);
    } else {
        m_view.Paint(hdc, rc, m_xScroll, m_yScroll);
    }
    if (hBmp)
        ::DeleteObject(hBmp);
    if (hMem)
        ::DeleteDC(hMem);
}
