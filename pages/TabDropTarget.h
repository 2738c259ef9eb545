// CTabDropTarget: the tab bar's drop target. An address dropped on a tab
// loads in that tab's page; dropped on the empty part of the bar it opens
// in a new page.
#pragma once

#include "win/Ole.h"

class CPageTabCtrl;

class CTabDropTarget : public COleDropTarget {
public:
    CTabDropTarget() = default;

    // Remembers the tab bar and registers the target on it.
    BOOL Register(CPageTabCtrl* pTabCtrl);

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    // The bar never scrolls during a drag.
    DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

    CPageTabCtrl* m_pTabCtrl = nullptr;
};
