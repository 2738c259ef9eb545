/*
 * Paints a laid-out page into a device context, and supplies the cached fonts, text widths and
 * decoded pictures this needs. Paint picks the boxes and items that meet the paint rectangle,
 * draws the boxes first so that they lie behind, and hands each item to the method for its kind.
 * The text measurer is shared by those methods: its fonts are the ones selected for drawing, and
 * its widths place highlights and the caret. Pictures reach the cache through SetImage, keyed by
 * URL, and painting looks them up by the same URL, drawing a placeholder when the lookup fails.
 */
#include "engine/PagePainter.h"

#include <ole2.h>
#include <olectl.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>

using namespace kvengine;

namespace {

// Pictures larger than this are not decoded (a tiny file can claim a huge size).
constexpr long long kMaxImagePixels = 16LL * 1024 * 1024;

// Converts in two calls, the first to learn the length and the second to fill the buffer. The
// length is passed explicitly, so no terminator is counted. Empty input, input longer than an int
// can express and a failed conversion all give an empty string, which callers take as nothing to
// draw.
std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > (size_t)INT_MAX)
        return std::wstring();
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring out((size_t)std::max(n, 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &out[0], n);
    return out;
}

// Decodes one code point of UTF-8 at s[i], moving i on; bad bytes give U+FFFD.
unsigned NextCodePoint(std::string_view s, size_t& i)
{
    unsigned char c = (unsigned char)s[i++];
    if (c < 0x80)
        return c;
    // The lead byte tells how many continuation bytes follow. A stray continuation byte (0x80 to
    // 0xBF) gives -1 and is consumed alone, so the caller's loop still moves on.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes. For C3 A9 this leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    unsigned cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A sequence cut short stops before the offending byte without consuming it, so that byte
        // is decoded afresh as the start of the next character.
        if (i >= s.size() || ((unsigned char)s[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | ((unsigned char)s[i++] & 0x3F);
    }
    return cp;
}

// Selects a GDI object for the length of a scope and puts the previous one back at its end. GDI
// objects must not be deleted while selected, so the scope has to close before the object, or a
// memory DC it is selected into, is deleted.
class CSelectObject {
public:
    CSelectObject(HDC hdc, HGDIOBJ h) : m_hdc(hdc), m_hOld(::SelectObject(hdc, h)) {}
    ~CSelectObject() { ::SelectObject(m_hdc, m_hOld); }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_hOld;
};

// Fills through an opaque text call with no characters, which paints the rectangle in the
// background colour and needs no brush to be created and freed. The DC's own background colour is
// put back afterwards.
void Fill(HDC hdc, const RECT& rc, COLORREF cr)
{
    COLORREF old = ::SetBkColor(hdc, cr);
    ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    ::SetBkColor(hdc, old);
}

// Draws a one-pixel outline as four filled strips. They lie inside rc, because right and bottom
// are exclusive, so a frame never spills over the item's rectangle.
void Frame(HDC hdc, const RECT& rc, COLORREF cr)
{
    RECT r;
    ::SetRect(&r, rc.left, rc.top, rc.right, rc.top + 1);
    Fill(hdc, r, cr);
    ::SetRect(&r, rc.left, rc.bottom - 1, rc.right, rc.bottom);
    Fill(hdc, r, cr);
    ::SetRect(&r, rc.left, rc.top, rc.left + 1, rc.bottom);
    Fill(hdc, r, cr);
    ::SetRect(&r, rc.right - 1, rc.top, rc.right, rc.bottom);
    Fill(hdc, r, cr);
}

// Moves a rectangle from page to device coordinates; Paint passes the negated scroll position as
// dx and dy.
RECT Offset(const LayoutRect& r, int dx, int dy)
{
    RECT rc = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    return rc;
}

}  // namespace

// ---- fonts -----------------------------------------------------------------------

CPageFonts::~CPageFonts()
{
    // The cache owns its fonts, so a handle from Get lasts as long as this object and callers must
    // not delete it. Deleting the stock font that Get may have stored is harmless in GDI.
    for (auto& entry : m_fonts)
        ::DeleteObject(entry.second);
}

// Creates a font on first use and returns the same handle from then on. The key decides which
// requests share a font, so anything added to the LOGFONT from the description must also be part
// of Key().
HFONT CPageFonts::Get(const FontDesc& font)
{
    auto it = m_fonts.find(font.Key());
    if (it != m_fonts.end())
        return it->second;
    LOGFONTA lf = {};
    // A negative height asks for the character height without internal leading, which is how font
    // sizes are meant. The floor of 1 matters because a height of 0 would make GDI choose a
    // default size.
    lf.lfHeight = -std::max<int>(font.size, 1);
    lf.lfWeight = font.Bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.Italic() ? TRUE : FALSE;
    lf.lfUnderline = font.Underline() ? TRUE : FALSE;
    lf.lfStrikeOut = font.Strike() ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfPitchAndFamily = (BYTE)(font.Monospace() ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_ROMAN));
    lstrcpynA(lf.lfFaceName, font.Monospace() ? "Courier New" : "Times New Roman", LF_FACESIZE);
    HFONT h = ::CreateFontIndirectA(&lf);
    // The fallback is cached under the key as well, so a failed creation is not tried again at
    // every draw.
    if (!h)
        h = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    m_fonts.emplace(font.Key(), h);
    return h;
}

// ---- measuring -----------------------------------------------------------------------

CGdiTextMeasurer::CGdiTextMeasurer() : m_hdc(::CreateCompatibleDC(nullptr)) {}

CGdiTextMeasurer::~CGdiTextMeasurer()
{
    if (m_hdc)
        ::DeleteDC(m_hdc);
}

// Finds or creates the measurements of one font. The metrics are read at once, while the 256 width
// blocks start out empty and are filled by CharWidth as characters turn up.
CGdiTextMeasurer::FontData& CGdiTextMeasurer::Data(const FontDesc& font)
{
    auto it = m_data.find(font.Key());
    if (it != m_data.end())
        return it->second;
    FontData& data = m_data[font.Key()];
    data.blocks.resize(256);
    TEXTMETRICW tm = {};
    if (m_hdc) {
        CSelectObject sel(m_hdc, m_fonts.Get(font));
        ::GetTextMetricsW(m_hdc, &tm);
    }
    data.metrics.height = std::max<int>(tm.tmHeight, 1);
    data.metrics.ascent = std::max<int>(tm.tmAscent, 1);
    // The height is still 0 when there is no DC or the metrics call failed. Estimates from the
    // font size then stand in: size 16 gives a height of 20 and an ascent of 16, so lines never
    // collapse.
    if (!tm.tmHeight) {
        data.metrics.height = font.size + font.size / 4;
        data.metrics.ascent = font.size;
    }
    return data;
}

// Gives the advance width of one code point. Those below 0x10000 are cached in blocks of 256, so a
// page pays one GDI call for each font and block it touches; the ones above are measured at every
// call.
int CGdiTextMeasurer::CharWidth(FontData& data, const FontDesc& font, unsigned cp)
{
    if (cp < 0x10000) {
        // The high byte picks the block and the low byte the entry in it: U+0416 is entry 0x16 of
        // block 4.
        std::unique_ptr<uint16_t[]>& block = data.blocks[cp >> 8];
        if (!block) {
            unsigned first = cp & ~0xFFu;
            INT widths[256] = {};
            bool ok = false;
            if (m_hdc) {
                CSelectObject sel(m_hdc, m_fonts.Get(font));
                ok = ::GetCharWidth32W(m_hdc, first, first + 255, widths) != FALSE;
            }
            block.reset(new uint16_t[256]);
            // Widths are held in 16 bits, so negative ones become 0 and large ones stop at 0xFFFF.
            // If GDI gave no widths, every character of the block counts as half the font size.
            for (unsigned k = 0; k < 256; ++k)
                block[k] = (uint16_t)std::min(ok ? std::max(widths[k], 0) : font.size / 2, 0xFFFF);
        }
        return block[cp & 0xFF];
    }
    // Splits the code point into a surrogate pair, since GDI takes UTF-16. For U+1F600 the
    // remainder is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    WCHAR pair[2] = {(WCHAR)(0xD800 + ((cp - 0x10000) >> 10)), (WCHAR)(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    SIZE size = {};
    if (m_hdc) {
        CSelectObject sel(m_hdc, m_fonts.Get(font));
        ::GetTextExtentPoint32W(m_hdc, pair, 2, &size);
    }
    return size.cx;
}

FontMetrics CGdiTextMeasurer::Metrics(const FontDesc& font)
{
    return Data(font).metrics;
}

// Adds up the widths code point by code point, so kerning and ligatures play no part and the sum
// agrees with the per-character advances CharWidths hands to the text output.
int CGdiTextMeasurer::TextWidth(const FontDesc& font, std::string_view utf8)
{
    FontData& data = Data(font);
    long long width = 0;
    for (size_t i = 0; i < utf8.size();)
        width += CharWidth(data, font, NextCodePoint(utf8, i));
    // The sum is kept in 64 bits and capped at half of INT_MAX, which leaves callers room to add a
    // position or padding without overflow.
    return (int)std::min<long long>(width, INT_MAX / 2);
}

// Fills pdx with one advance for each of the n UTF-16 units, in the form ExtTextOutW expects. pdx
// must have room for n entries.
void CGdiTextMeasurer::CharWidths(const FontDesc& font, const WCHAR* psz, int n, INT* pdx)
{
    FontData& data = Data(font);
    for (int i = 0; i < n; ++i) {
        unsigned u = psz[i];
        // A surrogate pair is one character in two units: the first carries the whole advance and
        // the second gets 0, so the array stays in step with the text. The check on i + 1 keeps a
        // high surrogate at the end from reading past the text.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && psz[i + 1] >= 0xDC00 && psz[i + 1] < 0xE000) {
            unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (psz[i + 1] - 0xDC00);
            pdx[i] = CharWidth(data, font, cp);
            pdx[++i] = 0;
            continue;
        }
        // A surrogate without its partner is measured as the replacement character U+FFFD.
        pdx[i] = CharWidth(data, font, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
}

// ---- images ------------------------------------------------------------------------------

CPageImages::CPageImages() = default;

CPageImages::~CPageImages()
{
    Clear();
}

// Frees the bitmaps before dropping the entries, since an Image holds a bare handle and does not
// delete it by itself.
void CPageImages::Clear()
{
    for (auto& entry : m_images)
        if (entry.second.hBitmap)
            ::DeleteObject(entry.second.hBitmap);
    m_images.clear();
}

namespace {

// A 32-bit top-down DIB section of cx by cy; *ppBits its pixels.
HBITMAP CreateDib(int cx, int cy, void** ppBits)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    // The negative height makes the rows run from the top down, the order in which WIC's
    // CopyPixels writes them.
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, ppBits, nullptr, 0);
}

// Decodes the first frame through WIC, or returns null, leaving the outputs untouched. The thread
// must have COM initialised, or the factory cannot be created.
HBITMAP DecodeWithWic(const std::string& bytes, int* pcx, int* pcy, bool* pAlpha)
{
    IWICImagingFactory* pFactory = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  (void**)&pFactory)))
        return nullptr;
    HBITMAP hBitmap = nullptr;
    IWICStream* pStream = nullptr;
    IWICBitmapDecoder* pDecoder = nullptr;
    IWICBitmapFrameDecode* pFrame = nullptr;
    IWICBitmapSource* pConverted = nullptr;
    UINT cx = 0, cy = 0;
    // Each step runs only if the one before succeeded, so a failure leaves the later pointers null
    // for the releases below. The stream reads straight from bytes without a copy, so bytes must
    // outlive it. The format is premultiplied BGRA, which alpha blending in Draw requires. The
    // pixel limit is tested before the bitmap is allocated; it also keeps cx * 4 * cy at 64 MB or
    // less, within a UINT.
    if (SUCCEEDED(pFactory->CreateStream(&pStream)) &&
        SUCCEEDED(pStream->InitializeFromMemory((BYTE*)bytes.data(), (DWORD)bytes.size())) &&
        SUCCEEDED(pFactory->CreateDecoderFromStream(pStream, nullptr, WICDecodeMetadataCacheOnDemand, &pDecoder)) &&
        SUCCEEDED(pDecoder->GetFrame(0, &pFrame)) &&
        SUCCEEDED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, pFrame, &pConverted)) &&
        SUCCEEDED(pConverted->GetSize(&cx, &cy)) && cx > 0 && cy > 0 && (long long)cx * cy <= kMaxImagePixels) {
        void* pBits = nullptr;
        hBitmap = CreateDib((int)cx, (int)cy, &pBits);
        if (hBitmap && FAILED(pConverted->CopyPixels(nullptr, cx * 4, cx * 4 * cy, (BYTE*)pBits))) {
            ::DeleteObject(hBitmap);
            hBitmap = nullptr;
        }
        if (hBitmap) {
            ::GdiFlush();
            const BYTE* p = (const BYTE*)pBits;
            bool alpha = false;
            // Looks at every fourth byte, the alpha, and stops at the first that is not 0xFF. A
            // fully opaque picture is thus marked as such and Draw can use a plain stretch.
            for (size_t i = 3; i < (size_t)cx * cy * 4 && !alpha; i += 4)
                alpha = p[i] != 0xFF;
            *pAlpha = alpha;
            *pcx = (int)cx;
            *pcy = (int)cy;
        }
    }
    if (pConverted)
        pConverted->Release();
    if (pFrame)
        pFrame->Release();
    if (pDecoder)
        pDecoder->Release();
    if (pStream)
        pStream->Release();
    pFactory->Release();
    return hBitmap;
}

// Decodes through OLE's picture loader, for bytes WIC did not take. The picture is rendered over
// white into a DIB, so the result is opaque.
HBITMAP DecodeWithOle(const std::string& bytes, int* pcx, int* pcy)
{
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!hMem)
        return nullptr;
    void* p = ::GlobalLock(hMem);
    if (!p) {
        ::GlobalFree(hMem);
        return nullptr;
    }
    memcpy(p, bytes.data(), bytes.size());
    ::GlobalUnlock(hMem);
    IStream* pStream = nullptr;
    // With TRUE the stream owns the memory and frees it on its last release. Only when creating
    // the stream fails must the block be freed here.
    if (FAILED(::CreateStreamOnHGlobal(hMem, TRUE, &pStream))) {
        ::GlobalFree(hMem);
        return nullptr;
    }
    IPicture* pPicture = nullptr;
    HBITMAP hBitmap = nullptr;
    if (SUCCEEDED(::OleLoadPicture(pStream, (LONG)bytes.size(), FALSE, IID_IPicture, (void**)&pPicture))) {
        OLE_XSIZE_HIMETRIC hmWidth = 0;
        OLE_YSIZE_HIMETRIC hmHeight = 0;
        pPicture->get_Width(&hmWidth);
        pPicture->get_Height(&hmHeight);
        HDC hdcScreen = ::GetDC(nullptr);
        // OLE gives the size in hundredths of a millimetre, 2540 to the inch. At 96 dots per inch
        // a width of 5080 becomes 5080 * 96 / 2540 = 192 pixels.
        int cx = ::MulDiv(hmWidth, ::GetDeviceCaps(hdcScreen, LOGPIXELSX), 2540);
        int cy = ::MulDiv(hmHeight, ::GetDeviceCaps(hdcScreen, LOGPIXELSY), 2540);
        ::ReleaseDC(nullptr, hdcScreen);
        if (cx > 0 && cy > 0 && (long long)cx * cy <= kMaxImagePixels) {
            void* pBits = nullptr;
            hBitmap = CreateDib(cx, cy, &pBits);
            if (hBitmap) {
                HDC hdc = ::CreateCompatibleDC(nullptr);
                {
                    CSelectObject sel(hdc, hBitmap);
                    RECT rc = {0, 0, cx, cy};
                    Fill(hdc, rc, RGB(0xFF, 0xFF, 0xFF));
                    // The picture's own vertical axis points up, so the source starts at hmHeight
                    // and runs by -hmHeight; with plain values the image would come out upside
                    // down.
                    pPicture->Render(hdc, 0, 0, cx, cy, 0, hmHeight, hmWidth, -hmHeight, nullptr);
                }
                ::DeleteDC(hdc);
                ::GdiFlush();
                // Rendered opaque: make the alpha channel say so.
                BYTE* px = (BYTE*)pBits;
                // GDI drawing does not maintain the fourth byte of a 32-bit pixel, so it is set to
                // 0xFF throughout.
                for (size_t i = 3; i < (size_t)cx * cy * 4; i += 4)
                    px[i] = 0xFF;
                *pcx = cx;
                *pcy = cy;
            }
        }
        pPicture->Release();
    }
    pStream->Release();
    return hBitmap;
}

}  // namespace

// Decodes the bytes and stores the picture under url, taking ownership of the bitmap. On failure
// it returns FALSE and a picture already stored under that URL stays in place. The size limit
// keeps the length within the LONG that OleLoadPicture takes.
BOOL CPageImages::SetImage(const std::string& url, const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF)
        return FALSE;
    Image image;
    image.hBitmap = DecodeWithWic(bytes, &image.cx, &image.cy, &image.bAlpha);
    if (!image.hBitmap) {
        image.hBitmap = DecodeWithOle(bytes, &image.cx, &image.cy);
        image.bAlpha = false;
    }
    if (!image.hBitmap)
        return FALSE;
    auto it = m_images.find(url);
    // The old bitmap has to be deleted before its entry is overwritten, or its handle would be
    // lost.
    if (it != m_images.end()) {
        ::DeleteObject(it->second.hBitmap);
        it->second = image;
    } else {
        m_images.emplace(url, image);
    }
    return TRUE;
}

bool CPageImages::GetImageSize(std::string_view url, int* pcx, int* pcy) const
{
    auto it = m_images.find(url);
    if (it == m_images.end())
        return false;
    *pcx = it->second.cx;
    *pcy = it->second.cy;
    return true;
}

// Stretches the stored picture to fill rc. FALSE means that nothing is stored for the URL, rc is
// empty or GDI failed; PaintImage then draws its placeholder.
BOOL CPageImages::Draw(HDC hdc, std::string_view url, const RECT& rc) const
{
    auto it = m_images.find(url);
    if (it == m_images.end() || rc.right <= rc.left || rc.bottom <= rc.top)
        return FALSE;
    const Image& image = it->second;
    HDC hdcMem = ::CreateCompatibleDC(hdc);
    BOOL ok;
    {
        CSelectObject sel(hdcMem, image.hBitmap);
        if (image.bAlpha) {
            // Blends by the alpha of each pixel with a constant opacity of 255, meaning no extra
            // fading.
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ok = ::GdiAlphaBlend(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hdcMem, 0, 0, image.cx,
                                 image.cy, blend);
        } else {
            int oldMode = ::SetStretchBltMode(hdc, COLORONCOLOR);
            ok = ::StretchBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hdcMem, 0, 0, image.cx,
                              image.cy, SRCCOPY);
            ::SetStretchBltMode(hdc, oldMode);
        }
    }
    ::DeleteDC(hdcMem);
    return ok;
}

// ---- painting -------------------------------------------------------------------------------

void CPagePainter::Paint(HDC hdc, const RECT& rcPaint, const PageLayout& layout, int xScroll, int yScroll,
                         const CPagePaintState& state, const CPageImages* pImages)
{
    // The saved state brings back the caller's clip region and background mode at the end.
    int saved = ::SaveDC(hdc);
    ::IntersectClipRect(hdc, rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom);
    Fill(hdc, rcPaint, layout.Background());
    ::SetBkMode(hdc, TRANSPARENT);
    const int dx = -xScroll, dy = -yScroll;
    // The paint rectangle in page coordinates, for comparing with the layout: rows 0 to 200 of the
    // window, scrolled by 300, are rows 300 to 500 of the page.
    const int top = rcPaint.top + yScroll, bottom = rcPaint.bottom + yScroll;
    const int left = rcPaint.left + xScroll, right = rcPaint.right + xScroll;

    // Built once per paint so that PaintText can look up the highlights over an item instead of
    // trying them all. Without highlights the index is rebuilt from an empty list, so none remain
    // from an earlier paint.
    if (state.pHighlights)
        layout.IndexHighlights(*state.pHighlights, &m_highlights);
    else
        layout.IndexHighlights({}, &m_highlights);

    std::vector<uint32_t> list;
    layout.BoxesInRows(top, bottom, &list);
    for (uint32_t i : list) {
        const LayoutBox& box = layout.Boxes()[i];
        if (box.rect.right > left && box.rect.left < right)
            PaintBox(hdc, layout, box, dx, dy);
    }
    layout.ItemsInRows(top, bottom, &list);
    for (uint32_t i : list) {
        const LayoutItem& item = layout.Items()[i];
        if (item.rect.right <= left || item.rect.left >= right || item.rect.bottom <= top || item.rect.top >= bottom)
            continue;
        switch (item.kind) {
        case ItemKind::Text:
            PaintText(hdc, layout, item, dx, dy, state);
            break;
        case ItemKind::Image:
            PaintImage(hdc, layout, item, dx, dy, state, pImages);
            break;
        case ItemKind::Control:
            PaintControl(hdc, layout, item, dx, dy, state);
            break;
        case ItemKind::Marker:
            PaintMarker(hdc, layout, item, dx, dy);
            break;
        }
    }
    ::RestoreDC(hdc, saved);
}

void CPagePainter::PaintBox(HDC hdc, const PageLayout&, const LayoutBox& box, int dx, int dy)
{
    RECT rc = Offset(box.rect, dx, dy);
    switch (box.kind) {
    case BoxKind::Background:
        Fill(hdc, rc, box.color);
        break;
    case BoxKind::Border:
        Frame(hdc, rc, box.color == kNoColor ? RGB(0x80, 0x80, 0x80) : box.color);
        break;
    case BoxKind::Rule:
        if (box.color != kNoColor) {
            Fill(hdc, rc, box.color);
        } else {
            // Sunken: dark above, light below.
            RECT r = rc;
            // The dark part gets half the height but at least one pixel. A rule 5 high is 2 dark
            // and 3 light; one that is 1 high is all dark, and the light rectangle is empty.
            r.bottom = r.top + std::max(1L, (rc.bottom - rc.top) / 2);
            Fill(hdc, r, RGB(0x80, 0x80, 0x80));
            r.top = r.bottom;
            r.bottom = rc.bottom;
            Fill(hdc, r, RGB(0xE0, 0xE0, 0xE0));
        }
        break;
    }
}

// Draws one run of text with its highlights and selection. The advances come from the same
// measurer that places the covered parts, so the coloured backgrounds line up with the glyphs.
void CPagePainter::PaintText(HDC hdc, const PageLayout& layout, const LayoutItem& item, int dx, int dy,
                             const CPagePaintState& state)
{
    const ItemStyle& style = layout.StyleOf(item);
    std::wstring text = Wide(layout.ItemText(item));
    if (text.empty())
        return;
    std::vector<INT> widths(text.size());
    m_measurer.CharWidths(style.font, text.data(), (int)text.size(), widths.data());
    const Document& doc = *layout.Documents()[item.doc];

    // The parts highlights and the selection cover: backgrounds first, then
    // the text, then the covered parts again in their own text colour.
    struct Overdraw {
        RECT rc;
        COLORREF fore;
    };
    std::vector<Overdraw> overdraw;
    // Fills the background of the part of this item that range covers, and notes the part for
    // redrawing if it has a text colour. CLR_INVALID leaves that colour alone. Later calls paint
    // over earlier ones, which is why the selection comes after the highlights.
    auto cover = [&](const DomRange& range, COLORREF back, COLORREF fore) {
        uint32_t a, b;
        if (!layout.RangePart(doc, range, item, &a, &b))
            return;
        RECT rc = {layout.XAtOffset(item, a, m_measurer) + dx, item.rect.top + dy,
                   layout.XAtOffset(item, b, m_measurer) + dx, item.rect.bottom + dy};
        if (back != CLR_INVALID)
            Fill(hdc, rc, back);
        if (fore != CLR_INVALID)
            overdraw.push_back(Overdraw{rc, fore});
    };
    if (state.pHighlights && !m_highlights.Empty()) {
        layout.HighlightsOver(m_highlights, item, &m_over);
        for (uint32_t i : m_over) {
            const HighlightSpan& span = (*state.pHighlights)[i];
            cover(span.range, span.back == kNoColor ? CLR_INVALID : span.back,
                  span.fore == kNoColor ? CLR_INVALID : span.fore);
        }
    }
    if (state.pSelectionDoc == &doc && !state.selection.IsEmpty())
        cover(state.selection,
              state.crSelectionBack != CLR_INVALID ? state.crSelectionBack : ::GetSysColor(COLOR_HIGHLIGHT),
              state.crSelectionText != CLR_INVALID ? state.crSelectionText : ::GetSysColor(COLOR_HIGHLIGHTTEXT));

    CSelectObject sel(hdc, m_measurer.Fonts().Get(style.font));
    UINT oldAlign = ::SetTextAlign(hdc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    COLORREF oldColor = ::SetTextColor(hdc, style.color);
    const int x = item.rect.left + dx, y = item.baseline + dy;
    ::ExtTextOutW(hdc, x, y, 0, nullptr, text.data(), (UINT)text.size(), widths.data());
    // The whole run is drawn again from the same origin, clipped to the covered part. A glyph that
    // straddles the edge therefore changes colour in mid-glyph without shifting.
    for (const Overdraw& part : overdraw) {
        ::SetTextColor(hdc, part.fore);
        ::ExtTextOutW(hdc, x, y, ETO_CLIPPED, &part.rc, text.data(), (UINT)text.size(), widths.data());
    }
    ::SetTextColor(hdc, oldColor);
    ::SetTextAlign(hdc, oldAlign);
}

void CPagePainter::PaintImage(HDC hdc, const PageLayout& layout, const LayoutItem& item, int dx, int dy,
                              const CPagePaintState& state, const CPageImages* pImages)
{
    const Document& doc = *layout.Documents()[item.doc];
    RECT rc = Offset(item.rect, dx, dy);
    std::string url = doc.ResolvedUrlAttribute(item.node, "src");
    if (!(pImages && !url.empty() && pImages->Draw(hdc, url, rc))) {
        // Not there (yet): a sunken box with the alt text.
        Frame(hdc, rc, RGB(0x80, 0x80, 0x80));
        // Long alt text is cut at 1024 bytes, which bounds the work of wrapping it into the box.
        std::wstring alt = Wide(doc.GetAttribute(item.node, "alt").substr(0, 1024));
        if (!alt.empty()) {
            const ItemStyle& style = layout.StyleOf(item);
            CSelectObject sel(hdc, m_measurer.Fonts().Get(style.font));
            COLORREF old = ::SetTextColor(hdc, style.color);
            UINT oldAlign = ::SetTextAlign(hdc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
            RECT inner = {rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
            ::DrawTextW(hdc, alt.data(), (int)alt.size(), &inner, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_WORDBREAK);
            ::SetTextAlign(hdc, oldAlign);
            ::SetTextColor(hdc, old);
        }
    }
    // A selected image is shown inverted.
    uint32_t a, b;
    if (state.pSelectionDoc == &doc && !state.selection.IsEmpty() && layout.RangePart(doc, state.selection, item, &a, &b))
        ::InvertRect(hdc, &rc);
}

// Draws a form control from the document's current state, in the classic system look. The type
// string selects the branch, and whatever no branch claims is drawn as a single-line text field.
void CPagePainter::PaintControl(HDC hdc, const PageLayout& layout, const LayoutItem& item, int dx, int dy,
                                const CPagePaintState& state)
{
    const Document& doc = *layout.Documents()[item.doc];
    const ItemStyle& style = layout.StyleOf(item);
    RECT rc = Offset(item.rect, dx, dy);
    const std::string type = doc.ControlType(item.node);
    const bool focused = state.pFocusDoc == &doc && state.focus == item.node;
    CSelectObject sel(hdc, m_measurer.Fonts().Get(style.font));
    COLORREF oldColor = ::SetTextColor(hdc, RGB(0, 0, 0));
    UINT oldAlign = ::SetTextAlign(hdc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    const bool disabled = doc.HasAttribute(item.node, "disabled");

    auto sunkenField = [&](const RECT& r) {
        Fill(hdc, r, disabled ? ::GetSysColor(COLOR_BTNFACE) : RGB(0xFF, 0xFF, 0xFF));
        RECT e = r;
        ::DrawEdge(hdc, &e, EDGE_SUNKEN, BF_RECT);
    };
    // Draws text in a rectangle, grey for a disabled control. Otherwise it uses the DC's current
    // text colour, so a caller that wants highlighted text sets the colour first. DT_NOPREFIX
    // keeps an ampersand from underlining the next letter.
    auto label = [&](const RECT& r, const std::string& utf8, UINT format) {
        std::wstring w = Wide(utf8);
        RECT t = r;
        if (disabled)
            ::SetTextColor(hdc, ::GetSysColor(COLOR_GRAYTEXT));
        ::DrawTextW(hdc, w.data(), (int)w.size(), &t, format | DT_NOPREFIX);
    };

    if (type == "checkbox" || type == "radio") {
        RECT box = {rc.left + 3, rc.top, rc.left + 16, rc.top + 13};
        UINT flags = (type == "radio" ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) |
                     (doc.ControlChecked(item.node) ? DFCS_CHECKED : 0) | (disabled ? DFCS_INACTIVE : 0);
        ::DrawFrameControl(hdc, &box, DFC_BUTTON, flags);
        if (focused) {
            RECT f = {box.left - 2, box.top - 1, box.right + 2, box.bottom + 1};
            ::DrawFocusRect(hdc, &f);
        }
    } else if (doc.Is(item.node, Tag::Button) || type == "submit" || type == "reset" || type == "button") {
        RECT r = rc;
        ::DrawFrameControl(hdc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (disabled ? DFCS_INACTIVE : 0));
        label(rc, ControlText(doc, item.node), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (focused) {
            RECT f = {rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
            ::DrawFocusRect(hdc, &f);
        }
    } else if (type == "select-one" || type == "select-multiple") {
        sunkenField(rc);
        std::vector<NodeId> options = doc.SelectOptions(item.node);
        FontMetrics fm = m_measurer.Metrics(style.font);
        // The height tells a list box from a drop-down: more than one line plus 8 pixels means a
        // list. With a line height of 16, a control 24 high is still a drop-down and one 25 high
        // is a list.
        if (rc.bottom - rc.top > fm.height + 8) {
            // A list box: the options from the top, the selected one marked.
            int selected = doc.SelectedIndex(item.node);
            int y = rc.top + 2;
            for (size_t i = 0; i < options.size() && y < rc.bottom - 2; ++i, y += fm.height) {
                // The line ends before the 16-pixel scroll bar strip and the 2-pixel edge, and the
                // last one is cut at the bottom edge.
                RECT line = {rc.left + 2, y, rc.right - 2 - 16, std::min<LONG>(y + fm.height, rc.bottom - 2)};
                bool isSelected = (int)i == selected || doc.HasAttribute(options[i], "selected");
                if (isSelected)
                    Fill(hdc, line, ::GetSysColor(COLOR_HIGHLIGHT));
                ::SetTextColor(hdc, isSelected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
                RECT t = {line.left + 2, line.top, line.right, line.bottom};
                label(t, ShortText(doc, options[i], 256), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            RECT bar = {rc.right - 2 - 16, rc.top + 2, rc.right - 2, rc.bottom - 2};
            Fill(hdc, bar, ::GetSysColor(COLOR_SCROLLBAR));
        } else {
            RECT button = {rc.right - 2 - 16, rc.top + 2, rc.right - 2, rc.bottom - 2};
            ::DrawFrameControl(hdc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (disabled ? DFCS_INACTIVE : 0));
            RECT t = {rc.left + 4, rc.top + 2, button.left - 1, rc.bottom - 2};
            if (focused) {
                Fill(hdc, t, ::GetSysColor(COLOR_HIGHLIGHT));
                ::SetTextColor(hdc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            label(t, ControlText(doc, item.node), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    } else if (type == "textarea") {
        sunkenField(rc);
        RECT bar = {rc.right - 2 - 16, rc.top + 2, rc.right - 2, rc.bottom - 2};
        Fill(hdc, bar, ::GetSysColor(COLOR_SCROLLBAR));
        std::string value = doc.ControlValue(item.node);
        // Only the first 64 KB are laid out, as wrapping a very long value at every paint would be
        // slow.
        if (value.size() > 64 * 1024)
            value.resize(64 * 1024);
        RECT t = {rc.left + 3, rc.top + 3, bar.left - 1, rc.bottom - 3};
        label(t, value, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL);
        if (focused) {
            RECT f = {rc.left + 2, rc.top + 2, bar.left, rc.bottom - 2};
            ::DrawFocusRect(hdc, &f);
        }
    } else {
        RECT field = rc;
        RECT browse = rc;
        if (type == "file") {
            // The button takes the width of its caption plus 16 pixels of padding at the right
            // end, and the field keeps the rest less a gap of 4.
            int w = m_measurer.TextWidth(style.font, "Browse...") + 16;
            field.right = rc.right - w - 4;
            browse.left = rc.right - w;
            ::DrawFrameControl(hdc, &browse, DFC_BUTTON, DFCS_BUTTONPUSH);
            label(browse, "Browse...", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        sunkenField(field);
        std::string text = ControlText(doc, item.node);
        RECT t = {field.left + 3, field.top + 2, field.right - 3, field.bottom - 2};
        label(t, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (focused) {
            // The caret after the text.
            int x = t.left + m_measurer.TextWidth(style.font, text);
            // The caret is one pixel wide and is held at the right end of the field when the text
            // is longer than the field.
            RECT caret = {std::min<LONG>(x, t.right - 1), t.top + 1, std::min<LONG>(x, t.right - 1) + 1, t.bottom - 1};
            Fill(hdc, caret, RGB(0, 0, 0));
        }
    }
    ::SetTextAlign(hdc, oldAlign);
    ::SetTextColor(hdc, oldColor);
}

void CPagePainter::PaintMarker(HDC hdc, const PageLayout& layout, const LayoutItem& item, int dx, int dy)
{
    const ItemStyle& style = layout.StyleOf(item);
    // For a marker, the item's end field holds the marker kind and its start field the number in
    // the list, not text offsets.
    const ListMarker marker = (ListMarker)item.end;
    std::string text = PageLayout::MarkerText(marker, (int)item.start);
    if (!text.empty()) {
        std::wstring w = Wide(text);
        CSelectObject sel(hdc, m_measurer.Fonts().Get(style.font));
        // Right alignment makes the numbers end at the same edge, so 9. and 10. line up at their
        // right sides.
        UINT oldAlign = ::SetTextAlign(hdc, TA_BASELINE | TA_RIGHT | TA_NOUPDATECP);
        COLORREF old = ::SetTextColor(hdc, style.color);
        ::ExtTextOutW(hdc, item.rect.right + dx, item.baseline + dy, 0, nullptr, w.data(), (UINT)w.size(), nullptr);
        ::SetTextColor(hdc, old);
        ::SetTextAlign(hdc, oldAlign);
        return;
    }
    // A bullet a third of the font high, standing on the middle of the x-height.
    int size = std::max(4, style.font.size / 3);
    int x = item.rect.right + dx - size;
    int y = item.baseline + dy - style.font.size / 3 - size / 2;
    RECT rc = {x, y, x + size, y + size};
    if (marker == ListMarker::Square) {
        Fill(hdc, rc, style.color);
        return;
    }
    // A disc is filled with the text colour; any other kind reaching this point gets the hollow
    // stock brush, so just its outline shows.
    HBRUSH hBrush = marker == ListMarker::Disc ? ::CreateSolidBrush(style.color) : (HBRUSH)::GetStockObject(NULL_BRUSH);
    HPEN hPen = ::CreatePen(PS_SOLID, 1, style.color);
    {
        CSelectObject selBrush(hdc, hBrush);
        CSelectObject selPen(hdc, hPen);
        ::Ellipse(hdc, rc.left, rc.top, rc.right, rc.bottom);
    }
    ::DeleteObject(hPen);
    // Only the disc's brush was created here; the hollow one is a stock object that belongs to the
    // system. Both deletions come after the inner scope has deselected the objects.
    if (marker == ListMarker::Disc)
        ::DeleteObject(hBrush);
}
