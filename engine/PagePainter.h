// GDI side of the built-in engine's view: fonts and the text measurer the
// layout uses, the page's decoded images, and the painter that draws a
// laid-out page (text, links, image boxes, form controls, selection and
// highlights) into a device context at a scroll position.
//
// Typical use from the engine window:
//   layout.Build(doc, {cx, cy, zoom, &images}, measurer);     // on size, zoom, new page
//   painter.Paint(hdc, ps.rcPaint, layout, xScroll, yScroll, state, &images);  // WM_PAINT
//   layout.HitTest(x + xScroll, y + yScroll, measurer);         // mouse
#pragma once

#include "engine/core/Layout.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Fonts by their description, made once and kept (a page uses a handful).
class CPageFonts {
public:
    CPageFonts() = default;
    ~CPageFonts();
    CPageFonts(const CPageFonts&) = delete;
    CPageFonts& operator=(const CPageFonts&) = delete;

    HFONT Get(const kvengine::FontDesc& font);

private:
    std::unordered_map<uint32_t, HFONT> m_fonts;
};

// The layout's measurer over GDI: advance widths of the fonts the painter
// draws with, kept per character so measuring a large page costs no GDI
// call per word.
class CGdiTextMeasurer : public kvengine::TextMeasurer {
public:
    CGdiTextMeasurer();
    ~CGdiTextMeasurer() override;
    CGdiTextMeasurer(const CGdiTextMeasurer&) = delete;
    CGdiTextMeasurer& operator=(const CGdiTextMeasurer&) = delete;

    kvengine::FontMetrics Metrics(const kvengine::FontDesc& font) override;
    int TextWidth(const kvengine::FontDesc& font, std::string_view utf8) override;

    // Advance widths of UTF-16 text as TextWidth counts them, for drawing
    // each character where the layout measured it (pdx: one per unit).
    void CharWidths(const kvengine::FontDesc& font, const WCHAR* psz, int n, INT* pdx);

    CPageFonts& Fonts() { return m_fonts; }

private:
    struct FontData {
        kvengine::FontMetrics metrics;
        // Widths of the BMP's characters in blocks of 256, each asked for
        // when a character of it is first measured.
        std::vector<std::unique_ptr<uint16_t[]>> blocks;
    };
    FontData& Data(const kvengine::FontDesc& font);
    int CharWidth(FontData& data, const kvengine::FontDesc& font, unsigned cp);

    CPageFonts m_fonts;
    HDC m_hdc = nullptr;
    std::unordered_map<uint32_t, FontData> m_data;
};

// Decoded images of a page by address (as the page resolves its src).
class CPageImages : public kvengine::ImageSizes {
public:
    CPageImages();
    ~CPageImages();
    CPageImages(const CPageImages&) = delete;
    CPageImages& operator=(const CPageImages&) = delete;

    // Decodes a BMP, GIF, JPEG or PNG (through WIC, else OleLoadPicture);
    // FALSE when the bytes are none the system can decode (the page then
    // keeps the box with the alt text).
    BOOL SetImage(const std::string& url, const std::string& bytes);
    void Clear();

    bool GetImageSize(std::string_view url, int* pcx, int* pcy) const override;
    // Draws an image scaled into a rectangle; FALSE when it has none for url.
    BOOL Draw(HDC hdc, std::string_view url, const RECT& rc) const;

private:
    struct Image {
        HBITMAP hBitmap = nullptr;  // 32-bit top-down DIB, premultiplied alpha
        int cx = 0, cy = 0;
        bool bAlpha = false;
    };
    std::map<std::string, Image, std::less<>> m_images;
};

// What the painter draws over the page besides its content.
struct CPagePaintState {
    // The selection (an ordered range in one document).
    const kvengine::Document* pSelectionDoc = nullptr;
    kvengine::DomRange selection;
    const std::vector<kvengine::HighlightSpan>* pHighlights = nullptr;
    // The form control with the keyboard focus.
    const kvengine::Document* pFocusDoc = nullptr;
    kvengine::NodeId focus = kvengine::kNoNode;
    // The selection's colours; CLR_INVALID: the system's highlight colours.
    COLORREF crSelectionBack = CLR_INVALID;
    COLORREF crSelectionText = CLR_INVALID;
};

class CPagePainter {
public:
    // Shares the measurer's fonts, so what is drawn is what was measured.
    explicit CPagePainter(CGdiTextMeasurer& measurer) : m_measurer(measurer) {}

    // Paints the page rectangle that shows in rcPaint (client coordinates)
    // when the page is scrolled to (xScroll, yScroll); everything in rcPaint
    // is painted, the page's background where there is no page.
    void Paint(HDC hdc, const RECT& rcPaint, const kvengine::PageLayout& layout, int xScroll, int yScroll,
               const CPagePaintState& state, const CPageImages* pImages);

private:
    void PaintBox(HDC hdc, const kvengine::PageLayout& layout, const kvengine::LayoutBox& box, int dx, int dy);
    void PaintText(HDC hdc, const kvengine::PageLayout& layout, const kvengine::LayoutItem& item, int dx, int dy,
                   const CPagePaintState& state);
    void PaintImage(HDC hdc, const kvengine::PageLayout& layout, const kvengine::LayoutItem& item, int dx, int dy,
                    const CPagePaintState& state, const CPageImages* pImages);
    void PaintControl(HDC hdc, const kvengine::PageLayout& layout, const kvengine::LayoutItem& item, int dx, int dy,
                      const CPagePaintState& state);
    void PaintMarker(HDC hdc, const kvengine::PageLayout& layout, const kvengine::LayoutItem& item, int dx, int dy);

    CGdiTextMeasurer& m_measurer;
    // The state's highlights in document order, made once per paint.
    kvengine::PageLayout::HighlightIndex m_highlights;
    std::vector<uint32_t> m_over;
};
