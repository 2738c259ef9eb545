// COffscreenDC: drawing that goes to a memory bitmap covering the paint
// DC's clip box and is copied back in one piece when the object goes, so
// that a control painting in layers does not flicker. A printing DC is
// drawn on directly.
#pragma once

#include "win/Gdi.h"

class COffscreenDC : public CDC {
public:
    explicit COffscreenDC(CDC* pDC);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

private:
    CDC* m_pDC;
    CRect m_rect;
    BOOL m_bMemDC = FALSE;
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
};
