// GDI wrappers: owners and temporaries, selection, painting read back from
// a memory DC, and the window DCs inside a real WM_PAINT.
#include "framework/win/ControlTestSupport.h"
#include "win/Gdi.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Tests the GDI wrapper classes: which object a raw handle leads back to, who deletes the handle,
// what selection returns, and which pixels a drawing call changes. The MemoryDCTest fixture keeps
// a white 40 by 40 bitmap selected in a memory DC, and its tests draw there and read back with
// GetPixel. FromHandle gives the owner if there is one and a temporary otherwise, and
// DeleteTempMap drops the temporaries without touching their handles. The last part paints a real
// window, whose procedure leaves its findings in a global record that the test reads afterwards.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 160, 0);

using controltest::NewDib;

// A white 40x40 memory DC.
class MemoryDCTest : public ::testing::Test {
protected:
    static const int kSize = 40;

    void SetUp() override
    {
        // A new memory DC has a 1 by 1 monochrome bitmap, so it needs a bitmap selected before it
        // can show colours.
        ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(m_bitmap.Attach(NewDib(kSize, kSize)));
        m_pOldBitmap = m_dc.SelectObject(&m_bitmap);
        ASSERT_NE(m_pOldBitmap, nullptr);
        m_dc.FillSolidRect(0, 0, kSize, kSize, kWhite);
    }

    void TearDown() override
    {
        // A bitmap cannot be deleted while it is selected, and m_bitmap is destroyed before m_dc.
        // The old bitmap may be a temporary, so it is selected before the maps are emptied.
        if (m_pOldBitmap)
            m_dc.SelectObject(m_pOldBitmap);
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
    }

    // The pixels of rc that are not white.
    int CountInked(const RECT& rc)
    {
        int n = 0;
        // Right and bottom are left out, as in GDI rectangles, so a filled 10 by 10 area counts
        // 100.
        for (int y = rc.top; y < rc.bottom; y++)
            for (int x = rc.left; x < rc.right; x++)
                n += m_dc.GetPixel(x, y) != kWhite;
        return n;
    }

    std::vector<COLORREF> Pixels(const RECT& rc)
    {
        std::vector<COLORREF> v;
        for (int y = rc.top; y < rc.bottom; y++)
            for (int x = rc.left; x < rc.right; x++)
                v.push_back(m_dc.GetPixel(x, y));
        return v;
    }

    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
};

struct PixelCase {
    int x, y;
    COLORREF clr;
};

void ExpectPixels(CDC& dc, const std::vector<PixelCase>& cases, const char* what)
{
    for (const PixelCase& c : cases)
        EXPECT_EQ(dc.GetPixel(c.x, c.y), c.clr) << what << " at " << c.x << "," << c.y;
}

} // namespace

// ---- owners and temporaries --------------------------------------------------

TEST(GdiObjectMap, OwnerIsFoundAndTemporariesAreOnePerHandleOfTheHandlesKind)
{
    CPen pen(PS_SOLID, 1, kRed);
    ASSERT_NE(pen.m_hObject, nullptr);
    EXPECT_EQ(CGdiObject::FromHandle(pen.m_hObject), &pen);
    EXPECT_EQ(CPen::FromHandle(pen), &pen);

    struct KindCase {
        const char* name;
        HGDIOBJ hObject;
        std::function<bool(CGdiObject*)> isKind;
    };
    HRGN hRgn = ::CreateRectRgn(0, 0, 4, 4);
    // These handles have no owner, so FromHandle has to make a temporary of the class that fits
    // the handle's type. The font is a stock object, for which the DeleteObject at the end is
    // harmless.
    const KindCase cases[] = {
        {"pen", ::CreatePen(PS_SOLID, 2, kBlue), [](CGdiObject* p) { return dynamic_cast<CPen*>(p) != nullptr; }},
        {"brush", ::CreateSolidBrush(kBlue), [](CGdiObject* p) { return dynamic_cast<CBrush*>(p) != nullptr; }},
        {"font", ::GetStockObject(DEFAULT_GUI_FONT), [](CGdiObject* p) { return dynamic_cast<CFont*>(p) != nullptr; }},
        {"bitmap", NewDib(2, 2), [](CGdiObject* p) { return dynamic_cast<CBitmap*>(p) != nullptr; }},
        {"region", hRgn, [](CGdiObject* p) { return dynamic_cast<CRgn*>(p) != nullptr; }},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGdiObject* pTemp = CGdiObject::FromHandle(c.hObject);
        ASSERT_NE(pTemp, nullptr);
        EXPECT_EQ(pTemp->m_hObject, c.hObject);
        EXPECT_TRUE(c.isKind(pTemp));
        EXPECT_EQ(CGdiObject::FromHandle(c.hObject), pTemp) << "one temporary per handle until idle";
    }
    // The typed lookup must find the temporary the untyped one made, not add a second.
    EXPECT_EQ(CRgn::FromHandle(hRgn), CGdiObject::FromHandle(hRgn));

    CGdiObject::DeleteTempMap();

    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(::GetObjectType(c.hObject), 0u) << "freeing a temporary must not delete its handle";
        ::DeleteObject(c.hObject);
    }
    EXPECT_EQ(CPen::FromHandle(pen), &pen) << "owners stay mapped at idle";
}

TEST(GdiObjectMap, TypedFromHandleNeverHandsOutAnotherClass)
{
    // A plain CGdiObject owning a font is not a CFont: CFont::FromHandle must
    // give a real CFont rather than the owner under the wrong type.
    CGdiObject owner;
    // The height of -12 marks this font, so GetLogFont below shows that the new CFont wraps the
    // same handle.
    ASSERT_TRUE(owner.Attach(::CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial")));
    CFont* pFont = CFont::FromHandle((HFONT)owner.m_hObject);
    ASSERT_NE(pFont, nullptr);
    EXPECT_NE(static_cast<CGdiObject*>(pFont), &owner);
    LOGFONT lf = {};
    EXPECT_EQ(pFont->GetLogFont(&lf), (int)sizeof(lf));
    EXPECT_EQ(lf.lfHeight, -12);
    CGdiObject::DeleteTempMap();
    EXPECT_EQ(::GetObjectType(owner.m_hObject), (DWORD)OBJ_FONT);
}

TEST(GdiObjectMap, OwnerDeletesItsHandleUnlessDetached)
{
    HGDIOBJ hOwned = nullptr;
    HGDIOBJ hDetached = nullptr;
    {
        CBrush owned(kRed);
        hOwned = owned.m_hObject;
        CBrush detached;
        ASSERT_TRUE(detached.CreateSolidBrush(kBlue));
        // An object that already holds a handle refuses a new one, so the blue brush stays and is
        // the one detached.
        EXPECT_FALSE(detached.CreateSolidBrush(kRed)) << "a second handle would leak the first";
        hDetached = detached.Detach();
        EXPECT_EQ(detached.m_hObject, nullptr);
        // The lookup makes a temporary for the bare handle, so the map is emptied before the brush
        // is deleted.
        EXPECT_NE(CBrush::FromHandle((HBRUSH)hDetached), &detached) << "a detached handle has no owner";
    }
    // Leaving the block destroyed both objects: the red brush went with its owner, the blue one
    // stays until deleted by hand.
    EXPECT_EQ(::GetObjectType(hOwned), 0u);
    EXPECT_EQ(::GetObjectType(hDetached), (DWORD)OBJ_BRUSH);
    CGdiObject::DeleteTempMap();
    ::DeleteObject(hDetached);
}

TEST(DCMap, OwnerIsFoundAndTemporariesNeverDeleteTheDC)
{
    CDC owned;
    ASSERT_TRUE(owned.CreateCompatibleDC(nullptr));
    EXPECT_EQ(CDC::FromHandle(owned.m_hDC), &owned);

    // Belongs to no CDC, so the lookup makes a temporary, and the test has to delete the DC
    // itself.
    HDC hRaw = ::CreateCompatibleDC(nullptr);
    CDC* pTemp = CDC::FromHandle(hRaw);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_NE(pTemp, &owned);
    EXPECT_EQ(pTemp->GetSafeHdc(), hRaw);
    EXPECT_EQ(CDC::FromHandle(hRaw), pTemp);

    CDC::DeleteTempMap();
    EXPECT_EQ(::GetObjectType(hRaw), (DWORD)OBJ_MEMDC);
    EXPECT_EQ(CDC::FromHandle(owned.m_hDC), &owned);
    ::DeleteDC(hRaw);
    CDC::DeleteTempMap();

    HDC hOwned = owned.m_hDC;
    // The first call frees the DC and clears m_hDC; with nothing left, the second returns FALSE
    // instead of freeing twice.
    EXPECT_TRUE(owned.DeleteDC());
    EXPECT_EQ(owned.m_hDC, nullptr);
    EXPECT_EQ(::GetObjectType(hOwned), 0u);
    EXPECT_FALSE(owned.DeleteDC());
}

// ---- selection ---------------------------------------------------------------

TEST_F(MemoryDCTest, SelectObjectHandsBackWhatWasSelectedAndRestoringItWorks)
{
    HGDIOBJ hStockPen = ::GetCurrentObject(m_dc, OBJ_PEN);
    CPen red(PS_SOLID, 1, kRed);
    CPen blue(PS_SOLID, 1, kBlue);

    // The stock pen has no owner, so it comes back as a temporary around the same handle. The maps
    // are emptied in TearDown, so pOriginal stays usable to the end of the test.
    CPen* pOriginal = m_dc.SelectObject(&red);
    ASSERT_NE(pOriginal, nullptr);
    EXPECT_EQ(pOriginal->m_hObject, hStockPen);
    EXPECT_EQ(m_dc.SelectObject(&blue), &red) << "an owned pen comes back as its owner";
    EXPECT_EQ(m_dc.SelectObject(&red), &blue);

    EXPECT_EQ(m_dc.MoveTo(2, 10), CPoint(0, 0));
    EXPECT_TRUE(m_dc.LineTo(20, 10));
    // LineTo moves the current position to its end point, and MoveTo returns the position it
    // leaves.
    EXPECT_EQ(m_dc.MoveTo(0, 0), CPoint(20, 10));
    EXPECT_EQ(m_dc.GetPixel(10, 10), kRed);

    EXPECT_EQ(m_dc.SelectObject(pOriginal), &red);
    EXPECT_EQ(::GetCurrentObject(m_dc, OBJ_PEN), hStockPen);

    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, "Arial"));
    HGDIOBJ hOldFont = ::GetCurrentObject(m_dc, OBJ_FONT);
    CFont* pOldFont = m_dc.SelectObject(&font);
    ASSERT_NE(pOldFont, nullptr);
    EXPECT_EQ(pOldFont->m_hObject, hOldFont);
    // Takes our font out of the DC before its destructor deletes it at the end of the test.
    EXPECT_EQ(m_dc.SelectObject(pOldFont), &font);

    CBrush brush(kBlue);
    CBrush* pOldBrush = m_dc.SelectObject(&brush);
    ASSERT_NE(pOldBrush, nullptr);
    EXPECT_TRUE(m_dc.Rectangle(20, 20, 30, 30));
    // Rectangle draws its border with the pen and fills inside it with the brush, so the pixel is
    // taken well inside.
    EXPECT_EQ(m_dc.GetPixel(25, 25), kBlue) << "the rectangle is filled with the selected brush";
    EXPECT_EQ(m_dc.SelectObject(pOldBrush), &brush);

    // The stock form gives back the previous object as the kind that was selected.
    CGdiObject* pBefore = m_dc.SelectStockObject(NULL_BRUSH);
    ASSERT_NE(pBefore, nullptr);
    EXPECT_EQ(pBefore->m_hObject, pOldBrush->m_hObject);
    EXPECT_NE(dynamic_cast<CBrush*>(pBefore), nullptr);
    EXPECT_EQ(m_dc.SelectObject(pBefore)->m_hObject, ::GetStockObject(NULL_BRUSH));

    // The memory DC's original bitmap comes back in place of ours.
    EXPECT_EQ(m_dc.SelectObject(m_pOldBitmap), &m_bitmap);
    EXPECT_EQ(m_dc.SelectObject(&m_bitmap)->m_hObject, m_pOldBitmap->m_hObject);
}

TEST_F(MemoryDCTest, ClippingLimitsWhatIsPaintedAndRestoreDCEndsIt)
{
    const CRect full(0, 0, kSize, kSize);
    // The saved state includes the clip region, so RestoreDC below brings back the full 40 by 40
    // area.
    int nSaved = m_dc.SaveDC();
    ASSERT_NE(nSaved, 0);
    EXPECT_EQ(m_dc.IntersectClipRect(CRect(0, 0, 10, 10)), SIMPLEREGION);
    CRect box;
    EXPECT_EQ(m_dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 10, 10));
    m_dc.FillSolidRect(&full, kRed);
    // The fill asks for 1600 pixels, and the clip lets 10 x 10 through.
    EXPECT_EQ(CountInked(full), 100);
    EXPECT_TRUE(m_dc.RestoreDC(nSaved));
    m_dc.GetClipBox(&box);
    EXPECT_EQ(box, full);

    // Two squares made one region: only they are painted.
    CRgn left, right, both;
    ASSERT_TRUE(left.CreateRectRgn(20, 0, 25, 5));
    ASSERT_TRUE(right.CreateRectRgnIndirect(CRect(30, 0, 35, 5)));
    // CombineRgn writes into an existing region, so the target is created empty first.
    ASSERT_TRUE(both.CreateRectRgn(0, 0, 0, 0));
    // The squares cover x 20 to 24 and 30 to 34 and do not touch, so the result is no single
    // rectangle; x = 27 lies in the gap.
    EXPECT_EQ(both.CombineRgn(&left, &right, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(m_dc.SelectClipRgn(&both), COMPLEXREGION);
    m_dc.FillSolidRect(&full, kBlue);
    EXPECT_EQ(m_dc.GetPixel(22, 2), kBlue);
    EXPECT_EQ(m_dc.GetPixel(32, 2), kBlue);
    EXPECT_EQ(m_dc.GetPixel(27, 2), kWhite);
    EXPECT_EQ(m_dc.SelectClipRgn(nullptr), SIMPLEREGION);
    m_dc.GetClipBox(&box);
    EXPECT_EQ(box, full);
    // For a region, SelectObject returns the kind of region instead of the previous object, and
    // the DC uses a copy, so nothing has to be put back.
    EXPECT_EQ(m_dc.SelectObject(&left), SIMPLEREGION) << "selecting a region clips to it";
    m_dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(20, 0, 25, 5));
}

// ---- painting ------------------------------------------------------------------

TEST_F(MemoryDCTest, FillSolidRectPaintsExactlyTheRectAndKeepsTheBackgroundColour)
{
    // A solid fill may go through the background colour; the green set here must still be there
    // after the three fills.
    m_dc.SetBkColor(kGreen);
    m_dc.FillSolidRect(5, 5, 10, 10, kRed);
    m_dc.FillSolidRect(CRect(20, 20, 22, 21), kBlue);
    m_dc.FillSolidRect(35, 5, -5, 2, kRed);   // a negative extent reaches left of x
    EXPECT_EQ(m_dc.GetBkColor(), kGreen);
    ExpectPixels(m_dc,
                 {{5, 5, kRed}, {14, 14, kRed}, {4, 5, kWhite}, {5, 4, kWhite}, {15, 14, kWhite}, {14, 15, kWhite},
                  {20, 20, kBlue}, {21, 20, kBlue}, {22, 20, kWhite}, {20, 21, kWhite},
                  {30, 5, kRed}, {34, 6, kRed}, {35, 5, kWhite}, {29, 5, kWhite}, {30, 7, kWhite}},
                 "FillSolidRect");
    // 10 x 10 from the first fill, 2 x 1 from the second, and 5 x 2 from the negative one, which
    // covers x 30 to 34.
    EXPECT_EQ(CountInked(CRect(0, 0, kSize, kSize)), 100 + 2 + 10);
}

TEST_F(MemoryDCTest, Draw3dRectGivesTopLeftAndBottomRightEdgesTheirColours)
{
    // Both forms draw the same frame: 10 wide, 8 high at (2,2) and at (22,22).
    m_dc.Draw3dRect(2, 2, 10, 8, kRed, kBlue);
    m_dc.Draw3dRect(CRect(22, 22, 32, 30), kRed, kBlue);
    for (int off : {0, 20}) {
        SCOPED_TRACE(off);
        CDC& dc = m_dc;
        auto at = [&](int x, int y, COLORREF c) { return PixelCase{x + off, y + off, c}; };
        ExpectPixels(dc,
                     {at(2, 2, kRed), at(10, 2, kRed), at(11, 2, kBlue), at(2, 8, kRed), at(2, 9, kBlue),
                      at(11, 9, kBlue), at(11, 5, kBlue), at(6, 9, kBlue), at(6, 2, kRed), at(2, 5, kRed),
                      at(3, 3, kWhite), at(10, 8, kWhite), at(12, 2, kWhite), at(2, 10, kWhite)},
                     "Draw3dRect");
        // Two sides of 10 and two of 8 less the 4 corners counted twice: 32 pixels. The top right
        // and bottom left corners take the second colour.
        EXPECT_EQ(CountInked(CRect(off, off, off + 20, off + 20)), 2 * 10 + 2 * 8 - 4);
    }
}

TEST_F(MemoryDCTest, DrawTextInksInsideItsRectAndHonoursTheCount)
{
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
    CFont* pOldFont = m_dc.SelectObject(&font);
    m_dc.SetTextColor(RGB(0, 0, 0));
    EXPECT_EQ(m_dc.GetTextColor(), RGB(0, 0, 0));
    m_dc.SetBkMode(TRANSPARENT);

    CRect top(0, 0, kSize, kSize / 2);
    CRect bottom(0, kSize / 2, kSize, kSize);
    EXPECT_GT(m_dc.DrawText(CString("WW"), &top, DT_LEFT | DT_TOP | DT_SINGLELINE), 0);
    // Same letters and font in a rectangle of the same size as the upper half, so the two halves
    // must match pixel for pixel.
    EXPECT_GT(m_dc.DrawText("WWiii", 2, &bottom, DT_LEFT | DT_TOP | DT_SINGLELINE), 0);
    m_dc.SelectObject(pOldFont);

    EXPECT_GT(CountInked(top), 10);
    EXPECT_EQ(Pixels(top), Pixels(bottom)) << "the count cuts \"WWiii\" to \"WW\"";
}

TEST_F(MemoryDCTest, TextExtentGrowsWithTheTextAndFollowsTheCount)
{
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
    CFont* pOldFont = m_dc.SelectObject(&font);
    CSize one = m_dc.GetTextExtent("W", 1);
    CSize two = m_dc.GetTextExtent("WW", 2);
    CSize three = m_dc.GetTextExtent(CString("WWW"));
    EXPECT_GT(one.cx, 0);
    EXPECT_LT(one.cx, two.cx);
    EXPECT_LT(two.cx, three.cx);
    // The height belongs to the font, not to the text; for an empty string both extents are 0.
    EXPECT_EQ(one.cy, three.cy);
    EXPECT_EQ(m_dc.GetTextExtent("WWW", 1), one);
    EXPECT_EQ(m_dc.GetTextExtent(CString()), CSize(0, 0));

    TEXTMETRIC tm = {};
    EXPECT_TRUE(m_dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, one.cy);
    m_dc.SelectObject(pOldFont);
}

TEST_F(MemoryDCTest, BitBltAndStretchBltCopyBetweenMemoryDCs)
{
    CDC src;
    ASSERT_TRUE(src.CreateCompatibleDC(&m_dc));
    CBitmap bmp;
    ASSERT_TRUE(bmp.Attach(NewDib(2, 2)));
    CBitmap* pOld = src.SelectObject(&bmp);
    src.FillSolidRect(0, 0, 2, 2, kBlue);
    // Red at the top left and blue elsewhere, so a flipped or shifted copy shows.
    src.SetPixel(0, 0, kRed);

    EXPECT_TRUE(m_dc.BitBlt(10, 10, 2, 2, &src, 0, 0, SRCCOPY));
    // Fourfold: source column 0 covers x 20 to 23 and column 1 x 24 to 27, likewise for rows.
    EXPECT_TRUE(m_dc.StretchBlt(20, 20, 8, 8, &src, 0, 0, 2, 2, SRCCOPY));
    // BLACKNESS uses no source, so the source DC may be null.
    EXPECT_TRUE(m_dc.BitBlt(30, 30, 3, 3, nullptr, 0, 0, BLACKNESS));
    // bmp is destroyed before src, so it must be out of the DC by then.
    src.SelectObject(pOld);

    ExpectPixels(m_dc,
                 {{10, 10, kRed}, {11, 11, kBlue}, {12, 12, kWhite}, {20, 20, kRed}, {23, 23, kRed},
                  {24, 24, kBlue}, {27, 27, kBlue}, {28, 28, kWhite}, {30, 30, RGB(0, 0, 0)},
                  {32, 32, RGB(0, 0, 0)}, {33, 33, kWhite}},
                 "blits");
}

// ---- fonts, bitmaps and resources ------------------------------------------------

TEST(Fonts, PointFontHeightFollowsTheScreenAndSystemFontsAreReal)
{
    CFont font;
    // 120 tenths of a point, so 12 points. At 96 dpi the height is 96 * 12 / 72 = 16, and its
    // minus sign means character height rather than cell height.
    ASSERT_TRUE(font.CreatePointFont(120, "Arial"));
    LOGFONT lf = {};
    ASSERT_EQ(font.GetLogFont(&lf), (int)sizeof(lf));
    HDC hScreen = ::GetDC(nullptr);
    int nDpi = ::GetDeviceCaps(hScreen, LOGPIXELSY);
    ::ReleaseDC(nullptr, hScreen);
    EXPECT_EQ(lf.lfHeight, -::MulDiv(nDpi, 12, 72));
    EXPECT_STREQ(lf.lfFaceName, "Arial");

    NONCLIENTMETRICS ncm;
    ASSERT_TRUE(AfxGetNonClientMetrics(ncm));
    CFont menuFont, messageFont;
    ASSERT_TRUE(menuFont.CreateMenuFont());
    ASSERT_TRUE(messageFont.CreateMessageFont());
    LOGFONT menuLf = {}, messageLf = {};
    menuFont.GetLogFont(&menuLf);
    messageFont.GetLogFont(&messageLf);
    EXPECT_STREQ(menuLf.lfFaceName, ncm.lfMenuFont.lfFaceName);
    EXPECT_EQ(menuLf.lfHeight, ncm.lfMenuFont.lfHeight);
    EXPECT_STREQ(messageLf.lfFaceName, ncm.lfMessageFont.lfFaceName);
    // Keeps two empty names from passing as a match.
    EXPECT_NE(menuLf.lfFaceName[0], '\0');
}

TEST(Resources, IconsBitmapsComeFromTheResourceModule)
{
    // The system's user32 carries icons and bitmaps under known ids; the
    // test program itself has none, so a load that ignored the resource
    // handle finds nothing.
    HINSTANCE hOld = AfxGetResourceHandle();
    HMODULE hUser = ::GetModuleHandle("user32.dll");
    ASSERT_NE(hUser, nullptr);
    AfxSetResourceHandle(hUser);

    HICON hIcon = AfxLoadIcon16(32512);   // the application icon
    ASSERT_NE(hIcon, nullptr);
    ICONINFO ii = {};
    ASSERT_TRUE(::GetIconInfo(hIcon, &ii));
    BITMAP bm = {};
    // A monochrome icon has no colour bitmap. GetIconInfo makes the bitmaps for the caller, so
    // they are deleted below, after the temporary around one of them is dropped.
    CBitmap* pColor = CBitmap::FromHandle(ii.hbmColor ? ii.hbmColor : ii.hbmMask);
    ASSERT_NE(pColor, nullptr);
    ASSERT_NE(pColor->GetBitmap(&bm), 0);
    EXPECT_EQ(bm.bmWidth, 16);
    CGdiObject::DeleteTempMap();
    if (ii.hbmColor)
        ::DeleteObject(ii.hbmColor);
    ::DeleteObject(ii.hbmMask);
    ::DestroyIcon(hIcon);

    CBitmap close;
    EXPECT_TRUE(close.LoadBitmap(32754));   // the close box
    EXPECT_GT(close.GetBitmap(&bm), 0);
    EXPECT_GT(bm.bmWidth, 0);
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(1));
    EXPECT_EQ(AfxLoadIcon16(1), nullptr);

    // The same icon id must now fail, which shows that the handle set last is the one searched.
    AfxSetResourceHandle(::GetModuleHandle(nullptr));
    EXPECT_EQ(AfxLoadIcon16(32512), nullptr) << "the test program has no icon";
    AfxSetResourceHandle(hOld);
}

TEST(WaitCursor, ShowsTheHourglassAndBringsBackThePreviousCursor)
{
    HCURSOR hArrow = ::LoadCursor(nullptr, IDC_ARROW);
    HCURSOR hWait = ::LoadCursor(nullptr, IDC_WAIT);
    // Sets a known cursor to come back to; the one before it is put back at the end.
    HCURSOR hBefore = ::SetCursor(hArrow);
    {
        CWaitCursor wait;
        EXPECT_EQ(::GetCursor(), hWait);
        {
            CWaitCursor nested;
            EXPECT_EQ(::GetCursor(), hWait);
        }
        EXPECT_EQ(::GetCursor(), hWait) << "the inner one leaves the outer one's hourglass";
    }
    EXPECT_EQ(::GetCursor(), hArrow);
    ::SetCursor(hBefore);
}

// ---- window DCs in a real window ---------------------------------------------------

namespace {

struct PaintRecord {
    int nPaints = 0;
    HDC hPaintDC = nullptr;
    bool bMapped = false;   // CDC::FromHandle found the CPaintDC itself
    // Compared as an address after the paint DC is gone, not followed.
    CDC* pPaintDC = nullptr;
    CRect rcPaint;
};
// The window procedure leaves its findings here for the test, which resets the record before it
// makes the window.
PaintRecord g_paint;

LRESULT CALLBACK PaintWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // The constructor begins the paint and the destructor ends it, so the drawing and the map
        // check happen while dc lives.
        CPaintDC dc(CWnd::FromHandle(hWnd));
        g_paint.nPaints++;
        g_paint.hPaintDC = dc.m_hDC;
        g_paint.pPaintDC = &dc;
        g_paint.bMapped = CDC::FromHandle(dc.m_ps.hdc) == &dc;
        g_paint.rcPaint = dc.m_ps.rcPaint;
        dc.FillSolidRect(&dc.m_ps.rcPaint, kGreen);
        return 0;
    }
    // Claims the background is erased, so the green can only come from WM_PAINT.
    if (message == WM_ERASEBKGND)
        return 1;
    return ::DefWindowProc(hWnd, message, wParam, lParam);
}

HWND CreatePaintWindow()
{
    // A class name can be registered once per process, so the static keeps the atom for later
    // calls.
    static ATOM atom = [] {
        WNDCLASS wc = {};
        wc.lpfnWndProc = PaintWndProc;
        wc.hInstance = ::GetModuleHandle(nullptr);
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "KorvaloGdiTestPaint";
        return ::RegisterClass(&wc);
    }();
    if (!atom)
        return nullptr;
    // Topmost and without a border: nothing should cover it when the screen is read, and the
    // client area is the full 120 by 80.
    return ::CreateWindowEx(WS_EX_TOPMOST, "KorvaloGdiTestPaint", "paint", WS_POPUP | WS_VISIBLE, 50, 50, 120, 80,
                            nullptr, nullptr, ::GetModuleHandle(nullptr), nullptr);
}

void PumpPending()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

} // namespace

TEST(WindowDCs, PaintDCPaintsTheUpdateRegionAndValidatesIt)
{
    g_paint = PaintRecord();
    HWND hWnd = CreatePaintWindow();
    ASSERT_NE(hWnd, nullptr);
    ::InvalidateRect(hWnd, nullptr, TRUE);
    ::UpdateWindow(hWnd);
    PumpPending();

    // Showing the window may already have painted it once, so the count is a minimum.
    ASSERT_GE(g_paint.nPaints, 1);
    EXPECT_NE(g_paint.hPaintDC, nullptr);
    EXPECT_TRUE(g_paint.bMapped);
    EXPECT_EQ(g_paint.rcPaint, CRect(0, 0, 120, 80));
    EXPECT_FALSE(::GetUpdateRect(hWnd, nullptr, FALSE)) << "EndPaint validates the window";
    EXPECT_NE(CDC::FromHandle(g_paint.hPaintDC), g_paint.pPaintDC) << "the ended paint DC is no longer mapped";

    {
        CClientDC client(CWnd::FromHandle(hWnd));
        ASSERT_NE(client.m_hDC, nullptr);
        EXPECT_EQ(client.GetPixel(5, 5), kGreen);
        EXPECT_EQ(client.GetPixel(119, 79), kGreen);
        CRect clip;
        client.GetClipBox(&clip);
        EXPECT_EQ(clip, CRect(0, 0, 120, 80));
    }
    {
        // NULL stands for the screen; the window lies at (50,50) on it.
        CWindowDC screen(nullptr);
        ASSERT_NE(screen.m_hDC, nullptr);
        EXPECT_EQ(screen.GetPixel(55, 55), kGreen);
        CClientDC screenToo(nullptr);
        EXPECT_EQ(screenToo.GetPixel(60, 60), kGreen);
    }

    // A partial invalidation paints only that part.
    ::InvalidateRect(hWnd, CRect(10, 10, 20, 20), FALSE);
    // Invalidating just marks the area; UpdateWindow then sends WM_PAINT directly, so one more
    // paint is expected without pumping.
    int nBefore = g_paint.nPaints;
    ::UpdateWindow(hWnd);
    EXPECT_EQ(g_paint.nPaints, nBefore + 1);
    EXPECT_EQ(g_paint.rcPaint, CRect(10, 10, 20, 20));

    ::DestroyWindow(hWnd);
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
}
