// Drags out of the built-in engine's page: a link, an image or the
// selection, pressed and moved far enough, goes to an OLE drag.

#include "engine/BuiltinEngineInternal.h"

#include "win/OleDataSource.h"

#include <shlobj.h>

#include <cstring>

using namespace kvengine;
using namespace kvbuiltin;

CBuiltinEngine::DragCandidate CBuiltinEngine::DragCandidateAt(Document* pDoc, NodeId node, const DomPosition& pos) const
{
    DragCandidate drag;
    if (!pDoc || node == kNoNode)
        return drag;
    if (m_pPage->pSelectionDoc == pDoc && !m_pPage->selection.IsEmpty() && pos.node != kNoNode &&
        pDoc->ComparePositions(m_pPage->selection.start, pos) <= 0 &&
        pDoc->ComparePositions(pos, m_pPage->selection.end) < 0) {
        drag.kind = DragKind::Text;
        drag.strText = PageText(pDoc->RangeText(m_pPage->selection));
        return drag;
    }
    NodeId element = node;
    while (element != kNoNode && !pDoc->IsElement(element))
        element = pDoc->Parent(element);
    NodeId link = LinkAt(pDoc, element);
    if (element != kNoNode && pDoc->Is(element, Tag::Img)) {
        drag.kind = DragKind::Image;
        drag.strUrl = PageText(pDoc->ResolvedUrlAttribute(element, "src"));
    } else if (link != kNoNode) {
        drag.kind = DragKind::Link;
        drag.strUrl = PageText(pDoc->ResolvedUrlAttribute(link, "href"));
        drag.strText = PageText(pDoc->InnerText(link));
    }
    return drag;
}

namespace {

// A movable block holding a copy of the bytes; NULL when there is no memory for one.
HGLOBAL GlobalWithBytes(const void* pData, size_t cb)
{
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, cb);
    void* p = h ? ::GlobalLock(h) : nullptr;
    if (!p) {
        if (h)
            ::GlobalFree(h);
        return nullptr;
    }
    std::memcpy(p, pData, cb);
    ::GlobalUnlock(h);
    return h;
}

}  // namespace

void CBuiltinEngine::StartDrag()
{
    DragCandidate drag = m_drag;
    m_drag = DragCandidate();
    // A drag neither selects nor clicks; the system's drag loop takes the mouse.
    m_bSelecting = false;
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();

    // The formats and effects tell a drop target what was dragged, as the
    // system control's drags do: a link carries its address as text and as
    // a shortcut named after its text, and offers only a link; selected
    // text is copied or moved; an image carries no text.
    COleDataSource source;
    DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_LINK;
    switch (drag.kind) {
    case DragKind::Link: {
        source.CacheText(drag.strUrl);
        size_t cbUrl = (size_t)drag.strUrl.GetLength() + 1;
        if (HGLOBAL hUrl = GlobalWithBytes((LPCTSTR)drag.strUrl, cbUrl))
            source.CacheGlobalData(AfxGetClipFormatUrl(), hUrl);
        HGLOBAL hGroup = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FILEGROUPDESCRIPTORA));
        auto* pGroup = hGroup ? (FILEGROUPDESCRIPTORA*)::GlobalLock(hGroup) : nullptr;
        if (!pGroup && hGroup)
            ::GlobalFree(hGroup);  // the link goes without a shortcut file
        if (pGroup) {
            pGroup->cItems = 1;
            pGroup->fgd[0].dwFlags = 0;
            CString strName = drag.strText.IsEmpty() ? drag.strUrl : drag.strText;
            // File names hold none of these.
            for (const char* p = "\\/:*?\"<>|\r\n\t"; *p; p++)
                strName.Replace(*p, '_');
            strName = strName.Left(MAX_PATH - 5) + ".url";
            lstrcpynA(pGroup->fgd[0].cFileName, strName, MAX_PATH);
            ::GlobalUnlock(hGroup);
            source.CacheGlobalData(AfxGetClipFormatFileGroupDescriptor(), hGroup);
        }
        dwEffects = DROPEFFECT_LINK;
        break;
    }
    case DragKind::Text:
        source.CacheText(drag.strText);
        dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        break;
    case DragKind::Image: {
        size_t cbUrl = (size_t)drag.strUrl.GetLength() + 1;
        if (HGLOBAL hUrl = GlobalWithBytes((LPCTSTR)drag.strUrl, cbUrl))
            source.CacheGlobalData(AfxGetClipFormatUrl(), hUrl);
        break;
    }
    case DragKind::None:
        return;
    }
    source.DoDragDrop(dwEffects);
}
