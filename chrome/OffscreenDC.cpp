/*
 * Chooses at construction between a memory bitmap and the caller's own DC, and undoes that same
 * choice at destruction, so the paint DC must outlive this object.
 */
#include "chrome/OffscreenDC.h"

COffscreenDC::COffscreenDC(CDC* pDC) : m_pDC(pDC)
{
    m_bPrinting = pDC->IsPrinting();
    pDC->GetClipBox(&m_rect);
    if (!m_bPrinting && !m_rect.IsRectEmpty() && CreateCompatibleDC(pDC) &&
        m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height())) {
        m_bMemDC = TRUE;
        m_hOldBitmap = ::SelectObject(m_hDC, m_bitmap.GetSafeHandle());
        // Callers keep drawing in the paint DC's coordinates: with a clip box starting at x 100, x
        // 100 lands in bitmap column 0.
        SetWindowOrg(m_rect.left, m_rect.top);
        return;
    }
    // Drawn in place: this object lends the paint DC and gives it back.
    if (m_hDC)
        DeleteDC();
    m_hDC = pDC->GetSafeHdc();
}

COffscreenDC::~COffscreenDC()
{
    if (m_bMemDC) {
        ::BitBlt(m_pDC->GetSafeHdc(), m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hDC, m_rect.left,
                 m_rect.top, SRCCOPY);
        ::SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC();
    } else {
        m_hDC = nullptr;
    }
}
