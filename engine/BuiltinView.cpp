#include "engine/BuiltinView.h"

#include "engine/PagePainter.h"

#include <algorithm>
#include <map>

using namespace kvengine;

struct CBuiltinView::Impl {
    CBuiltinPage* pPage = nullptr;
    PageLayout layout;
    CGdiTextMeasurer measurer;
    CPagePainter painter{measurer};
    CPageImages images;
    std::map<std::string, long> imageBytes;  // what each fetched image weighed
    std::vector<HighlightSpan> spans;
};

CBuiltinView::CBuiltinView() : m_pImpl(new Impl) {}

CBuiltinView::~CBuiltinView() = default;

void CBuiltinView::SetPage(CBuiltinPage* pPage)
{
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
    return r.node != kNoNode ? r.node : r.position.node;
}

BOOL CBuiltinView::GetRangeTop(const Document* pDoc, const DomRange& range, int* pY)
{
    Impl& d = *m_pImpl;
    if (!d.pPage || !pDoc)
        return FALSE;
    LayoutRect rc;
    if (range.IsEmpty()) {
        if (!d.layout.PositionTop(*pDoc, range.start, &rc.top))
            return FALSE;
    } else if (!d.layout.RangeRect(*pDoc, range, d.measurer, &rc)) {
        return FALSE;
    }
    *pY = rc.top;
    return TRUE;
}

BOOL CBuiltinView::SetImage(const std::string& url, const std::string& bytes)
{
    // Only a picture counts as come: an error page in its place does not.
    if (!m_pImpl->images.SetImage(url, bytes))
        return FALSE;
    m_pImpl->imageBytes[url] = (long)std::min<size_t>(bytes.size(), 0x7FFFFFFF);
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
    return it->second;
}
