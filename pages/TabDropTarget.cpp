/*
 * Lets text dropped on the tab bar open as an address. Register ties the target to the bar, the
 * drag handlers accept whatever hovers, and OnDrop judges the data itself. It refuses script and
 * mail addresses, resolves an alias through the main frame, and loads the result in the tab under
 * the pointer or in a new page. The main frame owns the one target and must revoke it before
 * deleting it.
 */
#include "pages/TabDropTarget.h"

#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/Utility.h"
#include "pages/PageTabCtrl.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageRules.h"

BOOL CTabDropTarget::Register(CPageTabCtrl* pTabCtrl)
{
    m_pTabCtrl = pTabCtrl;
    return pTabCtrl && COleDropTarget::Register(pTabCtrl);
}

DROPEFFECT CTabDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_COPY;
}

DROPEFFECT CTabDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_COPY;
}

DROPEFFECT CTabDropTarget::OnDragScroll(CWnd*, DWORD, CPoint)
{
    return DROPEFFECT_COPY | DROPEFFECT_LINK;
}

BOOL CTabDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT, CPoint point)
{
    // The memory block belongs to the caller, so it is freed below once the text is copied.
    HGLOBAL hGlobal = pDataObject ? pDataObject->GetGlobalData(CF_TEXT) : nullptr;
    if (!hGlobal)
        return FALSE;
    CString strText;
    SIZE_T nSize = ::GlobalSize(hGlobal);
    if (const char* p = static_cast<const char*>(::GlobalLock(hGlobal))) {
        SIZE_T n = 0;
        // Stops at the block's size too, as the text may lack an end mark.
        while (n < nSize && p[n])
            n++;
        strText = CString(p, (int)n);
        ::GlobalUnlock(hGlobal);
    }
    ::GlobalFree(hGlobal);

    // Script and mail addresses never load from a drop, in any case and
    // wherever the scheme stands, as with every other way of opening pages.
    if (IsScriptOrMailAddress(strText))
        return FALSE;
    CMainFrame* pFrame = g_pMainFrame;
    if (pFrame && pFrame->m_bUseAlias) {
        CString strUrl;
        if (pFrame->m_mapAlias.Lookup(strText, strUrl))
            strText = strUrl;
    }

    int nTab = m_pTabCtrl ? m_pTabCtrl->HitTestTab(point) : -1;
    CChildFrame* pChild = (nTab >= 0 && pFrame) ? pFrame->GetTabFrame(nTab) : nullptr;
    CPellbrookView* pView = pChild ? pChild->m_pView : nullptr;
    // A tab without a page does not open a new one; the drop then loads nothing.
    if (!pView && nTab < 0)
        pView = OpenNewPageView();
    if (pView)
        pView->Navigate(strText);
    return TRUE;
}

// ---- the main frame's tab drop target, made by the second half of the start-up

void CMainFrame::RegisterTabDropTarget()
{
    if (m_pTabDropTarget || !m_wndTabBar.m_hWnd)
        return;
    m_pTabDropTarget = new CTabDropTarget;
    m_pTabDropTarget->Register(&m_wndTabBar);
}

void CMainFrame::DeleteTabDropTarget()
{
    if (!m_pTabDropTarget)
        return;
    // OLE holds the registered target until it is revoked.
    m_pTabDropTarget->Revoke();
    delete m_pTabDropTarget;
    m_pTabDropTarget = nullptr;
}
