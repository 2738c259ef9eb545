/*
 * Paints a progress bar from its own fields and answers the progress messages in WindowProc, so
 * the range, step, position and colours used for drawing are those held here. Position messages
 * meet in OnSetPos, which repaints only when the bar's pixel width changes; colour and text
 * messages store their value and invalidate. OnPaint then works out everything afresh from the
 * fields. Since background erasing is suppressed, its two rectangles have to cover the client area
 * between them.
 */
#include "chrome/PercentProgressCtrl.h"

#include "chrome/OffscreenDC.h"
#include "chrome/core/PercentProgress.h"
#include "win/Gdi.h"

IMPLEMENT_DYNAMIC(CPercentProgressCtrl, CProgressCtrl)

CPercentProgressCtrl::CPercentProgressCtrl() : m_crBack(::GetSysColor(COLOR_BTNFACE)) {}

// Works on whichever colour field is passed by reference and returns the former value, which
// becomes the message's result. CLR_DEFAULT is stored as it is and turned into a real colour only
// in OnPaint.
COLORREF CPercentProgressCtrl::SetColor(COLORREF& crField, COLORREF crNew)
{
    COLORREF crOld = crField;
    crField = crNew;
    if (m_hWnd)
        Invalidate();
    return crOld;
}

LRESULT CPercentProgressCtrl::OnSetPos(int nPos)
{
    // Without a window there is nothing to measure, so the position stays as it was and -1 comes
    // back.
    if (!m_hWnd)
        return -1;
    int nOld = m_nPos;
    m_nPos = nPos;
    CRect rc;
    GetClientRect(&rc);
    int nWidth = ProgressBarWidth(m_nPos, m_nMin, m_nMax, rc.Width());
    // Only a change a user can see is painted.
    if (nWidth != m_nBarWidth) {
        m_nBarWidth = nWidth;
        Invalidate();
        // Paints at once instead of waiting for the message queue, so the bar moves even while the
        // caller is busy in a long loop.
        UpdateWindow();
    }
    return nOld;
}

LRESULT CPercentProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PBM_SETRANGE: {
        // The old limits go back as 16-bit halves, minimum in the low word; a maximum of 70000 set
        // by PBM_SETRANGE32 would be returned as 4464.
        LRESULT lOld = MAKELONG(m_nMin, m_nMax);
        // The cast to short keeps the sign: a low word of 0xFFFF is read as -1, not 65535.
        m_nMin = (int)(short)LOWORD(lParam);
        m_nMax = (int)(short)HIWORD(lParam);
        return lOld;
    }
    case PBM_SETRANGE32: {
        LRESULT lOld = MAKELONG(m_nMin, m_nMax);
        m_nMin = (int)wParam;
        m_nMax = (int)lParam;
        return lOld;
    }
    case PBM_GETRANGE:
        if (lParam) {
            auto* pRange = reinterpret_cast<PBRANGE*>(lParam);
            pRange->iLow = m_nMin;
            pRange->iHigh = m_nMax;
        }
        return wParam ? m_nMin : m_nMax;
    case PBM_SETPOS:
        return OnSetPos((int)wParam);
    case PBM_GETPOS:
        return m_nPos;
    case PBM_STEPIT:
        return OnSetPos(m_nPos + m_nStep);
    case PBM_DELTAPOS:
        return OnSetPos(m_nPos + (int)wParam);
    case PBM_SETSTEP: {
        int nOld = m_nStep;
        m_nStep = (int)wParam;
        return nOld;
    }
    case PBM_SETBARCOLOR:
        return (LRESULT)SetColor(m_crBar, (COLORREF)lParam);
    case PBM_SETBKCOLOR:
        return (LRESULT)SetColor(m_crBack, (COLORREF)lParam);
    case PPM_SETTEXTCOLOR:
        return (LRESULT)SetColor(m_crText, (COLORREF)lParam);
    case PPM_SHOWTEXT: {
        // Reduced to TRUE or FALSE first, so that a wParam of 5 equals a stored TRUE and causes no
        // repaint.
        BOOL bShow = wParam != 0;
        if (bShow != m_bShowText) {
            m_bShowText = bShow;
            Invalidate();
        }
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT lResult = CProgressCtrl::WindowProc(message, wParam, lParam);
        CString strText(lParam ? reinterpret_cast<LPCTSTR>(lParam) : "");
        if (strText != m_strText) {
            m_strText = strText;
            Invalidate();
        }
        return lResult;
    }
    case WM_GETTEXT:
        return (LRESULT)CopyProgressText(m_strText, reinterpret_cast<char*>(lParam), (size_t)wParam);
    case WM_GETTEXTLENGTH:
        return m_strText.GetLength();
    case WM_SIZE: {
        LRESULT lResult = CProgressCtrl::WindowProc(message, wParam, lParam);
        // Forgets the measured width, so the next position message counts as a change and repaints
        // even if the position is the same.
        m_nBarWidth = -1;
        return lResult;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        return CProgressCtrl::WindowProc(message, wParam, lParam);
    }
}

void CPercentProgressCtrl::OnPaint()
{
    // Has to be constructed before the early return: it validates the update region, without which
    // Windows would keep sending WM_PAINT.
    CPaintDC dcPaint(this);
    // An empty range would make the division below divide by zero.
    if (m_nMin >= m_nMax)
        return;
    COLORREF crBar = m_crBar == CLR_DEFAULT ? ::GetSysColor(COLOR_HIGHLIGHT) : m_crBar;
    COLORREF crBack = m_crBack == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : m_crBack;
    // The filled share of the range: position 30 in 0 to 120 gives 0.25, which is 50 pixels of a
    // bar 200 wide.
    double f = (double)(m_nPos - m_nMin) / (double)(m_nMax - m_nMin);

    COffscreenDC dc(&dcPaint);
    CWnd* pParent = GetParent();
    HFONT hFont = pParent ? (HFONT)pParent->SendMessage(WM_GETFONT) : nullptr;
    HGDIOBJ hOldFont = hFont ? ::SelectObject(dc.GetSafeHdc(), hFont) : nullptr;

    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcBar = rcClient;
    CRect rcEmpty = rcClient;
    BOOL bVertical = (GetStyle() & PBS_VERTICAL) != 0;
    if (bVertical) {
        // A vertical bar grows upwards from the bottom edge.
        rcBar.top = rcClient.bottom - (int)(rcClient.Height() * f);
        rcEmpty.bottom = rcBar.top;
    } else {
        rcBar.right = rcClient.left + (int)(rcClient.Width() * f);
        rcEmpty.left = rcBar.right;
    }
    dc.FillSolidRect(&rcBar, crBar);
    dc.FillSolidRect(&rcEmpty, crBack);

    if (m_bShowText && !bVertical) {
        CString strText = ProgressBarText(m_strText, m_nPos, m_nMin, m_nMax);
        dc.SetBkMode(TRANSPARENT);
        struct {
            CRect rcClip;
            COLORREF cr;
        } const parts[] = {
            {rcBar, m_crText == CLR_DEFAULT ? crBack : m_crText},
            {rcEmpty, m_crText == CLR_DEFAULT ? crBar : m_crText},
        };
        // The text is drawn twice at the same place, each time clipped to one part, so a letter
        // crossing the bar's edge changes colour exactly there.
        for (const auto& part : parts) {
            // Clipped in logical units: the offscreen DC's origin is moved.
            int nSaved = dc.SaveDC();
            dc.IntersectClipRect(&part.rcClip);
            dc.SetTextColor(part.cr);
            CRect rc = rcClient;
            dc.DrawText(strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            // Lifts the clip again; otherwise the second part would be intersected with the first
            // and nothing of it would show.
            dc.RestoreDC(nSaved);
        }
    }
    if (hOldFont)
        ::SelectObject(dc.GetSafeHdc(), hOldFont);
}
