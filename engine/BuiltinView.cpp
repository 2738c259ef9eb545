/*
 * Lays a page out, paints it on screen, prints it and tells what lies where on it. SetPage names
 * the page and Layout builds the layout that Paint, HitTest and the size and range queries read,
 * so Layout has to follow each change of page. Print builds a separate layout for the paper and
 * leaves the screen's alone. The pictures stored through SetImage serve both, and go when the page
 * changes.
 */
#include "engine/BuiltinView.h"

#include "engine/PagePainter.h"

#include <algorithm>
#include <map>

using namespace kvengine;

namespace {
// The pixels to the inch a page is laid out for on screen.
constexpr int kScreenDpi = 96;
}  // namespace

struct CBuiltinView::Impl {
    CBuiltinPage* pPage = nullptr;
    PageLayout layout;
    CGdiTextMeasurer measurer;
    // Built from measurer, so it must stay declared after it: members are initialised in the order
    // of declaration.
    CPagePainter painter{measurer};
    CPageImages images;
    std::map<std::string, std::string> imageBytes;  // each fetched image's bytes, for its size and drags
    // Filled anew by Paint; the paint state only points at it, so it has to live as long as the
    // painting does.
    std::vector<HighlightSpan> spans;
};

CBuiltinView::CBuiltinView() : m_pImpl(new Impl) {}

// Defaulted here and not in the class, because Impl is a complete type only from here on.
CBuiltinView::~CBuiltinView() = default;

void CBuiltinView::SetPage(CBuiltinPage* pPage)
{
    // Setting the same page again keeps its layout and its pictures.
    if (pPage == m_pImpl->pPage)
        return;
    m_pImpl->pPage = pPage;
    // The layout points into the old page's documents: it goes before they can.
    m_pImpl->layout.Clear();
    m_pImpl->images.Clear();
    m_pImpl->imageBytes.clear();
}

void CBuiltinView::Layout(int cx, int cy, int nZoom)
{
    Impl& d = *m_pImpl;
    if (!d.pPage || !d.pPage->pDocument) {
        d.layout.Clear();
        return;
    }
    LayoutOptions options;
    options.width = cx;
    options.height = cy;
    options.zoom = nZoom;
    options.images = &d.images;
    d.layout.Build(*d.pPage->pDocument, options, d.measurer);
}

int CBuiltinView::GetPageHeight() const
{
    return m_pImpl->pPage ? m_pImpl->layout.Height() : 0;
}

int CBuiltinView::GetPageWidth() const
{
    return m_pImpl->pPage ? m_pImpl->layout.Width() : 0;
}

void CBuiltinView::Paint(HDC hdc, const RECT& rcPaint, int xScroll, int yScroll)
{
    Impl& d = *m_pImpl;
    if (!d.pPage) {
        ::FillRect(hdc, &rcPaint, (HBRUSH)::GetStockObject(WHITE_BRUSH));
        return;
    }
    CPagePaintState state;
    if (d.pPage->pSelectionDoc && !d.pPage->selection.IsEmpty()) {
        state.pSelectionDoc = d.pPage->pSelectionDoc;
        state.selection = d.pPage->selection;
    }
    d.spans.clear();
    for (const CPageMark& m : d.pPage->marks) {
        if (m.IsEmpty())
            continue;
        HighlightSpan span;
        span.doc = m.pDoc;
        span.range = m.range;
        // CLR_INVALID in a mark means that this colour is not set, and becomes the painter's
        // kNoColor.
        span.back = m.crBack == CLR_INVALID ? kNoColor : (Color)m.crBack;
        span.fore = m.crFore == CLR_INVALID ? kNoColor : (Color)m.crFore;
        d.spans.push_back(span);
    }
    state.pHighlights = &d.spans;
    state.pFocusDoc = d.pPage->pFocusDoc;
    state.focus = d.pPage->focus;
    d.painter.Paint(hdc, rcPaint, d.layout, xScroll, yScroll, state, &d.images);
}

NodeId CBuiltinView::HitTest(int x, int y, Document** ppDoc, DomPosition* pPos, const Document* pWithin)
{
    Impl& d = *m_pImpl;
    HitResult r;
    if (d.pPage)
        r = d.layout.HitTest(x, y, d.measurer, pWithin);
    // The layout hands out its documents as const; they are the page's own.
    if (ppDoc)
        *ppDoc = const_cast<Document*>(r.doc);
    if (pPos)
        *pPos = r.position;
    if (!r.doc)
        return kNoNode;
    // When the point hits no node itself, the node of the text position found for it stands in.
    return r.node != kNoNode ? r.node : r.position.node;
}

BOOL CBuiltinView::GetRangeTop(const Document* pDoc, const DomRange& range, int* pY)
{
    Impl& d = *m_pImpl;
    if (!d.pPage || !pDoc)
        return FALSE;
    LayoutRect rc;
    // An empty range covers no rectangle, so the top of its start position is used. On FALSE *pY
    // is left as it was.
    if (range.IsEmpty()) {
        if (!d.layout.PositionTop(*pDoc, range.start, &rc.top))
            return FALSE;
    } else if (!d.layout.RangeRect(*pDoc, range, d.measurer, &rc)) {
        return FALSE;
    }
    *pY = rc.top;
    return TRUE;
}

// Returns the number of sheets, or -1 as soon as something fails, perhaps with sheets already
// sent; the caller then aborts the document.
int CBuiltinView::Print(HDC hdc, const RECT& rcArea, int dpiX, int dpiY, int nZoom, int(WINAPI* pfnStartPage)(HDC),
                        int(WINAPI* pfnEndPage)(HDC))
{
    Impl& d = *m_pImpl;
    if (!d.pPage || !d.pPage->pDocument || dpiX <= 0 || dpiY <= 0)
        return -1;
    // The area in page pixels, rounded down so that nothing reaches past it.
    const int cx = (int)((long long)(rcArea.right - rcArea.left) * kScreenDpi / dpiX);
    // An area 6400 device pixels high at 600 dpi gives 6400 * 96 / 600 = 1024 page pixels. The
    // product is formed in 64 bits so that it cannot overflow.
    const int cy = (int)((long long)(rcArea.bottom - rcArea.top) * kScreenDpi / dpiY);
    if (cx <= 0 || cy <= 0)
        return -1;
    PageLayout layout;
    LayoutOptions options;
    options.width = cx;
    options.height = cy;
    options.zoom = nZoom;
    options.images = &d.images;
    layout.Build(*d.pPage->pDocument, options, d.measurer);
    // At least 1, so that an empty page still prints one blank sheet.
    const int height = std::max(1, layout.Height());

    // Printed without the selection, the marks and the focus: only the page.
    CPagePaintState state;
    std::vector<uint32_t> items;
    int nSheets = 0;
    for (int top = 0; top < height;) {
        // What is left below the last line (the body's margin) takes no sheet of its own.
        if (nSheets > 0) {
            layout.ItemsInRows(top, height, &items);
            if (items.empty())
                break;
        }
        int bottom = std::min(height, top + cy);
        if (bottom < height) {
            // A line the sheet's end runs through goes to the next sheet,
            // unless it alone is taller than a sheet.
            int breakAt = bottom;
            // Looks at the rows on both sides of the cut. With sheets of 1000, a line from 990 to
            // 1010 moves the cut up to 990, and the next sheet starts with that line.
            layout.ItemsInRows(bottom - 1, bottom + 1, &items);
            for (uint32_t i : items) {
                const LayoutItem& it = layout.Items()[i];
                int lineTop = std::min(it.lineTop, it.rect.top);
                int lineBottom = std::max(it.lineBottom, it.rect.bottom);
                // lineTop > top keeps the cut below the sheet's start, so every round of the loop
                // moves forward.
                if (lineTop < bottom && lineBottom > bottom && lineTop > top && lineBottom - lineTop <= cy)
                    breakAt = std::min(breakAt, lineTop);
            }
            bottom = breakAt;
        }
        if (pfnStartPage(hdc) <= 0)
            return -1;
        // Maps 96 page pixels to an inch of the device, counted from the area's corner. The mode
        // is set first because the extents are ignored in the fixed mapping modes.
        int saved = ::SaveDC(hdc);
        ::SetMapMode(hdc, MM_ANISOTROPIC);
        ::SetWindowExtEx(hdc, kScreenDpi, kScreenDpi, nullptr);
        ::SetViewportExtEx(hdc, dpiX, dpiY, nullptr);
        ::SetWindowOrgEx(hdc, 0, 0, nullptr);
        ::SetViewportOrgEx(hdc, rcArea.left, rcArea.top, nullptr);
        // Ends at the cut and not at the full sheet, or the line moved to the next sheet would
        // also show in part on this one.
        RECT rcSheet = {0, 0, cx, bottom - top};
        d.painter.Paint(hdc, rcSheet, layout, 0, top, state, &d.images);
        ::RestoreDC(hdc, saved);
        if (pfnEndPage(hdc) <= 0)
            return -1;
        ++nSheets;
        top = bottom;
    }
    return nSheets;
}

BOOL CBuiltinView::SetImage(const std::string& url, const std::string& bytes)
{
    // Only a picture counts as come: an error page in its place does not.
    if (!m_pImpl->images.SetImage(url, bytes))
        return FALSE;
    // The layout is not touched here; it stays as it is until the next Layout.
    m_pImpl->imageBytes[url] = bytes;
    return TRUE;
}

long CBuiltinView::GetImageInfo(const std::string& url, int* pcx, int* pcy)
{
    auto it = m_pImpl->imageBytes.find(url);
    if (it == m_pImpl->imageBytes.end())
        return -1;
    int cx = 0, cy = 0;
    m_pImpl->images.GetImageSize(url, &cx, &cy);
    if (pcx)
        *pcx = cx;
    if (pcy)
        *pcy = cy;
    // The picture's size in bytes, capped at the largest value a 32-bit long holds.
    return (long)std::min<size_t>(it->second.size(), 0x7FFFFFFF);
}

BOOL CBuiltinView::GetImageBytes(const std::string& url, std::string& bytes) const
{
    auto it = m_pImpl->imageBytes.find(url);
    if (it == m_pImpl->imageBytes.end())
        return FALSE;
    bytes = it->second;
    return TRUE;
}
