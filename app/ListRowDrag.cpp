/*
 * Carries a row drag from one list to another in three steps: begin, track, end. Nothing is kept
 * here between calls. The row TrackListRowDrop returns must therefore come back as nRow on the
 * next call, and at last to EndListRowDrag, or a highlight stays behind.
 */
#include "app/ListRowDrag.h"

namespace {

void SetDropHighlight(CListCtrl& list, int nRow, BOOL bOn)
{
    if (nRow >= 0)
        list.SetItemState(nRow, bOn ? LVIS_DROPHILITED : 0, LVIS_DROPHILITED);
}

} // namespace

CImageList* BeginListRowDrag(CWnd* pOwner, CListCtrl& source, const NMLISTVIEW* pInfo)
{
    POINT ptImage = {0, 0};
    CImageList* pImage = source.CreateDragImage(pInfo->iItem, &ptImage);
    if (!pImage)
        return nullptr;
    pImage->BeginDrag(0, CPoint(8, 8));
    CPoint pt = pInfo->ptAction;
    source.ClientToScreen(&pt);
    CImageList::DragEnter(nullptr, pt);
    pOwner->SetCapture();
    return pImage;
}

int TrackListRowDrop(CListCtrl& target, CPoint ptScreen, int nRow)
{
    CImageList::DragMove(ptScreen);
    if (::WindowFromPoint(ptScreen) != target.m_hWnd)
        return nRow;
    // The drag image is hidden while the highlight moves, and UpdateWindow paints the list before
    // it returns; otherwise the image would leave traces.
    CImageList::DragShowNolock(FALSE);
    SetDropHighlight(target, nRow, FALSE);
    CPoint ptList = ptScreen;
    target.ScreenToClient(&ptList);
    UINT nHitFlags = 0;
    nRow = target.HitTest(ptList, &nHitFlags);
    SetDropHighlight(target, nRow, TRUE);
    target.UpdateWindow();
    CImageList::DragShowNolock(TRUE);
    return nRow;
}

void EndListRowDrag(CWnd* pOwner, CListCtrl& target, int nRow)
{
    if (::GetCapture() == pOwner->m_hWnd)
        ::ReleaseCapture();
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    SetDropHighlight(target, nRow, FALSE);
}
