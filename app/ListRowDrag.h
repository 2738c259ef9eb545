// A row of one list view dragged by its drag image onto a row of another,
// as the dialogs that move items between two lists do it. The dialog keeps
// the state (image, dragged row, highlighted row); these do the steps.
#pragma once

#include "win/ImageList.h"
#include "win/ListCtrl.h"

// Starts the drag of the row the notification names: the drag image (hot
// spot 8, 8) shown at the pointer and the mouse captured by pOwner. The
// image, owned by the caller; NULL when the list gives none.
CImageList* BeginListRowDrag(CWnd* pOwner, CListCtrl& source, const NMLISTVIEW* pInfo);
// Moves the image to the pointer and, over the target list, the drop
// highlight to the row under it. The highlighted row (-1 none); nRow stays
// when the pointer is off the list.
int TrackListRowDrop(CListCtrl& target, CPoint ptScreen, int nRow);
// Ends the drag: the mouse released if pOwner has it, the image gone, the
// highlight of nRow removed.
void EndListRowDrag(CWnd* pOwner, CListCtrl& target, int nRow);
