// What the control wrapper tests share: a hidden top-level parent window
// and a few makers of test material.
//
// The parent stays hidden: destroying a shown top-level window costs two
// seconds under Wine and Xvfb without a window manager.
#pragma once

#include "win/Gdi.h"
#include "win/ImageList.h"
#include "win/Wnd.h"

#include <gtest/gtest.h>

#include <string>

namespace controltest {

// TParent: CWnd, or a CWnd with a message map of its own.
template <class TParent = CWnd>
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "control test parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                      400, 300, nullptr, nullptr));
    }

    void TearDown() override
    {
        m_parent.DestroyWindow();
        AfxDeleteTempMaps();
        CImageList::DeleteTempMap();
    }

    // A child rectangle of the parent's client area.
    static CRect ChildRect(int cx = 300, int cy = 200) { return CRect(0, 0, cx, cy); }

    TParent m_parent;
};

// A text of n characters that shows where a cut fell: "0123456789" over and
// over with a letter at each hundred.
inline std::string LongText(size_t n, char first = 'A')
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += (i % 100 == 0) ? (char)(first + (i / 100) % 26) : (char)('0' + i % 10);
    return s;
}

// A 32-bit DIB section: GetPixel reads back exactly the colour drawn.
inline HBITMAP NewDib(int cx, int cy)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    return ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
}

const COLORREF kMagenta = RGB(255, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);

// A white memory DC of cx by cy pixels over a DIB section.
class CMemoryCanvas {
public:
    CMemoryCanvas(int cx, int cy)
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap.Attach(NewDib(cx, cy));
        m_pOld = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, cx, cy, kWhite);
    }
    ~CMemoryCanvas()
    {
        if (m_pOld)
            m_dc.SelectObject(m_pOld);
    }
    CMemoryCanvas(const CMemoryCanvas&) = delete;
    CMemoryCanvas& operator=(const CMemoryCanvas&) = delete;

    CDC& DC() { return m_dc; }
    COLORREF Pixel(int x, int y) const { return m_dc.GetPixel(x, y); }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_pOld = nullptr;
};

} // namespace controltest
